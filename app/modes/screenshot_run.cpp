#include "app/modes/screenshot_run.h"

#include "app/modes/run_input.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <ostream>

#include "app/modes/autoplay_bot.h"
#include "app/modes/command_files.h"
#include "app/scene/game_scene.h"
#include "platform/font.h"
#include "platform/offscreen_context.h"
#include "platform/png.h"
#include "platform/renderer.h"
#include "platform/replay_files.h"
#include "platform/save_store.h"
#include "platform/world.h"

namespace app {

int RunScreenshot(const Options& options, std::ostream& out, std::ostream& err) {
  const int w = kScreenshotWidth, h = kScreenshotHeight;
  std::string why;
  auto context = platform::OpenOffscreenContext(w, h, why);
  if (!context) {
    err << "blazerun: cannot render offscreen: " << why << "\n";
    return 2;
  }
  std::unique_ptr<platform::Renderer> renderer;
  try {
    renderer = std::make_unique<platform::Renderer>(context->gles(), platform::Font::Load(platform::Font::Locate()));
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return 2;
  }

  // A tool's run: without --save-dir it plays from a fresh folder of its own, so the player's
  // saves and analytics log are neither read nor written.
  std::unique_ptr<platform::ScratchFolder> scratch;
  platform::WorldOptions wo;
  wo.seed = options.seed;
  wo.saveFolder = options.saveDir;
  if (wo.saveFolder.empty()) {
    try {
      scratch = std::make_unique<platform::ScratchFolder>();
    } catch (const std::exception& e) {
      err << "blazerun: " << e.what() << "\n";
      return 2;
    }
    wo.saveFolder = scratch->path();
  }
  wo.silentAudio = true;
  // The camera fit and the UI layout read the screen's shape at start: the frame's own.
  wo.screenWidth = w;
  wo.screenHeight = h;
  platform::World world(wo);
  world.saveStore().SetMessageSink([&err](const std::string& m) { err << "blazerun: " << m << "\n"; });

  std::unique_ptr<GameScene> scene;
  RunInput input;
  if (!StartGame(world, options, scene, input, err)) return 2;

  // Only the last frame is drawn: the frames before it run exactly as a headless run's.
  const int frames = std::max(options.frames, 1);
  world.Run(frames - 1, options.frameTime);
  world.draw = [&](platform::World& wd) {
    context->Bind();
    renderer->Draw(wd, w, h);
  };
  world.Step(options.frameTime);
  world.draw = nullptr;

  try {
    platform::WritePng(options.screenshot, w, h, platform::Renderer::ReadPixels(w, h));
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return kExitBadFile;
  }
  const platform::RenderStats& s = renderer->stats();
  out << "screenshot: " << options.screenshot << " (" << w << " x " << h << ", frame " << world.frameCount() << ", "
      << context->version() << ")\n"
      << "draw calls: " << s.drawCalls << " (" << s.meshInstances << " mesh instances, " << s.shadows << " shadows, "
      << s.particles << " particles, " << s.labels << " labels, " << s.uiQuads << " UI quads)\n"
      << "triangles: " << s.triangles << "\n"
      << "texture memory: " << (s.textureBytes + 512 * 1024) / (1024 * 1024) << " MiB (" << s.textureBytes
      << " bytes)\n";
  return 0;
}

}  // namespace app
