// BLAZE_ASSERT: invariants whose breach is a fault of the program, never of its input.
//
// The policy, stated once:
//   - A state that the code or the scene set-up must prevent (a handle of the wrong generation,
//     a pool without its template, a negative count, a scene reference left unset, an index
//     past a list the scene built) is asserted with BLAZE_ASSERT. It is checked in debug builds
//     (NDEBUG unset) and in sanitizer builds (BLAZE_SANITIZE); a breach prints the file, the
//     line, the condition and the message, then aborts. Elsewhere the condition is not
//     evaluated, and the code after it must not rely on it having been checked.
//   - Bad input (a level file, a save file, a setting, a missing asset) is never asserted: it
//     gets a clear message naming the file and the place, as the loaders give it.
// The message asks the question that names the fix ("is the pool's template set in the scene?").
#pragma once

#if !defined(NDEBUG) || defined(BLAZE_SANITIZE)
#define BLAZE_ASSERTS_ENABLED 1
#else
#define BLAZE_ASSERTS_ENABLED 0
#endif

namespace platform::detail {
[[noreturn]] void AssertFailed(const char* condition, const char* message, const char* file, int line);
}  // namespace platform::detail

#if BLAZE_ASSERTS_ENABLED
#define BLAZE_ASSERT(condition, message) \
  ((condition) ? void(0) : ::platform::detail::AssertFailed(#condition, message, __FILE__, __LINE__))
#else
// Not evaluated, but still compiled, so that it cannot rot.
#define BLAZE_ASSERT(condition, message) ((void)sizeof((condition) ? 1 : 0))
#endif
