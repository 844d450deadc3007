// The offscreen renderer on a small scene of its own: what must be seen is seen (shapes in their
// colours where the camera puts them, world-space labels, screen UI, shadows, particles), and
// draws stay batched however many objects there are.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/update_scheduler.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/font.h"
#include "platform/gl_context.h"
#include "platform/mesh.h"
#include "platform/png.h"
#include "platform/renderer.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/render_probe.h"

namespace {

using platform::Vec2;
using platform::Vec3;
using test_support::Frame;

// One size serves the context, the world options, the draw and the projections, so a point from
// WorldToScreen indexes the frame that was read back.
constexpr int kW = 540, kH = 960;

// Pointers into the scene that BuildScene fills, for a test to drive or probe; they are good only
// while that world lives.
struct Built {
  platform::MeshRenderer* gate = nullptr;
  platform::Text* label = nullptr;
  platform::Text* buttonText = nullptr;
  platform::UiRect* buttonRect = nullptr;
  platform::GameObject* runner = nullptr;
  platform::ParticleEffect* burst = nullptr;
};

// Camera at rest, a floor, a blue gate panel with a "+5" label, a runner with a shadow, a spark
// burst and a screen button "TAP".
Built BuildScene(platform::World& world, int extraBoxes = 0) {
  using namespace platform;
  Scene& s = world.scene();
  Built b;
  GameObject& cam = s.CreateObject("Main Camera");
  cam.transform().SetPosition({0, 4, -4});
  cam.transform().SetEulerAngles({30, 0, 0});
  s.SetMainCamera(&cam.AddComponent<Camera>());

  GameObject& floor = s.CreateObject("Floor");
  // A box 0.1 high centred at -0.05 has its top at y = 0, the height at which the shadow test
  // samples the floor.
  floor.transform().SetPosition({0, -0.05f, 20});
  floor.AddComponent<MeshRenderer>(Shape::Box, Vec3(0.35f, 0.36f, 0.4f), Vec3(4, 0.1f, 60));

  GameObject& gate = s.CreateObject("Gate");
  gate.transform().SetPosition({-1, 1, 4});
  b.gate = &gate.AddComponent<MeshRenderer>(Shape::Quad, Vec3(0.1f, 0.35f, 1.0f), Vec3(1.6f, 2.0f, 1));
  GameObject& labelCanvas = s.CreateObject("Label", &gate.transform());
  // Local to the gate, so in the world the label sits at (-1, 1.3, 3.95), the point the scene test
  // projects. The small step in -z is towards the camera and keeps the glyphs in front of the
  // panel.
  labelCanvas.transform().SetLocalPosition({0, 0.3f, -0.05f});
  // At this scale the 160 x 100 canvas measures 1.6 x 1.0 in the world, as wide as the panel.
  labelCanvas.transform().SetLocalScale(Vec3(0.01f));
  labelCanvas.AddComponent<Canvas>().worldCamera = s.mainCamera();
  labelCanvas.AddComponent<UiRect>().size = {160, 100};
  GameObject& labelText = s.CreateObject("Text", &labelCanvas.transform());
  labelText.AddComponent<UiRect>().Stretch();
  b.label = &labelText.AddComponent<Text>();
  b.label->SetText("+5");
  b.label->fontSize = 80;

  for (int i = 0; i < extraBoxes; ++i) {
    GameObject& o = s.CreateObject("Crate");
    // Rows of eight, 0.5 apart from x = -2, one row per unit of z: crate 9 stands at x = -1.5, z =
    // 13. With 300 crates the last row is at z = 49, just short of the floor's end at 50.
    o.transform().SetPosition({float(i % 8) * 0.5f - 2.0f, 0.2f, 12.0f + float(i / 8)});
    // Even crates cast a shadow and odd ones do not, so two crates already bring in both kinds and
    // a larger count adds no new one.
    o.AddComponent<MeshRenderer>(Shape::Box, Vec3(0.6f, 0.4f, 0.2f), Vec3(0.3f)).castsShadow = (i % 2) == 0;
  }

  GameObject& runner = s.CreateObject("Runner");
  // The capsule is 1.2 high, so a centre at 0.6 stands it on the floor.
  runner.transform().SetPosition({1.2f, 0.6f, 2});
  auto& body = runner.AddComponent<MeshRenderer>(Shape::Capsule, Vec3(1.0f, 0.85f, 0.2f), Vec3(0.6f, 1.2f, 0.6f));
  body.castsShadow = true;
  b.runner = &runner;

  GameObject& sparks = s.CreateObject("Sparks");
  sparks.transform().SetPosition({0, 2, 6});
  b.burst = &sparks.AddComponent<ParticleEffect>();
  // Slow and long-lived, so the particles are still alive and close to the effect when the frame
  // is drawn.
  b.burst->startSpeed = 0.4f;
  b.burst->startSize = 0.5f;
  b.burst->startLifetime = 5.0f;
  b.burst->color = {1.0f, 0.2f, 0.9f};

  GameObject& canvas = s.CreateObject("UI");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<UiRect>();
  GameObject& button = s.CreateObject("Tap", &canvas.transform());
  b.buttonRect = &button.AddComponent<UiRect>();
  b.buttonRect->size = {600, 200};
  b.buttonRect->anchorMin = b.buttonRect->anchorMax = {0.5f, 0.2f};
  button.AddComponent<UiImage>(Vec3(0.1f, 0.7f, 0.2f));
  button.AddComponent<Button>();
  b.buttonText = &button.AddComponent<Text>();
  b.buttonText->SetText("TAP");
  b.buttonText->fontSize = 120;
  return b;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ctx_ = platform::OffscreenContext::Create(kW, kH, why);
    // The skip returns from SetUp with the font and renderer still null; GoogleTest then leaves
    // out the test body, which would use them.
    if (!ctx_) GTEST_SKIP() << "no EGL/GL for offscreen drawing: " << why;
    font_ = platform::Font::Load(platform::Font::Locate());
    renderer_ = std::make_unique<platform::Renderer>(ctx_->gles(), font_);
  }
  // The scheduler is shut down through a static call, after the test body's local worlds are gone,
  // so nothing of one test reaches the next.
  void TearDown() override { UpdateScheduler::Shutdown(); }
  static platform::WorldOptions Options() {
    platform::WorldOptions o;
    o.screenWidth = kW;
    o.screenHeight = kH;
    return o;
  }

