// The start-up components: the key reset, the privacy-or-loading choice and the canvas fade
// called by name.
#include <gtest/gtest.h>

#include "engine/install.h"
#include "menus/scene_flow.h"
#include "platform/device.h"
#include "platform/prefs.h"
#include "platform/world.h"

namespace tg::test {
namespace {

// Each stored value gets a world of its own, and one step runs the start-up components. Of 0, 1, 2
// and -1, just 1 leads to the loading screen; 2 and -1 show that non-zero is not enough.
TEST(SplashSceneHandler, OnlyAStoredOneCountsAsAccepted) {
    for (int stored : {0, 1, 2, -1}) {
        SCOPED_TRACE(stored);
        World world;
        install_engine(world);
        // Switched off before the step, so that the last check can show start-up leaves it off.
        world.log().set_output_enabled(false);
        world.prefs().set_int("PrivacyPolicy", stored);
        Object& privacy = world.create_object("PrivacyPolicy");
        Object& loading = world.create_object("LoadingScreen");
        auto& handler = world.create_object("Handler").add_component<SplashSceneHandler>();
        handler.PrivacyPolicy = &privacy;
        handler.LoadingScreen = &loading;
        world.create_object("Splash").add_component<SplashScene>();
        world.step();
        EXPECT_EQ(loading.active_self(), stored == 1);
        EXPECT_EQ(privacy.active_self(), stored != 1);
        // The accepted answer is wiped as well: with 1 stored, the loading screen shows and the
        // key still reads 0 afterwards. The choice therefore has to use the value from before the
        // reset.
        for (const char* key : {"PrivacyPolicy", "AvatarPanel", "CountryPanel", "ProfilePanel"})
            EXPECT_EQ(world.prefs().get_int(key), 0) << key;
        EXPECT_EQ(world.device().sleep_timeout(), Device::kSleepNever);
        EXPECT_FALSE(world.log().output_enabled());
    }
}

TEST(CanvasFadeController, FadesOutAndBackInWhenCalledByName) {
    World world;
    install_engine(world);
    world.log().set_output_enabled(false);
    install_engine(world);
    Object& controls = world.create_object("VehicleControls");
    auto& group = controls.add_component<CanvasGroup>();
    auto& fade = controls.add_component<CanvasFadeController>();
    fade.canvasGroup = &group;
    world.step();

    controls.send_message("StartFade");
    // Input stops at the call itself, before a frame has run and while the controls are still
    // visible.
    EXPECT_FALSE(group.interactable());
    EXPECT_FALSE(group.blocks_raycasts());
    world.run_frames(40);
    EXPECT_FLOAT_EQ(group.alpha(), 0);

    controls.send_message("StopFade");
    EXPECT_EQ(world.log().history().back().text, "ssss");
    // 15 frames land partway through the fade; the 25 below make up the same 40 that the fade out
    // was given.
    world.run_frames(15);
    EXPECT_GT(group.alpha(), 0);
    EXPECT_LT(group.alpha(), 1);
    EXPECT_FALSE(group.interactable()) << "the controls come back only once they show";
    world.run_frames(25);
    EXPECT_FLOAT_EQ(group.alpha(), 1);
    EXPECT_TRUE(group.interactable());
    EXPECT_TRUE(group.blocks_raycasts());
}

}  // namespace
}  // namespace tg::test
