#pragma once
// Moves the navigation agents of a world: on every fixed step each enabled agent joins the
// active surface's crowd (or moves to a new surface), the crowd advances one step, and every
// agent's object takes its new pose.
#include <vector>

#include "platform/nav.h"
#include "platform/ref.h"
#include "platform/world.h"

namespace tg {

class NavigationSystem : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::navigation;
    static NavigationSystem& of(World& world);

    void add(NavMeshSurface& surface) { surfaces_.emplace_back(surface); }
    void add(NavMeshAgent& agent) { agents_.emplace_back(agent); }
    NavMeshSurface* active_surface() const;

    void physics_step(World& world, float dt) override;

  private:
    mutable std::vector<Ref<NavMeshSurface>> surfaces_;
    std::vector<Ref<NavMeshAgent>> agents_;
};

}  // namespace tg
