// The gameplay scene's panel manager, the HUD's object and the pause and results panels.
#include "content/shared/links.h"
#include "content/shared/panels.h"
#include "content/shared/ui_builders.h"

namespace tg::content {

UiManager& build_gameplay_ui(World& world) {
    Object& manager_object = world.create_object("UiManager");
    auto& manager = manager_object.add_component<UiManager>();
    manager.RateUsLink = load_game_links(world.log()).store_rating;

    Object& canvas = make_canvas(world, "Canvas");
    Object& hud = make_stretched(world, "GamePlayCanvas", canvas);
    hud.add_component<CustomUIHandler>();
    make_stretched(world, "Mask", hud).add_component<mask>();
    manager.GamePlayCanvas = &hud;
    manager.PausePanel = &make_panel(world, "PausePanel", canvas);
    manager.CompletePanel = &make_panel(world, "CompletePanel", canvas);
    manager.RewardedAdNotAvailableBar = &build_no_rewarded_bar(world, canvas);
    // Resting at GamePlay, the loading panel keeps the menu's first-panel choice from running
    // here; Home sets MainMenu before opening it.
    manager.LoadingPanel =
        &build_loading_panel(world, canvas, LoadingPanelController::State::GamePlay).object();
    build_alert_dialog(world, canvas);
    return manager;
}

}  // namespace tg::content
