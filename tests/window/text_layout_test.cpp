// Text measured and laid out with the real font, without a GL context.
#include <gtest/gtest.h>

#include <limits>

#include "engine/window/font_atlas.h"
#include "platform/ui.h"

namespace tg::gl {
namespace {

// Lays out short strings with the default font and checks what comes back: line counts, widths and
// the screen rectangle of each glyph. The text() helper builds a request, FontAtlas turns it into
// a TextLayout, and bounds() folds the glyph quads into one rectangle to compare with the rect
// asked for. Later tests hold the atlas against the UI toolkit's own font and feed it malformed
// bytes, unusable sizes and a missing file. The fixture loads a fresh font for each test, so no
// state carries over between them.
class TextLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(font.load(FontAtlas::default_font_path(), &error)) << error;
    }
    UiText text(std::string s, Rect rect, float size = 20) {
        UiText t;
        t.text = std::move(s);
        t.rect = rect;
        t.font_size = size;
        return t;
    }
    // Starts from an inside-out rectangle so that the first glyph sets all four edges. With no
    // glyphs the width and height stay at -2e9, so the result has meaning only for text that drew
    // something.
    static Rect bounds(const TextLayout& layout) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const GlyphQuad& g : layout.glyphs) {
            x0 = std::min(x0, g.screen.x);
            y0 = std::min(y0, g.screen.y);
            x1 = std::max(x1, g.screen.x + g.screen.w);
            y1 = std::max(y1, g.screen.y + g.screen.h);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    FontAtlas font;
};

TEST_F(TextLayoutTest, WrapsAtWordsWithinTheWidth) {
    TextLayout one = font.layout(text("Deliver the cargo", {0, 0, 1000, 100}));
    TextLayout wrapped = font.layout(text("Deliver the cargo", {0, 0, 120, 100}));
    EXPECT_EQ(one.line_count, 1);
    EXPECT_EQ(wrapped.line_count, 2);
    EXPECT_LE(wrapped.width, 120);
    EXPECT_EQ(wrapped.glyphs.size(), one.glyphs.size()) << "the same letters, spaces not drawn";
    Rect b = bounds(wrapped);
    EXPECT_LE(b.x + b.w, 121);

    // A word wider than the rect is broken between letters rather than spilling.
    TextLayout broken = font.layout(text("Supercalifragilistic", {0, 0, 60, 200}));
    EXPECT_GT(broken.line_count, 2);
    EXPECT_LE(bounds(broken).w, 61);

    UiText no_wrap = text("Deliver the cargo", {0, 0, 120, 100});
    no_wrap.wrap = false;
    EXPECT_EQ(font.layout(no_wrap).line_count, 1);
    // The blank line between "two" and "four" counts as a line, so three line breaks make four
    // lines.
    EXPECT_EQ(font.layout(text("one\ntwo\n\nfour", {0, 0, 500, 200})).line_count, 4);
}

TEST_F(TextLayoutTest, AlignsInsideTheRect) {
    const Rect rect{100, 50, 300, 100};
    auto placed = [&](TextAlign h, TextVerticalAlign v) {
        UiText t = text("Garage", rect, 24);
        t.align = h;
        t.vertical_align = v;
        return bounds(font.layout(t));
    };
    Rect left = placed(TextAlign::left, TextVerticalAlign::top);
    Rect centre = placed(TextAlign::center, TextVerticalAlign::middle);
    Rect right = placed(TextAlign::right, TextVerticalAlign::bottom);
    EXPECT_NEAR(left.x, rect.x, 3);
    // The rect spans x 100 to 400 and y 50 to 150, so its middle is (250, 100). The tolerances are
    // needed because bounds() measures the glyph quads, not the line box that is aligned.
    EXPECT_NEAR(centre.x + centre.w * 0.5f, rect.x + rect.w * 0.5f, 3);
    EXPECT_NEAR(right.x + right.w, rect.x + rect.w, 3);
    EXPECT_GE(left.y, rect.y);
    EXPECT_LT(left.y, rect.y + 12);
    EXPECT_NEAR(centre.y + centre.h * 0.5f, rect.y + rect.h * 0.5f, 4);
    // Together with the next check this puts the lowest glyph edge between 138 and 150.5.
    EXPECT_LE(right.y + right.h, rect.y + rect.h + 0.5f);
    EXPECT_GT(right.y + right.h, rect.y + rect.h - 12);
}

TEST_F(TextLayoutTest, PreferredHeightGrowsByLinesAndTruncationDropsTheRest) {
    const std::string story = "Drive the truck to the harbour before the ship leaves the dock";
    float line = font.line_height(20);
    EXPECT_GT(line, 20);
    EXPECT_LT(line, 30);
    float narrow = font.preferred_height(story, 20, 150, true);
    float wide = font.preferred_height(story, 20, 2000, true);
    EXPECT_FLOAT_EQ(wide, line);
    EXPECT_GT(narrow, 3 * line);

    // Room for two whole lines and one spare pixel, while the story needs more than three lines at
    // this width, so some have to be dropped.
    UiText t = text(story, {0, 0, 150, line * 2 + 1});
    t.truncate = true;
    TextLayout cut = font.layout(t);
    EXPECT_GT(cut.line_count, 2) << "the layout still knows how many lines the text has";
    EXPECT_LE(bounds(cut).y + bounds(cut).h, line * 2 + 1);
}

