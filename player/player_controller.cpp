#include "player/player_controller.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "combat/assist_manager.h"
#include "combat/ball_manager.h"
#include "combat/boss_manager.h"
#include "combat/fire_balls.h"
#include "core/game_port.h"
#include "core/scene_contract.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/invariant.h"
#include "platform/physics.h"
#include "platform/pool.h"
#include "platform/ui.h"
#include "platform/update_scheduler.h"
#include "platform/world.h"

namespace {

using platform::Vec2;
using platform::Vec3;

// Low behind the character, looking up a little: the character in the lower part of the screen,
// the giant boss above it.
constexpr Vec3 kCameraBossPosition{1.1f, 2.6f, -7.2f};
constexpr Vec3 kCameraBossEuler{-2.0f, -3.0f, 0};
constexpr float kCameraGlide = 2.5f;
constexpr float kApproachTime = 1.5f;
constexpr Vec3 kHandFlameOffset{0, 0.2f, 0};

// Label anchored position by form; form 0 sits at 1.2, not 12.
constexpr Vec2 kLabelPosition[5] = {{0, 1.2f}, {0, 40}, {0, 60}, {0, 80}, {0, 120}};

constexpr float kRateBest = 0.01f, kRateWorst = 1.5f;
constexpr float kSpeedWorst = 2.0f, kSpeedBest = 10.0f;
constexpr float kDisWorst = 3.0f, kDisBest = 10.0f;

std::uint8_t FormOf(std::uint16_t level) {
  if (level < 10) return 0;
  if (level < 30) return 1;
  if (level < 50) return 2;
  if (level < 100) return 3;
  return 4;
}

// A bound is applied only by a step that moves towards it: the test comes first, then the clamp.
void StepDown(float& value, float by, float bound) {
  if (value > bound) value = std::max(value - by, bound);
}
void StepUp(float& value, float by, float bound) {
  if (value < bound) value = std::min(value + by, bound);
}

// The one step of the shot parameters, for gates and form changes alike: better lowers the rate
// and raises speed and range, worse the opposite, each within its bound. An amount of 0 leaves
// its parameter as it is.
void StepShot(Shot& shot, bool better, float rateBy, float speedBy, float disBy) {
  if (better) {
    StepDown(shot.fireRate, rateBy, kRateBest);
    StepUp(shot.fireSpeed, speedBy, kSpeedBest);
    StepUp(shot.fireDis, disBy, kDisBest);
  } else {
    StepUp(shot.fireRate, rateBy, kRateWorst);
    StepDown(shot.fireSpeed, speedBy, kSpeedWorst);
    StepDown(shot.fireDis, disBy, kDisWorst);
  }
}

platform::ParticleEffect* EffectOn(platform::Transform* t) {
  return t ? t->gameObject().GetComponent<platform::ParticleEffect>() : nullptr;
}

}  // namespace

void EmissionRateSetter::SetRate(float rate) {
  if (effect_) effect_->emissionRate = rate;
}

// ---- life cycle -------------------------------------------------------------------------

void PlayerController::OnEnabled() {
  world().scheduler().AddUpdate(UpdateCallback::Of<&PlayerController::FrameUpdate>(this));
}

void PlayerController::OnDisabled() {
  world().scheduler().RemoveUpdate(UpdateCallback::Of<&PlayerController::FrameUpdate>(this));
}

void PlayerController::OnDestroyed() {
  world().scheduler().RemoveUpdate(UpdateCallback::Of<&PlayerController::FrameUpdate>(this));
}

void PlayerController::OnSceneStart() {
  BLAZE_ASSERT(lvNum && stage && avatar && assist && fx && tapShoot && fxHandR && fxHandL && fxLvUp && lvDown,
               "are the player's label, stage, avatar, assist, fx, tapShoot, effects and lvDown set in the scene?");
  BLAZE_ASSERT(fireBalls && gameManager && Boss, "are the player's fireBalls, gameManager and Boss set in the scene?");
  BLAZE_ASSERT(anim.size() == 5 && shotPoint.size() == 5,
               "does the scene give the player five models and launch points?");
  platform::Camera* camera = scene().mainCamera();
  BLAZE_ASSERT(camera != nullptr, "does the scene have a main camera?");
  cameraTransform = &camera->transform();
  BLAZE_ASSERT(lvNum->transform().parent() != nullptr, "does the player's label sit under its canvas?");
  levelCanvas = lvNum->transform().parent()->gameObject().GetComponent<platform::Canvas>();
  BLAZE_ASSERT(levelCanvas != nullptr, "does the player's label sit under its canvas?");
  body_ = GetComponent<platform::Rigidbody>();
  BLAZE_ASSERT(body_ != nullptr, "does the player carry its rigid body?");
}

