#pragma once
// Process-wide flag and events through which the gameplay scene's components talk without
// holding references to each other. They outlive scene loads; nothing resets them. Listeners
// add themselves when enabled and remove themselves when disabled.
#include "platform/event.h"

namespace tg {

class StaticEventsHolder {
  public:
    StaticEventsHolder() = delete;

    static inline bool IsTrailerAttached = false;

    static inline Event<> PlayAttachCutScene;
    static inline Event<> StopAttachCutScene;
    static inline Event<> EnableFinishPoint;
    static inline Event<> FadeCanvas;
    static inline Event<> UnfadeCanvas;
    static inline Event<> PullArmsUp;
    static inline Event<> LevelFinishTriggered;
    static inline Event<bool> RainStart;
    static inline Event<bool> WiperMovement;
};

}  // namespace tg
