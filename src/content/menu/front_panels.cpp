// The first-run panels (privacy, profile, avatar, country), the main menu, exit, rate and
// settings, filled into the panel manager's panel objects.
#include "content/menu/front_parts.h"
#include "content/menu/menu_scene.h"
#include "content/shared/links.h"
#include "platform/log.h"

namespace tg::content {

namespace {

// Draws the privacy panel over the main menu, which stays open behind it.
void raise_to_top(Object& panel, Object& canvas) {
    panel.transform().set_parent(nullptr, false);
    panel.transform().set_parent(&canvas.transform(), false);
}

}  // namespace

void build_front_panels(World& world, UiManager& manager, Object& canvas) {
    const Links links = load_game_links(world.log());
    manager.RateUsLink = links.store_rating;
    front::build_privacy_panel(world, *manager.PrivacyPolicyPanel, links.privacy_policy);
    front::build_profile_panel(world, *manager.PlayerProfile);
    front::build_avatar_panel(world, *manager.AvatarSelection);
    front::build_country_panel(world, *manager.CountrySelection);
    front::build_main_menu(world, *manager.MainMenu, links);
    front::build_exit_panel(world, *manager.GameExit);
    front::build_rate_panel(world, *manager.RateUs, links.rate_panel);
    front::build_settings_panels(world, *manager.SettingsPanel, canvas);
    raise_to_top(*manager.PrivacyPolicyPanel, canvas);
}

}  // namespace tg::content
