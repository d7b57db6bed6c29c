/*
 * Runs delayed calls and coroutine routines on behalf of components. A routine runs at once up to
 * its first wait when started; after that the frame pass or the fixed-step pass resumes it when
 * ready() finds its wait over. Stopping happens in stages, because a routine may stop itself or
 * others while it runs: a task is marked, its coroutine is destroyed once suspended, and its entry
 * leaves the list when no routine is being resumed. Delayed calls likewise are only marked as
 * cancelled while calls are firing.
 */
#include "platform/scheduler.h"

#include <algorithm>
#include <exception>

#include "platform/log.h"
#include "platform/time.h"

namespace tg {

namespace {
// Frame times are sums of many small steps; a deadline reached up to this much early counts.
constexpr double kTimeSlack = 1e-6;
}  // namespace

// Runs while the exception is being handled, so the bare throw raises it again just to find its
// type. It is caught here and goes no further; what does not derive from std::exception is
// reported as "unknown error".
void Routine::promise_type::unhandled_exception() {
    std::string what = "unknown error";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    if (scheduler) scheduler->report_routine_failure(what);
}

namespace detail {
// Turns a relative wait into an absolute one at the moment it begins: 2 seconds at time 10 gives a
// deadline of 12. Only the kind held in w is touched; predicates and waits for another routine
// need no start value.
void arm(Scheduler& scheduler, wait::Any& w) {
    const Time& t = scheduler.time();
    if (auto* f = std::get_if<wait::NextFrame>(&w)) f->after_frame = t.frame_count();
    if (auto* s = std::get_if<wait::ScaledUntil>(&w)) s->deadline = t.time() + s->seconds;
    if (auto* r = std::get_if<wait::RealUntil>(&w)) r->deadline = t.real_time() + r->seconds;
    if (auto* x = std::get_if<wait::FixedStep>(&w)) x->after_step = scheduler.fixed_steps();
}
}  // namespace detail

// A coroutine handle does not free its frame by itself, so those still suspended are destroyed
// here.
Scheduler::~Scheduler() {
    for (auto& task : tasks_) {
        if (task->handle) task->handle.destroy();
    }
}

void Scheduler::report_routine_failure(std::string_view what) {
    log_.error("A routine stopped on an error: " + std::string(what));
}

// ---- delayed calls ---------------------------------------------------------------------

void Scheduler::invoke(Component* owner, std::string name, double delay, std::function<void()> call,
                       double repeat_interval) {
    // A negative delay counts as 0. The running number keeps calls due at the same time in the
    // order they were made.
    invokes_.push_back(Invocation{owner, std::move(name), time_.time() + std::max(0.0, delay),
                                  repeat_interval, std::move(call), next_invoke_order_++});
}

void Scheduler::cancel_invoke(Component* owner, std::string_view name) {
    for (auto& inv : invokes_) {
        if (inv.owner == owner && inv.name == name) inv.cancelled = true;
    }
    // While calls are firing, run_due_invokes() holds indices into this list, so entries are only
    // marked and it erases them at its end.
    if (!firing_invokes_) std::erase_if(invokes_, [](const Invocation& i) { return i.cancelled; });
}

void Scheduler::cancel_invokes(Component* owner) {
    for (auto& inv : invokes_) {
        if (inv.owner == owner) inv.cancelled = true;
    }
    if (!firing_invokes_) std::erase_if(invokes_, [](const Invocation& i) { return i.cancelled; });
}

bool Scheduler::is_invoking(const Component* owner, std::string_view name) const {
    return std::any_of(invokes_.begin(), invokes_.end(), [&](const Invocation& i) {
        return !i.cancelled && i.owner == owner && i.name == name;
    });
}

bool Scheduler::is_invoking(const Component* owner) const {
    return std::any_of(invokes_.begin(), invokes_.end(),
                       [&](const Invocation& i) { return !i.cancelled && i.owner == owner; });
}

// Picks the due calls first, then fires them by due time. A call added by one of them waits for
// the next pass, even with a delay of 0.
void Scheduler::run_due_invokes() {
    const double now = time_.time() + kTimeSlack;
    std::vector<std::size_t> due;
    for (std::size_t i = 0; i < invokes_.size(); ++i) {
        if (!invokes_[i].cancelled && invokes_[i].due <= now) due.push_back(i);
    }
    if (due.empty()) return;
    std::sort(due.begin(), due.end(), [this](std::size_t a, std::size_t b) {
        const auto& x = invokes_[a];
        const auto& y = invokes_[b];
        return x.due != y.due ? x.due < y.due : x.order < y.order;
    });
    firing_invokes_ = true;
    for (std::size_t index : due) {
        // Indices stay valid: nothing is erased while firing and new calls are appended.
        if (invokes_[index].cancelled) continue;
        // The function is taken out of the list before it runs, since a call that adds another may
        // make the list move its entries.
        std::function<void()> call;
        if (invokes_[index].repeat > 0) {
            // Counts from the due time, not from now, so the rhythm does not drift. After a long
            // frame it fires once per pass: due 1.0 with interval 0.5 at time 2.2 moves to 1.5,
            // and fires again in the next pass.
            invokes_[index].due += invokes_[index].repeat;
            call = invokes_[index].call;
        } else {
            // Marked before the call, so is_invoking() no longer counts a one-time call while it
            // runs.
            invokes_[index].cancelled = true;
            call = std::move(invokes_[index].call);
        }
        call();
    }
    firing_invokes_ = false;
    std::erase_if(invokes_, [](const Invocation& i) { return i.cancelled; });
}

// ---- routines --------------------------------------------------------------------------

RoutineHandle Scheduler::start(Component* owner, Routine routine, std::string name) {
    Routine::Handle handle = routine.release();
    if (!handle) return {};
    handle.promise().scheduler = this;
    // Each task is allocated by itself, so the reference held during resume() stays good when the
    // routine starts others and the list grows.
    tasks_.push_back(std::make_unique<Task>(Task{next_task_id_++, owner, std::move(name), handle}));
    Task& task = *tasks_.back();
    const RoutineHandle result(task.id);
    resume(task);
    return result;
}

Scheduler::Task* Scheduler::find(std::uint64_t id) {
    // Ids grow with the list, so a binary search finds a task in a long list quickly.
    auto it =
        std::lower_bound(tasks_.begin(), tasks_.end(), id,
                         [](const std::unique_ptr<Task>& t, std::uint64_t v) { return t->id < v; });
    return it != tasks_.end() && (*it)->id == id ? it->get() : nullptr;
}

const Scheduler::Task* Scheduler::find(std::uint64_t id) const {
    return const_cast<Scheduler*>(this)->find(id);
}

bool Scheduler::running(RoutineHandle handle) const {
    const Task* task = find(handle.id());
    return task && !task->stopped;
}

std::size_t Scheduler::routine_count() const {
    return static_cast<std::size_t>(
        std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->stopped; }));
}

