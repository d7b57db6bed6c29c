#pragma once
// The UI toolkit: canvases scaled from a reference resolution, rect transforms, widgets
// (images, raw images, texts), controls (buttons, input fields, sliders), canvas groups and
// pointer events.
//
// Coordinates: screen pixels with the origin at the bottom-left corner and y up. Canvas units
// are pixels of the canvas' reference resolution (1920 x 1080 unless changed), scaled to the
// screen.
//
// Draw order is hierarchy order: a parent is drawn before its children and later siblings are
// drawn on top of earlier ones; canvases are ordered by sort order (ties: later roots on top).
// A pointer press goes to the topmost raycast-target widget under it whose canvas groups block
// raycasts, and from there up the parents to the first component that takes that event.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/event.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/world.h"

namespace tg {

class Canvas;
class Font;
class UiSystem;

// An axis-aligned rectangle: (x, y) is its minimum corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    float x_max() const { return x + width; }
    float y_max() const { return y + height; }
    // Edges count as inside.
    bool contains(Vec2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    bool operator==(const Rect&) const = default;
};

// Where a UI object sits inside its parent's rectangle: anchors are fractions of the parent's
// rectangle, the anchored position is the pivot's offset from the anchor reference point, and
// the size delta is what the rectangle adds to the span of the anchors. Local scale is the
// object's transform scale (x and y) and scales about the pivot, children included.
class RectTransform : public Component {
  public:
    Vec2 anchor_min() const { return anchor_min_; }
    void set_anchor_min(Vec2 v) { anchor_min_ = v; }
    Vec2 anchor_max() const { return anchor_max_; }
    void set_anchor_max(Vec2 v) { anchor_max_ = v; }
    void set_anchors(Vec2 min, Vec2 max) {
        anchor_min_ = min;
        anchor_max_ = max;
    }
    Vec2 pivot() const { return pivot_; }
    void set_pivot(Vec2 v) { pivot_ = v; }
    Vec2 anchored_position() const { return anchored_position_; }
    void set_anchored_position(Vec2 v) { anchored_position_ = v; }
    Vec2 size_delta() const { return size_delta_; }
    void set_size_delta(Vec2 v) { size_delta_ = v; }
    Vec2 local_scale() const;
    void set_local_scale(Vec2 s);

    // Fills the parent: anchors 0..1, no offset, no size delta.
    void stretch();
    // Anchors and pivot at the centre, with this size and position.
    void place(Vec2 anchored_position, Vec2 size);
    // Sets the size delta so that the rectangle gets this size under the current anchors.
    void set_size(Vec2 size);

    // The rectangle in its own units, relative to the pivot (before local scale).
    Rect rect() const;
    Vec2 size() const { return rect().size(); }
    // The rectangle on screen, in pixels.
    Rect screen_rect() const;
    // Screen pixels per own unit (canvas scale times the local scales above and here).
    Vec2 screen_scale() const;
    // A screen point in own units, relative to the pivot.
    Vec2 screen_to_local(Vec2 screen) const;
    // The root canvas this rectangle belongs to, if any.
    Canvas* canvas() const;

  private:
    Vec2 anchor_min_{0.5f, 0.5f};
    Vec2 anchor_max_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchored_position_{};
    Vec2 size_delta_{100, 100};
};

// The root of a UI tree: maps its reference resolution onto the screen. The scale blends the
// width and height ratios (0: match width, 1: match height) on a logarithmic scale, so a screen
// of the reference aspect ratio gets exactly screen / reference.
class Canvas : public Component {
  public:
    Vec2 reference_resolution() const { return reference_resolution_; }
    void set_reference_resolution(Vec2 r) { reference_resolution_ = r; }
    float match_width_or_height() const { return match_; }
    void set_match_width_or_height(float m) { match_ = m; }
    int sort_order() const { return sort_order_; }
    void set_sort_order(int order) { sort_order_ = order; }

