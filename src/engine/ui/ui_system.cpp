// The UI system: hit-testing in draw order and pointer dispatch in the platform-events phase.
#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include "engine/ui/layout.h"
#include "platform/data_dir.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace tg {

using ui_layout::Frame;

// Looks the system up first and adds it only when the world has none, so callers need no set-up
// step and later calls get the same instance.
UiSystem& UiSystem::of(World& world) {
    if (auto* ui = world.system<UiSystem>()) return *ui;
    return world.add_system<UiSystem>(world);
}

// The input state comes first in the frame (and must exist before a frame dispatches
// pointer events, which update it).
UiSystem::UiSystem(World& world) : world_(world), input_(Input::of(world)) {}

UiSystem::~UiSystem() = default;

void UiSystem::set_screen_size(Vec2 size) {
    // Written as "not greater than zero" so that NaN is turned away along with zero and negative
    // sizes; the last good size then stays in force.
    if (!(size.x > 0) || !(size.y > 0)) return;
    screen_size_ = size;
}

std::filesystem::path UiSystem::font_path() {
    return tg::data_dir() / "fonts" / "DejaVuSans.ttf";
}

// Loads the font on the first call and keeps it for later ones. A failed load throws and leaves
// font_ empty, so the next call tries the file again.
const Font& UiSystem::font() {
    if (!font_) {
        std::string error;
        font_ = Font::load(font_path(), error);
        if (!font_) {
            throw std::runtime_error("the game's font is missing: " + error +
                                     " (it belongs in data/fonts/)");
        }
    }
    return *font_;
}

// ---- queue -------------------------------------------------------------------------------

void UiSystem::queue_pointer(PointerAction action, Vec2 screen, int pointer_id) {
    // Nothing is handled here. The event waits in queue_ with text, backspace and submit events,
    // in the order they were queued, until begin_frame dispatches it.
    QueuedEvent e;
    e.kind = QueuedEvent::Kind::Pointer;
    e.action = action;
    e.pointer_id = pointer_id;
    e.position = screen;
    queue_.push_back(std::move(e));
}

void UiSystem::queue_text(std::string utf8) {
    QueuedEvent e;
    e.kind = QueuedEvent::Kind::Text;
    e.text = std::move(utf8);
    queue_.push_back(std::move(e));
}

void UiSystem::queue_backspace() {
    QueuedEvent e;
    e.kind = QueuedEvent::Kind::Backspace;
    queue_.push_back(std::move(e));
}

void UiSystem::queue_submit() {
    QueuedEvent e;
    e.kind = QueuedEvent::Kind::Submit;
    queue_.push_back(std::move(e));
}

void UiSystem::queue_type(InputField& field, std::string text) {
    QueuedEvent e;
    e.kind = QueuedEvent::Kind::Type;
    // The field may be gone by the time the event is dispatched, so dispatch asks for it again and
    // drops the event when it gets null.
    e.field = &field;
    e.text = std::move(text);
    queue_.push_back(std::move(e));
}

void UiSystem::begin_frame(World&) {
    // The queue is emptied before the first dispatch. A handler that queues another event then
    // adds to the fresh queue, for the next begin_frame, and cannot disturb the vector being
    // looped over.
    auto events = std::move(queue_);
    queue_.clear();
    for (const QueuedEvent& e : events) dispatch(e);
}

void UiSystem::dispatch(const QueuedEvent& e) {
    using Kind = QueuedEvent::Kind;
    // Read anew for each event, so a press that moves the focus decides where text queued after it
    // goes, even within one frame. With no focused field, or one that is not interactable, text,
    // backspace and submit are dropped.
    InputField* focused = focused_.get();
    switch (e.kind) {
        case Kind::Pointer:
            if (e.action == PointerAction::Down) pointer_down(e.pointer_id, e.position);
            if (e.action == PointerAction::Move) pointer_move(e.pointer_id, e.position);
            if (e.action == PointerAction::Up) pointer_up(e.pointer_id, e.position);
            break;
        case Kind::Text:
            if (focused && focused->is_interactable()) focused->append(e.text);
            break;
        case Kind::Backspace:
            if (focused && focused->is_interactable()) focused->backspace();
            break;
        case Kind::Submit:
            if (focused && focused->is_interactable()) focused->submit();
            break;
        case Kind::Type:
            // Type carries its own field and so does not depend on the focus before it. It takes
            // the focus, sets the text and submits, in that order, as one event.
            if (InputField* field = e.field.get(); field && field->is_interactable()) {
                field->focus();
                field->set_text(e.text);
                field->submit();
            }
            break;
    }
}

