/*
 * Names the platform for analytics with a string literal, which callers must not free.
 */
#include "platform/analytics.h"

namespace platform {

const char* Analytics::PlatformName() { return "web"; }

}  // namespace platform
