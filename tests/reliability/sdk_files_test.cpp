// The consent answer and the analytics log in the data directory: private files, written
// without following links, the answer replaced atomically, and the in-memory record bounded.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/install.h"
#include "engine/scratch_env.h"

namespace tg::test {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// lstat describes a link itself, not its target. The mask drops the file type and keeps the
// permission bits, so the result compares directly with 0600. If the call fails, the zeroed struct
// gives 0, which fails that comparison.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

sdk::SdkSetup in_dir(const fs::path& dir) {
    sdk::SdkSetup s;
    s.data_dir = dir;
    return s;
}

// The form is requested inside the callback of update, so the frames must run before an answer
// exists. The callback holds sims by reference, so sims has to outlive them.
void answer_consent(World& world, sdk::SdkSimulators& sims) {
    sims.consent.settings().in_eea = true;
    sims.consent.update({}, [&](const auto&) {
        sims.consent.load_and_show_consent_form_if_required([](const auto&) {});
    });
    world.run_frames(60);
}

TEST(DataDirectoryFiles, ConsentAndAnalyticsArePrivateAndNeverWrittenThroughALink) {
    ScratchDir outside;
    const fs::path victim = outside.path() / "victim";
    std::ofstream(victim) << "keep me\n";
    ScratchDir dir;
    fs::create_symlink(victim, dir.path() / sdk::kConsentFileName);
    fs::create_symlink(victim, dir.path() / sdk::kAnalyticsFileName);
    // With a umask of 077, a file created as 0666 would also end up 0600. Clearing it makes the
    // check below depend on the mode the engine asks for.
    const mode_t old_umask = ::umask(0);
    {
        // This world ends with the block, so the files are checked after its teardown and the
        // second world starts from the disk alone.
        World world;
        world.log().set_output_enabled(false);
        auto sims = install_engine(world, in_dir(dir.path()));
        EXPECT_TRUE(world.log().contains("symbolic link")) << "the linked answer is not read";
        answer_consent(world, sims);
        sims.analytics.log_event("level_start");
        EXPECT_TRUE(world.log().contains("Could not append analytics events"));
    }
    ::umask(old_umask);
    EXPECT_EQ(read_text(victim), "keep me\n");
    // The answer replaced the link with a file of its own; the log refused to follow its link.
    const fs::path consent = dir.path() / sdk::kConsentFileName;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(consent)));
    EXPECT_EQ(mode_of(consent), 0600u);
    EXPECT_FALSE(fs::exists(dir.path() / (std::string(sdk::kConsentFileName) + ".tmp")));

    // This removes the link, not its target, so the next event can create a real log.
    fs::remove(dir.path() / sdk::kAnalyticsFileName);
    World again;
    auto sims = install_engine(again, in_dir(dir.path()));
    // Nobody answers the form in this world, so the permission has to come from the file.
    EXPECT_TRUE(sims.consent.can_request_ads()) << "the stored answer is read back";
    sims.analytics.log_event("level_start");
    const fs::path analytics = dir.path() / sdk::kAnalyticsFileName;
    EXPECT_EQ(mode_of(analytics), 0600u);
    EXPECT_NE(read_text(analytics).find("level_start"), std::string::npos);
}

TEST(DataDirectoryFiles, TheAnalyticsRecordInMemoryIsBounded) {
    World world;
    auto sims = install_engine(world);
    const std::size_t limit = sdk::AnalyticsRecord::kKeptLines;
    for (std::size_t i = 0; i < limit * 2 + 5; ++i) {
        sims.analytics.log_event("event_" + std::to_string(i));
    }
    const auto& lines = sims.analytics.record().lines();
    EXPECT_LE(lines.size(), limit);
    EXPECT_EQ(lines.back()["event"], "event_" + std::to_string(limit * 2 + 4));
    // Kept and dropped lines must add up to the events sent: a limit of 100 would mean 205 events,
    // numbered 0 to 204.
    EXPECT_EQ(lines.size() + sims.analytics.record().dropped_lines(), limit * 2 + 5);
}

}  // namespace
}  // namespace tg::test
