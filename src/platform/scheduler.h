#pragma once
// Delayed calls by name and routines, both owned by a component. Components use the helpers
// on Component (invoke, start_routine, ...); the frame loop drives this class.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/routine.h"

namespace tg {

class Component;
class Time;
class Log;

class Scheduler {
  public:
    Scheduler(const Time& time, Log& log) : time_(time), log_(log) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Delayed calls, counted in scaled time. A repeat interval > 0 calls again every interval.
    void invoke(Component* owner, std::string name, double delay, std::function<void()> call,
                double repeat_interval = 0);
    void cancel_invoke(Component* owner, std::string_view name);
    void cancel_invokes(Component* owner);
    bool is_invoking(const Component* owner, std::string_view name) const;
    bool is_invoking(const Component* owner) const;

    // Routines: run at once up to the first wait.
    RoutineHandle start(Component* owner, Routine routine, std::string name = {});
    void stop(RoutineHandle handle);
    void stop(Component* owner, std::string_view name);
    void stop_all(Component* owner);
    bool running(RoutineHandle handle) const;
    std::size_t routine_count() const;

    // Owner gone: routines and delayed calls end.
    void forget(Component* owner);

    // Frame loop.
    void run_due_invokes();
    void resume_routines();       // next-frame, scaled, real, predicate and routine waits
    void resume_fixed_waiters();  // after each fixed step
    void note_fixed_step() { ++fixed_steps_; }
    std::uint64_t fixed_steps() const { return fixed_steps_; }
    const Time& time() const { return time_; }
    void report_routine_failure(std::string_view what);

  private:
    struct Invocation {
        Component* owner;
        std::string name;
        double due;
        double repeat;
        std::function<void()> call;
        std::uint64_t order;
        bool cancelled = false;
    };
    struct Task {
        std::uint64_t id;
        Component* owner;
        std::string name;
        Routine::Handle handle;
        bool running = false;
        bool stopped = false;
        std::int64_t suspended_in_frame = -1;
    };

    bool ready(const Task& task, bool fixed_phase) const;
    void resume(Task& task);
    void finish(Task& task);
    void compact_tasks();
    Task* find(std::uint64_t id);
    const Task* find(std::uint64_t id) const;

    const Time& time_;
    Log& log_;
    std::vector<Invocation> invokes_;
    std::vector<std::unique_ptr<Task>> tasks_;
    std::uint64_t next_task_id_ = 1;
    std::uint64_t next_invoke_order_ = 1;
    std::uint64_t fixed_steps_ = 0;
    int resuming_ = 0;
    bool firing_invokes_ = false;
};

}  // namespace tg
