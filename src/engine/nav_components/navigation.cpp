/*
 * Surfaces gather ground and obstacles and turn them lazily into a mesh with its own crowd, taken
 * from memory, from disk or from a fresh build. Agents only register themselves; the fixed step
 * picks one usable surface, puts agents into its crowd, advances that crowd once and copies
 * positions back to the objects. The generation number ties the two together: it rises whenever a
 * surface replaces its crowd, and an agent whose stored number differs no longer uses its old id.
 * Path and position queries go to the same surface and may trigger a build themselves.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/nav/crowd.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav_components/navigation_system.h"
#include "platform/log.h"
#include "platform/nav.h"

namespace tg {

namespace {

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

constexpr float kWarpTolerance = 0.01f;  // metres the object may differ from where we put it

}  // namespace

// ---- surface ----------------------------------------------------------------------------

struct NavMeshSurface::Input {
    nav::NavBuildInput geometry;
};

// Constructor and destructor are defined here because Input is complete only in this file, and the
// unique_ptr needs the full type to delete it.
NavMeshSurface::NavMeshSurface() : input_(std::make_unique<Input>()) {}
NavMeshSurface::~NavMeshSurface() {
    crowd_.reset();  // the crowd refers to the mesh
    mesh_.reset();
}

// Indices count from the start of the given vertices, so they are shifted by the number already
// stored: with 4 vertices in place, index 2 becomes 6. A negative index must not be shifted, as -1
// would become 3, a valid vertex of an earlier patch.
void NavMeshSurface::add_ground(const std::vector<Vec3>& vertices,
                                const std::vector<int>& indices) {
    auto& g = input_->geometry;
    const int base = static_cast<int>(g.vertices.size());
    g.vertices.insert(g.vertices.end(), vertices.begin(), vertices.end());
    for (int i : indices) g.indices.push_back(i < 0 ? -1 : base + i);  // the build refuses -1
    changed_ = true;
}

// The rectangle is flat at min.y; max.y is ignored. With max above min on x and z, the index order
// gives both triangles a normal pointing up.
void NavMeshSurface::add_ground_rect(Vec3 min, Vec3 max) {
    const float y = min.y;
    add_ground({{min.x, y, min.z}, {max.x, y, min.z}, {max.x, y, max.z}, {min.x, y, max.z}},
               {0, 2, 1, 0, 3, 2});
}

void NavMeshSurface::add_obstacle(Vec3 min, Vec3 max) {
    input_->geometry.removed.push_back({min, max});
    changed_ = true;
}

void NavMeshSurface::awake() {
    NavigationSystem::of(world()).add(*this);
    ensure_built();
}

// The agent limit is left out because it sizes the crowd and not the mesh, so surfaces that differ
// only in that limit can share one mesh.
nav::NavConfig nav_config_of(const NavSurfaceSettings& settings) {
    nav::NavConfig config;
    config.agent_radius = settings.agent_radius;
    config.agent_height = settings.agent_height;
    config.agent_climb = settings.agent_climb;
    config.max_slope_deg = settings.max_slope_deg;
    config.cell_size = settings.cell_size;
    config.cell_height = settings.cell_height;
    config.max_simplification_error = settings.max_edge_error;
    return config;
}

namespace {

// Floats are compared exactly, since a near match would hand out a mesh made with other settings.
// A new setting that shapes the mesh has to be added here as well as in nav_config_of.
bool same_config(const nav::NavConfig& a, const nav::NavConfig& b) {
    return a.agent_radius == b.agent_radius && a.agent_height == b.agent_height &&
           a.agent_climb == b.agent_climb && a.max_slope_deg == b.max_slope_deg &&
           a.cell_size == b.cell_size && a.cell_height == b.cell_height &&
           a.max_simplification_error == b.max_simplification_error;
}

// The comparison depends on order: the same patches added in another sequence count as different
// ground. The four-iterator std::equal also rejects lists of unequal length.
bool same_input(const nav::NavBuildInput& a, const nav::NavBuildInput& b) {
    auto same_box = [](const nav::NavBox& x, const nav::NavBox& y) {
        return x.min == y.min && x.max == y.max;
    };
    return a.vertices == b.vertices && a.indices == b.indices &&
           std::equal(a.removed.begin(), a.removed.end(), b.removed.begin(), b.removed.end(),
                      same_box);
}

}  // namespace

// Tries the sources from cheapest to dearest. Each of them clears changed_ before its result is
// known, so ground that cannot be built is not tried again on every query, only after the next
// change.
void NavMeshSurface::ensure_built() {
    if (!changed_) return;
    NavigationSystem& system = NavigationSystem::of(world());
    const nav::NavConfig config = nav_config_of(settings_);
    if (auto cached = system.cached_mesh(input_->geometry, config)) {
        changed_ = false;
        // Raised before the new crowd exists, so agents of the old one stop using their ids even
        // if creating the crowd fails and the next source is tried.
        ++generation_;
        std::string error;
        if (take_mesh(std::move(cached), &error)) return;
    }
    if (load_kept_mesh(system, config)) return;
    build();
}

// Returns true only when the surface ends up with both mesh and crowd; false sends ensure_built on
// to a build. A missing or damaged file returns before any state of the surface is touched.
bool NavMeshSurface::load_kept_mesh(NavigationSystem& system, const nav::NavConfig& config) {
    const nav::NavDiskCache* disk = system.disk_cache();
    if (!disk) return false;
    std::unique_ptr<nav::NavMesh> loaded;
    std::string error;
    switch (disk->load(input_->geometry, config, loaded, error)) {
        case nav::NavDiskCache::Status::Missing:
            return false;
        case nav::NavDiskCache::Status::Damaged:
            log().warning("Navigation mesh of " + name() + ": " + error + "; building it again");
            return false;
        case nav::NavDiskCache::Status::Loaded:
            break;
    }
    std::shared_ptr<const nav::NavMesh> mesh = std::move(loaded);
    changed_ = false;
    ++generation_;
    crowd_.reset();
    mesh_.reset();
    // Passed as a copy, because the memory cache still needs the mesh afterwards.
    if (!take_mesh(mesh, &error)) return false;
    system.keep_mesh(input_->geometry, config, std::move(mesh));
    return true;
}

// The old crowd and mesh go first, so a failed build leaves the surface with no mesh rather than
// one that no longer matches its ground.
bool NavMeshSurface::build() {
    changed_ = false;
    ++generation_;
    crowd_.reset();
    mesh_.reset();
    const nav::NavConfig config = nav_config_of(settings_);
    std::string error;
    std::shared_ptr<const nav::NavMesh> built =
        nav::NavMesh::build(input_->geometry, config, &error);
    if (built && take_mesh(built, &error)) {
        NavigationSystem& system = NavigationSystem::of(world());
        // A failed write to disk only costs a rebuild at a later start, so it is a warning and the
        // build still counts as done.
        if (const nav::NavDiskCache* disk = system.disk_cache();
            disk && !disk->store(input_->geometry, config, *built, error)) {
            log().warning("Navigation mesh of " + name() + " was not kept on disk: " + error);
        }
        system.keep_mesh(input_->geometry, config, std::move(built));
        return true;
    }
    log().error("Navigation mesh of " + name() + " was not built: " + error);
    return false;
}

// The mesh must not be null. The new crowd is assigned while mesh_ still holds the old mesh, so
// the old crowd is destroyed before the mesh it refers to. If no crowd can be made, both members
// end up null; a mesh is not kept without a crowd.
bool NavMeshSurface::take_mesh(std::shared_ptr<const nav::NavMesh> mesh, std::string* error) {
    crowd_ = nav::Crowd::create(*mesh, settings_.max_agents, 1.0f, error);
    mesh_ = crowd_ ? std::move(mesh) : nullptr;
    return crowd_ != nullptr;
}

int NavMeshSurface::polygon_count() const {
    return mesh_ ? mesh_->polygon_count() : 0;
}

// The result is cleared before anything can fail, so a false return leaves no corners of an
// earlier path. A true return with complete unset means that a path was found but is only partial.
bool NavMeshSurface::calculate_path(Vec3 from, Vec3 to, NavMeshPath& out) {
    out.clear();
    ensure_built();
    if (!mesh_) return false;
    nav::NavPath path;
    path.corners = std::move(out.corners);  // the caller's room, reused
    const bool found = mesh_->find_path(from, to, path);
    out.corners = std::move(path.corners);
    out.complete = found && path.complete;
    return found;
}

std::optional<Vec3> NavMeshSurface::sample_position(Vec3 point, float max_distance) {
    ensure_built();
    if (!mesh_) return std::nullopt;
    return mesh_->nearest_point(point, max_distance);
}

// ---- scene-wide queries ------------------------------------------------------------------

NavMeshSurface* Navigation::surface(const World& world) {
    // Looks the system up without creating it, so a query in a world that has no navigation just
    // finds no surface.
    auto* system = world.system<NavigationSystem>();
    return system ? system->active_surface() : nullptr;
}

bool Navigation::calculate_path(const World& world, Vec3 from, Vec3 to, NavMeshPath& out) {
    NavMeshSurface* s = surface(world);
    if (!s) {
        out.clear();
        return false;
    }
    return s->calculate_path(from, to, out);
}

std::optional<Vec3> Navigation::sample_position(const World& world, Vec3 point,
                                                float max_distance) {
    NavMeshSurface* s = surface(world);
    return s ? s->sample_position(point, max_distance) : std::nullopt;
}

// ---- agents -----------------------------------------------------------------------------

void NavMeshAgent::awake() {
    NavigationSystem::of(world()).add(*this);
}

// The destination is kept, so an agent enabled again joins on a later step and continues towards
// it.
void NavMeshAgent::on_disable() {
    leave();
    velocity_ = {};
}

void NavMeshAgent::set_speed(float metres_per_second) {
    if (!std::isfinite(metres_per_second) || metres_per_second < 0) {
        log().error("NavMeshAgent " + name() + ": speed must be a finite number of at least 0");
        return;
    }
    speed_ = metres_per_second;
    if (nav::Crowd* crowd = live_crowd()) crowd->set_speed(agent_id_, speed_);
}

// Unlike the speed, radius and acceleration are only stored here; they reach the crowd the next
// time the agent joins.
void NavMeshAgent::set_radius(float metres) {
    if (!std::isfinite(metres) || metres <= 0 || metres > 1.0f) {
        log().error("NavMeshAgent " + name() + ": radius must be above 0 and at most 1 m");
        return;
    }
    radius_ = metres;
}

void NavMeshAgent::set_acceleration(float metres_per_second_squared) {
    if (!std::isfinite(metres_per_second_squared) || metres_per_second_squared <= 0) {
        log().error("NavMeshAgent " + name() + ": acceleration must be above 0");
        return;
    }
    acceleration_ = metres_per_second_squared;
}

// Without a live crowd the target is just remembered and join() hands it over, so true does not
// promise that it can be reached. A refused target leaves the previous destination in force.
bool NavMeshAgent::set_destination(Vec3 target) {
    if (!finite(target)) return false;
    if (nav::Crowd* crowd = live_crowd()) {
        if (!crowd->set_target(agent_id_, target)) return false;
    }
    destination_ = target;
    has_destination_ = true;
    return true;
}

void NavMeshAgent::stop() {
    has_destination_ = false;
    if (nav::Crowd* crowd = live_crowd()) {
        // Standing still: aim at where it stands.
        crowd->set_target(agent_id_, crowd->position(agent_id_));
    }
}

// This is the straight line, not the length of the path. Zero is also the answer when there is no
// destination.
float NavMeshAgent::remaining_distance() const {
    return has_destination_ ? distance(transform().position(), destination_) : 0.0f;
}

// The surface must be built, as its crowd is used unchecked. surface_ is set even when adding
// fails, so the step sees the agent as already tried here and waits for the object to move. The
// warning appears once per run of failures.
void NavMeshAgent::join(NavMeshSurface& surface) {
    leave();
    surface_ = &surface;
    nav::AgentParams params;
    params.radius = radius_;
    params.speed = speed_;
    params.acceleration = acceleration_;
    auto id = surface.crowd()->add_agent(transform().position(), params);
    if (!id) {
        if (!join_failed_) {
            log().warning("NavMeshAgent " + name() + " is not on the navigation mesh");
        }
        join_failed_ = true;
        placed_at_ = transform().position();
        return;
    }
    join_failed_ = false;
    agent_id_ = *id;
    surface_generation_ = surface.generation();
    placed_at_ = transform().position();
    if (has_destination_ && !surface.crowd()->set_target(agent_id_, destination_)) {
        has_destination_ = false;
    }
}

// Ids are valid only in the crowd that issued them. An agent that joined at generation 3 gets null
// once the surface reaches 4, which keeps its id away from the new crowd.
nav::Crowd* NavMeshAgent::live_crowd() const {
    NavMeshSurface* s = surface_.get();
    if (!s || !on_mesh() || s->generation() != surface_generation_) return nullptr;
    return s->crowd();
}

void NavMeshAgent::leave() {
    // An agent of an earlier build left with that build's crowd.
    if (nav::Crowd* crowd = live_crowd()) crowd->remove_agent(agent_id_);
    agent_id_ = 0;
    surface_.reset();
}

// placed_at_ is where navigation last left the object, so a larger gap means other code moved it.
// A 5 cm shift makes the agent join again at the new spot; a 5 mm shift is ignored and overwritten
// by follow_crowd().
void NavMeshAgent::warp_if_moved() {
    if (!on_mesh() || distance(transform().position(), placed_at_) <= kWarpTolerance) return;
    NavMeshSurface* s = surface_.get();
    join(*s);
}

void NavMeshAgent::follow_crowd() {
    nav::Crowd* crowd = live_crowd();
    if (!crowd) return;
    Vec3 p = crowd->position(agent_id_);
    velocity_ = crowd->velocity(agent_id_);
    transform().set_position(p);
    // Read back instead of copying p, because under a parent the position passes through local
    // space and may return slightly rounded.
    placed_at_ = transform().position();
    Vec3 flat{velocity_.x, 0, velocity_.z};
    // Below 0.1 m/s (0.1 squared is 0.01) the heading is too unsteady to follow, so the object
    // keeps its facing. Vertical speed is left out to keep it upright.
    if (update_rotation_ && flat.sqr_length() > 0.01f) {
        transform().set_rotation(Quat::look_rotation(flat));
    }
}

// ---- the system -------------------------------------------------------------------------

NavigationSystem& NavigationSystem::of(World& world) {
    if (auto* existing = world.system<NavigationSystem>()) return *existing;
    return world.add_system<NavigationSystem>();
}

void NavigationSystem::set_disk_cache(std::filesystem::path dir) {
    if (dir.empty()) {
        disk_.reset();
    } else {
        disk_.emplace(std::move(dir));
    }
}

std::shared_ptr<const nav::NavMesh> NavigationSystem::cached_mesh(
    const nav::NavBuildInput& input, const nav::NavConfig& config) const {
    for (const CachedMesh& c : cache_) {
        if (same_config(c.config, config) && same_input(c.input, input)) return c.mesh;
    }
    return nullptr;
}

void NavigationSystem::keep_mesh(const nav::NavBuildInput& input, const nav::NavConfig& config,
                                 std::shared_ptr<const nav::NavMesh> mesh) {
    // Dropping an equal entry first avoids duplicates and moves a mesh kept again to the back. At
    // 16 entries the front one goes; surfaces still holding that mesh keep it alive through their
    // shared pointer.
    std::erase_if(cache_, [&](const CachedMesh& c) {
        return same_config(c.config, config) && same_input(c.input, input);
    });
    if (cache_.size() >= kCachedMeshes) cache_.erase(cache_.begin());
    cache_.push_back({input, config, std::move(mesh)});
}

// The first registered surface that is active and has a mesh wins, so registration order decides
// between several. The call can build a mesh, and it purges dead references, which is why
// surfaces_ is mutable.
NavMeshSurface* NavigationSystem::active_surface() const {
    std::erase_if(surfaces_, [](const Ref<NavMeshSurface>& r) { return !r; });
    for (const auto& r : surfaces_) {
        NavMeshSurface* s = r.get();
        if (!s->object().active_in_hierarchy() || s->object().destroy_pending()) continue;
        s->ensure_built();
        if (s->built()) return s;
    }
    return nullptr;
}

// Joins come before the single crowd update, so agents that join now already move in this step,
// and objects are written only after it.
void NavigationSystem::physics_step(World&, float dt) {
    std::erase_if(agents_, [](const Ref<NavMeshAgent>& r) { return !r; });
    NavMeshSurface* surface = active_surface();
    std::vector<NavMeshAgent*>& moving = moving_;
    moving.clear();
    for (const auto& r : agents_) {
        NavMeshAgent* agent = r.get();
        if (!agent->is_active_and_enabled()) continue;
        if (!surface) {
            agent->leave();
            continue;
        }
        // The generation is compared only for agents on the mesh; one that failed to join has no
        // current number and is handled by the next branch.
        if (agent->surface_.get() != surface ||
            (agent->on_mesh() && agent->surface_generation_ != surface->generation())) {
            agent->join(*surface);
        } else if (!agent->on_mesh()) {
            // After a failed join, try again once the object has been moved.
            bool moved =
                distance(agent->transform().position(), agent->placed_at_) > kWarpTolerance;
            if (!agent->join_failed_ || moved) agent->join(*surface);
        } else {
            agent->warp_if_moved();
        }
        if (agent->on_mesh()) moving.push_back(agent);
    }
    if (!surface || moving.empty()) return;
    surface->crowd()->update(dt);
    for (NavMeshAgent* agent : moving) agent->follow_crowd();
}

}  // namespace tg
