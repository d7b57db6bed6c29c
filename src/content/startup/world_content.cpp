#include "content/startup/world_content.h"

#include "content/shared/ui_builders.h"
#include "platform/world.h"
#include "world/memory_tiers.h"

namespace tg::content {

Object& build_memory_tier_checker(World& world) {
    Object& canvas = make_canvas(world, "DeviceCapabilityChecker", 90);
    auto& checker = canvas.add_component<DeviceCapabilityChecker>();
    // A debug label in the top-left corner, off unless someone switches it on.
    Text& label = make_text(world, "RAMTEXT", canvas, {-760, 500}, {400, 60}, "", 28,
                            TextAlignment::MiddleLeft);
    label.object().set_active(false);
    checker.RAMTEXT = &label;
    return canvas;
}

}  // namespace tg::content
