#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/install.h"
#include "platform/nav.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "world/animators.h"
#include "world/minimap.h"

namespace tg {
namespace {

struct QuietWorld : World {
    QuietWorld() { log().set_output_enabled(false); }
};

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
        for (int i = 0; i < 2; ++i) {
            Object& icon = world.create_object("PlayerIcon");
            icon.transform().set_local_scale({30, 30, 30});
            map->PlayerIcon.emplace_back(icon);
        }
    }

    void press_open() { map->MiniMapButton->on_click.raise(); }
    void press_close() { map->CloseButton->on_click.raise(); }
    void run_seconds(float s) { world.run_frames(static_cast<int>(std::lround(s * 30))); }
    bool close_shown() const { return map->CloseButton->object().active_self(); }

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
    expect_view(kSmall, 1, {46.5f, 0, 0}, 70, 30);
    EXPECT_FALSE(close_shown());
}

TEST_F(Minimap, CloseInTheSmallViewChangesNothing) {
    world.step();
    const float fov = camera->field_of_view();
    press_close();
    run_seconds(0.6f);
    EXPECT_FALSE(map->InHugeState);
    expect_view(kSmall, 1, kStartAngles, fov, 30);
    EXPECT_FALSE(close_shown());
}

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
    run_seconds(1);
    expect_view(kSmall, 1, {46.5f, 0, 0}, 70, 30);
    EXPECT_FALSE(close_shown());
}

TEST_F(Minimap, ButtonsActOnlyWhileTheControllerIsEnabled) {
    world.step();
    map->set_enabled(false);
    press_open();
    EXPECT_FALSE(map->InHugeState);
    map->set_enabled(true);
    map->set_enabled(false);
    map->set_enabled(true);
    press_open();
    EXPECT_TRUE(map->InHugeState);
    EXPECT_EQ(map->MiniMapButton->on_click.handler_count(), 1u)
        << "one handler however often enabled";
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
    ASSERT_GE(gps->points.size(), 3u) << "round the building";
    EXPECT_NEAR(gps->points.front().x, 0, 0.5f);
    EXPECT_NEAR(gps->points.front().z, -20, 0.5f);
    EXPECT_NEAR(gps->points.back().z, 20, 0.5f);
    expect_line_follows_points();
}

TEST_F(Route, AWayThatCannotBeFoundKeepsTheLastLine) {
    world.step();
    const std::vector<Vec3> drawn = line->positions();
    to->transform().set_position({200, 0, 200});  // off the mesh
    gps->DrawLine();
    EXPECT_EQ(line->positions(), drawn);
    gps->target.reset();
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
    from->transform().set_position({-20, 0, -20});
    world.step();
    EXPECT_NEAR(gps->points.front().z, -20, 0.5f);
    EXPECT_NEAR(gps->points.front().x, 0, 0.5f) << "navigation off: drawn once when enabled";

    gps->StartNavigation = true;
    world.step();  // a 30 fps frame holds at least one fixed step
    EXPECT_NEAR(gps->points.front().x, -20, 0.5f);
    expect_line_follows_points();
    world.time().set_time_scale(0);
    from->transform().set_position({20, 0, -20});
    world.step();
    EXPECT_NEAR(gps->points.front().x, -20, 0.5f) << "no physics step while time stands still";
}

TEST_F(Route, UsesItsOwnMeshOverTheScenes) {
    Object& streets = world.create_object("Streets");
    auto& own = streets.add_component<NavMeshSurface>();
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
    world.run_frames(25);
    EXPECT_NE(line.material(), look);
    world.run_frames(10);
    EXPECT_EQ(line.material(), look);
    EXPECT_EQ(change.line.get(), &line);
    EXPECT_TRUE(world.log().contains("material change"));
    EXPECT_NE(route.get_component<Offset>(), nullptr);
    world.run_frames(3);
    EXPECT_LT(look->main_texture_offset.x, -1) << "scrolling by the time since start";
}

TEST(RouteRestyle, WithoutALineItSaysSoAndChangesNothing) {
    QuietWorld world;
    install_engine(world);
    Object& hidden = world.create_object("Route");
    hidden.add_component<LineRenderer>();
    hidden.set_active(false);
    world.create_object("LineRendChange").add_component<LineRendChange>();
    world.run_frames(40);
    EXPECT_TRUE(world.log().contains("no line renderer"));
    EXPECT_EQ(hidden.get_component<Offset>(), nullptr);
}

TEST(GuidanceArrow, IsCopiedUnderItsObjectAtStart) {
    QuietWorld world;
    auto arrow = std::make_shared<ObjectTemplate>(
        ObjectTemplate{"Arrow", [](Object& root) {
                           root.transform().set_local_position({0, 0, 2});
                       }});
    Object& holder = world.create_object("ArrowRuntime");
    holder.transform().set_position({5, 0, 0});
    holder.add_component<ArrowRuntime>().arrow = arrow;
    world.step();
    ASSERT_EQ(holder.child_count(), 1u);
    EXPECT_NEAR(distance(holder.child(0).transform().position(), Vec3{5, 0, 2}), 0, 1e-4f);
    world.step();
    EXPECT_EQ(holder.child_count(), 1u) << "once";
}

}  // namespace
}  // namespace tg
