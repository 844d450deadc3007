/*
 * Gathers frame intervals and work into a window of about a second, then judges it once, moves the
 * scale by at most one step and starts a new window. Stalled frames are dropped before they count.
 */
#include "platform/resolution_policy.h"

#include <algorithm>

namespace platform {

void ResolutionPolicy::SetCeiling(double ceiling) {
  ceiling_ = std::max(kFloor, ceiling);
  scale_ = std::clamp(scale_, kFloor, ceiling_);
}

void ResolutionPolicy::AddFrame(double now, double interval, double work) {
  if (interval > kStall || interval <= 0) return;
  if (judgedFrom_ < 0) judgedFrom_ = now;
  ++frames_;
  late_ += interval > kLateInterval;
  work_ += work;
  if (now - judgedFrom_ < kJudgedSeconds) return;
  const double lateShare = double(late_) / double(frames_);
  const double meanWork = work_ / double(frames_);
  if (lateShare > kMostLate && scale_ > kFloor) {
    // With 4 late frames of 60 (6.7%) at 1.5, the scale falls to 1.25 and 1.5 is remembered;
    // stepping up to 1.5 is then blocked for 30 s.
    if (now - missedAt_ > kRememberMiss || scale_ < missedScale_) missedScale_ = scale_;
    missedAt_ = now;
    Change(std::max(kFloor, scale_ - kStep));
  } else if (late_ == 0 && meanWork < kWorkRoom && scale_ < ceiling_) {
    const double up = std::min(ceiling_, scale_ + kStep);
    if (up < missedScale_ || now - missedAt_ > kRememberMiss) Change(up);
  }
  judgedFrom_ = now;
  frames_ = late_ = 0;
  work_ = 0;
}

void ResolutionPolicy::Change(double to) {
  if (to == scale_) return;
  scale_ = to;
  ++changes_;
}

}  // namespace platform
