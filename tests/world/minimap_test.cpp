/*
 * Drives the corner minimap, the full-screen map, the route line, its restyle and the guidance
 * arrow through a simulated world. Each fixture builds its scene by hand and wires the component's
 * public references, and the tests then raise button events or move objects, advance the world by
 * frames and read the resulting transforms, cameras and lines. Most checks depend on elapsed
 * simulated time, so the order of presses and steps is part of what is tested. The tests step the
 * world before relying on start-up work, and nothing is shared between them because each has its
 * own world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/install.h"
#include "platform/minimap.h"
#include "platform/nav.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/quiet_world.h"
#include "support/run_for.h"
#include "world/animators.h"
#include "world/minimap.h"

namespace tg {
namespace {

using test::QuietWorld;

// The map panel with its two markers, its buttons, the minimap camera and two map icons.
class Minimap : public ::testing::Test {
  protected:
    Minimap() {
        install_engine(world);
        World::BuildScope scope(world);
        Object& canvas = world.create_object("Canvas");
        canvas.add_component<Canvas>();
        canvas.add_component<RectTransform>();
        auto rect = [&](const char* name, Vec2 at, float scale) -> RectTransform& {
            Object& o = world.create_object(name, &canvas);
            auto& r = o.add_component<RectTransform>();
            r.set_anchored_position(at);
            o.transform().set_local_scale({scale, scale, 1});
            return r;
        };
        // The panel starts exactly where the small marker is, so a test that expects no movement
        // can compare against the same kSmall. The huge marker carries its scale of 2.5 on its own
        // transform, and that is the panel scale expected once the map is big.
        panel = &rect("MainMinimapObject", kSmall, 1);
        small = &rect("DefaultPositionOfMinimap", kSmall, 1);
        huge = &rect("HugePositionOfMinimap", kHuge, 2.5f);
        auto button = [&](const char* name) -> Button& {
            Object& o = world.create_object(name, &panel->object());
            o.add_component<RectTransform>();
            o.add_component<Image>();
            return o.add_component<Button>();
        };
        Button& open = button("MiniMapButton");
        Button& close = button("CloseButton");
        // Hidden from the start: the close button belongs to the big view only, and close_shown()
        // reads this same flag.
        close.object().set_active(false);
        Object& cam = world.create_object("MinimapCamera");
        cam.transform().set_euler_angles(kStartAngles);
        camera = &cam.add_component<Camera>();
        Object& controller_object = world.create_object("MiniMapController");
        map = &controller_object.add_component<MiniMapController>();
        map->MinimapCamera = cam;
        map->MainMinimapObject = *panel;
        map->DefaultPositionOfMinimap = *small;
        map->HugePositionOfMinimap = *huge;
        map->MiniMapButton = open;
        map->CloseButton = close;
        // Two icons rather than one, so that expect_view proves the whole list is rescaled and not
        // just its first entry.
        for (int i = 0; i < 2; ++i) {
            Object& icon = world.create_object("PlayerIcon");
            icon.transform().set_local_scale({30, 30, 30});
            map->PlayerIcon.emplace_back(icon);
        }
    }

    // Raises the click event directly, so a press works at any moment, even when the button is
    // hidden or the map is still moving.
    void press_open() { map->MiniMapButton->on_click.raise(); }
    void press_close() { map->CloseButton->on_click.raise(); }
    void run_seconds(double s) { test::run_for(world, s); }
    bool close_shown() const { return map->CloseButton->object().active_self(); }

    // Compares the whole visible state at once. Only x and y of the camera's angles and only the y
    // scale of the icons are read, so a change confined to the other axes would pass unnoticed
    // here.
    void expect_view(Vec2 at, float panel_scale, Vec3 angles, float fov, float icons) {
        EXPECT_NEAR(panel->anchored_position().x, at.x, 1e-3f);
        EXPECT_NEAR(panel->anchored_position().y, at.y, 1e-3f);
        EXPECT_NEAR(panel->transform().local_scale().x, panel_scale, 1e-4f);
        EXPECT_NEAR(camera->transform().euler_angles().x, angles.x, 1e-3f);
        EXPECT_NEAR(camera->transform().euler_angles().y, angles.y, 1e-3f);
        EXPECT_FLOAT_EQ(camera->field_of_view(), fov);
        for (const Ref<Object>& icon : map->PlayerIcon)
            EXPECT_NEAR(icon->transform().local_scale().y, icons, 1e-3f);
    }

    static constexpr Vec2 kSmall{-500, -560};
    static constexpr Vec2 kHuge{-960, -580};
    // Deliberately neither of the angles the controller sets (80 or 46.5 about x, 0 about y), so
    // any turn of the camera shows up in a comparison.
    static constexpr Vec3 kStartAngles{30, 90, 0};

    QuietWorld world;
    RectTransform* panel = nullptr;
    RectTransform* small = nullptr;
    RectTransform* huge = nullptr;
    Camera* camera = nullptr;
    MiniMapController* map = nullptr;
};

TEST_F(Minimap, EnlargesOverHalfASecondAndShrinksBack) {
    world.step();
    EXPECT_EQ(MiniMapController::instance, map);
    press_open();
    EXPECT_TRUE(map->InHugeState);
    EXPECT_NEAR(camera->transform().euler_angles().x, 80, 1e-3f) << "the camera turns at once";
    run_seconds(0.3f);
    // The move lasts half a second: 0.3 s is part of the way, and the next 0.3 s brings the total
    // to 0.6 s, past the end. The scale must therefore lie strictly between 1 and 2.5 here.
    EXPECT_FALSE(close_shown()) << "the close button waits for the move to end";
    EXPECT_GT(panel->transform().local_scale().x, 1.1f);
    EXPECT_LT(panel->transform().local_scale().x, 2.4f);
    run_seconds(0.3f);
    expect_view(kHuge, 2.5f, {80, 0, 0}, 140, 60);
    EXPECT_TRUE(close_shown());

    press_close();
    EXPECT_FALSE(map->InHugeState);
    run_seconds(0.3f);
    EXPECT_TRUE(close_shown()) << "hidden only when the move back ends";
    run_seconds(0.3f);
    // The small view after closing is not the starting view: the camera ends at 46.5 degrees about
    // x and 0 about y, not at the 30 and 90 it was built with.
    expect_view(kSmall, 1, {46.5f, 0, 0}, 70, 30);
    EXPECT_FALSE(close_shown());
}

TEST_F(Minimap, CloseInTheSmallViewChangesNothing) {
    world.step();
    // Read before the press because this test expects the camera's own initial value, not the 70
    // that a real shrink would set.
    const float fov = camera->field_of_view();
    press_close();
    // Longer than the half-second move, so a shrink wrongly started by the press would have
    // finished and left its 46.5 degrees behind.
    run_seconds(0.6f);
    EXPECT_FALSE(map->InHugeState);
    expect_view(kSmall, 1, kStartAngles, fov, 30);
    EXPECT_FALSE(close_shown());
}

// Repeated presses must not add up. The icons go from 30 to 60 once; a second doubling would give
// 120 and fail expect_view.
TEST_F(Minimap, TheBigViewButtonTwiceStaysBigWithTheCloseButtonShown) {
    world.step();
    press_open();
    run_seconds(0.2f);
    press_open();  // during the first enlargement
    run_seconds(0.6f);
    press_open();  // once big
    run_seconds(0.6f);
    EXPECT_TRUE(map->InHugeState);
    expect_view(kHuge, 2.5f, {80, 0, 0}, 140, 60);
    EXPECT_TRUE(close_shown());
}

TEST_F(Minimap, ClosingDuringTheEnlargementEndsSmallWithTheCloseButtonHidden) {
    world.step();
    press_open();
    run_seconds(0.2f);
    press_close();
    // One second is enough even if the shrink waits for the enlargement: 0.3 s left of the first
    // move plus 0.5 s for the second makes 0.8 s. The late end of the enlargement must not show
    // the close button again.
    run_seconds(1);
    expect_view(kSmall, 1, {46.5f, 0, 0}, 70, 30);
    EXPECT_FALSE(close_shown());
}

TEST_F(Minimap, ButtonsActOnlyWhileTheControllerIsEnabled) {
    world.step();
    map->set_enabled(false);
    press_open();
    EXPECT_FALSE(map->InHugeState);
    // On, off and on again: if disabling left the old handler in place, the last enable would add
    // another and the count below would exceed 1.
    map->set_enabled(true);
    map->set_enabled(false);
    map->set_enabled(true);
    press_open();
    EXPECT_TRUE(map->InHugeState);
    EXPECT_EQ(map->MiniMapButton->on_click.handler_count(), 1u)
        << "one handler however often enabled";
}

// ---- the full-screen map --------------------------------------------------------------------

// The full-screen map with its camera, panel, picture and buttons, the game's focus step, and
// the level's manager with the player's truck.
class FullMap : public ::testing::Test {
  protected:
    FullMap() {
        install_engine(world);
        World::BuildScope scope(world);
        Object& canvas = world.create_object("Canvas");
        canvas.add_component<Canvas>();
        canvas.add_component<RectTransform>();
        // The map moves this point, not the camera itself. The lens hangs 250 m above it looking
        // straight down, so with the point at (30, 2, -50) the lens is at (30, 252, -50), and
        // moving the point leaves the lens's rotation alone.
        point = &world.create_object("PlayerMinimapCamera");
        Object& lens_object = world.create_object("MapLens", point);
        lens_object.transform().set_local_position({0, 250, 0});
        lens_object.transform().set_euler_angles({90, 0, 0});
        lens = &lens_object.add_component<Camera>();
        lens->set_orthographic(true);
        lens->set_orthographic_size(FullScreenMap::kDefaultZoom);
        // Starts switched off, so the tests can tell that opening the map is what turns the camera
        // on.
        lens->set_enabled(false);

        Object& root = world.create_object("FullScreenMap");
        map = &root.add_component<FullScreenMap>();
        map->player_minimap_camera = *point;
        map->lens = *lens;
        Object& panel = world.create_object("map_panel", &canvas);
        panel.add_component<RectTransform>().stretch();
        panel.set_active(false);
        map->map_panel = panel;
        Object& image = world.create_object("map_image", &panel);
        image.add_component<RectTransform>().set_size({960, 540});
        map->map_image = image.add_component<RawImage>();
        auto button = [&](const char* name, Object& parent) -> Button& {
            Object& o = world.create_object(name, &parent);
            o.add_component<RectTransform>();
            o.add_component<Image>();
            return o.add_component<Button>();
        };
        // The open button sits on the canvas, outside the panel, because the panel is hidden while
        // the map is closed. The other four lie on the picture and vanish with it.
        map->open_button = button("open_button", canvas);
        map->close_button = button("close_button", image);
        map->focus_button = button("focus_button", image);
        map->zoom_in_button = button("zoom_in_button", image);
        map->zoom_out_button = button("zoom_out_button", image);
        focus = &root.add_component<FullScreenMapFocus>();
        focus->map = *map;
        // A function rather than a fixed reference: the truck is looked up at the time of each
        // focus, so tests can change `spawned` after set-up and see the effect on the next press.
        focus->player_truck = [this] { return spawned.get(); };

        truck = &world.create_object("Truck");
        truck->transform().set_position({30, 2, -50});
        spawned = truck;
    }

    // Raises the event without a pointer, so buttons inside the hidden panel respond too; the
    // focus and zoom tests rely on this and never open the map.
    static void press(const Ref<Button>& button) { button->on_click.raise(); }
    Vec3 view_point() const { return point->transform().position(); }

    QuietWorld world;
    Object* point = nullptr;
    Camera* lens = nullptr;
    FullScreenMap* map = nullptr;
    FullScreenMapFocus* focus = nullptr;
    Object* truck = nullptr;
    Ref<Object> spawned;  // the level's spawned truck
};

TEST_F(FullMap, OpensOverTheTruckAndTheFocusButtonBringsItBackAfterALookAround) {
    world.step();
    const Quat lens_turn = lens->transform().rotation();
    press(map->open_button);
    EXPECT_TRUE(map->is_open());
    EXPECT_TRUE(lens->enabled()) << "the picture is drawn while the map is open";
    EXPECT_EQ(view_point(), (Vec3{30, 2, -50})) << "over the truck, its height included";

    // Drag the picture a whole picture's height upwards: the view slides that far south, over
    // the ground, and the camera keeps its rotation.
    const float picture = map->map_image->rect_transform().screen_rect().height;
    map->pan({0, picture});
    // An orthographic size is half the height of the view, so one full picture height covers twice
    // the size in metres. Only z changes: x and the truck's height of 2 must survive the drag.
    EXPECT_NEAR(view_point().z, -50 - 2 * FullScreenMap::kDefaultZoom, 1e-3f);
    EXPECT_NEAR(view_point().x, 30, 1e-3f);
    EXPECT_FLOAT_EQ(view_point().y, 2);

    // The truck now differs in x, height and z, so the exact comparison after the press shows that
    // all three are taken over.
    truck->transform().set_position({-12, 0.5f, 80});
    press(map->focus_button);
    EXPECT_EQ(view_point(), (Vec3{-12, 0.5f, 80}));
    EXPECT_EQ(lens->transform().rotation(), lens_turn);

    press(map->close_button);
    EXPECT_FALSE(map->is_open());
    EXPECT_FALSE(lens->enabled());
}

// Covers three ways of having no truck: an empty reference, a reference to a destroyed object, and
// no lookup function at all. The view starts at (5, 0, 5), away from both the origin and the
// truck, so a jump to either would be seen.
TEST_F(FullMap, FocusWithoutATruckLeavesTheViewWhereItIs) {
    world.step();
    point->transform().set_position({5, 0, 5});
    spawned = nullptr;
    press(map->focus_button);
    EXPECT_EQ(view_point(), (Vec3{5, 0, 5})) << "no truck spawned yet";
    spawned = truck;
    world.destroy(*truck);
    // The step lets the destruction take effect; `spawned` is left untouched, so the focus step
    // meets a reference whose object has gone.
    world.step();
    press(map->focus_button);
    EXPECT_EQ(view_point(), (Vec3{5, 0, 5})) << "the truck is gone";
    // With the function itself empty, the focus step has to test it before calling it.
    focus->player_truck = nullptr;
    press(map->focus_button);
    EXPECT_EQ(view_point(), (Vec3{5, 0, 5})) << "no one tells where the truck is";
}

TEST_F(FullMap, ZoomStaysWithinItsLimits) {
    world.step();
    // Twenty presses run into the limit and go on pressing against it. A smaller size means a
    // closer view, so zooming in ends at kMinZoom, and one press out then multiplies that by
    // kZoomStep.
    for (int i = 0; i < 20; ++i) press(map->zoom_in_button);
    EXPECT_FLOAT_EQ(lens->orthographic_size(), FullScreenMap::kMinZoom);
    press(map->zoom_out_button);
    EXPECT_FLOAT_EQ(lens->orthographic_size(), FullScreenMap::kMinZoom * FullScreenMap::kZoomStep);
    for (int i = 0; i < 20; ++i) press(map->zoom_out_button);
    EXPECT_FLOAT_EQ(lens->orthographic_size(), FullScreenMap::kMaxZoom);
}

TEST_F(FullMap, AMapOfAnAreaKeepsItsViewOverItAndZoomsOutOnlyUntilAllOfItShows) {
    world.step();
    map->area = Bounds::from_min_max({-100, 0, -50}, {300, 0, 150});  // 400 x 200 m
    press(map->open_button);
    const float picture = map->map_image->rect_transform().screen_rect().height;
    // A drag in pixels and the place where the view's centre must then be. The drags are
    // cumulative: each starts where the one before it ended.
    struct Drag {
        Vec2 pixels;
        Vec3 lands;
    };
    // From over the truck (30, -50): dragged far each way, the view stops at the area's edge.
    for (Drag d :
         {Drag{{0, 20 * picture}, {30, 2, -50}}, Drag{{0, -20 * picture}, {30, 2, 150}},
          Drag{{20 * picture, 0}, {-100, 2, 150}}, Drag{{-40 * picture, 0}, {300, 2, 150}}}) {
        map->pan(d.pixels);
        EXPECT_NEAR(view_point().x, d.lands.x, 1e-3f) << d.pixels.x << ", " << d.pixels.y;
        EXPECT_NEAR(view_point().z, d.lands.z, 1e-3f) << d.pixels.x << ", " << d.pixels.y;
        // The area is flat at height 0, yet the view keeps the truck's 2: only x and z are held
        // within the bounds.
        EXPECT_FLOAT_EQ(view_point().y, 2);
    }
    for (int i = 0; i < 20; ++i) press(map->zoom_out_button);
    // Half of the 400 m side is 200, and 200 x 1.15 = 230.
    EXPECT_FLOAT_EQ(lens->orthographic_size(), 200 * 1.15f) << "the area's longer half, and a bit";
}

TEST_F(FullMap, ClosesWhenTheDrivingScreenGoesAndButtonsActOnceWhileEnabled) {
    world.step();
    press(map->open_button);
    // Switching the object off must do all that the close button does, or the lens would go on
    // drawing a picture no one sees.
    map->object().set_active(false);  // a cutscene or a panel hides the HUD
    EXPECT_FALSE(map->is_open());
    EXPECT_FALSE(lens->enabled());
    // The open button hangs on the canvas and not on the map's object, so it is still active here;
    // it is the map that must not listen.
    press(map->open_button);
    EXPECT_FALSE(map->is_open()) << "no button acts while the map is switched off";
    map->object().set_active(true);
    map->object().set_active(false);
    map->object().set_active(true);
    EXPECT_EQ(map->open_button->on_click.handler_count(), 1u);
    // The focus component sits on the same object as the map, so both are switched together and
    // each must drop its handler when it goes off.
    EXPECT_EQ(map->focus.handler_count(), 1u) << "one focus step however often enabled";
}

// ---- the route line -------------------------------------------------------------------------

// A 60 m square of walkable ground with a building in the middle, so that the way from one
// side to the other turns round it.
class Route : public ::testing::Test {
  protected:
    Route() {
        install_engine(world);
        World::BuildScope scope(world);
        Object& ground = world.create_object("Ground");
        surface = &ground.add_component<NavMeshSurface>();
        surface->add_ground_rect({-30, 0, -30}, {30, 0, 30});
        // Straight from (0, -20) to (0, 20) runs through this block, which spans -10 to 10 on both
        // axes, so a valid path has to bend.
        surface->add_obstacle({-10, 0, -10}, {10, 10, 10});
        from = &world.create_object("Truck");
        from->transform().set_position({0, 0, -20});
        to = &world.create_object("Trailer");
        to->transform().set_position({0, 0, 20});
        Object& o = world.create_object("Route");
        line = &o.add_component<LineRenderer>();
        gps = &o.add_component<GpsHandler>();
        gps->lineRenderer = *line;
        gps->From = *from;
        gps->target = *to;
    }

    void expect_line_follows_points() {
        // The counts must agree before the loop, which uses the same index for both lists.
        ASSERT_EQ(line->position_count(), static_cast<int>(gps->points.size()));
        for (std::size_t i = 0; i < gps->points.size(); ++i) {
            Vec3 p = line->position(static_cast<int>(i));
            EXPECT_NEAR(distance(p, gps->points[i] + Vec3{0, 1, 0}), 0, 1e-4f) << i;
        }
    }

    QuietWorld world;
    NavMeshSurface* surface = nullptr;
    Object* from = nullptr;
    Object* to = nullptr;
    LineRenderer* line = nullptr;
    GpsHandler* gps = nullptr;
};

TEST_F(Route, DrawsThePathCornersOneMetreUpWhenEnabled) {
    world.step();
    EXPECT_EQ(GpsHandler::instance, gps);
    // A start, at least one bend and an end make three points; a straight line through the
    // building would have two.
    ASSERT_GE(gps->points.size(), 3u) << "round the building";
    EXPECT_NEAR(gps->points.front().x, 0, 0.5f);
    EXPECT_NEAR(gps->points.front().z, -20, 0.5f);
    EXPECT_NEAR(gps->points.back().z, 20, 0.5f);
    expect_line_follows_points();
}

TEST_F(Route, AWayThatCannotBeFoundKeepsTheLastLine) {
    world.step();
    // A copy of the points, so later redraws cannot change what they are compared with.
    const std::vector<Vec3> drawn = line->positions();
    to->transform().set_position({200, 0, 200});  // off the mesh
    gps->DrawLine();
    EXPECT_EQ(line->positions(), drawn);
    gps->target.reset();
    // Back on the mesh and at a new place: a path exists again, so if the cleared target were
    // still used, the line would change and the check would fail.
    to->transform().set_position({20, 0, 20});
    gps->DrawLine();
    EXPECT_EQ(line->positions(), drawn) << "no target: nothing drawn";
    gps->target = *to;
    gps->From.reset();
    gps->DrawLine();
    EXPECT_EQ(line->positions(), drawn) << "no start: nothing drawn";
}

TEST_F(Route, FollowsTheTruckOnEveryPhysicsStepOnlyWhileNavigationIsOn) {
    world.step();
    // The move is made with navigation off, and the path must still begin at the old x of 0.
    from->transform().set_position({-20, 0, -20});
    world.step();
    EXPECT_NEAR(gps->points.front().z, -20, 0.5f);
    EXPECT_NEAR(gps->points.front().x, 0, 0.5f) << "navigation off: drawn once when enabled";

    gps->StartNavigation = true;
    world.step();  // a 30 fps frame holds at least one fixed step
    EXPECT_NEAR(gps->points.front().x, -20, 0.5f);
    expect_line_follows_points();
    // At time scale 0 a frame still runs but no simulated time passes, so the truck's jump to x =
    // 20 must not reach the path.
    world.time().set_time_scale(0);
    from->transform().set_position({20, 0, -20});
    world.step();
    EXPECT_NEAR(gps->points.front().x, -20, 0.5f) << "no physics step while time stands still";
}

TEST_F(Route, UsesItsOwnMeshOverTheScenes) {
    Object& streets = world.create_object("Streets");
    auto& own = streets.add_component<NavMeshSurface>();
    // Same extent as the scene's ground, so only the missing building can explain a straight,
    // two-point path.
    own.add_ground_rect({-30, 0, -30}, {30, 0, 30});  // no building on it
    gps->navSurface = own;
    gps->DrawLine();
    EXPECT_EQ(gps->points.size(), 2u) << "straight across";
}

// ---- the line's restyle and the arrow --------------------------------------------------------

TEST(RouteRestyle, TakesTheNewLookAndScrollsASecondAfterStart) {
    QuietWorld world;
    install_engine(world);
    Object& route = world.create_object("Route");
    auto& line = route.add_component<LineRenderer>();
    auto look = std::make_shared<Material>("RouteLine");
    auto& change = world.create_object("LineRendChange").add_component<LineRendChange>();
    change.lineMat2 = look;
    // At 30 frames a second, 25 frames are about 0.83 s and 35 about 1.17 s, which puts the change
    // at one second between the two checks.
    world.run_frames(25);
    EXPECT_NE(line.material(), look);
    world.run_frames(10);
    EXPECT_EQ(line.material(), look);
    EXPECT_EQ(change.line.get(), &line);
    EXPECT_TRUE(world.log().contains("material change"));
    EXPECT_NE(route.get_component<Offset>(), nullptr);
    world.run_frames(3);
    // After 38 frames about 1.27 s have passed since the start but less than 0.3 s since the
    // change, so an offset beyond -1 shows which of the two clocks is used.
    EXPECT_LT(look->main_texture_offset.x, -1) << "scrolling by the time since start";
}

TEST(RouteRestyle, WithoutALineItSaysSoAndChangesNothing) {
    QuietWorld world;
    install_engine(world);
    Object& hidden = world.create_object("Route");
    hidden.add_component<LineRenderer>();
    // An inactive object's line is not found, which makes this the failing case although a
    // LineRenderer exists. The 40 frames then run past the one-second mark.
    hidden.set_active(false);
    world.create_object("LineRendChange").add_component<LineRendChange>();
    world.run_frames(40);
    EXPECT_TRUE(world.log().contains("no line renderer"));
    EXPECT_EQ(hidden.get_component<Offset>(), nullptr);
}

TEST(GuidanceArrow, IsCopiedUnderItsObjectAtStart) {
    QuietWorld world;
    install_engine(world);
    auto arrow = std::make_shared<ObjectTemplate>(
        ObjectTemplate{"Arrow", [](Object& root) {
                           root.transform().set_local_position({0, 0, 2});
                       }});
    Object& holder = world.create_object("ArrowRuntime");
    holder.transform().set_position({5, 0, 0});
    holder.add_component<ArrowRuntime>().arrow = arrow;
    world.step();
    ASSERT_EQ(holder.child_count(), 1u);
    // The template's offset is kept relative to the holder: (5, 0, 0) plus (0, 0, 2) gives (5, 0,
    // 2).
    EXPECT_NEAR(distance(holder.child(0).transform().position(), Vec3{5, 0, 2}), 0, 1e-4f);
    world.step();
    EXPECT_EQ(holder.child_count(), 1u) << "once";
}

}  // namespace
}  // namespace tg
