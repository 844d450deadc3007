// A camera component: vertical field of view and clip planes. One camera is the scene's main one.
#pragma once

#include "platform/scene.h"

namespace platform {

class Camera : public Component {
 public:
  // Vertical field of view in degrees (typical 60).
  float fieldOfView = 60.0f;
  float nearClip = 0.1f;
  float farClip = 200.0f;
  // Clear colour of the frame drawn through this camera.
  Vec3 background{0.55f, 0.75f, 0.95f};
  // A framing the display adds when it draws: a shift of the eye (world units), a turn (Euler
  // degrees, after the transform's rotation) and a vertical field of view (0: fieldOfView).
  // Display code frames a moment with it without moving the camera that play moves; only
  // drawing and screen projection read it.
  Vec3 framingOffset{0, 0, 0};
  Vec3 framingEuler{0, 0, 0};
  float framingFov = 0.0f;
};

}  // namespace platform
