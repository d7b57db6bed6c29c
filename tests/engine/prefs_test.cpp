// The rules the game's components rely on when they share the preference store, checked both
// on the live store and after a save and a restart.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/prefs_file.h"
#include "engine/scratch_env.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace tg {
namespace {

// One row of the rules. write fills an empty store, and key is then read back in three ways.
// as_int and as_text are both checked whatever type was written, so a row also fixes what the
// mismatched read gives: 0 for text, empty for an integer.
struct StoreCase {
    const char* what;
    std::function<void(Prefs&)> write;
    const char* key;
    bool present;
    std::int32_t as_int;
    std::string as_text;
};

// has_key is what tells a stored 0 or empty text from a missing key, since the two getters answer
// the same for both.
void expect_reads(const Prefs& prefs, const StoreCase& c, const char* when) {
    SCOPED_TRACE(std::string(c.what) + ", " + when);
    EXPECT_EQ(prefs.has_key(c.key), c.present);
    EXPECT_EQ(prefs.get_int(c.key), c.as_int);
    EXPECT_EQ(prefs.get_string(c.key), c.as_text);
}

TEST(PrefsStore, ReadsFollowTheStoreRulesBeforeAndAfterARestart) {
    const std::vector<StoreCase> cases = {
        {"missing key", [](Prefs&) {}, "Score", false, 0, ""},
        {"integer", [](Prefs& p) { p.set_int("Score", 100); }, "Score", true, 100, ""},
        {"text", [](Prefs& p) { p.set_string("Name", "Driver"); }, "Name", true, 0, "Driver"},
        {"text replaces integer, read as integer gives 0",
         [](Prefs& p) {
             p.set_int("Controls", 2);
             p.set_string("Controls", "Tilt");
         },
         "Controls", true, 0, "Tilt"},
        {"integer replaces text, read as text gives empty",
         [](Prefs& p) {
             p.set_string("Controls", "Buttons");
             p.set_int("Controls", 1);
         },
         "Controls", true, 1, ""},
        {"present with value 0", [](Prefs& p) { p.set_int("ProfilePanel", 0); }, "ProfilePanel",
         true, 0, ""},
        {"present with empty text", [](Prefs& p) { p.set_string("Company", ""); }, "Company", true,
         0, ""},
        {"keys are case-sensitive", [](Prefs& p) { p.set_int("score", 5); }, "Score", false, 0, ""},
        {"composed key with a two-digit number", [](Prefs& p) { p.set_int("Mode0Level12", 1); },
         "Mode0Level12", true, 1, ""},
        {"composed keys stay apart",
         [](Prefs& p) {
             // The first key is a prefix of the second, and the values differ, so a mix-up of the
             // two would read 0 instead of 1.
             p.set_int("Mode0Level1", 1);
             p.set_int("Mode0Level12", 0);
         },
         "Mode0Level1", true, 1, ""},
    };

    for (const StoreCase& c : cases) {
        Prefs prefs;
        c.write(prefs);
        expect_reads(prefs, c, "live");

        // Each row gets its own directory, so nothing saved by an earlier row can turn up in the
        // reload.
        ScratchDir dir;
        Log log;
        {
            // The inner block ends the first opened result before the directory is opened again,
            // as a restart would.
            auto opened = PrefsFile::open(dir.path(), log);
            // A fatal check, because opened.file is dereferenced right after it.
            ASSERT_EQ(opened.status, PrefsOpenStatus::Opened) << opened.message;
            ASSERT_TRUE(opened.file->flush(prefs));
        }
        Prefs restarted;
        auto reopened = PrefsFile::open(dir.path(), log);
        ASSERT_EQ(reopened.status, PrefsOpenStatus::Opened) << reopened.message;
        reopened.file->load(restarted);
        expect_reads(restarted, c, "after restart");
        // Compares the whole stores, not just c.key. In the case-sensitivity row the key read is
        // the absent "Score", so only this line proves that "score" came back.
        EXPECT_EQ(restarted.entries(), prefs.entries()) << c.what;
    }
}

}  // namespace
}  // namespace tg
