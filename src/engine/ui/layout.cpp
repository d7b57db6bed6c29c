/*
 * Turns nested UI rectangles into screen pixels and works out the settings that objects inherit
 * from their ancestors. frame_of is the centre: it starts from the bare screen, switches to the
 * canvas frame at the outermost canvas, and passes each RectTransform below through child_frame.
 * The RectTransform queries and Widget::screen_rect read that result, with to_screen making the
 * final pixel rectangle. No frame is stored here, so each query walks the parent chain again and
 * sees the current anchors and screen size. group_state walks the same chain upwards to combine
 * canvas groups.
 */
#include "engine/ui/layout.h"

#include <cmath>
#include <vector>

namespace tg {

namespace ui_layout {

// A negative scale swaps the edges, hence min and abs. With origin 100, x from -50 to 50 and scale
// -2, the edges land at 200 and 0, giving x 0 and width 200.
Rect to_screen(const Frame& f) {
    float x0 = f.origin.x + f.rect.x * f.scale.x;
    float x1 = f.origin.x + f.rect.x_max() * f.scale.x;
    float y0 = f.origin.y + f.rect.y * f.scale.y;
    float y1 = f.origin.y + f.rect.y_max() * f.scale.y;
    return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

Frame screen_frame(Vec2 screen_size) {
    return {{0, 0, screen_size.x, screen_size.y}, {0, 0}, {1, 1}};
}

Frame canvas_frame(const Canvas& canvas) {
    float s = canvas.scale_factor();
    return {canvas.rect(), {0, 0}, {s, s}};
}

// For a parent rect of 800x600 at 0,0 with anchors and pivot at 0.5, size_delta 200x50 and
// anchored position 10,0, the pivot lands at 410,300 and the rect is -100,-25,200,50. A parent
// scale of 2 with origin 0,0 then puts the origin at 820,600.
Frame child_frame(const Frame& parent, const RectTransform& rt) {
    const Rect& p = parent.rect;
    Vec2 amin = rt.anchor_min();
    Vec2 amax = rt.anchor_max();
    Vec2 box_min{p.x + amin.x * p.width, p.y + amin.y * p.height};
    Vec2 box_max{p.x + amax.x * p.width, p.y + amax.y * p.height};
    // size_delta is added to the anchor box, so it is the full size only when the anchors
    // coincide. Stretched across a parent 800 wide, a delta of -20 gives 780.
    Vec2 size = Vec2{box_max.x - box_min.x, box_max.y - box_min.y} + rt.size_delta();
    Vec2 pivot = rt.pivot();
    Vec2 pivot_at{box_min.x + (box_max.x - box_min.x) * pivot.x + rt.anchored_position().x,
                  box_min.y + (box_max.y - box_min.y) * pivot.y + rt.anchored_position().y};
    Vec2 scale = rt.local_scale();
    Frame f;
    f.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    // The pivot point is in the parent's units, so only the parent's scale applies to it. The
    // object's own scale acts on its inside, and so it grows around its pivot.
    f.origin = {parent.origin.x + pivot_at.x * parent.scale.x,
                parent.origin.y + pivot_at.y * parent.scale.y};
    f.scale = {parent.scale.x * scale.x, parent.scale.y * scale.y};
    return f;
}

const Canvas* root_canvas_on(const Object& object) {
    const Canvas* canvas = object.get_component<Canvas>();
    if (!canvas) return nullptr;
    for (const Object* p = object.parent(); p; p = p->parent()) {
        if (p->get_component<Canvas>()) return nullptr;
    }
    return canvas;
}

Frame frame_of(const Object& object) {
    std::vector<const Object*> chain;
    for (const Object* o = &object; o; o = o->parent()) chain.push_back(o);
    Frame frame = screen_frame(UiSystem::of(object.world()).screen_size());
    bool under_canvas = false;
    // The chain was gathered from child to root, and each frame needs its parent's, so it is
    // walked backwards.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Object& o = **it;
        // Only the outermost canvas replaces the frame, and its own RectTransform is skipped. A
        // canvas nested below it is laid out by its RectTransform like any other child.
        if (!under_canvas) {
            if (const Canvas* c = o.get_component<Canvas>()) {
                frame = canvas_frame(*c);
                under_canvas = true;
                continue;
            }
        }
        // An object without a RectTransform passes the frame on unchanged, so its children are
        // laid out against the nearest ancestor that has one.
        if (const RectTransform* rt = o.get_component<RectTransform>()) {
            frame = child_frame(frame, *rt);
        }
    }
    return frame;
}

}  // namespace ui_layout

// ---- RectTransform -----------------------------------------------------------------------

Vec2 RectTransform::local_scale() const {
    Vec3 s = transform().local_scale();
    return {s.x, s.y};
}

void RectTransform::set_local_scale(Vec2 s) {
    Vec3 old = transform().local_scale();
    transform().set_local_scale({s.x, s.y, old.z});
}

// Leaves the pivot alone; with no offset and no size delta the rect covers the parent's whole rect
// whatever the pivot is.
void RectTransform::stretch() {
    anchor_min_ = {0, 0};
    anchor_max_ = {1, 1};
    anchored_position_ = {};
    size_delta_ = {};
}

void RectTransform::place(Vec2 anchored_position, Vec2 size) {
    anchor_min_ = anchor_max_ = pivot_ = {0.5f, 0.5f};
    anchored_position_ = anchored_position;
    size_delta_ = size;
}

// Changes the delta by the difference, which works for any anchors. Stretched across a parent 800
// wide with delta 0, asking for 600 makes the delta -200.
void RectTransform::set_size(Vec2 size) {
    Vec2 current = rect().size();
    size_delta_ = size_delta_ + (size - current);
}

Rect RectTransform::rect() const {
    return ui_layout::frame_of(object()).rect;
}

Rect RectTransform::screen_rect() const {
    return ui_layout::to_screen(ui_layout::frame_of(object()));
}

Vec2 RectTransform::screen_scale() const {
    return ui_layout::frame_of(object()).scale;
}

// Undoes the mapping of to_screen, giving a point relative to the pivot. A zero scale is replaced
// by 1 to avoid dividing by zero.
Vec2 RectTransform::screen_to_local(Vec2 screen) const {
    ui_layout::Frame f = ui_layout::frame_of(object());
    float sx = f.scale.x != 0 ? f.scale.x : 1;
    float sy = f.scale.y != 0 ? f.scale.y : 1;
    return {(screen.x - f.origin.x) / sx, (screen.y - f.origin.y) / sy};
}

Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    for (const Object* o = &object(); o; o = o->parent()) {
        // Keeps overwriting on the way up, so the outermost canvas wins.
        if (Canvas* c = o->get_component<Canvas>()) found = c;
    }
    return found;
}

