#include "app/run_input.h"

#include <fstream>
#include <stdexcept>

#include "platform/world.h"

namespace app {

RunInput AttachRunInput(platform::World& world, const GameScene& scene, const Options& options) {
  RunInput input;
  if (!options.script.empty()) {
    std::ifstream in(options.script);
    if (!in) throw std::runtime_error("cannot read the pointer script " + options.script);
    input.script = std::make_unique<platform::ScriptedInput>(platform::ScriptedInput::Parse(in, options.script));
    world.input().SetSource(input.script.get());
  } else {
    BotOptions bo;
    bo.tapsPerSecond = options.tapsPerSecond;
    input.bot = std::make_unique<AutoplayBot>(world, scene, bo);
    world.input().SetSource(input.bot.get());
  }
  return input;
}

}  // namespace app
