// Vibration in the browser: navigator.vibrate, where the browser offers it (phones' browsers,
// mostly). Before the first touch the browser refuses it with a console warning, so it is not
// asked then (the page's autoplay runs without any touch).
#include <emscripten.h>

#include "platform/vibration.h"

namespace platform {

void StartVibration(int milliseconds) {
  // clang-format off
  EM_ASM(
      {
        if (typeof navigator === 'undefined' || typeof navigator.vibrate !== 'function') return;
        if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
        navigator.vibrate($0);
      },
      milliseconds);
  // clang-format on
}

}  // namespace platform
