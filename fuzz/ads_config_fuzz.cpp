// The advertising configuration: any text gives a configuration or one error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/data/ads_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tg::content::parse_ads_config(text);
    return 0;
}
