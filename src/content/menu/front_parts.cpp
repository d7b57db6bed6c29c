/*
 * Builds the shared pieces of the front panels on top of the generic UI builders. The make_
 * helpers create an object under the given parent, restyle it and return a reference, so that
 * callers can adjust it further or store its address. A card comes first, since its object is the
 * parent the other pieces are placed in. Title height and the font sizes of pills and fields
 * follow from the size passed in.
 */
#include "content/menu/front_parts.h"

namespace tg::content::front {

namespace {

constexpr float kTitleBand = 100;  // of the 580-unit card drawing
// Of the small card's drawing, which is 420 units high.
constexpr float kSmallTitleBand = 96;

}  // namespace

void dim(Object& panel, Color backdrop) {
    panel.get_component<Image>()->set_color(backdrop);
}

Object& make_card(World& world, Object& panel, Vec2 size, const std::string& title, bool small) {
    Object& card =
        make_picture(world, "Card", panel, {0, kCardY}, size, small ? "SmallCard" : "MenuCard")
            .object();
    // The band keeps its share of the drawing at any card height: a height of 580 gives 100 units,
    // centred 290 - 50 = 240 above the card's middle.
    const float band = (small ? kSmallTitleBand / 420 : kTitleBand / 580) * size.y;
    make_text(world, "Title", card, {0, size.y / 2 - band / 2}, {size.x - 80, band}, title, 60);
    return card;
}

Text& make_label(World& world, std::string name, Object& parent, Vec2 position, Vec2 size,
                 std::string text, float font_size, TextAlignment alignment) {
    Text& label = make_text(world, std::move(name), parent, position, size, std::move(text),
                            font_size, alignment);
    label.set_color(kLabel);
    return label;
}

Button& make_pill(World& world, std::string name, Object& parent, Vec2 position, Vec2 size,
                  std::string label, const char* look) {
    Button& button = make_button(world, std::move(name), parent, position, size, std::move(label),
                                 Color::white());
    button.set_sprite(sprite(look));
    Object& text = button.object().child(0);
    text.get_component<RectTransform>()->set_size_delta({0, -8});
    // 84 high gives about 35, 100 gives 42, and the 170-high tiles stop at 48.
    text.get_component<Text>()->set_font_size(std::min(48.0f, size.y * 0.42f));
    return button;
}

InputField& make_field(World& world, std::string name, Object& parent, Vec2 position, Vec2 size,
                       std::string preset, int character_limit) {
    Object& o = make_rect(world, std::move(name), parent, position, size);
    o.add_component<Image>().set_sprite(sprite("InputField"));
    InputField& field = o.add_component<InputField>();
    Object& text_object = make_stretched(world, "Text", o);
    text_object.get_component<RectTransform>()->set_size_delta({-48, 0});
    Text& text = text_object.add_component<Text>();
    text.set_font_size(size.y * 0.52f);
    text.set_alignment(TextAlignment::MiddleLeft);
    text.set_color(kInk);
    text.set_raycast_target(false);
    field.set_text_component(&text);
    field.set_character_limit(character_limit);
    field.set_text(preset);
    return field;
}

}  // namespace tg::content::front
