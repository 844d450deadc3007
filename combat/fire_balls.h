// FireBalls: the owner of the five fireball pools, which sit on its own object in fireball_pool
// order. It makes their storage before play; the player, the assistants, the boss and the level
// builder reach the pools only through it. Hiding its object retires every fireball in flight.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/scene.h"

class Pool;

class FireBalls : public platform::Component {
 public:
  std::size_t size() const { return pools_.size(); }
  Pool& pool(std::size_t index) const;
  // Shows or hides the pools' object: hidden, the pools are disabled and free every copy.
  void Show(bool on);
  // Off and on again: every fireball back in its pool.
  void Recycle();

 protected:
  void OnSceneStart() override;

 private:
  std::vector<Pool*> pools_;
};
