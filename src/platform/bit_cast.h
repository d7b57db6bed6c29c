#pragma once
// std::bit_cast where the library has it; the same by copying the bytes where it does not yet
// (the browser build's library).
#include <bit>
#include <cstring>
#include <type_traits>

namespace tg {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) To bit_cast(const From& from)
noexcept {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
#endif
}

}  // namespace tg