platform::Transform& PlayerController::Model(std::uint8_t form) const {
  BLAZE_ASSERT(form < anim.size() && anim[form], "does the scene give the player an animated model for every form?");
  return anim[form]->transform();
}

// ---- run and steering -------------------------------------------------------------------

void PlayerController::FrameUpdate() {
  platform::Input& input = world().input();
  // The debugging pause works whatever the state, so it comes before the control test.
  if (input.KeyDown('a')) world().host().RequestDebugPause();
  if (!isControl) return;

  if (isRush) {
    // Boss phase: one throw per press; holding and releasing do nothing.
    if (input.pointerPressed()) BossThrow();
    return;
  }

  const Vec2 pointer = input.pointerPosition();
  if (input.pointerPressed()) {
    // The press frame only takes the pointer's place: no steering, no running, no shot.
    lastPointer = Vec3(pointer.x, pointer.y, 0);
  } else if (input.pointerHeld()) {
    const float dt = world().deltaTime();
    fireTimer += dt;
    pointerDelta = Vec3(pointer.x, pointer.y, 0) - lastPointer;
    lastPointer = Vec3(pointer.x, pointer.y, 0);
    moveStep = Vec3(pointerDelta.x / float(input.screenWidth()) * kSteeringGain, 0, 0) * dt;
    steerTarget = transform().position() + moveStep;
    steerTarget.x = std::clamp(steerTarget.x, -kSideLimit, kSideLimit);
    // The character stays on the line y = 0, z = 0.
    transform().SetPosition(Vec3(steerTarget.x, 0, 0));
    // The track runs towards the character, except while a knock-back pushes it back.
    if (!isKnockedBack) stage->Translate(transform().forward() * dt * -kRunSpeed);
    SetRunAnimation(true);
    if (fireTimer >= fireRate) {
      // Reset, not reduced by fireRate.
      fireTimer = 0;
      Volley();
    }
  } else if (input.pointerReleased()) {
    SetRunAnimation(false);
  }
}

void PlayerController::SetRunAnimation(bool run) {
  platform::Animator* model = anim[type];
  if (run) {
    if (isRunning) return;
    model->SetTrigger(anim_param::kIsRun);
    model->SetBool(anim_param::kIsIdle, false);
    isRunning = true;
  } else {
    model->Play(anim_state::kIdle);
    model->SetBool(anim_param::kIsIdle, true);
    isRunning = false;
  }
}

void PlayerController::SetControl(bool on) {
  isControl = on;
  // Hiding the pools' object disables the pools, which retires every fireball they hold.
  fireBalls->Show(on);
}

void PlayerController::StartPlayer() { isControl = true; }

