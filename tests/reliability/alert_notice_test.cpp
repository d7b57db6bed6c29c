// A failure the player must know of (a save that cannot be written, a game file that did not
// load) reaches them in the game too: a notice over whatever scene is up says what failed,
// stays a while in real time (also with the game paused) and can be closed; the line is still
// printed with the log switched off.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "engine/install.h"
#include "engine/prefs_file.h"
#include "engine/scratch_env.h"
#include "level/alert_toast.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/run_for.h"

namespace tg::test {
namespace {

namespace fs = std::filesystem;

class AlertNotice : public ::testing::Test {
  protected:
    void SetUp() override {
        world.log().set_printer([this](const LogLine& line) { printed.push_back(line.text); });
        sdk::SdkSetup services;
        services.data_dir = dir.path();
        install_engine(world, services);
        content::register_scenes(world);
        world.load_scene_now(content::kStartupScene);
        world.step();
        notice = world.find_object_of_type<AlertToast>(true);
        ASSERT_NE(notice, nullptr);
    }

    bool shown() const { return notice->Toast && notice->Toast->active_in_hierarchy(); }

    // A tap where the player sees the object.
    void tap(Object& object) {
        const Vec2 at = object.get_component<RectTransform>()->screen_rect().center();
        UiSystem::of(world).queue_pointer(PointerAction::Down, at);
        UiSystem::of(world).queue_pointer(PointerAction::Up, at);
        world.step();
    }

    ScratchDir dir;
    World world;
    std::vector<std::string> printed;
    AlertToast* notice = nullptr;
};

TEST_F(AlertNotice, AFailedSaveIsShownOverEverySceneUntilItTimesOutInRealTime) {
    ASSERT_FALSE(world.log().output_enabled()) << "the start-up scene switched the log off";
    ASSERT_FALSE(shown());
    // The save's temporary file cannot be created: the disk refuses the write.
    fs::create_directory(dir.path() / PrefsFile::kTempFileName);
    auto opened = PrefsFile::open(dir.path(), world.log());
    ASSERT_TRUE(opened.file) << opened.message;
    world.prefs().set_int("Score", 600);
    ASSERT_FALSE(opened.file->flush(world.prefs()));
    world.step();

    ASSERT_TRUE(shown());
    EXPECT_EQ(notice->Headline->text(), PrefsFile::kSaveFailedHeadline);
    const std::string message = notice->Message->text();
    EXPECT_NE(message.find("prefs.json"), std::string::npos) << message;
    EXPECT_EQ(std::count_if(printed.begin(), printed.end(),
                            [](const std::string& line) {
                                return line.starts_with("Could not save preferences");
                            }),
              1)
        << "printed once, with the log switched off";

    world.load_scene_now(content::kMenuScene);
    world.step();
    EXPECT_TRUE(shown()) << "it stays over the next scene";
    world.time().set_time_scale(0);  // a paused game
    run_for(world, AlertToast::kShowSeconds - 1);
    EXPECT_TRUE(shown());
    run_for(world, 1.5);
    EXPECT_FALSE(shown());
}

TEST_F(AlertNotice, AnUnloadedFileIsNamedAndThePlayerCanCloseTheNotice) {
    const std::string reason =
        "levels: \"cols\" must be a whole number from 1 to 20 in " + std::string(300, 'x');
    world.log().alert(reason, "A game file could not be loaded");
    world.step();
    ASSERT_TRUE(shown());
    EXPECT_EQ(notice->Headline->text(), "A game file could not be loaded");
    EXPECT_TRUE(notice->Message->text().starts_with("levels: \"cols\""));
    EXPECT_LE(notice->Message->text().size(), AlertToast::kMaxMessageChars + 3)
        << "a long reason is cut for the notice";
    EXPECT_TRUE(world.log().contains(reason)) << "the log keeps it whole";

    tap(*notice->DismissButton->object().parent());  // the card itself takes no press
    EXPECT_TRUE(shown());
    tap(notice->DismissButton->object());
    EXPECT_FALSE(shown());
}

}  // namespace
}  // namespace tg::test
