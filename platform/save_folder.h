// Lasting storage of the save folder. On the desktop the folder is on disk and every save is
// already durable when it returns; in the browser the folder lives in memory over IndexedDB and
// is copied there after each save and when the page is hidden or closed.
#pragma once

#include <string>

namespace platform {

// Called after a save has replaced a file in `folder`; returns at once (the copy may finish
// later).
void PersistSaveFolder(const std::string& folder);

}  // namespace platform