void PlayerController::PlayerControlInitialized() {
  platform::Tweens& tweens = world().tweens();
  // 1. Stop this class's tweens where they are.
  tweens.KillById(kTweenId);
  // 2. Back to the origin, upright.
  transform().SetPosition(Vec3(0, 0, 0));
  transform().SetRotation(platform::Quat(1, 0, 0, 0));
  // 3. Complete the label and indicator tweens, so that the indicator goes back to its place.
  for (platform::Tween* t : {&punchTween, &lvDownJumpTween, &lvDownFadeTween})
    if (t->IsActive()) t->Complete();
  // 4. Assistants off.
  for (std::size_t i = 0; i < child_slot::kAssistSlots; ++i)
    if (platform::Transform* slot = assist->GetChild(i); slot && slot->gameObject().activeSelf())
      slot->gameObject().SetActive(false);
  // 5. Hand flames back to their parking place.
  if (fxHandL->IsPlaying()) {
    SetHandFlame(false, nullptr, fxHandL);
    SetHandFlame(false, nullptr, fxHandR);
  }
  // 6. The form-0 model back under the character.
  if (type != 0) {
    Model(type).SetParent(avatar);
    Model(0).SetParent(&transform());
  }
  // 7.
  if (fxLvUp->transform().parent() == &transform()) fxLvUp->transform().SetParent(fx);
  // 8. The label's form-0 place.
  if (powerLevel > 9)
    if (auto* rect = lvNum->GetComponent<platform::UiRect>()) rect->anchoredPosition = kLabelPosition[0];
  // 9.
  anim[0]->Play(anim_state::kIdle);
  // 10. A body thrown by BonusFail becomes kinematic again.
  if (body_->useGravity()) {
    body_->SetKinematic(true);
    body_->SetUseGravity(false);
  }
  // 11.-13. The shot back at its starting values (form 0, the parameters, the flags), and the state.
  static_cast<Shot&>(*this) = Shot{};
  powerLevel = 1;
  lvNum->SetText("Lv.1");
  fireTimer = 0;
  isRunning = rushLeftNext = isKnockedBack = false;
  isGoal = false;
  moveStep = steerTarget = Vec3(0, 0, 0);
  // 14. Camera at rest.
  cameraTransform->SetPosition(kCameraRestPosition);
  cameraTransform->SetLocalEulerAngles(kCameraRestEuler);
  // 15.
  Model(0).SetPosition(Vec3(0, 0, 0));
  // 16. The assistant slots stand behind, one on each side, the side drawn at random.
  const float s = world().random().Value() < 0.5f ? -0.5f : 0.5f;
  if (platform::Transform* slot = assist->GetChild(0)) slot->SetLocalPosition(Vec3(s, 0, -0.5f));
  if (platform::Transform* slot = assist->GetChild(1)) slot->SetLocalPosition(Vec3(-s, 0, -0.5f));
  // 17.
  levelCanvas->SetEnabled(true);
  // 18. Pulse the form-0 flame.
  platform::Transform* flame = Model(0).GetChild(child_slot::kFormFlame);
  PulseEmission(EffectOn(flame), 20);
  PulseEmission(EffectOn(flame ? flame->GetChild(child_slot::kFlameInner) : nullptr), 20);
}

// ---- power level and pickups ------------------------------------------------------------

void PlayerController::LevelUp(std::uint16_t amount) {
  powerLevel = std::uint16_t(powerLevel + amount);  // wraps: StepForm moves down this way
  if (punchTween.IsActive()) punchTween.Complete();
  punchTween = world().tweens().PunchScale(lvNum->transform(), Vec3(1, 1.2f, 1), 0.1f, 3, 1.0f);
  RefreshLevel();
}

void PlayerController::LevelDown() {
  platform::Tweens& tweens = world().tweens();
  gameManager->PlaySE02(Se02Cue::kPowerLost);
  gameManager->Vibrate(GamePort::kKnockBackVibration);
  isKnockedBack = true;
  powerLevel = powerLevel > 10 ? std::uint16_t(powerLevel - 10) : std::uint16_t(1);
  // The level-loss indicator jumps aside and blinks.
  if (lvDownJumpTween.IsActive()) {
    lvDownJumpTween.Kill();
    lvDownFadeTween.Kill();
  }
  const float x = float(world().random().RangeInt(-100, 100));
  lvDownJumpTween =
      tweens.JumpLocal(lvDown->transform(), Vec3(x, 0, 0), 50, 1, 2.0f).OnComplete([this] { ResetLvDown(); });
  // Towards 2, not 1: above 1 shows as full, and the yoyo brings it back after 1 s.
  lvDownFadeTween = tweens.Fade(*lvDown, 2.0f, 0.5f).SetLoops(2, platform::LoopType::Yoyo);
  // Knock-back: the track is pushed out and back while the run holds it still.
  tweens.MoveLocalZ(*stage, stage->position().z + 0.5f, 0.5f)
      .SetLoops(2, platform::LoopType::Yoyo)
      .SetId(kTweenId)
      .OnComplete([this] { EndKnockback(); });
  RefreshLevel();
}

