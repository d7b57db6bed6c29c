// Font metrics from the TrueType file itself, through stb_truetype (compiled privately into
// this file, so the renderer may keep its own copy).
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <array>
#include <unordered_map>

#include "engine/font_check.h"
#include "platform/file_io.h"
#include "platform/ui.h"

namespace tg {

// info keeps pointers into data after stbtt_InitFont, so data must not be resized or replaced once
// the font is loaded. The two maps are mutable caches: const lookups fill them, and entries are
// never dropped.
struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float units_per_em_scale = 0;  // font units -> size 1
    int ascent = 0, descent = 0, line_gap = 0;
    std::array<float, 128> ascii_advance{};                    // at size 1
    mutable std::unordered_map<std::uint64_t, float> kerning;  // at size 1
    mutable std::unordered_map<char32_t, float> advance;       // beyond ASCII, at size 1

    // ASCII comes straight from the table filled in load. Any other character is asked of
    // stb_truetype once and then served from the map.
    float advance_of(char32_t c) const {
        if (c < ascii_advance.size()) return ascii_advance[c];
        if (auto it = advance.find(c); it != advance.end()) return it->second;
        int adv = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, static_cast<int>(c), &adv, &bearing);
        // Kept at size 1, so that one cached value serves every font size; the caller multiplies
        // by the size.
        float value = adv * units_per_em_scale;
        advance.emplace(c, value);
        return value;
    }

    float kerning_of(char32_t a, char32_t b) const {
        // The left character fills the high 32 bits, so the order of the pair counts: A then V
        // (0x41, 0x56) gives 0x4100000056, V then A gives 0x5600000041.
        std::uint64_t key = (static_cast<std::uint64_t>(a) << 32) | b;
        if (auto it = kerning.find(key); it != kerning.end()) return it->second;
        float value =
            stbtt_GetCodepointKernAdvance(&info, static_cast<int>(a), static_cast<int>(b)) *
            units_per_em_scale;
        kerning.emplace(key, value);
        return value;
    }
};

// Returns null on failure, with the reason in error; on success error is left untouched.
std::shared_ptr<const Font> Font::load(const std::filesystem::path& file, std::string& error) {
    std::string bytes;
    std::string why;
    const FileReadStatus read = read_regular_file(file, kMaxFontBytes, bytes, why);
    if (read != FileReadStatus::Read) {
        error = "cannot open the font file " + file.string() +
                (read == FileReadStatus::Missing ? "" : ": " + why);
        return nullptr;
    }
    if (bytes.empty()) {
        error = "the font file " + file.string() + " is empty";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->data.assign(bytes.begin(), bytes.end());
    // stb_truetype does not range-check the offsets it reads from a file, so this check has to
    // come before the first stbtt call.
    const std::string problem = truetype_problem(impl->data.data(), impl->data.size());
    if (!problem.empty()) {
        error =
            "the font file " + file.string() + " is not a usable TrueType font (" + problem + ")";
        return nullptr;
    }
    // Index 0 picks the first font when the file is a collection; a negative offset means there is
    // none.
    int offset = stbtt_GetFontOffsetForIndex(impl->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset)) {
        error = "the font file " + file.string() + " is not a TrueType font";
        return nullptr;
    }
    // With 2048 units per em the scale is 1/2048, so an advance of 1024 units is stored as 0.5 and
    // comes out as 12 at size 24.
    impl->units_per_em_scale = stbtt_ScaleForMappingEmToPixels(&impl->info, 1.0f);
    stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->line_gap);
    for (int c = 0; c < 128; ++c) {
        int adv = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&impl->info, c, &adv, &bearing);
        impl->ascii_advance[c] = adv * impl->units_per_em_scale;
    }
    return std::shared_ptr<const Font>(new Font(std::move(impl), file.stem().string()));
}

Font::Font(std::unique_ptr<Impl> impl, std::string name)
    : impl_(std::move(impl)), name_(std::move(name)) {}

// Defined here because unique_ptr can only delete Impl where Impl is a complete type.
Font::~Font() = default;

const std::vector<unsigned char>& Font::file_data() const {
    return impl_->data;
}

float Font::ascent(float size) const {
    return impl_->ascent * impl_->units_per_em_scale * size;
}

// Fonts normally store this as a negative number, below the baseline, which is why Text::layout
// subtracts it from the ascent.
float Font::descent(float size) const {
    return impl_->descent * impl_->units_per_em_scale * size;
}

float Font::line_gap(float size) const {
    return impl_->line_gap * impl_->units_per_em_scale * size;
}

float Font::glyph_advance(char32_t c, float size) const {
    return impl_->advance_of(c) * size;
}

// Character 0 stands for "no neighbour": measure_chars passes it before the first character of a
// run.
float Font::kerning(char32_t left, char32_t right, float size) const {
    if (left == 0 || right == 0) return 0;
    return impl_->kerning_of(left, right) * size;
}

float Font::advance(char32_t c, char32_t next, float size) const {
    return glyph_advance(c, size) + kerning(c, next, size);
}

}  // namespace tg
