// The runtime's one seedable random generator. Draws are defined here, not by the standard
// library's distributions, so a seed gives the same run on every machine.
#pragma once

#include <cstdint>

#include "platform/math.h"

namespace platform {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { Seed(seed); }
  void Seed(std::uint64_t seed);
  // A float in [0, 1].
  float Value();
  // A float in [a, b].
  float Range(float a, float b) { return a + (b - a) * Value(); }
  // A whole number from a to b - 1 (b excluded); a when b <= a.
  int RangeInt(int a, int b);
  // A point inside the unit sphere.
  Vec3 InsideUnitSphere();
  std::uint64_t NextBits();

 private:
  std::uint64_t state_[2];
};

}  // namespace platform
