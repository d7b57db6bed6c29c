#pragma once
// Wheel and suspension settings shared by the truck and its trailers. Positions are in the
// chassis frame, whose origin is the centre of mass: x right, y up, z forward.
#include "platform/math.h"

namespace tg::phys {

struct WheelParams {
    Vec3 connection;  // where the suspension meets the chassis
    float radius = 0.52f;
    float rest_length = 0.45f;  // suspension length without load
    bool steered = false;
    bool driven = false;
};

// Stiffness and damping are per unit of chassis mass (the ray-cast wheel convention):
// the static sag is g / (wheels * stiffness); damping ~ zeta * 2 * sqrt(stiffness).
struct SuspensionParams {
    float stiffness = 40.0f;
    float compression_damping = 3.8f;  // zeta 0.3
    float relaxation_damping = 6.3f;   // zeta 0.5
    float max_travel = 0.25f;          // metres
    float max_force = 200000.0f;       // newtons per wheel
    float friction_slip = 1.2f;        // acts like the tyre's friction coefficient
    float roll_influence = 0.05f;      // side forces act this far up towards the centre of mass
};

}  // namespace tg::phys
