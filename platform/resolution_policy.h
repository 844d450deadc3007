// How finely the browser draws: the drawing buffer's pixels per CSS pixel, stepped by the frames'
// times so that the frame rate holds where the device's fill rate is the limit.
//
// Implements: the scale between a floor (1: one buffer pixel per CSS pixel, which stays sharp)
// and a ceiling (the device pixel ratio, at most 2), moved a step at a time and at most once a
// second. Each second of frames is judged: more than 5% of intervals past 20 ms (a 60 Hz frame
// missed) steps down; none past it, with the frames' own work well inside a frame, steps up, but
// not back to a scale that missed within the last 30 s (so that it settles instead of swinging).
#pragma once

namespace platform {

class ResolutionPolicy {
 public:
  static constexpr double kFloor = 1.0;
  static constexpr double kStep = 0.25;
  static constexpr double kJudgedSeconds = 1.0;   // frames judged together; the least time between changes
  static constexpr double kLateInterval = 0.020;  // an interval past this missed a 60 Hz frame
  static constexpr double kMostLate = 0.05;       // share of late intervals that steps down
  static constexpr double kWorkRoom = 0.008;      // the mean work under which a step up is tried
  static constexpr double kRememberMiss = 30.0;   // seconds a scale that missed is not tried again
  static constexpr double kStall = 0.25;          // longer intervals (a hidden page, a stall) say nothing

  // The highest scale: the device pixel ratio, which the caller caps. Clamps the scale.
  void SetCeiling(double ceiling);
  // One frame, at `now` seconds: its interval from the previous frame and its own work.
  void AddFrame(double now, double interval, double work);

  double scale() const { return scale_; }
  int changes() const { return changes_; }

 private:
  void Change(double to);

  double ceiling_ = kFloor;
  double scale_ = kFloor;  // from the floor: a fast first frame, then up as the frames allow
  double judgedFrom_ = -1;
  int frames_ = 0, late_ = 0;
  double work_ = 0;
  double missedScale_ = 0, missedAt_ = -1e9;  // the lowest scale that missed lately, and when
  int changes_ = 0;
};

}  // namespace platform
