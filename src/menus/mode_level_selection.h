#pragma once
// The mode panel (every mode is always open) and the level panel: the chosen mode's levels as
// locked, open, completed or selected faces with their two descriptions, slid between two
// layouts by a horizontal swipe, and started through the loading panel.
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace tg {

class ModeSelectionHandler : public Component {
  public:
    std::vector<Ref<Image>> SelectorImage;  // the mode buttons' faces, one per mode
    std::vector<Ref<Button>> ModeButtons;
    Ref<Button> NextButton;
    Ref<Button> CPADButton;
    Ref<Button> Back;
    SpritePtr selectedSprite;
    SpritePtr AvailableSprite;
    Ref<Text> ScoreText;
    // Another game of the same publisher (configuration).
    std::string OtherGameLink;

    void OnModeButtonClick(int index);
    void ModeAvailabilityCheck(int index);
    void MoveForward();
    void MoveBack();
    void CPAD();

  protected:
    void on_enable() override;
    void on_disable() override;
};

struct ModeWiseLevels {
    Ref<Object> RelatedLevel;
    std::vector<Ref<RectTransform>> LevelPositionsAfterSwipe;
    std::vector<Ref<RectTransform>> LevelPositionsbeforeSwipe;
    std::vector<Ref<Button>> LevelButtons;
    std::vector<Ref<Image>> SelectorImage;
    std::vector<std::string> SelectorDescription;
    std::vector<std::string> SelectorDescriptionlevel;
};

class LevelSelectionController : public Component {
  public:
    static inline Ref<LevelSelectionController> instance;
    static constexpr float kSwipeTime = 0.5f;

    std::vector<ModeWiseLevels> modeWiseLevelsObject;
    Ref<Button> NextButton;
    Ref<Button> Back;
    SpritePtr selectedSprite;
    SpritePtr LockSprite;
    SpritePtr UnlockedSprite;
    SpritePtr CompletedSprite;
    Ref<Text> DescriptionText;
    Ref<Text> DescriptionTextlvl;
    Ref<Object> lockImgbtn;

    void SelectedLevel(int lvlNumber);
    void SelectedLockLevel(int lvlNumber);
    void MoveLevelsAfterSwipe();
    void MoveLevelsBeforeSwipe();
    void MoveForward();
    void MoveBack();
    void LevelUnlockingCheck();

  protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;

  private:
    // The stored mode's record; a stored "Mode" past the records is logged and read as 0.
    ModeWiseLevels* current_mode();
    int current_mode_index();
    void show_descriptions(const ModeWiseLevels& mode, int level, bool both);
    void slide_to(bool after_swipe);
};

}  // namespace tg
