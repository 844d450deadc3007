// The save folder in the browser: emscripten's IDBFS, mounted and read back from IndexedDB by
// the page before the game starts. Each save asks the page to write the folder back; the page
// also does when it is hidden or closed.
#include <emscripten.h>

#include "platform/save_folder.h"

namespace platform {

void PersistSaveFolder(const std::string&) {
  // clang-format off
  EM_ASM({ if (Module.blazePersist) Module.blazePersist(); });
  // clang-format on
}

// The page keeps a second tab from writing (a lock of its own).
FolderLock LockSaveFolder(const std::string&, int& lock) {
  lock = -1;
  return FolderLock::kUnlocked;
}

void UnlockSaveFolder(int& lock) { lock = -1; }

}  // namespace platform
