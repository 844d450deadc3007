// SceneDisplay: what the screen shows of the game's state without taking part in it: the level
// number and the progress bar to the goal in the HUD, the sound control's state, the title's
// hold hint, and the boss's hit-point bar (shown while the fight runs) with its white flash on a
// hit. It runs after every update of the frame and changes nothing but looks.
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
class MeshRenderer;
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

  // The run's progress to the goal, 0 at the start, 1 at the goal.
  float progress() const { return progress_; }

  static constexpr float kHintPeriod = 1.2f;  // seconds of one pulse of the hold hint
  static constexpr float kFlashTime = 0.08f;  // seconds of white on a hit
  static constexpr float kFlashGap = 0.25f;   // seconds from one flash to the next at the least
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

  int shownLevel_ = -1;
  int shownMute_ = -1;
  int shownBar_ = -1;
  float startZ_ = 0, lastZ_ = 0;
  float progress_ = 0;
  std::int32_t lastHp_ = 0;
  float flash_ = 0, cooldown_ = 0;
  std::vector<platform::Vec3> baseColors_;
};

}  // namespace app
