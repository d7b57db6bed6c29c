// The settings panel (GameSettings: toggles, control scheme, graphics, Default and Save) and
// the second settings screen it leads to (GameSettingsHandler: rows chosen by index).
#include "content/menu/front_parts.h"
#include "level/game_sounds.h"
#include "settings/game_settings.h"

namespace tg::content::front {

namespace {

// One on/off switch. The member pointer names the GameSettings field that receives the button, so
// a single loop can fill differently named fields.
struct Toggle {
    const char* button;
    const char* icon;
    const char* caption;
    Ref<Button> GameSettings::*field;
};

// One option of a row where one is picked, with separate member pointers for its button and for
// the tick that marks it.
struct Choice {
    const char* button;
    const char* tick;
    const char* caption;
    Ref<Button> GameSettings::*field;
    Ref<Image> GameSettings::*tick_field;
};

// Lays out four columns at x -450, -150, 150 and 450, each with a caption above and an icon and
// switch side by side below. The loop's count has to match the table: a fifth entry would be left
// out and would also need a new spacing.
void build_toggles(World& world, Object& card, GameSettings& settings) {
    const Toggle toggles[] = {
        {"MusicButton", "MusicIcon", "MUSIC", &GameSettings::MusicButton},
        {"SoundButton", "VoiceIcon", "VOICES", &GameSettings::SoundButton},
        {"SFXButton", "SfxIcon", "EFFECTS", &GameSettings::SFXButton},
        {"VibrationButton", "VibrationIcon", "VIBRATION", &GameSettings::VibrationButton},
    };
    constexpr float kY = 100;
    for (int i = 0; i < 4; ++i) {
        const Toggle& t = toggles[i];
        const float x = -450.0f + 300.0f * static_cast<float>(i);
        make_label(world, std::string(t.button) + "Label", card, {x, kY + 48}, {270, 40}, t.caption,
                   30);
        make_picture(world, std::string(t.button) + "Icon", card, {x - 75, kY - 14}, {72, 72},
                     t.icon);
        Button& button =
            make_button(world, t.button, card, {x + 45, kY - 14}, {130, 65}, "", Color::white());
        // Drawn as on whatever the stored setting is; this builder reads no settings.
        button.set_sprite(sprite("OnSprite"));
        settings.*t.field = &button;
    }
}

// Places a row label and three pills centred at x -230, 70 and 370, each with its own tick. The
// array reference fixes the count, so a table of another length does not compile.
void build_choice_row(World& world, Object& card, GameSettings& settings, float y,
                      const char* label, const Choice (&choices)[3]) {
    make_label(world, std::string(label) + "Label", card, {-525, y}, {210, 84}, label, 32,
               TextAlignment::MiddleLeft);
    for (int i = 0; i < 3; ++i) {
        const Choice& c = choices[i];
        const float x = -230.0f + 300.0f * static_cast<float>(i);
        Button& button =
            make_pill(world, c.button, card, {x, y}, {280, 84}, c.caption, "ChoiceButton");
        // Makes room for the tick. The caption moves 20 to the left and spans -120..80 within the
        // pill, and the 50-wide tick centred at 105 takes 80..130, inside the pill's edge at 140.
        button.object().child(0).get_component<RectTransform>()->place({-20, 0}, {200, 76});
        button.object().child(0).get_component<Text>()->set_font_size(32);
        Image& tick = make_picture(world, c.tick, card, {x + 105, y}, {50, 50}, "Tick");
        // All ticks start hidden, so the row shows no choice until something switches one on.
        tick.object().set_active(false);
        settings.*c.field = &button;
        settings.*c.tick_field = &tick;
    }
}

// Fills the card from top to bottom: switches, the two choice rows, then the three buttons. Each
// control is stored in GameSettings except the "MORE" button, whose click is handled here and
// which only needs the second panel.
void build_game_settings(World& world, Object& panel, Object& controls_panel) {
    dim(panel);
    auto& settings = panel.add_component<GameSettings>();
    // Both switch pictures go to the component; the switches themselves are built with the first
    // one.
    settings.OnSprite = sprite("OnSprite");
    settings.OffSprite = sprite("OffSprite");
    Object& card = make_card(world, panel, {1300, 580}, "SETTINGS");
    build_toggles(world, card, settings);
    const Choice controls[] = {
        {"SteeringControlButton", "SteeringControlButtonTick", "WHEEL",
         &GameSettings::SteeringControlButton, &GameSettings::SteeringControlButtonTick},
        {"TiltControlButton", "TiltControlButtonTick", "TILT", &GameSettings::TiltControlButton,
         &GameSettings::TiltControlButtonTick},
        {"ButtonsControlButton", "ButtonsControlButtonTick", "BUTTONS",
         &GameSettings::ButtonsControlButton, &GameSettings::ButtonsControlButtonTick},
    };
    build_choice_row(world, card, settings, -20, "CONTROLS", controls);
    const Choice graphics[] = {
        {"LowGraphicsButton", "LowGraphicsButtonTick", "LOW", &GameSettings::LowGraphicsButton,
         &GameSettings::LowGraphicsButtonTick},
        {"MediumGraphicsButton", "MediumGraphicsButtonTick", "MEDIUM",
         &GameSettings::MediumGraphicsButton, &GameSettings::MediumGraphicsButtonTick},
        {"HighGraphicsButton", "HighGraphicsButtonTick", "HIGH", &GameSettings::HighGraphicsButton,
         &GameSettings::HighGraphicsButtonTick},
    };
    build_choice_row(world, card, settings, -125, "GRAPHICS", graphics);

    settings.DefaultButton =
        &make_pill(world, "DefaultButton", card, {-350, -228}, {300, 90}, "DEFAULT", "AmberButton");
    Button& more =
        make_pill(world, "MoreSettingsButton", card, {0, -228}, {300, 90}, "MORE", "BlueButton");
    settings.SaveButton =
        &make_pill(world, "SaveButton", card, {350, -228}, {300, 90}, "SAVE", "GreenButton");
    // Our own way to the second screen: it returns to the main menu when closed.
    Ref<Object> self(&panel);
    // The handler runs long after this function has returned, so it holds its own copies of the
    // two Refs and no references to locals. Each Ref is tested before use, so a panel that is gone
    // is skipped and the other is still switched.
    Ref<Object> next(&controls_panel);
    // Changes only which panel is visible; the click itself neither saves nor resets a setting.
    more.on_click.add([self, next] {
        play_sound("Click");
        if (Object* o = self.get()) o->set_active(false);
        if (Object* o = next.get()) o->set_active(true);
    });
}

// Builds three columns at x -300, 0 and 300, with a control tile above a graphics pill in each.
// The handler finds rows by position, so the order of the caption arrays decides what an index
// means: 0 is WHEEL and LOW, 2 is BUTTONS and HIGH. Changing that order changes the meaning of an
// index.
void build_settings_handler(World& world, Object& panel) {
    dim(panel);
    auto& handler = panel.add_component<GameSettingsHandler>();
    Object& card = make_card(world, panel, {1200, 580}, "CONTROLS & GRAPHICS");
    const char* control_icons[] = {"SteeringIcon", "TiltIcon", "ButtonsIcon"};
    const char* control_captions[] = {"WHEEL", "TILT", "BUTTONS"};
    const char* graphics_captions[] = {"LOW", "MEDIUM", "HIGH"};
    for (int i = 0; i < 3; ++i) {
        const std::string index = "[" + std::to_string(i) + "]";
        const float x = -300.0f + 300.0f * static_cast<float>(i);
        // The selector is 30 units larger than its tile both ways, so a 15-unit rim shows around
        // it.
        Image& control_selector = make_picture(world, "ControlButtonsSelectors" + index, card,
                                               {x, 60}, {270, 200}, "Highlight");
        Button& control = make_pill(world, "ControlButtons" + index, card, {x, 60}, {240, 170},
                                    control_captions[i], "ChoiceTile");
        // The caption moves to the foot of the tile, and the icon, a child of the button, takes
        // the space above it.
        control.object().child(0).get_component<RectTransform>()->place({0, -50}, {220, 50});
        control.object().child(0).get_component<Text>()->set_font_size(32);
        make_picture(world, "Icon", control.object(), {0, 18}, {96, 96}, control_icons[i]);
        Image& graphics_selector = make_picture(world, "GraphicButtonsSelectors" + index, card,
                                                {x, -115}, {270, 112}, "Highlight");
        Button& graphics = make_pill(world, "GraphicButtons" + index, card, {x, -115}, {240, 84},
                                     graphics_captions[i], "ChoiceButton");
        // The four lists are filled in the same pass, which keeps a button and its selector at the
        // same index.
        handler.ControlButtons.emplace_back(&control);
        handler.ControlButtonsSelectors.emplace_back(&control_selector);
        handler.GraphicButtons.emplace_back(&graphics);
        handler.GraphicButtonsSelectors.emplace_back(&graphics_selector);
        // Of the graphics frames, only that of LOW (i = 0) starts visible.
        graphics_selector.object().set_active(i == 0);
    }
    handler.SaveButton =
        &make_pill(world, "SaveButton", card, {0, -230}, {380, 100}, "CONTINUE", "GreenButton");
}

}  // namespace

// The second panel has to exist before the settings panel is filled, because the "MORE" button's
// handler keeps a Ref to it. It is created here under the canvas, while the settings panel comes
// from the caller.
void build_settings_panels(World& world, Object& settings_panel, Object& canvas) {
    Object& controls_panel = make_panel(world, "ControlsPanel", canvas);
    build_settings_handler(world, controls_panel);
    build_game_settings(world, settings_panel, controls_panel);
}

}  // namespace tg::content::front
