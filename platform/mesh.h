// MeshRenderer: a simple shape drawn at its object's transform. The game ships no model files;
// every model is built from these shapes.
#pragma once

#include "platform/scene.h"

namespace platform {

enum class Shape { Box, Sphere, Cylinder, Capsule, Quad };

class MeshRenderer final : public Component {
 public:
  MeshRenderer() = default;
  MeshRenderer(Shape s, Vec3 c, Vec3 localSize = Vec3(1), float glow = 0)
      : shape(s), color(c), size(localSize), emissive(glow) {}
  Shape shape = Shape::Box;
  Vec3 color{0.8f, 0.8f, 0.8f};
  Vec3 size{1, 1, 1};        // multiplies the transform's scale (a model part's own extent)
  float emissive = 0;        // 0: lit; 1: full self-illumination (flames, fireballs)
  bool castsShadow = false;  // a blob shadow on the floor under the object
};

}  // namespace platform
