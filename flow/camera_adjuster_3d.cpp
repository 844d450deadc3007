#include "flow/camera_adjuster_3d.h"

#include "platform/camera.h"
#include "platform/world.h"

void CameraAdjuster3D::OnCreated() {
  auto* camera = GetComponent<platform::Camera>();
  if (!camera) return;
  // 1. f = the scene's vertical field of view.
  const float f = camera->fieldOfView;
  // 2. r = height / width of the screen.
  const auto& input = world().input();
  if (input.screenWidth() <= 0) return;
  const float r = float(input.screenHeight()) / float(input.screenWidth());
  // 3. Taller than 16:9: widen linearly with the ratio (not through the half-angle tangent).
  if (r > kReferenceRatio) camera->fieldOfView = f * (r / kReferenceRatio);
}
