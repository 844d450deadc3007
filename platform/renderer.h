// The OpenGL renderer: draws a World's scene and UI into the current GL context.
//
// Implements:
//   - meshes: every MeshRenderer, instanced per shape (one draw call per shape in use), lit by
//     one directional light with an ambient term; `emissive` blends towards the flat colour
//   - blob shadows: a soft dark disc on the floor (y = 0) under each MeshRenderer with
//     castsShadow, all in one instanced draw call
//   - particles and trails of the Effects service, batched into one draw call each
//   - world-space labels: Text under a Canvas whose worldCamera is set, laid out in the canvas
//     object's local plane (see below), drawn over the scene; a label's text shrinks to fit its
//     rectangle's width, labels far from the camera fade out, so do labels nearing the frame's
//     edge, and a label whose box on screen meets that of one of a higher rank (or of the same
//     rank and nearer) is left out, so labels never pile up into unreadable text
//   - screen UI: UiImage plates and Text under screen canvases, laid out by Ui::LayoutOf (the
//     layout the hit tests use, Transforms included; text at the rect's scaled font size), in
//     scene order, with the FadingGroup opacity; one draw call for all of it
//   - the main camera's display framing (Camera::framingOffset, framingEuler, framingFov) in the
//     view it draws and in WorldToScreen / ProjectionOf
//   - LayOut: a frame's labels resolved as Draw resolves them, without drawing, for probes
//   - the draw-call count of the last frame, and reading the frame back as RGBA pixels
// Shaders are written in the common subset of GLSL 330 and GLSL ES 300; only the #version line
// differs, chosen from the context, so the same code serves desktop GL 3.3 core and GLES 3.
//
// Shapes (before `size` and the transform's scale): Box: the unit cube centred on the origin;
// Sphere: diameter 1; Cylinder and Capsule: diameter 1, height 1 along y (the capsule's caps
// included); Quad: 1 x 1 in the local x-y plane, facing -z (towards a camera at rest), both
// sides drawn.
//
// World-space canvases: one canvas unit is one local unit of the canvas object's transform
// (scale the canvas object, for example by 0.01, to make a 100-unit label one world unit tall).
// The canvas object's own UiRect (if any) is its root rectangle, centred on the object's origin
// by its pivot (without one, the origin is a rect of no size); rectangles below it are laid out
// in it as on screen, their Transforms included (local x, y in canvas units; scale about the
// pivot, carried down to children and text; scale 0 draws nothing), while the canvas object's
// own Transform is the space itself. Text is centred in its rectangle and drawn in the x-y
// plane of the canvas, read from the -z side.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/scene.h"

namespace platform {
class World;
class Font;
class UiRect;

// A filled plate behind a UI rectangle (panels, buttons, the hint hand, the level-loss mark).
class UiImage final : public Component {
 public:
  enum class Style { Rect, Rounded, Circle };
  UiImage() = default;
  UiImage(Vec3 c, float a = 1.0f, Style s = Style::Rounded) : color(c), alpha(a), style(s) {}
  Vec3 color{1, 1, 1};
  float alpha = 1.0f;  // multiplied by the FadingGroup opacity
  Style style = Style::Rounded;
  int rank = 0;  // as Text::rank: a plate of a higher rank hides only world labels below it
};

// A world-space label as drawn in the last frame: its text's box on screen (pixels, origin at
// the bottom left) and its opacity after the distance fade.
struct LabelBox {
  float x = 0, y = 0, w = 0, h = 0;
  float alpha = 0;
  const GameObject* owner = nullptr;  // the object with the Text
  int rank = 0;                       // its Text's rank
  // Of a label left out: the label or screen UI object whose box met it (nullptr: it faded out).
  const GameObject* coveredBy = nullptr;
};

struct RenderStats {
  int drawCalls = 0;
  int meshInstances = 0;
  int shadows = 0;
  int particles = 0;
  int labels = 0;              // world-space text labels drawn
  int labelsHidden = 0;        // world-space labels left out: faded, or covered by one that outranks them
  int triangles = 0;           // every triangle drawn (meshes, shadows, particles, trails, text and plates)
  long long textureBytes = 0;  // GPU texture memory held (the glyph atlas with its mipmaps)
  int uiQuads = 0;             // screen UI quads (plates and glyphs)
};

// The main camera's projection at one moment, for many points: as Renderer::WorldToScreen.
class ScreenProjection {
 public:
  Vec3 operator()(Vec3 point) const;

 private:
  friend class Renderer;
  glm::mat4 viewProj_{1.0f};
  float width_ = 1, height_ = 1;
};

class Renderer {
 public:
  // Needs a current GL 3.3 core or GLES 3.0 context; `gles` picks the shader dialect.
  // Throws std::runtime_error (naming the shader or the font) when set-up fails.
  Renderer(bool gles, std::shared_ptr<const Font> font);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer();

  // Draws the world's scene through its main camera into the bound framebuffer, laid out for a
  // width x height screen; the frame fills targetWidth x targetHeight pixels of the framebuffer
  // (0: the screen's size).
  void Draw(World& world, int width, int height, int targetWidth = 0, int targetHeight = 0);
  // Lays out a frame as Draw would (its labels, those left out and the statistics but for draw
  // calls and triangles) without drawing anything: for probes that go over every frame.
  void LayOut(World& world, int width, int height);

  // Statistics of the last Draw.
  const RenderStats& stats() const { return stats_; }
  // The world-space labels the last Draw showed, nearest first.
  const std::vector<LabelBox>& labelBoxes() const;
  // Those it left out, faded or covered.
  const std::vector<LabelBox>& labelsLeftOut() const;

  // Where a world point lands through the main camera on a w x h frame: screen pixels, origin at
  // the bottom left (as the pointer's); z is the depth in [0, 1], above 1 behind the far plane.
  static Vec3 WorldToScreen(const World& world, Vec3 point, int width, int height);
  static ScreenProjection ProjectionOf(const World& world, int width, int height);

  // The world point at the centre of a rectangle on a world-space canvas, as the labels are
  // laid out (the canvas object's origin when the rect is on no world-space canvas).
  static Vec3 WorldRectCentre(const UiRect& rect);

  // The bound framebuffer's pixels, RGBA, rows from the top (as an image file stores them).
  static std::vector<std::uint8_t> ReadPixels(int width, int height);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  RenderStats stats_;
};

}  // namespace platform
