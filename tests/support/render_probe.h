// Reading a rendered frame in tests: pixels near a screen point, in the pointer's coordinates
// (origin at the bottom left), from RGBA rows stored from the top.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace test_support {

struct Rgb {
  int r, g, b;
};

struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;

  Rgb At(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const std::size_t i = (std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  float Luma(float x, float y) const {
    const Rgb c = At(int(x), int(y));
    return 0.299f * float(c.r) + 0.587f * float(c.g) + 0.114f * float(c.b);
  }
  // Pixels within `radius` of (x, y), inside the frame, for which `keep(colour)` holds.
  template <class Keep>
  int CountWhere(float x, float y, int radius, Keep keep) const {
    int n = 0;
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) {
        const int px = int(x) + dx, py = int(y) + dy;
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        if (keep(At(px, py))) ++n;
      }
    return n;
  }
  // Pixels within `radius` of (x, y) whose every channel is within `tolerance` of `want`.
  int CountNear(float x, float y, int radius, Rgb want, int tolerance) const {
    return CountWhere(x, y, radius, [&](Rgb c) {
      return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
             std::abs(c.b - want.b) <= tolerance;
    });
  }
  // Pixels within `radius` of (x, y) of the same hue as `want` (lighting and fog change a
  // colour's brightness more than its direction): cosine of the colour angle >= minCos.
  int CountHue(float x, float y, int radius, float wr, float wg, float wb, float minCos = 0.985f) const {
    const float wl = std::sqrt(wr * wr + wg * wg + wb * wb);
    return CountWhere(x, y, radius, [&](Rgb c) {
      const float cl = std::sqrt(float(c.r * c.r + c.g * c.g + c.b * c.b));
      return cl >= 60.0f && (float(c.r) * wr + float(c.g) * wg + float(c.b) * wb) / (cl * wl) >= minCos;
    });
  }
  bool AnyNear(float x, float y, int radius, Rgb want, int tolerance) const {
    return CountNear(x, y, radius, want, tolerance) > 0;
  }
};

}  // namespace test_support
