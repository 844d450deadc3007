// The whole game scene in a headless world, with its own save folder and, when a test gives one,
// its own level file (the same level repeated 30 times).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/scene/game_scene.h"
#include "platform/input.h"
#include "platform/resources.h"
#include "platform/world.h"
#include "support/temp_folder.h"

class GameTest : public ::testing::Test {
 protected:
  ~GameTest() override {
    world_.reset();
    scene_.reset();
  }

  // levelJson: one level record, e.g. {"distance": 60, "goal": 30, "propList": [...]}; empty: the
  // shipped levels.
  void Start(const std::string& levelJson = "", std::uint64_t seed = 7, const std::function<void()>& beforeLoad = {}) {
    Start(std::vector<std::string>{levelJson}, seed, beforeLoad);
  }
  // Levels given in turn: level i is levels[i % size]. beforeLoad runs on the built scene
  // before it loads (to change a pool, say).
  void Start(const std::vector<std::string>& levels, std::uint64_t seed = 7,
             const std::function<void()>& beforeLoad = {}) {
    if (!levels.empty() && !levels[0].empty()) {
      std::string file = "{\"levelList\": [";
      for (std::size_t i = 0; i < 30; ++i) file += (i ? "," : "") + levels[i % levels.size()];
      file += "]}";
      std::filesystem::create_directories(assets_.path() / "LevelData");
      TempFolder::Write(assets_.path() / "LevelData" / "LevelDataA.json", file);
    }
    platform::WorldOptions options;
    if (!levels.empty() && !levels[0].empty()) options.assetFolder = assets_.str();
    options.seed = seed;
    options.saveFolder = saves_.str();
    world_ = std::make_unique<platform::World>(options);
    scene_ = app::BuildGameScene(*world_);
    world_->input().SetSource(&script_);
    if (beforeLoad) beforeLoad();
    world_->Load();
  }

  platform::World& world() { return *world_; }
  app::GameScene& gs() { return *scene_; }
  platform::ScriptedInput& script() { return script_; }

  TempFolder saves_, assets_;
  platform::ScriptedInput script_;
  std::unique_ptr<platform::World> world_;
  std::unique_ptr<app::GameScene> scene_;
};
