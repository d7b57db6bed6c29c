// The level instructions: any text gives at most one instruction per possible level.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/data/instructions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = tg::content::parse_instructions(text);
    if (result.instructions.size() > tg::content::kMaxInstructionLevel + 1) __builtin_trap();
    return 0;
}
