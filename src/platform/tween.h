#pragma once
// Tweens: values that glide from where they are to a target over a duration, advanced once
// per frame in the frame loop's tween phase (after routines, before late_update).
//
//   tween::local_move_y(arm, 2.0f, 2.0f);                         // library default easing
//   tween::move(cam, target, 1.5f).set_ease(Ease::InOutSine).on_complete([this] { ... });
//   Tween sweep = tween::local_rotate(wiper, {0, 0, 90}, 1, RotateMode::LocalAxisAdd)
//                     .set_ease(Ease::Linear).set_loops(-1, LoopType::Yoyo);
//   sweep.set_time_scale(2);                                      // while it runs
//
// Semantics:
// - A tween starts counting on the frame after the one that created it, so a tween of d
//   seconds ends at the first frame whose clock is at least d past its creation, like a
//   routine's wait. Its start value is read when it starts (after its delay), not when it is
//   created; `from` sets and applies a start value at once instead.
// - Each frame it advances by the scaled frame time (or the unscaled one when it ignores the
//   time scale) times its own time scale. At a clock of 0 it does not move.
// - Tweens are applied in creation order, so a later tween of the same value wins.
// - Every tween is tied to a target (an object, a component, a transform or a shared asset).
//   Once the target is destroyed the tween is dropped without being applied and without its
//   callbacks: it never touches freed memory.
// - On completion: the end value, then on_complete, then on_kill. Kill without completing:
//   on_kill only. A handle outlives its tween safely; calls on a finished tween do nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/assets.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/world.h"

namespace tg {

// clang-format off
enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};
// clang-format on

// The eased fraction for a linear fraction t in [0, 1] (back and elastic overshoot).
float evaluate_ease(Ease ease, float t);
const char* to_string(Ease ease);

// Restart: every loop runs from the start again. Yoyo: every other loop runs backwards.
enum class LoopType { Restart, Yoyo };

enum class RotateMode {
    Fast,           // to the end rotation the shortest way
    FastBeyond360,  // Euler angles from their current reading to the given ones, full turns kept
    WorldAxisAdd,   // by the given Euler angles about world axes, relative to the start
    LocalAxisAdd,   // by the given Euler angles about the object's own axes
};

// What a tween belongs to: its identity (for killing every tween of a target) and its life.
struct TweenTarget {
    TweenTarget() = default;
    TweenTarget(const Object& object) : id(&object), life(object.lifeline()) {}
    TweenTarget(const Component& component) : id(&component), life(component.lifeline()) {}
    TweenTarget(const Transform& transform) : id(&transform), life(transform.object().lifeline()) {}
    template <typename T>
    TweenTarget(const std::shared_ptr<T>& asset)
        : id(asset.get()), asset(asset), tracks_asset(true) {}

    // A target with neither life nor asset (world-wide settings) lives as long as the world.
    bool alive() const {
        if (life) return life->alive;
        return !tracks_asset || !asset.expired();
    }

    const void* id = nullptr;
    std::shared_ptr<Lifeline> life;
    std::weak_ptr<const void> asset;
    bool tracks_asset = false;
};

// How a value type maps onto the (up to) four floats a tween interpolates.
template <typename T>
struct TweenValue;
template <>
struct TweenValue<float> {
    static constexpr int kDims = 1;
    static void pack(float v, float* out) { out[0] = v; }
    static float unpack(const float* in) { return in[0]; }
};
template <>
struct TweenValue<int> {
    static constexpr int kDims = 1;
    static void pack(int v, float* out) { out[0] = static_cast<float>(v); }
    static int unpack(const float* in) { return static_cast<int>(std::lround(in[0])); }
};
template <>
struct TweenValue<Vec2> {
    static constexpr int kDims = 2;
    static void pack(Vec2 v, float* out) { out[0] = v.x, out[1] = v.y; }
    static Vec2 unpack(const float* in) { return {in[0], in[1]}; }
};
template <>
struct TweenValue<Vec3> {
    static constexpr int kDims = 3;
    static void pack(Vec3 v, float* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }
    static Vec3 unpack(const float* in) { return {in[0], in[1], in[2]}; }
};
template <>
struct TweenValue<Color> {
    static constexpr int kDims = 4;
    static void pack(Color c, float* out) {
        out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
    }
    static Color unpack(const float* in) { return {in[0], in[1], in[2], in[3]}; }
};
template <>
struct TweenValue<Quat> {
    static constexpr int kDims = 4;
    static void pack(Quat q, float* out) { out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w; }
    static Quat unpack(const float* in) { return {in[0], in[1], in[2], in[3]}; }
};

namespace detail {
class TweenPool;

// Everything a new tween needs; built by tween::to and the shorthands.
struct TweenSpec {
    enum class Mode { Values, Slerp, WorldAxisAdd, LocalAxisAdd };
    TweenTarget target;
    Mode mode = Mode::Values;
    int dims = 1;
    float end[4] = {0, 0, 0, 0};  // Values: the end; Slerp: the end quaternion; AxisAdd: Euler
    float duration = 0;
    // A transform's own value is written straight to it each frame (`set` is then the same
    // write, for everything else that applies a value).
    enum class Channel { None, Position, LocalPosition, Rotation, LocalRotation, LocalScale };
    Channel channel = Channel::None;
    Transform* transform = nullptr;
    std::function<void(const float*)> set;  // next to what every frame reads
    std::function<void(float*)> get;
    // Called once when the tween starts, after its start value is read (look-at uses it to
    // aim at where the target then is).
    std::function<void(float* end)> on_start;
};
}  // namespace detail

