#include "app/headless_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "app/autoplay_bot.h"
#include "app/run_input.h"
#include "app/game_scene.h"
#include "combat/boss_manager.h"
#include "flow/game_manager.h"
#include "flow/player_setting.h"
#include "platform/save_store.h"
#include "platform/stop_signal.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "player/player_controller.h"

namespace app {

namespace {

// A level that has not ended after this long is stuck (the longest run is about a minute).
constexpr double kLevelTimeLimit = 240.0;

// The scene, its input and its saved state, ready to step; false (with the reason told) when
// the game cannot start.
bool StartGame(platform::World& world, const Options& options, std::unique_ptr<GameScene>& scene,
               RunInput& input, std::ostream& err) {
  try {
    scene = BuildGameScene(world);
    input = AttachRunInput(world, *scene, options);
    world.Load();
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return false;
  }
  for (const std::string& m : world.saveStore().messages()) err << "blazerun: " << m << "\n";
  return true;
}

// The run's state once a second (BLAZE_TRACE=1, a development aid).
void Trace(platform::World& world, const GameScene& scene, std::ostream& err) {
  const PlayerController& player = *scene.player;
  err << "t=" << world.time() << " terms=" << bool(scene.acceptTerms) << " title=" << scene.title->enabled()
      << " control=" << player.isControl << " rush=" << player.isRush << " goal=" << player.isGoal
      << " x=" << player.transform().position().x << " stage.z=" << scene.stage->position().z
      << " lv=" << player.powerLevel << " form=" << int(player.type) << " rate=" << player.fireRate
      << " boss.hp=" << scene.boss->hp << " pointer=" << world.input().pointerPosition().x << ","
      << world.input().pointerHeld() << "\n";
}

// Follows the levels as they are played, frame by frame, and writes one line per result.
class LevelWatch {
 public:
  LevelWatch(const platform::World& world, const GameScene& scene, bool trace)
      : scene_(scene), trace_(trace), levelShown_(scene.playerSetting->levelNum), startTime_(world.time()) {}

  // Looks at the frame just stepped; a result that has just appeared goes to `out`.
  void Observe(const platform::World& world, std::ostream& out, std::ostream& err) {
    const PlayerController& player = *scene_.player;
    const bool running = player.isControl && !player.isRush;
    if (running && !wasRunning_ && !player.isGoal) {
      levelShown_ = scene_.playerSetting->levelNum;
      startTime_ = world.time();
    }
    wasRunning_ = running;
    if (player.isKnockedBack && !wasKnocked_) {
      ++knocks_;
      if (trace_)
        err << "knock-back at track z " << scene_.stage->position().z << ", x " << player.transform().position().x
            << "\n";
    }
    wasKnocked_ = player.isKnockedBack;
    if (player.isGoal && !wasGoal_) powerAtGoal_ = player.powerLevel;
    wasGoal_ = player.isGoal;
    const bool complete = scene_.completePanel->activeSelf();
    const bool result = complete || scene_.failPanel->activeSelf();
    if (result && !wasResult_) Report(world, complete, out);
    wasResult_ = result;
  }

  // A result still showing: the run goes on to the next level's title.
  bool resultShowing() const { return wasResult_; }
  double levelClock() const { return levelClock_; }
  void Tick(double frameTime) { levelClock_ += frameTime; }
  int played() const { return played_; }

  void Summary(std::ostream& out) const {
    out << "summary: " << played_ << " levels played, " << completed_ << " complete, " << failed_
        << " fail; empty pool hand-outs: " << scene_.EmptyHandOuts() << "\n";
  }

 private:
  void Report(const platform::World& world, bool complete, std::ostream& out) {
    ++played_;
    (complete ? completed_ : failed_) += 1;
    std::ostringstream line;
    line << "level " << levelShown_ << ": " << (complete ? "complete" : "fail") << ", power " << powerAtGoal_
         << " at the goal, boss hp " << scene_.boss->hp << ", " << std::fixed << std::setprecision(1)
         << (world.time() - startTime_) << " s, " << knocks_ << " knock-backs";
    knocks_ = 0;
    out << line.str() << "\n" << std::flush;
    levelClock_ = 0;
  }

  const GameScene& scene_;
  const bool trace_;
  int played_ = 0, completed_ = 0, failed_ = 0;
  bool wasRunning_ = false, wasGoal_ = false, wasResult_ = false, wasKnocked_ = false;
  int levelShown_;
  int powerAtGoal_ = 0;
  int knocks_ = 0;
  double startTime_;
  double levelClock_ = 0;  // play time since the last result
};

}  // namespace

int RunHeadless(const Options& options, std::ostream& out, std::ostream& err) {
  platform::WorldOptions wo;
  wo.seed = options.seed;
  wo.saveFolder = options.saveDir;
  wo.silentAudio = true;
  platform::World world(wo);
  std::unique_ptr<GameScene> scene;
  RunInput input;
  if (!StartGame(world, options, scene, input, err)) return 2;

  const platform::ScriptedInput* script = input.script.get();
  const std::uint64_t scriptFrames = script ? script->length() + 600 : 0;
  const char* traceEnv = std::getenv("BLAZE_TRACE");
  const bool trace = traceEnv && *traceEnv == '1';
  LevelWatch watch(world, *scene, trace);
  // After the last result the bot goes on to the next level, which is laid out (and reported)
  // and waits at the title: the run ends there.
  while (watch.played() < options.levels || !scene->title->enabled() || watch.resultShowing()) {
    if (trace && world.frameCount() % 60 == 0) Trace(world, *scene, err);
    if (script && world.frameCount() >= scriptFrames) break;
    if (const int signal = platform::StopSignal::Received()) {
      // Cut short: no summary, and the exit status says by what, as a shell expects.
      err << "blazerun: stopped by " << platform::StopSignal::Name(signal) << " after " << watch.played()
          << " levels\n";
      return 128 + signal;
    }
    world.Step(options.frameTime);
    watch.Tick(options.frameTime);
    watch.Observe(world, out, err);
    if (options.levels == 0) break;
    if (!script && watch.levelClock() > kLevelTimeLimit) {
      err << "blazerun: level " << scene->playerSetting->levelNum << " did not end within " << kLevelTimeLimit
          << " s of play\n";
      return 3;
    }
  }
  watch.Summary(out);
  return 0;
}

}  // namespace app
