// FeedbackDisplay: the short effects that answer what just happened in play. Numbers pop up by
// the character when its power, fire rate or range changes; coins fly from a pickup to the coin
// counter; props a fireball hits flash white; the camera shakes on a knock-back; a burst marks
// each pickup; the win panel throws confetti and counts up the coins of the level; the boss goes
// apart where it stands, its pieces falling to the ground, in a large explosion at its body, a
// slow-motion beat of its effects and a heavy shake, all from the frame of the last hit.
//
// Pop-ups have the lowest rank of the labels: they slide down out of the way of the gates ahead
// and of the character's level label, a change of the same kind while one still shows adds to it
// (so "+5 RATE" and "-5 RATE" never stack), and a dark rim keeps them readable on any gate.
//
// Like SceneDisplay it runs after every update of the frame and only changes looks: it watches
// the game's state, and hears of the one event that leaves no state behind (a fireball hitting a
// prop) through GameManager's prop-hit listener. Everything it shows is made once, at build time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "flow/game_manager.h"
#include "platform/math.h"
#include "platform/scene.h"

class BossManager;
class PlayerController;
class PlayerSetting;

namespace platform {
class Canvas;
class FadingGroup;
class MeshRenderer;
class ParticleEffect;
class Text;
class UiImage;
class UiRect;
}  // namespace platform

namespace app {

class FeedbackDisplay : public platform::Component, public PropHitListener {
 public:
  static constexpr int kPopUps = 6;
  static constexpr int kFlyingCoins = 10;
  static constexpr int kCoinsPerPickup = 5;
  static constexpr int kConfetti = 96;
  static constexpr int kDebris = 40;  // pieces the boss breaks into, one per mesh at most
  static constexpr int kFlashes = 12;
  static constexpr int kFlashMeshes = 32;  // parts of one prop that flash; more stay as they are
  static constexpr int kBursts = 4;

  static constexpr float kPopUpTime = 0.9f;    // seconds a number shows
  static constexpr float kPopUpRise = 150.0f;  // UI units it rises meanwhile
  static constexpr float kCoinFlyTime = 0.55f;
  static constexpr float kCoinStagger = 0.06f;
  static constexpr float kBumpTime = 0.2f;
  static constexpr float kFlashTime = 0.1f;
  static constexpr float kShakeTime = 0.3f;
  static constexpr float kShakeAmplitude = 0.18f;  // world units
  static constexpr float kBossShakeTime = 0.9f;
  static constexpr float kBossShakeAmplitude = 0.45f;
  static constexpr float kSlowBeat = 0.6f;  // seconds of slow motion, then as long back to speed
  static constexpr float kSlowSpeed = 0.2f;
  static constexpr float kConfettiTime = 2.6f;
  static constexpr float kCountUpTime = 0.8f;
  static constexpr float kPopUpMerge = 0.55f;  // seconds a pop-up takes further changes of its kind
  static constexpr float kDebrisGravity = 30.0f;
  static constexpr float kDebrisTime = 5.0f;               // seconds the pieces lie before they go
  static constexpr std::int32_t kAfterUpdateOrder = 9000;  // with SceneDisplay, after the game

  // What it watches (any may be null; that part then shows nothing).
  const PlayerController* player = nullptr;
  const PlayerSetting* setting = nullptr;
  const BossManager* boss = nullptr;
  const platform::Canvas* title = nullptr;        // on while no run is under way
  platform::GameObject* completePanel = nullptr;  // the count of earned coins goes on it
  platform::Transform* camera = nullptr;          // the shakes' camera
  platform::UiRect* coinTarget = nullptr;         // where flying coins land (the coin icon)
  platform::Transform* coinCounter = nullptr;     // bumps with the icon when coins land
  // What pop-ups keep clear of: the gates ahead (gate containers, or gates), the labels of the
  // props under the containers in labelledProps (stands and fuel), and the character's label.
  std::vector<const platform::Transform*> gates;
  std::vector<const platform::Transform*> labelledProps;
  const platform::UiRect* runnerLabel = nullptr;
  // The boss's meshes, copied into the falling pieces at its defeat.
  std::vector<const platform::MeshRenderer*> bossMeshes;

  // The colours of the numbers and bursts: the game's own.
  struct Palette {
    platform::Vec3 good{0.25f, 0.85f, 0.35f};
    platform::Vec3 bad{0.9f, 0.25f, 0.25f};
    platform::Vec3 range{0.3f, 0.55f, 0.95f};
    platform::Vec3 triple{0.95f, 0.55f, 0.15f};
    platform::Vec3 gold{1.0f, 0.8f, 0.2f};
  } palette;

  // Builds the pooled pop-ups, coins, confetti and effects under this component's object, and
  // the count of earned coins on the win panel (when completePanel is set).
  void MakeLooks(platform::Scene& scene);