void PlayerController::ResetLvDown() { lvDown->transform().SetLocalPosition(Vec3(0, 0, 0)); }

void PlayerController::EndKnockback() { isKnockedBack = false; }

void PlayerController::ParkLevelUpEffect() { fxLvUp->transform().SetParent(fx); }

void PlayerController::RefreshLevel() {
  platform::Tweens& tweens = world().tweens();
  const std::uint8_t old = type;
  char text[16];
  std::snprintf(text, sizeof text, "Lv.%u", unsigned(powerLevel));
  lvNum->SetText(text);  // short enough to stay in the string's own buffer
  type = FormOf(powerLevel);
  if (type == old) return;

  if (auto* rect = lvNum->GetComponent<platform::UiRect>()) rect->anchoredPosition = kLabelPosition[type];
  // Swap the models, both keeping their world placement.
  platform::Transform& model = Model(type);
  Model(old).SetParent(avatar);
  model.SetParent(&transform());
  model.SetLocalPosition(Vec3(0, 0, 0));
  // Spin in, then back to the run or idle state one frame later.
  anim[type]->Play(anim_state::kSpin);
  StartRoutine(RestoreRunAnimation());
  tweens.PunchScale(model, Vec3(1, 1, 1), 0.3f, 1, 0.1f).SetId(kTweenId);
  tweens.RotateLocalBy(model, Vec3(0, -360, 0), 0.3f, platform::RotateMode::FastBeyond360).SetId(kTweenId);

  platform::Transform* flame = model.GetChild(child_slot::kFormFlame);
  platform::ParticleEffect* flameFx = EffectOn(flame);
  platform::ParticleEffect* innerFx = EffectOn(flame ? flame->GetChild(child_slot::kFlameInner) : nullptr);
  // One step of the shot parameters however many forms were passed.
  const bool up = type > old;
  if (up) {
    gameManager->PlaySE01(Se01Cue::kFormGained);
    gameManager->PlaySE02(Se02Cue::kFormGained);
    PulseEmission(flameFx, 500);
    PulseEmission(innerFx, 500);
  } else {
    gameManager->PlaySE01(Se01Cue::kFormLost);
    PulseEmission(flameFx, 0);
    PulseEmission(innerFx, 0);
  }
  StepShot(*this, up, 0.05f, 1.0f, 1.0f);
  if (up) {
    fxLvUp->transform().SetParent(&transform());
    fxLvUp->transform().SetLocalPosition(Vec3(0, 0, 0));
    fxLvUp->Play();
    tweens.DelayedCall(
        1.0f, [this] { ParkLevelUpEffect(); }, true);
  }
}

platform::Routine PlayerController::RestoreRunAnimation() {
  co_await platform::NextFrame{};
  SetRunAnimation(world().input().pointerPressed());
}

void PlayerController::PulseEmission(platform::ParticleEffect* effect, std::int32_t rate) {
  if (!effect) return;
  EmissionRateSetter setter(effect);
  const float r0 = effect->emissionRate;
  effect->Emit(int(r0));  // a burst first, truncated towards zero
  world()
      .tweens()
      .Float(r0, float(rate), 0.5f, [setter](float v) mutable { setter.SetRate(v); })
      .SetLoops(2, platform::LoopType::Yoyo)
      .SetId(kTweenId);
}

void PlayerController::StepForm(bool up) {
  std::uint16_t target;
  if (powerLevel < 10) target = up ? 10 : 1;
  else if (powerLevel < 30) target = up ? 30 : 9;
  else if (powerLevel < 50) target = up ? 50 : 29;
  else if (powerLevel < 100) target = up ? 100 : 49;
  else target = up ? std::uint16_t(powerLevel + 100) : 99;
  // The difference modulo 65536: adding it moves the level down as well as up.
  LevelUp(std::uint16_t(target - powerLevel));
}

void PlayerController::RetuneBalls(Pool& pool, bool speed) {
  for (const platform::ObjectHandle& h : pool.pooledObjectList) {
    platform::GameObject* o = h.get();
    if (!o || !o->activeSelf()) continue;  // free copies are corrected when launched
    if (auto* ball = o->GetComponent<BallManager>()) {
      if (speed) ball->speed = fireSpeed;
      else ball->dis = fireDis;
    }
  }
}

