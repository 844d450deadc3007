// PlayerController: the character (tag::kPlayer). Turns the primary pointer into running and
// steering, holds the power level, the form and the shot parameters, shoots fireballs, and plays
// the goal and the boss phase. Its per-frame work runs through the UpdateScheduler. Its shot (the
// parameters, the form and the flags the assistants shoot by) is the Shot it derives from; it
// calls the game flow and the sound through the GamePort.
#pragma once

#include <cstdint>
#include <vector>

#include "combat/shot.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace platform {
class Animator;
class Canvas;
class Collider;
class FadingGroup;
class ParticleEffect;
class Rigidbody;
class Text;
}  // namespace platform

class BallManager;
class BossManager;
class FireBalls;
class GamePort;
class Pool;

// Holds one particle effect's emission settings; the emission pulse's tween sets its rate over
// time through it on every step.
class EmissionRateSetter {
 public:
  explicit EmissionRateSetter(platform::ParticleEffect* effect) : effect_(effect) {}
  void SetRate(float rate);

 private:
  platform::ParticleEffect* effect_;
};

class PlayerController : public platform::Component, public Shot {
 public:
  static constexpr float kSteeringGain = 200.0f;
  static constexpr float kRunSpeed = 3.0f;
  static constexpr int kTweenId = 10;

  // ---- scene references ----
  platform::Text* lvNum = nullptr;        // "Lv." label; its parent carries levelCanvas
  platform::Transform* stage = nullptr;   // the track root
  platform::Transform* avatar = nullptr;  // keeps the models of the forms not in use
  platform::Transform* assist = nullptr;  // parent of the two assistant slots
  platform::Transform* fx = nullptr;      // parking parent of fxLvUp, fxHandL, fxHandR
  platform::Transform* tapShoot = nullptr;
  platform::ParticleEffect* fxHandR = nullptr;
  platform::ParticleEffect* fxHandL = nullptr;
  platform::ParticleEffect* fxLvUp = nullptr;
  std::vector<platform::Animator*> anim;        // one model per form; the animator on its root
  std::vector<platform::Transform*> shotPoint;  // one launch point per form
  platform::FadingGroup* lvDown = nullptr;      // the level-loss indicator
  FireBalls* fireBalls = nullptr;               // the five fireball pools, in fireball_pool order
  GamePort* gameManager = nullptr;              // the game flow (GameManager) and its peers
  BossManager* Boss = nullptr;

  // ---- public state (the shot's fields come from Shot) ----
  std::uint16_t powerLevel = 1;  // shown as "Lv."
  float fireTimer = 0;           // held time since the last volley
  bool isRunning = false;
  bool rushLeftNext = false;
  bool isKnockedBack = false;
  platform::Tween punchTween;
  platform::Tween lvDownJumpTween;
  platform::Tween lvDownFadeTween;
  platform::Transform* cameraTransform = nullptr;
  platform::Canvas* levelCanvas = nullptr;
  platform::Vec3 lastPointer{0, 0, 0};
  platform::Vec3 moveStep{0, 0, 0};
  platform::Vec3 pointerDelta{0, 0, 0};
  platform::Vec3 steerTarget{0, 0, 0};
  bool isGoal = false;
  platform::Handle<BallManager> lastBall;  // a handle: the pool may destroy its copies

  // ---- operations other components call ----
  void StartPlayer();
  void PlayerControlInitialized();
  void LevelUp(std::uint16_t amount);
  void LevelDown();
  void BonusComplete();
  void BonusFail();

  // Once per frame through the UpdateScheduler.
  void FrameUpdate();
  void OnContact(platform::Collider& other) override;

  // The shot's rules, shared with the assistants.
  using Shot::LaunchBall;

 protected:
  void OnSceneStart() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  // Run and steering.
  void SetRunAnimation(bool run);
  void SetControl(bool on);
  // Power level and pickups.
  void RefreshLevel();
  void StepForm(bool up);
  void PulseEmission(platform::ParticleEffect* effect, std::int32_t rate);
  void RetuneBalls(Pool& pool, bool speed);
  void HitGate(platform::GameObject& gate);
  platform::Routine RestoreRunAnimation();
  void ParkLevelUpEffect();
  void ResetLvDown();
  void EndKnockback();
  // Shooting and the bonus stage.
  void Volley();
  void BossThrow();
  void LaunchBall(platform::Transform& ball);
  void ThrowAtBoss(platform::Transform& ball);
  void Goal();
  void SetHandFlame(bool attach, platform::Transform* parent, platform::ParticleEffect* flame);
  void HideTapShoot();
  void BeginBossPhase();

  // The model of a form (the animator's object).
  platform::Transform& Model(std::uint8_t form) const;
  platform::Rigidbody* body_ = nullptr;  // the character's own body, thrown by BonusFail
};
