// The save folder in the browser: emscripten's IDBFS, mounted and read back from IndexedDB by
// the page before the game starts. Each save asks the page to write the folder back; the page
// also does when it is hidden or closed.
#include <emscripten.h>

#include "platform/save_folder.h"

namespace platform {

void PersistSaveFolder(const std::string&) {
  EM_ASM({ if (Module.blazePersist) Module.blazePersist(); });
}

}  // namespace platform
