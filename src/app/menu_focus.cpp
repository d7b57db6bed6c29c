/*
 * Lets keys and controller buttons work the menus by moving a frame between the controls a tap
 * could hit now, and by queueing a tap on the framed one. No list of controls is kept: a move
 * gathers them afresh from the world, so hidden or covered ones drop out by themselves. The focus
 * is a Ref to the framed control, and the frame is an ordinary UI object made on first use.
 * refresh() has to run after each frame, as it keeps the frame on its control and clears the focus
 * once that control is out of reach.
 */
#include "app/menu_focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "level/gameplay_hud.h"
#include "platform/world.h"

namespace tg::app {

namespace {

// The buttons that lead back, in the order they are tried.
constexpr const char* kBackButtons[] = {"BackButton", "Back",       "CloseButton",  "LaterButton",
                                        "NoButton",   "SaveButton", "ResumeButton", "ExitButton"};
constexpr float kRowTolerance = 24;  // pixels: centres closer than this share a row
constexpr float kFramePad = 10;      // canvas units around the framed control
constexpr int kFrameSortOrder = 1000;
constexpr Vec2 kOffScreen{-1, -1};

Vec2 centre_of(const Control& control) {
    if (auto* rect = control.object().get_component<RectTransform>())
        return rect->screen_rect().center();
    return kOffScreen;
}

}  // namespace

// A HUD that exists but is hidden does not count as driving.
bool MenuFocus::driving() const {
    CustomGamePlayCanvas* hud = CustomGamePlayCanvas::instance.get();
    return hud && hud->object().active_in_hierarchy();
}

bool MenuFocus::reachable(Control& control) const {
    if (!control.is_interactable()) return false;
    const Vec2 at = centre_of(control);
    const Vec2 screen = UiSystem::of(world_).screen_size();
    if (at.x < 0 || at.y < 0 || at.x > screen.x || at.y > screen.y) return false;
    Widget* hit = UiSystem::of(world_).raycast(at);
    return hit &&
           UiSystem::receiver_for(&hit->object(), PointerEventType::Click) == &control.object();
}

std::vector<Control*> MenuFocus::reachable() const {
    std::vector<Control*> out;
    for (Button* b : world_.find_objects_of_type<Button>())
        if (reachable(*b)) out.push_back(b);
    for (InputField* f : world_.find_objects_of_type<InputField>())
        if (reachable(*f)) out.push_back(f);
    std::sort(out.begin(), out.end(), [](Control* a, Control* b) {
        const Vec2 pa = centre_of(*a), pb = centre_of(*b);
        if (std::abs(pa.y - pb.y) > kRowTolerance) return pa.y > pb.y;  // y runs up
        return pa.x < pb.x;
    });
    return out;
}

bool MenuFocus::key(std::string_view scancode) {
    UiSystem& ui = UiSystem::of(world_);
    if (InputField* typing = ui.focused_field()) {
        // Typing: Tab and Escape leave the field (keeping its text); other keys edit it.
        if (scancode != "Tab" && scancode != "Escape") return false;
        typing->end_edit();
        // Tab goes on from here, so one press both leaves the field and moves the frame. Escape
        // stops, or the same press would also go back a screen.
        if (scancode == "Escape") return true;
    }
    // Asked before the general keys, or Left and Right would move the frame instead of changing
    // the truck.
    if (!driving() && garage_key(scancode)) return true;
    if (scancode == "Tab") return move(Move::Next);
    if (scancode == "Return" || scancode == "Keypad Enter" || scancode == "Space")
        return press_focused();
    if (scancode == "Escape") return go_back();
    // Tab, Enter, Space and Escape are handled above this test, so they still work on a panel over
    // the HUD; only the arrows are given up.
    if (driving()) return false;
    if (scancode == "Left") return move(Move::Left);
    if (scancode == "Right") return move(Move::Right);
    if (scancode == "Up") return move(Move::Up);
    if (scancode == "Down") return move(Move::Down);
    return false;
}

bool MenuFocus::controller_button(std::string_view control) {
    if (!driving() && garage_key(control)) return true;
    if (control == "a") return press_focused();
    if (control == "b") return go_back();
    if (driving()) return false;
    if (control == "dpleft") return move(Move::Left);
    if (control == "dpright") return move(Move::Right);
    if (control == "dpup") return move(Move::Up);
    if (control == "dpdown") return move(Move::Down);
    return false;
}

Control* MenuFocus::reachable_named(std::string_view name) const {
    for (Control* c : reachable())
        if (c->object().name() == name) return c;
    return nullptr;
}

bool MenuFocus::garage_key(std::string_view key) {
    // A reachable NextTruckButton is the sign that the garage is showing and nothing covers it.
    if (!reachable_named("NextTruckButton")) return false;
    const char* button = nullptr;
    if (key == "Left" || key == "dpleft") button = "PreviousTruckButton";
    if (key == "Right" || key == "dpright") button = "NextTruckButton";
    // Space is not among them: it presses a framed control but does not stand in for SelectButton.
    const bool enter = key == "Return" || key == "Keypad Enter" || key == "a";
    // Enter presses a framed control as anywhere else; with none framed it selects the truck.
    if (enter && !(focused_ && reachable(*focused_))) button = "SelectButton";
    Control* control = button ? reachable_named(button) : nullptr;
    // With false the caller goes on to the general keys, which is how Enter reaches
    // press_focused() when a control is framed.
    if (!control) return false;
    click(*control);
    return true;
}

bool MenuFocus::move(Move direction) {
    const std::vector<Control*> controls = reachable();
    if (controls.empty()) return false;
    Control* current = focused_.get();
    auto at = std::find(controls.begin(), controls.end(), current);
    // With nothing framed, or the framed control out of reach, the press only frames the first
    // control in reading order, whatever the direction.
    if (at == controls.end()) {
        show_frame(controls.front());
        return true;
    }
    const auto n = static_cast<std::ptrdiff_t>(controls.size());
    const std::ptrdiff_t i = at - controls.begin();
    if (direction == Move::Next || direction == Move::Previous) {
        // Going back by n - 1 keeps the sum from turning negative: with 4 controls, from index 0,
        // (0 + 3) % 4 gives 3, the last one.
        const std::ptrdiff_t step = direction == Move::Next ? 1 : n - 1;
        show_frame(controls[static_cast<std::size_t>((i + step) % n)]);
        return true;
    }
    // The nearest control that way, favouring those straight ahead.
    const Vec2 from = centre_of(*current);
    const Vec2 way = direction == Move::Left    ? Vec2{-1, 0}
                     : direction == Move::Right ? Vec2{1, 0}
                     : direction == Move::Up    ? Vec2{0, 1}
                                                : Vec2{0, -1};
    Control* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (Control* c : controls) {
        if (c == current) continue;
        const Vec2 d{centre_of(*c).x - from.x, centre_of(*c).y - from.y};
        const float ahead = d.x * way.x + d.y * way.y;
        // Leaves out controls behind the current one or level with it.
        if (ahead <= 1) continue;
        const float aside = std::abs(d.x * way.y - d.y * way.x);
        // Distance to the side counts double. For Right, a control 100 across and 10 up scores 120
        // and beats one 60 across and 50 up, which scores 160.
        const float score = ahead + 2 * aside;
        if (score < best_score) {
            best_score = score;
            best = c;
        }
    }
    if (best) show_frame(best);
    // The key counts as used even when nothing lies that way and the frame stays put.
    return true;
}

bool MenuFocus::press_focused() {
    Control* control = focused_.get();
    if (!control || !reachable(*control)) return false;
    click(*control);
    return true;
}

bool MenuFocus::go_back() {
    const std::vector<Control*> controls = reachable();
    // The names are the outer loop, so their order decides and not the position on screen: a
    // BackButton wins over a CloseButton above it.
    for (const char* name : kBackButtons) {
        for (Control* c : controls) {
            if (c->object().name() != name || !dynamic_cast<Button*>(c)) continue;
            click(*c);
            return true;
        }
    }
    return false;
}

void MenuFocus::click(Control& control) {
    UiSystem& ui = UiSystem::of(world_);
    const Vec2 at = centre_of(control);
    ui.queue_pointer(PointerAction::Down, at, kKeyPointer);
    ui.queue_pointer(PointerAction::Up, at, kKeyPointer);
    ui.queue_pointer(PointerAction::Move, kOffScreen, kKeyPointer);
}

void MenuFocus::show_frame(Control* control) {
    // Refreshing at once puts the frame in place without waiting for the next frame's refresh().
    focused_ = control;
    refresh();
}

void MenuFocus::refresh() {
    Control* control = focused_.get();
    if (control && !reachable(*control)) {
        focused_ = nullptr;
        control = nullptr;
    }
    Object* frame = frame_.get();
    if (!control) {
        if (frame) frame->set_active(false);
        return;
    }
    // Built when first needed, then kept across scene loads and only hidden while nothing is
    // focused.
    if (!frame) {
        Object& root = world_.create_object(kFrameName);
        root.add_component<RectTransform>();
        root.add_component<Canvas>().set_sort_order(kFrameSortOrder);
        world_.dont_destroy_on_load(root);
        Object& ring = world_.create_object("Frame", &root);
        auto& rect = ring.add_component<RectTransform>();
        // Anchor and pivot at the bottom left make the position below count from the canvas
        // corner, as the screen rectangle does.
        rect.set_anchors({0, 0}, {0, 0});
        rect.set_pivot({0, 0});
        Image& image = ring.add_component<Image>();
        image.set_sprite(std::make_shared<Sprite>(Sprite{"Highlight"}));
        // The frame lies over its control. If it took hits, reachable() would find the frame there
        // and drop the focus.
        image.set_raycast_target(false);
        frame_ = &root;
        frame = &root;
    }
    frame->set_active(true);
    const float scale = frame->get_component<Canvas>()->scale_factor();
    // The RectTransform is there: a control without one has its centre at kOffScreen, fails
    // reachable() and was dropped above.
    const Rect r = control->object().get_component<RectTransform>()->screen_rect();
    auto* rect = frame->child(0).get_component<RectTransform>();
    // Screen pixels become canvas units before the padding is added. At scale 2, x 300 and width
    // 200 give position 140 and width 120.
    rect->set_anchored_position({r.x / scale - kFramePad, r.y / scale - kFramePad});
    rect->set_size({r.width / scale + 2 * kFramePad, r.height / scale + 2 * kFramePad});
}

}  // namespace tg::app
