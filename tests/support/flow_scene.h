// A small game-flow scene for the flow tests: the GameController with GameManager, PlayerSetting,
// PubManager, AudioManager and a stand-in for the level builder; the title, its hint hand, the
// coin label, the result panels, the skip control, the effect sets and a waiting player.
// Header-only: only the flow tests include it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/scene_contract.h"
#include "core/update_scheduler.h"
#include "flow/audio_manager.h"
#include "flow/game_manager.h"
#include "flow/player_setting.h"
#include "flow/pub_manager.h"
#include "flow/sound_bank.h"
#include "platform/audio.h"
#include "platform/effects.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "player/player_controller.h"
#include "flow_fixture.h"

namespace flow_test {

// Stands in for the level builder: reports the level start as the builder does, waits for the end
// of the frame when rebuilding, and records each level it lays out.
class StandInBuilder : public platform::Component {
 public:
  std::vector<int> laidOut;               // levelNum of each layout, in order
  std::function<void()> onBuildStarted;   // probe: called as a build begins

  platform::Routine BuildUp(bool isRebuild) {
    const int level = GetComponent<PlayerSetting>()->levelNum;
    GetComponent<PubManager>()->EventStart(std::to_string(level));
    if (onBuildStarted) onBuildStarted();
    if (isRebuild) co_await platform::WaitForEndOfFrame{};
    laidOut.push_back(level);
  }

 protected:
  void OnSceneStart() override { StartRoutine(BuildUp(false)); }
};

// The game flow with the reset's calls into the player and the level builder going to the
// scene's stand-ins.
class StandInGameManager : public GameManager {
 public:
  std::function<void()> resetPlayer;
  StandInBuilder* builder = nullptr;

 protected:
  void ResetPlayer() override {
    if (resetPlayer) resetPlayer();
  }
  void RebuildLevel() override { StartRoutine(builder->BuildUp(true)); }
};

// Calls `onHidden` when its object is deactivated.
class HideProbe : public platform::Component {
 public:
  std::function<void()> onHidden;

 protected:
  void OnDisabled() override {
    if (onHidden) onHidden();
  }
};

// The title canvas, reporting when it is switched on.
class ProbeCanvas : public platform::Canvas {
 public:
  std::function<void()> onShown;

 protected:
  void OnEnabled() override {
    platform::Canvas::OnEnabled();
    if (onShown) onShown();
  }
};

struct FlowScene {
  // saveFiles: the save store's file operations (null: the system's), for a disk's faults.
  explicit FlowScene(const TempSaveFolder& folder, std::uint16_t levelNum = 0, std::int32_t coin = 0,
                     std::uint64_t seed = 1, platform::SaveFiles* saveFiles = nullptr)
      : world(std::make_unique<platform::World>(OptionsFor(folder, seed, saveFiles))) {
    auto& scene = world->scene();
    // UI.
    auto& titleObject = scene.CreateObject("Title");
    title = &titleObject.AddComponent<ProbeCanvas>();
    auto& fingerObject = scene.CreateObject("Finger", &titleObject.transform());
    finger = &fingerObject.AddComponent<platform::UiRect>();
    coins = &scene.CreateObject("Coins").AddComponent<platform::Text>();
    coins->SetText("0");
    complete = &Panel("Complete");
    fail = &Panel("Fail");
    skip = &Panel("Skip");
    terms = &scene.CreateObject("Terms");
    terms->SetActive(false);
    // A player that is never started by the runtime: the flow's calls reach it directly.
    auto& playerObject = scene.CreateObject("Player");
    playerObject.SetTag(tag::kPlayer);
    playerObject.SetActive(false);
    player = &playerObject.AddComponent<PlayerController>();
    // Effect sets: two of each, and the single assistant effect.
    explosion = Effects("Explosion", 2);
    blast = Effects("Blast", 2);
    vanishStand = Effects("VanishStand", 2);
    getCoin = Effects("GetCoin", 2);
    vanishAssist = Effects("VanishAssist", 1)[0];
    // Sound sources.
    auto& sound = scene.CreateObject("Sound");
    se01 = &sound.AddComponent<platform::AudioSource>();
    se02 = &sound.AddComponent<platform::AudioSource>();
    // The GameController.
    controller = &scene.CreateObject("GameController");
    controller->SetTag(tag::kGameController);
    auto& flow = controller->AddComponent<StandInGameManager>();
    gm = &flow;
    setting = &controller->AddComponent<PlayerSetting>();
    pub = &controller->AddComponent<PubManager>();
    am = &controller->AddComponent<AudioManager>();
    builder = &controller->AddComponent<StandInBuilder>();
    setting->levelNum = levelNum;
    setting->coin = coin;
    setting->terms = terms->handle();
    am->SE01 = se01;
    am->SE02 = se02;
    FillSoundBanks(*am);
    gm->complete = complete;
    gm->fail = fail;
    gm->skip = skip;
    gm->ownCoins = coins;
    gm->title = title;
    gm->finger = finger;
    gm->PC = player;
    gm->explosion = explosion;
    gm->blast = blast;
    gm->vanishStand = vanishStand;
    gm->getCoin = getCoin;
    gm->vanishAssist = vanishAssist;
    gm->AM = am;
    flow.resetPlayer = [this] {
      ++playerResets;
      if (onPlayerReset) onPlayerReset();
    };
    flow.builder = builder;
  }
  // The scheduler lets go of its hooks while their scene still exists.
  ~FlowScene() {
    UpdateScheduler::Shutdown();
    world.reset();
  }

  platform::GameObject& Panel(const std::string& name) {
    auto& panel = world->scene().CreateObject(name);
    panel.AddComponent<HideProbe>();
    panel.SetActive(false);
    return panel;
  }
  std::vector<platform::ParticleEffect*> Effects(const std::string& name, int count) {
    std::vector<platform::ParticleEffect*> set;
    for (int i = 0; i < count; ++i) {
      auto& effect = world->scene().CreateObject(name + std::to_string(i)).AddComponent<platform::ParticleEffect>();
      effect.duration = 1.0f;
      effect.looping = false;
      effect.emissionRate = 30.0f;
      effect.startLifetime = 0.5f;
      set.push_back(&effect);
    }
    return set;
  }
  HideProbe& ProbeOf(platform::GameObject* panel) { return *panel->GetComponent<HideProbe>(); }
  // Runs frames until the rebuild the reset started has placed its level.
  void FinishFrame() { world->Step(); }

  std::unique_ptr<platform::World> world;
  platform::GameObject* controller = nullptr;
  GameManager* gm = nullptr;
  PlayerSetting* setting = nullptr;
  PubManager* pub = nullptr;
  AudioManager* am = nullptr;
  StandInBuilder* builder = nullptr;
  PlayerController* player = nullptr;
  ProbeCanvas* title = nullptr;
  platform::UiRect* finger = nullptr;
  platform::Text* coins = nullptr;
  platform::GameObject* complete = nullptr;
  platform::GameObject* fail = nullptr;
  platform::GameObject* skip = nullptr;
  platform::GameObject* terms = nullptr;
  std::vector<platform::ParticleEffect*> explosion, blast, vanishStand, getCoin;
  platform::ParticleEffect* vanishAssist = nullptr;
  platform::AudioSource* se01 = nullptr;
  platform::AudioSource* se02 = nullptr;
  int playerResets = 0;
  std::function<void()> onPlayerReset;
};

}  // namespace flow_test
