// The game in a window under Xvfb: each scenario script runs the real executable through
// tests/run_window_scenario.sh, and the screenshots it takes are checked here. Set
// TRUCKGAME_SHOT_DIR to keep them there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/window/image_io.h"
#include "window/offscreen_window.h"
#include "window_scenarios/shell_command.h"

namespace tg::gl {
namespace {

namespace fs = std::filesystem;

constexpr int kSkipped = 77;  // the runner found no xvfb-run

using test::Outcome;

class WindowScenario : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* keep = std::getenv("TRUCKGAME_SHOT_DIR");
        keep_ = keep != nullptr;
        out_ = keep ? fs::path(keep)
                    : fs::temp_directory_path() / ("tg-window-" + std::to_string(getpid()));
    }
    void TearDown() override {
        if (!keep_ && !out_.empty()) fs::remove_all(out_);
    }

    // Runs tests/window_scenarios/NAME.script; its screenshots land in out_.
    Outcome run(const std::string& name) {
        const fs::path src(TRUCKGAME_SOURCE_DIR);
        return test::run_command(
            test::shell_quoted(src / "tests/run_window_scenario.sh") + " " +
            test::shell_quoted(TRUCKGAME_EXE_PATH) + " " +
            test::shell_quoted(src / "tests/window_scenarios" / (name + ".script")) + " " +
            test::shell_quoted(out_));
    }

    Image shot(const std::string& file) {
        std::string error;
        auto image = read_image((out_ / file).string(), &error);
        EXPECT_TRUE(image) << error;
        return image ? *image : Image{};
    }

    fs::path out_;
    bool keep_ = false;
};

#define RUN_SCENARIO(name)                                                     \
    do {                                                                       \
        Outcome outcome = run(name);                                           \
        if (outcome.status == kSkipped) GTEST_SKIP() << outcome.output;        \
        ASSERT_EQ(outcome.status, 0) << name << ".script\n" << outcome.output; \
    } while (false)

// A drawn frame, not one colour or a few: brightness spread and many distinct colours.
void expect_not_blank(const Image& image, const char* what) {
    ASSERT_FALSE(image.empty()) << what;
    std::set<int> colours;
    double sum = 0, squares = 0;
    long n = 0;
    for (int y = 0; y < image.height; y += 4) {
        for (int x = 0; x < image.width; x += 4) {
            const std::uint8_t* p =
                &image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
            colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
            const double b = (p[0] + p[1] + p[2]) / (3 * 255.0);
            sum += b;
            squares += b * b;
            ++n;
        }
    }
    const double mean = sum / n;
    EXPECT_GT(std::sqrt(squares / n - mean * mean), 0.08) << what;
    EXPECT_GT(colours.size(), 100u) << what;
}

double brightness(const Image& image, int x, int y) {
    const std::uint8_t* p = &image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
    return (p[0] + p[1] + p[2]) / (3 * 255.0);
}

bool is_day_sky(const Image& day, int x, int y) {
    const testing::Mean d = testing::mean_colour(day, x, y, 1, 1);
    return d.b >= 0.75 && d.b >= d.r + 0.2;
}

// The rows of the frame that show the street: below the top banner, above the bottom row of
// the HUD.
struct Rows {
    int top, bottom;
};
Rows street_rows(const Image& image) {
    return {image.height * 17 / 100, image.height * 85 / 100};
}

// The share of the street rows' pixels for which `test(x, y)` holds.
template <typename Test>
double share_of_street(const Image& image, Test&& test) {
    const Rows rows = street_rows(image);
    long hits = 0, n = 0;
    for (int y = rows.top; y < rows.bottom; ++y)
        for (int x = 0; x < image.width; ++x, ++n) hits += test(x, y);
    return n ? static_cast<double>(hits) / static_cast<double>(n) : 0;
}

// The mean brightness of what is not the day's sky in the street rows.
double city_brightness(const Image& image, const Image& day) {
    const Rows rows = street_rows(image);
    double sum = 0;
    long n = 0;
    for (int y = rows.top; y < rows.bottom; ++y)
        for (int x = 0; x < image.width; ++x)
            if (!is_day_sky(day, x, y)) sum += brightness(image, x, y), ++n;
    return n ? sum / static_cast<double>(n) : 0;
}

struct Sky {
    long pixels = 0;
    testing::Mean day, night;
};

