#pragma once
// PluginManager: the root of the advertising objects. It keeps its object (and so the façade,
// the network manager, the analytics initialisers and "Canvas_Plugin" under it) alive across
// scene loads, and keeps "Canvas_Plugin" last among its children so that it draws on top.
#include "platform/world.h"

namespace tg {

class PluginManager : public Component {
  public:
    static constexpr const char* kCanvasName = "Canvas_Plugin";

    // What the scene editor does whenever the component is validated.
    void on_validate() {
        Transform* canvas = transform().find(kCanvasName);
        if (!canvas || &transform().child(transform().child_count() - 1) == canvas) return;
        canvas->set_parent(nullptr, false);
        canvas->set_parent(&transform(), false);
    }

  protected:
    void awake() override { world().dont_destroy_on_load(object()); }
};

}  // namespace tg
