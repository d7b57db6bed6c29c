/*
 * Turns UTF-8 text into positioned glyph quads that sample a baked coverage page, one page for
 * each whole pixel size. A font must load first; until then layouts come back empty and heights
 * are zero. A layout call picks the baked size, fetches or bakes its face, decodes the text, swaps
 * characters the page lacks, measures and breaks lines, then places the glyphs. Faces and kerning
 * values are cached on first use and dropped when another font loads. Each layout carries its
 * atlas size, by which the caller then fetches the matching page.
 */
#include "engine/window/font_atlas.h"
#include "platform/data_dir.h"

#include "engine/font_check.h"
#include "platform/file_io.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unordered_map>

// Kept private to this file so that another part of the engine may compile its own copy.
#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace tg::gl {

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the number of bytes to follow; -1 marks a stray
        // continuation byte or an invalid lead. For E2 82 AC two follow: 2 is kept from the lead,
        // then (2 << 6) | 2 = 0x82, then (0x82 << 6) | 0x2c = 0x20ac, the euro sign.
        int extra = byte < 0x80         ? 0
                    : (byte >> 5) == 6  ? 1
                    : (byte >> 4) == 14 ? 2
                    : (byte >> 3) == 30 ? 3
                                        : -1;
        char32_t cp = extra == 0   ? byte
                      : extra == 1 ? (byte & 0x1f)
                      : extra == 2 ? (byte & 0x0f)
                                   : (byte & 0x07);
        // Checked before any following byte is read, so a sequence cut off at the end of the text
        // does not run past it.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xc0) != 0x80) ok = false;
            cp = (cp << 6) | (next & 0x3f);
        }
        // Surrogates and values above the Unicode limit are refused as well. Only one byte is
        // skipped after an error, so a valid character right behind a broken one still decodes.
        if (!ok || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            out.push_back(0xfffd);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

namespace {

struct CodeRange {
    char32_t first;
    int count;
};
// Latin with its accents, typographic punctuation and the euro sign.
constexpr CodeRange kRanges[] = {{0x20, 95}, {0xa0, 224}, {0x2010, 24}, {0x20ac, 1}, {0x2122, 1}};

// One baked size of the font. `chars` holds the glyph boxes of all ranges back to back, and
// `index` maps a code point to its slot there. Ascent, descent and line gap are already in pixels
// at this size.
struct Face {
    FontAtlasPage page;
    std::vector<stbtt_packedchar> chars;
    std::unordered_map<char32_t, int> index;
    float scale = 0;  // font units to pixels
    float ascent = 0, descent = 0, line_gap = 0;
};

}  // namespace

struct FontAtlas::Impl {
    // `info` points into these bytes, so they must stay put and unchanged for as long as the font
    // is used.
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info{};
    bool loaded = false;
    std::map<int, Face> faces;
    std::map<std::pair<int, std::uint64_t>, float> kerning;  // (size, pair) -> pixels

    Face& face(int size);
    float kern(Face& f, char32_t a, char32_t b);
};

FontAtlas::FontAtlas() : impl_(std::make_unique<Impl>()) {}
FontAtlas::~FontAtlas() = default;

std::string FontAtlas::default_font_path() {
    namespace fs = std::filesystem;
    fs::path bundled = tg::data_dir() / "fonts" / "DejaVuSans.ttf";
    std::error_code ec;
    // The error_code form keeps a file system error from throwing; any failure simply falls
    // through to the system path, which is returned without checking that it exists.
    if (fs::exists(bundled, ec)) return bundled.string();
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

bool FontAtlas::load(const std::string& ttf_path, std::string* error) {
    std::string contents;
    std::string why;
    if (read_regular_file(ttf_path, kMaxFontBytes, contents, why) != FileReadStatus::Read) {
        if (error) *error = "cannot open font " + ttf_path + (why.empty() ? "" : ": " + why);
        return false;
    }
    std::vector<unsigned char> bytes(contents.begin(), contents.end());
    // The in-memory loader has already written the reason, so only the path is added to it.
    if (!load_from_memory(std::move(bytes), error)) {
        if (error) *error += ": " + ttf_path;
        return false;
    }
    return true;
}

bool FontAtlas::load_from_memory(std::vector<unsigned char> bytes, std::string* error) {
    // Everything is built in a fresh Impl and swapped in at the end. A failed load leaves the
    // current font working, and a successful one discards the old font's faces and kerning along
    // with it.
    auto impl = std::make_unique<Impl>();
    impl->ttf = std::move(bytes);
    // stb_truetype does not check offsets against the size of the data, so the bytes are examined
    // before it sees them.
    const std::string problem = truetype_problem(impl->ttf.data(), impl->ttf.size());
    if (!problem.empty()) {
        if (error) *error = "not a usable TrueType font (" + problem + ")";
        return false;
    }
    const int offset = stbtt_GetFontOffsetForIndex(impl->ttf.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl->info, impl->ttf.data(), offset)) {
        if (error) *error = "not a TrueType font";
        return false;
    }
    impl->loaded = true;
    impl_ = std::move(impl);
    return true;
}

bool FontAtlas::loaded() const {
    return impl_->loaded;
}

Face& FontAtlas::Impl::face(int size) {
    auto found = faces.find(size);
    // Faces live in a std::map, so the returned reference stays valid while other sizes are added.
    if (found != faces.end()) return found->second;
    Face f;
    f.page.pixel_size = size;
    // Scaled by the em square, to match STBTT_POINT_SIZE in the packing below; a scale by ascent
    // and descent would make the metrics disagree with the glyphs.
    f.scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(size));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    f.ascent = static_cast<float>(ascent) * f.scale;
    f.descent = static_cast<float>(descent) * f.scale;
    f.line_gap = static_cast<float>(gap) * f.scale;

    int total = 0;
    for (const CodeRange& r : kRanges) total += r.count;
    f.chars.assign(static_cast<std::size_t>(total), stbtt_packedchar{});
    int width = 256, height = 256;
    // Try ever larger pages until all glyphs fit, doubling the shorter side: 256x256, 512x256,
    // 512x512 and so on. The last try is 4096x2048, which is kept even if it did not fit
    // everything.
    for (;;) {
        // Clears what a failed attempt has drawn as well as resizing the page.
        f.page.alpha.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        stbtt_pack_context pack;
        bool fits = false;
        // One pixel of padding keeps neighbouring glyphs from bleeding into each other when the
        // page is sampled.
        if (stbtt_PackBegin(&pack, f.page.alpha.data(), width, height, 0, 1, nullptr)) {
            std::vector<stbtt_pack_range> ranges;
            int offset = 0;
            for (const CodeRange& r : kRanges) {
                stbtt_pack_range range{};
                range.font_size = STBTT_POINT_SIZE(static_cast<float>(size));
                range.first_unicode_codepoint_in_range = static_cast<int>(r.first);
                range.num_chars = r.count;
                // The packer writes straight into `chars`, so that vector must not be resized
                // while packing.
                range.chardata_for_range = f.chars.data() + offset;
                ranges.push_back(range);
                offset += r.count;
            }
            fits = stbtt_PackFontRanges(&pack, ttf.data(), 0, ranges.data(),
                                        static_cast<int>(ranges.size())) != 0;
            stbtt_PackEnd(&pack);
        }
        if (fits || width >= 4096) break;
        if (width <= height)
            width *= 2;
        else
            height *= 2;
    }
    f.page.width = width;
    f.page.height = height;
    f.page.revision = 1;
    // Slots are numbered in the same order as they were packed: with the present ranges the space
    // is 0, 0xa0 is 95, 0x2010 is 319, the euro sign 343 and 0x2122 is 344.
    int offset = 0;
    for (const CodeRange& r : kRanges) {
        for (int k = 0; k < r.count; ++k)
            f.index.emplace(r.first + static_cast<char32_t>(k), offset + k);
        offset += r.count;
    }
    return faces.emplace(size, std::move(f)).first->second;
}

