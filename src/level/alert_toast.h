#pragma once
// AlertToast: a short notice over whatever scene is up when something went wrong that the
// player must know of (a save that failed, a game file that did not load). It shows each
// alert the log writes, its headline and what failed, for some seconds of real time (the game
// may be paused; a full-screen ad that covers it does not count) or until the player closes
// it. It lives across scene loads.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace tg {

class AlertToast : public Component {
  public:
    static constexpr double kShowSeconds = 8;
    // The notice has room for a few lines; a longer reason is cut (the log keeps it whole).
    static constexpr std::size_t kMaxMessageChars = 200;

    Ref<Object> Toast;
    Ref<Text> Headline;
    Ref<Text> Message;
    Ref<Button> DismissButton;

    void Show(std::string_view headline, std::string_view message);
    void Hide();

  protected:
    void awake() override;
    void on_enable() override;
    void update() override;
    void on_disable() override;
    void on_destroy() override;

  private:
    struct Notice {
        std::string headline;
        std::string message;
    };
    static bool covered_by_an_ad();

    int capture_ = 0;
    // An alert is written in the middle of anything (a save at the frame's end, a scene being
    // built); it is shown on the next update.
    std::optional<Notice> pending_;
    double seconds_left_ = 0;
};

}  // namespace tg
