#include "platform/resolution_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::ResolutionPolicy;

// Seconds of frames at a steady interval and work; returns the time after them.
double Play(ResolutionPolicy& p, double now, double seconds, double interval, double work = 0.004) {
  for (double end = now + seconds; now < end; now += interval) p.AddFrame(now, interval, work);
  return now;
}

TEST(ResolutionPolicyTest, StartsAtTheFloorAndStepsUpOncePerSecondWhileFramesHold) {
  ResolutionPolicy p;
  p.SetCeiling(2.0);  // a ratio-3 phone, capped
  EXPECT_EQ(p.scale(), 1.0);
  double now = Play(p, 0, 1.05, 1 / 60.0);
  EXPECT_EQ(p.scale(), 1.25);
  now = Play(p, now, 0.5, 1 / 60.0);
  EXPECT_EQ(p.scale(), 1.25) << "a change waits for a whole second of frames";
  now = Play(p, now, 10, 1 / 60.0);
  EXPECT_EQ(p.scale(), 2.0) << "never past the ceiling";
  EXPECT_EQ(p.changes(), 4);
}

TEST(ResolutionPolicyTest, StepsDownWhenFramesAreLateAndSettlesBelowTheScaleThatMissed) {
  ResolutionPolicy p;
  p.SetCeiling(2.0);
  // A device that holds 60 Hz up to 1.5 and misses beyond it.
  double now = 0;
  std::vector<double> scales;
  for (int second = 0; second < 20; ++second) {
    const double interval = p.scale() > 1.5 ? 1 / 30.0 : 1 / 60.0;
    now = Play(p, now, 1.02, interval);
    scales.push_back(p.scale());
  }
  EXPECT_EQ(scales.back(), 1.5);
  int changes = 0;
  for (std::size_t i = 1; i < scales.size(); ++i) changes += scales[i] != scales[i - 1];
  EXPECT_LE(changes, 4) << "up to 1.75, down once, and no swinging";
  // Much later the better scale is tried again.
  now = Play(p, now, ResolutionPolicy::kRememberMiss + 2, 1 / 60.0);
  EXPECT_GT(p.scale(), 1.5);
}

TEST(ResolutionPolicyTest, NeverBelowTheFloorAndStallsSayNothing) {
  struct Case {
    const char* what;
    double interval, work;
    double expected;
  };
  const Case cases[] = {
      {"late frames at the floor stay at the floor", 1 / 20.0, 0.004, 1.0},
      {"a hidden page's long gaps change nothing", 2.0, 0.004, 1.0},
      {"frames on time whose own work fills them do not step up", 1 / 60.0, 0.014, 1.0},
  };
  for (const Case& c : cases) {
    ResolutionPolicy p;
    p.SetCeiling(2.0);
    Play(p, 0, 5, c.interval, c.work);
    EXPECT_EQ(p.scale(), c.expected) << c.what;
  }
  ResolutionPolicy low;
  low.SetCeiling(0.5);  // a device ratio under 1: the floor holds
  Play(low, 0, 5, 1 / 60.0);
  EXPECT_EQ(low.scale(), 1.0);
}

}  // namespace
