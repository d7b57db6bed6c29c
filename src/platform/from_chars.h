#pragma once
// Reading a decimal number from text as std::from_chars does, for doubles too: where the
// library has no floating-point from_chars yet (the browser build's library), strtod reads it
// and the forms from_chars refuses (leading space or '+', hexadecimal) are refused the same.
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace tg {

inline std::from_chars_result from_chars(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value);
#else
    const std::string text(first, last);
    const char* s = text.c_str();
    const char* digits = s + (*s == '-' ? 1 : 0);
    const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (text.empty() || std::isspace(static_cast<unsigned char>(*s)) || *s == '+' || hex)
        return {first, std::errc::invalid_argument};
    char* end = nullptr;
    errno = 0;
    const double read = std::strtod(s, &end);
    if (end == s) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - s);
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    value = read;
    return {stop, std::errc()};
#endif
}

}  // namespace tg
