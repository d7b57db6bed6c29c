#pragma once
// Small helpers the selection panels share, beside the panel bindings: switching a component's
// object, the click sound, and reading a stored index that must name an entry of the content.
#include <cstddef>
#include <string>
#include <string_view>

#include "level/audio_manager.h"
#include "menus/panel_bindings.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace tg::menu {

inline void play_sound(std::string_view sound) {
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySound(sound);
}

using panels::bind;
using panels::set_active;
using panels::unbind;

template <typename T>
void set_active(const Ref<T>& component, bool active) {
    if (T* c = component.get()) c->object().set_active(active);
}

// The stored index under `key` when it names one of `count` entries. Anything else (a value
// left by other content, or edited by hand) is logged once, stored as 0 and read as 0, so no
// panel reads past its arrays.
inline int stored_index(Prefs& prefs, Log& log, std::string_view key, std::size_t count,
                        std::string_view what) {
    const int stored = prefs.get_int(key);
    if (stored >= 0 && static_cast<std::size_t>(stored) < count) return stored;
    log.error(std::string("stored \"") + std::string(key) + "\" " + std::to_string(stored) +
              " is not one of the " + std::to_string(count) + " " + std::string(what) +
              "; using index 0");
    prefs.set_int(key, 0);
    return 0;
}

}  // namespace tg::menu
