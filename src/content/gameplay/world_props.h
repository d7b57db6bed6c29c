#pragma once
// Life on the city's corners besides the strolling pedestrians: people who stand, sit, talk or
// dance where they are, a dog walking its block, a hand cart pushed down a sidewalk, spinning
// advertising drums, and traffic signals that light only while someone can see them. Smaller
// devices drop the animals, then the drums, then the people.
#include "platform/object.h"

namespace tg {
class GameManager;
class NavMeshSurface;
}  // namespace tg

namespace tg::content {

class CityLayout;

// Under `parent`; returns the props' root. The fixed ones (furniture, signal posts, drum
// poles, standers and their benches) leave their footprints out of `walkways`, if given.
Object& build_world_props(World& world, Object& parent, const CityLayout& city,
                          NavMeshSurface* walkways = nullptr);

}  // namespace tg::content
