#pragma once
// Navigation: the walkable ground of a scene as a navigation mesh, paths across it as corner
// points, the nearest walkable point to a place, and agents that walk to a destination at a
// speed, keeping clear of each other.
//
//   auto& surface = level.add_component<NavMeshSurface>();   // at scene build
//   surface.add_ground_rect({-100, 0, -100}, {100, 0, 100});
//   surface.add_obstacle(building_min, building_max);          // built when the scene wakes
//   ...
//   NavMeshPath path;
//   Navigation::calculate_path(world, from, to, path);         // path.corners
//   auto spot = Navigation::sample_position(world, p, 200);    // none beyond 200 m
//
// A scene holds one surface; the queries use the first active one that has a mesh. Agents
// move their objects on every fixed step (never at a time scale of 0).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/world.h"

namespace tg {

namespace nav {
class NavMesh;
struct NavConfig;
class Crowd;
}  // namespace nav

class NavMeshAgent;
class NavigationSystem;

struct NavMeshPath {
    std::vector<Vec3> corners;  // start, turns, end; empty when there is no way at all
    bool complete = false;      // false: the corners end where the mesh comes nearest the goal
    void clear() {
        corners.clear();
        complete = false;
    }
};

// Sizes in metres; the defaults suit people walking a city.
struct NavSurfaceSettings {
    float agent_radius = 0.6f;
    float agent_height = 2.0f;
    float agent_climb = 0.9f;
    float max_slope_deg = 45.0f;
    float cell_size = 0.3f;
    float cell_height = 0.2f;
    int max_agents = 128;
    // How far (in cells) the mesh's edges may cut across the walkable ground's true outline.
    float max_edge_error = 1.3f;
};

// The scene's walkable ground. Give it ground triangles and obstacle boxes while the scene
// is built; the mesh is built when the component wakes, and again before the next query or
// fixed step whenever ground was added since (or at once by build()). A failed build logs
// the reason once and leaves a surface on which every query finds nothing. Agents rejoin a
// rebuilt mesh where they stand.
class NavMeshSurface : public Component {
  public:
    NavMeshSurface();
    ~NavMeshSurface() override;

    NavSurfaceSettings& settings() { return settings_; }
    // Triangles whose walkable side faces up: cross(b - a, c - a).y > 0.
    void add_ground(const std::vector<Vec3>& vertices, const std::vector<int>& indices);
    // A flat rectangle at min.y, walkable on top.
    void add_ground_rect(Vec3 min, Vec3 max);
    // A solid box (a building): its footprint leaves the mesh, roof included.
    void add_obstacle(Vec3 min, Vec3 max);

    // Builds the mesh now, afresh.
    bool build();
    // Builds when ground or obstacles were added since the last build, reusing the mesh this
    // world built last from the same ground and settings, if any.
    void ensure_built();
    bool built() const { return mesh_ != nullptr; }
    int polygon_count() const;
    int generation() const { return generation_; }  // counts the builds

    // False, with `out` cleared, when either end is off the mesh.
    bool calculate_path(Vec3 from, Vec3 to, NavMeshPath& out);
    std::optional<Vec3> sample_position(Vec3 point, float max_distance);

    // Crowd access for agents (engine side).
    nav::Crowd* crowd() const { return crowd_.get(); }
    const nav::NavMesh* mesh() const { return mesh_.get(); }

  protected:
    void awake() override;

  private:
    struct Input;
    NavSurfaceSettings settings_;
    std::unique_ptr<Input> input_;
    bool take_mesh(std::shared_ptr<const nav::NavMesh> mesh, std::string* error);
    bool load_kept_mesh(NavigationSystem& system, const nav::NavConfig& config);
    std::shared_ptr<const nav::NavMesh> mesh_;
    std::unique_ptr<nav::Crowd> crowd_;
    bool changed_ = false;
    int generation_ = 0;
};

// Scene-wide queries on the active surface.
class Navigation {
  public:
    static NavMeshSurface* surface(const World& world);
    // False, with `out` cleared, without a surface or when either end is off the mesh.
    static bool calculate_path(const World& world, Vec3 from, Vec3 to, NavMeshPath& out);
    // The nearest walkable point no further than max_distance in a straight line, if any.
    static std::optional<Vec3> sample_position(const World& world, Vec3 point, float max_distance);
};

// Walks its object over the scene's surface. On the first fixed step after it is enabled it
// joins the crowd where it stands (nearby mesh required; otherwise it logs a warning once and
// stays put); it leaves when disabled. Moving the object by hand puts the agent there (a warp)
// on the next fixed step. A destination set before it joined is taken when it joins.
class NavMeshAgent : public Component {
  public:
    float speed() const { return speed_; }
    void set_speed(float metres_per_second);
    float radius() const { return radius_; }
    void set_radius(float metres);
    float acceleration() const { return acceleration_; }
    void set_acceleration(float metres_per_second_squared);

    // False when the destination is not finite or (once on the mesh) off the mesh.
    bool set_destination(Vec3 target);
    bool has_destination() const { return has_destination_; }
    Vec3 destination() const { return destination_; }
    void stop();
    // Whether the agent stands in the crowd (it found mesh where it was placed).
    bool on_mesh() const { return agent_id_ > 0; }
    Vec3 velocity() const { return velocity_; }
    float remaining_distance() const;
    // Turn the object to face where it walks.
    bool update_rotation() const { return update_rotation_; }
    void set_update_rotation(bool on) { update_rotation_ = on; }

  protected:
    void awake() override;
    void on_disable() override;

  private:
    friend class NavigationSystem;
    void join(NavMeshSurface& surface);
    void leave();
    nav::Crowd* live_crowd() const;  // the crowd it stands in, null if none (or an old build's)
    void warp_if_moved();
    void follow_crowd();  // after the crowd moved: write the object's pose

    Ref<NavMeshSurface> surface_;
    int surface_generation_ = 0;
    int agent_id_ = 0;
    bool join_failed_ = false;
    float speed_ = 3.5f;
    float radius_ = 0.4f;
    float acceleration_ = 8.0f;
    bool update_rotation_ = true;
    bool has_destination_ = false;
    Vec3 destination_;
    Vec3 velocity_;
    Vec3 placed_at_;  // where the crowd put the object last; a different spot means a warp
};

}  // namespace tg
