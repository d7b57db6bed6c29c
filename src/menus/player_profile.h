#pragma once
// The three panels that create and edit the driver profile, always in this order: name, age,
// company and gender; the avatar; the country flag. Each stores its values at once and a
// completion flag when the player presses Create.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace tg {

class PlayerProfileController : public Component {
  public:
    static constexpr std::int32_t kMinimumAge = 18;

    Ref<Button> MaleButton;
    Ref<Button> FemaleButton;
    Ref<Button> CreateButton;
    Ref<Button> AgeUpButton;
    Ref<Button> AgeDownButton;
    Ref<InputField> PlayerNameInputField;
    Ref<InputField> PlayerAgeInputField;
    Ref<InputField> PlayerCompanyInputField;
    SpritePtr MaleFadeImage;
    SpritePtr FemaleFadeImage;
    SpritePtr FemaleColorImage;
    SpritePtr MaleColorImage;
    std::int32_t defaultAge = kMinimumAge;

    void DriverName(const std::string& Name);
    void DriverAge(const std::string& Age);
    void DriverCompany(const std::string& Company);
    void UpAge();
    void DownAge();
    void Male();
    void Female();
    void HighlighterActivator(int value);
    void MoveForward();

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    void show_age();
    // The stored "Age" as a number; a text that is not one is replaced by the minimum age.
    std::int32_t stored_age();
};

// The avatar and country panels: a grid of choices, one highlight frame per choice, and
// Create. The chosen index is stored at once under the panel's key.
class ProfileChoiceHandler : public Component {
  public:
    std::vector<Ref<Button>> MaleCharacterImages;
    std::vector<Ref<Image>> MaleCharactersHighliters;
    Ref<Button> CreateButton;

    void UnselectCharacters();
    virtual void MoveForward() = 0;

  protected:
    explicit ProfileChoiceHandler(const char* key) : key_(key) {}
    void on_enable() override;
    void on_disable() override;
    void Select(int index);

  private:
    void select_from_button(int index);
    // The stored choice, or 0 with an error when it names no choice of this panel.
    int stored_choice();

    const char* key_;
    std::vector<std::pair<Ref<Button>, EventToken>> bindings_;
};

class AvatarSelectionHandler : public ProfileChoiceHandler {
  public:
    AvatarSelectionHandler() : ProfileChoiceHandler("SelectedMaleChar") {}
    void SelectedMaleCharacter(int index) { Select(index); }
    void MoveForward() override;
};

class CountrySelectionHandler : public ProfileChoiceHandler {
  public:
    CountrySelectionHandler() : ProfileChoiceHandler("SelectedFlag") {}
    void SelectedFlag(int index) { Select(index); }
    void MoveForward() override;
};

// Stands on the country panel without behaviour of its own.
class CountrySelection : public Component {};

}  // namespace tg
