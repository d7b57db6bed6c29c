// The main menu over the garage: the driver's card and the coins along the top, Play and Garage
// in the middle, the other panels' buttons in a column down each side.
#include "content/menu/front_parts.h"
#include "menus/main_menu.h"

namespace tg::content::front {

namespace {

// Fills the menu panel in one pass: the handler component and its links come first, then helpers
// add the top row, the middle buttons and the side columns. Widgets that the handler works with
// are passed to it by address, while fixed texts such as the title are not. The top row shares one
// base height, and the columns are laid out from the constants here.
constexpr float kColumnX = 700;
constexpr float kColumnTopY = -10;
// The pitch must cover a button and its caption: 58 below the button's centre, a gap of 2, the
// caption's 40, then 58 for the next button's upper half make 158, so 170 leaves 12 spare.
constexpr float kColumnPitch = 170;
constexpr float kColumnButton = 116;
constexpr float kCaptionHeight = 40;
constexpr float kTopRowY = 160;

// A side of -1 gives the left column and 1 the right; rows count downwards from 0, so row 2 sits
// at y -10 - 340 = -350.
Button& column_button(World& world, Object& panel, const char* name, float side, int row,
                      const char* icon, const char* caption) {
    Button& button =
        make_icon_button(world, name, panel, {side * kColumnX, kColumnTopY - kColumnPitch * row},
                         kColumnButton, icon, caption);
    // Relies on the caption being the button's first child. It moves to y -(116 + 40) / 2 - 2 =
    // -80, just under the icon.
    Object& label = button.object().child(0);
    label.get_component<RectTransform>()->place({0, -(kColumnButton + kCaptionHeight) / 2 - 2},
                                                {260, kCaptionHeight});
    label.get_component<Text>()->set_font_size(30);
    return button;
}

std::shared_ptr<const GameMutualDataHolder> avatar_pictures() {
    auto data = std::make_shared<GameMutualDataHolder>();
    // Position i in the list holds the sprite for avatar i, so the order must stay that of
    // avatar_sprite.
    for (int i = 0; i < kAvatarCount; ++i) data->AvatarImages.push_back(sprite(avatar_sprite(i)));
    return data;
}

void build_driver_card(World& world, Object& panel, MainmenuHandler& menu) {
    Object& card =
        make_picture(world, "DriverCard", panel, {-540, kTopRowY}, {520, 150}, "DriverCard")
            .object();
    menu.DriverImage = &make_picture(world, "DriverImage", card, {-180, 0}, {118, 118}, "Avatar0");
    Text& heading = make_text(world, "DriverLabel", card, {75, 36}, {340, 40}, "DRIVER", 28,
                              TextAlignment::MiddleLeft);
    heading.set_color(kGold);
    // The name starts empty and is left for the handler to set, unlike the fixed heading above it.
    menu.DriverNameText = &make_text(world, "DriverNameText", card, {75, -16}, {340, 64}, "", 44,
                                     TextAlignment::MiddleLeft);
}

void build_coins(World& world, Object& panel, MainmenuHandler& menu) {
    Object& pill =
        make_picture(world, "Coins", panel, {470, kTopRowY}, {320, 100}, "CoinPill").object();
    make_picture(world, "CoinIcon", pill, {-110, 0}, {66, 66}, "CoinIcon");
    menu.ScoreText = &make_text(world, "ScoreText", pill, {30, 0}, {200, 80}, "", 48,
                                TextAlignment::MiddleRight);
    // The caption is only text: no coin amount is passed to the menu here, so changing it changes
    // just what the player reads.
    Button& ad = make_icon_button(world, "WatchAdForCoinButton", panel, {725, kTopRowY + 12}, 104,
                                  "VideoIcon", "+1000");
    Text* caption = ad.object().child(0).get_component<Text>();
    caption->set_color(kGold);
    caption->set_font_size(30);
    menu.WatchAdForCoinButton = &ad;
}

}  // namespace

void build_main_menu(World& world, Object& panel, const Links& links) {
    // The garage stays visible behind the menu.
    dim(panel, Color::rgba8(6, 9, 14, 60));
    auto& menu = panel.add_component<MainmenuHandler>();
    menu.GameMutualDataHolderObject = avatar_pictures();
    // The lookup goes by name and runs once, so the garage object must exist, active or not,
    // before this panel is built.
    menu.GarageObjectParent = world.find_including_inactive("GarageObjectParent");
    menu.rate_us_link = links.store_rating;
    menu.more_games_link = links.developer_page;
    menu.other_game_link = links.other_game;

    build_driver_card(world, panel, menu);
    build_coins(world, panel, menu);
    // The 520-wide title spans x -260 to 260, between the driver card ending at -280 and the coin
    // pill starting at 310.
    make_text(world, "GameTitle", panel, {0, kTopRowY + 20}, {520, 90}, "TRUCK DRIVER", 64);
    make_text(world, "GameSubtitle", panel, {0, kTopRowY - 48}, {520, 50}, "CITY CARGO", 32)
        .set_color(kGold);

    Button& play =
        make_pill(world, "PlayButton", panel, {0, -30}, {520, 170}, "PLAY", "PlayButton");
    // Shifts the label right, to x -130 to 230 on a pill reaching from -260 to 260, which keeps
    // the left end free of text.
    play.object().child(0).get_component<RectTransform>()->place({50, 0}, {360, 150});
    play.object().child(0).get_component<Text>()->set_font_size(76);
    menu.PlayButton = &play;
    menu.GarageButton =
        &make_pill(world, "GarageButton", panel, {0, -215}, {420, 110}, "GARAGE", "AmberButton");

    // Both columns use rows 0 to 2, at y -10, -180 and -350, so their buttons line up across the
    // screen.
    menu.ProfileButton =
        &column_button(world, panel, "ProfileButton", -1, 0, "ProfileIcon", "PROFILE");
    menu.SettingButton =
        &column_button(world, panel, "SettingButton", -1, 1, "SettingsIcon", "SETTINGS");
    menu.PrivacyButton =
        &column_button(world, panel, "PrivacyButton", -1, 2, "PrivacyIcon", "PRIVACY");
    menu.RateUsButton = &column_button(world, panel, "RateUsButton", 1, 0, "RateIcon", "RATE US");
    menu.MoreGamesButton =
        &column_button(world, panel, "MoreGamesButton", 1, 1, "MoreGamesIcon", "MORE GAMES");
    menu.ExitButton = &column_button(world, panel, "ExitButton", 1, 2, "ExitIcon", "EXIT");
}

}  // namespace tg::content::front
