// The navigation mesh where Recast/Detour could not be built for the browser (scripts/web
// builds them from their sources when npm can fetch them): every mesh build fails with a clear
// reason, so a level plays without pedestrians on its pavements, as it does natively when its
// mesh cannot be built.
#include "engine/nav/crowd.h"
#include "engine/nav/nav_mesh.h"

namespace tg::nav {

struct NavMesh::Buffers {};

std::unique_ptr<NavMesh> NavMesh::build(const NavBuildInput&, const NavConfig&,
                                        std::string* error) {
    if (error) *error = "this build of the game has no navigation library";
    return nullptr;
}

// No mesh is ever built here, so none is kept on disk nor read back.
std::string NavMesh::tile_bytes() const {
    return {};
}
std::unique_ptr<NavMesh> NavMesh::from_tile_bytes(std::string_view, const NavConfig&,
                                                  std::string* error) {
    if (error) *error = "this build of the game has no navigation library";
    return nullptr;
}

NavMesh::~NavMesh() = default;
NavPath NavMesh::find_path(Vec3, Vec3) const {
    return {};
}
bool NavMesh::find_path(Vec3, Vec3, NavPath& out) const {
    out = {};
    return false;
}
std::optional<Vec3> NavMesh::nearest_point(Vec3, float) const {
    return std::nullopt;
}
int NavMesh::polygon_count() const {
    return 0;
}

std::unique_ptr<Crowd> Crowd::create(const NavMesh&, int, float, std::string* error) {
    if (error) *error = "this build of the game has no navigation library";
    return nullptr;
}
Crowd::~Crowd() = default;
std::optional<AgentId> Crowd::add_agent(Vec3, const AgentParams&) {
    return std::nullopt;
}
bool Crowd::remove_agent(AgentId) {
    return false;
}
bool Crowd::has_agent(AgentId) const {
    return false;
}
bool Crowd::set_target(AgentId, Vec3) {
    return false;
}
bool Crowd::set_speed(AgentId, float) {
    return false;
}
float Crowd::speed(AgentId) const {
    return 0;
}
Vec3 Crowd::position(AgentId) const {
    return {};
}
Vec3 Crowd::velocity(AgentId) const {
    return {};
}
void Crowd::update(float) {}
int Crowd::index_of(AgentId) const {
    return -1;
}

}  // namespace tg::nav