    // Screen pixels per canvas unit.
    float scale_factor() const;
    // The canvas' size in canvas units (the screen divided by the scale factor).
    Vec2 size() const;
    Rect rect() const { return {0, 0, size().x, size().y}; }
    // A canvas nested in another canvas is laid out as a plain rectangle of the outer one.
    bool is_root() const;

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    Vec2 reference_resolution_{1920, 1080};
    float match_ = 0.5f;
    int sort_order_ = 0;
};

// Alpha, interactable and raycast blocking for an object and everything under it. Groups
// cascade: alphas multiply and a false flag wins, up to a group that ignores its parents.
class CanvasGroup : public Component {
  public:
    float alpha() const { return alpha_; }
    void set_alpha(float a) { alpha_ = std::clamp(a, 0.0f, 1.0f); }
    bool interactable() const { return interactable_; }
    void set_interactable(bool on) { interactable_ = on; }
    bool blocks_raycasts() const { return blocks_raycasts_; }
    void set_blocks_raycasts(bool on) { blocks_raycasts_ = on; }
    bool ignore_parent_groups() const { return ignore_parent_groups_; }
    void set_ignore_parent_groups(bool on) { ignore_parent_groups_ = on; }

  private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocks_raycasts_ = true;
    bool ignore_parent_groups_ = false;
};

// The combined effect of the enabled canvas groups on an object and its parents.
struct GroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocks_raycasts = true;
};
GroupState group_state(const Object& object);

// Anything drawn on a canvas: a colour and whether it takes pointer hits.
class Widget : public Component {
  public:
    Color color() const { return color_; }
    void set_color(Color c) { color_ = c; }
    float alpha() const { return color_.a; }
    void set_alpha(float a) { color_.a = a; }
    bool raycast_target() const { return raycast_target_; }
    void set_raycast_target(bool on) { raycast_target_ = on; }

    // The object's rect transform (added when missing).
    RectTransform& rect_transform();
    Rect screen_rect() const;

  private:
    Color color_ = Color::white();
    bool raycast_target_ = true;
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Widget {
  public:
    const SpritePtr& sprite() const { return sprite_; }
    void set_sprite(SpritePtr s) { sprite_ = std::move(s); }
    // The sprite's name, or empty without one.
    std::string sprite_name() const { return sprite_ ? sprite_->name : std::string(); }
    ImageType type() const { return type_; }
    void set_type(ImageType t) { type_ = t; }
    FillMethod fill_method() const { return fill_method_; }
    void set_fill_method(FillMethod m) { fill_method_ = m; }
    // 0..1; what a filled image shows of itself. Values outside are clamped, NaN is ignored.
    float fill_amount() const { return fill_amount_; }
    void set_fill_amount(float amount);
    bool preserve_aspect() const { return preserve_aspect_; }
    void set_preserve_aspect(bool on) { preserve_aspect_ = on; }

  private:
    SpritePtr sprite_;
    ImageType type_ = ImageType::Simple;
    FillMethod fill_method_ = FillMethod::Horizontal;
    float fill_amount_ = 1;
    bool preserve_aspect_ = false;
};

// A texture drawn as it is (the minimap camera's picture, for example).
class RawImage : public Widget {
  public:
    const TexturePtr& texture() const { return texture_; }
    void set_texture(TexturePtr t) { texture_ = std::move(t); }
    // The part of the texture shown, in texture fractions.
    Rect uv_rect() const { return uv_rect_; }
    void set_uv_rect(Rect r) { uv_rect_ = r; }

  private:
    TexturePtr texture_;
    Rect uv_rect_{0, 0, 1, 1};
};

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
// What happens to lines below the rectangle: drawn anyway, cut, or cut with "..." at the end.
enum class TextOverflow { Overflow, Truncate, Ellipsis };

struct TextLine {
    std::string text;
    float width = 0;  // in canvas units at the text's font size
    Vec2 origin;      // left end of the baseline, in the text's own units relative to the pivot
};

// The text laid out in its rectangle.
struct TextLayout {
    std::vector<TextLine> lines;  // the lines shown (after truncation)
    int total_lines = 0;          // lines before truncation
    float line_height = 0;
    float ascent = 0;
    float descent = 0;  // negative, below the baseline
    float width = 0;    // widest line
    float height = 0;   // height of all lines, shown or not
};

// A text in DejaVu Sans (the game's font), measured with the font's real metrics.
class Text : public Widget {
  public:
    const std::string& text() const { return text_; }
    void set_text(std::string_view text);
    float font_size() const { return font_size_; }
    void set_font_size(float size);
    TextAlignment alignment() const { return alignment_; }
    void set_alignment(TextAlignment a) { alignment_ = a; }
    bool word_wrap() const { return word_wrap_; }
    void set_word_wrap(bool on);
    TextOverflow overflow() const { return overflow_; }
    void set_overflow(TextOverflow mode) { overflow_ = mode; }
    // Multiplies the font's line height.
    float line_spacing() const { return line_spacing_; }
    void set_line_spacing(float spacing);

