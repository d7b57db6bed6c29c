// Buttons, input fields, sliders and pointer-event triggers.
#include <cmath>

#include "engine/ui/layout.h"
#include "platform/ui.h"

namespace tg {

const char* to_string(PointerEventType type) {
    switch (type) {
        case PointerEventType::Enter:
            return "enter";
        case PointerEventType::Exit:
            return "exit";
        case PointerEventType::Down:
            return "down";
        case PointerEventType::Up:
            return "up";
        case PointerEventType::Click:
            return "click";
        case PointerEventType::BeginDrag:
            return "begin drag";
        case PointerEventType::Drag:
            return "drag";
        case PointerEventType::EndDrag:
            return "end drag";
    }
    return "?";
}

// ---- PointerEventTrigger -----------------------------------------------------------------

PointerEventTrigger::Entry& PointerEventTrigger::add_entry(PointerEventType type) {
    // Entries are held by shared pointer, so the returned reference stays good when the vector
    // grows, and a snapshot taken in on_pointer_event can keep an entry alive.
    entries_.push_back(std::make_shared<Entry>(Entry{type, {}}));
    return *entries_.back();
}

PointerEventTrigger::Entry& PointerEventTrigger::add(
    PointerEventType type, std::function<void(const PointerEventData&)> callback) {
    Entry& entry = add_entry(type);
    entry.callback.add(std::move(callback));
    return entry;
}

std::size_t PointerEventTrigger::entry_count(PointerEventType type) const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [type](const auto& e) { return e->type == type; }));
}

// An entry without callbacks counts too, so adding one is enough to claim its event type.
bool PointerEventTrigger::receives(PointerEventType type) const {
    return entry_count(type) != 0;
}

// The snapshot copies the pointers, not the entries. One added by a callback waits for the next
// event, and one removed meanwhile still gets this event.
void PointerEventTrigger::on_pointer_event(PointerEventType type, const PointerEventData& data) {
    // A callback may clear the entries (or destroy this trigger): run over a snapshot.
    auto snapshot = entries_;
    for (const auto& entry : snapshot) {
        if (entry->type == type) entry->callback.raise(data);
    }
}

// ---- Control -----------------------------------------------------------------------------

bool Control::is_interactable() const {
    // All three must hold: the control's own flag, being active and enabled, and the groups it
    // sits in.
    return interactable_ && is_active_and_enabled() && group_state(object()).interactable;
}

// Falls back to a widget on the control's own object when no target is set or the target is gone.
Widget* Control::target_widget() const {
    if (Widget* w = target_.get()) return w;
    return object().get_component<Widget>();
}

// The order is the priority. A control pressed and then left by the pointer stays Pressed, and one
// that is not interactable shows Disabled whatever its flags say.
ControlState Control::state() const {
    if (!is_interactable()) return ControlState::Disabled;
    if (pressed_) return ControlState::Pressed;
    if (hovered_) return ControlState::Highlighted;
    return ControlState::Normal;
}

Color Control::tint() const {
    if (!tints_) return Color::white();
    switch (state()) {
        case ControlState::Disabled:
            return colors_.disabled;
        case ControlState::Pressed:
            return colors_.pressed;
        case ControlState::Highlighted:
            return colors_.highlighted;
        case ControlState::Normal:
            break;
    }
    return colors_.normal;
}

// Drag events are declined unless the control takes drags; the other types are accepted even while
// it is disabled.
bool Control::receives(PointerEventType type) const {
    switch (type) {
        case PointerEventType::BeginDrag:
        case PointerEventType::Drag:
        case PointerEventType::EndDrag:
            return takes_drags();
        default:
            return true;
    }
}

// Enter, Exit and Up are handled before the interactable test, so the flags stay right while the
// control cannot be used. Otherwise a control disabled in mid-press would look pressed when
// enabled again.
void Control::on_pointer_event(PointerEventType type, const PointerEventData& data) {
    switch (type) {
        case PointerEventType::Enter:
            hovered_ = true;
            return;
        case PointerEventType::Exit:
            hovered_ = false;
            return;
        case PointerEventType::Up:
            pressed_ = false;
            if (is_interactable()) pointer_up(data);
            return;
        default:
            break;
    }
    // A control that cannot be used still takes the event, so nothing behind it gets it.
    if (!is_interactable()) return;
    switch (type) {
        case PointerEventType::Down:
            pressed_ = true;
            pointer_down(data);
            break;
        case PointerEventType::Click:
            pointer_click(data);
            break;
        case PointerEventType::BeginDrag:
            begin_drag(data);
            break;
        case PointerEventType::Drag:
            drag(data);
            break;
        case PointerEventType::EndDrag:
            end_drag(data);
            break;
        default:
            break;
    }
}

