#pragma once
// Fills the UI part of the draw list from a world's canvases each frame, in the toolkit's
// draw order: images (sprites read by name, filled images), raw images (a camera's render
// target, say), texts as the toolkit laid them out, the caret of the focused input field and
// the shine effect. Canvas-group alpha and control tints are applied.
//
// The toolkit's screen has its origin at the bottom left with y up; the draw list's UI has it
// at the top left with y down. Everything is flipped here.
#include "engine/window/draw_list.h"
#include "engine/window/render_model_adapter.h"
#include "engine/window/renderer.h"

namespace tg {
class World;
class Widget;
class Text;
}  // namespace tg

namespace tg::gl {

class UiModelAdapter {
  public:
    // Sprite and texture images come through `textures` (its image folders and targets).
    UiModelAdapter(Renderer& renderer, RenderModelAdapter& textures);

    // Replaces list.ui with the world's UI on a screen of this size in pixels.
    void fill(World& world, DrawList& list, int screen_width, int screen_height, float real_time);

  private:
    void add_widget(World& world, Widget& widget, float alpha, DrawList& list, float real_time);
    void add_text(Text& text, Color colour, DrawList& list);
    void add_caret(World& world, DrawList& list, float real_time);

    Renderer& renderer_;
    RenderModelAdapter& textures_;
    bool font_shared_ = false;
    float screen_h_ = 0;
};

}  // namespace tg::gl
