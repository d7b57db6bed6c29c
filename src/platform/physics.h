#pragma once
// Physics as components: rigid bodies, colliders, trigger and contact callbacks, and the
// world's queries (sphere overlap, ray cast, the layer collision matrix).
//
// Bodies:
// - A collider with no Rigidbody on its object or any parent is static: it never moves by
//   itself (moving its transform teleports it at the next fixed step).
// - A Rigidbody's body is made of the solid colliders on its object and on descendants that
//   belong to it (no nearer Rigidbody) and share its object's layer and tag. Every other
//   collider of a rigid body (triggers, and children with a layer or tag of their own) is a
//   body of its own that follows its transform, so it reports its own object's layer and tag.
// - Bodies exist while their components are enabled in active objects. Disabling, deactivating
//   or destroying ends every trigger pair the body was in: the other side hears exit at once.
//
// Frame: each fixed step of 0.02 s runs fixed_update, then one physics step: transforms moved
// by code are pushed to their bodies (kinematic bodies are moved so that they push, dynamic
// ones teleport), the world steps, dynamic bodies write their poses back to their transforms,
// then trigger enter / stay / exit and collision enter are called. At a time scale of 0 no
// fixed step runs, so nothing moves and no callback comes.
//
// Callbacks go to every enabled component of the collider's object and, for a collider of a
// rigid body, of the rigid body's object too, each with the other side's collider. Order
// within a step: enters, stays (every step a pair overlaps, the entering one included), exits,
// then collisions, each sorted by the bodies' creation order. A body built of several
// colliders reports itself as its first collider.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/world.h"

namespace tg {

namespace phys {
class PhysicsWorld;
}

class Rigidbody;
class Collider;
class PhysicsSystem;
class BodyProvider;

// What a collision-enter callback gets: the other side of the contact.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // its rigid body; null when it is static
    Object* game_object = nullptr;   // the other rigid body's object, else the collider's
    Vec3 point;                      // contact point, world space
    Vec3 relative_velocity;          // the other's velocity minus this side's, at the point
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point;
    Vec3 normal;
    float distance = 0;
};

// Triangles of static ground; cross(v1 - v0, v2 - v0) points out of the solid side (up, for
// ground).
struct MeshData {
    std::vector<Vec3> vertices;
    std::vector<int> indices;  // three per triangle
};

// ---- rigid bodies -------------------------------------------------------------------------

class Rigidbody : public Component {
  public:
    float mass() const { return mass_; }
    // Positive and finite; anything else is refused with an error and changes nothing.
    void set_mass(float mass);
    // A kinematic body stands where its transform puts it and pushes dynamic bodies; switching
    // back lets physics move it again, from rest.
    bool is_kinematic() const { return kinematic_; }
    void set_kinematic(bool kinematic);
    // Slowing rates per second (0: none), zero or positive.
    float linear_drag() const { return linear_drag_; }
    void set_linear_drag(float rate);
    float angular_drag() const { return angular_drag_; }
    void set_angular_drag(float rate);
    // 1 lets the body turn about that world axis, 0 locks it: (0, 1, 0) keeps it upright.
    Vec3 angular_factor() const { return angular_factor_; }
    void set_angular_factor(Vec3 factor);
    // The centre of mass in the object's own frame (unscaled); the body turns about it.
    Vec3 center_of_mass() const { return center_of_mass_; }
    void set_center_of_mass(Vec3 local);
    // Read when the body is made (changes rebuild it).
    float friction() const { return friction_; }
    void set_friction(float friction);
    float restitution() const { return restitution_; }
    void set_restitution(float restitution);

    // Zero while it has no body, or is kinematic (its velocity then follows its moves).
    Vec3 velocity() const;
    // Dynamic bodies only (kinematic ones: refused with an error).
    void set_velocity(Vec3 velocity);
    Vec3 angular_velocity() const;  // radians per second
    void set_angular_velocity(Vec3 radians_per_second);
    void add_impulse(Vec3 impulse);
    // A kinematic body: be there at the end of the next physics step (pushing on the way).
    void move_pose(Vec3 position, Quat rotation);

    // Whether the physics world holds a body for it now.
    bool has_body() const { return body_ != 0; }

  protected:
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

  private:
    friend class PhysicsSystem;
    friend void set_body_provider(Rigidbody&, BodyProvider*);
    float mass_ = 1;
    bool kinematic_ = false;
    float linear_drag_ = 0;
    float angular_drag_ = 0.05f;
    Vec3 angular_factor_{1, 1, 1};
    Vec3 center_of_mass_{};
    float friction_ = 0.6f;
    float restitution_ = 0;
    int body_ = 0;                              // the physics world's id, 0 while there is none
    int family_ = 0;                            // shared by its body and its colliders' own bodies
    BodyProvider* provider_ = nullptr;          // a vehicle that makes the body itself
    Vec3 carried_velocity_{}, carried_spin_{};  // kept across a rebuild
};

// ---- colliders ----------------------------------------------------------------------------

enum class ColliderShape { Box, Sphere, Capsule, Mesh, Plane };

class Collider : public Component {
  public:
    // A trigger has no contact response; it reports enter / stay / exit instead.
    bool is_trigger() const { return trigger_; }
    void set_trigger(bool trigger);
    // The shape's centre in its object's own frame.
    Vec3 center() const { return center_; }
    void set_center(Vec3 center);
    // The rigid body this collider belongs to (its object's or a parent's), null if static.
    Rigidbody* attached_rigidbody() const;