void UiSystem::set_focused_field(InputField* field) {
    InputField* old = focused_.get();
    // The new focus is stored before the old field ends its edit, so code run by end_edit already
    // sees the new state. Focusing the same field again does not end its edit, and null just
    // clears the focus.
    focused_ = field;
    if (old && old != field) old->end_edit();
}

// ---- canvases ----------------------------------------------------------------------------

void UiSystem::canvas_enabled(Canvas& canvas) {
    for (auto& c : canvases_) {
        // A canvas enabled twice must stay listed once, or visit_draw_order would visit its
        // widgets twice.
        if (c.get() == &canvas) return;
    }
    canvases_.emplace_back(&canvas);
}

void UiSystem::canvas_disabled(Canvas& canvas) {
    // References whose canvas is gone are swept out in the same pass.
    std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.get() == &canvas; });
}

void UiSystem::component_destroyed(Component& component) {
    if (auto* canvas = dynamic_cast<Canvas*>(&component)) canvas_disabled(*canvas);
}

namespace {

// Where an object sits in the world's tree, for ordering canvases of equal sort order.
std::vector<std::size_t> tree_position(const Object& object, const std::vector<Object*>& roots) {
    // The path holds the child index at each level, root first: the third child of the first child
    // of the second root gives {1, 0, 2}. An object whose top is not in roots gets roots.size() as
    // its first index and so sorts after every listed root.
    std::vector<std::size_t> path;
    const Object* o = &object;
    while (const Object* p = o->parent()) {
        std::size_t index = 0;
        for (; index < p->child_count() && &p->child(index) != o; ++index) {
        }
        path.push_back(index);
        o = p;
    }
    path.push_back(
        static_cast<std::size_t>(std::find(roots.begin(), roots.end(), o) - roots.begin()));
    // The walk goes from the object up to its root, so the path is turned round; comparing two
    // paths then decides at the highest level where they differ.
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

std::vector<Canvas*> UiSystem::canvases_front_to_back() const {
    struct Entry {
        Canvas* canvas;
        std::vector<std::size_t> position;
    };
    std::vector<Entry> entries;
    std::vector<Object*> roots;
    for (const auto& ref : canvases_) {
        Canvas* c = ref.get();
        // A canvas that is not a root is skipped because the walk from its root canvas reaches its
        // widgets; listing it as well would handle them twice.
        if (!c || !c->is_active_and_enabled() || !c->is_root()) continue;
        // The world's roots are fetched only once a canvas has qualified, and then kept for the
        // rest of the loop.
        if (roots.empty()) roots = world_.roots();
        entries.push_back({c, tree_position(c->object(), roots)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.canvas->sort_order() != b.canvas->sort_order())
            return a.canvas->sort_order() > b.canvas->sort_order();
        // On equal sort order the later place in the tree is in front: {0, 2} comes before {0, 1},
        // and {0, 1} comes before its own ancestor {0}.
        return a.position > b.position;
    });
    std::vector<Canvas*> out;
    out.reserve(entries.size());
    for (auto& e : entries) out.push_back(e.canvas);
    return out;
}

// ---- hit-testing -------------------------------------------------------------------------

namespace {

// The group state handed down the tree. The defaults are the state with no group above: fully
// opaque and open to hits.
struct Cascade {
    float alpha = 1;
    bool blocks = true;
};

// Folds one group into the inherited state. Under an inherited alpha of 0.5, a group of 0.5 gives
// 0.25; if it ignores its parents it gives 0.5, and only its own blocks flag counts. A disabled
// group changes nothing.
Cascade apply_group(const CanvasGroup& g, Cascade c) {
    if (!g.is_active_and_enabled()) return c;
    if (g.ignore_parent_groups()) c = Cascade{};
    c.alpha *= g.alpha();
    c.blocks = c.blocks && g.blocks_raycasts();
    return c;
}

// What an object contributes to the UI, found in one pass over its components.
struct UiParts {
    const RectTransform* rect = nullptr;
    const Canvas* canvas = nullptr;
    Cascade cascade;
    Widget* hit_widget = nullptr;  // the last raycast target on the object (drawn on top)
};

enum class Kind { Rect, Group, CanvasRoot, Drawn, Other };

// What a component is to the UI. Exact types first (cheap), a cast only for other classes.
Kind kind_of(const Component& c) {
    const std::type_info& t = typeid(c);
    if (t == typeid(RectTransform)) return Kind::Rect;
    if (t == typeid(Image) || t == typeid(Text) || t == typeid(RawImage)) return Kind::Drawn;
    // Named here only to return early; without this line these types would go through all four
    // casts below before ending up as Other as well.
    if (t == typeid(Button) || t == typeid(InputField) || t == typeid(Slider) ||
        t == typeid(PointerEventTrigger)) {
        return Kind::Other;
    }
    if (t == typeid(CanvasGroup)) return Kind::Group;
    if (t == typeid(Canvas)) return Kind::CanvasRoot;
    if (dynamic_cast<const RectTransform*>(&c)) return Kind::Rect;
    if (dynamic_cast<const Widget*>(&c)) return Kind::Drawn;
    if (dynamic_cast<const CanvasGroup*>(&c)) return Kind::Group;
    if (dynamic_cast<const Canvas*>(&c)) return Kind::CanvasRoot;
    return Kind::Other;
}

// Goes through all components before the caller uses the result, so a CanvasGroup also acts on
// widgets that stand before it on the same object.
UiParts parts_of(const Object& o, Cascade cascade) {
    UiParts parts{nullptr, nullptr, cascade, nullptr};
    for (const auto& c : o.components()) {
        Component& component = *c;
        switch (kind_of(component)) {
            case Kind::Rect:
                parts.rect = static_cast<const RectTransform*>(&component);
                break;
            case Kind::Group:
                parts.cascade =
                    apply_group(static_cast<const CanvasGroup&>(component), parts.cascade);
                break;
            case Kind::CanvasRoot:
                parts.canvas = static_cast<const Canvas*>(&component);
                break;
            case Kind::Drawn: {
                auto* w = static_cast<Widget*>(&component);
                // Each later match replaces the earlier one, which leaves the widget drawn last.
                // Widgets that are disabled or not raycast targets never hide one below them.
                if (w->raycast_target() && w->is_active_and_enabled()) parts.hit_widget = w;
                break;
            }
            case Kind::Other:
                break;
        }
    }
    return parts;
}

// Only the canvas a walk starts from takes its frame from canvas_frame. A nested canvas is placed
// by its rect like any child, and an object without a rect passes its parent's frame on unchanged.
Frame frame_for(const UiParts& parts, const Frame& parent, bool is_canvas_root) {
    if (is_canvas_root && parts.canvas) return ui_layout::canvas_frame(*parts.canvas);
    if (parts.rect) return ui_layout::child_frame(parent, *parts.rect);
    return parent;
}

// Reverse draw order: later children first, then the object itself.
Widget* topmost_hit(const Object& o, const Frame& parent, Cascade cascade, Vec2 p, bool root) {
    if (!o.active_in_hierarchy()) return nullptr;
    UiParts parts = parts_of(o, cascade);
    Frame frame = frame_for(parts, parent, root);
    // The index is tested before it is lowered, so the unsigned count runs from the last child to
    // 0 and the loop is skipped when there are none. Children are tried even where the point lies
    // outside this object's own rect.
    for (std::size_t i = o.child_count(); i-- > 0;) {
        if (Widget* w = topmost_hit(o.child(i), frame, parts.cascade, p, false)) return w;
    }
    // Checked after the children, not before: a group further down may ignore its parents and take
    // hits although this object does not.
    if (!parts.cascade.blocks || !parts.hit_widget) return nullptr;
    return ui_layout::to_screen(frame).contains(p) ? parts.hit_widget : nullptr;
}

// The drawing counterpart of topmost_hit: an object's own widgets come before its children, and
// children go in index order. Both must keep to the same order, or clicks would land on something
// other than what is seen on top.
void visit_tree(const Object& o, const Frame& parent, Cascade cascade, bool root,
                const std::function<void(Widget&, float)>& visit) {
    if (!o.active_in_hierarchy()) return;
    UiParts parts = parts_of(o, cascade);
    Frame frame = frame_for(parts, parent, root);
    for (const auto& c : o.components()) {
        auto* w = dynamic_cast<Widget*>(c.get());
        // Group alpha and widget alpha multiply, so 0.5 and 0.8 reach the visitor as 0.4. A widget
        // with an alpha of 0 is still visited.
        if (w && w->is_active_and_enabled()) visit(*w, parts.cascade.alpha * w->alpha());
    }
    for (std::size_t i = 0; i < o.child_count(); ++i) {
        visit_tree(o.child(i), frame, parts.cascade, false, visit);
    }
}

}  // namespace

Widget* UiSystem::raycast(Vec2 screen) const {
    for (Canvas* canvas : canvases_front_to_back()) {
        const Object& root = canvas->object();
        // Groups above the canvas object count too.
        Cascade above;
        // The state is taken from the parent because parts_of applies the canvas object's own
        // group; starting at the object itself would count that group twice.
        if (root.parent()) {
            GroupState g = group_state(*root.parent());
            above = {g.alpha, g.blocks_raycasts};
        }
        if (Widget* w = topmost_hit(root, Frame{}, above, screen, true)) return w;
    }
    return nullptr;
}

void UiSystem::visit_draw_order(const std::function<void(Widget&, float)>& visit) const {
    auto canvases = canvases_front_to_back();
    // Front-to-back order is walked in reverse, so the canvases in front are visited last and
    // cover the others.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        const Object& root = (*it)->object();
        Cascade above;
        if (root.parent()) {
            GroupState g = group_state(*root.parent());
            above = {g.alpha, g.blocks_raycasts};
        }
        visit_tree(root, Frame{}, above, true, visit);
    }
}

// Climbs from the object to its nearest ancestor, itself included, with an enabled component that
// takes this event type. A hit on a label inside a button thus finds the button. A null start
// gives null.
Object* UiSystem::receiver_for(Object* from, PointerEventType type) {
    for (Object* o = from; o; o = o->parent()) {
        for (const auto& c : o->components()) {
            auto* r = dynamic_cast<PointerReceiver*>(c.get());
            if (r && c->is_active_and_enabled() && r->receives(type)) return o;
        }
    }
    return nullptr;
}

// ---- dispatch ----------------------------------------------------------------------------

namespace {

void send(Object* target, PointerEventType type, const PointerEventData& data) {
    if (!target) return;
    // The receivers are gathered as references first, since a handler may add or remove components
    // and so upset a loop over the live list. Each one is checked again just before its call,
    // because an earlier handler may have destroyed or disabled it.
    std::vector<Ref<Component>> receivers;
    for (const auto& c : target->components()) {
        if (dynamic_cast<PointerReceiver*>(c.get())) receivers.emplace_back(c.get());
    }
    for (auto& ref : receivers) {
        Component* c = ref.get();
        if (!c || !c->is_active_and_enabled()) continue;
        auto* r = dynamic_cast<PointerReceiver*>(c);
        if (r->receives(type)) r->on_pointer_event(type, data);
    }
}

Object* hit_object(const UiSystem& ui, Vec2 p) {
    Widget* w = ui.raycast(p);
    return w ? &w->object() : nullptr;
}

// A BeginDrag receiver anywhere up the chain wins over a nearer one that takes only Drag.
Object* drag_receiver(Object* from) {
    if (Object* o = UiSystem::receiver_for(from, PointerEventType::BeginDrag)) return o;
    return UiSystem::receiver_for(from, PointerEventType::Drag);
}

}  // namespace

void UiSystem::update_hover(PointerState& st, Object* hit, const PointerEventData& data) {
    // Compares the objects that take Enter, not the widgets hit, so moving between two children of
    // one button sends neither Exit nor Enter.
    Object* now = receiver_for(hit, PointerEventType::Enter);
    Object* before = st.hovered.get();
    if (now == before) return;
    send(before, PointerEventType::Exit, data);
    st.hovered = now;
    send(now, PointerEventType::Enter, data);
}

void UiSystem::pointer_down(int id, Vec2 position) {
    PointerState& st = pointers_[id];
    // The old press is closed at its last known position, so its target gets its Up before the
    // fields below are overwritten. As the position has not changed, pointer_up makes no extra
    // move.
    if (st.pressed) pointer_up(id, st.position);  // a lost release
    st.position = position;
    st.press_position = position;
    st.pressed = true;
    st.dragging = false;
    input_.note_pointer(position, true);

    Object* hit = hit_object(*this, position);
    PointerEventData data{id, position, {}, position, false, hit};
    update_hover(st, hit, data);
    Object* down = receiver_for(hit, PointerEventType::Down);
    Object* click = receiver_for(hit, PointerEventType::Click);
    // Where nothing takes Down, the click target stands in, so the Up and the drag check in
    // pointer_move still have an object to work with. The targets are fixed here and do not follow
    // the pointer.
    st.down_target = down ? down : click;
    st.click_target = click;
    st.drag_target = drag_receiver(hit);
    send(down, PointerEventType::Down, data);
}

void UiSystem::pointer_move(int id, Vec2 position) {
    PointerState& st = pointers_[id];
    // The delta must be taken before the stored position is overwritten.
    Vec2 delta = position - st.position;
    st.position = position;
    input_.note_pointer(position, st.pressed);
    Object* hit = hit_object(*this, position);
    PointerEventData data{id, position, delta, st.press_position, st.dragging, hit};
    update_hover(st, hit, data);
    if (!st.pressed) return;
    Object* drag = st.drag_target.get();
    // The distance is measured from the press position, not from the last move, so a slow drag
    // made of tiny steps still gets past the threshold.
    if (!st.dragging && drag && (position - st.press_position).length() >= kDragThreshold) {
        st.dragging = true;
        data.dragging = true;
        send(drag, PointerEventType::BeginDrag, data);
        // A drag taken by something else ends the press: no click follows.
        if (st.down_target.get() != drag) {
            send(st.down_target.get(), PointerEventType::Up, data);
            st.down_target.reset();
            st.click_target.reset();
        }
    }
    // The move that starts a drag also sends a first Drag, right after BeginDrag. The target is
    // read again since a handler above may have destroyed it.
    if (st.dragging) send(st.drag_target.get(), PointerEventType::Drag, data);
}

void UiSystem::pointer_up(int id, Vec2 position) {
    PointerState& st = pointers_[id];
    if (!st.pressed) return;
    // A release somewhere new is first played as a move, while the press still counts. Hover is
    // brought up to date, and the jump may itself start a drag, which can cancel the click.
    if (position != st.position) pointer_move(id, position);
    input_.note_pointer(position, false);
    Object* hit = hit_object(*this, position);
    PointerEventData data{id, position, {}, st.press_position, st.dragging, hit};
    Object* pressed = st.down_target.get();
    Object* click = st.click_target.get();
    bool was_dragging = st.dragging;
    Ref<Object> drag = st.drag_target;
    // The press is cleared before any event goes out, so a handler finds the pointer already
    // released; the copies taken above carry the targets through the sends.
    st.pressed = false;
    st.dragging = false;
    st.down_target.reset();
    st.click_target.reset();
    st.drag_target.reset();
    send(pressed, PointerEventType::Up, data);
    // A click needs the release to resolve to the same receiver as the press: pressing one button
    // and letting go over another clicks neither. The order is Up, Click, EndDrag.
    if (click && receiver_for(hit, PointerEventType::Click) == click) {
        send(click, PointerEventType::Click, data);
    }
    if (was_dragging) send(drag.get(), PointerEventType::EndDrag, data);
}

}  // namespace tg
