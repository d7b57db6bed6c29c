#pragma once
// Rect layout shared by the UI's parts: how a rectangle sits on the screen.
#include "platform/ui.h"

namespace tg::ui_layout {

// A rectangle in its own units (relative to its pivot, or to the bottom-left corner for a
// canvas or the screen), where its own origin lies on the screen, and screen pixels per unit.
struct Frame {
    Rect rect;
    Vec2 origin;
    Vec2 scale{1, 1};
};

Rect to_screen(const Frame& frame);
// The frame of the whole screen, in pixels.
Frame screen_frame(Vec2 screen_size);
Frame canvas_frame(const Canvas& canvas);
Frame child_frame(const Frame& parent, const RectTransform& rt);
// The enabled root canvas on this object, if it has one and no ancestor has a canvas.
const Canvas* root_canvas_on(const Object& object);
// The frame of any object: under its root canvas, or on the bare screen.
Frame frame_of(const Object& object);

}  // namespace tg::ui_layout
