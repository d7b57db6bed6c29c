// The truck, mode, weather and level selection panels.
#include "content/menu/menu_scene.h"

namespace tg::content {

void build_selection_panels(World&, UiManager&, Object&) {}

}  // namespace tg::content