  // Binds the context before any GL call, draws at the context's full size and reads the pixels
  // back. The PNG is for a person to look at; the checks use the returned frame.
  Frame Render(platform::World& world, const char* name) {
    ctx_->Bind();
    renderer_->Draw(world, kW, kH);
    Frame f{kW, kH, platform::Renderer::ReadPixels(kW, kH)};
    platform::WritePng(::testing::TempDir() + name, kW, kH, f.rgba);
    return f;
  }

  // Members are destroyed in reverse order, so the renderer goes while its context still exists.
  // Keep the context declared first.
  std::unique_ptr<platform::OffscreenContext> ctx_;
  std::shared_ptr<const platform::Font> font_;
  std::unique_ptr<platform::Renderer> renderer_;
};

TEST_F(RenderTest, SceneShowsShapesLabelsUiShadowsAndParticles) {
  platform::World world(Options());
  Built b = BuildScene(world);
  world.Load();
  b.burst->Emit(40);
  world.Step();
  const Frame f = Render(world, "render_scene.png");

  // The gate panel shows its blue around its centre, and its label draws white glyphs there.
  const Vec3 gateAt = platform::Renderer::WorldToScreen(world, {-1.0f, 0.6f, 4}, kW, kH);
  // The probe is 0.4 below the panel's centre, under the label's rectangle (y 0.8 to 1.8), so
  // glyphs do not hide the blue. The expected colour is (0.1, 0.35, 1.0) times 255, with a wide
  // tolerance.
  EXPECT_TRUE(f.AnyNear(gateAt.x, gateAt.y, 40, {26, 89, 255}, 70)) << "gate colour not found";
  const Vec3 labelAt = platform::Renderer::WorldToScreen(world, {-1.0f, 1.3f, 3.95f}, kW, kH);
  EXPECT_GT(f.CountNear(labelAt.x, labelAt.y, 45, {255, 255, 255}, 40), 30) << "no label glyphs on the gate";

  // The runner is lit orange; its blob shadow darkens the floor below it.
  const Vec3 runnerAt = platform::Renderer::WorldToScreen(world, {1.2f, 0.6f, 2}, kW, kH);
  EXPECT_TRUE(f.AnyNear(runnerAt.x, runnerAt.y, 25, {240, 200, 50}, 90)) << "runner colour not found";
  const Vec3 shadowAt = platform::Renderer::WorldToScreen(world, {1.2f, 0.0f, 1.72f}, kW, kH);
  const Vec3 bareFloor = platform::Renderer::WorldToScreen(world, {-0.2f, 0.0f, 1.72f}, kW, kH);
  // Both points share y and z and differ in x alone, so the comparison is between floor at the
  // same depth, with and without the runner above it.
  EXPECT_LT(f.Luma(shadowAt.x, shadowAt.y), f.Luma(bareFloor.x, bareFloor.y) - 15) << "no shadow under the runner";

  // The particles (magenta) gather around the effect.
  const Vec3 sparksAt = platform::Renderer::WorldToScreen(world, {0, 2, 6}, kW, kH);
  EXPECT_GT(f.CountNear(sparksAt.x, sparksAt.y, 60, {255, 60, 230}, 110), 20) << "particles not drawn";

  // The screen button: its green plate, and the white text inside it.
  const auto r = world.ui().ScreenRectOf(*b.buttonRect);
  // Probes just inside the left edge, at mid-height, away from the text in the middle of the
  // plate.
  EXPECT_TRUE(f.AnyNear(r.x + 12, r.y + r.h * 0.5f, 6, {26, 179, 51}, 30)) << "button plate not found";
  EXPECT_GT(f.CountNear(r.x + r.w * 0.5f, r.y + r.h * 0.5f, 60, {255, 255, 255}, 40), 100) << "button text not found";

  // Switching the screen canvas off removes the button.
  b.buttonRect->gameObject().transform().parent()->gameObject().GetComponent<platform::Canvas>()->SetEnabled(false);
  // Drawn again without a step, so the canvas switch is the only change; r was taken before it and
  // still marks where the plate was.
  const Frame g = Render(world, "render_scene_no_ui.png");
  EXPECT_FALSE(g.AnyNear(r.x + 12, r.y + r.h * 0.5f, 6, {26, 179, 51}, 30));
}

