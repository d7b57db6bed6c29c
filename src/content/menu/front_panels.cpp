// The first-run panels (privacy, profile, avatar, country), the main menu, exit, rate and
// settings.
#include "content/menu/menu_scene.h"

namespace tg::content {

void build_front_panels(World&, UiManager&, Object&) {}

}  // namespace tg::content
