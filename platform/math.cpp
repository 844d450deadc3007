#include "platform/math.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform {

Quat AxisTurn(float degrees, int axis) {
  const float angle = glm::radians(degrees);
  // An angle of +0 gives (1, 0, 0, 0) exactly, as its sine and cosine would: most poses turn
  // about one axis or none, and this skips their sines and cosines.
  std::uint32_t bits;
  std::memcpy(&bits, &angle, sizeof bits);
  if (bits == 0) return Quat(1, 0, 0, 0);
  Vec3 unit(0);
  unit[axis] = 1;
  return glm::angleAxis(angle, unit);
}

Quat QuatFromEuler(const Vec3& degrees) {
  return AxisTurn(degrees.y, 1) * AxisTurn(degrees.x, 0) * AxisTurn(degrees.z, 2);
}

float WrapDegrees(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  if (d >= 360.0f) d -= 360.0f;
  return d;
}

Vec3 EulerFromQuat(const Quat& q) {
  // M = Ry(b) Rx(a) Rz(c): m12 = -sin a, m02 = sin b cos a, m22 = cos b cos a,
  // m10 = cos a sin c, m11 = cos a cos c (row, column).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto at = [&](int row, int col) { return m[col][row]; };
  const float sa = glm::clamp(-at(1, 2), -1.0f, 1.0f);
  float a = std::asin(sa);
  float b, c;
  if (std::abs(sa) < 0.99999f) {
    b = std::atan2(at(0, 2), at(2, 2));
    c = std::atan2(at(1, 0), at(1, 1));
  } else {
    // Gimbal lock: fold the roll into the yaw.
    b = std::atan2(-at(2, 0), at(0, 0));
    c = 0;
  }
  return Vec3(WrapDegrees(glm::degrees(a)), WrapDegrees(glm::degrees(b)), WrapDegrees(glm::degrees(c)));
}

}  // namespace platform
