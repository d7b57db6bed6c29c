#pragma once
// Moves the navigation agents of a world: on every fixed step each enabled agent joins the
// active surface's crowd (or moves to a new surface), the crowd advances one step, and every
// agent's object takes its new pose.
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/nav/nav_disk_cache.h"
#include "engine/nav/nav_mesh.h"
#include "platform/nav.h"
#include "platform/ref.h"
#include "platform/world.h"

namespace tg {

// The build settings a surface's mesh is made with (and kept on disk under).
nav::NavConfig nav_config_of(const NavSurfaceSettings& settings);

class NavigationSystem : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::navigation;
    static NavigationSystem& of(World& world);

    void add(NavMeshSurface& surface) { surfaces_.emplace_back(surface); }
    void add(NavMeshAgent& agent) { agents_.emplace_back(agent); }
    NavMeshSurface* active_surface() const;

    void physics_step(World& world, float dt) override;

    // Meshes this world built lately, for surfaces that are given the same ground again: the
    // city's at every load of the gameplay scene, a route line's each time its level is played.
    std::shared_ptr<const nav::NavMesh> cached_mesh(const nav::NavBuildInput& input,
                                                    const nav::NavConfig& config) const;
    void keep_mesh(const nav::NavBuildInput& input, const nav::NavConfig& config,
                   std::shared_ptr<const nav::NavMesh> mesh);
    static constexpr std::size_t kCachedMeshes = 16;

    // Built meshes are also kept as files in `dir` and read back at the next start (none
    // until this is called; an empty path turns it off).
    void set_disk_cache(std::filesystem::path dir);
    const nav::NavDiskCache* disk_cache() const { return disk_ ? &*disk_ : nullptr; }

  private:
    struct CachedMesh {
        nav::NavBuildInput input;
        nav::NavConfig config;
        std::shared_ptr<const nav::NavMesh> mesh;
    };
    mutable std::vector<Ref<NavMeshSurface>> surfaces_;
    std::vector<Ref<NavMeshAgent>> agents_;
    std::vector<NavMeshAgent*>
        moving_;                     // this step's agents on the mesh, kept to spare allocations
    std::vector<CachedMesh> cache_;  // the most recently used last
    std::optional<nav::NavDiskCache> disk_;
};

}  // namespace tg
