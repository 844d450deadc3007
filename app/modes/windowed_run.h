// A run in a window: the game scene drawn every frame, sound through the audio device, the
// pointer from the mouse or touch screen. One frame step serves every target, driven by the
// target's frame driver (platform/frame_driver.h): the desktop's loop, the browser's main loop.
#pragma once

#include <iosfwd>
#include <memory>

#include "app/modes/level_report.h"
#include "app/modes/options.h"
#include "app/modes/replay.h"
#include "app/modes/run_input.h"
#include "app/scene/game_scene.h"
#include "platform/frame_driver.h"
#include "platform/renderer.h"
#include "platform/window.h"
#include "platform/world.h"

namespace app {

struct WindowedRunOptions {
  platform::WindowOptions window;
  // The bot plays (or a script, as headless) and the per-level lines are printed; frames are of
  // the fixed frame time, `stepsPerFrame` of them to a drawn frame.
  bool autoplay = false;
  int stepsPerFrame = 1;
  // A recording to play back (its frames' times and input, its seed) instead of a person or the
  // bot; the per-level lines are printed and the state digests checked. Outlives the run.
  const Replay* replay = nullptr;
};

class WindowedRun final : public platform::DrivenRun {
 public:
  // Opens the window, the game and the renderer (Prepare, then Show). Returns nullptr after
  // writing the reason to `err` when one of them cannot start.
  static std::unique_ptr<WindowedRun> Open(const Options& options, const WindowedRunOptions& runOptions,
                                           std::ostream& out, std::ostream& err);
  // Opens the window and builds the game on its size, without the window's GL context or the
  // renderer: the first frame makes those (Show), unless they were made before it. The browser's
  // page builds the game so while the browser may still be starting its GPU. Returns nullptr as
  // Open does.
  static std::unique_ptr<WindowedRun> Prepare(const Options& options, const WindowedRunOptions& runOptions,
                                              std::ostream& out, std::ostream& err);
  // Makes the window's GL context and the renderer, and starts the clock of the first frame.
  // False after writing the reason to `err`; true at once when they have been made.
  bool Show();
  WindowedRun(const WindowedRun&) = delete;
  WindowedRun& operator=(const WindowedRun&) = delete;
  ~WindowedRun();

  // One frame: events, the time since the last frame, the world's step, the drawn frame shown.
  // Returns false once the run is over (window closed, a stop signal, the frame count reached,
  // autoplay's levels played).
  bool Frame() override;
  // Says why the run ended, where a stop signal ended it; writes the recording (--record).
  void Finish() override;
  // 0, 2 when the first frame could not make the renderer, or 4 when a replay went another way
  // than recorded.
  int exitCode() const { return exitCode_; }

  platform::World& world() { return *world_; }
  platform::Window& window() { return *window_; }
  platform::DeviceInput& input() { return input_; }
  const GameScene& scene() const { return *scene_; }
  ReplayRecorder* recorder() { return recorder_.get(); }  // null unless --record

 private:
  WindowedRun(const Options& options, const WindowedRunOptions& runOptions, std::ostream& out, std::ostream& err);
  void AutoplayFrame();
  void StepReplay();

  Options options_;
  WindowedRunOptions runOptions_;
  std::ostream& out_;
  std::ostream& err_;
  // Declared in the order of making; torn down in reverse, the scene before the world.
  std::unique_ptr<platform::Window> window_;
  std::unique_ptr<platform::Renderer> renderer_;
  std::unique_ptr<platform::World> world_;
  bool debugPaused_ = false;
  platform::DeviceInput input_;
  std::unique_ptr<GameScene> scene_;
  RunInput runInput_;
  std::unique_ptr<LevelReport> report_;
  double last_ = 0;
  double pausedFor_ = 0;  // of the debugging pause just ended: real-time timers count it
  bool done_ = false;
  std::shared_ptr<const platform::Font> font_;
  bool firstShown_ = false;  // the first frame has been presented
  bool restMade_ = false;    // and what it did not need has been made since
  int exitCode_ = 0;
  std::unique_ptr<ReplayRecorder> recorder_;
  std::unique_ptr<ReplayPlayer> replayPlayer_;
};

// A person's run on the desktop, through the desktop's frame driver: returns once the run has
// ended, with the process exit code (0 when the window was closed, non-zero when it could not
// open). The browser's page keeps its run for the page's life instead (app/web_main.cpp).
int RunWindowed(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace app