// ---- Canvas ------------------------------------------------------------------------------

float Canvas::scale_factor() const {
    Vec2 screen = UiSystem::of(world()).screen_size();
    // The logarithms below need positive sizes; without them the canvas falls back to one pixel
    // per unit.
    if (reference_resolution_.x <= 0 || reference_resolution_.y <= 0 || screen.x <= 0 ||
        screen.y <= 0) {
        return 1;
    }
    // Blends the two ratios as powers of two. A 3840x1080 screen with a 1920x1080 reference gives
    // wx 1 and wy 0: match 0 yields 2, match 1 yields 1, and 0.5 yields about 1.41.
    float wx = std::log2(screen.x / reference_resolution_.x);
    float wy = std::log2(screen.y / reference_resolution_.y);
    float m = std::clamp(match_, 0.0f, 1.0f);
    return std::exp2(wx + (wy - wx) * m);
}

Vec2 Canvas::size() const {
    Vec2 screen = UiSystem::of(world()).screen_size();
    float s = scale_factor();
    return {screen.x / s, screen.y / s};
}

bool Canvas::is_root() const {
    for (const Object* p = object().parent(); p; p = p->parent()) {
        if (p->get_component<Canvas>()) return false;
    }
    return true;
}

void Canvas::on_enable() {
    UiSystem::of(world()).canvas_enabled(*this);
}

void Canvas::on_disable() {
    UiSystem::of(world()).canvas_disabled(*this);
}

// ---- canvas groups -----------------------------------------------------------------------

GroupState group_state(const Object& object) {
    GroupState state;
    for (const Object* o = &object; o; o = o->parent()) {
        bool stop = false;
        for (const CanvasGroup* g : o->get_components<CanvasGroup>()) {
            // A disabled group has no effect at all, not even through its ignore_parent_groups
            // flag.
            if (!g->is_active_and_enabled()) continue;
            state.alpha *= g->alpha();
            state.interactable = state.interactable && g->interactable();
            state.blocks_raycasts = state.blocks_raycasts && g->blocks_raycasts();
            if (g->ignore_parent_groups()) stop = true;
        }
        // Checked after the inner loop, so the other groups on the same object still count before
        // the walk stops.
        if (stop) break;
    }
    return state;
}

// ---- widgets -----------------------------------------------------------------------------

RectTransform& Widget::rect_transform() {
    // Adds the component on first use, so calling this can change the object.
    if (auto* rt = object().get_component<RectTransform>()) return *rt;
    return object().add_component<RectTransform>();
}

Rect Widget::screen_rect() const {
    return ui_layout::to_screen(ui_layout::frame_of(object()));
}

void Image::set_fill_amount(float amount) {
    // std::clamp would pass NaN through, so it is ignored and the old amount stays.
    if (std::isnan(amount)) return;
    fill_amount_ = std::clamp(amount, 0.0f, 1.0f);
}

}  // namespace tg