float FontAtlas::Impl::kern(Face& f, char32_t a, char32_t b) {
    // The left character fills the high half and the right one the low half, so AV and VA get
    // separate entries. The size is part of the key because the stored value is in pixels.
    std::uint64_t key = (static_cast<std::uint64_t>(a) << 32) | b;
    auto k = kerning.find({f.page.pixel_size, key});
    if (k != kerning.end()) return k->second;
    float value = static_cast<float>(stbtt_GetCodepointKernAdvance(&info, static_cast<int>(a),
                                                                   static_cast<int>(b))) *
                  f.scale;
    kerning.emplace(std::make_pair(f.page.pixel_size, key), value);
    return value;
}

namespace {

int baked_size_for(float font_size) {
    if (!(font_size > 0)) return 4;  // callers refuse such sizes; NaN lands here too
    // Capped before rounding so that a huge or infinite size still fits an int. A size of 13.6
    // bakes at 14 and is drawn with a factor of 13.6 / 14, about 0.97; sizes above the largest
    // baked one are scaled up.
    int size = static_cast<int>(std::lround(std::min(font_size, 1e6f)));
    return std::clamp(size, 4, FontAtlas::kLargestBakedSize);
}

char32_t drawable(const Face& f, char32_t cp) {
    // What comes back is always in the index, since the space and the question mark lie in the
    // first range. The unguarded index.at calls later on depend on text having passed through
    // here.
    if (cp == '\t') return ' ';
    return f.index.count(cp) ? cp : U'?';
}

struct Line {
    std::u32string text;
    float width = 0;
};

// Greedy word wrap: words move to the next line when they do not fit, and a word longer
// than the whole width is broken between letters.
class LineBreaker {
  public:
    LineBreaker(FontAtlas::Impl& impl, Face& face, float factor)
        : impl_(impl), face_(face), factor_(factor) {}