TEST_F(RenderTest, DrawCallsDoNotGrowWithTheNumberOfObjects) {
  platform::World few(Options());
  BuildScene(few, 2);
  few.Load();
  few.Step();
  Render(few, "render_few.png");
  // Kept by value, because the same renderer draws the second world before the two are compared.
  const platform::RenderStats a = renderer_->stats();

  UpdateScheduler::Shutdown();
  platform::World many(Options());
  BuildScene(many, 300);
  many.Load();
  many.Step();
  Render(many, "render_many.png");
  const platform::RenderStats b = renderer_->stats();

  // 300 crates less 2: every extra crate must really be drawn, or equal draw calls would prove
  // nothing.
  EXPECT_EQ(b.meshInstances - a.meshInstances, 298);
  EXPECT_EQ(a.drawCalls, b.drawCalls);
  // Equality alone would also pass if both scenes took many calls, so this caps the number itself.
  EXPECT_LE(b.drawCalls, 10);
}

TEST_F(RenderTest, GlesContextDrawsTheSameScene) {
  std::string why;
  // The renderer is released before the context it was made for, and both before the ES context is
  // created.
  renderer_.reset();
  ctx_.reset();
  ctx_ = platform::OffscreenContext::Create(kW, kH, why, platform::OffscreenContext::Api::Gles);
  if (!ctx_ || !ctx_->gles()) GTEST_SKIP() << "no OpenGL ES 3 context: " << why;
  renderer_ = std::make_unique<platform::Renderer>(true, font_);
  platform::World world(Options());
  Built b = BuildScene(world);
  world.Load();
  world.Step();
  const Frame f = Render(world, "render_gles.png");
  const Vec3 gateAt = platform::Renderer::WorldToScreen(world, {-1.0f, 0.6f, 4}, kW, kH);
  EXPECT_TRUE(f.AnyNear(gateAt.x, gateAt.y, 40, {26, 89, 255}, 70));
  const auto r = world.ui().ScreenRectOf(*b.buttonRect);
  EXPECT_GT(f.CountNear(r.x + r.w * 0.5f, r.y + r.h * 0.5f, 60, {255, 255, 255}, 40), 100);
}

// The message must contain the configured path, so that whoever set it can see which file was not
// found.
TEST(FontTest, MissingConfiguredFontIsAClearError) {
  try {
    platform::Font::Locate("no-such-folder/no-such-font.ttf");
    FAIL() << "a missing font was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-folder/no-such-font.ttf"), std::string::npos) << e.what();
  }
}

TEST(FontTest, LayoutAdvancesAndCentresOnTheBaseline) {
  auto font = platform::Font::Load(platform::Font::Locate(), 64);
  std::vector<platform::Font::Quad> quads;
  const float w = font->Layout("Lv.9", quads);
  // One quad per character, the full stop included.
  EXPECT_EQ(quads.size(), 4u);
  EXPECT_FLOAT_EQ(w, font->Measure("Lv.9"));
  EXPECT_GT(w, font->Measure("Lv."));
  // Glyphs stand on the baseline: 'L' spans from 0 up to about the cap height.
  EXPECT_NEAR(quads[0].y0, 0.0f, 2.0f);
  EXPECT_GT(quads[0].y1, 30.0f);
  // Outside Latin-1 shows as '?'.
  EXPECT_FLOAT_EQ(font->Measure("\xE2\x82\xAC"), font->Measure("?"));
}

}  // namespace
