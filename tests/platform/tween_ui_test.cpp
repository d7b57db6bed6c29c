/*
 * Checks tweens that drive UI components: a counter shown as text, a slider, an image, a canvas
 * group and an anchored position. The digit grouping that the counter displays is tested first,
 * without a world. The rest run at 10 frames per second, so five steps are half a second, and two
 * of them stop scaled time to show that their tweens run on real time.
 */
#include <gtest/gtest.h>

#include "platform/tween_ui.h"
#include "platform/world.h"

namespace tg {
namespace {

TEST(ThousandsSeparators, GroupsOfThree) {
    // The values straddle the grouping steps: 999 has no comma, 1000 has one and 1234567 needs
    // two.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(with_thousands_separators(value), text);
}

class UiTweenTest : public ::testing::Test {
  protected:
    void SetUp() override { world.device().set_target_frame_rate(10); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step();
    }
    World world;
    Object& panel = world.create_object("Panel");
};

// Results counters run while the game is paused, and end on their exact value.
TEST_F(UiTweenTest, CounterIgnoringTheTimeScaleEndsOnTheValue) {
    auto& text = panel.add_component<Text>();
    world.time().set_time_scale(0);
    Tween t = tween::counter(text, 0, 1500000, 1.5f).set_ignore_time_scale();
    // No frame has run yet, so the start number must be shown at once.
    EXPECT_EQ(text.text(), "0");
    frames(5);
    // A third of the way, the exact number depends on the default ease, but from 1,000 up it has a
    // comma.
    EXPECT_NE(text.text().find(','), std::string::npos);
    frames(10);
    EXPECT_FALSE(t.active());
    EXPECT_EQ(text.text(), "1,500,000");
}

TEST_F(UiTweenTest, SliderOnUnscaledTimeResetsWhenKilled) {
    auto& slider = panel.add_component<Slider>();
    world.time().set_time_scale(0);
    Tween bar = tween::value(slider, 1, 3).set_ignore_time_scale().on_kill([&slider] {
        slider.set_value(0);
    });
    frames(15);
    EXPECT_NEAR(slider.value(), 0.75f, 1e-3f);  // half way, library default easing
    // A plain kill would leave 0.75, so the 0 comes from the on_kill handler.
    bar.kill();
    EXPECT_FLOAT_EQ(slider.value(), 0);
}

TEST_F(UiTweenTest, FillAlphaAndAnchoredPosition) {
    auto& image = panel.add_component<Image>();
    auto& group = panel.add_component<CanvasGroup>();
    image.set_fill_amount(0);
    tween::fill_amount(image, 1, 1).set_ease(Ease::Linear);
    // Ends in the first frame; its value must then hold while the other tweens run on.
    tween::fade(image, 0.65f, 0.1f);
    tween::fade(group, 0, 1).from(1.0f).set_ease(Ease::InOutSine);
    tween::anchor_pos(image.rect_transform(), {10.5f, 83}, 1).set_ease(Ease::Linear);
    frames(5);
    EXPECT_NEAR(image.fill_amount(), 0.5f, 1e-3f);
    EXPECT_NEAR(image.alpha(), 0.65f, 1e-3f);
    EXPECT_NEAR(group.alpha(), 0.5f, 1e-3f);
    EXPECT_NEAR(image.rect_transform().anchored_position().x, 5.25f, 1e-3f);  // not snapped
    frames(5);
    EXPECT_NEAR(image.rect_transform().anchored_position().y, 83, 1e-3f);
}

}  // namespace
}  // namespace tg