    float advance(char32_t prev, char32_t cp) {
        const stbtt_packedchar& pc = face_.chars[static_cast<std::size_t>(face_.index.at(cp))];
        // `prev` is 0 at the start of a line, where there is nothing to kern against.
        float kern = prev ? impl_.kern(face_, prev, cp) : 0.0f;
        return (pc.xadvance + kern) * factor_;
    }

    float measure(const std::u32string& s) {
        float w = 0;
        char32_t prev = 0;
        for (char32_t cp : s) {
            w += advance(prev, cp);
            prev = cp;
        }
        return w;
    }

    std::vector<Line> lines(const std::u32string& text, bool wrap, float max_width) {
        std::vector<Line> out;
        std::u32string paragraph;
        // Runs one step past the end to flush the last paragraph. Hence empty text gives one empty
        // line, and a trailing newline adds an empty line after it.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\n') {
                if (wrap)
                    wrap_paragraph(paragraph, max_width, out);
                else
                    out.push_back({paragraph, measure(paragraph)});
                paragraph.clear();
            } else if (text[i] != '\r') {
                paragraph.push_back(drawable(face_, text[i]));
            }
        }
        return out;
    }

  private:
    // Adds at least one line, even for an empty paragraph. If every character is 1 wide and the
    // limit is 5, "aa bb cc" becomes "aa bb" and "cc". Runs of spaces count as empty words between
    // them, so their width is kept within a line.
    void wrap_paragraph(const std::u32string& paragraph, float max_width, std::vector<Line>& out) {
        Line line;
        bool started = false;
        std::size_t start = 0;
        for (;;) {
            std::size_t end = paragraph.find(U' ', start);
            if (end == std::u32string::npos) end = paragraph.size();
            std::u32string word = paragraph.substr(start, end - start);
            if (started) {
                std::u32string candidate = line.text + U' ' + word;
                // The whole candidate is measured again, so kerning on both sides of the joining
                // space is counted.
                float w = measure(candidate);
                if (w <= max_width) {
                    line = {std::move(candidate), w};
                } else {
                    out.push_back(std::move(line));
                    line = start_line(word, max_width, out);
                }
            } else {
                line = start_line(word, max_width, out);
                started = true;
            }
            if (end == paragraph.size()) break;
            start = end + 1;
        }
        out.push_back(std::move(line));
    }

    // A line that begins with `word`, after any full lines the word needs first.
    Line start_line(const std::u32string& word, float max_width, std::vector<Line>& out) {
        std::u32string piece;
        for (char32_t cp : word) {
            std::u32string next = piece + cp;
            // The first letter is accepted whatever its width, so a very narrow box gives one
            // letter per line and no empty ones. With letters 1 wide and a limit of 3, "abcdefgh"
            // emits "abc" and "def" and returns "gh", which later words may still join.
            if (!piece.empty() && measure(next) > max_width) {
                out.push_back({piece, measure(piece)});
                next = std::u32string(1, cp);
            }
            piece = std::move(next);
        }
        return {piece, measure(piece)};
    }

    FontAtlas::Impl& impl_;
    Face& face_;
    float factor_;
};

}  // namespace

