/*
 * Holds integers and texts by key. A read of a missing key, or of one holding the other type,
 * gives 0 or an empty text. Every write that alters something goes through changed(), which sets
 * the dirty flag and advances the revision.
 */
#include "platform/prefs.h"

namespace tg {

std::int32_t Prefs::get_int(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0;
    const auto* value = std::get_if<std::int32_t>(&it->second);
    return value ? *value : 0;
}

std::string Prefs::get_string(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return {};
    const auto* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string{};
}

bool Prefs::has_key(std::string_view key) const {
    return entries_.find(key) != entries_.end();
}

void Prefs::set_int(std::string_view key, std::int32_t value) {
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        // Writing the same value again is no change and causes no save; replacing a text with an
        // integer is one.
        if (const auto* old = std::get_if<std::int32_t>(&it->second); old && *old == value) return;
        it->second = value;
    } else {
        entries_.emplace(std::string(key), value);
    }
    changed();
}

void Prefs::set_string(std::string_view key, std::string_view value) {
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        if (const auto* old = std::get_if<std::string>(&it->second); old && *old == value) return;
        it->second = std::string(value);
    } else {
        entries_.emplace(std::string(key), std::string(value));
    }
    changed();
}

void Prefs::replace_all(std::map<std::string, Value, std::less<>> entries) {
    entries_ = std::move(entries);
    // Counts as a change even when the entries are equal, so a loader must mark the store clean
    // itself.
    changed();
}

void Prefs::changed() {
    dirty_ = true;
    ++revision_;
}

}  // namespace tg
