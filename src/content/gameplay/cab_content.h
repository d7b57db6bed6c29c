#pragma once
// The player truck's cab: the driver's view through the windscreen with the dashboard and the
// two wiper arms in front of it, a second dashboard camera that draws that interior over the
// view, the left and right rear-view cameras, the raindrops on the windscreen and the wipers'
// controller. Every cab camera starts switched off; the HUD's camera and mirror buttons switch
// them on.
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/world.h"

namespace tg::content {

// The layer of the cab's interior (dashboard, steering wheel, wiper arms): only the second
// dashboard camera draws it, over the driver's view, so the truck's own cab walls and glass
// never stand in the way.
inline constexpr int kCabInteriorLayer = 12;

// The rear-view cameras' pictures, drawn only while their cameras are on: the right one pixel
// for pixel as the HUD shows it on a 1080-line screen, the left one as the cab's glass does.
inline constexpr int kMirrorTextureWidth = 352;
inline constexpr int kMirrorTextureHeight = 198;
inline constexpr int kLeftMirrorTextureWidth = 224;
inline constexpr int kLeftMirrorTextureHeight = 126;

// Adds the cab under `truck` with the driver's eyes at `seat` (in the truck's frame).
void add_truck_cab(Object& truck, Vec3 seat);

// On the HUD's mirror view: each time it is shown it takes the picture of the right rear-view
// camera that the truck's cab has registered with the dashboard camera switcher.
class MirrorView : public Component {
  protected:
    void on_enable() override;
};

}  // namespace tg::content
