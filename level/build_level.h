// BuildLevel: lays out one level on the track from its record: the track root, the boss stage
// and every prop drawn from the gate, obstacle and item pools. Lives on the object tagged
// tag::kGameController; lays out the saved level at scene start and again on every reset. It reads
// the saved level and reports the level start through the GamePort.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/routine.h"
#include "platform/scene.h"

class BossManager;
class FireBalls;
class GamePort;
class Pool;
struct LevelData;
struct Prop;

class BuildLevel : public platform::Component {
 public:
  BuildLevel();
  ~BuildLevel() override;

  // Scene references.
  platform::Transform* levels = nullptr;      // the track root; placed at (0, 0, distance)
  platform::Transform* bossStage = nullptr;   // inside the track root; local z = goal
  platform::Transform* gateTriple = nullptr;  // the single triple-shot gate (code 35)
  platform::GameObject* gate = nullptr;       // container of the gate pools
  platform::GameObject* obstacle = nullptr;   // container of the obstacle pools
  platform::GameObject* item = nullptr;       // container of the item pools (pool 0: stands)
  BossManager* boss = nullptr;                // reset with the props on a rebuild
  FireBalls* fireBalls = nullptr;             // every fireball back in its pool on a rebuild
  GamePort* game = nullptr;                   // the saved level, the level-start report

  // Found at scene start.
  std::vector<Pool*> gatePools, obstaclePools, itemPools;
  std::unique_ptr<LevelData> levelData;

  // Reports, clears (when rebuilding), waits, then places the saved level.
  platform::Routine BuildUp(bool isRebuild);
  // Decimal digits of n: 1 for n <= 0.
  static std::int32_t Digit(std::int32_t n);

 protected:
  void OnSceneStart() override;

 private:
  // Makes, in every prop pool, the copies the level that needs most of them places.
  void PrepareForLargestLevel();
  // Gives every prop of the level before back to its pool, held items included.
  void ReturnPropsToPools();
  // Draws one prop from the pool its code names and places it; `holder` is the item placed
  // most recently, which the next stand takes.
  void PlaceProp(const Prop& p, platform::Transform*& holder);
};
