#pragma once
// A plain material of one colour, as the scenes' builders make them.
#include <memory>
#include <string>

#include "platform/assets.h"

namespace tg::content {

inline MaterialPtr make_material(std::string name, Color color) {
    auto m = std::make_shared<Material>(std::move(name));
    m->color = color;
    return m;
}

}  // namespace tg::content
