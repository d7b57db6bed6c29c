// The gameplay scene's panels. Layout, in canvas units of the 1920 x 1080 reference: each panel
// dims the scene behind it and holds a card centred a little below the middle, so that the
// card, its buttons and their captions stay between the full-width banner across the top and
// the banner at the bottom centre, also on wide phones whose canvas is under 1000 units tall.
#include "content/gameplay/gameplay_panels.h"

#include "content/shared/ui_builders.h"
#include "level/level_end.h"

namespace tg::content {

namespace {

const Color kBackdrop = Color::rgba8(6, 9, 14, 190);
const Color kTitleColour = Color::white();
const Color kLabelColour = Color::rgba8(200, 210, 224);
const Color kNumberColour = Color::white();
const Color kTotalColour = Color::rgba8(255, 200, 80);
constexpr float kCardY = -30;
constexpr float kTitleBand = 110;  // height of the coloured band the title sits in
constexpr float kTitleSize = 72;

// A card of this size, with its title centred in the band across its top.
Object& make_card(World& world, Object& panel, Vec2 size, float y, const char* sprite_name,
                  const std::string& title) {
    Object& card = make_picture(world, "Card", panel, {0, y}, size, sprite_name).object();
    Text& heading = make_text(world, "Title", card, {0, size.y / 2 - kTitleBand / 2},
                              {size.x - 60, kTitleBand}, title, kTitleSize);
    heading.set_color(kTitleColour);
    return card;
}

// The result rows: an icon, the label and the counter (the text the panel counts up).
struct ResultRow {
    const char* name;
    const char* label;
    const char* icon;
    Ref<Text> GameCompletePanel::*field;
};

void build_result_row(World& world, Object& card, GameCompletePanel& results, const ResultRow& row,
                      float y, bool total) {
    const std::string name = row.name;
    make_picture(world, name + "Row", card, {0, y}, {900, 64}, "ResultRow")
        .set_color(total ? Color::rgba8(255, 185, 56, 56) : Color::rgba8(255, 255, 255, 18));
    make_picture(world, name + "Icon", card, {-400, y}, {50, 50}, row.icon);
    Text& label = make_text(world, name + "Label", card, {-140, y}, {420, 64}, row.label,
                            total ? 46 : 42, TextAlignment::MiddleLeft);
    label.set_color(total ? kTotalColour : kLabelColour);
    Text& number = make_text(world, name, card, {230, y}, {400, 64}, "0", total ? 62 : 54,
                             TextAlignment::MiddleRight);
    number.set_color(total ? kTotalColour : kNumberColour);
    results.*row.field = &number;
}

}  // namespace

void build_pause_panel(World& world, Object& panel) {
    panel.get_component<Image>()->set_color(kBackdrop);
    auto& pause = panel.add_component<GamePauseHandler>();
    Object& card = make_card(world, panel, {760, 560}, kCardY, "PausePanelCard", "PAUSED");
    constexpr float kRowY = -20;
    pause.HomeButton =
        &make_icon_button(world, "HomeButton", card, {-240, kRowY}, 160, "HomeIcon", "HOME");
    pause.ResumeButton = &make_icon_button(world, "ResumeButton", card, {0, kRowY + 10}, 220,
                                           "ResumeIcon", "RESUME");
    pause.RetryButton =
        &make_icon_button(world, "RetryButton", card, {240, kRowY}, 160, "RetryIcon", "RETRY");
}

void build_complete_panel(World& world, Object& panel) {
    panel.get_component<Image>()->set_color(kBackdrop);
    auto& results = panel.add_component<GameCompletePanel>();
    Object& card = make_card(world, panel, {1100, 640}, -40, "CompletePanelCard", "LEVEL COMPLETE");
    const ResultRow rows[] = {
        {"LevelCoins", "Coins", "CoinIcon", &GameCompletePanel::LevelCoins},
        {"LevelBonus", "Bonus", "BonusIcon", &GameCompletePanel::LevelBonus},
        {"LevelTime", "Time (min)", "TimeIcon", &GameCompletePanel::LevelTime},
        {"TotalReward", "Total Reward", "TotalIcon", &GameCompletePanel::TotalReward},
    };
    constexpr float kFirstRowY = 170;
    constexpr float kRowPitch = 74;
    for (int k = 0; k < 4; ++k)
        build_result_row(world, card, results, rows[k], kFirstRowY - kRowPitch * k, k == 3);
    constexpr float kButtonsY = -172;
    results.HomeButton =
        &make_icon_button(world, "HomeButton", card, {-300, kButtonsY}, 146, "HomeIcon", "HOME");
    results.RetryButton =
        &make_icon_button(world, "RetryButton", card, {0, kButtonsY}, 146, "RetryIcon", "RETRY");
    results.NextButton =
        &make_icon_button(world, "NextButton", card, {300, kButtonsY}, 160, "NextIcon", "NEXT");
}

Object& build_level_fail_panel(World& world, Object& canvas) {
    Object& panel = make_panel(world, "levelfailObj", canvas, false, Color::rgba8(48, 8, 8, 190));
    auto& fail = panel.add_component<LevelFailPanel>();
    Object& card = make_card(world, panel, {800, 460}, kCardY, "LevelFailCard", "LEVEL FAILED");
    constexpr float kRowY = -20;
    fail.HomeButton =
        &make_icon_button(world, "HomeButton", card, {-160, kRowY}, 160, "HomeIcon", "HOME");
    fail.RetryButton =
        &make_icon_button(world, "RetryButton", card, {160, kRowY + 10}, 200, "RetryIcon", "RETRY");
    return panel;
}

Button& build_skip_button(World& world, Object& canvas) {
    Button& skip =
        make_button(world, "SkipButton", canvas, {0, 0}, {300, 110}, "SKIP", Color::white());
    skip.set_sprite(sprite("SkipButton"));
    pin(skip.object(), {1, 0}, {-190, 95});
    // The word on the left half, clear of the arrows drawn on the right.
    skip.object().child(0).get_component<RectTransform>()->place({-62, 0}, {150, 100});
    return skip;
}

}  // namespace tg::content
