#pragma once
// The rigid-body world of the game, on Bullet. Bodies are addressed by a stable integer id
// (never reused), so every event and query is reported in id order, never in pointer order,
// and two identical runs are bitwise equal. One call to step() advances one fixed step.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/math.h"

class btDiscreteDynamicsWorld;
class btRigidBody;
class btCollisionObject;
class btVector3;

namespace tg::phys {

using BodyId = int;
using JointId = int;
inline constexpr BodyId kNoBody = 0;
inline constexpr JointId kNoJoint = 0;
inline constexpr float kFixedStep = 0.02f;
inline constexpr int kLayerCount = 32;
inline constexpr std::uint32_t kAllLayers = 0xffffffffu;

struct Pose {
    Vec3 position;
    Quat rotation;
};

enum class ShapeType { Box, Sphere, Capsule, Mesh, Plane };

// Triangles for static ground; cross(v1 - v0, v2 - v0) points out of the solid side.
struct TriangleMesh {
    std::vector<Vec3> vertices;
    std::vector<int> indices;  // three per triangle
};

// One collider of a body. A capsule stands along its local Y axis; `height` is its full
// length from end to end (at least twice the radius). A mesh serves static bodies only, and
// is what large ground should be: rays against boxes wider than about 400 m lose precision.
// A plane (static bodies only) is endless flat ground facing up through the body's origin:
// the cheapest ground of all, for bodies and rays alike.
// `offset` places the collider in the body, whose origin is its centre of mass: lift the
// colliders to lower the centre of mass.
struct Collider {
    ShapeType type = ShapeType::Box;
    Vec3 half_extents{0.5f, 0.5f, 0.5f};
    float radius = 0.5f;
    float height = 2.0f;
    Pose offset;
    std::shared_ptr<const TriangleMesh> mesh;

    static Collider box(Vec3 half_extents, Vec3 at = {}) {
        return {ShapeType::Box, half_extents, 0.5f, 2.0f, {at, {}}, nullptr};
    }
    static Collider sphere(float radius, Vec3 at = {}) {
        return {ShapeType::Sphere, {}, radius, 2.0f, {at, {}}, nullptr};
    }
    static Collider capsule(float radius, float height, Vec3 at = {}) {
        return {ShapeType::Capsule, {}, radius, height, {at, {}}, nullptr};
    }
    static Collider triangles(std::shared_ptr<const TriangleMesh> mesh) {
        return {ShapeType::Mesh, {}, 0.5f, 2.0f, {}, std::move(mesh)};
    }
    static Collider plane(Vec3 at = {}) {
        return {ShapeType::Plane, {}, 0.5f, 2.0f, {at, {}}, nullptr};
    }
};

// Static: no rigid body, never moves by itself. Dynamic: moved by forces and contacts.
// Kinematic: moved only by its owner (move_kinematic / set_pose), pushes dynamic bodies.
enum class Motion { Static, Dynamic, Kinematic };

struct BodyDesc {
    std::vector<Collider> colliders{Collider{}};
    Motion motion = Motion::Static;
    float mass = 1.0f;     // used by dynamic bodies, and kept for kinematic ones
    bool trigger = false;  // no contact response; reports trigger enter / stay / exit
    int layer = 0;         // 0..31
    Pose pose;
    float linear_drag = 0.0f;    // rate per second
    float angular_drag = 0.05f;  // rate per second
    float friction = 0.6f;
    float restitution = 0.0f;
    Vec3 angular_factor{1, 1, 1};  // (0, 1, 0) keeps a body upright (yaw only)
    bool never_sleep = false;
    // Bodies of one family (non-zero) never touch or trigger each other: the parts of one
    // rigid body that are bodies of their own.
    int family = 0;
};

enum class TriggerPhase { Enter, Stay, Exit };

// `trigger` is the trigger body (the lower id when both are triggers); both sides of the pair
// are meant to hear of it, each with the other as the collider it met. A pair overlaps when
// the shapes truly intersect (not their bounds). Each step queues, in id order, the enters,
// then a stay for every overlapping pair (the entering one included), then the exits.
struct TriggerEvent {
    TriggerPhase phase;
    BodyId trigger;
    BodyId other;
    bool operator==(const TriggerEvent&) const = default;
};

// Two solid bodies that started touching, a < b.
struct CollisionEvent {
    BodyId a;
    BodyId b;
    Vec3 point;              // deepest contact point, world space
    Vec3 relative_velocity;  // velocity of a minus velocity of b at the point
};

struct StepEvents {
    std::vector<TriggerEvent> triggers;
    std::vector<CollisionEvent> collisions;
};

struct RayHit {
    BodyId body = kNoBody;
    Vec3 point;
    Vec3 normal;
    float distance = 0.0f;
};

class PhysicsWorld {
  public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Returns kNoBody and sets last_error() when the description is unusable.
    BodyId add_body(const BodyDesc& desc);
    // Emits exit for every trigger pair the body was in. False for an unknown id.
    bool remove_body(BodyId id);
    bool has_body(BodyId id) const;
    // A disabled body leaves the simulation (exits emitted) and keeps its settings.
    bool set_enabled(BodyId id, bool enabled);
    bool enabled(BodyId id) const;
    const std::string& last_error() const { return last_error_; }

