#pragma once
// The look the menu scene's first-run and main-menu screens share. Layout, in canvas units of
// the 1920 x 1080 reference: the top banner covers the top quarter of a 16:9 phone and the
// bottom banner the bottom centre, so cards sit a little below the middle and keep within
// y -340..235; only the side columns of the main menu reach lower.
#include <string>

#include "content/shared/links.h"

#include "content/shared/ui_builders.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace tg::content::front {

inline const Color kBackdrop = Color::rgba8(6, 9, 14, 170);
inline const Color kLabel = Color::rgba8(200, 210, 224);
inline const Color kInk = Color::rgba8(19, 25, 35);
inline const Color kGold = Color::rgba8(255, 201, 74);
constexpr float kCardY = -50;

// Darkens the panel's scene behind the card.
void dim(Object& panel, Color backdrop = kBackdrop);
// A card with its title in the band across its top; `small` is the exit and rating card.
Object& make_card(World& world, Object& panel, Vec2 size, const std::string& title,
                  bool small = false);
// A text below the title: a line or a wrapped paragraph.
Text& make_label(World& world, std::string name, Object& parent, Vec2 position, Vec2 size,
                 std::string text, float font_size = 40,
                 TextAlignment alignment = TextAlignment::MiddleCenter);
// A pill button of one of the looks "GreenButton", "RedButton", "AmberButton", "BlueButton".
Button& make_pill(World& world, std::string name, Object& parent, Vec2 position, Vec2 size,
                  std::string label, const char* look);
// A one-line text field on a light sheet, with its preset text.
InputField& make_field(World& world, std::string name, Object& parent, Vec2 position, Vec2 size,
                       std::string preset, int character_limit);

// The screens, each filled into its (empty) panel object.
void build_privacy_panel(World& world, Object& panel, const std::string& policy_link);
void build_exit_panel(World& world, Object& panel);
void build_rate_panel(World& world, Object& panel, const std::string& rate_link);
void build_profile_panel(World& world, Object& panel);
void build_avatar_panel(World& world, Object& panel);
void build_country_panel(World& world, Object& panel);
void build_main_menu(World& world, Object& panel, const Links& links);
// The settings panel carries GameSettings; its "Controls" button leads to a second panel,
// `ControlsPanel`, with GameSettingsHandler.
void build_settings_panels(World& world, Object& settings_panel, Object& canvas);

// The avatar pictures, in the order of the stored avatar index.
constexpr int kAvatarCount = 8;
constexpr int kFlagCount = 12;
std::string avatar_sprite(int index);

}  // namespace tg::content::front
