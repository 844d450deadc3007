// A small scene for the player's tests: the character with its trigger and kinematic body, five
// form models (each with two hands, a launch point and a flame whose child holds a further
// effect), the assistant slots, the effect parking, the level label under a canvas, the
// level-loss indicator, the tap prompt, the five fireball pools, the track root, a camera, the
// boss and the game controller. Input comes from a script that the test extends frame by frame.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/scene_contract.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/world.h"
#include "tests/support/flow_fixture.h"
#include "tests/support/trigger_log.h"

namespace platform {
class Animator;
class Canvas;
class Collider;
class FadingGroup;
class ParticleEffect;
class Rigidbody;
class Text;
class UiRect;
}  // namespace platform

class AssistManager;
class AudioManager;
class BallManager;
class BossManager;
class FireBalls;
class GameManager;
class PlayerController;
class PlayerSetting;
class Pool;

// The game controller carries the real GameManager, PlayerSetting and AudioManager, over a
// save folder of the test's own.
class PlayerTest : public ::testing::Test {
 protected:
  // The fireball pools' templates fly straight ahead (pool 0), to the sides (1, 2) or along a
  // path (3, 4).
  static constexpr std::uint8_t kPoolAngles[5] = {90, 60, 120, 0, 0};

  PlayerTest();
  // Loads the scene; the tests change fields between the constructor and Start().
  void Start();

  // ---- input, one frame each ----
  void Press(float x = 540, float y = 500);
  void Hold(float x = 540, float y = 500, int frames = 1);
  void Release(float x = 540, float y = 500);
  void Idle(int frames = 1);
  void Key(int key);
  // Seconds of frames at the fixed frame time, pointer up.
  void Wait(float seconds);

  // ---- scene probes ----
  // How often the model of a form has fired the trigger.
  int Fired(int form, const std::string& trigger) const;
  // Active copies of pool i.
  std::vector<platform::GameObject*> ActiveBalls(int pool) const;
  // A prop tagged `tag` with a trigger collider, at the scene root away from the character; the
  // caller adds components and makes the contact with Touch.
  platform::GameObject& Prop(const std::string& tag);
  platform::Collider& ColliderOf(platform::GameObject& o) const;
  void Touch(platform::GameObject& o);
  platform::GameObject& Gate(GateType type, std::int8_t value);
  platform::GameObject& Fuel(std::uint16_t value);
  platform::GameObject& Coins(int count);
  // Puts the player in form `form` at `level` without the change's effects.
  void SetForm(std::uint8_t form, std::uint16_t level);
  // Runs the goal contact and the 1.5 s approach.
  void ReachBossPhase();

  flow_test::TempSaveFolder folder;
  platform::World world{flow_test::OptionsFor(folder)};
  TriggerLog triggers{world};
  platform::Scene& scene() { return world.scene(); }
  platform::ScriptedInput input;
  std::vector<std::unique_ptr<platform::Template>> templates;

  PlayerController* player = nullptr;
  platform::GameObject* playerObject = nullptr;
  platform::Rigidbody* body = nullptr;
  std::array<platform::Animator*, 5> models{};
  std::array<platform::Transform*, 5> shotPoints{};
  std::array<platform::ParticleEffect*, 5> flames{};       // child 3 of each model
  std::array<platform::ParticleEffect*, 5> innerFlames{};  // child 0 of that flame
  std::array<Pool*, 5> pools{};
  std::array<AssistManager*, 2> assistants{};
  std::array<platform::Animator*, 2> assistantAnimators{};
  platform::Transform* stage = nullptr;
  platform::Transform* avatar = nullptr;
  platform::Transform* assist = nullptr;
  platform::Transform* fx = nullptr;
  platform::Transform* tapShoot = nullptr;
  platform::Transform* camera = nullptr;
  platform::Text* lvNum = nullptr;
  platform::UiRect* lvRect = nullptr;
  platform::Canvas* levelCanvas = nullptr;
  platform::FadingGroup* lvDown = nullptr;
  platform::ParticleEffect* fxLvUp = nullptr;
  platform::ParticleEffect* fxHandL = nullptr;
  platform::ParticleEffect* fxHandR = nullptr;
  platform::GameObject* fireBall = nullptr;
  FireBalls* fireBalls = nullptr;  // their owner, on fireBall
  platform::GameObject* gameController = nullptr;
  GameManager* gameManager = nullptr;
  AudioManager* audioManager = nullptr;
  PlayerSetting* setting = nullptr;
  BossManager* boss = nullptr;
  platform::Transform* bossTarget = nullptr;
  platform::Text* coinLabel = nullptr;       // GameManager counts the coins up on it
  platform::GameObject* complete = nullptr;  // the result panels GameManager shows
  platform::GameObject* fail = nullptr;
};