// The day sky is the light blue in the upper half of the day frame; the night frame is taken
// from the same camera, so the same pixels show its sky.
Sky sky_of(const Image& day, const Image& night) {
    Sky sky;
    for (int y = 0; y < day.height / 2; ++y) {
        for (int x = 0; x < day.width; ++x) {
            if (!is_day_sky(day, x, y)) continue;
            const testing::Mean d = testing::mean_colour(day, x, y, 1, 1);
            const testing::Mean n = testing::mean_colour(night, x, y, 1, 1);
            sky.day.r += d.r, sky.day.g += d.g, sky.day.b += d.b;
            sky.night.r += n.r, sky.night.g += n.g, sky.night.b += n.b;
            ++sky.pixels;
        }
    }
    for (testing::Mean* m : {&sky.day, &sky.night}) {
        if (!sky.pixels) break;
        m->r /= sky.pixels, m->g /= sky.pixels, m->b /= sky.pixels;
    }
    return sky;
}

// The instruction panel, found as what covers the street dark in the frame with the
// instruction and is gone a few seconds later; and what covers its box.
struct Panel {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double dark = 0;    // share of the box as dark as the panel
    double glyphs = 0;  // share of the box nearly white
};
Panel instruction_panel(const Image& with, const Image& after) {
    std::vector<int> xs, ys;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const double b = brightness(with, x, y);
            if (b < 0.2 && brightness(after, x, y) > b + 0.15) xs.push_back(x), ys.push_back(y);
        }
    Panel panel;
    if (xs.size() < 100) return panel;
    // Trim the stray pixels of anything else that changed (dark glass and leaves in the city).
    auto at = [](std::vector<int>& v, double q) {
        const auto k = static_cast<std::ptrdiff_t>(q * static_cast<double>(v.size()));
        std::nth_element(v.begin(), v.begin() + k, v.end());
        return v[static_cast<std::size_t>(k)];
    };
    panel.x0 = at(xs, 0.05), panel.x1 = at(xs, 0.95);
    panel.y0 = at(ys, 0.05), panel.y1 = at(ys, 0.95);
    long n = 0, dark = 0, lit = 0;
    for (int y = panel.y0; y < panel.y1; ++y)
        for (int x = panel.x0; x < panel.x1; ++x, ++n) {
            dark += brightness(with, x, y) < 0.2;
            lit += brightness(with, x, y) > 0.8;
        }
    if (n) {
        panel.dark = static_cast<double>(dark) / static_cast<double>(n);
        panel.glyphs = static_cast<double>(lit) / static_cast<double>(n);
    }
    return panel;
}

// Snowflakes: nearly white where the day frame shows something darker than mid grey.
double flakes(const Image& snow, const Image& day) {
    return share_of_street(snow, [&](int x, int y) {
        return brightness(snow, x, y) > 0.85 && brightness(day, x, y) < 0.5;
    });
}

// Rain streaks: thin light lines down the frame, each pixel lighter than the frame a few
// pixels to its left and right and so is the one under it, where the day frame has none
// (the HUD's lettering has lines like that in every weather).
double streaks(const Image& rain, const Image& day) {
    auto ridge = [](const Image& image, int x, int y) {
        if (x < 3 || x + 3 >= image.width || y + 1 >= image.height) return false;
        const double b = brightness(image, x, y);
        return b > brightness(image, x - 3, y) + 0.05 && b > brightness(image, x + 3, y) + 0.05;
    };
    auto line = [&](const Image& image, int x, int y) {
        return ridge(image, x, y) && ridge(image, x, y + 1);
    };
    return share_of_street(rain,
                           [&](int x, int y) { return line(rain, x, y) && !line(day, x, y); });
}

// Lit windows: warm, bright pixels in the upper street rows, where the buildings stand.
double lit_windows(const Image& image) {
    const Rows rows = street_rows(image);
    long hits = 0, n = 0;
    for (int y = rows.top; y < (rows.top + rows.bottom) / 2; ++y)
        for (int x = 0; x < image.width; ++x, ++n) {
            const testing::Mean c = testing::mean_colour(image, x, y, 1, 1);
            hits += c.r > 0.55 && c.g > 0.4 && c.r > c.b + 0.2;
        }
    return n ? static_cast<double>(hits) / static_cast<double>(n) : 0;
}

// The road's texture: in the lower street rows left of the truck, neighbouring pixels differ
// (grain, cracks, markings) where a plain road would be one smooth shade.
double road_detail(const Image& image) {
    long hits = 0, n = 0;
    for (int y = image.height * 62 / 100; y < image.height * 72 / 100; ++y)
        for (int x = image.width * 21 / 100; x < image.width * 38 / 100; ++x, ++n)
            hits += std::abs(brightness(image, x, y) - brightness(image, x + 1, y)) > 0.015;
    return n ? static_cast<double>(hits) / static_cast<double>(n) : 0;
}