    virtual ColliderShape shape() const = 0;

  protected:
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    void changed();  // size or kind changed: the body is rebuilt at the next step

  private:
    friend class PhysicsSystem;
    bool trigger_ = false;
    Vec3 center_{};
    int body_ = 0;       // its own body (static colliders, followers), 0 if none
    int member_of_ = 0;  // the rigid body's body it is part of, 0 if none
};

// A box of `size` (full edge lengths, scaled by its object's scale).
class BoxCollider : public Collider {
  public:
    Vec3 size() const { return size_; }
    void set_size(Vec3 size);
    ColliderShape shape() const override { return ColliderShape::Box; }

  private:
    Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
  public:
    float radius() const { return radius_; }
    void set_radius(float radius);
    ColliderShape shape() const override { return ColliderShape::Sphere; }

  private:
    float radius_ = 0.5f;
};

// A capsule standing along its object's Y axis; `height` is its full length, end to end.
class CapsuleCollider : public Collider {
  public:
    float radius() const { return radius_; }
    void set_radius(float radius);
    float height() const { return height_; }
    void set_height(float height);
    ColliderShape shape() const override { return ColliderShape::Capsule; }

  private:
    float radius_ = 0.5f;
    float height_ = 2;
};

// Static triangles (ground, kerbs). A mesh collider on a rigid body is refused with an error.
class MeshCollider : public Collider {
  public:
    const std::shared_ptr<const MeshData>& mesh() const { return mesh_; }
    void set_mesh(std::shared_ptr<const MeshData> mesh);
    ColliderShape shape() const override { return ColliderShape::Mesh; }

  private:
    std::shared_ptr<const MeshData> mesh_;
};

// Endless flat ground facing up through its object's origin (moved by `center`), static only
// like a mesh collider: far cheaper than triangles for every body and ray that meets it.
class PlaneCollider : public Collider {
  public:
    ColliderShape shape() const override { return ColliderShape::Plane; }
};

// ---- the physics system -------------------------------------------------------------------

class PhysicsSystem : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::physics;
    static constexpr float kFixedStep = 0.02f;
    static constexpr std::uint32_t kAllLayers = 0xffffffffu;

    // This world's physics (created on first use; the app installs it at start-up).
    static PhysicsSystem& of(World& world);
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem() override;

    // Which colliders a query reports: all, or only those of rigid bodies (static ground and
    // walls are then not even tested, which is what makes such a query cheap).
    enum class QueryBodies { All, Moving };

    // Colliders touching the sphere on layers of the mask, in creation order of their bodies.
    std::vector<Collider*> overlap_sphere(Vec3 centre, float radius,
                                          std::uint32_t layer_mask = kAllLayers,
                                          bool include_triggers = true,
                                          QueryBodies bodies = QueryBodies::All);
    // The same into `out` (cleared first): a list kept by the caller costs no allocation.
    void overlap_sphere(std::vector<Collider*>& out, Vec3 centre, float radius,
                        std::uint32_t layer_mask = kAllLayers, bool include_triggers = true,
                        QueryBodies bodies = QueryBodies::All);
    // The nearest solid collider along the ray (triggers when asked). Asked for moving
    // bodies only, static ones are neither reported nor in the way.
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance,
                                      std::uint32_t layer_mask = kAllLayers,
                                      bool include_triggers = false,
                                      QueryBodies bodies = QueryBodies::All);
    // The layer collision matrix (every pair collides at first); layers 0..31.
    void set_layers_collide(int layer_a, int layer_b, bool collide);
    bool layers_collide(int layer_a, int layer_b) const;
    void ignore_layer_collision(int layer_a, int layer_b, bool ignore = true) {
        set_layers_collide(layer_a, layer_b, !ignore);
    }

    std::uint64_t step_count() const;
    std::size_t body_count() const;

    void physics_step(World& world, float dt) override;

  private:
    friend class Rigidbody;
    friend class Collider;
    friend void set_body_provider(Rigidbody&, BodyProvider*);
    void collider_enabled(Collider& collider);
    void collider_gone(Collider& collider, bool keep_velocity);
    void rigidbody_enabled(Rigidbody& rigidbody);
    void rigidbody_gone(Rigidbody& rigidbody, bool keep_velocity);
    // The simulation behind the components (for the rigid bodies' own calls).
    phys::PhysicsWorld& backend();
    // Makes pending bodies and pushes moved transforms (before a step or a query).
    void sync();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Static helpers in the style game code expects.
struct Physics {
    static std::vector<Collider*> overlap_sphere(
        World& world, Vec3 centre, float radius,
        std::uint32_t layer_mask = PhysicsSystem::kAllLayers) {
        return PhysicsSystem::of(world).overlap_sphere(centre, radius, layer_mask);
    }
    static std::optional<RaycastHit> raycast(World& world, Vec3 origin, Vec3 direction,
                                             float max_distance,
                                             std::uint32_t layer_mask = PhysicsSystem::kAllLayers) {
        return PhysicsSystem::of(world).raycast(origin, direction, max_distance, layer_mask);
    }
    static void ignore_layer_collision(World& world, int layer_a, int layer_b, bool ignore = true) {
        PhysicsSystem::of(world).ignore_layer_collision(layer_a, layer_b, ignore);
    }
};

}  // namespace tg