void PlayerController::OnContact(platform::Collider& other) {
  platform::GameObject& o = other.gameObject();
  if (o.activeSelf() && o.CompareTag(tag::kGate)) {
    HitGate(o);
  } else if (o.activeSelf() && o.CompareTag(tag::kFuel)) {
    gameManager->PlaySE02(Se02Cue::kFuel);
    o.SetActive(false);
    if (std::uint16_t value = 0; gameManager->ReadFuel(o, value)) LevelUp(value);
  } else if (o.activeSelf() && o.CompareTag(tag::kCoin)) {
    o.SetActive(false);
    gameManager->GetCoins(transform().position(), int(o.transform().childCount()) * 10);
  } else if (!isGoal && o.CompareTag(tag::kGoal)) {
    // Whether the goal object is active is not asked.
    Goal();
  }
}

void PlayerController::HitGate(platform::GameObject& gate) {
  const GateReading g = gameManager->ReadGate(gate);
  if (!g.isGate) return;
  const GateType t = g.type;
  const float v = float(g.value);
  // The gates up to the triple shot go; form gates (and a type beyond them) stay visible after
  // the character passed them.
  if (t <= GateType::kTriple) gate.SetActive(false);
  switch (t) {
    case GateType::kRateUp:  // "+": faster volleys and fireballs
      gameManager->PlaySE02(Se02Cue::kPlusGate);
      StepShot(*this, true, v * 0.01f, v * 0.1f, 0);
      break;
    case GateType::kRangeUp:  // "+": longer range
      gameManager->PlaySE02(Se02Cue::kPlusGate);
      StepShot(*this, true, 0, 0, v);
      break;
    case GateType::kRateDown:  // "-": slower volleys and fireballs
      gameManager->PlaySE01(Se01Cue::kMinusGate);
      StepShot(*this, false, v * 0.01f, v * 0.1f, 0);
      break;
    case GateType::kRangeDown:  // "-": shorter range
      gameManager->PlaySE01(Se01Cue::kMinusGate);
      StepShot(*this, false, 0, 0, v);
      break;
    case GateType::kAssist: {  // an assistant joins; with both shown nothing changes
      gameManager->PlaySE02(Se02Cue::kPlusGate);
      platform::Transform* slot0 = assist->GetChild(0);
      platform::Transform* slot = slot0 && slot0->gameObject().activeSelf() ? assist->GetChild(1) : slot0;
      if (slot) slot->gameObject().SetActive(true);
      break;
    }
    case GateType::kTriple:
      gameManager->PlaySE02(Se02Cue::kPlusGate);
      isTriple = true;
      break;
    case GateType::kFormUp:
      StepForm(true);  // the form change plays its own sounds
      break;
    case GateType::kFormDown:
      gameManager->PlaySE02(Se02Cue::kFormDownGate);
      StepForm(false);
      break;
    default: return;
  }
  const bool rate = t == GateType::kRateUp || t == GateType::kRateDown;
  if (rate || t == GateType::kRangeUp || t == GateType::kRangeDown) {
    // Fireballs in flight take the new speed or range at once.
    const bool speed = rate;
    const std::size_t pools = isTriple ? 3 : 1;
    for (std::size_t i = 0; i < pools; ++i) RetuneBalls(fireBalls->pool(i), speed);
  }
}

// ---- shooting and the bonus stage -------------------------------------------------------

void PlayerController::Volley() {
  // A pool that hands out nothing skips that one fireball.
  // The run pool, then the triple shot's two sides.
  const std::size_t count = isTriple ? 3 : 1;
  for (std::size_t i = 0; i < count; ++i)
    if (platform::GameObject* ball = fireBalls->pool(i).GetInstance()) LaunchBall(ball->transform());
}

void PlayerController::LaunchBall(platform::Transform& ball) { LaunchBall(ball, *shotPoint[type], lastBall); }

