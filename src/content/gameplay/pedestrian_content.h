#pragma once
// The city's pedestrians: the registry with its templates, spawn points at a few crossings,
// and the pedestrian template (a body picked by chance, walking from place to place on the
// navigation mesh, removed far from the player and out of sight).
#include <string>
#include <vector>

#include "content/gameplay/city.h"
#include "platform/nav.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/world.h"
#include "world/walkers.h"

namespace tg::content {

// Builds the registry ("AIContoller") and its spawn points under `parent`. Distances are
// measured from `player`'s transform (the driving camera rig follows the truck; a scene may
// set AIContoller::manager->player later).
void build_pedestrians(World& world, Object& parent, const CityLayout& city,
                       Component* player = nullptr);

// The ground the pedestrians walk: every block's sidewalk around its buildings, with the cell
// sizes the game builds it at.
void add_city_walkways(NavMeshSurface& surface, const CityLayout& city);

// The figure's walk on these bodies, with the figure's posed models (data/models/pedestrian*).
WalkCycle& add_walk_cycle(Object& figure, std::vector<Ref<MeshRenderer>> bodies);
// The figure's model for one of the standing kinds: sitting, talking with a hand raised,
// waving (the dancers) or just standing.
std::string standing_pose(Movement kind);

// A pedestrian as the spawn points place them.
TemplatePtr pedestrian_template();

}  // namespace tg::content
