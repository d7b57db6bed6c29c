// Texts: UTF-8 decoding, line breaking with the font's real advances, and layout in the
// text's rectangle.
#include <cmath>

#include "engine/ui/layout.h"
#include "platform/ui.h"

namespace tg {

namespace {

// The byte range lets lines be cut out of the original text at character boundaries.
struct Char {
    char32_t code;
    std::size_t start;  // byte offset
    std::size_t bytes;
};

constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8; a malformed sequence becomes one replacement character per bad byte.
std::vector<Char> decode(std::string_view s) {
    std::vector<Char> out;
    // Each character uses up at least one byte, so this is the most that can be needed.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte give the length: 110 means 2, 1110 means 3, 11110 means
        // 4. A stray continuation byte matches none and gets 0.
        std::size_t len = b < 0x80         ? 1
                          : (b >> 5) == 6  ? 2
                          : (b >> 4) == 14 ? 3
                          : (b >> 3) == 30 ? 4
                                           : 0;
        // Keeps the payload bits of the first byte; each later byte adds six. For C3 A9 this
        // starts with 3, and (3 << 6) | 0x29 gives 0xE9.
        char32_t code = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // The length test comes first so that a sequence cut off by the end of the text is never
        // read past it.
        bool ok = len != 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c >> 6) != 2) ok = false;
            code = (code << 6) | (c & 0x3F);
        }
        // Surrogates and values above 0x10FFFF are not characters, even when the byte pattern
        // fits.
        if (ok && (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back({kReplacement, i, 1});
            // Steps over one byte only, so a good character right after a bad byte survives: E2 41
            // becomes a replacement and then A.
            ++i;
            continue;
        }
        out.push_back({code, i, len});
        i += len;
    }
    return out;
}

// Measures from up to but not including to. The first character gets no kerning, since a line
// starts without a left neighbour.
float measure_chars(const Font& font, const std::vector<Char>& chars, std::size_t from,
                    std::size_t to, float size) {
    float width = 0;
    char32_t prev = 0;
    for (std::size_t i = from; i < to; ++i) {
        width += font.kerning(prev, chars[i].code, size) + font.glyph_advance(chars[i].code, size);
        prev = chars[i].code;
    }
    return width;
}

std::size_t trim_trailing_spaces(const std::vector<Char>& chars, std::size_t from, std::size_t to) {
    while (to > from && chars[to - 1].code == ' ') --to;
    return to;
}

// Meant for one run, which moves the lines out. It keeps a reference to the font and a view of the
// text, so both must outlive it.
class LineBreaker {
  public:
    LineBreaker(const Font& font, std::string_view text, float size)
        : font_(font), text_(text), chars_(decode(text)), size_(size) {}

    std::vector<TextLine> run(std::optional<float> max_width) {
        if (chars_.empty()) return {};
        std::size_t start = 0;
        // Runs one step past the last character so that the text after the final line break is
        // emitted too. Empty text gives no lines, while a single line break gives two empty ones.
        for (std::size_t i = 0; i <= chars_.size(); ++i) {
            if (i == chars_.size() || chars_[i].code == '\n') {
                if (max_width) {
                    wrap_paragraph(start, i, *max_width);
                } else {
                    emit(start, i);
                }
                start = i + 1;
            }
        }
        return std::move(lines_);
    }

  private:
    void emit(std::size_t from, std::size_t to) {
        std::size_t end = trim_trailing_spaces(chars_, from, to);
        TextLine line;
        // An empty range may start at the end of chars_, so chars_[from] is read only when there
        // is something in it.
        if (from < to) {
            std::size_t a = chars_[from].start;
            // A line of spaces alone becomes empty text with width 0, since trailing spaces are
            // left out of both.
            std::size_t b = end > from ? chars_[end - 1].start + chars_[end - 1].bytes : a;
            line.text = std::string(text_.substr(a, b - a));
        }
        line.width = measure_chars(font_, chars_, from, end, size_);
        lines_.push_back(std::move(line));
    }