    // The width of the widest line when nothing wraps.
    float preferred_width() const;
    // The height of every line, wrapped at the current width of the rectangle when word wrap
    // is on.
    float preferred_height() const;
    const TextLayout& layout() const;

  private:
    std::string text_;
    float font_size_ = 36;
    TextAlignment alignment_ = TextAlignment::UpperLeft;
    bool word_wrap_ = false;
    TextOverflow overflow_ = TextOverflow::Overflow;
    float line_spacing_ = 1;

    struct LayoutCache {
        std::string text;
        float font_size = 0;
        float width = -1;
        float height = -1;
        bool word_wrap = false;
        TextOverflow overflow = TextOverflow::Overflow;
        float line_spacing = 0;
        TextAlignment alignment = TextAlignment::UpperLeft;
        Vec2 pivot;
        TextLayout layout;
        bool valid = false;
    };
    mutable LayoutCache cache_;
};

// ---- pointer events -------------------------------------------------------------------

enum class PointerEventType { Enter, Exit, Down, Up, Click, BeginDrag, Drag, EndDrag };
const char* to_string(PointerEventType type);

struct PointerEventData {
    int pointer_id = 0;
    Vec2 position;        // screen pixels
    Vec2 delta;           // since the previous event of this pointer
    Vec2 press_position;  // where the pointer went down
    bool dragging = false;
    Object* hit = nullptr;  // the widget's object under the pointer (valid during the call)
};

// Mixed into components that take pointer events. The dispatcher walks up from the widget hit
// to the first object with an enabled component that receives() the event type.
class PointerReceiver {
  public:
    virtual ~PointerReceiver() = default;
    virtual bool receives(PointerEventType type) const = 0;
    virtual void on_pointer_event(PointerEventType type, const PointerEventData& data) = 0;
};

// Callbacks for pointer events set on an object; entries of the same type all run, in order.
class PointerEventTrigger : public Component, public PointerReceiver {
  public:
    struct Entry {
        PointerEventType type;
        Event<const PointerEventData&> callback;
    };

    // Appends an empty entry of this type; add callbacks to it.
    Entry& add_entry(PointerEventType type);
    // Appends an entry with one callback.
    Entry& add(PointerEventType type, std::function<void(const PointerEventData&)> callback);
    std::size_t entry_count() const { return entries_.size(); }
    std::size_t entry_count(PointerEventType type) const;
    void clear_entries() { entries_.clear(); }

    bool receives(PointerEventType type) const override;
    void on_pointer_event(PointerEventType type, const PointerEventData& data) override;

  private:
    std::vector<std::shared_ptr<Entry>> entries_;
};

// ---- controls -------------------------------------------------------------------------

// The tints a control gives its target widget in each state.
struct ColorTransition {
    Color normal = Color::white();
    Color highlighted = Color::rgba8(245, 245, 245);
    Color pressed = Color::rgba8(200, 200, 200);
    Color selected = Color::rgba8(245, 245, 245);
    Color disabled = Color::rgba8(200, 200, 200, 128);
};

enum class ControlState { Normal, Highlighted, Pressed, Disabled };

// What buttons, input fields and sliders share: the interactable switch and the state tint of
// a target widget (by default the widget on the control's own object).
class Control : public Component, public PointerReceiver {
  public:
    bool interactable() const { return interactable_; }
    void set_interactable(bool on) { interactable_ = on; }
    // Active, enabled, interactable, and not made non-interactable by a canvas group.
    bool is_interactable() const;

    Widget* target_widget() const;
    void set_target_widget(Widget* widget) { target_ = widget; }
    const ColorTransition& colors() const { return colors_; }
    void set_colors(const ColorTransition& colors) { colors_ = colors; }
    bool tints() const { return tints_; }
    void set_tints(bool on) { tints_ = on; }
    ControlState state() const;
    // The tint for the current state (multiplied with the target widget's colour when drawn).
    Color tint() const;

    bool receives(PointerEventType type) const override;
    void on_pointer_event(PointerEventType type, const PointerEventData& data) override;

