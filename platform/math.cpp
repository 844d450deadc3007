#include "platform/math.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform {

Quat QuatFromEuler(const Vec3& degrees) {
  const Vec3 r = glm::radians(degrees);
  // An angle of +0 gives (1, 0, 0, 0) exactly, as its sine and cosine would: most poses turn
  // about one axis or none, and this skips their sines and cosines.
  auto about = [](float angle, const Vec3& axis) {
    std::uint32_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    return bits == 0 ? Quat(1, 0, 0, 0) : glm::angleAxis(angle, axis);
  };
  const Quat qx = about(r.x, Vec3(1, 0, 0));
  const Quat qy = about(r.y, Vec3(0, 1, 0));
  const Quat qz = about(r.z, Vec3(0, 0, 1));
  return qy * qx * qz;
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