    // Greedy: fills each line up to the width, breaking after the last space that follows a
    // word; a word wider than the line is broken between characters. Spaces never wrap.
    void wrap_paragraph(std::size_t from, std::size_t to, float max_width) {
        std::size_t line_start = from;
        std::size_t break_after = SIZE_MAX;  // first character after a breakable space run
        bool has_word = false;
        float width = 0;
        char32_t prev = 0;
        std::size_t j = from;
        // width covers the characters from line_start up to j. With "aa bb", each character 10
        // wide and a limit of 45, the second b would make 50: "aa" is emitted, the first b is
        // carried over with width 10, and the second b is tried again.
        while (j < to) {
            char32_t c = chars_[j].code;
            float add = font_.kerning(prev, c, size_) + font_.glyph_advance(c, size_);
            if (c == ' ') {
                width += add;
                prev = c;
                ++j;
                // Spaces before the first word give no break point, so an indent is not split from
                // its word that way.
                if (has_word) break_after = j;
                continue;
            }
            // The second test lets a line take its first character even when that alone is too
            // wide; otherwise the loop would never advance.
            if (width + add > max_width && j > line_start) {
                if (break_after != SIZE_MAX && break_after > line_start) {
                    emit(line_start, break_after);
                    line_start = break_after;
                } else {
                    emit(line_start, j);
                    line_start = j;
                }
                // The carried-over characters are measured afresh, because the first of them no
                // longer has kerning on its left.
                width = measure_chars(font_, chars_, line_start, j, size_);
                prev = j > line_start ? chars_[j - 1].code : 0;
                break_after = SIZE_MAX;
                has_word = j > line_start;
                // j has not moved, so the same character is tested again against the new line.
                continue;
            }
            width += add;
            prev = c;
            has_word = true;
            ++j;
        }
        // Emits the rest, and also the single empty line of an empty paragraph.
        emit(line_start, to);
    }

    const Font& font_;
    std::string_view text_;
    std::vector<Char> chars_;
    float size_;
    std::vector<TextLine> lines_;
};

bool finite_non_negative(float v) {
    return std::isfinite(v) && v >= 0;
}

}  // namespace

float Font::measure(std::string_view utf8, float size) const {
    auto chars = decode(utf8);
    return measure_chars(*this, chars, 0, chars.size(), size);
}

std::vector<TextLine> break_lines(const Font& font, std::string_view utf8, float size,
                                  std::optional<float> max_width) {
    // Written as a negated test so that NaN is caught as well; with NaN the width comparison would
    // always be false and nothing would wrap.
    if (max_width && !(*max_width >= 0)) max_width = 0;
    return LineBreaker(font, utf8, size).run(max_width);
}

// ---- Text --------------------------------------------------------------------------------

void Text::set_text(std::string_view text) {
    text_ = std::string(text);
}

void Text::set_font_size(float size) {
    // A bad value leaves the old size in place. NaN would also never equal itself in the layout
    // cache test, forcing a new layout on each call.
    if (finite_non_negative(size)) font_size_ = size;
}

void Text::set_word_wrap(bool on) {
    word_wrap_ = on;
}

void Text::set_line_spacing(float spacing) {
    if (finite_non_negative(spacing)) line_spacing_ = spacing;
}

// Breaks only at line breaks in the text, so the answer does not depend on the current rectangle
// or on word wrap.
float Text::preferred_width() const {
    const Font& font = UiSystem::of(world()).font();
    float widest = 0;
    for (const TextLine& line : break_lines(font, text_, font_size_, std::nullopt)) {
        widest = std::max(widest, line.width);
    }
    return widest;
}

// Depends on the current rectangle's width when word wrap is on, and counts lines that the
// overflow mode cuts off.
float Text::preferred_height() const {
    return layout().height;
}

