// The per-level lines of a run played by the bot or a script: one line when a level's result
// panel shows (its number, the outcome, the power at the goal, the boss's hp, the time and the
// knock-backs), and the run's totals. Headless runs print them; so does the browser's autoplay.
#pragma once

#include <cstdint>
#include <string>

#include "app/scene/game_scene.h"
#include "platform/world.h"

namespace app {

class LevelReport {
 public:
  LevelReport(platform::World& world, const GameScene& scene);

  struct Frame {
    bool knockStarted = false;  // a knock-back began this frame
    bool resultShown = false;   // a result panel appeared this frame: `line` tells it
    std::string line;
  };
  // Looks at the game after a frame.
  Frame AfterFrame();

  int played() const { return played_; }
  int completed() const { return completed_; }
  int failed() const { return failed_; }
  // A result panel shows now.
  bool resultShowing() const { return wasResult_; }
  std::string Summary() const;

 private:
  platform::World& world_;
  const GameScene& scene_;
  int played_ = 0, completed_ = 0, failed_ = 0;
  bool wasRunning_ = false, wasGoal_ = false, wasResult_ = false;
  int levelShown_ = 0;
  int powerAtGoal_ = 0;
  int knocks_ = 0;
  bool wasKnocked_ = false;
  double startTime_ = 0;
};

}  // namespace app