// Glyph quads along one baseline from `pen`, with kerning between neighbours.
static void place_line(FontAtlas::Impl& impl, Face& f, float factor, const std::u32string& line,
                       float pen, float baseline, TextLayout& out) {
    const float inv_w = 1.0f / static_cast<float>(f.page.width);
    const float inv_h = 1.0f / static_cast<float>(f.page.height);
    char32_t prev = 0;
    for (char32_t cp : line) {
        const stbtt_packedchar& pc = f.chars[static_cast<std::size_t>(f.index.at(cp))];
        // Kerning and advances add up just as in LineBreaker, so the drawn line is as wide as the
        // measured one that alignment relied on.
        if (prev) pen += impl.kern(f, prev, cp) * factor;
        // Glyphs without pixels, such as the space, get no quad but still move the pen.
        if (pc.x1 > pc.x0 && pc.y1 > pc.y0) {
            // At the baked size, whole-pixel positions keep glyphs sharp; scaled text is resampled
            // anyway and keeps its exact spacing. The pen itself is not rounded, so errors do not
            // build up along the line.
            float x = factor == 1.0f ? std::round(pen) : pen;
            out.glyphs.push_back(
                {{x + pc.xoff * factor, baseline + pc.yoff * factor, (pc.xoff2 - pc.xoff) * factor,
                  (pc.yoff2 - pc.yoff) * factor},
                 {pc.x0 * inv_w, pc.y0 * inv_h, (pc.x1 - pc.x0) * inv_w, (pc.y1 - pc.y0) * inv_h}});
        }
        pen += pc.xadvance * factor;
        prev = cp;
    }
}

TextLayout FontAtlas::layout_run(std::string_view text, Vec2 baseline_origin, float font_size) {
    TextLayout out;
    if (!impl_->loaded || !(font_size > 0) || text.empty()) return out;
    Face& f = impl_->face(baked_size_for(font_size));
    const float factor = font_size / static_cast<float>(f.page.pixel_size);
    out.atlas_size = f.page.pixel_size;
    std::u32string line;
    // A run is a single line by definition, so line breaks are dropped and not acted on.
    for (char32_t cp : decode_utf8(text))
        if (cp != '\n' && cp != '\r') line.push_back(drawable(f, cp));
    LineBreaker breaker(*impl_, f, factor);
    out.width = breaker.measure(line);
    out.height = line_height(font_size);
    out.line_count = 1;
    place_line(*impl_, f, factor, line, baseline_origin.x, std::round(baseline_origin.y), out);
    return out;
}

