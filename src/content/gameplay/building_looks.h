#pragma once
// What each of the city's buildings looks like: one of the building models (an office tower,
// a shop row, an apartment block or a warehouse, each made for the footprints the blocks are
// cut into), chosen by the building's height and fitted to its box. Only the drawn look:
// the box stays what the truck collides with.
#include <string>

#include "content/gameplay/city.h"
#include "platform/math.h"

namespace tg::content {

struct BuildingLook {
    std::string model;    // a file of data/models/ without ".glb", e.g. "office_22x46"
    Vec3 model_size;      // the model's own footprint and height, metres
    float yaw = 0;        // degrees about the vertical
    Vec3 scale{1, 1, 1};  // fits the model to the building's box
};

// The look of the building at `index` of the city's list (the index varies the turn).
BuildingLook building_look(const Building& building, std::size_t index);

}  // namespace tg::content
