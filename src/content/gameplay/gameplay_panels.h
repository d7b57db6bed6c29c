#pragma once
// The gameplay scene's panels over the driving view: pause, results, level failed, and the
// start cutscene's skip button. Each is a card in the band between the top banner and the
// bottom one, with big icon buttons.
#include "platform/ui.h"
#include "platform/world.h"

namespace tg::content {

// Fills the pause panel (an empty full-screen panel) with its card and buttons.
void build_pause_panel(World& world, Object& panel);
// Fills the results panel with its card, the four counters and its buttons.
void build_complete_panel(World& world, Object& panel);
// The level-failed panel on the canvas, inactive.
Object& build_level_fail_panel(World& world, Object& canvas);
// The start cutscene's skip button, in the canvas' bottom right corner.
Button& build_skip_button(World& world, Object& canvas);

}  // namespace tg::content
