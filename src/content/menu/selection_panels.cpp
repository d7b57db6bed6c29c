// The truck, mode, weather and level selection panels, and what they share.
#include "content/menu/selection_panels.h"

#include "content/menu/menu_scene.h"
#include "content/shared/ui_builders.h"
#include "platform/fx.h"

namespace tg::content {

namespace {

const Color kInk = Color::rgba8(255, 255, 255);

}  // namespace

// The four panel fields of the manager must be set before this call, as they are dereferenced
// unchecked. The garage objects must exist too, because the truck panel looks them up by name
// while it is built.
void build_selection_panels(World& world, UiManager& manager, Object& canvas) {
    build_truck_panel(world, manager, *manager.TruckSelection);
    build_mode_panel(world, *manager.ModeSelection);
    build_weather_panel(world, *manager.WeatherSelection, canvas);
    build_level_panel(world, *manager.LevelSelectionParent);
}

Text& make_title(World& world, Object& panel, std::string title) {
    Image& band = make_picture(world, "TitleBand", panel, {0, 0}, {980, 120}, "TitleBand");
    // Pinning replaces the {0, 0} given above. The title, back button and coin badge all use -265
    // from the top, which keeps them on one line.
    pin(band.object(), {0.5f, 1}, {0, -265});
    Text& text = make_text(world, "Title", band.object(), {0, 4}, {940, 110}, std::move(title), 64);
    text.set_color(kInk);
    return text;
}

Button& make_back_button(World& world, Object& panel, std::string name) {
    Button& back = make_icon_button(world, std::move(name), panel, {0, 0}, 130, "BackIcon", "");
    // The button shows only its icon, so the first child, the empty label, is switched off.
    back.object().child(0).set_active(false);
    pin(back.object(), {0, 1}, {110, -265});
    return back;
}

Text& make_score_badge(World& world, Object& panel) {
    Image& badge = make_picture(world, "ScoreBadge", panel, {0, 0}, {360, 100}, "ScoreBadge");
    pin(badge.object(), {1, 1}, {-220, -265});
    make_picture(world, "CoinIcon", badge.object(), {-125, 0}, {72, 72}, "CoinIcon");
    // The "0" stands until the owner of the returned text writes the real balance.
    Text& score = make_text(world, "ScoreText", badge.object(), {35, 0}, {240, 90}, "0", 52,
                            TextAlignment::MiddleLeft);
    score.set_color(kInk);
    return score;
}

Button& make_next_button(World& world, Object& panel, std::string name, std::string label) {
    Button& next = make_button(world, std::move(name), panel, {0, 0}, {400, 140}, std::move(label),
                               Color::white());
    next.set_sprite(sprite("GoButton"));
    // This relies on make_button putting the label first among the children.
    next.object().child(0).get_component<Text>()->set_font_size(58);
    pin(next.object(), {1, 0}, {-260, 150});
    return next;
}

Button& make_face_button(World& world, std::string name, Object& parent, Vec2 position, Vec2 size) {
    Button& button =
        make_button(world, std::move(name), parent, position, size, "", Color::white());
    button.set_sprite(sprite("AvailableSprite"));
    // The effect is added now but disabled, so marking a chosen face only needs it enabled.
    button.object().add_component<ShineEffect>().set_enabled(false);
    return button;
}

}  // namespace tg::content
