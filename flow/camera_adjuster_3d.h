// CameraAdjuster3D: widens the camera's view on screens taller than 16:9, once, at creation.
#pragma once

#include "platform/scene.h"

class CameraAdjuster3D : public platform::Component {
 public:
  static constexpr float kReferenceRatio = 1.7777778f;  // height / width of 16:9 portrait

 protected:
  void OnCreated() override;
};