  void OnPropHit(platform::GameObject& prop) override;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  struct PopUp {
    platform::GameObject* object = nullptr;
    platform::UiRect* rect = nullptr;
    platform::Text* text = nullptr;
    platform::FadingGroup* fade = nullptr;
    platform::Vec2 from{0, 0};
    float age = 0;
    float drop = 0;  // UI units it has slid down out of the way
    int kind = -1;   // 0 power, 1 fire rate, 2 range; -1 a pop-up that never merges
    long value = 0;
  };
  struct Piece {
    platform::GameObject* object = nullptr;
    platform::MeshRenderer* mesh = nullptr;
    platform::Vec3 velocity{0, 0, 0}, axis{0, 1, 0};
    float spin = 0, rest = 0;  // degrees a second; the height of its centre when it lies
  };
  struct Coin {
    platform::GameObject* object = nullptr;
    platform::UiRect* rect = nullptr;
    platform::Vec2 from{0, 0}, bend{0, 0};
    float age = 0;  // below 0: waiting for its turn
    bool flying = false;
  };
  struct Confetto {
    platform::GameObject* object = nullptr;
    platform::UiRect* rect = nullptr;
    platform::UiImage* image = nullptr;
    platform::Vec2 position{0, 0}, velocity{0, 0};
    float width = 0, height = 0, spin = 0, phase = 0;
  };
  struct Flash {
    platform::ObjectHandle prop;
    std::array<platform::Handle<platform::MeshRenderer>, kFlashMeshes> meshes{};
    std::array<platform::Vec3, kFlashMeshes> base{};
    int count = 0;
    float left = 0;
  };

  void AfterUpdate();
  platform::Vec2 coinTargetPosition() const;  // where flying coins land, UI units from the centre
  float NextRandom();                         // in [0, 1), a sequence of its own: the game's is never drawn from
  // The character's place on the screen, UI units from the centre, with a height above its feet.
  platform::Vec2 ScreenPointOf(platform::Vec3 world) const;
  void WatchPlayer();
  void WatchCoins();
  void WatchKnockBack();
  void WatchBoss();
  void WatchWin();
  void ShowPopUp(const char* text, platform::Vec3 color, int kind = -1, long value = 0);
  void ShowChange(int kind, long change);
  void BreakBoss();
  void AnimateDebris(float dt);
  // The boxes pop-ups keep clear of, UI units from the centre (lo, hi), into blockers_.
  void CollectBlockers();
  static platform::Vec2 PopUpSize(const PopUp& p);
  void Burst(platform::Vec3 color);
  void Shake(float time, float amplitude);
  void AnimatePopUps(float dt);
  void AnimateCoins(float dt);
  void AnimateFlashes(float dt);
  void AnimateShake(float dt);
  void AnimateSlowMotion(float dt);
  void AnimateConfetti(float dt);
  void AnimateCountUp(float dt);
  void EndFlash(Flash& f);
  static void CollectMeshes(platform::Transform& t, Flash& f);

  std::array<PopUp, kPopUps> popUps_{};
  std::array<Coin, kFlyingCoins> coins_{};
  std::array<Confetto, kConfetti> confetti_{};
  std::array<Flash, kFlashes> flashes_{};
  std::array<platform::ParticleEffect*, kBursts> bursts_{};
  std::array<platform::ParticleEffect*, 3> bossBoom_{};
  std::array<Piece, kDebris> debris_{};
  float debrisLeft_ = 0;
  struct Box {
    platform::Vec2 lo, hi;
  };
  std::array<Box, 96> blockers_{};
  int blockerCount_ = 0;
  platform::Transform* popUpLayer_ = nullptr;
  platform::Text* earnedText_ = nullptr;
  int nextPopUp_ = 0, nextBurst_ = 0, nextFlash_ = 0;
  std::uint32_t rng_ = 0x2545F491u;

  // The last state seen.
  bool watching_ = false;  // a run is under way: changes are the player's doing, not a reset
  std::uint16_t power_ = 0;
  float fireRate_ = 0, fireDis_ = 0;
  bool triple_ = false;
  int form_ = -1;
  int allies_ = 0;
  std::int32_t coin_ = 0, levelStartCoin_ = 0;
  bool knockedBack_ = false, defeated_ = false, won_ = false;

  float bump_ = 0;
  platform::Vec3 shakeOffset_{0, 0, 0};
  platform::Vec3 shakeRest_{0, 0, 0};  // the camera's own place under the shake
  platform::Vec3 shakenAt_{0, 0, 0};   // where the shake left it
  bool shaken_ = false;
  float shakeLeft_ = 0, shakeTime_ = 0, shakeAmplitude_ = 0, shakePhase_ = 0;
  float slowLeft_ = 0, effectSpeed_ = 1;
  float confettiLeft_ = 0;
  float countAge_ = -1;
  int earned_ = 0, shownEarned_ = -1;
};

}  // namespace app
