#pragma once
// The selection panels' builders, one per panel, and the parts they share: a title, a back
// button, the coin balance and a "go on" button.
#include <string>

#include "level/ui_manager.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace tg::content {

void build_truck_panel(World& world, UiManager& manager, Object& panel);
void build_mode_panel(World& world, Object& panel);
void build_weather_panel(World& world, Object& panel, Object& canvas);
void build_level_panel(World& world, Object& panel);

// The panel's title along the top edge.
Text& make_title(World& world, Object& panel, std::string title);
// A round back arrow in the top-left corner.
Button& make_back_button(World& world, Object& panel, std::string name);
// The coin balance in the top-right corner; returns its text.
Text& make_score_badge(World& world, Object& panel);
// The big green button bottom right that goes on to the next step.
Button& make_next_button(World& world, Object& panel, std::string name, std::string label);
// A button drawn by a face whose sprite the panels swap, with the shine that marks the chosen
// one (off). Its label child "Text" is empty.
Button& make_face_button(World& world, std::string name, Object& parent, Vec2 position, Vec2 size);

}  // namespace tg::content
