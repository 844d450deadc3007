#include "app/windowed_run.h"

#include <cstdint>
#include <memory>
#include <random>
#include <ostream>

#include "app/game_scene.h"
#include "platform/font.h"
#include "platform/host.h"
#include "platform/renderer.h"
#include "platform/save_store.h"
#include "platform/stop_signal.h"
#include "platform/window.h"
#include "platform/world.h"

namespace app {

namespace {

// The desktop's host: links open in the desktop's opener; the debugging pause freezes the loop.
class DesktopHost : public platform::Host {
 public:
  explicit DesktopHost(bool& paused) : paused_(paused) { launchOpener = true; }
  void RequestDebugPause() override {
    Host::RequestDebugPause();
    paused_ = true;
  }

 private:
  bool& paused_;
};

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

int RunWindowed(const Options& options, std::ostream& out, std::ostream& err) {
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::Renderer> renderer;
  try {
    window = std::make_unique<platform::Window>();
    renderer = std::make_unique<platform::Renderer>(false, platform::Font::Load(platform::Font::Locate()));
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return 2;
  }
  out << "blazerun: window " << window->drawableWidth() << " x " << window->drawableHeight() << ", OpenGL "
      << window->glVersion() << "\n";

  platform::WorldOptions wo;
  // Headless runs repeat; a person's runs should not, unless a seed is asked for.
  wo.seed = options.seedGiven ? options.seed : FreshSeed();
  wo.saveFolder = options.saveDir;
  wo.silentAudio = false;
  // The camera fit reads the window's shape once, at start.
  wo.screenWidth = window->drawableWidth();
  wo.screenHeight = window->drawableHeight();
  platform::World world(wo);
  world.saveStore().SetMessageSink([&err](const std::string& m) { err << "blazerun: " << m << "\n"; });
  bool debugPaused = false;
  world.SetHost(std::make_unique<DesktopHost>(debugPaused));

  platform::DeviceInput input;
  world.input().SetSource(&input);
  std::unique_ptr<GameScene> scene;
  try {
    scene = BuildGameScene(world);
    world.Load();
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return 2;
  }

  platform::Window& win = *window;
  platform::Renderer& draw = *renderer;
  world.draw = [&win, &draw](platform::World& w) { draw.Draw(w, win.drawableWidth(), win.drawableHeight()); };

  double last = win.Now();
  double pausedFor = 0;  // of the debugging pause just ended: real-time timers count it
  while (win.PumpEvents(input) && !platform::StopSignal::Received()) {
    // The UI follows the window's size; the camera's fit stays as it was at start.
    world.input().SetScreenSize(win.drawableWidth(), win.drawableHeight());
    if (!win.focused()) {
      world.saveStore().CommitSoon();  // paused, and perhaps closed from outside: nothing waits in memory
      // Paused while the window has no focus: no time passes for the game.
      if (!win.WaitEvents(input, 100)) break;
      last = win.Now();
      continue;
    }
    if (debugPaused) {
      if (input.ConsumeKey(kDebugPauseKey)) debugPaused = false;
      draw.Draw(world, win.drawableWidth(), win.drawableHeight());
      win.SwapBuffers();
      const double now = win.Now();
      pausedFor += now - last;
      last = now;
      continue;
    }
    double now = win.Now();
    if (now - last < kShortestFrame) {
      platform::Window::Sleep(kShortestFrame - (now - last));
      now = win.Now();
    }
    world.Step(float(now - last), float(pausedFor));  // the world clamps a long frame to 1/3 s
    pausedFor = 0;
    last = now;
    win.SwapBuffers();
    if (options.frames > 0 && world.frameCount() >= std::uint64_t(options.frames)) {
      out << "blazerun: closed after " << options.frames << " frames\n";
      break;
    }
  }
  if (const int signal = platform::StopSignal::Received())
    out << "blazerun: closed by " << platform::StopSignal::Name(signal) << "\n";
  return 0;
}

}  // namespace app
