#include "app/modes/windowed_run.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>

#include "platform/audio.h"
#include "platform/device_host.h"
#include "platform/font.h"
#include "platform/output_files.h"
#include "platform/replay_files.h"
#include "platform/save_store.h"
#include "platform/stop_signal.h"
#include "platform/ui.h"

namespace app {

namespace {

constexpr int kDebugPauseKey = 'a';
// Where vsync is missing (some drivers, virtual displays) the loop would spin: frames then come
// no faster than about 60 a second, the rate the game is tuned for. The margin lets a frame
// paced by a 60 Hz vsync through untouched.
constexpr double kShortestFrame = 1.0 / 60.0 - 0.002;

std::uint64_t FreshSeed() {
  std::random_device device;
  return (std::uint64_t(device()) << 32) ^ device();
}

}  // namespace

WindowedRun::WindowedRun(const Options& options, const WindowedRunOptions& runOptions, std::ostream& out,
                         std::ostream& err)
    : options_(options), runOptions_(runOptions), out_(out), err_(err) {}

WindowedRun::~WindowedRun() = default;

std::unique_ptr<WindowedRun> WindowedRun::Open(const Options& options, const WindowedRunOptions& runOptions,
                                               std::ostream& out, std::ostream& err) {
  std::unique_ptr<WindowedRun> run = Prepare(options, runOptions, out, err);
  if (!run || !run->Show()) return nullptr;
  return run;
}

std::unique_ptr<WindowedRun> WindowedRun::Prepare(const Options& options, const WindowedRunOptions& runOptions,
                                                  std::ostream& out, std::ostream& err) {
  std::unique_ptr<WindowedRun> run(new WindowedRun(options, runOptions, out, err));
  try {
    run->window_ = platform::OpenWindow(runOptions.window);
    // The first frame bakes the glyphs it shows; the rest wait until it is on screen.
    run->font_ = platform::Font::Load(platform::Font::Locate(), 96.0f, platform::Font::Baking::kOnDemand);
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return nullptr;
  }
  platform::Window& win = *run->window_;

  platform::WorldOptions wo;
  // Headless runs repeat; a person's runs should not, unless a seed is asked for.
  wo.seed = runOptions.replay                          ? runOptions.replay->header.seed
            : options.seedGiven || runOptions.autoplay ? options.seed
                                                       : FreshSeed();
  wo.saveFolder = options.saveDir;
  wo.analyticsUrl = runOptions.replay ? std::string() : AnalyticsUrlOf(options);
  wo.gameVersion = kGameVersion;
  wo.silentAudio = false;
  // The camera fit reads the window's shape once, at start.
  wo.screenWidth = win.screenWidth();
  wo.screenHeight = win.screenHeight();
  run->world_ = std::make_unique<platform::World>(wo);
  platform::World& world = *run->world_;
  world.saveStore().SetMessageSink([&err](const std::string& m) { err << "blazerun: " << m << "\n"; });
  world.SetHost(std::make_unique<platform::DeviceHost>([paused = &run->debugPaused_] { *paused = true; }));

  world.input().SetSource(&run->input_);
  try {
    if (!options.record.empty()) {
      // A person's frames are recorded at their own length.
      run->recorder_ = StartRecording(world, wo.seed, runOptions.autoplay ? options.frameTime : 0.0f,
                                      runOptions.autoplay ? options.levels : 0, options.digestEvery);
    }
    run->scene_ = BuildGameScene(world);
    if (runOptions.replay) {
      run->replayPlayer_ = std::make_unique<ReplayPlayer>(*runOptions.replay);
      world.input().SetSource(run->replayPlayer_.get());
    } else if (runOptions.autoplay) {
      run->runInput_ = AttachRunInput(world, *run->scene_, options);
    }
    if (run->recorder_) run->recorder_->Wrap(world.input());
    world.Load();
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return nullptr;
  }
  if (runOptions.autoplay || runOptions.replay) run->report_ = std::make_unique<LevelReport>(world, *run->scene_);
  return run;
}

bool WindowedRun::Show() {
  if (renderer_) return true;
  platform::Window& win = *window_;
  try {
    renderer_ = std::make_unique<platform::Renderer>(win.context().gles(), font_);
  } catch (const std::exception& e) {
    err_ << "blazerun: " << e.what() << "\n";
    return false;
  }
  out_ << "blazerun: window " << win.drawableWidth() << " x " << win.drawableHeight() << ", "
       << (win.context().gles() ? "" : "OpenGL ") << win.context().version() << "\n";  // GLES names itself
  platform::Renderer& draw = *renderer_;
  world_->draw = [&win, &draw](platform::World& w) {
    draw.Draw(w, win.screenWidth(), win.screenHeight(), win.drawableWidth(), win.drawableHeight());
  };
  last_ = win.Now();
  return true;
}

bool WindowedRun::Frame() {
  platform::Window& win = *window_;
  platform::World& world = *world_;
  if (!renderer_ && !Show()) {
    exitCode_ = 2;
    return false;
  }
  if (done_ || !win.PumpEvents(input_) || platform::StopSignal::Received()) return false;
  // The UI follows the window's size; the camera's fit stays as it was at start.
  world.input().SetScreenSize(win.screenWidth(), win.screenHeight());
  if (!win.focused()) {
    world.saveStore().CommitSoon();  // paused, and perhaps closed from outside: nothing waits in memory
    // Paused while the window has no focus (the page is hidden): no time passes for the game.
    if (!win.WaitEvents(input_, 100)) return false;
    last_ = win.Now();
    return true;
  }
  if (debugPaused_) {
    if (input_.ConsumeKey(kDebugPauseKey)) debugPaused_ = false;
    renderer_->Draw(world, win.screenWidth(), win.screenHeight(), win.drawableWidth(), win.drawableHeight());
    win.context().Present();
    const double now = win.Now();
    pausedFor_ += now - last_;
    last_ = now;
    return true;
  }
  if (firstShown_ && !restMade_) {
    // What the first frame did not need, made once it is on screen and before this frame's step
    // (no level runs yet): the rest of the font's glyphs and the effects' sounds.
    font_->BakeAll();
    world.audio().MakeHeldClips();
    restMade_ = true;
  }
  double now = win.Now();
  if (win.selfPaced() && now - last_ < kShortestFrame) {
    win.Sleep(kShortestFrame - (now - last_));
    now = win.Now();
  }
  if (replayPlayer_) {
    StepReplay();
  } else if (report_) {
    AutoplayFrame();
  } else {
    const float dt = float(now - last_), pausedFor = float(pausedFor_);
    world.Step(dt, pausedFor);  // the world clamps a long frame to 1/3 s
    // The frame's own time is kept: a window's frames are as long as the machine made them.
    if (recorder_) recorder_->AfterStep(world, *scene_, dt, pausedFor);
  }
  pausedFor_ = 0;
  last_ = now;
  win.context().Present();
  firstShown_ = true;
  if (options_.frames > 0 && world.frameCount() >= std::uint64_t(options_.frames)) {
    out_ << "blazerun: closed after " << options_.frames << " frames\n";
    return false;
  }
  return !done_;
}

void WindowedRun::AutoplayFrame() {
  platform::World& world = *world_;
  // Fixed frames, as headless; only the last of a drawn frame's steps is drawn.
  auto draw = std::move(world.draw);
  for (int i = 0; i < runOptions_.stepsPerFrame && !done_; ++i) {
    if (i + 1 == runOptions_.stepsPerFrame) world.draw = draw;
    world.Step(options_.frameTime);
    if (recorder_) recorder_->AfterStep(world, *scene_, options_.frameTime);
    world.draw = nullptr;
    const LevelReport::Frame frame = report_->AfterFrame();
    if (frame.resultShown) out_ << frame.line << "\n" << std::flush;
    // After the last result the bot goes on to the next level, which waits at the title.
    if (report_->played() >= options_.levels && scene_->title->enabled() && !report_->resultShowing()) {
      out_ << report_->Summary() << "\n" << std::flush;
      done_ = true;
    }
  }
  world.draw = std::move(draw);
}

void WindowedRun::StepReplay() {
  // One recorded frame to a drawn frame: the replay goes at about the pace it was played.
  platform::World& world = *world_;
  const app::ReplayFrame& f = replayPlayer_->nextFrame();
  if (f.screenWidth && f.screenHeight) world.input().SetScreenSize(f.screenWidth, f.screenHeight);
  world.Step(f.dt, f.pausedFor);
  const LevelReport::Frame frame = report_->AfterFrame();
  if (frame.resultShown) out_ << frame.line << "\n" << std::flush;
  std::string mismatch;
  if (!replayPlayer_->Check(world, *scene_, mismatch)) {
    err_ << "blazerun: " << options_.replay << ": " << mismatch << "\n";
    exitCode_ = 4;
    done_ = true;
  } else if (replayPlayer_->done()) {
    world.saveStore().Commit();
    out_ << report_->Summary() << "\n" << std::flush;
    done_ = true;
  }
}

void WindowedRun::Finish() {
  if (const int signal = platform::StopSignal::Received())
    out_ << "blazerun: closed by " << platform::StopSignal::Name(signal) << "\n";
  if (recorder_) {
    try {
      platform::WriteTextFile(options_.record, ReplayText(recorder_->replay()));
      out_ << "blazerun: recorded " << recorder_->replay().frames.size() << " frames into " << options_.record << "\n";
    } catch (const std::exception& e) {
      err_ << "blazerun: " << e.what() << "\n";
      exitCode_ = 1;
    }
  }
}

int RunWindowed(const Options& options, std::ostream& out, std::ostream& err) {
  std::unique_ptr<WindowedRun> run = WindowedRun::Open(options, {}, out, err);
  if (!run) return 2;
  platform::DriveFrames(*run);
  return run->exitCode();
}

}  // namespace app