float FontAtlas::line_height(float font_size, float line_spacing) {
    if (!impl_->loaded || !(font_size > 0)) return 0;
    Face& f = impl_->face(baked_size_for(font_size));
    float factor = font_size / static_cast<float>(f.page.pixel_size);
    // The descent is negative in stb_truetype, so subtracting it adds to the height: ascent 30,
    // descent -8 and gap 2 make 40, before the factor and spacing.
    return (f.ascent - f.descent + f.line_gap) * factor * line_spacing;
}

float FontAtlas::preferred_height(std::string_view text, float font_size, float width, bool wrap,
                                  float line_spacing) {
    if (!impl_->loaded || !(font_size > 0)) return 0;
    Face& f = impl_->face(baked_size_for(font_size));
    float factor = font_size / static_cast<float>(f.page.pixel_size);
    LineBreaker breaker(*impl_, f, factor);
    // Uses the same line breaker as layout, so for non-empty text the result equals the height
    // layout reports for that width. Empty text counts as one line here, whereas layout returns
    // nothing for it.
    auto lines = breaker.lines(decode_utf8(text), wrap, width);
    return static_cast<float>(lines.size()) * line_height(font_size, line_spacing);
}

TextLayout FontAtlas::layout(const UiText& text) {
    TextLayout out;
    if (!impl_->loaded || !(text.font_size > 0) || text.text.empty()) return out;
    Face& f = impl_->face(baked_size_for(text.font_size));
    const float factor = text.font_size / static_cast<float>(f.page.pixel_size);
    out.atlas_size = f.page.pixel_size;
    LineBreaker breaker(*impl_, f, factor);
    std::vector<Line> lines = breaker.lines(decode_utf8(text.text), text.wrap, text.rect.w);
    const float line_h = line_height(text.font_size, text.line_spacing);
    out.line_count = static_cast<int>(lines.size());
    // Width and height describe all the lines, including those that truncation hides below.
    out.height = static_cast<float>(lines.size()) * line_h;
    for (const Line& l : lines) out.width = std::max(out.width, l.width);

    std::size_t shown = lines.size();
    if (text.truncate) {
        // Half a pixel of tolerance keeps rounding in the box's height from costing a line: a box
        // 79.6 high with lines of 40 gives 80.1 / 40, so two lines fit and not one.
        auto fit = static_cast<std::size_t>(std::floor((text.rect.h + 0.5f) / line_h));
        shown = std::min(shown, fit);
    }
    // Alignment uses only the lines shown: two lines of 40 centred in a box 100 high start 10
    // below its top.
    const float block_h = static_cast<float>(shown) * line_h;
    float top = text.rect.y;
    if (text.vertical_align == TextVerticalAlign::middle)
        top += (text.rect.h - block_h) * 0.5f;
    else if (text.vertical_align == TextVerticalAlign::bottom)
        top += text.rect.h - block_h;

    // Half the leading above the first line keeps single lines centred in their box.
    const float first_baseline = top + (f.line_gap * 0.5f + f.ascent) * factor;
    for (std::size_t i = 0; i < shown; ++i) {
        const Line& line = lines[i];
        float pen = text.rect.x;
        if (text.align == TextAlign::center)
            pen += (text.rect.w - line.width) * 0.5f;
        else if (text.align == TextAlign::right)
            pen += text.rect.w - line.width;
        // Each baseline is rounded from its exact position, not from the line before: at 18.4 per
        // line the offsets from a whole-pixel start are 0, 18, 37 and 55, with no drift.
        float baseline = std::round(first_baseline + static_cast<float>(i) * line_h);
        place_line(*impl_, f, factor, line.text, pen, baseline, out);
    }
    return out;
}

const FontAtlasPage* FontAtlas::page(int atlas_size) const {
    // Only looks up sizes that a layout or height call has already baked, and gives null for
    // others. The pointer stays valid until another font is loaded.
    auto it = impl_->faces.find(atlas_size);
    return it == impl_->faces.end() ? nullptr : &it->second.page;
}

}  // namespace tg::gl
