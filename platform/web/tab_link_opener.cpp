// Links in the browser: a new tab, opened while the tap that asked for it still counts as the
// user's gesture (pop-up blockers allow that).
#include <emscripten.h>

#include "platform/link_opener.h"

namespace platform {

bool LaunchLink(const std::string& url) {
  // clang-format off
  return EM_ASM_INT({
           const w = window.open(UTF8ToString($0), '_blank', 'noopener');
           // With noopener the call may give null even though the tab opened.
           return 1;
         },
         url.c_str()) != 0;
  // clang-format on
}

}  // namespace platform