namespace {

float line_x(TextAlignment a, const Rect& r, float width) {
    switch (a) {
        case TextAlignment::UpperCenter:
        case TextAlignment::MiddleCenter:
        case TextAlignment::LowerCenter:
            return r.center().x - width * 0.5f;
        case TextAlignment::UpperRight:
        case TextAlignment::MiddleRight:
        case TextAlignment::LowerRight:
            return r.x_max() - width;
        default:
            return r.x;
    }
}

// y grows upwards, so lower alignment puts the top one block height above the bottom edge. A block
// 40 high centred in 0 to 100 has its top at 70.
float block_top(TextAlignment a, const Rect& r, float height) {
    switch (a) {
        case TextAlignment::MiddleLeft:
        case TextAlignment::MiddleCenter:
        case TextAlignment::MiddleRight:
            return r.center().y + height * 0.5f;
        case TextAlignment::LowerLeft:
        case TextAlignment::LowerCenter:
        case TextAlignment::LowerRight:
            return r.y + height;
        default:
            return r.y_max();
    }
}

// Shortens a line until it fits with "..." after it.
void add_ellipsis(const Font& font, float size, float max_width, TextLine& line) {
    static constexpr std::string_view kDots = "...";
    auto chars = decode(line.text);
    std::size_t keep = chars.size();
    for (;;) {
        // Cuts at the start of a decoded character, so a multi-byte one is never split. The first
        // try keeps the whole line, which may already fit with the dots.
        std::string candidate =
            line.text.substr(0, keep < chars.size() ? chars[keep].start : line.text.size());
        while (!candidate.empty() && candidate.back() == ' ') candidate.pop_back();
        candidate += kDots;
        float w = font.measure(candidate, size);
        // Stops at keep 0 even if the dots alone are too wide, so --keep cannot wrap around.
        if (w <= max_width || keep == 0) {
            line.text = std::move(candidate);
            line.width = w;
            return;
        }
        --keep;
    }
}

}  // namespace

// Returns a reference into the cache, so a later call after a change overwrites what the caller
// holds.
const TextLayout& Text::layout() const {
    const Rect r = ui_layout::frame_of(object()).rect;
    LayoutCache& c = cache_;
    // c.pivot holds the rect's corner, not the pivot itself. For a width of 200, moving the pivot
    // from 0.5 to 0 shifts x from -100 to 0, and the line origins move with it though the size is
    // the same.
    if (c.valid && c.text == text_ && c.font_size == font_size_ && c.width == r.width &&
        c.height == r.height && c.word_wrap == word_wrap_ && c.overflow == overflow_ &&
        c.line_spacing == line_spacing_ && c.alignment == alignment_ && c.pivot == Vec2{r.x, r.y}) {
        return c.layout;
    }
    const Font& font = UiSystem::of(world()).font();
    TextLayout out;
    std::vector<TextLine> lines = break_lines(
        font, text_, font_size_, word_wrap_ ? std::optional<float>(r.width) : std::nullopt);
    out.ascent = font.ascent(font_size_);
    out.descent = font.descent(font_size_);
    out.line_height = font.line_height(font_size_) * line_spacing_;
    out.total_lines = static_cast<int>(lines.size());
    // The line height counts only between lines: ascent 16, descent -4 and line height 24 give 20
    // + 48 = 68 for three lines. The empty case is separate because size() - 1 would wrap around.
    out.height =
        lines.empty() ? 0 : (out.ascent - out.descent) + (lines.size() - 1) * out.line_height;
    const float top = block_top(alignment_, r, out.height);
    bool cut = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TextLine& line = lines[i];
        float baseline = top - out.ascent - static_cast<float>(i) * out.line_height;
        // A line is cut when its bottom falls below the rect; the 0.01 keeps rounding from
        // dropping one that just fits. total_lines still counts the lines cut here.
        if (overflow_ != TextOverflow::Overflow && baseline + out.descent < r.y - 0.01f) {
            cut = true;
            break;
        }
        line.origin = {line_x(alignment_, r, line.width), baseline};
        out.width = std::max(out.width, line.width);
        out.lines.push_back(std::move(line));
    }
    // Dots are added only when a line was dropped, and only if at least one line was kept to carry
    // them.
    if (cut && overflow_ == TextOverflow::Ellipsis && !out.lines.empty()) {
        TextLine& last = out.lines.back();
        add_ellipsis(font, font_size_, r.width, last);
        // The width has changed, so centred and right-aligned lines need a new x.
        last.origin.x = line_x(alignment_, r, last.width);
    }
    // Holds each input compared at the top. A new setting that affects the layout must be added in
    // both places, or a stale layout would be returned.
    c = LayoutCache{text_,          font_size_,     r.width,       r.height,
                    word_wrap_,     overflow_,      line_spacing_, alignment_,
                    Vec2{r.x, r.y}, std::move(out), true};
    return c.layout;
}

}  // namespace tg
