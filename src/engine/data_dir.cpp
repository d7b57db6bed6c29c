#include "platform/data_dir.h"

namespace tg {

// The path is compiled into this file alone, so that the rest of the build does not depend on
// where the source tree lives.
std::filesystem::path data_dir() {
    return TRUCKGAME_DATA_DIR;
}

}  // namespace tg
