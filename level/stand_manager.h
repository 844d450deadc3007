// StandManager: a target that shows a count and holds one item; each fireball lowers the count,
// and at 0 the stand vanishes and drops its item onto the track.
#pragma once

#include <cstdint>

#include "level/hazard_prop.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace platform {
class Collider;
class Text;
}  // namespace platform

class StandManager final : public HazardProp {
 public:
  StandManager() : HazardProp({.activeFireBall = true, .activePlayer = false}) {}

  // The held item; a child of the stand until it vanishes. A handle: its pool may destroy the
  // copy once it is free again.
  platform::ObjectHandle item;
  std::uint16_t def = 0;  // the remaining count
  platform::Text* disp = nullptr;

  void Display(std::uint16_t v, platform::Transform* heldItem);

 protected:
  void OnSceneStart() override;
  void OnEnabled() override;
  void OnFireBall(platform::GameObject& ball, platform::Collider* collider) override;
  void OnPlayer(platform::Collider* collider) override;

 private:
  platform::Tween shakeTween_;
};
