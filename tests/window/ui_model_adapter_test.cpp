// A world's canvases turned into the draw list's UI and drawn.
#include <gtest/gtest.h>

#include "engine/install.h"
#include "engine/window/ui_model_adapter.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "window/offscreen_window.h"

namespace tg::gl {
namespace {

using testing::mean_colour;

// Builds a small canvas in a world, lets UiModelAdapter translate it into the draw list, and
// checks both the list's items and the pixels drawn from it. A world step has to come before
// fill(), which reads the widgets as the step left them. The offscreen window is borrowed through
// a raw pointer, while the world, the adapters and the list belong to each test. Without an OpenGL
// context the tests are skipped.
class UiModelAdapterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = testing::OffscreenWindow::get(&why);
        if (!window) GTEST_SKIP() << "no OpenGL context for rendering tests: " << why;
        install_engine(world);
        // The 1920 x 1080 canvas on the test window's screen: one canvas unit is 1/6 pixel.
        UiSystem::of(world).set_screen_size(
            {static_cast<float>(window->width()), static_cast<float>(window->height())});
        canvas = &world.create_object("Canvas");
        canvas->add_component<Canvas>();
        textures = std::make_unique<RenderModelAdapter>(window->renderer(),
                                                        std::vector<std::filesystem::path>{});
        adapter = std::make_unique<UiModelAdapter>(window->renderer(), *textures);
    }

    // Positions are canvas units from the parent's centre with y up. Without a parent the object
    // goes directly under the canvas, and later siblings are drawn over earlier ones.
    Object& rect(const char* name, Vec2 pos, Vec2 size, Object* parent = nullptr) {
        Object& o = world.create_object(name, parent ? parent : canvas);
        o.add_component<RectTransform>().place(pos, size);
        return o;
    }

    Image draw(float real_time = 0) {
        world.step();
        adapter->fill(world, list, window->width(), window->height(), real_time);
        // A single camera that clears to a solid colour gives the UI a known background, so the
        // captured pixels show nothing from an earlier draw.
        CameraView clear_only;
        clear_only.clear = CameraClear::solid_color;
        list.cameras = {clear_only};
        window->draw(list);
        return window->capture();
    }

    std::string why;
    WindowBackend* window = nullptr;
    World world;
    Object* canvas = nullptr;
    // Declared before the adapter, which is built with a reference to it; members are destroyed in
    // reverse order, so the adapter goes first.
    std::unique_ptr<RenderModelAdapter> textures;
    std::unique_ptr<UiModelAdapter> adapter;
    DrawList list;
};

TEST_F(UiModelAdapterTest, WidgetsLandWhereTheToolkitPutsThemInDrawOrder) {
    // The pixel positions below hold only for this width, where 6 canvas units make a pixel.
    ASSERT_EQ(window->width(), 320);
    // 960 x 540 units are 160 x 90 pixels, so the panel covers x 80 to 240 and y 45 to 135.
    rect("Panel", {0, 0}, {960, 540}).add_component<tg::Image>().set_color({0, 0, 1, 1});
    auto& gauge = rect("Gauge", {-600, 300}, {240, 240}).add_component<tg::Image>();
    gauge.set_color({1, 1, 0, 1});
    gauge.set_type(ImageType::Filled);
    gauge.set_fill_method(tg::FillMethod::Horizontal);
    gauge.set_fill_amount(0.5f);
    auto& label = rect("Label", {0, -400}, {1600, 200}).add_component<Text>();
    label.set_text("Go");
    label.set_font_size(120);
    label.set_alignment(TextAlignment::MiddleCenter);
    // Covers the whole canvas and comes last, so it would paint everything red if the group's
    // alpha were ignored.
    Object& hidden = rect("Hidden", {0, 0}, {1920, 1080});
    hidden.add_component<CanvasGroup>().set_alpha(0);
    hidden.add_component<tg::Image>().set_color({1, 0, 0, 1});

    Image image = draw();
    testing::keep_picture(*window, "ui_adapter");
    EXPECT_GT(mean_colour(image, 150, 80, 20, 20).b, 0.9) << "the panel fills the middle";
    // The gauge's rect is x 40..80, y 20..60 from the top left; its left half is filled.
    EXPECT_GT(mean_colour(image, 45, 30, 10, 20).r, 0.9);
    EXPECT_LT(mean_colour(image, 68, 30, 10, 20).r, 0.05);
    int red = 0;
    // The limit on green keeps the yellow gauge out of the count.
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        red += image.rgba[i] > 200 && image.rgba[i + 1] < 50;
    EXPECT_EQ(red, 0) << "a canvas group at alpha 0 hides what is under it";

    int runs = 0;
    for (const UiItem& item : list.ui)
        if (const auto* run = std::get_if<UiTextRun>(&item)) {
            ++runs;
            EXPECT_EQ(run->text, "Go");
            // Font size 120 in canvas units, divided by 6.
            EXPECT_NEAR(run->font_size, 20, 0.01f);
            EXPECT_GT(run->baseline_origin.y, 150) << "the label is near the bottom";
        }
    EXPECT_EQ(runs, 1);
    EXPECT_GT(mean_colour(image, 150, 146, 20, 22).brightness(), 0.15) << "and it is drawn";
}

TEST_F(UiModelAdapterTest, FocusedFieldShowsABlinkingCaret) {
    Object& box = rect("Name", {0, 0}, {900, 150});
    box.add_component<tg::Image>().set_color({0.2f, 0.2f, 0.2f, 1});
    auto& field = box.add_component<InputField>();
    auto& shown = rect("Text", {0, 0}, {880, 150}, &box).add_component<Text>();
    shown.set_font_size(90);
    field.set_text_component(&shown);
    field.set_text("Ana");
    field.focus();
    world.step();

    // Counts quads at most 3 pixels wide; the field's box is 150 wide and stays out. The world is
    // not stepped between calls, so only the time given changes the answer, and fill() has to
    // replace the old items for the count to drop.
    auto carets = [&](float real_time) {
        adapter->fill(world, list, window->width(), window->height(), real_time);
        int thin = 0;
        for (const UiItem& item : list.ui)
            if (const auto* q = std::get_if<UiQuad>(&item); q && q->rect.w <= 3) ++thin;
        return thin;
    };
    EXPECT_EQ(carets(0.25f), 1);
    EXPECT_EQ(carets(0.75f), 0) << "off for the second half of each second";
    field.end_edit();
    UiSystem::of(world).set_focused_field(nullptr);
    // The same moment at which the caret showed before, so its absence comes from the lost focus
    // and not from the blink.
    EXPECT_EQ(carets(0.25f), 0);
}

}  // namespace
}  // namespace tg::gl
