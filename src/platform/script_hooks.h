#pragma once
// What the script driver asks of subsystems that it cannot reach by itself. Each subsystem
// fills in its hooks when it starts (the ad façade its ad hooks, the autopilot its own, the
// window backend the screenshot); a hook left empty makes the driver answer that the command
// is not available in this build.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/world.h"

namespace tg {

// Empty when the hook did what was asked; otherwise why it could not.
using HookError = std::optional<std::string>;

class ScriptHooks : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::state;
    // This world's hooks (created on first use).
    static ScriptHooks& of(World& world) {
        if (auto* hooks = world.system<ScriptHooks>()) return *hooks;
        return world.add_system<ScriptHooks>();
    }

    // `autopilot on|off`: drive the player truck along the active route.
    std::function<HookError(bool on)> autopilot;
    // `teleport PATH`: put the player truck (and a coupled trailer) at the target's position and
    // heading, at rest.
    std::function<HookError(Object& target)> teleport;
    // `ad FAULT`: queue a simulated ad SDK fault, for example "load-error interstitial".
    std::function<HookError(std::string_view fault)> ad_fault;
    // `wait-until ads-idle`: no ad countdown runs and no full-screen ad is on screen.
    std::function<bool()> ads_idle;
    // `expect ad FORMAT shown`: the formats of every full-screen ad shown so far, in order.
    std::function<std::vector<std::string>()> shown_ads;
    // `expect ad callbacks-once`: each time an ad's event reached the game's handlers more than
    // once (empty when none did).
    std::function<std::vector<std::string>()> ad_callback_faults;
    // `expect sound NAME`: every sound name the audio manager started so far, in order. When
    // empty the driver reads the audio manager itself.
    std::function<std::vector<std::string>()> started_sounds;
    // `app background|foreground`.
    std::function<HookError(bool background)> app_state;
    // `screenshot FILE` (windowed mode only).
    std::function<HookError(const std::string& file)> screenshot;
};

}  // namespace tg
