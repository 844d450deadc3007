/*
 * Gives a world its source of input: a pointer script read from a file when the options name one,
 * otherwise an autoplay bot with the options' tap rate.
 */
#include "app/run_input.h"

#include <sstream>
#include <stdexcept>

#include "platform/resources.h"
#include "platform/world.h"

namespace app {

RunInput AttachRunInput(platform::World& world, const GameScene& scene, const Options& options) {
  RunInput input;
  if (!options.script.empty()) {
    const platform::TextResource file = platform::ReadTextFile(options.script);
    // Thrown before SetSource, so an unreadable script leaves the world's input source as it was.
    if (!file.ok()) throw std::runtime_error("pointer script " + file.error);
    std::istringstream in(file.text);
    input.script = std::make_unique<platform::ScriptedInput>(platform::ScriptedInput::Parse(in, options.script));
    // The world gets a bare pointer; the returned RunInput owns the source, so the caller must
    // keep it while the world reads input.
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
