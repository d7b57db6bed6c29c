// The garage's touch surface, the level list's swipe and the drag holder, in the menu scene as
// the game builds it (the drag holder on a truck of its own).
#include <gtest/gtest.h>

#include "engine/install.h"
#include "menus/garage_fixture.h"
#include "menus/mode_level_selection.h"
#include "platform/vehicle.h"
#include "settings/touch_input.h"
#include "world/cameras.h"

namespace tg::test {
namespace {

class GarageTouch : public GarageFixture {
  protected:
    void SetUp() override { load_menu(); }

    void pointer(PointerAction action, Vec2 at) {
        UiSystem::of(world).queue_pointer(action, at);
        world.step();
    }
    float ui_alpha() { return find("TruckSelection").get_component<CanvasGroup>()->alpha(); }
    Vec2 level_position(int i) {
        return find("RelatedLevel[0]")
            .find_descendant("LevelButtons[" + std::to_string(i) + "]")
            ->get_component<RectTransform>()
            ->anchored_position();
    }
    void open_levels() {
        UiManager::instance->MainMenu->set_active(false);
        UiManager::instance->LevelSelectionParent->set_active(true);
        world.step();
    }
    // A drag on the level row: begin, then each x offset in turn, then release.
    void swipe(std::initializer_list<float> offsets) {
        auto* swipe = find("RelatedLevel[0]").get_component<SwipeDetector>();
        PointerEventData data;
        data.position = {600, 400};
        swipe->on_pointer_event(PointerEventType::BeginDrag, data);
        for (float dx : offsets) {
            data.position = {600 + dx, 400};
            swipe->on_pointer_event(PointerEventType::Drag, data);
        }
        run_seconds(0.6);
    }
};

// The empty floor left of the truck, clear of every button and card.
constexpr Vec2 kFloor{640, 230};

TEST_F(GarageTouch, APressWithoutADragFadesTheUiOutAndBackButLeavesTheCamera) {
    open_garage();
    run_seconds(1.5);
    Object& camera = find("GarageCamera");
    const Vec3 at = camera.transform().position();
    pointer(PointerAction::Down, kFloor);
    run_seconds(0.45);
    EXPECT_EQ(ui_alpha(), 0);
    pointer(PointerAction::Up, kFloor);
    run_seconds(0.45);
    EXPECT_EQ(ui_alpha(), 1);
    EXPECT_LT((camera.transform().position() - at).length(), 1e-3f);
}

TEST_F(GarageTouch, ADragTurnsTheCameraAroundTheTruckAndItSwingsBackWhenLetGo) {
    open_garage();
    run_seconds(1.5);
    auto* rotater = find("GarageCamera").get_component<OnDragCameraRotater>();
    const float rest = rotater->_rotationY;
    pointer(PointerAction::Down, kFloor);
    for (int i = 1; i <= 6; ++i) pointer(PointerAction::Move, kFloor + Vec2{20.0f * i, 0});
    EXPECT_GT(rotater->_rotationY, rest + 100) << "3 degrees a pixel";
    EXPECT_TRUE(find("TruckSelection").get_component<UIDrag>()->isPressing);
    pointer(PointerAction::Up, kFloor + Vec2{120, 0});
    run_seconds(1.5);
    EXPECT_EQ(rotater->_rotationY, rotater->reset_rotationY);
    EXPECT_NEAR(rotater->_currentRotation.y, rotater->reset_rotationY, 0.5f);
    // The garage's back button snaps the camera home and switches the orbit off.
    click("BackButton");
    EXPECT_FALSE(rotater->enabled());
}

TEST_F(GarageTouch, ASwipeOfFiftyPixelsPagesTheLevelsOnceEachWay) {
    open_levels();
    const Vec2 before = level_position(0);
    swipe({-49});
    EXPECT_EQ(level_position(0), before) << "49 pixels page nothing";
    swipe({-50});
    const Vec2 after = level_position(0);
    EXPECT_LT(after.x, before.x - 300) << "a leftward swipe shows the later levels";
    swipe({-200, 200, -200});
    EXPECT_EQ(level_position(0), after) << "one page step per drag, however long";
    swipe({20, 60});
    EXPECT_EQ(level_position(0), before) << "a rightward swipe brings the first levels back";
}

TEST(PlayerDragHolder, RaisesTheTrucksDragAndPutsBackWhatItFound) {
    World world;
    install_engine(world);
    Object& truck = world.instantiate(truck_template("Truck"));
    auto& body = *truck.get_component<Rigidbody>();
    body.set_linear_drag(0.1f);
    auto& holder = world.create_object("SlowZone").add_component<PlayerDragHolder>();
    holder.DragValue = 3;
    holder.ApplyDrag();
    EXPECT_EQ(body.linear_drag(), 3);
    holder.RemoveDrag();
    EXPECT_FLOAT_EQ(body.linear_drag(), 0.1f);
    // Applied twice in a row, the raised drag is what it finds and keeps.
    holder.ApplyDrag();
    holder.ApplyDrag();
    holder.RemoveDrag();
    EXPECT_EQ(body.linear_drag(), 3);
}

}  // namespace
}  // namespace tg::test
