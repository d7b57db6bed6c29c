#pragma once
// Walkers on a navigation mesh: each agent steers along its own path to its target at its
// own speed and keeps clear of the others. Agent ids are never reused.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/nav/nav_mesh.h"

class dtCrowd;

namespace tg::nav {

using AgentId = int;

struct AgentParams {
    float radius = 0.4f;
    float height = 1.8f;
    float speed = 3.5f;         // metres per second
    float acceleration = 8.0f;  // metres per second squared
};

class Crowd {
  public:
    // Null, with the reason in *error, when the crowd cannot be made. The mesh must outlive it.
    static std::unique_ptr<Crowd> create(const NavMesh& mesh, int max_agents = 128,
                                         float max_agent_radius = 1.0f,
                                         std::string* error = nullptr);
    ~Crowd();
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    // The agent stands at the mesh point nearest `at` (within a few metres); none when there
    // is no mesh there, the crowd is full or the parameters are out of range.
    std::optional<AgentId> add_agent(Vec3 at, const AgentParams& params = {});
    bool remove_agent(AgentId id);
    bool has_agent(AgentId id) const;
    // False when the target is not near the mesh or the id is unknown.
    bool set_target(AgentId id, Vec3 target);
    bool set_speed(AgentId id, float metres_per_second);
    float speed(AgentId id) const;
    Vec3 position(AgentId id) const;
    Vec3 velocity(AgentId id) const;

    void update(float dt);

  private:
    explicit Crowd(dtCrowd* crowd) : crowd_(crowd) {}
    int index_of(AgentId id) const;

    dtCrowd* crowd_;
    std::map<AgentId, int> agents_;  // our id -> the crowd's slot
    AgentId next_id_ = 1;
};

}  // namespace tg::nav
