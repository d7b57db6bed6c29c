#pragma once
// Three small panels of the menu scene: the privacy policy (accepted once, then an information
// screen), the rating request and the question before quitting.
#include <string>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace tg {

class PrivacyPolicyHandler : public Component {
  public:
    Ref<Button> PrivacyButton;
    Ref<Button> AcceptButton;
    Ref<Button> CloseButton;
    // The publisher's privacy-policy page.
    std::string privacy_policy_link;

    void PrivacyButtonPressed();
    void AcceptButtonPressed();
    void CloseButtonPressed();

  protected:
    void on_enable() override;
    void on_disable() override;
};

class RateUsHandler : public Component {
  public:
    Ref<Button> rateUsButton;
    Ref<Button> LaterButton;
    // The store page where the player rates the game.
    std::string rate_link;

    void RateUs();
    void Later();

  protected:
    void on_enable() override;
    void on_disable() override;
};

class GameExit : public Component {
  public:
    Ref<Button> YesButton;
    Ref<Button> NoButton;

    void Quit(bool wantToQuit);

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    EventToken yes_;
    EventToken no_;
};

}  // namespace tg
