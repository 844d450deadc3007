// PLACEHOLDER: the Tweens service; its issue replaces this file.
#pragma once

#include "platform/input.h"

namespace platform {
class World;

class Tweens {
 public:
  explicit Tweens(World& world) : world_(&world) {}
  void Advance(float dt, float unscaledDt) { (void)dt; (void)unscaledDt; }

 private:
  World* world_;
};

}  // namespace platform
