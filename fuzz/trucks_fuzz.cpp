// The trucks file: any text is refused with an error or gives trucks within their limits.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/data/trucks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tg::content::TrucksResult result = tg::content::parse_trucks(text);
    for (const auto& truck : result.trucks) {
        if (truck.price < 0) __builtin_trap();
    }
    return 0;
}
