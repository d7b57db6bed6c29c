// The levels file: any text is refused with an error or gives levels the city can build.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/data/levels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tg::content::LevelsResult result = tg::content::parse_levels(text);
    if (!result.error.empty()) return 0;
    const tg::content::CityLayout city(result.file.city);
    for (const auto& level : result.file.levels) tg::content::level_geometry(city, level);
    return 0;
}
