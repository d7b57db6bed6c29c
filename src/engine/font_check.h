#pragma once
// Checks a TrueType file before the rasteriser reads it. The rasteriser trusts every offset
// and count in the file, so a truncated or damaged font would read past its buffer; this walks
// every structure it reads and refuses the file when any of them reaches outside it.
#include <cstddef>
#include <string>

namespace tg {

// A font the game ships is under a megabyte; a file many times that size is not one.
inline constexpr std::size_t kMaxFontBytes = 32u << 20;

// Empty when the font may be used, else what is wrong with it.
std::string truetype_problem(const unsigned char* data, std::size_t size);

}  // namespace tg
