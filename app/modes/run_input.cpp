/*
 * Gives the world a pointer source that needs no person, from a script file or the autoplay bot,
 * and brings a game to the point where it can be stepped. The world is handed a raw pointer while
 * RunInput owns the object, so the RunInput must stay alive as long as the world may read input.
 */
#include "app/modes/run_input.h"

#include <ostream>
#include <sstream>
#include <stdexcept>

#include "platform/resources.h"
#include "platform/world.h"

namespace app {

RunInput AttachRunInput(platform::World& world, const GameScene& scene, const Options& options) {
  RunInput input;
  if (!options.script.empty()) {
    const platform::TextResource file = platform::ReadTextFile(options.script);
    if (!file.ok()) throw std::runtime_error("pointer script " + file.error);
    std::istringstream in(file.text);
    input.script = std::make_unique<platform::ScriptedInput>(platform::ScriptedInput::Parse(in, options.script));
    world.input().SetSource(input.script.get());
  } else {
    BotOptions bo;
    bo.tapsPerSecond = options.tapsPerSecond;
    bo.player = options.player.empty() ? nullptr : FindPlayerProfile(options.player);
    bo.seed = options.seed;
    input.bot = std::make_unique<AutoplayBot>(world, scene, bo);
    world.input().SetSource(input.bot.get());
  }
  return input;
}

// The scene, its input and its saved state, ready to step; false (with the reason told) when
// the game cannot start.
bool StartGame(platform::World& world, const Options& options, std::unique_ptr<GameScene>& scene, RunInput& input,
               std::ostream& err) {
  try {
    scene = BuildGameScene(world);
    // The bot is built from the scene, so the scene comes first; saved state is loaded last, once
    // both exist.
    input = AttachRunInput(world, *scene, options);
    world.Load();
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return false;
  }
  return true;
}

}  // namespace app
