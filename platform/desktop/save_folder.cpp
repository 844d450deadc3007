#include "platform/save_folder.h"

namespace platform {

// The save store syncs each file and the folder itself: nothing is left to do.
void PersistSaveFolder(const std::string&) {}

}  // namespace platform
