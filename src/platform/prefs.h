#pragma once
// The preference store: one key space of 32-bit integers and texts that survives restarts.
// A missing key, or one holding the other type, reads as 0 or the empty text; presence is a
// separate question. Writes are visible at once; the engine persists them at the end of the
// frame that made them (see engine/prefs_file.h).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace tg {

class Prefs {
  public:
    using Value = std::variant<std::int32_t, std::string>;

    std::int32_t get_int(std::string_view key) const;
    std::string get_string(std::string_view key) const;
    bool has_key(std::string_view key) const;
    void set_int(std::string_view key, std::int32_t value);
    void set_string(std::string_view key, std::string_view value);

    // Engine side: loading, persisting, dumping.
    const std::map<std::string, Value, std::less<>>& entries() const { return entries_; }
    void replace_all(std::map<std::string, Value, std::less<>> entries);
    bool dirty() const { return dirty_; }
    void mark_clean() { dirty_ = false; }
    std::uint64_t revision() const { return revision_; }

  private:
    void changed();

    std::map<std::string, Value, std::less<>> entries_;
    bool dirty_ = false;
    std::uint64_t revision_ = 0;
};

}  // namespace tg
