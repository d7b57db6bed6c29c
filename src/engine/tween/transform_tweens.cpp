// Shorthand tweens of transforms and materials.
#include "platform/tween.h"

namespace tg::tween {

namespace {

using Mode = detail::TweenSpec::Mode;

// Each function in this file takes its world from the transform's object, so the tween lands in
// the pool of that same world.
World& world_of(const Transform& transform) {
    return transform.object().world();
}

using Channel = detail::TweenSpec::Channel;

// Fills in both ways of writing a value: the channel with the transform pointer, and the get/set
// pair. TweenPool::write goes by the channel and returns before it reaches `set`, so for move,
// local_move and scale the getter supplies the start value while the channel does the writing.
Tween vec3(Transform& transform, Vec3 to, float duration, bool snapping, Channel channel,
           std::function<Vec3()> get, std::function<void(Vec3)> set) {
    detail::TweenSpec spec;
    spec.target = transform;
    spec.dims = 3;
    TweenValue<Vec3>::pack(to, spec.end);
    spec.duration = duration;
    spec.channel = channel;
    spec.transform = &transform;
    spec.get = [g = std::move(get)](float* out) { TweenValue<Vec3>::pack(g(), out); };
    spec.set = [s = std::move(set)](const float* in) { s(TweenValue<Vec3>::unpack(in)); };
    // The spec is moved away here, so whatever is set afterwards, such as snapping, has to go
    // through the returned handle.
    Tween t = Tweens::of(world_of(transform)).create(std::move(spec));
    if (snapping) t.set_snapping();
    return t;
}

// Rotation tweens of either the world or the local rotation, by mode.
Tween rotation(Transform& transform, Vec3 euler, float duration, RotateMode mode, bool local) {
    // The lambdas below keep this raw address after the call returns. The pool asks spec.target
    // whether it is alive before it steps or completes a tween, so the target must be this same
    // transform.
    Transform* tr = &transform;
    // Each angle runs on its own as a plain number. As a quaternion, 450 degrees is the same
    // orientation as 90, so the Slerp path would lose the full turn.
    if (mode == RotateMode::FastBeyond360) {
        // Plain Euler angles, so that 0 -> 450 makes one and a quarter turns.
        auto get = [tr, local] { return local ? tr->local_euler_angles() : tr->euler_angles(); };
        auto set = [tr, local](Vec3 e) {
            local ? tr->set_local_euler_angles(e) : tr->set_euler_angles(e);
        };
        return tween::to<Vec3>(world_of(transform), transform, get, set, euler, duration);
    }
    detail::TweenSpec spec;
    spec.target = transform;
    spec.duration = duration;
    // Four numbers, because the getter packs a quaternion, even in the modes whose end value is
    // three Euler angles.
    spec.dims = 4;
    spec.get = [tr, local](float* out) {
        TweenValue<Quat>::pack(local ? tr->local_rotation() : tr->rotation(), out);
    };
    spec.set = [tr, local](const float* in) {
        Quat q = TweenValue<Quat>::unpack(in);
        local ? tr->set_local_rotation(q) : tr->set_rotation(q);
    };
    spec.channel = local ? Channel::LocalRotation : Channel::Rotation;
    spec.transform = tr;
    if (mode == RotateMode::Fast) {
        // The end is stored as a quaternion and start_up finds the shortest arc to it. From 0, a
        // turn to 270 degrees about one axis therefore runs 90 degrees the other way.
        spec.mode = Mode::Slerp;
        TweenValue<Quat>::pack(Quat::euler(euler), spec.end);
    } else {
        // The two modes differ in the side on which TweenPool::apply multiplies the turn: after
        // the start rotation for the object's own axes, before it for the outer ones.
        spec.mode = mode == RotateMode::LocalAxisAdd ? Mode::LocalAxisAdd : Mode::WorldAxisAdd;
        // Here spec.end holds Euler angles to add, not a quaternion. They are scaled before they
        // become a rotation, so (0, 720, 0) makes two whole turns.
        TweenValue<Vec3>::pack(euler, spec.end);
    }
    return Tweens::of(world_of(transform)).create(std::move(spec));
}

Tween material_color(World& world, const MaterialPtr& material, std::string property, Color to,
                     float duration) {
    // A missing material is logged and gives an empty handle, on which the Tween setters do
    // nothing, so callers may chain calls without a check of their own.
    Material* m = material.get();
    if (!m) {
        world.log().error("Tweens: a colour tween of a missing material; nothing to tween");
        return {};
    }
    // The property name is captured by value, since both lambdas outlive this call.
    auto get = [m, property] { return m->get_color(property); };
    auto set = [m, property](Color c) { m->set_color(property, c); };
    return tween::to<Color>(world, material, get, set, to, duration);
}

}  // namespace

Tween move(Transform& transform, Vec3 to, float duration, bool snapping) {
    Transform* tr = &transform;
    return vec3(
        transform, to, duration, snapping, Channel::Position, [tr] { return tr->position(); },
        [tr](Vec3 p) { tr->set_position(p); });
}

Tween local_move(Transform& transform, Vec3 to, float duration, bool snapping) {
    Transform* tr = &transform;
    return vec3(
        transform, to, duration, snapping, Channel::LocalPosition,
        [tr] { return tr->local_position(); }, [tr](Vec3 p) { tr->set_local_position(p); });
}

Tween local_move_y(Transform& transform, float to, float duration, bool snapping) {
    Transform* tr = &transform;
    // A one-number tween of y alone. The setter reads the position again before each write, so x
    // and z keep what other code or tweens gave them meanwhile.
    Tween t = tween::to<float>(
        world_of(transform), transform, [tr] { return tr->local_position().y; },
        [tr](float y) {
            Vec3 p = tr->local_position();
            p.y = y;
            tr->set_local_position(p);
        },
        to, duration);
    if (snapping) t.set_snapping();
    return t;
}

Tween rotate(Transform& transform, Vec3 euler, float duration, RotateMode mode) {
    return rotation(transform, euler, duration, mode, false);
}

Tween local_rotate(Transform& transform, Vec3 euler, float duration, RotateMode mode) {
    return rotation(transform, euler, duration, mode, true);
}

// The aim is worked out when the tween starts, not when it is made, so a delay or an earlier
// movement of the transform is taken into account. Once started, the end rotation stays fixed even
// if the transform moves on.
Tween look_at(Transform& transform, Vec3 point, float duration, Vec3 up) {
    Transform* tr = &transform;
    detail::TweenSpec spec;
    spec.target = transform;
    spec.mode = Mode::Slerp;
    spec.dims = 4;
    spec.duration = duration;
    spec.get = [tr](float* out) { TweenValue<Quat>::pack(tr->rotation(), out); };
    spec.set = [tr](const float* in) { tr->set_rotation(TweenValue<Quat>::unpack(in)); };
    spec.channel = Channel::Rotation;
    spec.transform = tr;
    // start_up calls this after reading the start rotation and before computing the arc, so the
    // arc uses the end written here.
    spec.on_start = [tr, point, up](float* end) {
        Vec3 direction = point - tr->position();
        // A squared length of 1e-10 is a distance of 0.00001. Closer than that there is no usable
        // direction to normalize, and the current rotation becomes the end, so the tween runs
        // without turning.
        Quat aim = direction.sqr_length() > 1e-10f ? Quat::look_rotation(direction.normalized(), up)
                                                   : tr->rotation();
        TweenValue<Quat>::pack(aim, end);
    };
    return Tweens::of(world_of(transform)).create(std::move(spec));
}

Tween scale(Transform& transform, Vec3 to, float duration) {
    Transform* tr = &transform;
    return vec3(
        transform, to, duration, false, Channel::LocalScale, [tr] { return tr->local_scale(); },
        [tr](Vec3 s) { tr->set_local_scale(s); });
}

Tween scale(Transform& transform, float to, float duration) {
    return scale(transform, Vec3{to, to, to}, duration);
}

// Matches tweens by the transform's address and returns how many were ended. Material tweens have
// the material as their target and are not touched.
int kill(Transform& transform, bool complete) {
    return Tweens::of(world_of(transform)).kill_all(&transform, complete);
}

Tween color(World& world, const MaterialPtr& material, Color to, float duration) {
    return material_color(world, material, "_Color", to, duration);
}

Tween color(World& world, const MaterialPtr& material, const std::string& property, Color to,
            float duration) {
    return material_color(world, material, property, to, duration);
}

// Has the same guard and lifetime rules as material_color: an error and an empty handle for a
// missing material, and the material itself as the tween's target.
Tween float_property(World& world, const MaterialPtr& material, const std::string& property,
                     float to, float duration) {
    Material* m = material.get();
    if (!m) {
        world.log().error("Tweens: a float tween of a missing material; nothing to tween");
        return {};
    }
    auto get = [m, property] { return m->get_float(property); };
    auto set = [m, property](float v) { m->set_float(property, v); };
    return tween::to<float>(world, material, get, set, to, duration);
}

}  // namespace tg::tween
