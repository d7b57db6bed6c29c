#pragma once
// The small components that boot the game and move it between scenes.
//
// SplashScene resets the first-run panel keys, keeps the screen awake and switches the log off;
// SplashSceneHandler shows the start-up scene's privacy object or its loading screen;
// SceneLoad goes straight on to the menu scene; DontDestroyOnLoad keeps its object across scene
// loads; CanvasFadeController fades the vehicle-controls screen out and in when a scene calls
// "StartFade" or "StopFade" by name.
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace tg {

class SplashScene : public Component {
  protected:
    void start() override;

  private:
    void DisableLogging();
};

class SplashSceneHandler : public Component {
  public:
    Ref<Object> PrivacyPolicy;
    Ref<Object> LoadingScreen;

  protected:
    void start() override;
};

class SceneLoad : public Component {
  public:
    static constexpr int kMenuScene = 1;

  protected:
    void start() override;
};

class DontDestroyOnLoad : public Component {
  protected:
    void start() override;
};

class CanvasFadeController : public Component {
  public:
    static constexpr float kFadeTime = 1;

    Ref<CanvasGroup> canvasGroup;

  protected:
    void awake() override;

  private:
    void StartFade();
    void StopFade();

    Tween fade_;
};

}  // namespace tg