  protected:
    virtual void pointer_down(const PointerEventData&) {}
    virtual void pointer_up(const PointerEventData&) {}
    virtual void pointer_click(const PointerEventData&) {}
    virtual void begin_drag(const PointerEventData&) {}
    virtual void drag(const PointerEventData&) {}
    virtual void end_drag(const PointerEventData&) {}
    virtual bool takes_drags() const { return false; }
    void on_disable() override;

  private:
    bool interactable_ = true;
    bool tints_ = true;
    bool pressed_ = false;
    bool hovered_ = false;
    Ref<Widget> target_;
    ColorTransition colors_;
};

class Button : public Control {
  public:
    // Raised by a click (press and release over the button) while it is interactable.
    Event<> on_click;

    // The image that shows the button (the target widget, else the image on its object).
    Image* image() const;
    SpritePtr sprite() const;
    void set_sprite(SpritePtr sprite);
    std::string sprite_name() const;

  protected:
    void pointer_click(const PointerEventData&) override;
};

enum class InputContentType { Standard, Digits };

// A one-line text entry. Its text is shown by `text_component`, or by `placeholder` while empty.
class InputField : public Control {
  public:
    const std::string& text() const { return text_; }
    // Keeps only what the content type allows, up to the character limit (in characters).
    void set_text(std::string_view text);
    InputContentType content_type() const { return content_type_; }
    void set_content_type(InputContentType type);
    int character_limit() const { return character_limit_; }
    void set_character_limit(int limit);  // 0: no limit

    Text* text_component() const { return text_component_.get(); }
    void set_text_component(Text* text);
    Text* placeholder() const { return placeholder_.get(); }
    void set_placeholder(Text* text);

    // Editing: a click focuses the field; typing goes to the focused field.
    bool focused() const { return focused_; }
    void focus();
    void append(std::string_view utf8);
    void backspace();
    // Enter: raises on_submit, then ends the edit.
    void submit();
    // Leaving the field: raises on_end_edit once per edit.
    void end_edit();

    Event<const std::string&> on_value_changed;
    Event<const std::string&> on_submit;
    Event<const std::string&> on_end_edit;

  protected:
    void pointer_click(const PointerEventData&) override;
    void on_disable() override;

  private:
    std::string filtered(std::string_view text) const;
    void refresh_display();

    std::string text_;
    InputContentType content_type_ = InputContentType::Standard;
    int character_limit_ = 0;
    Ref<Text> text_component_;
    Ref<Text> placeholder_;
    bool focused_ = false;
};

// A value between a minimum and a maximum, set by code or by pressing and dragging along the
// slider from left to right. The fill rectangle's right anchor and the handle's anchors follow
// the value.
class Slider : public Control {
  public:
    float value() const { return value_; }
    // Clamps (and rounds with whole numbers); raises on_value_changed when the value changes.
    void set_value(float value);
    void set_value_without_notify(float value);
    float min_value() const { return min_; }
    float max_value() const { return max_; }
    void set_range(float min, float max);
    bool whole_numbers() const { return whole_numbers_; }
    void set_whole_numbers(bool on);
    float normalized_value() const;
    void set_normalized_value(float t);

    RectTransform* fill_rect() const { return fill_rect_.get(); }
    void set_fill_rect(RectTransform* rect);
    RectTransform* handle_rect() const { return handle_rect_.get(); }
    void set_handle_rect(RectTransform* rect);

    Event<float> on_value_changed;

  protected:
    void pointer_down(const PointerEventData&) override;
    void drag(const PointerEventData&) override;
    bool takes_drags() const override { return true; }

  private:
    float constrained(float value) const;
    void apply(float value, bool notify);
    void set_from_pointer(Vec2 screen);
    void refresh_visuals();

