#pragma once
// Engine-internal: a component that makes its rigid body's body itself (a truck or trailer
// chassis with its wheels). The physics system still decides when the body exists and gives
// it the description its colliders and settings make; the provider builds on that.
#include "engine/physics/physics_world.h"
#include "platform/physics.h"

namespace tg {

class BodyProvider {
  public:
    virtual ~BodyProvider() = default;
    // Returns the new body, or phys::kNoBody with the reason logged.
    virtual phys::BodyId make_body(phys::PhysicsWorld& world, const phys::BodyDesc& desc) = 0;
    // The body leaves the world for good.
    virtual void release_body(phys::PhysicsWorld& world, phys::BodyId body) = 0;
};

// Hands a rigid body to a provider (null: back to an ordinary body). Its body is rebuilt.
void set_body_provider(Rigidbody& rigidbody, BodyProvider* provider);

}  // namespace tg