    // Dynamic <-> kinematic at run time; false for a static body or an unknown id.
    bool set_kinematic(BodyId id, bool kinematic);
    bool is_kinematic(BodyId id) const;
    Motion motion(BodyId id) const;
    bool is_trigger(BodyId id) const;
    bool set_mass(BodyId id, float mass);
    float mass(BodyId id) const;
    bool set_linear_drag(BodyId id, float rate_per_second);
    float linear_drag(BodyId id) const;

    Vec3 velocity(BodyId id) const;
    bool set_velocity(BodyId id, Vec3 velocity);
    Vec3 angular_velocity(BodyId id) const;
    bool set_angular_velocity(BodyId id, Vec3 radians_per_second);
    bool apply_impulse(BodyId id, Vec3 impulse);

    Pose pose(BodyId id) const;
    // Teleport: no swept motion, a kinematic body gets no velocity from it.
    bool set_pose(BodyId id, const Pose& pose);
    // Moves a kinematic body over the next step; its velocity follows, so it pushes.
    bool move_kinematic(BodyId id, const Pose& pose);

    bool set_layer(BodyId id, int layer);
    int layer(BodyId id) const;
    bool set_family(BodyId id, int family);
    int family(BodyId id) const;
    void set_layers_collide(int layer_a, int layer_b, bool collide);
    bool layers_collide(int layer_a, int layer_b) const;

    // Body ids (ascending) whose colliders overlap the sphere, on layers of the mask. Static
    // bodies are left out when asked for moving ones only (they are not even tested then).
    std::vector<BodyId> overlap_sphere(Vec3 center, float radius,
                                       std::uint32_t layer_mask = kAllLayers,
                                       bool include_triggers = true,
                                       bool moving_only = false) const;
    // The same into `out` (cleared first), which keeps its room from call to call.
    void overlap_sphere(std::vector<BodyId>& out, Vec3 center, float radius,
                        std::uint32_t layer_mask = kAllLayers, bool include_triggers = true,
                        bool moving_only = false) const;
    // Static bodies are not tested when asked for moving ones only (nor do they hide them).
    std::optional<RayHit> raycast(Vec3 from, Vec3 to, std::uint32_t layer_mask = kAllLayers,
                                  bool include_triggers = false, bool moving_only = false) const;

    // A ball joint holding a point of body a (in a's frame) to a point of body b (in b's
    // frame). Collisions between the two bodies are off while it holds. A joint is out of
    // the simulation while either body is disabled, and goes with either body's removal.
    JointId add_ball_joint(BodyId a, Vec3 pivot_in_a, BodyId b, Vec3 pivot_in_b,
                           int solver_iterations = 0);
    bool remove_joint(JointId id);
    bool has_joint(JointId id) const;
    // World-space distance between the joint's two pivot points.
    std::optional<float> joint_error(JointId id) const;

    // Exactly one fixed step of kFixedStep seconds, then this step's events are queued.
    void step();
    std::uint64_t step_count() const { return step_count_; }
    // Events queued since the last call (removals between steps queue exits too).
    StepEvents take_events();
    // The same into `out`, whose emptied lists take the queue's place (no allocation once
    // both have room).
    void take_events(StepEvents& out);

    // Engine-internal access for the vehicle code in this folder.
    btDiscreteDynamicsWorld& bullet_world();
    btRigidBody* bullet_body(BodyId id) const;
    static BodyId id_of(const btCollisionObject* object);
    // A body that a vehicle drives cannot be removed on its own (the vehicle removes it).
    void set_removal_locked(BodyId id, bool locked);

  private:
    struct Body;
    struct Joint;
    struct Bullet;
    using Pair = std::pair<BodyId, BodyId>;

    Body* find(BodyId id) const;
    bool fail(std::string message);
    bool valid(const BodyDesc& desc);
    void insert_into_world(Body& body);
    void take_out_of_world(Body& body);
    void apply_motion(Body& body);
    void reinsert_layers(int layer_a, int layer_b);
    void forget_pairs_of(BodyId id);
    void attach_joints_of(BodyId id);
    void detach_joints_of(BodyId id);
    void collect_events();
    btVector3 velocity_before_step(const btCollisionObject* object, const btVector3& at) const;

    std::unique_ptr<Bullet> bullet_;
    std::map<BodyId, std::unique_ptr<Body>> bodies_;  // in id order, for every walk
    std::unordered_map<BodyId, Body*> body_index_;    // the same bodies, found by id
    std::map<JointId, std::unique_ptr<Joint>> joints_;
    std::array<std::uint32_t, kLayerCount> layer_masks_;
    BodyId next_id_ = 1;
    JointId next_joint_id_ = 1;
    std::uint64_t step_count_ = 0;
    struct Touch {
        Pair pair;
        Vec3 point;
        Vec3 relative_velocity;
        std::size_t order = 0;  // found as the order-th of the step: ties keep that order
    };
    bool touching_before(const Pair& pair) const;

    // Sorted, without repeats; with the lists below, kept from step to step for their room.
    std::vector<Pair> trigger_pairs_;  // (trigger, other)
    std::vector<Pair> contact_pairs_;  // (lower, higher)
    std::vector<Pair> triggers_now_, triggers_entered_, triggers_left_;
    std::vector<Touch> contacts_now_;
    StepEvents pending_;
    std::string last_error_;
};

}  // namespace tg::phys
