/*
 * Copies vectors, quaternions and poses component by component in both directions, with no change
 * of axes or units.
 */
#pragma once
// Conversions between the game's math types and Bullet's (engine-internal).
#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_world.h"

namespace tg::phys {

inline btVector3 to_bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion to_bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
// Bullet's constructor takes the rotation first and the origin second, the reverse of Pose.
inline btTransform to_bt(const Pose& p) {
    return btTransform(to_bt(p.rotation), to_bt(p.position));
}

inline Vec3 from_bt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat from_bt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline Pose from_bt(const btTransform& t) {
    return {from_bt(t.getOrigin()), from_bt(t.getRotation())};
}

}  // namespace tg::phys
