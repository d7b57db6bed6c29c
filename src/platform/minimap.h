#pragma once
// The minimap package's full-screen map: a panel over the driving screen that shows the picture
// of the package's own map camera, looking straight down on the city. The player drags the
// picture to look around, zooms in and out, and presses the focus button to bring the map back;
// what focusing does is the game's step, raised through `focus`.
#include <optional>

#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace tg {

class FullScreenMap : public Component {
  public:
    static constexpr float kDefaultZoom = 110;  // half the picture's height, in metres
    static constexpr float kMinZoom = 35;
    static constexpr float kMaxZoom = 420;
    static constexpr float kZoomStep = 1.5f;

    // The player minimap camera: the point the map looks down on. The camera that draws the
    // picture (`lens`) is its child, high above it.
    Ref<Object> player_minimap_camera;
    Ref<Camera> lens;
    Ref<Object> map_panel;  // shown while the map is open
    Ref<RawImage> map_image;
    Ref<Button> open_button;
    Ref<Button> close_button;
    Ref<Button> focus_button;
    Ref<Button> zoom_in_button;
    Ref<Button> zoom_out_button;
    // The ground the map shows (its x and z), when set: the view's centre stays over it and
    // zooming out stops once all of it is in the picture, so the map never looks out on the
    // empty land far beyond.
    std::optional<Bounds> area;

    // The focus button's step, and the first thing after the map opens.
    Event<> focus;

    bool is_open() const;
    void open();
    void close();
    void press_focus() { focus.raise(); }
    void zoom_in() { set_zoom(zoom() / kZoomStep); }
    void zoom_out() { set_zoom(zoom() * kZoomStep); }
    float zoom() const;
    void set_zoom(float half_height);
    // Moves the view so that the picture follows a drag of `pixels` on the screen.
    void pan(Vec2 pixels);

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    void show(bool shown);
    float max_zoom() const;
    void keep_over_area();
};

}  // namespace tg
