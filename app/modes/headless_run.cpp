#include "app/modes/headless_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "app/modes/autoplay_bot.h"
#include "app/modes/level_report.h"
#include "app/modes/replay.h"
#include "app/modes/run_input.h"
#include "app/scene/game_scene.h"
#include "combat/boss_manager.h"
#include "flow/game_manager.h"
#include "flow/player_setting.h"
#include "platform/output_files.h"
#include "platform/replay_files.h"
#include "platform/save_store.h"
#include "platform/stop_signal.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "player/player_controller.h"

namespace app {

namespace {

// A level that has not ended after this long is stuck (the longest run is about a minute).
constexpr double kLevelTimeLimit = 240.0;

// The run's state once a second (BLAZE_TRACE=1, a development aid).
void Trace(platform::World& world, const GameScene& scene, std::ostream& err) {
  const PlayerController& player = *scene.player;
  err << "t=" << world.time() << " level=" << scene.playerSetting->levelNum << " coin=" << scene.playerSetting->coin
      << " terms=" << bool(scene.acceptTerms) << " title=" << scene.title->enabled() << " control=" << player.isControl
      << " rush=" << player.isRush << " goal=" << player.isGoal << " x=" << player.transform().position().x
      << " stage.z=" << scene.stage->position().z << " lv=" << player.powerLevel << " form=" << int(player.type)
      << " rate=" << player.fireRate << " boss.hp=" << scene.boss->hp
      << " pointer=" << world.input().pointerPosition().x << "," << world.input().pointerHeld() << "\n";
}

// Writes a run's recording once, when asked or at the latest when the run's scope ends.
struct RecordingAtEnd {
  ReplayRecorder* recorder;
  const std::string& file;
  std::ostream& err;
  bool written = false;
  bool Write() {
    if (!recorder || written) return true;
    written = true;
    try {
      platform::WriteTextFile(file, ReplayText(recorder->replay()));
      return true;
    } catch (const std::exception& e) {
      err << "blazerun: " << e.what() << "\n";
      return false;
    }
  }
  ~RecordingAtEnd() { Write(); }
};

// The level lines, each printed once its level's save is settled (on disk, or told lost by the
// store): a line never names a level that a kill at that moment would have the next start play
// again. The frames go on meanwhile; nothing waits for the disk.
class LevelLines {
 public:
  LevelLines(platform::SaveStore& store, std::ostream& out) : store_(store), out_(out) {}
  void Add(std::string line, std::uint64_t saveCount) { waiting_.push_back({std::move(line), saveCount}); }
  void PrintSettled() {
    while (!waiting_.empty() && store_.Settled(waiting_.front().saveCount)) {
      out_ << waiting_.front().line << "\n" << std::flush;
      waiting_.pop_front();
    }
  }

 private:
  struct Line {
    std::string line;
    std::uint64_t saveCount;
  };
  platform::SaveStore& store_;
  std::ostream& out_;
  std::deque<Line> waiting_;
};

}  // namespace

int RunHeadless(const Options& options, std::ostream& out, std::ostream& err) {
  platform::WorldOptions wo;
  wo.seed = options.seed;
  wo.saveFolder = options.saveDir;
  wo.analyticsUrl = AnalyticsUrlOf(options);
  wo.gameVersion = kGameVersion;
  wo.silentAudio = true;
  // A slow disk (BLAZE_SAVE_SYNC_DELAY_MS=N: each sync of a save takes N ms more; a testing aid).
  if (const char* delay = std::getenv("BLAZE_SAVE_SYNC_DELAY_MS"); delay && *delay)
    wo.saveSyncDelay = std::chrono::milliseconds(std::strtol(delay, nullptr, 10));
  platform::World world(wo);
  world.saveStore().SetMessageSink([&err](const std::string& m) { err << "blazerun: " << m << "\n"; });
  std::unique_ptr<ReplayRecorder> recorder;
  if (!options.record.empty()) {
    try {
      recorder = StartRecording(world, options.seed, options.frameTime, options.levels, options.digestEvery);
    } catch (const std::exception& e) {
      err << "blazerun: " << e.what() << "\n";
      return 2;
    }
  }
  std::unique_ptr<GameScene> scene;
  RunInput input;
  if (!StartGame(world, options, scene, input, err)) return 2;
  if (recorder) recorder->Wrap(world.input());
  // The recording is written however the run ends: a run that went wrong is the one to replay.
  RecordingAtEnd writeAtEnd{recorder.get(), options.record, err};

  const platform::ScriptedInput* script = input.script.get();
  const std::uint64_t scriptFrames = script ? script->length() + 600 : 0;
  const char* traceEnv = std::getenv("BLAZE_TRACE");
  const bool trace = traceEnv && *traceEnv == '1';
  LevelReport report(world, *scene);
  LevelLines lines(world.saveStore(), out);
  double levelClock = 0;  // play time since the last result
  // After the last result the bot goes on to the next level, which is laid out (and reported)
  // and waits at the title: the run ends there.
  while (report.played() < options.levels || !scene->title->enabled() || report.resultShowing()) {
    if (trace && world.frameCount() % 60 == 0) Trace(world, *scene, err);
    if (script && world.frameCount() >= scriptFrames) break;
    if (const int signal = platform::StopSignal::Received()) {
      // Cut short: no summary, and the exit status says by what, as a shell expects. What was
      // played is saved first, then told.
      world.saveStore().Commit();
      lines.PrintSettled();
      err << "blazerun: stopped by " << platform::StopSignal::Name(signal) << " after " << report.played()
          << " levels\n";
      return 128 + signal;
    }
    world.Step(options.frameTime);
    if (recorder) recorder->AfterStep(world, *scene, options.frameTime);
    levelClock += options.frameTime;
    const LevelReport::Frame frame = report.AfterFrame();
    if (frame.knockStarted && trace)
      err << "knock-back at track z " << scene->stage->position().z << ", x " << scene->player->transform().position().x
          << "\n";
    if (frame.resultShown) {
      lines.Add(frame.line, scene->playerSetting->levelSaveCount());
      levelClock = 0;
    }
    lines.PrintSettled();
    if (options.levels == 0) break;
    if (!script && levelClock > kLevelTimeLimit) {
      world.saveStore().Commit();
      lines.PrintSettled();
      err << "blazerun: level " << scene->playerSetting->levelNum << " did not end within " << kLevelTimeLimit
          << " s of play\n";
      return 3;
    }
  }
  world.saveStore().Commit();  // on disk before the summary says the run is over
  lines.PrintSettled();
  out << report.Summary() << "\n";
  return writeAtEnd.Write() ? 0 : 1;
}

}  // namespace app
