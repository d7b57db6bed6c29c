// Scenario scripts: any text gives commands or one error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/script_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tg::app::ParsedScript parsed = tg::app::parse_script(text, "fuzz.script");
    // An error names its line: "fuzz.script:N: ...".
    if (!parsed.error.empty() && parsed.error.rfind("fuzz.script:", 0) != 0) __builtin_trap();
    return 0;
}
