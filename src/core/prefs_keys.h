#pragma once
// Preference keys that carry an index: a word and a plain decimal number, no separator and no
// leading zeros ("Truck" and 2 give "Truck2"; mode 1, level 3 give "Mode1Level3").
#include <string>

namespace tg::keys {

inline std::string truck(int index) {
    return "Truck" + std::to_string(index);
}
inline std::string weather(int index) {
    return "Weather" + std::to_string(index);
}
inline std::string mode_level(int mode, int level) {
    return "Mode" + std::to_string(mode) + "Level" + std::to_string(level);
}
inline std::string mode_completed_level(int mode, int level) {
    return "Mode" + std::to_string(mode) + "CompletedLevel" + std::to_string(level);
}

}  // namespace tg::keys
