#include "engine/sdk/ad_placeholders.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tg::sdk {

namespace {

// Adds the RectTransform right away, because callers fetch it and use it without a null check.
Object& ui_child(World& world, const std::string& name, Object& parent) {
    Object& o = world.create_object(name, &parent);
    o.add_component<RectTransform>();
    return o;
}

Text& label(World& world, const std::string& name, Object& parent, Vec2 position, Vec2 size,
            float font_size) {
    Object& o = ui_child(world, name, parent);
    o.get_component<RectTransform>()->place(position, size);
    Text& text = o.add_component<Text>();
    text.set_font_size(font_size);
    text.set_alignment(TextAlignment::MiddleCenter);
    // Keeps the text from catching pointer hits meant for what lies beneath it, such as the close
    // button under its "X".
    text.set_raycast_target(false);
    return text;
}

// Anchor and pivot of a banner position, as fractions of the screen.
Vec2 anchor_of(AdPosition position) {
    switch (position) {
        case AdPosition::Top:
            return {0.5f, 1};
        case AdPosition::Bottom:
            return {0.5f, 0};
        case AdPosition::TopLeft:
            return {0, 1};
        case AdPosition::TopRight:
            return {1, 1};
        case AdPosition::BottomLeft:
            return {0, 0};
        case AdPosition::BottomRight:
            return {1, 0};
        case AdPosition::Center:
            return {0.5f, 0.5f};
    }
    return {0.5f, 0.5f};
}

}  // namespace

// Creates the fixed objects once and keeps references to those that refresh() changes. The
// full-screen ad and its close button start inactive.
void AdPlaceholders::build() {
    Object& canvas = world_.create_object(kCanvasName);
    canvas.add_component<RectTransform>();
    canvas.add_component<Canvas>().set_sort_order(kSortOrder);
    // Keeps the placeholders when another scene is loaded, as an ad may be on screen at that time.
    world_.dont_destroy_on_load(canvas);
    canvas_ = canvas;

    Object& banner_layer = ui_child(world_, "TestBanners", canvas);
    banner_layer.get_component<RectTransform>()->stretch();
    banner_layer_ = banner_layer;

    Object& screen = ui_child(world_, "TestAd", canvas);
    screen.get_component<RectTransform>()->stretch();
    screen.add_component<Image>().set_color(Color::rgba8(40, 40, 48));
    title_ = label(world_, "Label", screen, {0, 120}, {1600, 160}, 96);
    countdown_ = label(world_, "Countdown", screen, {0, -60}, {1200, 100}, 56);
    Object& close = ui_child(world_, "Close", screen);
    close.get_component<RectTransform>()->set_anchors({1, 1}, {1, 1});
    close.get_component<RectTransform>()->set_anchored_position({-80, -80});
    close.get_component<RectTransform>()->set_size({120, 120});
    close.add_component<Image>().set_color(Color::rgba8(200, 60, 60));
    // The click handler holds the simulator's address and not this object, so the simulator has to
    // live as long as the button can be clicked.
    AdSdkSimulator* ads = &ads_;
    close.add_component<Button>().on_click.add([ads] { ads->close_on_screen_ad(); });
    label(world_, "Text", close, {0, 0}, {120, 120}, 64).set_text("X");
    close.set_active(false);
    close_ = close;
    screen.set_active(false);
    full_screen_ = screen;
}

void AdPlaceholders::refresh() {
    // True on the first call, and again if the canvas has been destroyed.
    if (!canvas_) build();
    refresh_full_screen();
    refresh_banners();
}

void AdPlaceholders::refresh_full_screen() {
    auto on_screen = ads_.on_screen();
    Object* screen = full_screen_.get();
    if (!screen) return;
    screen->set_active(on_screen.has_value());
    if (!on_screen) return;
    if (Text* t = title_.get())
        t->set_text(std::string("Test Ad: ") + to_string(on_screen->format));
    // Counted in real time from the opening: a duration of 5 with an ad opened at 10 leaves 2.7 at
    // time 12.3. Rounding up shows that as 3 and keeps 0 from appearing while the count runs.
    const double left =
        ads_.settings().ad_duration - (world_.time().real_time() - on_screen->opened_at);
    const bool counting = left > 0;
    if (Text* c = countdown_.get()) {
        c->set_text(counting ? "Ends in " + std::to_string(static_cast<int>(std::ceil(left)))
                             : std::string("Tap X to close"));
    }
    if (Object* close = close_.get()) close->set_active(!counting);
}

// Boxes form a pool filled from the front: n counts the banners shown so far, and a box belongs to
// a place in that order, not to a particular view. Everything about it is therefore set again on
// each refresh.
void AdPlaceholders::refresh_banners() {
    Object* layer = banner_layer_.get();
    if (!layer) return;
    std::size_t n = 0;
    for (const auto& view : ads_.banner_views()) {
        if (!view->visible() || !view->has_ad()) continue;
        // Needs a new box when the pool is too short or the old box was destroyed, as happens
        // along with its canvas. The length is tested first, so the index is valid.
        if (n == banners_.size() || !banners_[n]) {
            Object& box = ui_child(world_, "TestBanner[" + std::to_string(n) + "]", *layer);
            Image& image = box.add_component<Image>();
            image.set_color(Color::rgba8(70, 70, 90));
            image.set_raycast_target(false);
            label(world_, "Label", box, {0, 0}, {100, 100}, 32);
            if (n == banners_.size()) {
                banners_.emplace_back(&box);
            } else {
                banners_[n] = Ref<Object>(&box);
            }
        }
        Object& box = *banners_[n++];
        box.set_active(true);
        const AdSize size = view->size();
        // Boxes are drawn at twice the ad's nominal size: 320x50 becomes 640x100.
        const Vec2 extent{static_cast<float>(size.width) * 2, static_cast<float>(size.height) * 2};
        auto* rect = box.get_component<RectTransform>();
        const Vec2 anchor = anchor_of(view->position());
        // With the same point as anchor and pivot, offset 0 puts the box flush against its edge or
        // corner: (1, 1) lays its top right corner on that of the screen.
        rect->set_anchors(anchor, anchor);
        rect->set_pivot(anchor);
        rect->set_anchored_position({0, 0});
        rect->set_size(extent);
        if (Text* text = box.get_component_in_children<Text>()) {
            text->rect_transform().set_size(extent);
            text->set_text("Test Ad (banner " + std::to_string(size.width) + "x" +
                           std::to_string(size.height) + ")");
        }
    }
    // Boxes left over from a refresh with more banners are hidden and kept for reuse.
    for (; n < banners_.size(); ++n) {
        if (Object* o = banners_[n].get()) o->set_active(false);
    }
}

}  // namespace tg::sdk
