// Input fields, sliders and the input state.
#include "platform/input.h"
#include "ui/ui_fixture.h"

namespace tg::test {
namespace {

using Controls = UiFixture;

// The digit filter runs before the limit. Cutting "a1b2c3" to two characters first would leave
// just "1"; filtering first gives "123", which is then cut to "12".
TEST_F(Controls, InputFieldKeepsWhatItsContentTypeAndLimitAllow) {
    Object& o = rect("Age", nullptr, {0, 0}, {300, 80});
    o.add_component<Image>();
    auto& field = o.add_component<InputField>();
    Text& shown = rect("Text", &o, {0, 0}, {300, 80}).add_component<Text>();
    field.set_text_component(&shown);
    field.set_content_type(InputContentType::Digits);
    field.set_character_limit(2);
    std::vector<std::string> changes;
    field.on_value_changed.add([&](const std::string& t) { changes.push_back(t); });

    field.set_text("a1b2c3");
    EXPECT_EQ(field.text(), "12");
    EXPECT_EQ(shown.text(), "12");
    // The list is compared as a whole, so a second event for the same text would make it longer
    // and fail the test.
    field.set_text("12");
    EXPECT_EQ(changes, (std::vector<std::string>{"12"})) << "no change, no event";

    field.set_content_type(InputContentType::Standard);
    field.set_character_limit(3);
    // In UTF-8 this is four characters in six bytes, as ž and ť take two bytes each. A limit of
    // three bytes would stop at "žl".
    field.set_text("žluť");
    EXPECT_EQ(field.text(), "žlu") << "the limit counts characters, not bytes";
    field.backspace();
    EXPECT_EQ(field.text(), "žl");
}

TEST_F(Controls, TypingSubmitsThenEndsTheEditOnce) {
    Object& o = rect("Name", nullptr, {0, 0}, {300, 80});
    o.add_component<Image>();
    auto& field = o.add_component<InputField>();
    std::vector<std::string> events;
    field.on_submit.add([&](const std::string& t) { events.push_back("submit " + t); });
    field.on_end_edit.add([&](const std::string& t) { events.push_back("end " + t); });

    // The typed text and its submit wait in the queue, so both events arrive during the step
    // below.
    ui().queue_type(field, "Ann");
    world.step();
    EXPECT_EQ(events, (std::vector<std::string>{"submit Ann", "end Ann"}));

    tap(o);  // focus by click, then keyboard
    EXPECT_TRUE(field.focused());
    // Queue order matters: the field still holds "Ann", so it goes to "Anna", back to "Ann", then
    // "Anne".
    ui().queue_text("a");
    ui().queue_backspace();
    ui().queue_text("e");
    world.step();
    EXPECT_EQ(field.text(), "Anne");
    // No step follows, so deactivating the object has to end the edit and drop the focus at once.
    o.set_active(false);  // leaving the field ends the edit
    EXPECT_EQ(events.back(), "end Anne");
    EXPECT_EQ(ui().focused_field(), nullptr);
}

TEST_F(Controls, SliderClampsRoundsAndFollowsThePointer) {
    Object& o = rect("Slider", nullptr, {0, 0}, {600, 60});
    o.add_component<Image>();
    auto& slider = o.add_component<Slider>();
    Object& fill = rect("Fill", &o, {0, 0}, {0, 0});
    auto* fill_rt = fill.get_component<RectTransform>();
    // The fill has no size of its own. Its right anchor is the value's share of the range, so 10
    // in 0 to 10 puts it at 1.
    fill_rt->set_anchors({0, 0}, {0, 1});
    slider.set_fill_rect(fill_rt);
    std::vector<float> values;
    slider.on_value_changed.add([&](float v) { values.push_back(v); });

    slider.set_range(0, 10);
    slider.set_value(12);
    EXPECT_EQ(slider.value(), 10);
    EXPECT_EQ(fill_rt->anchor_max().x, 1);
    slider.set_whole_numbers(true);
    slider.set_value(2.6f);
    EXPECT_EQ(slider.value(), 3);
    // NaN is ignored: the value stays 3 and no event is raised, as the final list shows a single
    // 3.
    slider.set_value(std::nanf(""));
    EXPECT_EQ(slider.value(), 3);

    Rect r = o.get_component<RectTransform>()->screen_rect();
    // Positions are shares of the slider's width on screen, so the canvas scale drops out: 0.2 of
    // the range 0 to 10 is 2, and 0.8 is 8. The release at the last point adds no event.
    ui().queue_pointer(PointerAction::Down, {r.x + r.width * 0.2f, r.center().y});
    ui().queue_pointer(PointerAction::Move, {r.x + r.width * 0.8f, r.center().y});
    ui().queue_pointer(PointerAction::Up, {r.x + r.width * 0.8f, r.center().y});
    world.step();
    EXPECT_EQ(slider.value(), 8);
    EXPECT_EQ(values, (std::vector<float>{10, 3, 2, 8})) << "the press sets 2, the drag 8";
}

TEST(InputState, EdgesLastOneFrameAndSurviveAPressBetweenFrames) {
    World world;
    Input& input = Input::of(world);
    input.queue_key("throttle", true);
    EXPECT_FALSE(input.key("throttle")) << "applied in the next frame's platform events";
    world.step();
    EXPECT_TRUE(input.key("throttle"));
    EXPECT_TRUE(input.key_down("throttle"));
    world.step();
    EXPECT_TRUE(input.key("throttle"));
    EXPECT_FALSE(input.key_down("throttle"));

    // The press and release fall in one frame, so both edges are reported though the key ends up.
    // The release of everything also lifts "throttle", still held from above.
    input.queue_key("horn", true);
    input.queue_key("horn", false);
    input.queue_release_all();
    world.step();
    EXPECT_TRUE(input.key_down("horn"));
    EXPECT_TRUE(input.key_up("horn"));
    EXPECT_FALSE(input.key("horn"));
    EXPECT_TRUE(input.key_up("throttle"));
    EXPECT_TRUE(input.held_keys().empty());

    // Axis values are clamped, so 3 reads as 1, and an axis that was not set reads 0.
    input.queue_axis("steer", 3);
    world.step();
    EXPECT_EQ(input.axis("steer"), 1);
    EXPECT_EQ(input.axis("other"), 0);
}

}  // namespace
}  // namespace tg::test