// A handle to one tween. Cheap to copy; empty or finished handles ignore every call.
class Tween {
  public:
    Tween() = default;

    // Still running (or waiting for its delay) on a live target.
    bool active() const;

    Tween& set_ease(Ease ease);
    Tween& set_delay(float seconds);
    // Number of loops, -1 forever. 0 and 1 both mean one run.
    Tween& set_loops(int loops, LoopType type = LoopType::Restart);
    // The end value is an offset from the start value.
    Tween& set_relative(bool relative = true);
    // Advance by unscaled (real) frame time, also while the game's time scale is 0.
    Tween& set_ignore_time_scale(bool ignore = true);
    // This tween's own speed factor; may be changed while it runs.
    Tween& set_time_scale(float scale);
    float time_scale() const;
    // Values are rounded to whole numbers when applied.
    Tween& set_snapping(bool snapping = true);
    Tween& on_complete(std::function<void()> callback);
    Tween& on_kill(std::function<void()> callback);

    // Sets the start value and applies it at once (its kind must match the tween's values;
    // rotation tweens take Euler angles).
    template <typename T>
    Tween& from(T start) {
        float values[4] = {0, 0, 0, 0};
        TweenValue<T>::pack(start, values);
        return from_values(values, TweenValue<T>::kDims);
    }

    // Ends the tween. With `complete` it jumps to its end value and runs on_complete first.
    void kill(bool complete = false);
    void complete() { kill(true); }

    // Seconds of its own clock since it started (delay excluded, loops included).
    float elapsed() const;
    bool operator==(const Tween& other) const;

  private:
    friend class Tweens;
    Tween(std::weak_ptr<detail::TweenPool> pool, std::uint32_t slot, std::uint32_t generation)
        : pool_(std::move(pool)), slot_(slot), generation_(generation) {}
    Tween& from_values(const float* values, int dims);

    std::weak_ptr<detail::TweenPool> pool_;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

// The tween engine of a world.
class Tweens : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::tweens;
    static constexpr std::size_t kDefaultTweenerCapacity = 200;
    static constexpr std::size_t kDefaultSequenceCapacity = 50;

    // This world's tween engine (created on first use).
    static Tweens& of(World& world);

    explicit Tweens(World& world);
    ~Tweens() override;

    Tween create(detail::TweenSpec spec);

    // Pre-sizes the pools. Running past the capacity grows it with a warning.
    void set_capacity(std::size_t tweeners, std::size_t sequences);
    std::size_t tweener_capacity() const;
    std::size_t sequence_capacity() const;

    // Library-wide defaults for tweens created from now on.
    void set_default_ease(Ease ease);
    Ease default_ease() const;
    void set_default_ignore_time_scale(bool ignore);
    bool default_ignore_time_scale() const;

    // Ends every tween of a target (or every tween); returns how many ended.
    int kill_all(const void* target, bool complete = false);
    int kill_all(bool complete = false);
    int count_of(const void* target) const;
    std::size_t active_count() const;

    void advance_tweens(World& world) override;

  private:
    World& world_;
    std::shared_ptr<detail::TweenPool> pool_;
};

namespace tween {

// A tween of any value by getter and setter. The getter and setter must touch only `target`
// (or things that live at least as long): the tween stops once the target is destroyed.
template <typename T>
Tween to(World& world, TweenTarget target, std::function<T()> getter, std::function<void(T)> setter,
         T end, float duration) {
    detail::TweenSpec spec;
    spec.target = std::move(target);
    spec.dims = TweenValue<T>::kDims;
    TweenValue<T>::pack(end, spec.end);
    spec.duration = duration;
    spec.get = [g = std::move(getter)](float* out) { TweenValue<T>::pack(g(), out); };
    spec.set = [s = std::move(setter)](const float* in) { s(TweenValue<T>::unpack(in)); };
    return Tweens::of(world).create(std::move(spec));
}

// Transforms.
Tween move(Transform& transform, Vec3 to, float duration, bool snapping = false);
Tween local_move(Transform& transform, Vec3 to, float duration, bool snapping = false);
Tween local_move_y(Transform& transform, float to, float duration, bool snapping = false);
Tween rotate(Transform& transform, Vec3 euler, float duration, RotateMode mode = RotateMode::Fast);
Tween local_rotate(Transform& transform, Vec3 euler, float duration,
                   RotateMode mode = RotateMode::Fast);
// Turns to look at a point (read when the tween starts), the shortest way.
Tween look_at(Transform& transform, Vec3 point, float duration, Vec3 up = Vec3::up());
Tween scale(Transform& transform, Vec3 to, float duration);
Tween scale(Transform& transform, float to, float duration);
// Every tween of this transform (move, rotate, scale, look-at).
int kill(Transform& transform, bool complete = false);

// Materials (shared assets): the main colour, a colour property, a float property.
Tween color(World& world, const MaterialPtr& material, Color to, float duration);
Tween color(World& world, const MaterialPtr& material, const std::string& property, Color to,
            float duration);
Tween float_property(World& world, const MaterialPtr& material, const std::string& property,
                     float to, float duration);

}  // namespace tween

}  // namespace tg
