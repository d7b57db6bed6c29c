// The garage hall behind the menus.
#include "content/menu/menu_scene.h"

namespace tg::content {

Object& build_garage_scenery(World& world) {
    return world.create_object("GarageObjectParent");
}

}  // namespace tg::content
