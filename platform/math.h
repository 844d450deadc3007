// Vectors, quaternions and the Euler-angle convention of the runtime.
//
// World axes: x right, y up, z forward. Rotations follow the left-hand rule, which with these
// axes is exactly GLM's rotation about an axis, so glm::angleAxis serves unchanged.
// Euler angles are degrees, applied z first, then x, then y about fixed axes: q = qy * qx * qz.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;

// Quaternion of Euler angles in degrees (z, then x, then y).
Quat QuatFromEuler(const Vec3& degrees);
// One factor of QuatFromEuler: the turn by an angle in degrees about axis 0 (x), 1 (y) or 2 (z).
// AxisTurn(d.y, 1) * AxisTurn(d.x, 0) * AxisTurn(d.z, 2) is QuatFromEuler(d), bit for bit, so a
// caller may keep a factor that it repeats.
Quat AxisTurn(float degrees, int axis);
// Euler angles in degrees, each in [0, 360), of a rotation.
Vec3 EulerFromQuat(const Quat& q);
// Angle wrapped into [0, 360).
float WrapDegrees(float degrees);

}  // namespace platform
