#pragma once
// The panel managers of the menu and gameplay scenes with the panels they hold, the loading
// panel, the "no rewarded ad" bar and the alert dialog. Each panel is an object named as its
// field of UiManager; what a panel shows inside is built by its own screen's builder.
#include "level/alert_toast.h"
#include "level/ui_manager.h"
#include "menus/alert_dialog.h"
#include "platform/world.h"

namespace tg::content {

// Scene 2: the panel manager, the HUD object, pause and results panels.
UiManager& build_gameplay_ui(World& world);

// Parts both scenes carry, built onto a canvas.
LoadingPanelController& build_loading_panel(World& world, Object& canvas,
                                            LoadingPanelController::State state);
Object& build_no_rewarded_bar(World& world, Object& canvas);
AlertMessage& build_alert_dialog(World& world, Object& canvas);

// The notice of a failed save or an unloaded game file, over every scene (a persistent root).
AlertToast& build_alert_toast(World& world);

}  // namespace tg::content
