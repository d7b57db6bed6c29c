// Content files with numbers beyond what the game can build: each is refused with an error
// naming the file's part, the key and its limit, instead of wrapping, overflowing or asking
// for gigabytes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "content/data/instructions.h"
#include "content/data/levels.h"
#include "content/data/trucks.h"

namespace tg::content {
namespace {

// A file that cannot be opened gives an empty string here, not an error.
std::string shipped(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shipped file with the first `from` replaced by `to`.
std::string edited(const std::string& text, const std::string& from, const std::string& to) {
    // A plain text match that ignores where a number ends: `"cols": 5` would also be found in
    // `"cols": 50`.
    const auto at = text.find(from);
    // Fails the test if the shipped file no longer holds the text, as the case would then test
    // nothing. EXPECT is used because ASSERT cannot return from a function that gives a value.
    EXPECT_NE(at, std::string::npos) << from;
    // Without this return, npos plus the length would wrap round and splice the text in the wrong
    // place.
    if (at == std::string::npos) return text;
    return text.substr(0, at) + to + text.substr(at + from.size());
}

TEST(ContentBounds, OutOfRangeNumbersAreNamedWithTheirLimits) {
    const std::string levels = shipped(default_levels_path());
    const std::string trucks = shipped(default_trucks_path());
    const std::string instructions = shipped(default_instructions_path());
    // The unedited files must parse first, or an error below might not come from the edit.
    ASSERT_EQ(parse_levels(levels).error, "");
    ASSERT_EQ(parse_trucks(trucks).error, "");
    ASSERT_EQ(parse_instructions(instructions).error, "");

    struct Case {
        const char* what;
        std::string error;
        // Only a part of the message, so a case may leave out its beginning.
        const char* says;
    };
    // Building this array runs the parsers; the loop below only compares messages. 4294967297 is
    // 2^32 + 1, which cut to 32 bits would pass as column 1, so the range must be checked before
    // narrowing. 5e3 equals the shipped 5000 but is still refused, so the way a number is written
    // matters as well as its value.
    const Case cases[] = {
        {"a 300 x 300 city", parse_levels(edited(levels, "\"cols\": 5", "\"cols\": 300")).error,
         "levels: \"cols\" must be a whole number from 1 to 20"},
        {"a city of no rows", parse_levels(edited(levels, "\"rows\": 5", "\"rows\": 0")).error,
         "\"rows\" must be a whole number from 1 to 20"},
        {"a crossing beyond int",
         parse_levels(edited(levels, "[[1, 0],", "[[4294967297, 0],")).error,
         "a crossing's column must be a whole number from 0 to 20"},
        {"a distance of 1e300",
         parse_levels(edited(levels, "\"spawnAlong\": 8", "\"spawnAlong\": 1e300")).error,
         "\"spawnAlong\" must be a number from -10000 to 10000"},
        {"a negative delay", parse_levels(edited(levels, "\"delay\": 6.0", "\"delay\": -1")).error,
         "\"delay\" must be a number from 0 to 600"},
        {"a truck price of 1e12",
         parse_trucks(edited(trucks, "\"price\": 5000", "\"price\": 1000000000000")).error,
         "trucks: Iron Horse: \"price\" must be a whole number from 0 to 1000000000"},
        {"a fractional price",
         parse_trucks(edited(trucks, "\"price\": 5000", "\"price\": 5e3")).error,
         "\"price\" must be a whole number"},
        {"a colour channel of 256",
         parse_trucks(edited(trucks, "[196, 42, 36]", "[196, 256, 36]")).error,
         "a color's green must be a whole number from 0 to 255"},
        {"an instruction level of 2147483647",
         parse_instructions(edited(instructions, "\"level\": 0", "\"level\": 2147483647")).error,
         "instructions: \"level\" must be a whole number from 0 to 99"},
        {"an instruction level of 1e8",
         parse_instructions(edited(instructions, "\"level\": 0", "\"level\": 100000000")).error,
         "from 0 to 99"},
        {"a negative instruction level",
         parse_instructions(edited(instructions, "\"level\": 0", "\"level\": -1")).error,
         "from 0 to 99"},
    };
    for (const Case& c : cases) {
        // Prints the case and the full error, since the rows share this assertion. An edit that is
        // accepted leaves an empty error and fails here too.
        EXPECT_NE(c.error.find(c.says), std::string::npos) << c.what << ": " << c.error;
    }
}

TEST(ContentBounds, AFileThatCannotBeReadIsNamed) {
    const auto missing = std::filesystem::path("/nonexistent/levels.json");
    const std::string error = load_levels(missing).error;
    EXPECT_NE(error.find(missing.string()), std::string::npos) << error;
    // Unlike the missing path, this one exists. On Linux a directory can often be opened as a
    // stream and fails only when read, so a check on opening alone would not catch it.
    const std::string dir_error = load_trucks("/").error;
    EXPECT_NE(dir_error.find("a directory"), std::string::npos) << dir_error;
}

}  // namespace
}  // namespace tg::content
