// The driver profile's three panels: name, age, company and gender; the avatar; the country.
#include "content/menu/front_parts.h"
#include "menus/player_profile.h"
#include "platform/fx.h"

namespace tg::content::front {

namespace {

// Name and company fields span x -320..240, clear of the row labels, which end at -370, and of the
// gender buttons, which start at 280.
constexpr float kFieldX = -40;
constexpr float kFieldWidth = 560;
constexpr float kFieldHeight = 84;

void row_label(World& world, Object& card, const char* name, float y, const char* text) {
    make_label(world, name, card, {-460, y}, {180, kFieldHeight}, text, 34,
               TextAlignment::MiddleLeft);
}

// The caption is the icon button's child 0; it is recoloured to match the labels on the card.
Button& gender_button(World& world, Object& card, const char* name, float x, const char* caption,
                      const char* sprite_name) {
    Button& button = make_icon_button(world, name, card, {x, -10}, 140, sprite_name, caption);
    button.object().child(0).get_component<Text>()->set_color(kLabel);
    return button;
}

// A grid of picture buttons with a highlight frame over each, for the avatar and the flags.
void build_choice_grid(World& world, Object& card, ProfileChoiceHandler& handler, int count,
                       int columns, Vec2 cell, Vec2 pitch, float top_y,
                       std::string (*sprite_of)(int)) {
    for (int i = 0; i < count; ++i) {
        const int column = i % columns;
        const int row = i / columns;
        // Centres the columns on the card. With 4 columns and a pitch of 200 they stand at -300,
        // -100, 100 and 300. The division has to be in floats: 3 / 2 in integers would give 1 and
        // shift the grid by half a pitch.
        const Vec2 at{(static_cast<float>(column) - (columns - 1) / 2.0f) * pitch.x,
                      top_y - static_cast<float>(row) * pitch.y};
        const std::string index = "[" + std::to_string(i) + "]";
        Button& button =
            make_button(world, "MaleCharacterImages" + index, card, at, cell, "", Color::white());
        button.set_sprite(sprite(sprite_of(i)));
        button.object().add_component<ShineEffect>().set_enabled(false);
        // The frame shares the cell's centre and reaches 17 units past it on each side. It starts
        // hidden, like the shine, so that no cell looks chosen when the panel is built.
        Image& frame = make_picture(world, "MaleCharactersHighliters" + index, card, at,
                                    {cell.x + 34, cell.y + 34}, "Highlight");
        frame.object().set_active(false);
        handler.MaleCharacterImages.emplace_back(&button);
        handler.MaleCharactersHighliters.emplace_back(&frame);
    }
}

std::string flag_sprite(int index) {
    return "Flag" + std::to_string(index);
}

}  // namespace

// The index goes straight into the sprite name without a range check: 0 gives "Avatar0", and
// callers keep below kAvatarCount.
std::string avatar_sprite(int index) {
    return "Avatar" + std::to_string(index);
}

// Puts the controller on the panel itself and hands it the address of each control it works with;
// the row labels are plain text and are not handed over. Rows are 100 units apart and 84 high,
// which leaves 16 between them.
void build_profile_panel(World& world, Object& panel) {
    dim(panel);
    auto& profile = panel.add_component<PlayerProfileController>();
    Object& card = make_card(world, panel, {1200, 580}, "DRIVER PROFILE");

    row_label(world, card, "NameLabel", 95, "NAME");
    profile.PlayerNameInputField = &make_field(world, "PlayerNameInputField", card, {kFieldX, 95},
                                               {kFieldWidth, kFieldHeight}, "Driver", 16);
    row_label(world, card, "AgeLabel", -5, "AGE");
    profile.AgeDownButton =
        &make_button(world, "AgeDownButton", card, {-280, -5}, {84, 84}, "", Color::white());
    profile.AgeDownButton->set_sprite(sprite("AgeDownButton"));
    // Digits only and at most three of them, but that alone still admits 0 or 999. The shared
    // field look is then overridden with a shorter sheet and centred text, because the field sits
    // between the two step buttons.
    InputField& age =
        make_field(world, "PlayerAgeInputField", card, {-130, -5}, {180, kFieldHeight}, "25", 3);
    age.set_content_type(InputContentType::Digits);
    age.object().get_component<Image>()->set_sprite(sprite("ShortInputField"));
    age.text_component()->set_alignment(TextAlignment::MiddleCenter);
    profile.PlayerAgeInputField = &age;
    profile.AgeUpButton =
        &make_button(world, "AgeUpButton", card, {20, -5}, {84, 84}, "", Color::white());
    profile.AgeUpButton->set_sprite(sprite("AgeUpButton"));
    row_label(world, card, "CompanyLabel", -105, "COMPANY");
    profile.PlayerCompanyInputField =
        &make_field(world, "PlayerCompanyInputField", card, {kFieldX, -105},
                    {kFieldWidth, kFieldHeight}, "Road Kings", 20);

    make_label(world, "GenderLabel", card, {425, 105}, {330, 60}, "GENDER", 34);
    // The starting pictures show male as chosen: its button is in colour and the female one faded.
    // The controller receives both pictures of each, so the names here must agree with the four
    // sprites below.
    profile.MaleButton = &gender_button(world, card, "MaleButton", 350, "MALE", "MaleColorImage");
    profile.FemaleButton =
        &gender_button(world, card, "FemaleButton", 500, "FEMALE", "FemaleFadeImage");
    profile.MaleColorImage = sprite("MaleColorImage");
    profile.MaleFadeImage = sprite("MaleFadeImage");
    profile.FemaleColorImage = sprite("FemaleColorImage");
    profile.FemaleFadeImage = sprite("FemaleFadeImage");

    profile.CreateButton =
        &make_pill(world, "CreateButton", card, {0, -230}, {380, 100}, "NEXT", "GreenButton");
}

void build_avatar_panel(World& world, Object& panel) {
    dim(panel);
    auto& avatars = panel.add_component<AvatarSelectionHandler>();
    Object& card = make_card(world, panel, {1200, 580}, "CHOOSE YOUR DRIVER");
    // Two rows of four, at y 95 and -80. The lower frames end at -172, just above the button's top
    // edge at -180, so a larger cell or pitch would run into it.
    build_choice_grid(world, card, avatars, kAvatarCount, 4, {150, 150}, {200, 175}, 95,
                      &avatar_sprite);
    avatars.CreateButton =
        &make_pill(world, "CreateButton", card, {0, -230}, {380, 100}, "NEXT", "GreenButton");
}

void build_country_panel(World& world, Object& panel) {
    dim(panel);
    panel.add_component<CountrySelection>();
    auto& countries = panel.add_component<CountrySelectionHandler>();
    Object& card = make_card(world, panel, {1200, 580}, "CHOOSE YOUR COUNTRY");
    // Two rows of six, at y 90 and -50; the outer frames reach x 542 of the card's 600.
    build_choice_grid(world, card, countries, kFlagCount, 6, {150, 100}, {180, 140}, 90,
                      &flag_sprite);
    countries.CreateButton =
        &make_pill(world, "CreateButton", card, {0, -230}, {380, 100}, "START", "GreenButton");
}

}  // namespace tg::content::front