// A coroutine may be destroyed only while suspended. If it is running, just the mark is set, and
// resume() calls this again when control comes back. The emptied handle then tells compact_tasks()
// that the entry can go.
void Scheduler::finish(Task& task) {
    task.stopped = true;
    if (task.running || !task.handle) return;  // destroyed once it suspends
    task.handle.destroy();
    task.handle = {};
}

void Scheduler::stop(RoutineHandle handle) {
    if (Task* task = find(handle.id())) finish(*task);
    compact_tasks();
}

void Scheduler::stop(Component* owner, std::string_view name) {
    for (auto& task : tasks_) {
        if (task->owner == owner && !task->stopped && task->name == name) finish(*task);
    }
    compact_tasks();
}

void Scheduler::stop_all(Component* owner) {
    for (auto& task : tasks_) {
        if (task->owner == owner && !task->stopped) finish(*task);
    }
    compact_tasks();
}

// Ends everything held for the owner; a routine of its own that is running now goes on to its next
// suspension and is destroyed there.
void Scheduler::forget(Component* owner) {
    cancel_invokes(owner);
    stop_all(owner);
}

void Scheduler::resume(Task& task) {
    task.running = true;
    // A counter, not a flag, because a routine can start another and so nest one resume in the
    // next.
    ++resuming_;
    task.handle.resume();
    --resuming_;
    task.running = false;
    task.suspended_in_frame = time_.frame_count();
    if (task.handle.done() || task.stopped) finish(task);
}

bool Scheduler::ready(const Task& task, bool fixed_phase) const {
    const wait::Any& w = task.handle.promise().waiting;
    // Fixed-step waits end only in this phase, and without the frame check below, so a routine can
    // be resumed in several fixed steps of one frame.
    if (fixed_phase) {
        const auto* f = std::get_if<wait::FixedStep>(&w);
        return f && fixed_steps_ > f->after_step;
    }
    // Whatever armed it (a routine, a delayed call, an update, a start), a wait ends at the
    // earliest in the next frame's routine pass; a wait of 0 s is a wait for the next frame.
    if (time_.frame_count() <= task.suspended_in_frame) return false;
    if (const auto* f = std::get_if<wait::NextFrame>(&w))
        return time_.frame_count() > f->after_frame;
    if (const auto* s = std::get_if<wait::ScaledUntil>(&w)) {
        return time_.time() + kTimeSlack >= s->deadline;
    }
    if (const auto* r = std::get_if<wait::RealUntil>(&w)) {
        return time_.real_time() + kTimeSlack >= r->deadline;
    }
    // A predicate wait without a function is over at once.
    if (const auto* p = std::get_if<wait::Predicate>(&w)) return !p->ready || p->ready();
    // An id that is no longer in the list counts as finished, so waiting for a routine that has
    // ended does not hang.
    if (const auto* r = std::get_if<wait::Routine>(&w)) {
        return !running(RoutineHandle(r->id));
    }
    // A suspension without any wait resumes in the next frame. A fixed-step wait also gets here in
    // the frame pass, and yields false.
    return std::holds_alternative<std::monostate>(w);
}

void Scheduler::resume_routines() {
    // The count is taken first: routines started during the pass have already run to their first
    // wait and are left for a later one.
    const std::size_t count = tasks_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Task& task = *tasks_[i];
        if (task.stopped || task.running) continue;
        if (ready(task, false)) resume(task);
    }
    compact_tasks();
}

void Scheduler::resume_fixed_waiters() {
    const std::size_t count = tasks_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Task& task = *tasks_[i];
        if (task.stopped || task.running) continue;
        if (ready(task, true)) resume(task);
    }
    compact_tasks();
}

void Scheduler::compact_tasks() {
    // Tasks further up the call stack are still in use while any resume is under way, so removal
    // is left to a call made after the outermost one returns.
    if (resuming_ > 0) return;
    std::erase_if(tasks_, [](const std::unique_ptr<Task>& t) { return t->stopped && !t->handle; });
}

}  // namespace tg