// The control may miss the Exit or Up that would clear these flags, so it starts from Normal when
// enabled again.
void Control::on_disable() {
    pressed_ = false;
    hovered_ = false;
}

// ---- Button ------------------------------------------------------------------------------

Image* Button::image() const {
    // The cast gives null both for no widget and for a widget that is not an Image, and the
    // button's own Image is then used.
    if (auto* image = dynamic_cast<Image*>(target_widget())) return image;
    return object().get_component<Image>();
}

SpritePtr Button::sprite() const {
    Image* i = image();
    return i ? i->sprite() : nullptr;
}

void Button::set_sprite(SpritePtr sprite) {
    if (Image* i = image()) {
        i->set_sprite(std::move(sprite));
    } else {
        // With no Image to be found, one is added to the button's object so that the sprite is not
        // lost.
        object().add_component<Image>().set_sprite(std::move(sprite));
    }
}

std::string Button::sprite_name() const {
    Image* i = image();
    return i ? i->sprite_name() : std::string();
}

void Button::pointer_click(const PointerEventData&) {
    on_click.raise();
}

// ---- InputField --------------------------------------------------------------------------

namespace {

// Byte length of the UTF-8 sequence starting with this byte (1 for a stray byte).
std::size_t sequence_length(unsigned char b) {
    if (b < 0x80) return 1;
    // The leading bits give the length: 110 (6) starts two bytes, 1110 (14) three, 11110 (30)
    // four. The byte 0xC3 shifted right by 5 is 6, so two bytes.
    if ((b >> 5) == 6) return 2;
    if ((b >> 4) == 14) return 3;
    if ((b >> 3) == 30) return 4;
    return 1;
}

}  // namespace

// Walks the text by whole characters, so neither the digit filter nor the limit can split a
// sequence. Dropped characters do not count toward the limit.
std::string InputField::filtered(std::string_view text) const {
    std::string out;
    int characters = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // A sequence cut off by the end of the text is taken as the bytes that are left.
        std::size_t len =
            std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
        std::string_view ch = text.substr(i, len);
        i += len;
        if (content_type_ == InputContentType::Digits &&
            !(len == 1 && ch[0] >= '0' && ch[0] <= '9'))
            continue;
        if (ch == "\n" || ch == "\r") continue;  // one line only
        // The limit counts characters, not bytes: with a limit of 2, "éab" becomes "éa", which is
        // three bytes. A limit of 0 means none.
        if (character_limit_ > 0 && characters >= character_limit_) break;
        out += ch;
        ++characters;
    }
    return out;
}

// The text is stored and shown before handlers run, so they see the new state. The comparison uses
// the filtered text, so adding a letter to a Digits field raises nothing.
void InputField::set_text(std::string_view text) {
    std::string next = filtered(text);
    bool changed = next != text_;
    text_ = std::move(next);
    refresh_display();
    if (changed) on_value_changed.raise(text_);
}

void InputField::set_content_type(InputContentType type) {
    content_type_ = type;
    // Filters the present text again under the new rule, which can shorten it and raise
    // on_value_changed. Passing text_ to its own setter works because filtered builds a separate
    // string first.
    set_text(text_);
}

void InputField::set_character_limit(int limit) {
    // Negative limits become 0, which filtered reads as no limit.
    character_limit_ = std::max(0, limit);
    set_text(text_);
}

void InputField::set_text_component(Text* text) {
    text_component_ = text;
    refresh_display();
}

void InputField::set_placeholder(Text* text) {
    placeholder_ = text;
    refresh_display();
}

void InputField::refresh_display() {
    if (Text* t = text_component_.get()) t->set_text(text_);
    // The placeholder's whole object is switched, on while the text is empty and off otherwise.
    if (Text* p = placeholder_.get()) p->object().set_active(text_.empty());
}

void InputField::focus() {
    if (focused_ || !is_interactable()) return;
    focused_ = true;
    UiSystem::of(world()).set_focused_field(this);
}

void InputField::append(std::string_view utf8) {
    set_text(text_ + std::string(utf8));
}

