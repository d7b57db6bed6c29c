/*
 * Wraps a Detour crowd behind ids of its own. Adding an agent snaps it to the mesh, takes a Detour
 * slot and records id to slot in a map; the other calls look the slot up there and answer an
 * unknown id with false or zeros. Targets are snapped to the mesh in the same way, and update then
 * moves the agents towards them.
 */
#include "engine/nav/crowd.h"

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <cmath>

namespace tg::nav {
namespace {

// How far from the mesh an agent may be placed or sent.
constexpr float kPlaceExtents[3] = {2.0f, 4.0f, 2.0f};

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vec3 vec(const float* v) {
    return {v[0], v[1], v[2]};
}

dtCrowdAgentParams detour_params(const AgentParams& p) {
    dtCrowdAgentParams d{};
    d.radius = p.radius;
    d.height = p.height;
    d.maxAcceleration = p.acceleration;
    d.maxSpeed = p.speed;
    // Both ranges grow with the agent: a radius of 0.4 looks 4.8 metres round for neighbours and
    // 12 metres along the path for shortcuts.
    d.collisionQueryRange = p.radius * 12.0f;
    d.pathOptimizationRange = p.radius * 30.0f;
    d.separationWeight = 2.0f;
    d.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    d.obstacleAvoidanceType = 0;
    d.queryFilterType = 0;
    return d;
}

}  // namespace

std::unique_ptr<Crowd> Crowd::create(const NavMesh& mesh, int max_agents, float max_agent_radius,
                                     std::string* error) {
    dtCrowd* crowd = dtAllocCrowd();
    // The negated comparison also turns away NaN. Every failure meets in one branch, as
    // dtFreeCrowd accepts null.
    if (max_agents <= 0 || !(max_agent_radius > 0) || !crowd ||
        !crowd->init(max_agents, max_agent_radius, &mesh.detour_mesh())) {
        dtFreeCrowd(crowd);
        if (error) *error = "navigation: could not make a crowd of that size";
        return nullptr;
    }
    return std::unique_ptr<Crowd>(new Crowd(crowd));
}

Crowd::~Crowd() {
    dtFreeCrowd(crowd_);
}

int Crowd::index_of(AgentId id) const {
    auto it = agents_.find(id);
    return it == agents_.end() ? -1 : it->second;
}

std::optional<AgentId> Crowd::add_agent(Vec3 at, const AgentParams& params) {
    if (!finite(at) || !(params.radius > 0) || !(params.height > 0) || !(params.speed >= 0) ||
        !(params.acceleration > 0)) {
        return std::nullopt;
    }
    // The crowd only looks a little way around the point: put the agent on the mesh first.
    const dtNavMeshQuery* query = crowd_->getNavMeshQuery();
    dtPolyRef ref = 0;
    float on_mesh[3];
    // Detour reports success even when the box holds no polygon, leaving ref at 0, so both must be
    // tested.
    if (dtStatusFailed(
            query->findNearestPoly(&at.x, kPlaceExtents, crowd_->getFilter(0), &ref, on_mesh)) ||
        ref == 0) {
        return std::nullopt;
    }
    dtCrowdAgentParams detour = detour_params(params);
    int index = crowd_->addAgent(on_mesh, &detour);
    if (index < 0) return std::nullopt;
    // An id is spent only once Detour has given a slot, and it differs from the slot because
    // Detour hands freed slots out again.
    AgentId id = next_id_++;
    agents_.emplace(id, index);
    return id;
}

bool Crowd::remove_agent(AgentId id) {
    int index = index_of(id);
    if (index < 0) return false;
    crowd_->removeAgent(index);
    // Without this, the old id would steer whichever agent takes the slot next.
    agents_.erase(id);
    return true;
}

bool Crowd::has_agent(AgentId id) const {
    return index_of(id) >= 0;
}

bool Crowd::set_target(AgentId id, Vec3 target) {
    int index = index_of(id);
    if (index < 0 || !finite(target)) return false;
    dtPolyRef ref = 0;
    float on_mesh[3];
    if (dtStatusFailed(crowd_->getNavMeshQuery()->findNearestPoly(
            &target.x, kPlaceExtents, crowd_->getFilter(0), &ref, on_mesh)) ||
        ref == 0) {
        return false;
    }
    return crowd_->requestMoveTarget(index, ref, on_mesh);
}

bool Crowd::set_speed(AgentId id, float metres_per_second) {
    int index = index_of(id);
    if (index < 0 || !(metres_per_second >= 0) || !std::isfinite(metres_per_second)) return false;
    // Detour replaces the whole parameter set, so the current one is copied and only its top speed
    // changed.
    dtCrowdAgentParams params = crowd_->getAgent(index)->params;
    params.maxSpeed = metres_per_second;
    crowd_->updateAgentParameters(index, &params);
    return true;
}

float Crowd::speed(AgentId id) const {
    int index = index_of(id);
    return index < 0 ? 0.0f : crowd_->getAgent(index)->params.maxSpeed;
}

Vec3 Crowd::position(AgentId id) const {
    int index = index_of(id);
    // An unknown id reads as the origin, which is also a valid place; has_agent tells the two
    // apart.
    return index < 0 ? Vec3{} : vec(crowd_->getAgent(index)->npos);
}

Vec3 Crowd::velocity(AgentId id) const {
    int index = index_of(id);
    return index < 0 ? Vec3{} : vec(crowd_->getAgent(index)->vel);
}

void Crowd::update(float dt) {
    // A zero, negative, NaN or infinite step leaves the crowd as it was.
    if (dt > 0 && std::isfinite(dt)) crowd_->update(dt, nullptr);
}

}  // namespace tg::nav
