#pragma once
// Small builders for the scenes' UI: a canvas, panels, images, texts and buttons, each an
// object named as the field that refers to it. Positions and sizes are in canvas units of the
// 1920 x 1080 reference resolution, relative to the parent's centre.
#include <memory>
#include <string>

#include "platform/ui.h"
#include "platform/world.h"

namespace tg::content {

// A sprite named as the field that holds it.
SpritePtr sprite(std::string name);

// A root canvas object with its rect transform.
Object& make_canvas(World& world, std::string name, int sort_order = 0);
// An object with a rect transform that fills its parent.
Object& make_stretched(World& world, std::string name, Object& parent);
// An object with a rect transform of this size at this offset from the parent's centre.
Object& make_rect(World& world, std::string name, Object& parent, Vec2 position, Vec2 size);
// Moves a rectangle's anchors to one point of its parent (fractions, {0, 0} at the bottom left),
// keeping its size and centred pivot: `position` becomes its centre's offset from that point.
// What is pinned to a corner or an edge stays there on screens of any shape.
void pin(Object& o, Vec2 anchor, Vec2 position);
// A full-size panel with a background image; inactive unless told otherwise.
Object& make_panel(World& world, std::string name, Object& parent, bool active = false,
                   Color background = Color::rgba8(20, 24, 32, 235));
Image& make_image(World& world, std::string name, Object& parent, Vec2 position, Vec2 size,
                  Color color = Color::white());
Text& make_text(World& world, std::string name, Object& parent, Vec2 position, Vec2 size,
                std::string text, float font_size = 40,
                TextAlignment alignment = TextAlignment::MiddleCenter);
// A button with its image and a label child named "Text".
Button& make_button(World& world, std::string name, Object& parent, Vec2 position, Vec2 size,
                    std::string label, Color color = Color::rgba8(230, 150, 40));

// A picture drawn by its sprite that never takes a press.
Image& make_picture(World& world, std::string name, Object& parent, Vec2 position, Vec2 size,
                    std::string sprite_name);
// A round icon button drawn by its sprite, with its caption (the child "Text") just below it.
Button& make_icon_button(World& world, std::string name, Object& parent, Vec2 position,
                         float diameter, std::string sprite_name, std::string caption);

}  // namespace tg::content
