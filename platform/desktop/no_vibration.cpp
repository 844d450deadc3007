// The desktop has no vibration: requests are dropped.
#include "platform/vibration.h"

namespace platform {

void StartVibration(int) {}

}  // namespace platform