void PlayerController::BossThrow() {
  platform::Animator* model = anim[type];
  if (rushLeftNext) {
    model->SetTrigger(anim_param::kIsRushL);
    rushLeftNext = false;
  } else {
    model->SetTrigger(anim_param::kIsRushR);
    rushLeftNext = true;
  }
  Pool& pool = fireBalls->pool(type > 2 ? fireball_pool::kBossLargeForms : fireball_pool::kBossSmallForms);
  if (platform::GameObject* ball = pool.GetInstance()) ThrowAtBoss(ball->transform());
}

void PlayerController::ThrowAtBoss(platform::Transform& ball) {
  gameManager->PlayThrow();
  ball.SetPosition(shotPoint[type]->position());
  ScaleBall(ball, true);
  if (auto* b = ball.gameObject().GetComponent<BallManager>()) b->target = Boss->target;
}

void PlayerController::Goal() {
  platform::Tweens& tweens = world().tweens();
  isGoal = true;
  isRush = true;
  SetControl(false);
  // Track to the arena, character to the middle; the boss phase begins when the character is there.
  tweens.MoveLocalZ(*stage, 0, kApproachTime).SetEase(platform::Ease::InOutQuad).SetId(kTweenId);
  tweens.MoveLocalX(transform(), 0, kApproachTime)
      .SetEase(platform::Ease::InOutQuad)
      .SetId(kTweenId)
      .OnComplete([this] { BeginBossPhase(); });
  // The camera keeps gliding during the fight.
  tweens.Move(*cameraTransform, kCameraBossPosition, kCameraGlide).SetId(kTweenId);
  tweens.Rotate(*cameraTransform, kCameraBossEuler, kCameraGlide, platform::RotateMode::Fast).SetId(kTweenId);
  // Which hand is found first decides which flame goes where.
  const std::vector<platform::GameObject*>& hands = scene().FindAllWithTag(tag::kHand);
  if (hands.size() > 0) SetHandFlame(true, &hands[0]->transform(), fxHandL);
  if (hands.size() > 1) SetHandFlame(true, &hands[1]->transform(), fxHandR);
  levelCanvas->SetEnabled(false);
  tapShoot->gameObject().SetActive(true);
  punchTween = tweens.PunchScale(*tapShoot, Vec3(0.2f, 0.2f, 0.2f), 1.0f, 1, 0.1f).SetLoops(-1);
}

void PlayerController::SetHandFlame(bool attach, platform::Transform* parent, platform::ParticleEffect* flame) {
  platform::Transform& t = flame->transform();
  if (attach) {
    t.SetParent(parent, true);
    t.SetLocalRotation(platform::Quat(1, 0, 0, 0));
    t.SetLocalPosition(kHandFlameOffset);
    flame->Play();
  } else {
    t.SetParent(fx);
    flame->Pause();
    flame->Clear();
  }
}

void PlayerController::BeginBossPhase() {
  anim[type]->Play(anim_state::kIdle);
  SetControl(true);
  Boss->Attack();
}

void PlayerController::HideTapShoot() {
  punchTween.Kill();
  tapShoot->gameObject().SetActive(false);
  tapShoot->SetLocalScale(Vec3(1, 1, 0));
}

void PlayerController::BonusComplete() {
  SetControl(false);
  HideTapShoot();
  anim[type]->SetTrigger(anim_param::kIsWin);
  for (std::size_t i = 0; i < child_slot::kAssistSlots; ++i)
    if (platform::Transform* slot = assist->GetChild(i); slot && slot->gameObject().activeSelf())
      if (auto* a = slot->gameObject().GetComponent<AssistManager>()) a->AssistIdle();
  // No tween id: the reset does not cancel the result.
  world().tweens().DelayedCall(
      1.0f, [this] { gameManager->LevelComplete(); }, true);
}

void PlayerController::BonusFail() {
  SetControl(false);
  HideTapShoot();
  anim[type]->SetTrigger(anim_param::kIsDeath);
  // The character is thrown up and backwards; the reset makes the body kinematic again.
  body_->SetKinematic(false);
  body_->SetUseGravity(true);
  body_->AddExplosionForce(8.0f, Vec3(0, 0, 1), 3.0f, 2.0f);  // an impulse
  world().tweens().DelayedCall(
      3.0f, [this] { gameManager->LevelFail(); }, true);
}
