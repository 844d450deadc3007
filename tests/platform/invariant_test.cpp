// BLAZE_ASSERT: checked in debug and sanitizer builds, not even evaluated elsewhere.
#include "platform/invariant.h"

#include <gtest/gtest.h>

namespace {

TEST(InvariantDeathTest, ABrokenInvariantAbortsNamingTheConditionAndTheFixWhereChecked) {
  if (!BLAZE_ASSERTS_ENABLED) GTEST_SKIP() << "invariants are checked in debug and sanitizer builds only";
  const int count = -1;
  // The statement runs in a child process whose error output must match this pattern, so the
  // question mark and brackets are escaped.
  EXPECT_DEATH(BLAZE_ASSERT(count >= 0, "who let the count fall below zero?"),
               "invariant_test.cpp:[0-9]+: program fault: who let the count fall below zero\\? \\(count >= 0\\)");
}

TEST(InvariantTest, AKeptInvariantPassesAndAnUncheckedOneIsNotEvaluated) {
  int evaluations = 0;
  // The increment shows whether the condition ran; elsewhere, a condition must have no effect the
  // program needs.
  BLAZE_ASSERT(++evaluations == 1, "evaluated once where checked");
  EXPECT_EQ(evaluations, BLAZE_ASSERTS_ENABLED ? 1 : 0);
}

}  // namespace