    float value_ = 0;
    float min_ = 0;
    float max_ = 1;
    bool whole_numbers_ = false;
    Ref<RectTransform> fill_rect_;
    Ref<RectTransform> handle_rect_;
};

// ---- fonts ----------------------------------------------------------------------------

// A TrueType font's metrics, for measuring text. Sizes are font sizes in canvas units.
class Font {
  public:
    // Loads a .ttf file; on failure returns null and says why in `error`.
    static std::shared_ptr<const Font> load(const std::filesystem::path& file, std::string& error);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return name_; }
    // The file's bytes (a renderer rasterises glyphs from them).
    const std::vector<unsigned char>& file_data() const;
    float ascent(float size) const;
    float descent(float size) const;  // negative
    float line_gap(float size) const;
    float line_height(float size) const { return ascent(size) - descent(size) + line_gap(size); }
    // Width of a UTF-8 text on one line, kerning included.
    float measure(std::string_view utf8, float size) const;
    // Advance of one character, with the kerning towards the next one (0: none).
    float advance(char32_t c, char32_t next, float size) const;
    float glyph_advance(char32_t c, float size) const;
    float kerning(char32_t left, char32_t right, float size) const;

  private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl, std::string name);
    std::unique_ptr<Impl> impl_;
    std::string name_;
};

// Breaks a text into lines: at '\n', and, with a width limit, at spaces (a word longer than the
// limit is broken between characters). Returns each line with its width.
std::vector<TextLine> break_lines(const Font& font, std::string_view utf8, float size,
                                  std::optional<float> max_width);

// ---- the UI system --------------------------------------------------------------------

enum class PointerAction { Down, Move, Up };

// The UI's engine side: the screen size, the font, hit-testing and pointer dispatch. Pointer
// input is queued by the window backend or the script driver and dispatched in the frame's
// platform-events phase.
class UiSystem : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::ui;
    static constexpr Vec2 kHeadlessScreen{1280, 720};
    static constexpr float kDragThreshold = 10;  // pixels before a press becomes a drag

    // This world's UI system (created on first use).
    static UiSystem& of(World& world);

    explicit UiSystem(World& world);
    ~UiSystem() override;

    Vec2 screen_size() const { return screen_size_; }
    void set_screen_size(Vec2 size);

    // The game's font (data/fonts/DejaVuSans.ttf). Throws std::runtime_error with a clear
    // message when the file is missing or unreadable.
    const Font& font();
    static std::filesystem::path font_path();

    // Pointer input, dispatched at the next platform-events phase.
    void queue_pointer(PointerAction action, Vec2 screen, int pointer_id = 0);
    // Typing into the focused input field.
    void queue_text(std::string utf8);
    void queue_backspace();
    void queue_submit();
    // Sets a field's text and submits it (the script driver's `type`).
    void queue_type(InputField& field, std::string text);

    // The topmost raycast-target widget under a screen point, or null.
    Widget* raycast(Vec2 screen) const;
    // The first object from `from` up its parents with an enabled component receiving `type`.
    static Object* receiver_for(Object* from, PointerEventType type);
    // Every widget of every active canvas, back to front, with its effective alpha.
    void visit_draw_order(const std::function<void(Widget&, float alpha)>& visit) const;
    std::vector<Canvas*> canvases_front_to_back() const;

    InputField* focused_field() const { return focused_.get(); }
    void set_focused_field(InputField* field);

    void begin_frame(World& world) override;
    void component_destroyed(Component& component) override;

  private:
    // Canvases file themselves in and out as they are enabled and disabled.
    friend class Canvas;
    void canvas_enabled(Canvas& canvas);
    void canvas_disabled(Canvas& canvas);

    struct QueuedEvent {
        enum class Kind { Pointer, Text, Backspace, Submit, Type } kind = Kind::Pointer;
        PointerAction action = PointerAction::Down;
        int pointer_id = 0;
        Vec2 position;
        std::string text;
        Ref<InputField> field;
    };
    struct PointerState {
        Vec2 position;
        Vec2 press_position;
        bool pressed = false;
        bool dragging = false;
        Ref<Object> down_target;
        Ref<Object> click_target;
        Ref<Object> drag_target;
        Ref<Object> hovered;
    };
    void dispatch(const QueuedEvent& event);
    void pointer_down(int id, Vec2 position);
    void pointer_move(int id, Vec2 position);
    void pointer_up(int id, Vec2 position);
    void update_hover(PointerState& state, Object* hit, const PointerEventData& data);

    World& world_;
    Input& input_;
    Vec2 screen_size_ = kHeadlessScreen;
    std::shared_ptr<const Font> font_;
    std::vector<QueuedEvent> queue_;
    std::map<int, PointerState> pointers_;
    std::vector<Ref<Canvas>> canvases_;
    Ref<InputField> focused_;
};

}  // namespace tg
