#pragma once
// Text from a TrueType font: glyphs baked per pixel size into alpha atlases, and the layout
// of a string in a rect (alignment, word wrap, truncation) with the font's real metrics.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/window/draw_list.h"

namespace tg::gl {

struct GlyphQuad {
    Rect screen;  // pixels
    Rect uv;      // in the atlas of the layout's size
};

struct TextLayout {
    std::vector<GlyphQuad> glyphs;
    int atlas_size = 0;  // which baked size the uvs refer to
    float width = 0;     // the widest line
    float height = 0;    // every line laid out, truncated or not
    int line_count = 0;
};

// A baked size: an alpha atlas (one byte per texel) that the renderer uploads when
// `revision` changes.
struct FontAtlasPage {
    int pixel_size = 0;
    int width = 0, height = 0;
    std::vector<std::uint8_t> alpha;
    int revision = 0;
};

class FontAtlas {
  public:
    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // The game's font: data/fonts/DejaVuSans.ttf when present, else the system's DejaVu Sans.
    static std::string default_font_path();
    bool load(const std::string& ttf_path, std::string* error);
    // The same from a font file's bytes (the UI toolkit's font, so both measure alike).
    bool load_from_memory(std::vector<unsigned char> bytes, std::string* error);
    bool loaded() const;

    TextLayout layout(const UiText& text);
    // One line from the left end of its baseline, without wrapping or alignment.
    TextLayout layout_run(std::string_view text, Vec2 baseline_origin, float font_size);
    // The height a text needs at `width` (all its lines), for layout that grows with text.
    float preferred_height(std::string_view text, float font_size, float width, bool wrap,
                           float line_spacing = 1);
    float line_height(float font_size, float line_spacing = 1);
    const FontAtlasPage* page(int atlas_size) const;

    // Sizes above this are drawn from this size's atlas, scaled up.
    static constexpr int kLargestBakedSize = 96;

    struct Impl;  // the font file and its baked sizes

  private:
    std::unique_ptr<Impl> impl_;
};

// UTF-8 to code points; malformed bytes read as U+FFFD.
std::u32string decode_utf8(std::string_view text);

}  // namespace tg::gl
