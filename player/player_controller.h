// PlayerController: the character (tag::kPlayer). Turns the primary pointer into running and
// steering, holds the power level, the form and the shot parameters, shoots fireballs, and plays
// the goal and the boss phase. Its per-frame work runs through the UpdateScheduler.
#pragma once

#include <cstdint>
#include <vector>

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
class GameManager;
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

class PlayerController : public platform::Component {
 public:
  static constexpr float kSteeringGain = 200.0f;
  static constexpr float kRunSpeed = 3.0f;
  static constexpr int kTweenId = 10;
  // Run and boss-phase fireball scale by form; the boss-phase scale of forms 3 and 4 is smaller.
  static constexpr float kRunBallScale[5] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
  static constexpr float kRushBallScale[5] = {0.5f, 0.6f, 0.7f, 0.4f, 0.5f};

  // ---- scene references ----
  platform::Text* lvNum = nullptr;       // "Lv." label; its parent carries levelCanvas
  platform::Transform* stage = nullptr;  // the track root
  platform::Transform* avatar = nullptr; // keeps the models of the forms not in use
  platform::Transform* assist = nullptr; // parent of the two assistant slots
  platform::Transform* fx = nullptr;     // parking parent of fxLvUp, fxHandL, fxHandR
  platform::Transform* tapShoot = nullptr;
  platform::ParticleEffect* fxHandR = nullptr;
  platform::ParticleEffect* fxHandL = nullptr;
  platform::ParticleEffect* fxLvUp = nullptr;
  std::vector<platform::Animator*> anim;          // one model per form; the animator on its root
  std::vector<platform::Transform*> shotPoint;    // one launch point per form
  platform::FadingGroup* lvDown = nullptr;        // the level-loss indicator
  platform::GameObject* fireBall = nullptr;       // carries the five fireball pools

  // ---- public state ----
  std::vector<Pool*> fireBalls;  // the five pools of `fireBall`, in fireball_pool order
  float fireRate = 0.3f;         // seconds between volleys, [0.01, 1.5]
  float fireSpeed = 5.0f;        // straight fireball speed, [2, 10]
  float fireDis = 5.0f;          // straight fireball range (retire z), [3, 10]
  std::uint8_t type = 0;         // the form, 0 to 4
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
  bool isControl = false;
  bool isRush = false;
  bool isTriple = false;
  bool isGoal = false;
  platform::Handle<BallManager> lastBall;  // a handle: the pool may destroy its copies
  GameManager* gameManager = nullptr;
  BossManager* Boss = nullptr;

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

  // Shared with the assistants, which shoot by the player's rules.
  // Sizes a fireball for the current form (rush: boss phase); writes only on a change of scale.
  void ScaleBall(platform::Transform& ball, bool rush);
  // Places a run fireball at `from`, sizes it and corrects its range, else its speed, to the
  // player's; `remembered` receives its BallManager.
  void LaunchBall(platform::Transform& ball, const platform::Transform& from, platform::Handle<BallManager>& remembered);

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
  void RetuneBalls(Pool* pool, bool speed);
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
