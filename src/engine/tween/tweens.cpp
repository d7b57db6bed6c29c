/*
 * Runs tweens from creation to their callbacks. Tweens::create puts a spec into a pooled tweener
 * and returns a handle of slot and generation; the handle's setters change that tweener until it
 * is released. Once per advance the pool walks its running list, waits out delays, reads the start
 * value on the first real step, then eases and writes the value. An ending tween is released
 * before its callbacks run, and the raised generation turns old handles and list entries into
 * nothing. Setters and callbacks can re-enter the pool, so much of the order of steps here guards
 * against that.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/tween/tween_pool.h"
#include "platform/tween.h"

namespace tg {

namespace detail {

namespace {

Quat to_quat(const float* v) {
    return TweenValue<Quat>::unpack(v);
}

// The shortest arc from a to b, kept so that a frame needs no quaternion product: the turn
// from a by an angle about the arc's axis is a * cos(angle / 2) + (a * axis) * sin(angle / 2).
// `toward` receives a * (axis, 0); the return value is the whole angle in radians.
float shortest_arc(Quat a, Quat b, float* toward) {
    // A quaternion and its negative are the same rotation. Flipping b onto a's side keeps the turn
    // at 180 degrees or less.
    if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    // The turn from a to b seen in a's own frame, so that a * d gives b. Its w is the cosine of
    // half the angle and its x, y, z are the axis times the sine.
    Quat d = (a.inverse() * b).normalized();
    // Rounding can push w slightly past 1, where acos would return NaN.
    float half = std::acos(std::clamp(d.w, -1.0f, 1.0f));
    float s = std::sin(half);
    Quat axis{0, 1, 0, 0};
    float angle = 0;
    // With almost no turn there is no axis to divide out, so the default axis stays with an angle
    // of 0 and along_arc returns a unchanged.
    if (s >= 1e-6f) {
        axis = {d.x / s, d.y / s, d.z / s, 0};
        angle = 2 * half;
    }
    // For a at identity and b at 90 degrees about y, `toward` becomes (0, 1, 0, 0) and the angle
    // 1.571.
    TweenValue<Quat>::pack(a * axis, toward);
    return angle;
}

// a turned a fraction of the way along an arc (fractions outside 0..1 overshoot).
void along_arc(const float* a, const float* toward, float angle, float fraction, float* out) {
    // Halfway through that 90 degree turn, half is 0.393, which gives (0, 0.383, 0, 0.924), a turn
    // of 45 degrees. For a unit `a`, `toward` is a unit vector at right angles to it, so the
    // result needs no normalizing.
    const float half = angle * fraction * 0.5f;
    const float c = std::cos(half);
    const float s = std::sin(half);
    for (int i = 0; i < 4; ++i) out[i] = a[i] * c + toward[i] * s;
}

}  // namespace

TweenPool::TweenPool(const Time& time_in, Log& log_in, std::size_t capacity)
    : time(time_in), log(log_in) {
    reserve(capacity);
}

// Gives null for a slot out of range, a free slot, or one that has since been reused. Handles rely
// on this to become harmless no-ops after their tween ends.
Tweener* TweenPool::get(std::uint32_t slot, std::uint32_t generation) {
    if (slot >= slots_.size()) return nullptr;
    Tweener& t = slots_[slot];
    return t.in_use && t.generation == generation ? &t : nullptr;
}

const Tweener* TweenPool::get(std::uint32_t slot, std::uint32_t generation) const {
    // The other overload changes nothing, so the cast just shares the lookup.
    return const_cast<TweenPool*>(this)->get(slot, generation);
}

// Grows the pool and never shrinks it. Going from 2 slots to 5 adds 4, 3, 2 at the front of the
// free list, so slots that were already free are still taken first. Growing a deque at its end
// leaves the addresses of its elements valid, which the running list depends on.
void TweenPool::reserve(std::size_t tweeners) {
    // The lowest new slot goes to the back of the free list, to be used first.
    std::vector<std::uint32_t> added;
    for (std::size_t i = tweeners; i > slots_.size(); --i) {
        added.push_back(static_cast<std::uint32_t>(i - 1));
    }
    slots_.resize(std::max(slots_.size(), tweeners));
    free_.insert(free_.begin(), added.begin(), added.end());
}

Tweener& TweenPool::acquire() {
    if (free_.empty()) {
        // Doubling keeps growth rare, and the floor of 16 covers an empty pool, where doubling
        // would stay at 0.
        std::size_t grown = std::max<std::size_t>(slots_.size() * 2, 16);
        log.warning("Tweens: more than " + std::to_string(slots_.size()) +
                    " tweens at once; the pool grows to " + std::to_string(grown) +
                    " (raise the tween capacity)");
        reserve(grown);
    }
    // Tweens made and killed between two advances leave ended entries behind. With 10 live tweens
    // the list is cleaned once it passes 84 entries. During an advance it must not be, because
    // that loop walks the list by index.
    if (!advancing_ && order_.size() > 2 * live_ + 64) compact();
    std::uint32_t slot = free_.back();
    free_.pop_back();
    Tweener& t = slots_[slot];
    // The generation has to survive the reset below. Going back to 1 could make an old handle
    // match the new tween.
    std::uint32_t generation = t.generation;
    t = Tweener{};
    t.slot = slot;
    t.generation = generation;
    t.in_use = true;
    // advance skips tweens made in the current frame, so the first step comes in a later frame and
    // setters chained after creation take effect before it.
    t.created_frame = time.frame_count();
    t.ease = default_ease;
    t.ignore_time_scale = default_ignore_time_scale;
    order_.push_back({&t, generation});
    ++live_;
    return t;
}

// Raising the generation makes the tween's handles and its list entry stale at once. Clearing the
// spec and callbacks lets go of what their lambdas captured now, not when the slot is next used.
void TweenPool::release(Tweener& t) {
    t.in_use = false;
    ++t.generation;
    t.spec = TweenSpec{};
    t.on_complete = nullptr;
    t.on_kill = nullptr;
    free_.push_back(t.slot);
    --live_;
}

// Runs once per tween, on the first step after the delay or when an unstarted tween is completed.
// The start value is therefore the one found at that moment, not the one at creation.
void TweenPool::start_up(Tweener& t) {
    TweenSpec& s = t.spec;
    if (t.has_from) {
        std::copy(t.from, t.from + 4, t.start);
    } else if (s.get) {
        s.get(t.start);
    }
    // Must come before the switch, since it may replace the end value from which the change is
    // computed.
    if (s.on_start) s.on_start(s.end);
    switch (s.mode) {
        case TweenSpec::Mode::Values:
            for (int i = 0; i < s.dims; ++i) {
                // A relative end is an offset: a start of 3 and an end of 2 give an end of 5 and a
                // change of 2. The end is overwritten, so a second run would add the start again;
                // `started` prevents that.
                if (t.relative) s.end[i] += t.start[i];
                t.change[i] = s.end[i] - t.start[i];
            }
            break;
        case TweenSpec::Mode::Slerp:
            // Multiplying on the right applies the relative turn about the object's own axes as
            // they stand at the start.
            if (t.relative) TweenValue<Quat>::pack(to_quat(t.start) * to_quat(s.end), s.end);
            t.arc_angle = shortest_arc(to_quat(t.start), to_quat(s.end), t.change);
            break;
        // Nothing to prepare: apply scales the Euler angles in s.end itself.
        case TweenSpec::Mode::WorldAxisAdd:
        case TweenSpec::Mode::LocalAxisAdd:
            break;
    }
    t.started = true;
}

void TweenPool::apply(Tweener& t, float eased) {
    TweenSpec& s = t.spec;
    float v[4] = {0, 0, 0, 0};
    switch (s.mode) {
        case TweenSpec::Mode::Values:
            for (int i = 0; i < s.dims; ++i) {
                v[i] = t.start[i] + t.change[i] * eased;
                // Rounds just the written value. Start and change stay exact, so rounding errors
                // do not build up over frames.
                if (t.snapping) v[i] = std::round(v[i]);
            }
            break;
        case TweenSpec::Mode::Slerp:
            along_arc(t.start, t.change, t.arc_angle, eased, v);
            break;
        case TweenSpec::Mode::WorldAxisAdd:
        case TweenSpec::Mode::LocalAxisAdd: {
            // The angles are scaled before they become a rotation, so turns beyond 180 degrees
            // survive: (0, 720, 0) at 0.25 is a half turn.
            Quat by = Quat::euler(Vec3{s.end[0], s.end[1], s.end[2]} * eased);
            Quat start = to_quat(t.start);
            Quat q = s.mode == TweenSpec::Mode::LocalAxisAdd ? start * by : by * start;
            TweenValue<Quat>::pack(q.normalized(), v);
            break;
        }
    }
    write(s, v);
}

// A known channel calls the transform directly and returns, without going through the
// std::function. Channel::None falls through to the spec's own setter.
void TweenPool::write(TweenSpec& s, const float* v) {
    using Channel = TweenSpec::Channel;
    switch (s.channel) {
        case Channel::Position:
            return s.transform->set_position(TweenValue<Vec3>::unpack(v));
        case Channel::LocalPosition:
            return s.transform->set_local_position(TweenValue<Vec3>::unpack(v));
        case Channel::Rotation:
            return s.transform->set_rotation(TweenValue<Quat>::unpack(v));
        case Channel::LocalRotation:
            return s.transform->set_local_rotation(TweenValue<Quat>::unpack(v));
        case Channel::LocalScale:
            return s.transform->set_local_scale(TweenValue<Vec3>::unpack(v));
        case Channel::None:
            break;
    }
    if (s.set) s.set(v);
}

// Turns elapsed time into a place within one loop. With a duration of 2, three Yoyo loops and 3
// seconds elapsed, cycles is 1.5: loop 1, fraction 0.5, running backward. From 6 seconds on it is
// done, at the end of loop 2, which runs forward.
TweenPool::Position TweenPool::position(const Tweener& t) const {
    const float d = t.spec.duration;
    const bool forever = t.loops < 0;
    const int loops = std::max(t.loops, 1);
    int loop = 0;
    float fraction = 1;
    bool done = false;
    // A duration of zero is done on its first step, even when set to loop forever, and this keeps
    // the division below from dividing by zero.
    if (d <= 0) {
        done = true;
        loop = forever ? 0 : loops - 1;
    } else if (!forever && t.elapsed >= d * static_cast<float>(loops)) {
        done = true;
        // The last loop's index decides where a Yoyo tween rests: after two loops it is back at
        // its start value.
        loop = loops - 1;
    } else {
        float cycles = t.elapsed / d;  // never negative: the cast floors it
        loop = static_cast<int>(cycles);
        fraction = cycles - static_cast<float>(loop);
    }
    bool forward = t.loop_type != LoopType::Yoyo || loop % 2 == 0;
    return {fraction, forward, done};
}

void TweenPool::step(Tweener& t, float dt) {
    // Time left over from the delay goes into the tween. With a delay of 0.5, 0.48 already waited
    // and a step of 0.05, the tween begins 0.03 seconds in.
    if (t.delay_elapsed < t.delay) {
        t.delay_elapsed += dt;
        if (t.delay_elapsed < t.delay) return;
        dt = t.delay_elapsed - t.delay;
        t.delay_elapsed = t.delay;
    }
    if (!t.started) start_up(t);
    t.elapsed += dt;
    Position p = position(t);
    // Taken before apply, because the setter may end this tween and a new one may take the slot;
    // in_use alone could not tell them apart.
    const std::uint32_t generation = t.generation;
    // A backward loop eases 1 - fraction, so it retraces the forward curve exactly in reverse.
    apply(t, evaluate_ease(t.ease, p.forward ? p.fraction : 1 - p.fraction));
    // The setter may have ended this tween (a value-changed handler killing it).
    if (p.done && t.in_use && t.generation == generation) finish(t, Ending::Ended);
}

void TweenPool::finish(Tweener& t, Ending how) {
    // A tween whose target is gone runs nothing: its callbacks would reach the target.
    if (!t.spec.target.alive()) {
        drop(t);
        return;
    }
    if (how == Ending::Completed) {
        const std::uint32_t generation = t.generation;
        // Completing a tween still in its delay needs its start and change values first, or apply
        // would have nothing to work from.
        if (!t.started) start_up(t);
        if (t.loops < 0) t.loops = 1;  // a loop forever completes at the end of a forward run
        // Sets the time to the end of the last loop, so position picks that loop's direction. Two
        // Yoyo loops complete at the start value, one or three at the end value.
        t.elapsed = std::max(t.spec.duration, 0.0f) * static_cast<float>(std::max(t.loops, 1));
        Position p = position(t);
        apply(t, evaluate_ease(t.ease, p.forward ? 1.0f : 0.0f));
        // The setter may have ended the tween already. Releasing it again would put its slot on
        // the free list twice.
        if (!t.in_use || t.generation != generation) return;
    }
    // The callbacks are taken out first because release clears them, and they run after it because
    // they may start a tween that reuses this slot. `t` must not be touched once release has run.
    auto on_complete = std::move(t.on_complete);
    auto on_kill = std::move(t.on_kill);
    const bool reached_end = how != Ending::Killed;
    release(t);
    if (reached_end && on_complete) on_complete();
    if (on_kill) on_kill();
}

void TweenPool::drop(Tweener& t) {
    release(t);
}

// Writes the start value at once, so the target already shows it during the frame of creation and
// any delay.
void TweenPool::apply_from(Tweener& t) {
    if (t.spec.target.alive()) write(t.spec, t.from);
}

void TweenPool::advance() {
    const std::int64_t frame = time.frame_count();
    const float scaled = time.delta_time();
    const float unscaled = time.unscaled_delta_time();
    ++advancing_;
    // The count is fixed before the loop, so tweens started by callbacks wait for a later frame.
    // Access goes by index because such a callback can make the vector reallocate.
    const std::size_t count = order_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Tweener* t = order_[i].live();
        if (!t || t->created_frame >= frame) continue;
        if (!t->spec.target.alive()) {
            drop(*t);
            continue;
        }
        float dt = (t->ignore_time_scale ? unscaled : scaled) * t->time_scale;
        // With time stopped nothing moves: delays do not count down, and a tween of zero duration
        // does not finish either.
        if (dt > 0) step(*t, dt);
    }
    // Every live tween has one entry, so entries beyond the live count are ended ones.
    if (--advancing_ == 0 && order_.size() != live_) compact();
}

// Collects the matches first, because finish runs callbacks that may add to the running list while
// it is being walked. An entry whose tween was ended by an earlier callback fails the second
// live() test and is not counted.
int TweenPool::kill_matching(const void* target, bool any_target, bool complete) {
    std::vector<Entry> matches;
    for (const Entry& e : order_) {
        const Tweener* t = e.live();
        if (t && (any_target || t->spec.target.id == target)) matches.push_back(e);
    }
    int killed = 0;
    for (const Entry& e : matches) {
        if (Tweener* t = e.live()) {
            finish(*t, complete ? Ending::Completed : Ending::Killed);
            ++killed;
        }
    }
    return killed;
}

int TweenPool::count_of(const void* target) const {
    int n = 0;
    for (const Entry& e : order_) {
        const Tweener* t = e.live();
        if (t && t->spec.target.id == target) ++n;
    }
    return n;
}

void TweenPool::compact() {
    // Keeps the remaining entries in creation order. The tweeners stay where they are, so handles
    // are unaffected.
    std::erase_if(order_, [](const Entry& e) { return e.live() == nullptr; });
}

}  // namespace detail

// ---- Tween handle ----------------------------------------------------------------------

// The live tweener behind a handle (null once it has finished), with its pool.
#define TG_RESOLVE(handle)             \
    auto pool = (handle).pool_.lock(); \
    detail::Tweener* t = pool ? pool->get((handle).slot_, (handle).generation_) : nullptr

// Turns false as soon as the target is gone, while active_count still includes the tween until the
// pool drops it.
bool Tween::active() const {
    TG_RESOLVE(*this);
    return t != nullptr && t->spec.target.alive();
}

Tween& Tween::set_ease(Ease ease) {
    TG_RESOLVE(*this);
    if (t) t->ease = ease;
    return *this;
}

Tween& Tween::set_delay(float seconds) {
    TG_RESOLVE(*this);
    if (!t) return *this;
    if (!std::isfinite(seconds) || seconds < 0) {
        pool->log.error("Tweens: a delay must be a number of seconds >= 0; ignored");
        return *this;
    }
    t->delay = seconds;
    return *this;
}

Tween& Tween::set_loops(int loops, LoopType type) {
    TG_RESOLVE(*this);
    if (!t) return *this;
    // Any negative number means forever, and 0 is taken as one run.
    t->loops = loops < 0 ? -1 : std::max(loops, 1);
    t->loop_type = type;
    return *this;
}

Tween& Tween::set_relative(bool relative) {
    TG_RESOLVE(*this);
    if (t) t->relative = relative;
    return *this;
}

Tween& Tween::set_ignore_time_scale(bool ignore) {
    TG_RESOLVE(*this);
    if (t) t->ignore_time_scale = ignore;
    return *this;
}

Tween& Tween::set_time_scale(float scale) {
    TG_RESOLVE(*this);
    if (!t) return *this;
    if (!std::isfinite(scale) || scale < 0) {
        pool->log.error("Tweens: a tween's time scale must be a number >= 0; kept at " +
                        std::to_string(t->time_scale));
        return *this;
    }
    // A scale of 0 pauses the tween, its delay included, since advance skips a step of no time.
    t->time_scale = scale;
    return *this;
}

float Tween::time_scale() const {
    TG_RESOLVE(*this);
    return t ? t->time_scale : 0.0f;
}

Tween& Tween::set_snapping(bool snapping) {
    TG_RESOLVE(*this);
    if (t) t->snapping = snapping;
    return *this;
}

Tween& Tween::on_complete(std::function<void()> callback) {
    TG_RESOLVE(*this);
    if (t) t->on_complete = std::move(callback);
    return *this;
}

Tween& Tween::on_kill(std::function<void()> callback) {
    TG_RESOLVE(*this);
    if (t) t->on_kill = std::move(callback);
    return *this;
}

// Must come before the first step, because start_up picks the start value just once. Rotation
// tweens in the quaternion modes take three Euler angles here, although four numbers are stored.
Tween& Tween::from_values(const float* values, int dims) {
    TG_RESOLVE(*this);
    if (!t) return *this;
    if (t->started) {
        pool->log.error("Tweens: a start value must be set before the tween starts; ignored");
        return *this;
    }
    using Mode = detail::TweenSpec::Mode;
    const bool rotation = t->spec.mode != Mode::Values;
    const int expected = rotation ? 3 : t->spec.dims;
    if (dims != expected) {
        pool->log.error("Tweens: a start value of " + std::to_string(dims) +
                        " numbers for a tween of " + std::to_string(expected) + "; ignored");
        return *this;
    }
    if (rotation) {
        TweenValue<Quat>::pack(Quat::euler(values[0], values[1], values[2]), t->from);
    } else {
        std::copy(values, values + dims, t->from);
    }
    t->has_from = true;
    pool->apply_from(*t);
    return *this;
}

void Tween::kill(bool complete) {
    TG_RESOLVE(*this);
    if (t)
        pool->finish(*t, complete ? detail::TweenPool::Ending::Completed
                                  : detail::TweenPool::Ending::Killed);
}

// Leaves out the delay and adds up over all loops. A finished tween reads as 0.
float Tween::elapsed() const {
    TG_RESOLVE(*this);
    return t ? t->elapsed : 0.0f;
}

bool Tween::operator==(const Tween& other) const {
    return pool_.lock() == other.pool_.lock() && slot_ == other.slot_ &&
           generation_ == other.generation_;
}

#undef TG_RESOLVE

// ---- Tweens ----------------------------------------------------------------------------

Tweens& Tweens::of(World& world) {
    if (auto* existing = world.system<Tweens>()) return *existing;
    return world.add_system<Tweens>(world);
}

// The pool is shared so that handles can lock it: once it is gone, they resolve to no tween.
Tweens::Tweens(World& world)
    : world_(world),
      pool_(std::make_shared<detail::TweenPool>(world.time(), world.log(),
                                                kDefaultTweenerCapacity)) {}

Tweens::~Tweens() = default;

Tween Tweens::create(detail::TweenSpec spec) {
    // A bad duration becomes 0, so the tween jumps to its end value on its first step instead of
    // failing.
    if (!std::isfinite(spec.duration) || spec.duration < 0) {
        world_.log().error("Tweens: a duration must be a number of seconds >= 0; using 0");
        spec.duration = 0;
    }
    detail::Tweener& t = pool_->acquire();
    t.spec = std::move(spec);
    return Tween(pool_, t.slot, t.generation);
}

void Tweens::set_capacity(std::size_t tweeners, std::size_t sequences) {
    // A number below the current capacity changes nothing.
    pool_->reserve(tweeners);
    pool_->sequence_capacity = sequences;
}

std::size_t Tweens::tweener_capacity() const {
    return pool_->capacity();
}
std::size_t Tweens::sequence_capacity() const {
    return pool_->sequence_capacity;
}
void Tweens::set_default_ease(Ease ease) {
    pool_->default_ease = ease;
}
Ease Tweens::default_ease() const {
    return pool_->default_ease;
}
void Tweens::set_default_ignore_time_scale(bool ignore) {
    // Copied into a tweener when it is acquired, so tweens already running keep their setting. The
    // default ease works the same way.
    pool_->default_ignore_time_scale = ignore;
}
bool Tweens::default_ignore_time_scale() const {
    return pool_->default_ignore_time_scale;
}
int Tweens::kill_all(const void* target, bool complete) {
    return pool_->kill_matching(target, false, complete);
}
int Tweens::kill_all(bool complete) {
    // The null target is not compared here, because the `true` matches any target.
    return pool_->kill_matching(nullptr, true, complete);
}
int Tweens::count_of(const void* target) const {
    return pool_->count_of(target);
}
std::size_t Tweens::active_count() const {
    return pool_->live();
}

void Tweens::advance_tweens(World&) {
    pool_->advance();
}

}  // namespace tg
