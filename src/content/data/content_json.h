#pragma once
// Reading the game's content files (data/): the whole file, refused when it is not a regular
// file or far larger than any content file, and numbers read only within the limits the game
// can build, so that a typo in a count cannot ask for gigabytes or wrap a price.
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tg::content {

// Content files are a few kilobytes; anything near this is not one.
inline constexpr std::size_t kMaxContentFileBytes = 16u << 20;

// The file's text, or nothing with `error` saying why ("cannot read FILE: ...").
std::optional<std::string> read_content_file(const std::filesystem::path& file, std::string& error);

// These throw std::runtime_error naming the key and its limits.
int bounded_int(const nlohmann::json& object, const char* key, int min, int max);
float bounded_float(const nlohmann::json& object, const char* key, float min, float max);
// An int read from a bare value (an array element), named `what` in the error.
int bounded_int_value(const nlohmann::json& value, const std::string& what, int min, int max);
// An array of at most `max` entries.
const nlohmann::json& bounded_array(const nlohmann::json& object, const char* key, std::size_t max);

}  // namespace tg::content
