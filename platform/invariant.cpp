// The report of a broken invariant (see invariant.h).
#include "platform/invariant.h"

#include <cstdio>
#include <cstdlib>

namespace platform::detail {

void AssertFailed(const char* condition, const char* message, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: program fault: %s (%s)\n", file, line, message, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform::detail
