// Where widgets sit on the screen, for the layout tests of the driving screen and the panels.
#pragma once

#include <string>
#include <vector>

#include "engine/sdk/ad_placeholders.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace tg::test {

inline bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x_max() && b.x < a.x_max() && a.y < b.y_max() && b.y < a.y_max();
}

inline std::string describe(const Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) +
           " x " + std::to_string(r.height) + ")";
}

struct Placed {
    std::string name;
    Rect rect;
};

inline Placed placed(const Object& o) {
    return {o.name(), o.get_component<RectTransform>()->screen_rect()};
}

// The test banners on screen now, where the window draws them.
inline std::vector<Placed> banners(const World& world) {
    std::vector<Placed> out;
    for (Object* root : world.roots()) {
        if (root->name() != sdk::AdPlaceholders::kCanvasName) continue;
        Object* layer = root->find_descendant("TestBanners");
        if (!layer) continue;
        for (std::size_t i = 0; i < layer->child_count(); ++i) {
            Object& child = layer->child(i);
            if (child.active_in_hierarchy() && child.name().starts_with("TestBanner["))
                out.push_back(placed(child));
        }
    }
    return out;
}

}  // namespace tg::test
