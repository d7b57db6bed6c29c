// The mode panel (two modes, each a big card with its picture, name and description) and the
// weather panel (day, night, rain, snow), over the dimmed garage.
#include <string>

#include "content/menu/selection_panels.h"
#include "content/shared/links.h"
#include "content/shared/ui_builders.h"
#include "menus/mode_level_selection.h"
#include "menus/weather_selection.h"

namespace tg::content {

namespace {

const Color kWhite = Color::white();
const Color kMuted = Color::rgba8(210, 218, 230);
const Color kDim = Color::rgba8(8, 12, 20, 150);

struct ModeText {
    const char* name;
    const char* description;
};

// The order is the mode index: it names the button and picks the picture "ModeIcon0" or
// "ModeIcon1", so swapping two entries leaves the pictures behind.
const ModeText kModes[] = {
    {"Cargo Career", "Deliver trailers across the city, one level after the next."},
    {"Pro Driver", "The same city routes, for drivers who know them."},
};

// As with the modes, the position here picks the picture, from "WeatherIcon0" for Day to
// "WeatherIcon3" for Snow.
const char* const kWeathers[] = {"Day", "Night", "Rain", "Snow"};

}  // namespace

// The panel must already carry an Image, which is used without a check. No click handlers are
// attached here: the handler component only receives references to the buttons and images.
void build_mode_panel(World& world, Object& panel) {
    panel.get_component<Image>()->set_color(kDim);
    auto& handler = panel.add_component<ModeSelectionHandler>();
    handler.selectedSprite = sprite("selectedSprite");
    handler.AvailableSprite = sprite("AvailableSprite");
    // The links file is read again on this call, and its errors are logged again, apart from the
    // truck panel's own reading. A link that was rejected arrives here as an empty string.
    handler.OtherGameLink = load_game_links(world.log()).other_game;
    make_title(world, panel, "Choose a mode");
    handler.Back = &make_back_button(world, panel, "Back");
    handler.ScoreText = &make_score_badge(world, panel);
    for (std::size_t i = 0; i < std::size(kModes); ++i) {
        // At 580 wide, the cards span -620 to -40 and 40 to 620, leaving a gap of 80. The choice
        // knows only two places, so a third mode would land on top of the second.
        const float x = i == 0 ? -330.0f : 330.0f;
        Button& card = make_face_button(world, "ModeButtons[" + std::to_string(i) + "]", panel,
                                        {x, -30}, {580, 430});
        make_picture(world, "ModePicture", card.object(), {0, 95}, {180, 180},
                     "ModeIcon" + std::to_string(i));
        Text& name =
            make_text(world, "ModeName", card.object(), {0, -35}, {540, 76}, kModes[i].name, 54);
        name.set_color(kWhite);
        Text& about = make_text(world, "ModeDescription", card.object(), {0, -130}, {500, 104},
                                kModes[i].description, 34);
        about.set_word_wrap(true);
        about.set_color(kMuted);
        // Both lists are filled in the same pass, so a mode's button and its face image share one
        // index.
        handler.ModeButtons.emplace_back(&card);
        handler.SelectorImage.emplace_back(card.image());
    }
    handler.NextButton = &make_next_button(world, panel, "NextButton", "NEXT");
    Button& more =
        make_button(world, "CPADButton", panel, {0, 0}, {300, 90}, "More games", Color::white());
    more.set_sprite(sprite("SmallButton"));
    // The label is taken to be the button's first child, so nothing may be inserted before it.
    more.object().child(0).get_component<Text>()->set_font_size(36);
    pin(more.object(), {0, 0}, {230, 140});
}

// This follows the mode panel's pattern, with four cards and a notice of its own; it too needs an
// Image already on the panel.
void build_weather_panel(World& world, Object& panel, Object& canvas) {
    panel.get_component<Image>()->set_color(kDim);
    auto& handler = panel.add_component<WeatherSelectionHandler>();
    handler.selectedSprite = sprite("selectedSprite");
    handler.AvailableSprite = sprite("AvailableSprite");
    make_title(world, panel, "Choose the weather");
    handler.Back = &make_back_button(world, panel, "Back");
    handler.ScoreText = &make_score_badge(world, panel);
    for (std::size_t i = 0; i < std::size(kWeathers); ++i) {
        // The centres fall at -630, -210, 210 and 630, even about the middle for exactly four
        // cards; at 380 wide they stand 40 apart.
        const float x = -630 + 420 * static_cast<float>(i);
        Button& card = make_face_button(world, "WeatherButtons[" + std::to_string(i) + "]", panel,
                                        {x, -30}, {380, 400});
        make_picture(world, "WeatherPicture", card.object(), {0, 40}, {220, 220},
                     "WeatherIcon" + std::to_string(i));
        Text& name =
            make_text(world, "WeatherName", card.object(), {0, -130}, {340, 76}, kWeathers[i], 52);
        name.set_color(kWhite);
        // The index in these lists is the weather's position in kWeathers.
        handler.WeatherButtons.emplace_back(&card);
        handler.SelectorImage.emplace_back(card.image());
    }
    handler.NextButton = &make_next_button(world, panel, "NextButton", "NEXT");
    // The panel's own notice that no video is ready, like the scene's.
    Image& bar = make_picture(world, "WeatherRewardedAdNotAvailableBar", panel, {0, -330},
                              {1300, 110}, "NoRewardedBar");
    make_text(world, "Message", bar.object(), {45, 0}, {1160, 100},
              "No video ad is available right now. Please try again later.", 38);
    // The notice starts hidden, and the handler is given the whole object rather than the Image,
    // so that switching it also switches the message inside.
    bar.object().set_active(false);
    handler.RewardedAdNotAvailableBar = &bar.object();
    (void)canvas;
}

}  // namespace tg::content
