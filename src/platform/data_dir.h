#pragma once
// Where the game's content files are: data/ in the source tree the game was built from.
#include <filesystem>

namespace tg {

std::filesystem::path data_dir();

}  // namespace tg
