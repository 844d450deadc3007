// SceneDisplay: what the screen shows of the game's state without taking part in it: the level
// number and the progress bar to the goal in the HUD, the sound control's state, the title's
// hint and the run's hold hint, and the boss fight: the hit-point bar (shown while the fight
// runs) with its white flash on a hit, the boss's shadow and landing mark, and the camera's
// framing that keeps the boss whole in view below the HUD. It runs after every update of the
// frame and changes nothing but looks: the framing is the camera's display-only turn and zoom,
// which play never reads.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

class BossManager;
class GameManager;
class PlayerController;
class PlayerSetting;

namespace platform {
class Camera;
class MeshRenderer;
class Scene;
class Text;
class UiImage;
class UiRect;
}  // namespace platform

namespace app {

class SceneDisplay : public platform::Component {
 public:
  // The HUD.
  const PlayerSetting* setting = nullptr;
  const platform::Transform* stage = nullptr;  // the track root; its z runs down to 0 at the goal
  platform::Text* levelText = nullptr;
  // While a result panel shows, the number stays at the level just played: the saved level has
  // already moved on to the next one.
  const platform::GameObject* completePanel = nullptr;
  const platform::GameObject* failPanel = nullptr;
  platform::UiRect* progressFill = nullptr;
  float progressWidth = 0;  // the fill's full width, in UI units
  // The sound control: its label and plate say whether sound is on.
  platform::Text* soundText = nullptr;
  platform::UiImage* soundPlate = nullptr;
  // The title's hold hint: the finger (GameManager swings it from side to side; this presses it
  // down and up) and the line of text, which pulses.
  platform::UiRect* finger = nullptr;
  platform::Transform* hint = nullptr;
  // The boss.
  const BossManager* boss = nullptr;
  const PlayerController* player = nullptr;  // whose boss phase shows the bar
  platform::Transform* hpBar = nullptr;      // the bar's frame, with hpFill in it
  platform::Transform* hpFill = nullptr;
  float hpWidth = 0;
  std::vector<platform::MeshRenderer*> bossMeshes;
  // The fight's framing: the boss's box and bar stay inside the view and below the HUD.
  platform::Camera* camera = nullptr;
  float hudBottom = 0;  // UI units below the screen's top edge that the HUD (and the prompt) take
  // The finish arch: behind the character during the fight, between it and the camera.
  std::vector<platform::MeshRenderer*> archMeshes;
  // The run's hold hint: shown after the start tap until the finger holds, and again after a
  // while without holding.
  platform::GameObject* holdHint = nullptr;
  platform::UiRect* holdFinger = nullptr;

  // Builds the boss's shadow and landing mark under this component's object.
  void MakeLooks(platform::Scene& scene);

  // The run's progress to the goal, 0 at the start, 1 at the goal.
  float progress() const { return progress_; }

  static constexpr float kHintPeriod = 1.2f;                     // seconds of one pulse of the hold hint
  static constexpr float kHoldHintWait = 0.8f;                   // seconds without holding before the hint shows again
  static constexpr float kFramingEase = 0.8f;                    // seconds the fight's framing takes to come in
  static constexpr float kFramingZoomIn = 0.7f;                  // the narrowest view, against play's field of view
  static constexpr platform::Vec3 kFramingLift{0, 1.7f, -1.2f};  // the fight's eye, from play's camera
  static constexpr platform::Vec3 kKnockedOutLift{0, 2.6f, -2.6f};  // and more once the crush has thrown the character
  // The boss's box about its feet (world units, its own axes): body, arms raised, horns and bar.
  static constexpr platform::Vec3 kBossBoxLow{-2.9f, 0.0f, -1.2f};
  static constexpr platform::Vec3 kBossBoxHigh{2.9f, 8.4f, 1.2f};
  static constexpr float kFlashTime = 0.08f;               // seconds of white on a hit
  static constexpr float kFlashGap = 0.25f;                // seconds from one flash to the next at the least
  static constexpr std::int32_t kAfterUpdateOrder = 9000;  // after everything that moves the game

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  void AfterUpdate();
  void ShowLevel();
  void ShowProgress();
  void ShowSound();
  void ShowHint();
  void ShowBoss();
  void ShowBossBar();
  void ShowHoldHint();
  void ShowBossMarks();
  void FrameBoss();

  int shownLevel_ = -1;
  int shownMute_ = -1;
  int shownBar_ = -1;
  float startZ_ = 0, lastZ_ = 0;
  float progress_ = 0;
  std::int32_t lastHp_ = 0;
  float flash_ = 0, cooldown_ = 0;
  std::vector<platform::Vec3> baseColors_;
  float released_ = 0;  // seconds of the run without holding
  bool held_ = false;
  bool fight_ = false;  // the last frame was in the fight
  float fightTime_ = 0, downTime_ = 0;
  platform::Vec3 bossSeen_{0, 0, 0};  // where the boss stood last seen (it vanishes at its defeat)
  platform::Transform* shadow_ = nullptr;
  platform::Transform* landing_ = nullptr;
};

}  // namespace app
