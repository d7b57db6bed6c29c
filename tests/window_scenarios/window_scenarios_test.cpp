// The game in a window under Xvfb: each scenario script runs the real executable through
// tests/run_window_scenario.sh, and the screenshots it takes are checked here. Set
// TRUCKGAME_SHOT_DIR to keep them there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "engine/window/image_io.h"
#include "window/offscreen_window.h"

namespace tg::gl {
namespace {

namespace fs = std::filesystem;

constexpr int kSkipped = 77;  // the runner found no xvfb-run

std::string quoted(const fs::path& path) {
    std::string out = "'";
    for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Outcome {
    int status = -1;
    std::string output;
};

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
        const std::string cmd = quoted(src / "tests/run_window_scenario.sh") + " " +
                                quoted(TRUCKGAME_EXE_PATH) + " " +
                                quoted(src / "tests/window_scenarios" / (name + ".script")) + " " +
                                quoted(out_) + " 2>&1";
        Outcome o;
        FILE* pipe = ::popen(cmd.c_str(), "r");
        if (!pipe) return o;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            o.output.append(buffer, n);
        const int status = ::pclose(pipe);
        o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return o;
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
            const testing::Mean d = testing::mean_colour(day, x, y, 1, 1);
            if (d.b < 0.75 || d.b < d.r + 0.2) continue;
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

TEST_F(WindowScenario, GameplayIsDrawnAndTheNightSkyIsDarkerThanTheDaySky) {
    RUN_SCENARIO("gameplay_day");
    RUN_SCENARIO("gameplay_night");
    const Image day = shot("gameplay_day.png");
    const Image night = shot("gameplay_night.png");
    expect_not_blank(day, "day");
    expect_not_blank(night, "night");
    ASSERT_EQ(day.width, night.width);
    ASSERT_EQ(day.height, night.height);

    const Sky sky = sky_of(day, night);
    EXPECT_GT(sky.pixels, day.width * day.height / 500) << "too little sky in view by day";
    EXPECT_LT(sky.night.brightness(), sky.day.brightness() * 0.5)
        << "day sky " << sky.day.r << " " << sky.day.g << " " << sky.day.b << ", night sky "
        << sky.night.r << " " << sky.night.g << " " << sky.night.b;
}

TEST_F(WindowScenario, AMousePressOnAHudButtonReachesThatButtonAlone) {
    RUN_SCENARIO("hud_mouse_press");
}

}  // namespace
}  // namespace tg::gl
