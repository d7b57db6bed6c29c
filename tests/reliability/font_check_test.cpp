// Damaged fonts: a cut-off or altered font file is refused with a reason by both the UI's font
// loader and the window's atlas, and never reaches the rasteriser.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/font_check.h"
#include "engine/scratch_env.h"
#include "engine/window/font_atlas.h"
#include "platform/data_dir.h"
#include "platform/ui.h"

namespace tg::test {
namespace {

std::vector<unsigned char> shipped_font() {
    std::ifstream in(data_dir() / "fonts" / "DejaVuSans.ttf", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FontCheck, TheShippedFontPassesAndEveryCutOffCopyIsRefused) {
    const auto font = shipped_font();
    ASSERT_GT(font.size(), 100000u);
    EXPECT_EQ(truetype_problem(font.data(), font.size()), "");
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 5000; ++n) lengths.push_back(n);
    for (std::size_t n = 5000; n < font.size(); n += 997) lengths.push_back(n);
    lengths.push_back(font.size() - 1);
    for (std::size_t n : lengths) {
        std::vector<unsigned char> cut(font.begin(), font.begin() + static_cast<long>(n));
        EXPECT_NE(truetype_problem(cut.data(), cut.size()), "") << n << " bytes";
        gl::FontAtlas atlas;
        std::string error;
        EXPECT_FALSE(atlas.load_from_memory(std::move(cut), &error)) << n << " bytes";
        EXPECT_NE(error, "") << n << " bytes";
    }
}

// Where a table of the font starts.
std::size_t table_offset(const std::vector<unsigned char>& font, const char* tag) {
    auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(font[at] << 8 | font[at + 1]);
    };
    for (std::size_t i = 0, n = u16(4); i < n; ++i) {
        const std::size_t entry = 12 + i * 16;
        if (std::equal(tag, tag + 4, font.begin() + static_cast<long>(entry)))
            return u16(entry + 8) << 16 | u16(entry + 10);
    }
    ADD_FAILURE() << "no " << tag << " table";
    return 0;
}

void put_u16(std::vector<unsigned char>& font, std::size_t at, unsigned value) {
    font[at] = static_cast<unsigned char>(value >> 8);
    font[at + 1] = static_cast<unsigned char>(value);
}

// Values the rasteriser sizes its glyph bitmaps by, altered in a whole font: a glyph whose
// bounds are inside out (found by fuzzing: a negative bitmap width sent the atlas packer
// past the end of its list) and a scale of zero units per em.
TEST(FontCheck, ValuesThatSizeTheGlyphBitmapsAreChecked) {
    const auto font = shipped_font();
    struct Case {
        const char* what;
        void (*alter)(std::vector<unsigned char>&);
        const char* says;
    };
    const Case cases[] = {
        {"inside-out glyph",
         [](std::vector<unsigned char>& f) {
             // The first glyph with an outline: its xMin past its xMax.
             put_u16(f, table_offset(f, "glyf") + 2, 0x5000);
         },
         "bounds are inside out"},
        {"no units per em",
         [](std::vector<unsigned char>& f) { put_u16(f, table_offset(f, "head") + 18, 0); },
         "units per em"},
    };
    for (const Case& c : cases) {
        auto altered = font;
        c.alter(altered);
        EXPECT_NE(truetype_problem(altered.data(), altered.size()).find(c.says), std::string::npos)
            << c.what;
        gl::FontAtlas atlas;
        std::string error;
        EXPECT_FALSE(atlas.load_from_memory(std::move(altered), &error)) << c.what;
    }
}

TEST(FontCheck, TheUiLoaderNamesTheFileAndWhyItIsRefused) {
    const auto font = shipped_font();
    ScratchDir dir;
    struct Case {
        const char* name;
        std::size_t keep;
        const char* says;
    };
    const Case cases[] = {
        {"empty.ttf", 0, "is empty"},
        {"header.ttf", 11, "shorter than a font header"},
        {"cut.ttf", 4000, "past the end of the file"},
    };
    for (const Case& c : cases) {
        const auto path = dir.path() / c.name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(font.data()), static_cast<long>(c.keep));
        std::string error;
        EXPECT_EQ(Font::load(path, error), nullptr) << c.name;
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::filesystem::create_directory(dir.path() / "a_directory.ttf");
    std::string error;
    EXPECT_EQ(Font::load(dir.path() / "a_directory.ttf", error), nullptr);
    EXPECT_NE(error.find("directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace tg::test
