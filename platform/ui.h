// PLACEHOLDER (names fixed, behaviour to come): UI rectangles, text labels, canvases, fading
// groups and controls. The UI service's owner replaces this file, keeping these names.
#pragma once

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/scene.h"

namespace platform {
class World;
class Camera;

// A UI rectangle: anchored position (reference pixels of the 1080 x 1920 layout) and size,
// relative to its parent rectangle.
class UiRect : public Component {
 public:
  Vec2 anchoredPosition{0, 0};
  Vec2 size{100, 100};
};

// A text label.
class Text : public Component {
 public:
  void SetText(std::string s) { text_ = std::move(s); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A canvas: its enabled flag is the component's; a world camera for labels in the 3D scene.
class Canvas : public Component {
 public:
  Camera* worldCamera = nullptr;
};

// A fading group: opacity; values above 1 show as fully opaque.
class FadingGroup : public Component {
 public:
  float alpha = 1.0f;
};

class Ui {
 public:
  explicit Ui(World& world) : world_(&world) {}
  void HandlePointer(const Input& input) { (void)input; }

 private:
  World* world_;
};

}  // namespace platform
