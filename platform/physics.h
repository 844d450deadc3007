// PLACEHOLDER: the Physics service; its issue replaces this file.
#pragma once

#include "platform/input.h"

namespace platform {
class World;

class Physics {
 public:
  explicit Physics(World& world) : world_(&world) {}
  void Simulate(float step) { (void)step; }
  void DeliverContacts() {}

 private:
  World* world_;
};

}  // namespace platform
