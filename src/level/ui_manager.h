#pragma once
// The panel manager of a scene and the loading panel that every scene change passes through.
//
// UiManager keeps the scene's panels (other components open and close them), opens the menu
// scene's first panel, starts the banners and the music, opens the rating page and shows the
// short "no rewarded ad" bar. LoadingPanelController fills its bar over a time fixed by its
// state and then loads the next scene, or shows the main menu.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace tg {

class UiManager : public Component {
  public:
    static inline Ref<UiManager> instance;

    Ref<Object> PreviousPanel;
    Ref<Object> LoadingPanel;
    // The menu scene's panels.
    Ref<Object> PrivacyPolicyPanel;
    Ref<Object> PlayerProfile;
    Ref<Object> AvatarSelection;
    Ref<Object> CountrySelection;
    Ref<Object> MainMenu;
    Ref<Object> ModeSelection;
    Ref<Object> WeatherSelection;
    Ref<Object> LevelSelectionParent;
    Ref<Object> TruckSelection;
    Ref<Object> GameExit;
    Ref<Object> RateUs;
    Ref<Object> SettingsPanel;
    // The gameplay scene's panels.
    Ref<Object> PausePanel;
    Ref<Object> CompletePanel;
    Ref<Object> GamePlayCanvas;
    Ref<Object> RewardedAdNotAvailableBar;

    // The game's own store page, where the player rates it.
    std::string RateUsLink;

    static constexpr double kBannerDelay = 1.0;
    static constexpr double kMenuMusicDelay = 1.0;
    static constexpr double kNoRewardedBarTime = 2.0;

    void Rateusgame();
    void ShowNoRewardedBar();

  protected:
    void awake() override;
    void on_enable() override;

  private:
    void ShowBanner();
    void Soundstart();
    void open_first_panel();
    Routine hide_no_rewarded_bar();

    RoutineHandle noRewardedBarRoutine_;
};

class LoadingPanelController : public Component {
  public:
    enum class State : std::int32_t { MainMenu = 0, GamePlay = 1, FromProfile = 2 };

    static constexpr float kMainMenuDuration = 8;
    static constexpr float kGamePlayDuration = 3;
    static constexpr float kFromProfileDuration = 2;
    static constexpr std::int32_t kNoScene = -1;

    Ref<Image> SliderImage;
    float Duration = kMainMenuDuration;
    State state = State::MainMenu;
    std::int32_t sceneIndex = 1;

  protected:
    void on_enable() override;

  private:
    void apply_state();
    void bar_filled();

    Tween bar_;
};

// The loading panel's controller, found through the scene's panel manager.
LoadingPanelController* loading_panel_controller();

}  // namespace tg
