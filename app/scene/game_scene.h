// The scene of the whole game, built in one place: every object, tag, template, pool, effect set
// and UI control the components expect, with the scene's starting values.
//
// Layout (world units; the character stands at the origin and never moves forward):
//   GameController   GameManager, PlayerSetting, PubManager, AudioManager, BuildLevel, SE01/SE02
//   Main Camera      Camera, CameraAdjuster3D; at rest at kCameraRestPosition, kCameraRestEuler
//   Player           PlayerController, trigger capsule, kinematic body; the form models, assist
//                    slots, effect parking, the world-space level label
//   Avatar           hidden; keeps the models of the forms not in use
//   Stage            the track root (both `stage` and `levels`): the gate, obstacle and item
//                    containers with their pools, the goal trigger at its origin, the boss stage
//                    at local z `goal` with the boss, the triple-shot gate
//   FireBalls        at the world origin, unrotated, unscaled: the five fireball pools
//   Effects          the effect sets of GameManager
//   UI               the screen canvas: coins with their icon, the level number and progress
//                    bar, title, result panels, skip, terms, the settings gear and its panel, the boss-phase tap prompt
//   Display          SceneDisplay: the HUD's and the boss's looks of the game's state
//   Feedback         FeedbackDisplay, last: pop-up numbers, flying coins, hit flashes, shakes,
//                    confetti and the boss's end, drawn over the HUD
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace platform {
class Button;
class Canvas;
class World;
struct Template;
}  // namespace platform

class AudioManager;
class BossManager;
class BuildLevel;
class GameManager;
class PlayerController;
class PlayerSetting;
class Pool;

namespace app {

class SceneDisplay;

struct GameScene {
  GameManager* gameManager = nullptr;
  PlayerSetting* playerSetting = nullptr;
  BuildLevel* buildLevel = nullptr;
  AudioManager* audioManager = nullptr;
  PlayerController* player = nullptr;
  BossManager* boss = nullptr;
  SceneDisplay* display = nullptr;  // the HUD's level and progress, the boss's bar and flash
  platform::Canvas* title = nullptr;
  platform::Button* tapToStart = nullptr;
  platform::Button* restartOnComplete = nullptr;
  platform::Button* restartOnFail = nullptr;
  platform::Button* skipButton = nullptr;
  platform::Button* moreGames = nullptr;  // the store links, on the title
  platform::Button* language = nullptr;
  platform::Handle<platform::Button> acceptTerms;  // the terms panel is destroyed once accepted
  platform::GameObject* completePanel = nullptr;
  platform::GameObject* failPanel = nullptr;
  platform::GameObject* gateContainer = nullptr;
  platform::GameObject* obstacleContainer = nullptr;
  platform::GameObject* itemContainer = nullptr;
  platform::Transform* stage = nullptr;
  platform::Transform* gateTriple = nullptr;
  std::vector<Pool*> allPools;  // every pool of the scene, for the empty hand-out count
  // Templates live as long as the scene.
  std::vector<std::unique_ptr<platform::Template>> templates;

  // Hand-outs refused because a pool was full, over every pool.
  int EmptyHandOuts() const;
};

// Builds the scene into the world (not loaded yet: the caller runs world.Load()).
std::unique_ptr<GameScene> BuildGameScene(platform::World& world);

}  // namespace app
