/*
 * Turns a key's scancode name into a queued tap on a driving HUD button, from one table that also
 * supplies the list of bindings. A press finds the key's row, walks its candidate buttons in order
 * and taps the first one that a real tap would hit. No button handler is called from here: the tap
 * goes into the UI system's pointer queue under a pointer id of its own.
 */
#include "app/hud_keys.h"

#include <array>
#include <initializer_list>

#include "level/gameplay_hud.h"
#include "platform/world.h"

namespace tg::app {

namespace {

using HudButton = Ref<Button> CustomGamePlayCanvas::*;

// The buttons are held as pointers to members of the HUD, so the table needs no HUD to exist and
// is resolved against the current instance at each press.
struct KeyButtons {
    HudKeys::Binding key;
    // Tried in order; the first one on screen is pressed.
    std::initializer_list<HudButton> buttons;
};

// The big start button stands in for the engine button while it is shown.
const std::array<KeyButtons, 15> kKeys = {{
    {{"E", "engine on / off"},
     {&CustomGamePlayCanvas::enginebtnStart, &CustomGamePlayCanvas::EngineButton}},
    {{"1", "gear D"}, {&CustomGamePlayCanvas::ForwardGearButton}},
    {{"2", "gear N"}, {&CustomGamePlayCanvas::NutralGearButton}},
    {{"3", "gear R"}, {&CustomGamePlayCanvas::ReverseGearButton}},
    {{"H", "horn"}, {&CustomGamePlayCanvas::HornButton}},
    {{"L", "head lights (off, on, high beam)"}, {&CustomGamePlayCanvas::HeadLightButton}},
    {{"B", "dashboard light"}, {&CustomGamePlayCanvas::BulbButton}},
    {{"Z", "left indicator"}, {&CustomGamePlayCanvas::LeftIndicatorButton}},
    {{"C", "right indicator"}, {&CustomGamePlayCanvas::RightIndicatorButton}},
    {{"X", "hazard lights"}, {&CustomGamePlayCanvas::HazzardButton}},
    {{"R", "wipers"}, {&CustomGamePlayCanvas::Wiper}},
    {{"M", "right mirror view"}, {&CustomGamePlayCanvas::SideMirrorButton}},
    {{"V", "camera (driving / dashboard)"}, {&CustomGamePlayCanvas::ChangeCameraButton}},
    {{"P", "pause"}, {&CustomGamePlayCanvas::PauseButton}},
    {{"Escape", "pause"}, {&CustomGamePlayCanvas::PauseButton}},
}};

// Where a key's press rests once done, so that it leaves no button highlighted.
constexpr Vec2 kOffScreen{-1, -1};

// A button without a RectTransform gets kOffScreen, whose negative coordinates fail the bounds
// test in reachable().
Vec2 centre_of(const Button& button) {
    if (auto* rect = button.object().get_component<RectTransform>())
        return rect->screen_rect().center();
    return kOffScreen;
}

}  // namespace

std::vector<HudKeys::Binding> HudKeys::bindings() {
    std::vector<Binding> out;
    for (const KeyButtons& k : kKeys) out.push_back(k.key);
    return out;
}

Button* HudKeys::press(std::string_view scancode) {
    CustomGamePlayCanvas* hud = CustomGamePlayCanvas::instance.get();
    if (!hud) return nullptr;
    for (const KeyButtons& k : kKeys) {
        // Compares the text exactly, so "e" does not find the row of "E".
        if (k.key.scancode != scancode) continue;
        for (HudButton field : k.buttons) {
            Button* button = (hud->*field).get();
            if (button && reachable(*button)) {
                click(*button);
                return button;
            }
        }
        // No scancode has a second row, so the search can end here.
        return nullptr;
    }
    return nullptr;
}

// A tap at the button's centre would land on it: shown, interactable, and not covered.
bool HudKeys::reachable(Button& button) const {
    if (!button.is_interactable()) return false;
    const Vec2 at = centre_of(button);
    const Vec2 screen = UiSystem::of(world_).screen_size();
    if (at.x < 0 || at.y < 0 || at.x > screen.x || at.y > screen.y) return false;
    Widget* hit = UiSystem::of(world_).raycast(at);
    // The hit may be a label or icon inside the button, so what counts is which object would
    // receive the click.
    return hit &&
           UiSystem::receiver_for(&hit->object(), PointerEventType::Click) == &button.object();
}

void HudKeys::click(Button& button) {
    UiSystem& ui = UiSystem::of(world_);
    const Vec2 at = centre_of(button);
    // Down and Up at one point make the click; the Move has to come after them.
    ui.queue_pointer(PointerAction::Down, at, kKeyPointer);
    ui.queue_pointer(PointerAction::Up, at, kKeyPointer);
    ui.queue_pointer(PointerAction::Move, kOffScreen, kKeyPointer);
}

}  // namespace tg::app
