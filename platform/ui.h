// PLACEHOLDER: the Ui service; its issue replaces this file.
#pragma once

#include "platform/input.h"

namespace platform {
class World;

class Ui {
 public:
  explicit Ui(World& world) : world_(&world) {}
  void HandlePointer(const Input& input) { (void)input; }

 private:
  World* world_;
};

}  // namespace platform
