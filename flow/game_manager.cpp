#include "flow/game_manager.h"

#include <climits>
#include <cstdint>
#include <string>

#include "core/scene_contract.h"
#include "flow/audio_manager.h"
#include "flow/player_setting.h"
#include "flow/pub_manager.h"
#include "level/build_level.h"
#include "level/fuel_manager.h"
#include "level/gate_manager.h"
#include "platform/effects.h"
#include "platform/host.h"
#include "platform/invariant.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "player/player_controller.h"

namespace {

constexpr float kHintX = 230.0f;  // the hint hand swings between -230 and 230
constexpr float kHintLegSeconds = 1.2f;
constexpr float kCoinCountSeconds = 1.0f;
constexpr float kFastBlast = 5.0f;  // busy boss-hit effects run this fast

}  // namespace

void GameManager::OnSceneStart() {
  BLAZE_ASSERT(complete && fail && skip && ownCoins && title && finger && PC && AM && vanishAssist,
               "are GameManager's panels, coin text, title, finger, PC, AM and vanishAssist set in the scene?");
  // 1. The saved progress on this object.
  setting = GetComponent<PlayerSetting>();
  BLAZE_ASSERT(setting && GetComponent<PubManager>(), "does the GameController carry PlayerSetting and PubManager?");
  // 2-3. The hint hand swings right, then left, endlessly, each loop from the first step.
  auto& tweens = world().tweens();
  hintSequence = tweens.MakeSequence();
  hintSequence.SetLoops(-1, platform::LoopType::Restart);
  hintSequence.Append(tweens.AnchorX(*finger, kHintX, kHintLegSeconds));
  hintSequence.Append(tweens.AnchorX(*finger, -kHintX, kHintLegSeconds));
}

void GameManager::TapToStart() {
  hintSequence.Pause();  // not killed: the reset restarts it
  title->SetEnabled(false);
  PC->StartPlayer();
}

void GameManager::LevelComplete() {
  AM->PlaySE01(Se01Cue::kComplete);
  // Reported with the level just played, once its end is on disk (off the frame): a kill between
  // the two never leaves a level the log calls played that the next start plays again.
  const std::string played = std::to_string(setting->levelNum);
  complete->SetActive(true);
  setting->SaveLevel();
  GetComponent<PubManager>()->EventCompleteWhenSaved(played, setting->levelSaveCount());
}

void GameManager::LevelFail() {
  const std::string played = std::to_string(setting->levelNum);
  fail->SetActive(true);
  // A failure advances the saved level too.
  setting->SaveLevel();
  GetComponent<PubManager>()->EventFailWhenSaved(played, setting->levelSaveCount());
}

void GameManager::LevelRestart() {
  AM->PlaySE01(Se01Cue::kRestart);
  ResetLevel();
}

void GameManager::LevelSkip() {
  AM->PlaySE01(Se01Cue::kSkip);
  skip->SetActive(false);
  setting->SaveLevel();
  ResetLevel();
}

void GameManager::ResetLevel() {
  // 1. Release what nothing uses any more (not awaited).
  world().host().ReleaseUnusedResources();
  // 2. The player back at the start, waiting.
  PC->PlayerControlInitialized();
  // 3. The title screen on.
  title->SetEnabled(true);
  // 4. The hint from its first step, with its delay.
  hintSequence.Restart();
  // 5. Clear the effects still showing; coin and assistant effects finish on their own.
  ClearPlayingEffects(explosion);
  ClearPlayingEffects(blast);
  ClearPlayingEffects(vanishStand);
  // 6. One panel is hidden: complete if it shows, else fail.
  if (complete->activeSelf()) {
    complete->SetActive(false);
  } else {
    fail->SetActive(false);
  }
  // 7. The skip control off.
  if (skip->activeSelf()) skip->SetActive(false);
  // 8. Lay out the saved level, over several frames, driven by this component.
  auto* builder = GetComponent<BuildLevel>();
  BLAZE_ASSERT(builder != nullptr, "does the GameController carry BuildLevel?");
  StartRoutine(builder->BuildUp(true));
}

