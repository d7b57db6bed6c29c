// The garage's day-night show in the menu scene as the game builds it: one cycle's timeline,
// the shown truck's headlights while browsing, and what switching the show off restores.
#include <gtest/gtest.h>

#include "menus/garage_fixture.h"
#include "menus/garage_lights.h"
#include "platform/render.h"

namespace tg::test {
namespace {

class GarageLights : public GarageFixture {
  protected:
    void SetUp() override {
        load_menu();
        lights = GarageLightController::instance.get();
        ASSERT_NE(lights, nullptr);
        start = world.time().time();
    }
    // Runs until `t` seconds after the show's first frame.
    void run_to(double t) { run_seconds(start + t - world.time().time()); }
    bool glowing() const { return lights->EmissionMaterials[0]->is_keyword_enabled("_EMISSION"); }
    bool headlights(std::size_t truck) const {
        return lights->LightsInTrucks[truck]->active_self();
    }
    int headlights_on() const {
        int n = 0;
        for (const Ref<Object>& o : lights->LightsInTrucks) n += o->active_self() ? 1 : 0;
        return n;
    }
    bool night_objects() const { return lights->NightObjects[0]->active_self(); }
    const Material* sky() { return RenderSettings::of(world).skybox.get(); }

    GarageLightController* lights = nullptr;
    double start = 0;
};

TEST_F(GarageLights, OneCycleFollowsItsTimeline) {
    // The first dusk takes the scene's 20 s; every later fade 30 s.
    ASSERT_EQ(lights->LightsInTrucks.size(), 6u);
    run_to(14.8);
    EXPECT_FALSE(glowing());
    EXPECT_FALSE(lights->IsNight);
    EXPECT_EQ(RenderSettings::of(world).ambient_intensity, 0) << "dropped as the dusk begins";
    run_to(15.3);
    EXPECT_TRUE(glowing());
    EXPECT_FALSE(night_objects());
    run_to(16.3);
    EXPECT_TRUE(lights->IsNight);
    EXPECT_TRUE(night_objects());
    EXPECT_EQ(headlights_on(), 0);
    run_to(17.8);
    EXPECT_TRUE(headlights(0)) << "the stored truck's";
    EXPECT_EQ(headlights_on(), 1);
    EXPECT_EQ(lights->Duration, GarageLightController::kCycleDuration);
    run_to(20.3);
    EXPECT_EQ(sky(), lights->skyMaterialNight.get());
    EXPECT_NEAR(lights->NightObjects[0]->get_component_in_children<Light>(true)->intensity(), 2,
                1e-3);
    // Dawn 30 s after the headlights: the day sky at once, then glow, headlights, night objects.
    run_to(47.3);
    EXPECT_TRUE(lights->IsNight);
    run_to(47.8);
    EXPECT_FALSE(lights->IsNight);
    EXPECT_EQ(sky(), lights->skyMaterial.get());
    EXPECT_TRUE(night_objects());
    run_to(49.3);
    EXPECT_FALSE(glowing());
    EXPECT_EQ(headlights_on(), 1);
    run_to(50.3);
    EXPECT_EQ(headlights_on(), 0);
    run_to(51.6);
    EXPECT_FALSE(night_objects());
    // The next dusk 30 s later, now with 30 s fades: the glow 25 s into it.
    run_to(81.25 + 24.7);
    EXPECT_FALSE(glowing());
    run_to(81.25 + 25.3);
    EXPECT_TRUE(glowing());
}

TEST_F(GarageLights, BrowsingAtNightLightsTheShownTruckAtOnceAndByDayOnlyTurnsAllOff) {
    open_garage();
    click("NextTruckButton");
    EXPECT_EQ(lights->TruckIndex, 1);
    EXPECT_EQ(headlights_on(), 0) << "by day";
    run_to(18);
    EXPECT_TRUE(headlights(1)) << "the next night lights the truck browsed to by day";
    EXPECT_EQ(headlights_on(), 1);
    click("NextTruckButton");
    EXPECT_TRUE(headlights(2)) << "at once, not at the end of the glide";
    EXPECT_EQ(headlights_on(), 1);
    click("PreviousTruckButton");
    click("PreviousTruckButton");
    EXPECT_TRUE(headlights(0));
    EXPECT_EQ(headlights_on(), 1);
}

TEST_F(GarageLights, SwitchingTheShowOffRemovesTheGlowAndTheNightTint) {
    run_to(18);
    ASSERT_TRUE(glowing());
    find("GarageObjectParent").set_active(false);
    EXPECT_FALSE(glowing());
    EXPECT_EQ(lights->EmissionMaterials[0]->get_color("_EmissionColor"), (Color{0, 0, 0, 1}));
    EXPECT_EQ(lights->skyMaterial->get_color("_Tint"), lights->DefaultSkyColor);
    const bool night = lights->IsNight;
    run_seconds(40);
    EXPECT_EQ(lights->IsNight, night) << "its routines stopped with it";
}

}  // namespace
}  // namespace tg::test
