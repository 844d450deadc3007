// PLACEHOLDER: the Audio service; its issue replaces this file.
#pragma once

#include "platform/input.h"

namespace platform {
class World;

class Audio {
 public:
  explicit Audio(World& world) : world_(&world) {}
  void Advance(float dt) { (void)dt; }

 private:
  World* world_;
};

}  // namespace platform
