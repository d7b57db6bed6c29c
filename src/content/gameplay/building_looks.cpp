#include "content/gameplay/building_looks.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace tg::content {

namespace {

struct Kind {
    const char* name;
    float height;  // the model's height; buildings nearest to it get it
};

// Heights as the models are made (assets/models/buildings.py).
constexpr std::array<Kind, 4> kKinds{{
    {"warehouse", 10.0f},
    {"shops", 14.4f},
    {"flats", 24.0f},
    {"office", 33.0f},
}};

// The footprints the models are made on: width along x, depth along z.
constexpr std::array<std::array<float, 2>, 3> kFootprints{{{22, 22}, {22, 46}, {46, 46}}};

const Kind& kind_for(float height) {
    const Kind* best = &kKinds[0];
    for (const Kind& k : kKinds)
        if (std::abs(std::log(height / k.height)) < std::abs(std::log(height / best->height)))
            best = &k;
    return *best;
}

}  // namespace

BuildingLook building_look(const Building& building, std::size_t index) {
    const float width = building.half_extents.x * 2, depth = building.half_extents.z * 2;
    const float height = std::max(building.half_extents.y * 2, 1.0f);
    const Kind& kind = kind_for(height);
    // The footprint whose shape is nearest, turned a quarter when the building runs along x.
    const bool across = width > depth * 1.3f;
    const float along_x = across ? depth : width, along_z = across ? width : depth;
    const std::array<float, 2>* best = &kFootprints[0];
    auto misfit = [&](const std::array<float, 2>& f) {
        return std::abs(std::log(along_x / f[0])) + std::abs(std::log(along_z / f[1]));
    };
    for (const auto& f : kFootprints)
        if (misfit(f) < misfit(*best)) best = &f;
    const float fx = (*best)[0], fz = (*best)[1];

    BuildingLook look;
    char name[48];
    std::snprintf(name, sizeof name, "%s_%dx%d", kind.name, static_cast<int>(fx),
                  static_cast<int>(fz));
    look.model = name;
    look.model_size = {fx, kind.height, fz};
    // Square ones turn any quarter, long ones only end for end, so that neighbours differ.
    const bool square = fx == fz;
    const int turn = square ? static_cast<int>(index % 4) : static_cast<int>(index % 2) * 2;
    look.yaw = (across ? 90.0f : 0.0f) + 90.0f * static_cast<float>(turn);
    look.scale = {along_x / fx, height / kind.height, along_z / fz};
    return look;
}

}  // namespace tg::content
