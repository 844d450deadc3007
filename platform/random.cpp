/*
 * Turns a seed into two state words that each draw advances, so a result depends on the seed and
 * on how many draws came before it.
 */
#include "platform/random.h"

namespace platform {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void Random::Seed(std::uint64_t seed) {
  state_[0] = SplitMix(seed);
  // SplitMix advanced seed, so the two words differ and are never both zero, a state xorshift
  // could not leave.
  state_[1] = SplitMix(seed);
}

// xorshift128+
std::uint64_t Random::NextBits() {
  std::uint64_t s1 = state_[0];
  const std::uint64_t s0 = state_[1];
  state_[0] = s0;
  s1 ^= s1 << 23;
  state_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
  return state_[1] + s0;
}

float Random::Value() {
  // 24 random bits over 2^24 - 1: both ends included.
  return float(NextBits() >> 40) / float((1u << 24) - 1);
}

int Random::RangeInt(int a, int b) {
  if (b <= a) return a;
  // Widened first, as b - a can overflow int; for -2 and 3 the span is 5, giving -2 to 2.
  const std::uint64_t span = std::uint64_t(std::int64_t(b) - std::int64_t(a));
  return int(std::int64_t(a) + std::int64_t(NextBits() % span));
}

Vec3 Random::InsideUnitSphere() {
  // Retries points from the cube's corners, so the number of draws used varies.
  for (;;) {
    Vec3 p(Range(-1, 1), Range(-1, 1), Range(-1, 1));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

}  // namespace platform