TEST_F(TextLayoutTest, LargeSizesScaleFromTheLargestBakedAtlas) {
    TextLayout big = font.layout(text("A", {0, 0, 800, 400}, 192));
    ASSERT_EQ(big.glyphs.size(), 1u);
    // The quad is enlarged to the size asked for, but its texels come from the largest baked page.
    // Look the page up by atlas_size, not by the font size of the text.
    EXPECT_EQ(big.atlas_size, FontAtlas::kLargestBakedSize);
    EXPECT_GT(big.glyphs[0].screen.h, 100);
    ASSERT_NE(font.page(big.atlas_size), nullptr);
}

TEST_F(TextLayoutTest, AccentedLettersAndBrokenBytesAreDrawn) {
    // Accented Latin letters have glyphs; a malformed byte shows as a question mark, never
    // reads past the string.
    EXPECT_EQ(font.layout(text("Şoför Ğüç", {0, 0, 500, 50})).glyphs.size(), 8u);
    EXPECT_EQ(font.layout(text("ab\xff", {0, 0, 500, 50})).glyphs.size(), 3u);
    // These two bytes begin a three-byte sequence that is cut short. Each becomes a mark of its
    // own, so a, b and two marks make four glyphs.
    EXPECT_EQ(font.layout(text("ab\xe2\x82", {0, 0, 500, 50})).glyphs.size(), 4u);
    EXPECT_EQ(decode_utf8("\xe2\x82\xac"), std::u32string(1, U'\u20ac'));
    EXPECT_EQ(decode_utf8("a\xc3"), (std::u32string{U'a', U'\ufffd'}));
}

TEST_F(TextLayoutTest, RunsAdvanceExactlyAsTheUiToolkitMeasures) {
    // The toolkit wraps and aligns texts by its own measurement; drawn lines must be as wide.
    std::string error;
    auto ui_font = Font::load(UiSystem::font_path(), error);
    ASSERT_TRUE(ui_font) << error;
    FontAtlas shared;
    // Both sides read the same font bytes, so the widths compare two ways of measuring and not two
    // fonts.
    ASSERT_TRUE(shared.load_from_memory(ui_font->file_data(), &error)) << error;
    for (const char* line : {"Deliver the cargo", "AVAToWa, Yes", "Şoför 1,250 km", "iiiWWW"}) {
        for (float size : {18.0f, 36.0f, 150.0f}) {
            // The point given is the left end of the baseline, not a top left corner. The width
            // may differ by 1% of the size: 0.18 pixels at 18, 1.5 at 150.
            TextLayout run = shared.layout_run(line, {10, 50}, size);
            EXPECT_NEAR(run.width, ui_font->measure(line, size), 0.01f * size)
                << line << " at " << size;
            ASSERT_FALSE(run.glyphs.empty());
            EXPECT_NEAR(run.glyphs.front().screen.x, 10, size * 0.15f);
            EXPECT_LT(run.glyphs.front().screen.y, 50) << "glyphs stand on the baseline";
        }
    }
    // A run draws a line exactly where the same text laid out in a rect puts it.
    UiText t = text("Garage", {10, 20, 500, 100}, 24);
    TextLayout in_rect = font.layout(t);
    // The rect's baseline is worked out from its first glyph. A run on baseline 0 gives that
    // glyph's offset from the baseline, and taking it from the glyph's y in the rect leaves the
    // baseline: an offset of -17 and a y of 24 would give 41.
    TextLayout run =
        font.layout_run("Garage",
                        {10, in_rect.glyphs[0].screen.y -
                                 font.layout_run("Garage", {10, 0}, 24).glyphs[0].screen.y},
                        24);
    ASSERT_EQ(run.glyphs.size(), in_rect.glyphs.size());
    for (std::size_t i = 0; i < run.glyphs.size(); ++i)
        EXPECT_NEAR(run.glyphs[i].screen.x, in_rect.glyphs[i].screen.x, 0.01f);
}

TEST_F(TextLayoutTest, SizesThatAreNotSizesDrawNothing) {
    // NaN needs its own case because each ordered comparison with it is false, so a plain test for
    // size <= 0 would let it through.
    for (float size : {0.0f, -12.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_TRUE(font.layout(text("Garage", {0, 0, 300, 50}, size)).glyphs.empty()) << size;
        EXPECT_TRUE(font.layout_run("Garage", {0, 20}, size).glyphs.empty()) << size;
        EXPECT_EQ(font.preferred_height("Garage", size, 300, true), 0) << size;
    }
}

TEST(FontAtlas, MissingFontIsAClearError) {
    FontAtlas font;
    std::string error;
    EXPECT_FALSE(font.load("/nonexistent/font.ttf", &error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
    EXPECT_FALSE(font.loaded());
    UiText t;
    // A failed load leaves the atlas usable as an empty one: layout returns no glyphs.
    t.text = "text";
    EXPECT_TRUE(font.layout(t).glyphs.empty());
}

}  // namespace
}  // namespace tg::gl
