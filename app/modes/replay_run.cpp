/*
 * Plays a recorded run back, headless or in a window, and can trace the path it took through one
 * level. Both headless uses go through StartReplay, which refuses a replay that does not fit, lays
 * out its start saves and builds a world fed by ReplayPlayer; StepRecorded then advances it until
 * the frames run out. RunReplay hands a windowed playback to WindowedRun after the same checks.
 * Failures are told on err and come back as an exit code, or as an empty result from RecordedPath.
 */
#include "app/modes/replay_run.h"

#include <chrono>
#include <ostream>
#include <stdexcept>

#include "app/modes/command_files.h"
#include "app/modes/level_report.h"
#include "app/modes/windowed_run.h"
#include "app/scene/game_scene.h"
#include "flow/player_setting.h"
#include "level/level_data.h"
#include "platform/resources.h"
#include "platform/save_store.h"
#include "platform/stop_signal.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "player/player_controller.h"

namespace app {

// On failure `replay` keeps its old contents, since ParseReplay throws before the assignment.
bool LoadReplay(const std::string& file, Replay& replay, std::ostream& err) {
  const platform::TextResource text = platform::ReadTextFile(file);
  if (!text.ok()) {
    err << "blazerun: replay " << text.error << "\n";
    return false;
  }
  try {
    replay = ParseReplay(text.text, file);
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return false;
  }
  return true;
}

ReplaySaves::ReplaySaves(const std::string& given, const Replay& replay) {
  if (given.empty()) {
    scratch_ = std::make_unique<platform::ScratchFolder>();
    folder_ = scratch_->path();
  } else {
    folder_ = given;
    // Saves left in the folder would mix with the replay's own, and the run could start from a
    // state that was not the recorded one.
    if (!platform::ReadSaveFiles(folder_).empty())
      throw std::runtime_error(folder_ +
                               ": holds saves already; a replay starts from its own, so give it an empty "
                               "folder (or none)");
  }
  platform::WriteSaveFiles(folder_, replay.startSaves);
}

namespace {

// A headless world set up for the replay: its seed, its saves, its input. Null after telling
// `err` why it cannot start.
struct ReplayGame {
  std::unique_ptr<ReplaySaves> saves;
  std::unique_ptr<platform::World> world;
  std::unique_ptr<GameScene> scene;
  std::unique_ptr<ReplayPlayer> player;
  // The scene goes before the world it was built in. Members are then destroyed in reverse order,
  // so the player, to which the world's input points, and the save folder both outlast the world.
  ~ReplayGame() {
    scene.reset();
    world.reset();
  }
};

// `status` says why when it returns null: the recording or its folder does not fit (a file at
// fault), or the game cannot start.
std::unique_ptr<ReplayGame> StartReplay(const Options& options, const Replay& replay, std::ostream& err, int& status) {
  auto game = std::make_unique<ReplayGame>();
  // Set ahead of each stage, so that every early return in it already carries the right code: a
  // bad file up to the saves, bad usage from the world on.
  status = kExitBadFile;
  try {
    // The level data is checked before a save is written anywhere.
    const std::string mismatch = ReplayMismatch(replay.header, LevelDataDigest(platform::Resources()), options.replay);
    if (!mismatch.empty()) {
      err << "blazerun: replay refused: " << mismatch << "\n";
      return nullptr;
    }
    game->saves = std::make_unique<ReplaySaves>(options.saveDir, replay);
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return nullptr;
  }
  status = kExitBadUsage;
  try {
    platform::WorldOptions wo;
    // Seed and screen come from the recording and not from the options, because the run has to
    // start as it did then.
    wo.seed = replay.header.seed;
    wo.saveFolder = game->saves->folder();
    wo.silentAudio = true;
    wo.screenWidth = replay.header.screenWidth;
    wo.screenHeight = replay.header.screenHeight;
    game->world = std::make_unique<platform::World>(wo);
    game->world->saveStore().SetMessageSink([&err](const std::string& m) { err << "blazerun: " << m << "\n"; });
    game->scene = BuildGameScene(*game->world);
    game->player = std::make_unique<ReplayPlayer>(replay);
    // Set before Load and the first step, so that frame 1 already gets recorded input.
    game->world->input().SetSource(game->player.get());
    game->world->Load();
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return nullptr;
  }
  return game;
}

// One recorded frame: its screen size, its time.
void StepRecorded(platform::World& world, const ReplayPlayer& player) {
  // The frame has to be fetched before the step, whose sampling moves the player on. Callers check
  // done() first; past the last frame there is nothing to index.
  const ReplayFrame& f = player.nextFrame();
  if (f.screenWidth && f.screenHeight) world.input().SetScreenSize(f.screenWidth, f.screenHeight);
  world.Step(f.dt, f.pausedFor);
}

int RunReplayHeadless(const Options& options, const Replay& replay, std::ostream& out, std::ostream& err) {
  int status = kExitDone;
  const auto game = StartReplay(options, replay, err, status);
  if (!game) return status;
  platform::World& world = *game->world;
  LevelReport report(world, *game->scene);
  double played = 0;
  const auto start = std::chrono::steady_clock::now();
  while (!game->player->done()) {
    // Looked at between frames, so a step is not broken off halfway. The exit code follows the
    // shell's custom: signal 2 gives 130.
    if (const int signal = platform::StopSignal::Received()) {
      err << "blazerun: replay stopped by " << platform::StopSignal::Name(signal) << " at frame " << world.frameCount()
          << "\n";
      return 128 + signal;
    }
    // Added before the step for the same reason: afterwards nextFrame() is the following frame, or
    // past the end after the last one.
    played += game->player->nextFrame().dt;
    StepRecorded(world, *game->player);
    const LevelReport::Frame frame = report.AfterFrame();
    if (frame.resultShown) out << frame.line << "\n" << std::flush;
    std::string mismatch;
    // Stops at the first difference, since later frames would play on from a state that is already
    // wrong.
    if (!game->player->Check(world, *game->scene, mismatch)) {
      err << "blazerun: " << options.replay << ": " << mismatch << "\n";
      return kExitReplayWentAnotherWay;
    }
  }
  // Reached only when every frame has played; a stop or a mismatch returns before the commit.
  world.saveStore().Commit();
  out << report.Summary() << "\n";
  // The timing varies from run to run, so it goes to err and leaves the results on out comparable.
  // 60 s of play in 2 s prints 30 x real time.
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  err << "blazerun: replayed " << replay.frames.size() << " frames, " << played << " s of play, in " << took << " s ("
      << (took > 0 ? played / took : 0) << " x real time)\n";
  return 0;
}

}  // namespace

int RunReplay(const Options& options, std::ostream& out, std::ostream& err) {
  Replay replay;
  if (!LoadReplay(options.replay, replay, err)) return kExitBadFile;
  if (!options.window) return RunReplayHeadless(options, replay, out, err);
  // Checked before ReplaySaves writes anything, as StartReplay does for the headless run.
  const std::string mismatch = ReplayMismatch(replay.header, LevelDataDigest(platform::Resources()), options.replay);
  if (!mismatch.empty()) {
    err << "blazerun: replay refused: " << mismatch << "\n";
    return kExitBadFile;
  }
  std::unique_ptr<ReplaySaves> saves;
  try {
    saves = std::make_unique<ReplaySaves>(options.saveDir, replay);
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return kExitBadFile;
  }
  // A copy that points the window at the prepared folder. `saves` is declared before `run`, so it
  // is destroyed after it and the folder stays held while the run exists.
  Options o = options;
  o.saveDir = saves->folder();
  WindowedRunOptions ro;
  ro.replay = &replay;
  std::unique_ptr<WindowedRun> run = WindowedRun::Open(o, ro, out, err);
  if (!run) return 2;
  // The body is empty because Frame() does the work and returns false when the run is over.
  while (run->Frame()) {
  }
  run->Finish();
  return run->exitCode();
}

std::optional<MapPath> RecordedPath(const Options& options, const Replay& replay, int level, float goalZ,
                                    std::ostream& err) {
  Options o = options;
  o.saveDir.clear();  // a scratch folder: drawing a path writes no saves of anyone's
  // Needed only for the call: the caller learns of a failure from the empty result, and the reason
  // is on err.
  int status = kExitDone;
  const auto game = StartReplay(o, replay, err, status);
  if (!game) return std::nullopt;
  platform::World& world = *game->world;
  const GameScene& scene = *game->scene;
  MapPath path;
  path.points.reserve(replay.frames.size());
  while (!game->player->done()) {
    StepRecorded(world, *game->player);
    // Only frames in the wanted level, under the player's control and before the goal, add a
    // point. With goalZ 100 and the track at z 40, the character is 60 along the way.
    const PlayerController& player = *scene.player;
    // The track moves under the character, its goal line at the track's origin: the character's
    // place along the track is how much of the way to the goal the track has come.
    if (scene.playerSetting->levelNum == level && player.isControl && !player.isGoal)
      path.points.push_back({player.transform().position().x, goalZ - scene.stage->position().z});
  }
  // May hold no points when the replay ran but did not play that level; nullopt means that it
  // could not start.
  return path;
}

}  // namespace app
