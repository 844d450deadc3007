/*
 * Answers two questions about the target with constants, without asking the browser.
 */
#include "platform/target.h"

namespace platform {

bool HasDisplay() { return true; }

bool EventsGoThroughPage() { return true; }

}  // namespace platform
