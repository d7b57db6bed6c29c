#pragma once
// Scene 1 ("MainMenu"): the garage scenery behind the menus, the panel manager and every menu
// panel. Each group of panels has its own builder; build_menu_scene is their table of contents.
#include "level/ui_manager.h"
#include "platform/world.h"

namespace tg::content {

// Builds scene 1.
void build_menu_scene(World& world);

// The panel manager and every menu panel (inactive), under the canvas "Canvas".
UiManager& build_menu_ui(World& world);

// The garage's own daylight ambient, set when the menu scene is built whatever came before.
inline constexpr Color kGarageDayAmbient{0.62f, 0.62f, 0.66f, 1};

// The garage hall behind the menus (`GarageObjectParent`): trucks on their pivots, lights and the
// orbit camera.
Object& build_garage_scenery(World& world);

// Truck, mode, weather and level selection panels, filled into their (empty) panel objects.
void build_selection_panels(World& world, UiManager& manager, Object& canvas);

// Privacy, profile, avatar, country, main menu, exit, rate and settings panels, filled into their
// (empty) panel objects.
void build_front_panels(World& world, UiManager& manager, Object& canvas);

}  // namespace tg::content
