// Text measured with the real font: widths, wrapping and preferred height.
#include "ui/ui_fixture.h"

namespace tg::test {
namespace {

using TextTest = UiFixture;

TEST_F(TextTest, WidthsComeFromTheFontsAdvancesAndKerning) {
    const Font& font = ui().font();
    EXPECT_EQ(font.name(), "DejaVuSans");
    const float size = 40;
    // Kerning is added between the two advances. It is negative for this pair, so "AV" comes out
    // narrower than its letters apart.
    float expected = font.glyph_advance('A', size) + font.kerning('A', 'V', size) +
                     font.glyph_advance('V', size);
    EXPECT_FLOAT_EQ(font.measure("AV", size), expected);
    EXPECT_LT(font.kerning('A', 'V', size), 0) << "DejaVu Sans kerns this pair";
    EXPECT_GT(font.measure("WWW", size), font.measure("iii", size));
    // The string holds two UTF-8 bytes but must measure as one glyph, not two.
    EXPECT_NEAR(font.measure("é", size), font.glyph_advance(U'é', size), 1e-4);
    EXPECT_GT(font.line_height(size), size);
}

TEST_F(TextTest, LinesBreakAtSpacesAndInsideWordsTooLongForTheLine) {
    const Font& font = ui().font();
    const float size = 30;
    auto texts = [](const std::vector<TextLine>& lines) {
        std::vector<std::string> out;
        for (const auto& l : lines) out.push_back(l.text);
        return out;
    };
    float two_words = font.measure("one two", size);
    // The extra unit keeps rounding from pushing "two" off the first line. The space at the break
    // belongs to neither line.
    EXPECT_EQ(texts(break_lines(font, "one two three", size, two_words + 1)),
              (std::vector<std::string>{"one two", "three"}));
    // Without a width, lines end at newlines alone, and the empty line between them is kept.
    EXPECT_EQ(texts(break_lines(font, "a\n\nb", size, std::nullopt)),
              (std::vector<std::string>{"a", "", "b"}));
    // Half a unit of slack is less than a letter, so four letters fit and the word is cut there.
    // The last piece holds what remains.
    auto broken = break_lines(font, "abcdefghij", size, font.measure("abcd", size) + 0.5f);
    EXPECT_EQ(texts(broken), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    for (const auto& line : break_lines(font, std::string(300, 'x') + " y", size, 200)) {
        EXPECT_LE(line.width, 200.0f);
    }
    // Empty text gives no lines at all, unlike the empty line inside "a\n\nb".
    EXPECT_TRUE(break_lines(font, "", size, 100).empty());
    EXPECT_EQ(break_lines(font, "\xff", size, std::nullopt).at(0).text, "\xff")
        << "a malformed byte is kept and measured as a replacement character";
}

TEST_F(TextTest, PreferredHeightFollowsTheWidthWhenWrapping) {
    Object& o = rect("Message", nullptr, {0, 0}, {400, 50});
    Text& text = o.add_component<Text>();
    text.set_font_size(36);
    text.set_text("a message long enough to need several lines at this width");
    const Font& font = ui().font();
    // Height runs from the top of the first line to the bottom of the last, so line_height counts
    // between lines: three lines take one_line + 2 * line_height.
    const float one_line = font.ascent(36) - font.descent(36);

    EXPECT_FLOAT_EQ(text.preferred_height(), one_line) << "no wrap: one line";
    text.set_word_wrap(true);
    int lines = text.layout().total_lines;
    EXPECT_GE(lines, 3);
    EXPECT_FLOAT_EQ(text.preferred_height(), one_line + (lines - 1) * font.line_height(36));
    // The text is not set again, so the layout has to follow the new width by itself.
    o.get_component<RectTransform>()->set_size_delta({4000, 50});
    EXPECT_FLOAT_EQ(text.preferred_height(), one_line);
    text.set_text("");
    EXPECT_EQ(text.preferred_height(), 0);
}

TEST_F(TextTest, OverflowModesCutLinesBelowTheRectangle) {
    Object& o = rect("Box", nullptr, {0, 0}, {300, 100});
    Text& text = o.add_component<Text>();
    text.set_font_size(30);
    text.set_word_wrap(true);
    text.set_text("many words that will never fit in a box this small, not even close");
    // More than three lines of size 30 cannot fit in a height of 100. The checks below need that,
    // so the test stops here if the text wraps less.
    ASSERT_GT(text.layout().total_lines, 3);
    EXPECT_EQ(text.layout().lines.size(), static_cast<std::size_t>(text.layout().total_lines));
    text.set_overflow(TextOverflow::Truncate);
    // total_lines still counts the lines that were cut; lines holds those that are shown.
    std::size_t shown = text.layout().lines.size();
    EXPECT_LT(shown, static_cast<std::size_t>(text.layout().total_lines));
    text.set_overflow(TextOverflow::Ellipsis);
    // The dots have to fit in the width as well, so the last line may lose letters to make room.
    const TextLine& last = text.layout().lines.back();
    EXPECT_EQ(last.text.substr(last.text.size() - 3), "...");
    EXPECT_LE(last.width, 300.0f);
}

// The loader returns null and puts the path in the message. The last check confirms that the font
// the UI uses is on disk.
TEST(FontFile, MissingFontIsAClearError) {
    std::string error;
    EXPECT_EQ(Font::load("/nonexistent/DejaVuSans.ttf", error), nullptr);
    EXPECT_NE(error.find("/nonexistent/DejaVuSans.ttf"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::exists(UiSystem::font_path())) << UiSystem::font_path();
}

}  // namespace
}  // namespace tg::test