TEST_F(WindowScenario, EachWeatherLooksItsOwnOnceTheDriverHasControl) {
    for (const char* name : {"gameplay_day", "gameplay_night", "gameplay_rain", "gameplay_snow"})
        RUN_SCENARIO(name);
    const Image day = shot("gameplay_day.png");
    const Image instruction = shot("gameplay_day_instruction.png");
    const Image night = shot("gameplay_night.png");
    const Image rain = shot("gameplay_rain.png");
    const Image snow = shot("gameplay_snow.png");
    for (const Image* image : {&day, &night, &rain, &snow, &instruction}) {
        expect_not_blank(*image, "a gameplay frame");
        ASSERT_EQ(image->width, day.width);
        ASSERT_EQ(image->height, day.height);
    }

    // The instruction is drawn at the hand-over: a dark panel with light text on it.
    const Panel panel = instruction_panel(instruction, day);
    EXPECT_GT(panel.x1 - panel.x0, day.width / 5) << "no instruction panel";
    EXPECT_GT(panel.y1 - panel.y0, day.height / 12) << "no instruction panel";
    EXPECT_GT(panel.dark, 0.5) << "the panel behind the text";
    EXPECT_GT(panel.glyphs, 0.01) << "no text on the instruction panel";
    EXPECT_LT(panel.glyphs, 0.4);

    // Night: a dark sky, and the streets under it dark too.
    const Sky sky = sky_of(day, night);
    EXPECT_GT(sky.pixels, day.width * day.height / 500) << "too little sky in view by day";
    EXPECT_LT(sky.night.brightness(), sky.day.brightness() * 0.5)
        << "day sky " << sky.day.r << " " << sky.day.g << " " << sky.day.b << ", night sky "
        << sky.night.r << " " << sky.night.g << " " << sky.night.b;
    const double day_city = city_brightness(day, day);
    EXPECT_LT(city_brightness(night, day), day_city * 0.6) << "the city is lit as by day";
    // ... but its windows and shop fronts are lit, which they are not by day.
    EXPECT_GT(lit_windows(night), 0.02);
    EXPECT_GT(lit_windows(night), lit_windows(day) * 3);
    // The road is textured.
    EXPECT_GT(road_detail(day), 0.05);

    // Rain: an overcast, darker street with streaks falling over it.
    EXPECT_LT(city_brightness(rain, day), day_city * 0.9);
    EXPECT_GT(streaks(rain, day), 0.003);

    // Snow: flakes in front of the street wherever it is darker than the snow.
    EXPECT_GT(flakes(snow, day), 0.004);
}

// The full-screen map: the city drawn from above inside its frame; zooming in redraws it.
TEST_F(WindowScenario, TheFullScreenMapShowsTheCityFromAboveAndZoomsIn) {
    RUN_SCENARIO("gameplay_full_map");
    const Image map = shot("gameplay_full_map.png");
    const Image zoomed = shot("gameplay_full_map_zoomed.png");
    expect_not_blank(map, "the full-screen map");
    ASSERT_EQ(map.width, zoomed.width);
    ASSERT_EQ(map.height, zoomed.height);
    const Rows rows = street_rows(map);
    long changed = 0, n = 0;
    for (int y = rows.top; y < rows.bottom; y += 2)
        for (int x = map.width / 10; x < map.width * 8 / 10; x += 2, ++n)
            changed += std::abs(brightness(map, x, y) - brightness(zoomed, x, y)) > 0.1;
    EXPECT_GT(static_cast<double>(changed) / static_cast<double>(n), 0.05)
        << "zooming in left the picture as it was";
}

TEST_F(WindowScenario, AMousePressOnAHudButtonReachesThatButtonAlone) {
    RUN_SCENARIO("hud_mouse_press");
}

// The garage from the main menu into a level by mouse presses; its hall is lit by day and
// darker at night, and each selection screen is drawn.
TEST_F(WindowScenario, TheGarageLeadsIntoALevelByMousePresses) {
    RUN_SCENARIO("garage_to_level");
    const Image day = shot("garage_day.png");
    const Image night = shot("garage_night.png");
    expect_not_blank(day, "garage by day");
    expect_not_blank(night, "garage by night");
    for (const char* screen : {"garage_modes.png", "garage_weathers.png", "garage_levels.png"})
        expect_not_blank(shot(screen), screen);
    const double lit = city_brightness(day, day);
    EXPECT_GT(lit, 0.3) << "a lit hall, not trucks in the dark";
    EXPECT_LT(city_brightness(night, day), lit * 0.9) << "the night show darkens the hall";
}

}  // namespace
}  // namespace tg::gl
