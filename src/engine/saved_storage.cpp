#include "engine/saved_storage.h"

#include <sys/file.h>

#include <cerrno>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace tg {

#ifdef __EMSCRIPTEN__

// The page (web/pre.js) asks the browser for the save's lock before the game starts and
// mounts the directory over IndexedDB; these ask it how that went and copy writes out.
EM_JS(int, web_save_lock_held_elsewhere, (), { return Module.saveLockHeldElsewhere ? 1 : 0; });
EM_JS(void, web_persist_saved_files, (), {
    if (Module.persistSavedFiles) Module.persistSavedFiles();
});

int lock_data_dir(int) {
    return web_save_lock_held_elsewhere() ? EWOULDBLOCK : 0;
}

void persist_saved_files() {
    web_persist_saved_files();
}

#else

int lock_data_dir(int lock_fd) {
    return ::flock(lock_fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

void persist_saved_files() {}

#endif

}  // namespace tg
