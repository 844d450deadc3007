// The input of a run without a person at the controls: a pointer script when one is given,
// otherwise the autoplay bot. Shared by the headless and the screenshot runs.
#pragma once

#include <iosfwd>
#include <memory>

#include "app/modes/autoplay_bot.h"
#include "app/modes/options.h"
#include "app/scene/game_scene.h"
#include "platform/input.h"

namespace app {

struct RunInput {
  std::unique_ptr<platform::ScriptedInput> script;
  std::unique_ptr<AutoplayBot> bot;
};

// Makes the input and gives it to the world. Throws std::runtime_error naming the script file
// and the line when the script cannot be read or parsed.
RunInput AttachRunInput(platform::World& world, const GameScene& scene, const Options& options);

// The scene, its input and its saved state, ready to step; false (with the reason told) when
// the game cannot start.
bool StartGame(platform::World& world, const Options& options, std::unique_ptr<GameScene>& scene, RunInput& input,
               std::ostream& err);

}  // namespace app
