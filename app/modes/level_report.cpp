/*
 * Turns the state of the game, polled after a frame, into level lines and totals. AfterFrame
 * compares flags of the player and the result panels with their values from the call before, so a
 * start, a knock-back, a goal or a result is acted on once, when its flag turns on. It has to be
 * called after every frame, since a change between two calls goes unseen.
 */
#include "app/modes/level_report.h"

#include <iomanip>
#include <sstream>

#include "combat/boss_manager.h"
#include "flow/player_setting.h"
#include "platform/ui.h"
#include "player/player_controller.h"

namespace app {

LevelReport::LevelReport(platform::World& world, const GameScene& scene)
    : world_(world), scene_(scene), levelShown_(scene.playerSetting->levelNum), startTime_(world.time()) {}

LevelReport::Frame LevelReport::AfterFrame() {
  Frame f;
  const PlayerController& player = *scene_.player;
  const bool running = player.isControl && !player.isRush;
  // The level number and the start time are held from here, so the line does not depend on what
  // levelNum says once the result shows.
  if (running && !wasRunning_ && !player.isGoal) {
    levelShown_ = scene_.playerSetting->levelNum;
    startTime_ = world_.time();
  }
  wasRunning_ = running;
  if (player.isKnockedBack && !wasKnocked_) {
    ++knocks_;
    f.knockStarted = true;
  }
  wasKnocked_ = player.isKnockedBack;
  if (player.isGoal && !wasGoal_) powerAtGoal_ = player.powerLevel;
  wasGoal_ = player.isGoal;
  const bool complete = scene_.completePanel->activeSelf();
  const bool fail = scene_.failPanel->activeSelf();
  const bool result = complete || fail;
  if (result && !wasResult_) {
    ++played_;
    (complete ? completed_ : failed_) += 1;
    std::ostringstream line;
    line << "level " << levelShown_ << ": " << (complete ? "complete" : "fail") << ", power " << powerAtGoal_
         << " at the goal, boss hp " << scene_.boss->hp << ", " << std::fixed << std::setprecision(1)
         << (world_.time() - startTime_) << " s, " << knocks_ << " knock-backs";
    // Cleared with the line, so the next level's count starts at zero.
    knocks_ = 0;
    f.resultShown = true;
    f.line = line.str();
  }
  wasResult_ = result;
  return f;
}

std::string LevelReport::Summary() const {
  std::ostringstream s;
  s << "summary: " << played_ << " levels played, " << completed_ << " complete, " << failed_
    << " fail; empty pool hand-outs: " << scene_.EmptyHandOuts();
  return s.str();
}

}  // namespace app
