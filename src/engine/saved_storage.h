#pragma once
// Where the save's files end up beyond the file calls themselves. Natively the files are the
// storage and the directory lock is flock(2). In a browser the data directory lives in memory
// over the page's persistent storage (IndexedDB): every completed write is copied out to it,
// and the lock is the one the page took for its tab before the game started, so a second tab
// on the same save is refused as a second running game is.
namespace tg {

// 0 when this game holds the data directory alone from now on; else an errno value
// (EWOULDBLOCK: another game, or another tab, holds it).
int lock_data_dir(int lock_fd);

// After a write to the data directory has completed: makes it outlast the page.
void persist_saved_files();

}  // namespace tg
