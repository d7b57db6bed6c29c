/*
 * Builds UI objects in layers: make_stretched and make_rect create a child with its rect
 * transform, and the panel, image, text and button builders call one of them and add graphics on
 * top. A picture is an image, and an icon button a button, with a sprite put on afterwards. Each
 * builder that returns a component leaves the object within reach through `object()`.
 */
#include "content/shared/ui_builders.h"

namespace tg::content {

SpritePtr sprite(std::string name) {
    return std::make_shared<Sprite>(Sprite{std::move(name)});
}

Object& make_canvas(World& world, std::string name, int sort_order) {
    Object& o = world.create_object(std::move(name));
    o.add_component<RectTransform>();
    o.add_component<Canvas>().set_sort_order(sort_order);
    return o;
}

Object& make_stretched(World& world, std::string name, Object& parent) {
    Object& o = world.create_object(std::move(name), &parent);
    o.add_component<RectTransform>().stretch();
    return o;
}

Object& make_rect(World& world, std::string name, Object& parent, Vec2 position, Vec2 size) {
    Object& o = world.create_object(std::move(name), &parent);
    o.add_component<RectTransform>().place(position, size);
    return o;
}

// Reads the size before the anchors change and writes it back last, so that even a rectangle that
// was stretched ends with the size it had. An object without a rect transform is given one first
// and keeps that new component's size.
void pin(Object& o, Vec2 anchor, Vec2 position) {
    auto* rect = o.get_component<RectTransform>();
    if (!rect) rect = &o.add_component<RectTransform>();
    const Vec2 size = rect->size();
    rect->set_anchors(anchor, anchor);
    rect->set_anchored_position(position);
    rect->set_size(size);
}

Object& make_panel(World& world, std::string name, Object& parent, bool active, Color background) {
    Object& o = make_stretched(world, std::move(name), parent);
    o.add_component<Image>().set_color(background);
    o.set_active(active);
    return o;
}

Image& make_image(World& world, std::string name, Object& parent, Vec2 position, Vec2 size,
                  Color color) {
    Image& image = make_rect(world, std::move(name), parent, position, size).add_component<Image>();
    image.set_color(color);
    return image;
}

Text& make_text(World& world, std::string name, Object& parent, Vec2 position, Vec2 size,
                std::string text, float font_size, TextAlignment alignment) {
    Text& t = make_rect(world, std::move(name), parent, position, size).add_component<Text>();
    t.set_text(text);
    t.set_font_size(font_size);
    t.set_alignment(alignment);
    // Takes no presses, so a text laid over a button or an image leaves the press to what lies
    // under it.
    t.set_raycast_target(false);
    return t;
}

Button& make_button(World& world, std::string name, Object& parent, Vec2 position, Vec2 size,
                    std::string label, Color color) {
    Object& o = make_rect(world, std::move(name), parent, position, size);
    o.add_component<Image>().set_color(color);
    Button& button = o.add_component<Button>();
    // The label must stay the first object created under the button: make_icon_button finds it as
    // child(0).
    Text& text = make_stretched(world, "Text", o).add_component<Text>();
    text.set_text(label);
    text.set_font_size(44);
    text.set_alignment(TextAlignment::MiddleCenter);
    text.set_raycast_target(false);
    return button;
}

Image& make_picture(World& world, std::string name, Object& parent, Vec2 position, Vec2 size,
                    std::string sprite_name) {
    Image& image = make_image(world, std::move(name), parent, position, size);
    image.set_sprite(sprite(std::move(sprite_name)));
    image.set_raycast_target(false);
    return image;
}

Button& make_icon_button(World& world, std::string name, Object& parent, Vec2 position,
                         float diameter, std::string sprite_name, std::string caption) {
    Button& button = make_button(world, std::move(name), parent, position, {diameter, diameter},
                                 std::move(caption), Color::white());
    button.set_sprite(sprite(std::move(sprite_name)));
    constexpr float kCaptionHeight = 48;
    Object& label = button.object().child(0);
    // Replaces the label's stretch with a fixed place below the circle. For a diameter of 160 the
    // centre is at -(160 + 48) / 2 - 6 = -110, so the caption's top is at -86, 6 units under the
    // button's edge at -80. Its width of 240 lets the words run 40 units past the button on each
    // side.
    label.get_component<RectTransform>()->place({0, -(diameter + kCaptionHeight) / 2 - 6},
                                                {diameter + 80, kCaptionHeight});
    label.get_component<Text>()->set_font_size(34);
    return button;
}

}  // namespace tg::content
