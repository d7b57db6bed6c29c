/*
 * Reads a content file into a string and checks single JSON values against limits before a parser
 * keeps them. A parser gets the text from read_content_file, which reports failure through its
 * return value, then takes numbers and lists through the bounded helpers, which report it by
 * throwing. A missing key throws the JSON library's own exception from at(), which is a
 * std::exception but not a std::runtime_error.
 */
#include "content/data/content_json.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "platform/file_io.h"

namespace tg::content {

using nlohmann::json;

std::optional<std::string> read_content_file(const std::filesystem::path& file,
                                             std::string& error) {
    std::string text;
    std::string why;
    // Content may be installed as links, so a link is followed here; what it reaches must
    // still be a regular file of a sane size.
    switch (read_content_file_following_links(file, kMaxContentFileBytes, text, why)) {
        case FileReadStatus::Read:
            return text;
        case FileReadStatus::Missing:
            error = "cannot read " + file.string() + ": it does not exist";
            return std::nullopt;
        case FileReadStatus::Failed:
            break;
    }
    error = "cannot read " + file.string() + ": " + why;
    return std::nullopt;
}

int bounded_int_value(const json& value, const std::string& what, int min, int max) {
    bool fits = value.is_number_integer();
    // Unsigned values are compared before the conversion to a signed type: 18446744073709551615
    // would otherwise turn into -1 and be judged as that.
    if (value.is_number_unsigned()) {
        fits = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(max);
    }
    const std::int64_t number = fits ? value.get<std::int64_t>() : 0;
    if (!fits || number < min || number > max) {
        throw std::runtime_error(what + " must be a whole number from " + std::to_string(min) +
                                 " to " + std::to_string(max));
    }
    return static_cast<int>(number);
}

int bounded_int(const json& object, const char* key, int min, int max) {
    return bounded_int_value(object.at(key), "\"" + std::string(key) + "\"", min, max);
}

float bounded_float(const json& object, const char* key, float min, float max) {
    const json& value = object.at(key);
    // NaN stands for a value that is not a number; it fails both comparisons, so the negated test
    // below refuses it. The range is tested as double, before narrowing to float.
    const double number = value.is_number() ? value.get<double>() : NAN;
    if (!(number >= min && number <= max)) {
        char limits[64];
        std::snprintf(limits, sizeof limits, "%g to %g", static_cast<double>(min),
                      static_cast<double>(max));
        throw std::runtime_error("\"" + std::string(key) + "\" must be a number from " + limits);
    }
    return static_cast<float>(number);
}

// The result refers into `object`, which must outlive it.
const json& bounded_array(const json& object, const char* key, std::size_t max) {
    const json& value = object.at(key);
    if (!value.is_array() || value.size() > max) {
        throw std::runtime_error("\"" + std::string(key) + "\" must be a list of at most " +
                                 std::to_string(max) + " entries");
    }
    return value;
}

}  // namespace tg::content
