/*
 * Gives the analytics code "desktop" as this build's fixed platform name.
 */
#include "platform/analytics.h"

namespace platform {

const char* Analytics::PlatformName() { return "desktop"; }

}  // namespace platform
