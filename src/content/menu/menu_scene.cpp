// The menu scene: its scenery, its panel manager and its panels.
#include "content/menu/menu_scene.h"

#include "content/shared/panels.h"
#include "content/shared/ui_builders.h"
#include "platform/render.h"
#include "platform/tween.h"

namespace tg::content {

void build_menu_scene(World& world) {
    // The render settings outlive scenes: the menu starts from its own look, whatever the
    // level before it left (a night level's ambient light, a tween still on its way there).
    Tweens::of(world).kill_all(&RenderSettings::of(world));
    RenderSettings::of(world) = RenderSettings{};
    build_garage_scenery(world);
    build_menu_ui(world);
}

UiManager& build_menu_ui(World& world) {
    Object& manager_object = world.create_object("UiManager");
    auto& manager = manager_object.add_component<UiManager>();

    Object& canvas = make_canvas(world, "Canvas");
    auto panel = [&](const char* name) -> Ref<Object> { return &make_panel(world, name, canvas); };
    manager.PrivacyPolicyPanel = panel("PrivacyPolicyPanel");
    manager.PlayerProfile = panel("PlayerProfile");
    manager.AvatarSelection = panel("AvatarSelection");
    manager.CountrySelection = panel("CountrySelection");
    manager.MainMenu = panel("MainMenu");
    manager.ModeSelection = panel("ModeSelection");
    manager.WeatherSelection = panel("WeatherSelection");
    manager.LevelSelectionParent = panel("LevelSelectionParent");
    manager.TruckSelection = panel("TruckSelection");
    manager.GameExit = panel("GameExit");
    manager.RateUs = panel("RateUs");
    manager.SettingsPanel = panel("SettingsPanel");
    build_front_panels(world, manager, canvas);
    build_selection_panels(world, manager, canvas);
    manager.RewardedAdNotAvailableBar = &build_no_rewarded_bar(world, canvas);
    manager.LoadingPanel =
        &build_loading_panel(world, canvas, LoadingPanelController::State::MainMenu).object();
    build_alert_dialog(world, canvas);
    return manager;
}

}  // namespace tg::content
