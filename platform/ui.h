// UI: rectangles, text labels, canvases, fading groups, controls and the layout scaler.
//
// Implements:
//   - UiRect: a rectangle laid out in its parent rectangle (the nearest ancestor UiRect); a rect
//     with no ancestor rect is laid out in the screen, and a rect on a Canvas object with no
//     ancestor rect fills the screen. Units are reference pixels of the 1080 x 1920 layout,
//     y up, origin at the bottom left (as the pointer's). The rect's Transform takes part:
//     its local position's x and y add to the anchored position of its pivot, and its local
//     scale's x and y scale the rect about its pivot; both carry down to the rects below it
//     (their offsets, sizes and text), a scale of 0 on an axis leaves the rect empty (nothing
//     drawn, no hit), and the z parts are ignored. A canvas's root rect (no ancestor rect) is
//     placed by the canvas, not by its own Transform. Objects without a UiRect between two
//     rects take no part.
//   - Text, Canvas (enabled flag, world camera), FadingGroup (opacity; above 1 shows as opaque)
//   - Button: bound operations called when the primary pointer is pressed and then released
//     inside it; only controls under an enabled screen-space canvas respond
//   - Ui service: reference pixels -> screen pixels (scale with screen size), the screen
//     rectangle of a UiRect (shared by hit tests and the renderer), pointer handling.
// Controls read the pointer without consuming it, so the game still sees every press, except for
// a control that captures the pointer: the game does not see a press that it takes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/scene.h"

namespace platform {
class World;
class Camera;

// A UI rectangle relative to its parent rectangle. Anchors and pivot are fractions of the
// parent's and of this rect's size: with anchorMin == anchorMax (the default, the parent's
// centre) `size` is the rect's size and `anchoredPosition` moves its pivot from the anchor;
// with spread anchors `size` is added to the anchored area (Stretch(): fill the parent).
class UiRect final : public Component {
 public:
  Vec2 anchoredPosition{0, 0};
  Vec2 size{100, 100};
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};

  // Fills the parent rectangle exactly.
  void Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    size = {0, 0};
    anchoredPosition = {0, 0};
  }
};

// A text label.
class Text final : public Component {
 public:
  void SetText(std::string s) { text_ = std::move(s); }
  const std::string& text() const { return text_; }
  float fontSize = 48.0f;  // reference pixels
  Vec3 color{1.0f, 1.0f, 1.0f};
  // Where labels meet on screen, the one of the lower rank gives way to the higher, and among
  // equals the farther to the nearer. Screen text of rank 0 (the HUD, panels, the title) hides
  // every world label under it; screen text of a higher rank hides only world labels below its
  // rank, so a low-ranked pop-up never blanks a gate's value.
  int rank = 0;
  // A dark rim round the glyphs, as a fraction of the font size (0: the soft drop shadow only),
  // so that text reads over a background of its own colour.
  float outline = 0.0f;
  Vec3 outlineColor{0.05f, 0.05f, 0.08f};

 private:
  std::string text_;
};

// A canvas: its enabled flag is the component's; a world camera for labels in the 3D scene
// (nullptr: a screen-space canvas, the only kind whose controls see the pointer).
class Canvas final : public Component {
 public:
  Camera* worldCamera = nullptr;
};

// A fading group: opacity; values above 1 show as fully opaque.
class FadingGroup final : public Component {
 public:
  float alpha = 1.0f;
};

// A control: its object needs a UiRect and a Canvas on it or above it.
class Button final : public Component {
 public:
  // Called in order, once per press-and-release inside; bound at scene set-up.
  std::vector<std::function<void()>> onClick;
  // When false the control still takes the press (it lies on top) but calls nothing.
  bool interactable = true;
  // A press it takes is the UI's alone: the game reads the pointer as up until the release
  // (settings over a run, where a tap must not steer or throw).
  bool capturesPointer = false;
};

class Ui {
 public:
  // A rectangle in screen pixels, origin at the bottom left.
  struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;
    // An empty rect (no width or no height, as a scale of 0 leaves) contains nothing, not even
    // the line it shrank to.
    bool Contains(Vec2 p) const { return w > 0 && h > 0 && p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  };

  // A rect laid out: its rectangle in its own space (`lo`, `size`; the pivot at the origin,
  // before its scale) and the map of that space into the root's: origin + scale * p.
  struct Layout {
    Vec2 origin{0, 0};
    Vec2 scale{1, 1};
    Vec2 lo{0, 0};
    Vec2 size{0, 0};
    // In the root's units, w and h never negative (a negative scale mirrors the rect).
    ScreenRect rect() const;
    bool empty() const { return scale.x == 0 || scale.y == 0; }
  };
  // `rect` laid out in its parent rect's layout, with its own Transform's part.
  static Layout LayOutIn(const Layout& parent, const UiRect& rect);

  explicit Ui(World& world) : world_(&world) {}

  // Frame step 3: a press selects the topmost control under the pointer (the last in scene
  // order); its release inside the same control calls the control's bound operations. A control
  // that captures the pointer captures that press in `input`.
  void HandlePointer(Input& input);

  // Called once for each click that reaches a control with operations bound, before them (the
  // game's click sound). Set at scene set-up.
  std::function<void()> onAnyClick;

  // The layout is made for this size (reference pixels).
  Vec2 referenceSize{1080, 1920};
  // 0: scale by width, 1: by height, between: a logarithmic blend.
  float matchWidthOrHeight = 0.0f;

  // Screen pixels per reference pixel for a screen of the given size (1 at 1080 x 1920).
  float scaleFactor(int screenW, int screenH) const;
  // The rect's screen rectangle on the world's current screen size.
  ScreenRect ScreenRectOf(const UiRect& rect) const { return LayoutOf(rect).rect(); }
  // The same layout in screen pixels, with the scale its contents are drawn at (screen pixels
  // per reference pixel of the rect's own space).
  Layout LayoutOf(const UiRect& rect) const;
  // The nearest Canvas on the object or above it, or nullptr.
  static Canvas* CanvasOf(const GameObject& object);
  // The product of the (clamped) opacities of the fading groups on the object and above it.
  static float OpacityOf(const GameObject& object);

 private:
  // `screen` is the layout of the screen itself (the root of rects on no canvas).
  static Layout LayoutRect(const UiRect& rect, const Layout& screen);
  bool Responds(const Button& button) const;

  World* world_;
  Handle<Button> pressed_;  // the control that took the current press
};

}  // namespace platform