void InputField::backspace() {
    if (text_.empty()) return;
    // Steps back over continuation bytes, whose top bits are 10, to the start of the last
    // character. For "aé" (61 C3 A9) the cut goes from 2 to 1 and leaves "a".
    std::size_t cut = text_.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text_[cut]) >> 6) == 2) --cut;
    set_text(std::string_view(text_).substr(0, cut));
}

// on_submit comes before on_end_edit, and is raised even when the field has no focus, in which
// case end_edit does nothing.
void InputField::submit() {
    on_submit.raise(text_);
    end_edit();
}

void InputField::end_edit() {
    if (!focused_) return;
    // Cleared before anything else is called, so a nested call to end_edit returns at once and
    // on_end_edit is raised once per edit.
    focused_ = false;
    UiSystem& ui = UiSystem::of(world());
    // Focus is given up only if this field still holds it, so another field that has taken it
    // keeps it.
    if (ui.focused_field() == this) ui.set_focused_field(nullptr);
    on_end_edit.raise(text_);
}

void InputField::pointer_click(const PointerEventData&) {
    focus();
}

void InputField::on_disable() {
    Control::on_disable();
    // Disabling a focused field ends its edit and raises on_end_edit with the text as it stands.
    end_edit();
}

// ---- Slider ------------------------------------------------------------------------------

float Slider::constrained(float value) const {
    // The limits may be given in reverse, but std::clamp needs the lower one first.
    float lo = std::min(min_, max_);
    float hi = std::max(min_, max_);
    value = std::clamp(value, lo, hi);
    if (whole_numbers_) value = std::round(value);
    return value;
}

// All value changes end here. NaN is dropped because it would pass through the clamp and never
// equal the stored value. The visuals are refreshed even when the value is the same, since a new
// range moves its place on the track.
void Slider::apply(float value, bool notify) {
    if (std::isnan(value)) return;
    float next = constrained(value);
    bool changed = next != value_;
    value_ = next;
    refresh_visuals();
    if (changed && notify) on_value_changed.raise(value_);
}

void Slider::set_value(float value) {
    apply(value, true);
}

void Slider::set_value_without_notify(float value) {
    apply(value, false);
}

void Slider::set_range(float min, float max) {
    if (std::isnan(min) || std::isnan(max)) return;
    min_ = min;
    max_ = max;
    // Applies the old value to the new range: 8 in a range cut to 0..5 becomes 5 and raises
    // on_value_changed.
    apply(value_, true);
}

void Slider::set_whole_numbers(bool on) {
    whole_numbers_ = on;
    apply(value_, true);
}

float Slider::normalized_value() const {
    // An empty range would divide by zero, so it reads as the start.
    if (max_ == min_) return 0;
    // Reversed limits work too: from 10 down to 0, a value of 2.5 gives -7.5 / -10, or 0.75.
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::set_normalized_value(float t) {
    if (std::isnan(t)) return;
    // In a range of 20 to 60, 0.25 gives 30. With whole numbers on, apply then rounds the result.
    set_value(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::set_fill_rect(RectTransform* rect) {
    fill_rect_ = rect;
    refresh_visuals();
}

void Slider::set_handle_rect(RectTransform* rect) {
    handle_rect_ = rect;
    refresh_visuals();
}

void Slider::refresh_visuals() {
    float t = normalized_value();
    if (RectTransform* fill = fill_rect_.get()) {
        // Moves just the right-hand anchor, so the fill stretches from its left anchor to the
        // value.
        fill->set_anchor_max({t, fill->anchor_max().y});
    }
    if (RectTransform* handle = handle_rect_.get()) {
        // Both x anchors get the same fraction, so the handle moves along without being stretched;
        // its vertical anchors are kept.
        handle->set_anchors({t, handle->anchor_min().y}, {t, handle->anchor_max().y});
    }
}

// Maps the pointer's x across the slider's own rectangle on screen. With a left edge at 100 and a
// width of 200, a pointer at 150 gives 0.25; beyond either edge the fraction is clamped.
void Slider::set_from_pointer(Vec2 screen) {
    Rect r = ui_layout::to_screen(ui_layout::frame_of(object()));
    // A rectangle without width has no fraction to compute, so the value stays as it is.
    if (r.width <= 0) return;
    set_normalized_value((screen.x - r.x) / r.width);
}

// A press anywhere on the slider jumps straight to that point, without the handle having to be
// grabbed first.
void Slider::pointer_down(const PointerEventData& data) {
    set_from_pointer(data.position);
}

void Slider::drag(const PointerEventData& data) {
    set_from_pointer(data.position);
}

}  // namespace tg
