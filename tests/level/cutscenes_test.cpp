// The start and end cutscenes: the hand-over to driving, the paid skip and its failure, the
// night look, the early spawn; and the small components placed in cutscenes.
#include "level/cutscenes.h"

#include "engine/install.h"
#include "level_fixture.h"
#include "platform/animation.h"
#include "platform/render.h"

namespace tg::test {
namespace {

class Cutscenes : public LevelFixture {
  protected:
    // The level number is also the index into StartCutScenes. The reference is good only while the
    // cutscene exists, and a cutscene removes itself once driving has begun.
    StartCutSceneHandler& start_cutscene(int level) {
        return *manager()
                    .StartCutScenes[static_cast<std::size_t>(level)]
                    ->get_component<StartCutSceneHandler>();
    }
    bool driving() { return manager().GameplayData->active_self(); }
};

TEST_F(Cutscenes, RewardedSkipStartsDrivingOnTheNextFrame) {
    start_level(0);
    // A Ref and not a plain reference, because the cutscene destroys itself during the test and
    // the Ref then tests false.
    Ref<StartCutSceneHandler> handler(&start_cutscene(0));
    ASSERT_TRUE(handler->SkipButton);
    handler->Delay = 60;  // long enough for the ads to load first
    run_real_seconds(10);
    ASSERT_TRUE(handler);
    EXPECT_FALSE(driving());
    handler->SkipButton->on_click.raise();
    // The reward shows as Delay dropping to 0. The check for a lost handler comes first, so a
    // cutscene that has already gone ends the wait instead of being read.
    ASSERT_TRUE(run_until([&] { return !handler || handler->Delay == 0; }, 20)) << "no reward";
    ASSERT_TRUE(handler) << "the reward came after the cutscene ended";
    // Driving starts at once: within the frame of the reward or the next one.
    if (!driving()) world.step();
    EXPECT_TRUE(driving());
    // The reward and the normal end of the cutscene both lead to driving, so the count shows that
    // the hand-over ran a single time.
    EXPECT_EQ(lines("Never run more than once hehe"), 1);
    world.step();
    EXPECT_FALSE(handler) << "the cutscene removes itself";
    ASSERT_TRUE(manager().SelectedPlayerTruck);
    EXPECT_TRUE(manager().SelectedPlayerTruck->active_self());
}

TEST_F(Cutscenes, SkipWithoutARewardedAdShowsTheBarForTwoSecondsAndPlaysOn) {
    start_level(0);
    world.step();
    StartCutSceneHandler& handler = start_cutscene(0);
    Object& bar = *UiManager::instance->RewardedAdNotAvailableBar;
    // Pressed after a single frame, without the 10 s that the rewarded test allows for the ads to
    // load.
    handler.SkipButton->on_click.raise();
    EXPECT_TRUE(bar.active_self());
    // The checks at 1.9 s and 2.1 s bracket the two seconds the bar stays up.
    run_seconds(1.9);
    EXPECT_TRUE(bar.active_self());
    run_seconds(0.2);
    EXPECT_FALSE(bar.active_self());
    EXPECT_FALSE(driving());
    EXPECT_TRUE(manager().StartCutScenes[0]->active_self());
}

TEST_F(Cutscenes, NightCutsceneLooksNightAndGivesTheDayBackWhenDrivingStarts) {
    RenderSettings& render = RenderSettings::of(world);
    start_level(1);  // a night cutscene, played in day weather
    // A copy taken before time runs on, to compare with once the night look has been undone.
    const Color day_ambient = render.ambient_light;
    run_seconds(0.5);
    EXPECT_EQ(render.skybox->name, "NightSky");
    EXPECT_NEAR(render.ambient_light.b, start_cutscene(1).TargetAmbientColor.b, 1e-4f);
    ASSERT_TRUE(run_until([&] { return driving(); }, 20));
    run_seconds(0.1);
    EXPECT_EQ(render.skybox->name, "DaySky");
    EXPECT_NEAR(render.ambient_light.r, day_ambient.r, 1e-4f);
    EXPECT_NEAR(render.ambient_light.b, day_ambient.b, 1e-4f);
}

TEST_F(Cutscenes, TruckSpawnsHalfASecondInOrWhenTheCutsceneEnds) {
    struct Case {
        int level;
        bool early;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.level);
        start_level(c.level);
        const double begun = world.time().time();
        // The truck reference is empty until the spawn, so the first frame in which it tests true
        // marks the spawn time.
        ASSERT_TRUE(run_until([&] { return bool(manager().SelectedPlayerTruck); }, 20));
        const double spawned = world.time().time() - begun;
        // Level 1 spawns its truck early at 0.5 s, while level 0 waits for the cutscene's full
        // Delay.
        const double expected = c.early ? 0.5 : start_cutscene(c.level).Delay;
        EXPECT_NEAR(spawned, expected, 0.05);
        EXPECT_EQ(lines("0"), 1);
        // Without this, the second case would also count the line logged by the first.
        world.log().clear_history();
    }
}

TEST(CutsceneProps, WheelsTurnAFixedAnglePerFrameUntilStopped) {
    World world;
    install_engine(world);
    Object& truck = world.create_object("CutSceneTruck");
    Object& wheel = world.create_object("Wheel", &truck);
    auto& tyres = truck.add_component<TyreRotationForCS>();
    tyres.RotationObject.emplace_back(&wheel);
    world.step(1.0 / 30);
    // Whole turns drop out of the comparison: 660 degrees is the same orientation as 300.
    EXPECT_NEAR(angle_between(wheel.transform().local_rotation(), Quat::euler(660, 0, 0)), 0,
                0.01f);
    // This frame is six times as long as the first, yet the total only doubles to 1320 degrees,
    // which is the same as 240.
    world.step(1.0 / 5);  // a long frame turns it no further than a short one
    EXPECT_NEAR(angle_between(wheel.transform().local_rotation(), Quat::euler(1320, 0, 0)), 0,
                0.01f);
    tyres.StopTyreRotation();
    // Held by value, and compared exactly below because a stopped wheel must not be written at
    // all.
    Quat held = wheel.transform().local_rotation();
    world.run_frames(3);
    EXPECT_EQ(wheel.transform().local_rotation(), held);
}

TEST(CutsceneProps, SelectorsSetTheTriggerOfTheirAnimationType) {
    struct Case {
        AnimationType type;
        const char* trigger;  // null: none
    };
    const Case cases[] = {{AnimationType::YellingOnStage, "YellingOnStage"},
                          {AnimationType::Victory, "Nervous"},
                          {AnimationType::TalkOnPhone, "TalkOnPhone"},
                          {static_cast<AnimationType>(24), nullptr}};
    for (const Case& c : cases) {
        // A new world for each case, so the trigger history starts out empty.
        World world;
        install_engine(world);
        Object& person = world.create_object("CutSceneAI");
        auto& animator = person.add_component<Animator>();
        auto& selector = person.add_component<CutSceneAIAnimationSelector>();
        selector.animationType = c.type;
        selector.animator = &animator;
        // The selector acts when it is enabled. Switching the person off and on repeats that now
        // that the type and the animator are set.
        person.set_active(false);
        person.set_active(true);
        if (c.trigger) {
            EXPECT_TRUE(animator.is_trigger_set(c.trigger)) << c.trigger;
        } else {
            EXPECT_TRUE(animator.trigger_history().empty());
        }
    }
}

TEST(CutsceneProps, EachEnablingShowsAnotherTruckModelOnTheMount) {
    World world;
    install_engine(world);
    auto data = std::make_shared<GamePlayDataHolder>();
    auto model = std::make_shared<ObjectTemplate>();
    model->name = "Model";
    model->build = [](Object&) {};
    // The first slot is null, so a model can appear only if the stored "SelectedTruck" value of 1
    // is used as the index.
    data->CutSceneTrucks = {nullptr, model};
    world.prefs().set_int("SelectedTruck", 1);
    Object* built = nullptr;
    {
        // The fields are filled in before the scope closes. The first model is on the mount right
        // after that, without a frame having run.
        World::BuildScope scope(world);
        built = &world.create_object("Mount");
        built->transform().set_position({5, 0, 5});
        auto& show = built->add_component<PlayerTruckInstantiateInCS>();
        show.GamePlayDataHolderObject = data;
        show.target = built;
    }
    Object& mount = *built;
    EXPECT_EQ(mount.child_count(), 1u);
    // The mount stands at (5, 0, 5), so a local position of zero shows that the model is placed
    // relative to it.
    EXPECT_EQ(mount.child(0).transform().local_position(), Vec3::zero());
    mount.set_active(false);
    mount.set_active(true);
    // Enabling adds a model and leaves the earlier one in place, so the count goes from 1 to 2.
    EXPECT_EQ(mount.child_count(), 2u);
}

}  // namespace
}  // namespace tg::test
