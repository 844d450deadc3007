// The game scene for the flow tests: the real scene (app::BuildGameScene), so that the flow's
// reset reaches the real player and the real level builder, with probes that the tests observe
// it through. The effect sets are cut to two effects each of one second, the skip control stands
// at the scene root (so that only the flow shows and hides it), and the level builder's layouts
// are read back from the analytics log (each starts with its level's "start" report).
// Header-only: only the flow tests include it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/scene/game_scene.h"
#include "core/scene_contract.h"
#include "flow/audio_manager.h"
#include "flow/game_manager.h"
#include "flow/player_setting.h"
#include "flow/pub_manager.h"
#include "flow_fixture.h"
#include "platform/audio.h"
#include "platform/effects.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "player/player_controller.h"

namespace flow_test {

// Calls `onHidden` when its object is deactivated.
class HideProbe : public platform::Component {
 public:
  std::function<void()> onHidden;

 protected:
  void OnDisabled() override {
    if (onHidden) onHidden();
  }
};

struct FlowScene {
  // saveFiles: the save store's file operations (null: the system's), for a disk's faults.
  explicit FlowScene(const TempSaveFolder& folder, std::uint16_t levelNum = 0, std::int32_t coin = 0,
                     std::uint64_t seed = 1, platform::SaveFiles* saveFiles = nullptr)
      : world(std::make_unique<platform::World>(OptionsFor(folder, seed, saveFiles))),
        game(app::BuildGameScene(*world)) {
    gm = game->gameManager;
    setting = game->playerSetting;
    pub = gm->GetComponent<PubManager>();
    am = game->audioManager;
    player = game->player;
    title = game->title;
    finger = gm->finger;
    coins = gm->ownCoins;
    complete = gm->complete;
    fail = gm->fail;
    skip = gm->skip;
    skip->transform().SetParent(nullptr, true);
    for (platform::GameObject* o : {complete, fail, skip}) o->AddComponent<HideProbe>();
    // Two effects of each set, as plain one-second effects.
    for (auto* set : {&gm->explosion, &gm->blast, &gm->vanishStand, &gm->getCoin}) {
      set->resize(2);
      for (platform::ParticleEffect* e : *set) Plain(*e);
    }
    Plain(*gm->vanishAssist);
    explosion = gm->explosion;
    blast = gm->blast;
    vanishStand = gm->vanishStand;
    getCoin = gm->getCoin;
    vanishAssist = gm->vanishAssist;
    se01 = am->SE01;
    se02 = am->SE02;
    // The reset's two calls out of the flow, seen where they act: the player's reset hides an
    // assistant that is shown, and the rebuild first cycles the gate container.
    assistant = &player->assist->GetChild(0)->gameObject();
    assistant->AddComponent<HideProbe>().onHidden = [this] {
      ++playerResets;
      if (onPlayerReset) onPlayerReset();
    };
    game->gateContainer->AddComponent<HideProbe>().onHidden = [this] {
      if (onBuildStarted) onBuildStarted();
    };
    setting->levelNum = levelNum;
    setting->coin = coin;
  }
  // The probes say nothing of the scene's end to a test that is over.
  ~FlowScene() {
    for (platform::GameObject* o : {complete, fail, skip}) ProbeOf(o).onHidden = nullptr;
    onPlayerReset = nullptr;
    onBuildStarted = nullptr;
    world.reset();
  }

  static void Plain(platform::ParticleEffect& effect) {
    effect.duration = 1.0f;
    effect.looping = false;
    effect.emissionRate = 30.0f;
    effect.burstCount = 10;
    effect.startLifetime = 0.5f;
  }
  HideProbe& ProbeOf(platform::GameObject* o) { return *o->GetComponent<HideProbe>(); }
  // Shows an assistant, so that the next player reset is seen (it hides the assistant).
  void WatchPlayerReset() { assistant->SetActive(true); }
  // The level of each layout so far, in order: the builder reports each level's start first. A
  // level's end is reported once it is on disk, and the reports after it wait for that: the save
  // is committed and one more frame runs first.
  std::vector<int> LaidOut() {
    world->saveStore().Commit();
    world->Step();
    std::vector<int> levels;
    for (const auto& [status, name] : ReadProgression(*world))
      if (status == "start") levels.push_back(std::stoi(name));
    return levels;
  }

  std::unique_ptr<platform::World> world;
  std::unique_ptr<app::GameScene> game;
  GameManager* gm = nullptr;
  PlayerSetting* setting = nullptr;
  PubManager* pub = nullptr;
  AudioManager* am = nullptr;
  PlayerController* player = nullptr;
  platform::Canvas* title = nullptr;
  platform::UiRect* finger = nullptr;
  platform::Text* coins = nullptr;
  platform::GameObject* complete = nullptr;
  platform::GameObject* fail = nullptr;
  platform::GameObject* skip = nullptr;
  platform::GameObject* assistant = nullptr;  // assistant slot 0
  std::vector<platform::ParticleEffect*> explosion, blast, vanishStand, getCoin;
  platform::ParticleEffect* vanishAssist = nullptr;
  platform::AudioSource* se01 = nullptr;
  platform::AudioSource* se02 = nullptr;
  int playerResets = 0;  // seen only while an assistant is shown (WatchPlayerReset)
  std::function<void()> onPlayerReset;
  std::function<void()> onBuildStarted;
};

}  // namespace flow_test
