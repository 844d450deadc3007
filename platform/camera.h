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
};

}  // namespace platform
