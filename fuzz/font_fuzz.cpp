// Font files: the check refuses a font, or the rasteriser reads it within its bounds while
// the window's atlas measures and draws text with it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/font_check.h"
#include "engine/window/font_atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!tg::truetype_problem(data, size).empty()) return 0;
    tg::gl::FontAtlas atlas;
    std::string error;
    if (!atlas.load_from_memory(std::vector<unsigned char>(data, data + size), &error)) return 0;
    atlas.layout_run("Truck AV Wa 0123 \xc3\xa9\xc3\xbc", {0, 0}, 12.0f);
    atlas.line_height(12.0f);
    return 0;
}