void GameManager::ClearPlayingEffects(const std::vector<platform::ParticleEffect*>& set) {
  for (platform::ParticleEffect* effect : set)
    if (effect && effect->IsPlaying()) effect->Clear();
}

void GameManager::PlayFirstIdle(const std::vector<platform::ParticleEffect*>& set, platform::Vec3 p) {
  for (platform::ParticleEffect* effect : set) {
    if (!effect || effect->IsPlaying()) continue;
    effect->transform().SetPosition(p);
    effect->Play();
    return;
  }
}

void GameManager::GetCoins(platform::Vec3 position, int amount) {
  AM->PlaySE02(Se02Cue::kCoin);
  // A counter still running jumps to its end value first.
  if (coinTween.IsActive()) coinTween.Complete();
  // Counts up from the saved total; the end is kept within 32 bits near the coin bound.
  const std::int64_t from = setting->coin;
  std::int64_t to = from + std::int64_t(amount);
  if (to > INT_MAX) to = INT_MAX;
  if (to < INT_MIN) to = INT_MIN;
  coinTween = world().tweens().Counter(*ownCoins, int(from), int(to), kCoinCountSeconds);
  coinTween.SetEase(platform::Ease::Linear);
  // Collected coins are banked at once, so the next counter goes on from the new total and the
  // total survives the level.
  setting->SaveCoin(amount);
  PlayFirstIdle(getCoin, position);
}

void GameManager::ExplosionFireBall(platform::Vec3 position) {
  PlayFirstIdle(explosion, {position.x, position.y, position.z - 0.5f});
}

void GameManager::AttackBoss(platform::Vec3 position) {
  AM->PlayExplosion();
  for (platform::ParticleEffect* effect : blast) {
    if (!effect || effect->IsPlaying()) continue;
    // Taken again: back to normal speed.
    if (effect->simulationSpeed == kFastBlast) effect->simulationSpeed = 1.0f;
    effect->transform().SetPosition(position);
    effect->Play();
    return;
  }
  // Every blast busy: nothing shows for this hit, and the busy ones hurry to free up.
  for (platform::ParticleEffect* effect : blast)
    if (effect && effect->simulationSpeed == 1.0f) effect->simulationSpeed = kFastBlast;
}

void GameManager::VanishStand(platform::Vec3 position) {
  AM->PlaySE01(Se01Cue::kStandVanish);
  PlayFirstIdle(vanishStand, {position.x, position.y + 0.3f, position.z});
}

void GameManager::VanishAsist(platform::Vec3 position) {
  AM->PlaySE02(Se02Cue::kAssistVanish);
  // A single effect: no idle test, it simply moves to the newest place.
  vanishAssist->transform().SetPosition({position.x, position.y + 0.3f, position.z});
  vanishAssist->Play();
}

void GameManager::PlaySE01(Se01Cue cue) { AM->PlaySE01(cue); }
void GameManager::PlaySE02(Se02Cue cue) { AM->PlaySE02(cue); }
void GameManager::PlayAttack() { AM->PlayAttack(); }
void GameManager::PlayThrow() { AM->PlayThrow(); }
void GameManager::BonusComplete() { PC->BonusComplete(); }
void GameManager::BonusFail() { PC->BonusFail(); }

GateReading GameManager::ReadGate(const platform::GameObject& gate) const {
  const auto* g = gate.GetComponent<GateManager>();
  if (!g) return {};
  return {true, g->type, g->value};
}

bool GameManager::ReadFuel(const platform::GameObject& fuel, std::uint16_t& value) const {
  const auto* f = fuel.GetComponent<FuelManager>();
  if (!f) return false;
  value = f->value;
  return true;
}

std::uint16_t GameManager::LevelNum() const { return setting->levelNum; }

void GameManager::EventStart(const std::string& name) { GetComponent<PubManager>()->EventStart(name); }

void GameManager::Vibrate(int milliseconds) {
  if (setting->isMute) return;
  world().host().Vibrate(milliseconds);
}
