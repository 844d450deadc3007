// The desktop has no vibration: requests are dropped.
#include "platform/host.h"

namespace platform {

void StartVibration(int) {}

}  // namespace platform
