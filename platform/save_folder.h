// Lasting storage of the save folder. On the desktop the folder is on disk and every save is
// already durable when it returns; in the browser the folder lives in memory over IndexedDB and
// is copied there after each save and when the page is hidden or closed.
#pragma once

#include <string>

namespace platform {

// Called after a save has replaced a file in `folder`; returns at once (the copy may finish
// later).
void PersistSaveFolder(const std::string& folder);

// Takes `folder` for this process while the lock lives (a store holds it while it lives), so that
// a second copy of the game does not write beside the first.
enum class FolderLock {
  kTaken,     // the folder is this store's; `lock` holds it until UnlockSaveFolder
  kInUse,     // another copy of the game (or another store) holds it
  kUnlocked,  // it cannot be locked here (or another guard keeps a second copy out): save on
};
FolderLock LockSaveFolder(const std::string& folder, int& lock);
// Lets go of a lock that LockSaveFolder took (nothing when it took none: `lock` is -1).
void UnlockSaveFolder(int& lock);

}  // namespace platform
