// Which widget a press reaches: activity, interactable flags, canvas groups, draw order.
#include "ui/ui_fixture.h"

namespace tg::test {
namespace {

using HitTest = UiFixture;

TEST_F(HitTest, CanvasScalesTheReferenceResolutionToTheScreen) {
    // 1280 / 1920 and 720 / 1080 are both 2/3, so width and height agree on the scale.
    EXPECT_FLOAT_EQ(canvas->scale_factor(), 2.0f / 3.0f);
    EXPECT_EQ(canvas->size(), (Vec2{1920, 1080}));
    Object& box = rect("Box", nullptr, {300, -150}, {600, 300});
    // Centre of the screen (640, 360) plus the offset at 2/3 scale.
    EXPECT_EQ(box.get_component<RectTransform>()->screen_rect(), (Rect{640, 160, 400, 200}));

    // At scale 1 the centre is (960 + 300, 540 - 150) = (1260, 390), and half the size off that
    // gives (960, 240). No step is needed for the new size to count.
    ui().set_screen_size({1920, 1080});
    EXPECT_EQ(box.get_component<RectTransform>()->screen_rect(), (Rect{960, 240, 600, 300}));
}

TEST_F(HitTest, AnchorsPivotAndScaleComposeDownTheTree) {
    Object& panel = rect("Panel", nullptr, {0, 0}, {0, 0});
    panel.get_component<RectTransform>()->stretch();  // fills the canvas
    Object& corner = rect("Corner", &panel, {0, 0}, {100, 50});
    auto* rt = corner.get_component<RectTransform>();
    rt->set_anchors({1, 1}, {1, 1});  // top-right corner
    rt->set_pivot({1, 1});
    // The rectangle is relative to the pivot. With the pivot at the top right, it reaches 100 left
    // and 50 down from there.
    EXPECT_EQ(rt->rect(), (Rect{-100, -50, 100, 50}));
    ui().set_screen_size({1920, 1080});
    EXPECT_EQ(rt->screen_rect(), (Rect{1820, 1030, 100, 50}));

    // Distances from the centre (960, 540) halve: x = 960 + (1820 - 960) / 2 = 1390 and y = 540 +
    // (1030 - 540) / 2 = 785. The size halves too, so a parent's scale reaches its children.
    panel.get_component<RectTransform>()->set_local_scale({0.5f, 0.5f});  // about the centre
    EXPECT_EQ(rt->screen_rect(), (Rect{1390, 785, 50, 25}));

    Object& wide = rect("Wide", &panel, {0, 0}, {0, 0});
    auto* w = wide.get_component<RectTransform>();
    // The anchors span the full 1920 width of the panel, yet set_size fixes the final size: the
    // width reads 200, not 1920 plus 200.
    w->set_anchors({0, 0}, {1, 0});
    w->set_size({200, 40});
    EXPECT_EQ(w->size(), (Vec2{200, 40})) << "size kept under stretched anchors";
}

TEST_F(HitTest, PressReachesOnlyAnActiveInteractableUncoveredButton) {
    // arrange changes the scene after the button exists, so what it adds under the same parent
    // comes later in draw order. clicks is the count expected from one tap.
    struct Case {
        const char* what;
        std::function<void(Pressable&)> arrange;
        int clicks;
    };
    const Case cases[] = {
        {"plain", [](Pressable&) {}, 1},
        {"inactive", [](Pressable& b) { b.object->set_active(false); }, 0},
        {"inactive parent", [](Pressable& b) { b.object->parent()->set_active(false); }, 0},
        {"disabled component", [](Pressable& b) { b.button->set_enabled(false); }, 0},
        {"not interactable", [](Pressable& b) { b.button->set_interactable(false); }, 0},
        {"group not interactable",
         [](Pressable& b) {
             // The group sits on the parent, so its flag has to reach the button below it.
             b.object->parent()->add_component<CanvasGroup>().set_interactable(false);
         },
         0},
        {"covered by a later sibling",
         [this](Pressable& b) {
             // The cover shares the button's centre and is larger, so the tap lands on its image.
             // Nothing there or above it handles a click.
             image("Cover", b.object->parent(), {0, 0}, {400, 400});
         },
         0},
        {"covered, but the cover takes no hits",
         [this](Pressable& b) {
             image("Cover", b.object->parent(), {0, 0}, {400, 400}).set_raycast_target(false);
         },
         1},
        {"covered by a group that lets hits through",
         [this](Pressable& b) {
             Image& cover = image("Cover", b.object->parent(), {0, 0}, {400, 400});
             cover.object().add_component<CanvasGroup>().set_blocks_raycasts(false);
         },
         1},
        {"covered by a canvas of higher sort order",
         [this](Pressable&) {
             // This canvas is not under the holder, so the loop looks it up by name to remove it.
             Object& top = world.create_object("Top");
             top.add_component<Canvas>().set_sort_order(5);
             Object& o = world.create_object("Cover", &top);
             o.add_component<RectTransform>().stretch();
             o.add_component<Image>();
         },
         0},
        {"an earlier sibling is drawn below",
         [this](Pressable& b) {
             // Created after the button, this image starts out above it and would take the press.
             Object& under = rect("Under", b.object->parent(), {0, 0}, {400, 400});
             under.add_component<Image>();
             // move the button after it: re-create order by reparenting
             b.object->transform().set_parent(nullptr);
             b.object->transform().set_parent(&under.parent()->transform(), false);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stretched holder fills the canvas, so the button sits at the centre of the screen in
        // each case.
        Object& holder = rect(std::string("Holder ") + c.what, nullptr, {0, 0}, {0, 0});
        holder.get_component<RectTransform>()->stretch();
        Pressable& b = button("Button", &holder, {0, 0});
        c.arrange(b);
        tap(center(*b.object));
        EXPECT_EQ(b.clicks, c.clicks);
        // A cover left behind would lie over the next case's button and take its press, so both
        // trees go before the loop continues. The Pressable itself is owned by the fixture and
        // outlives its object.
        world.destroy(holder);
        if (Object* top = world.find("Top")) world.destroy(*top);
        world.step();
    }
}

TEST_F(HitTest, ReleaseElsewhereIsNoClickAndALabelPassesItsPressToTheButton) {
    Pressable& b = button("Button", nullptr, {0, 0});
    // The label is a child of the button, drawn above its image, so a tap at its centre hits the
    // text first.
    Object& label = rect("Label", b.object, {0, 0}, {150, 50});
    label.add_component<Text>().set_text("Go");

    tap(center(label));
    EXPECT_EQ(b.clicks, 1) << "the label's hit bubbles up to the button";

    ui().queue_pointer(PointerAction::Down, center(*b.object));
    // This point is in the corner of the screen, well outside the button. A click needs press and
    // release on the same widget.
    ui().queue_pointer(PointerAction::Up, {5, 5});
    world.step();
    EXPECT_EQ(b.clicks, 1);
}

TEST_F(HitTest, DragEventsAndADragThatCancelsAClick) {
    Object& surface = rect("Surface", nullptr, {0, 0}, {1000, 600});
    surface.add_component<Image>();
    std::vector<std::string> seen;
    auto& trigger = surface.add_component<PointerEventTrigger>();
    for (auto type :
         {PointerEventType::BeginDrag, PointerEventType::Drag, PointerEventType::EndDrag}) {
        // type is captured by value because the handler outlives this turn of the loop; seen lives
        // until the test ends.
        trigger.add(type, [&seen, type](const PointerEventData& d) {
            seen.push_back(std::string(to_string(type)) + " " +
                           std::to_string(static_cast<int>(d.delta.x)));
        });
    }
    Pressable& b = button("Button", &surface, {0, 0});

    Vec2 start = center(*b.object);
    ui().queue_pointer(PointerAction::Down, start);
    // Deltas run from the previous pointer position, in screen pixels. This small move starts no
    // drag but still counts as the last position, so the next one reports 30 - 4 = 26. The release
    // at the same point reports 0.
    ui().queue_pointer(PointerAction::Move, start + Vec2{4, 0});   // under the threshold
    ui().queue_pointer(PointerAction::Move, start + Vec2{30, 0});  // a drag begins
    ui().queue_pointer(PointerAction::Up, start + Vec2{30, 0});
    world.step();
    EXPECT_EQ(seen, (std::vector<std::string>{"begin drag 26", "drag 26", "end drag 0"}));
    EXPECT_EQ(b.clicks, 0) << "the drag went to the surface, so the button's press ended";

    // A fresh tap clicks again, so the cancelled press left nothing behind.
    tap(start);
    EXPECT_EQ(b.clicks, 1);
}

TEST_F(HitTest, EventsQueuedDuringAFrameWaitForTheNextOne) {
    Pressable& b = button("Button", nullptr, {0, 0});
    ui().queue_pointer(PointerAction::Down, center(*b.object));
    // Press and release wait together and are handled in one step, in the order queued, which
    // still makes one full click.
    ui().queue_pointer(PointerAction::Up, center(*b.object));
    EXPECT_EQ(b.clicks, 0);
    world.step();
    EXPECT_EQ(b.clicks, 1);
}

TEST_F(HitTest, DrawOrderVisitsBackToFrontWithGroupAlpha) {
    Object& panel = rect("Panel", nullptr, {0, 0}, {500, 500});
    // The image's own alpha applies to the panel alone, while the group's alpha also reaches its
    // children. Panel gets 0.5 * 0.5 = 0.25; A and B get 0.5 * 1 = 0.5.
    panel.add_component<Image>().set_alpha(0.5f);
    panel.add_component<CanvasGroup>().set_alpha(0.5f);
    image("A", &panel, {0, 0}, {10, 10});
    image("B", &panel, {0, 0}, {10, 10});
    std::vector<std::pair<std::string, float>> order;
    ui().visit_draw_order([&](Widget& w, float a) { order.emplace_back(w.name(), a); });
    EXPECT_EQ(order, (std::vector<std::pair<std::string, float>>{
                         {"Panel", 0.25f}, {"A", 0.5f}, {"B", 0.5f}}));
}

}  // namespace
}  // namespace tg::test
