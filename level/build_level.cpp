#include "level/build_level.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "combat/boss_manager.h"
#include "combat/fire_balls.h"
#include "core/game_port.h"
#include "core/scene_contract.h"
#include "level/fuel_manager.h"
#include "level/gate_manager.h"
#include "level/level_data.h"
#include "level/obstacle_manager.h"
#include "level/stand_manager.h"
#include "platform/invariant.h"
#include "platform/physics.h"
#include "platform/pool.h"
#include "platform/world.h"

BuildLevel::BuildLevel() = default;
BuildLevel::~BuildLevel() = default;

void BuildLevel::OnSceneStart() {
  BLAZE_ASSERT(levels && bossStage && gateTriple && gate && obstacle && item && boss && fireBalls && game,
               "are the level builder's track, stage, triple gate, containers, boss, fireBalls and game set?");
  gatePools = gate->GetComponents<Pool>();
  obstaclePools = obstacle->GetComponents<Pool>();
  itemPools = item->GetComponents<Pool>();

  // Data that would make the builder index past the scene is refused here, with every problem.
  const ScenePools scenePools{int(gatePools.size()), int(itemPools.size()), int(obstaclePools.size()),
                              gateTriple != nullptr};
  LevelDataResult loaded = LoadLevelData(world().resources(), kLevelDataResource, scenePools);
  if (!loaded.ok()) {
    std::string message = "the level data cannot be used:";
    for (const std::string& p : loaded.problems) message += "\n  " + p;
    throw std::runtime_error(message);
  }
  levelData = std::make_unique<LevelData>(std::move(loaded.data));
  PrepareForLargestLevel();

  StartRoutine(BuildUp(false));
}

std::int32_t BuildLevel::Digit(std::int32_t n) {
  if (n <= 0) return 1;
  std::int32_t digits = 0;
  for (; n > 0; n /= 10) ++digits;
  return digits;
}

platform::Routine BuildLevel::BuildUp(bool isRebuild) {
  const std::uint16_t levelNum = game->LevelNum();
  game->EventStart(std::to_string(levelNum));
  // A saved number beyond the list (a save from a build with more levels) wraps rather than
  // reading past the end.
  const auto& list = levelData->levelList;
  const Level& level = list[levelNum < list.size() ? levelNum : levelNum % list.size()];
  platform::Transform* holder = nullptr;

  if (isRebuild) {
    ReturnPropsToPools();
    co_await platform::WaitForEndOfFrame{};
  }

  levels->SetPosition(platform::Vec3(0, 0, level.distance));
  bossStage->SetLocalPosition(platform::Vec3(0, 0, level.goal));

  for (const Prop& p : level.propList) PlaceProp(p, holder);
}

void BuildLevel::PrepareForLargestLevel() {
  // The most copies of each pool that one level places, ready before the first frame: no level's
  // layout builds objects or grows storage, however much larger it is than the levels before.
  std::vector<std::size_t> most[3], count[3];
  std::vector<Pool*>* pools[3] = {&gatePools, &itemPools, &obstaclePools};
  for (int k = 0; k < 3; ++k) most[k].assign(pools[k]->size(), 0);
  for (const Level& level : levelData->levelList) {
    for (int k = 0; k < 3; ++k) count[k].assign(pools[k]->size(), 0);
    for (const Prop& p : level.propList) {
      const PropSource source = DecodeProp(p.type);
      const int k = source.kind == PropKind::kNumberedGate || source.kind == PropKind::kPlainGate ? 0
                    : source.kind == PropKind::kItem                                              ? 1
                    : source.kind == PropKind::kObstacle                                          ? 2
                                                                                                  : -1;
      if (k >= 0) ++count[k][std::size_t(source.pool)];
    }
    for (int k = 0; k < 3; ++k)
      for (std::size_t i = 0; i < count[k].size(); ++i) most[k][i] = std::max(most[k][i], count[k][i]);
  }
  for (int k = 0; k < 3; ++k)
    for (std::size_t i = 0; i < pools[k]->size(); ++i) {
      Pool& pool = *(*pools[k])[i];
      pool.Prepare(most[k][i]);
    }
}

void BuildLevel::ReturnPropsToPools() {
  // Held items go back under the item container so that their pool can reach them again.
  platform::Transform& items = item->transform();
  // By index over the children there were: a held item moved back joins the end of the list.
  for (std::size_t i = 0, n = items.childCount(); i < n; ++i) {
    platform::Transform* child = items.GetChild(i);
    auto* stand = child->gameObject().GetComponent<StandManager>();
    platform::GameObject* held = stand ? stand->item.get() : nullptr;
    if (held && held->transform().parent() == child) held->transform().SetParent(&items, true);
  }
  // Deactivating a pool's object frees every copy; each prop resets itself when next enabled.
  for (platform::GameObject* o : {gate, obstacle, item, &boss->gameObject()}) {
    o->SetActive(false);
    o->SetActive(true);
  }
  fireBalls->Recycle();
  if (gateTriple->gameObject().activeSelf()) gateTriple->gameObject().SetActive(false);
}

void BuildLevel::PlaceProp(const Prop& p, platform::Transform*& holder) {
  const PropSource source = DecodeProp(p.type);
  // The loader refused every code whose pool the scene lacks.
  BLAZE_ASSERT(source.pool < int(source.kind == PropKind::kItem       ? itemPools.size()
                                 : source.kind == PropKind::kObstacle ? obstaclePools.size()
                                                                      : gatePools.size()),
               "was the level data checked against the scene's own pools?");
  switch (source.kind) {
    case PropKind::kSkipped: return;
    case PropKind::kNumberedGate:
    case PropKind::kPlainGate: {
      platform::GameObject* g = gatePools[std::size_t(source.pool)]->GetInstance();
      if (!g) return;  // an exhausted pool skips this prop only
      if (source.kind == PropKind::kNumberedGate)
        g->GetComponent<GateManager>()->Display(static_cast<std::int8_t>(p.value & 0xFF));
      g->transform().SetPosition(p.pos);
      return;
    }
    case PropKind::kTripleGate:
      gateTriple->gameObject().SetActive(true);
      gateTriple->SetPosition(p.pos);
      return;
    case PropKind::kItem: {
      platform::GameObject* o = itemPools[std::size_t(source.pool)]->GetInstance();
      if (!o) return;
      o->transform().SetPosition(p.pos);
      if (source.pool == item_pool::kStand) {
        if (holder) holder->SetParent(&o->transform(), true);
        o->GetComponent<StandManager>()->Display(p.value, holder);
      } else {
        holder = &o->transform();
        // A copy once held by a stand comes back with its pickup collider off.
        if (auto* pickup = o->GetComponent<platform::SphereCollider>()) pickup->SetEnabled(true);
        if (auto* fuel = o->GetComponent<FuelManager>()) fuel->Display(p.value);
      }
      return;
    }
    case PropKind::kObstacle: {
      platform::GameObject* o = obstaclePools[std::size_t(source.pool)]->GetInstance();
      if (!o) return;
      o->transform().SetPosition(p.pos);
      if (auto* obstacleManager = o->GetComponent<ObstacleManager>()) {
        obstacleManager->type = static_cast<std::uint8_t>(p.value & 0xFF);
        obstacleManager->Move();
      }
      return;
    }
  }
}
