#include "platform/resources.h"

namespace platform {

// The browser build preloads its data into /assets, as if beside an executable at the root.
std::string ExecutableFolder() { return "/"; }

}  // namespace platform
