// The offscreen renderer on a small scene of its own: what must be seen is seen (shapes in their
// colours where the camera puts them, world-space labels, screen UI, shadows, particles), and
// draws stay batched however many objects there are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "app/modes/autoplay_bot.h"
#include "app/scene/feedback_display.h"
#include "app/scene/game_scene.h"
#include "app/scene/models.h"
#include "app/scene/scene_display.h"
#include "combat/boss_manager.h"
#include "flow/player_setting.h"
#include "flow/settings_manager.h"
#include "level/enemy_manager.h"
#include "level/gate_manager.h"
#include "level/stand_manager.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/font.h"
#include "platform/mesh.h"
#include "platform/offscreen_context.h"
#include "platform/png.h"
#include "platform/renderer.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "platform/world.h"
#include "player/player_controller.h"
#include "support/render_probe.h"
#include "support/temp_folder.h"

namespace {

using platform::Vec2;
using platform::Vec3;
using test_support::Frame;

constexpr int kW = 540, kH = 960;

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
  floor.transform().SetPosition({0, -0.05f, 20});
  floor.AddComponent<MeshRenderer>(Shape::Box, Vec3(0.35f, 0.36f, 0.4f), Vec3(4, 0.1f, 60));

  GameObject& gate = s.CreateObject("Gate");
  gate.transform().SetPosition({-1, 1, 4});
  b.gate = &gate.AddComponent<MeshRenderer>(Shape::Quad, Vec3(0.1f, 0.35f, 1.0f), Vec3(1.6f, 2.0f, 1));
  GameObject& labelCanvas = s.CreateObject("Label", &gate.transform());
  labelCanvas.transform().SetLocalPosition({0, 0.3f, -0.05f});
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
    o.transform().SetPosition({float(i % 8) * 0.5f - 2.0f, 0.2f, 12.0f + float(i / 8)});
    o.AddComponent<MeshRenderer>(Shape::Box, Vec3(0.6f, 0.4f, 0.2f), Vec3(0.3f)).castsShadow = (i % 2) == 0;
  }

  GameObject& runner = s.CreateObject("Runner");
  runner.transform().SetPosition({1.2f, 0.6f, 2});
  auto& body = runner.AddComponent<MeshRenderer>(Shape::Capsule, Vec3(1.0f, 0.85f, 0.2f), Vec3(0.6f, 1.2f, 0.6f));
  body.castsShadow = true;
  b.runner = &runner;

  GameObject& sparks = s.CreateObject("Sparks");
  sparks.transform().SetPosition({0, 2, 6});
  b.burst = &sparks.AddComponent<ParticleEffect>();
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
    ctx_ = platform::OpenOffscreenContext(kW, kH, why);
    if (!ctx_) GTEST_SKIP() << "no EGL/GL for offscreen drawing: " << why;
    font_ = platform::Font::Load(platform::Font::Locate());
    renderer_ = std::make_unique<platform::Renderer>(ctx_->gles(), font_);
  }
  static platform::WorldOptions Options() {
    platform::WorldOptions o;
    o.screenWidth = kW;
    o.screenHeight = kH;
    return o;
  }

  Frame Render(platform::World& world, const char* name) {
    ctx_->Bind();
    renderer_->Draw(world, kW, kH);
    Frame f{kW, kH, platform::Renderer::ReadPixels(kW, kH)};
    // BLAZE_RENDER_OUT=folder keeps the frames as PNG files, to look at them.
    if (const char* dir = std::getenv("BLAZE_RENDER_OUT"); dir && *dir)
      platform::WritePng(std::string(dir) + "/" + name, kW, kH, f.rgba);
    return f;
  }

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
  EXPECT_TRUE(f.AnyNear(gateAt.x, gateAt.y, 40, {26, 89, 255}, 70)) << "gate colour not found";
  const Vec3 labelAt = platform::Renderer::WorldToScreen(world, {-1.0f, 1.3f, 3.95f}, kW, kH);
  EXPECT_GT(f.CountNear(labelAt.x, labelAt.y, 45, {255, 255, 255}, 40), 30) << "no label glyphs on the gate";

  // The runner is lit orange; its blob shadow darkens the floor below it.
  const Vec3 runnerAt = platform::Renderer::WorldToScreen(world, {1.2f, 0.6f, 2}, kW, kH);
  EXPECT_TRUE(f.AnyNear(runnerAt.x, runnerAt.y, 25, {240, 200, 50}, 90)) << "runner colour not found";
  const Vec3 shadowAt = platform::Renderer::WorldToScreen(world, {1.2f, 0.0f, 1.72f}, kW, kH);
  const Vec3 bareFloor = platform::Renderer::WorldToScreen(world, {-0.2f, 0.0f, 1.72f}, kW, kH);
  EXPECT_LT(f.Luma(shadowAt.x, shadowAt.y), f.Luma(bareFloor.x, bareFloor.y) - 15) << "no shadow under the runner";

  // The particles (magenta) gather around the effect.
  const Vec3 sparksAt = platform::Renderer::WorldToScreen(world, {0, 2, 6}, kW, kH);
  EXPECT_GT(f.CountNear(sparksAt.x, sparksAt.y, 60, {255, 60, 230}, 110), 20) << "particles not drawn";

  // The screen button: its green plate, and the white text inside it.
  const auto r = world.ui().ScreenRectOf(*b.buttonRect);
  EXPECT_TRUE(f.AnyNear(r.x + 12, r.y + r.h * 0.5f, 6, {26, 179, 51}, 30)) << "button plate not found";
  EXPECT_GT(f.CountNear(r.x + r.w * 0.5f, r.y + r.h * 0.5f, 60, {255, 255, 255}, 40), 100) << "button text not found";

  // Switching the screen canvas off removes the button.
  b.buttonRect->gameObject().transform().parent()->gameObject().GetComponent<platform::Canvas>()->SetEnabled(false);
  const Frame g = Render(world, "render_scene_no_ui.png");
  EXPECT_FALSE(g.AnyNear(r.x + 12, r.y + r.h * 0.5f, 6, {26, 179, 51}, 30));
}

// A UI object's Transform scales what is drawn: the screen button's text and the gate's world
// label grow with their scale, and a scale of 0 draws nothing.
// A label that has come closer to the eye than the runner has been passed: it fades out rather
// than sweeping past the lens at many times its size. One down the track still shows.
TEST_F(RenderTest, ALabelPassingTheCameraFadesOut) {
  const struct {
    platform::Vec3 gate;
    int shown;
  } cases[] = {{{-1, 1, 4}, 1}, {{-0.5f, 2.3f, -2.2f}, 0}};
  for (const auto& c : cases) {
    platform::World world(Options());
    Built b = BuildScene(world);
    b.gate->transform().SetPosition(c.gate);
    world.Load();
    world.Step();
    Render(world, "render_passed_label.png");
    EXPECT_EQ(renderer_->stats().labels, c.shown) << "gate at z " << c.gate.z;
  }
}

// A nearer label over the gate's "+5": of a lower rank it gives way, of the same rank or a higher
// one it wins. Screen text hides the value under it unless it is ranked below it (a pop-up).
TEST_F(RenderTest, LabelsYieldByRankWhereTheyMeet) {
  const struct {
    int nearRank;
    bool gateShown, nearShown;
  } cases[] = {{1, true, false}, {2, false, true}, {3, false, true}};
  for (const auto& c : cases) {
    platform::World world(Options());
    Built b = BuildScene(world);
    b.label->rank = 2;
    // A second label between the camera and the gate's, over it on screen.
    platform::GameObject& canvas = world.scene().CreateObject("Near Label");
    canvas.transform().SetPosition({-0.8f, 1.6f, 1.5f});
    canvas.transform().SetLocalScale(Vec3(0.01f));
    canvas.AddComponent<platform::Canvas>().worldCamera = world.scene().mainCamera();
    canvas.AddComponent<platform::UiRect>().size = {160, 100};
    platform::GameObject& text = world.scene().CreateObject("Near Text", &canvas.transform());
    text.AddComponent<platform::UiRect>().Stretch();
    auto& near = text.AddComponent<platform::Text>();
    near.SetText("Lv.9");
    near.fontSize = 60;
    near.rank = c.nearRank;
    world.Load();
    world.Step();
    renderer_->LayOut(world, kW, kH);
    auto shown = [&](const platform::Text* t) {
      for (const platform::LabelBox& l : renderer_->labelBoxes())
        if (l.owner == &t->gameObject()) return true;
      return false;
    };
    EXPECT_EQ(shown(b.label), c.gateShown) << "near rank " << c.nearRank;
    EXPECT_EQ(shown(&near), c.nearShown) << "near rank " << c.nearRank;
  }
  // Screen text without a plate over the gate's value.
  platform::World world(Options());
  Built b = BuildScene(world);
  b.label->rank = 4;
  b.buttonRect->GetComponent<platform::UiImage>()->alpha = 0;
  world.Load();
  world.Step();
  const Vec3 at = platform::Renderer::WorldToScreen(
      world, platform::Renderer::WorldRectCentre(*b.label->GetComponent<platform::UiRect>()), kW, kH);
  b.buttonRect->anchorMin = b.buttonRect->anchorMax = {at.x / kW, at.y / kH};
  b.buttonText->rank = 1;
  renderer_->LayOut(world, kW, kH);
  EXPECT_EQ(renderer_->labelBoxes().size(), 1u) << "a pop-up over the gate's value blanked it";
  b.buttonText->rank = 0;
  renderer_->LayOut(world, kW, kH);
  EXPECT_EQ(renderer_->labelBoxes().size(), 0u) << "plain screen text over the value let it through";
}

// A label carried sideways out of the frame fades as it nears the edge and is gone before its
// box reaches it: it is never drawn cut.
TEST_F(RenderTest, ALabelFadesBeforeItReachesTheFrameEdge) {
  platform::World world(Options());
  Built b = BuildScene(world);
  world.Load();
  world.Step();
  float last = 1;
  bool faded = false;
  for (float x = -1; x < 6; x += 0.05f) {
    b.gate->transform().SetPosition({x, 1, 4});
    renderer_->LayOut(world, kW, kH);
    const auto& boxes = renderer_->labelBoxes();
    if (boxes.empty()) {
      faded = last < 0.5f;
      break;
    }
    const platform::LabelBox& l = boxes.front();
    EXPECT_LE(l.x + l.w, float(kW)) << "the label is cut at x " << x;
    EXPECT_LE(l.alpha, std::max(0.0f, (kW - l.x - l.w) / (0.05f * kW)) + 0.01f) << "no fade near the edge at x " << x;
    last = l.alpha;
  }
  EXPECT_TRUE(faded) << "the label went out without fading";
}

TEST_F(RenderTest, ScaledTextCoversMorePixelsAndScaleZeroDrawsNothing) {
  platform::World world(Options());
  Built b = BuildScene(world);
  world.Load();
  world.Step();
  const auto r = world.ui().ScreenRectOf(*b.buttonRect);
  const Vec2 buttonAt{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
  const Vec3 labelAt = platform::Renderer::WorldToScreen(world, {-1.0f, 1.3f, 3.95f}, kW, kH);
  auto whiteNear = [](const Frame& f, float x, float y, int radius) {
    return f.CountNear(x, y, radius, {255, 255, 255}, 40);
  };
  const Frame plain = Render(world, "render_text_plain.png");

  b.buttonText->transform().SetLocalScale({1.6f, 1.6f, 1});
  b.label->transform().SetLocalScale({1.6f, 1.6f, 1});
  const Frame scaled = Render(world, "render_text_scaled.png");
  const int buttonPlain = whiteNear(plain, buttonAt.x, buttonAt.y, 150),
            buttonScaled = whiteNear(scaled, buttonAt.x, buttonAt.y, 150);
  const int labelPlain = whiteNear(plain, labelAt.x, labelAt.y, 80),
            labelScaled = whiteNear(scaled, labelAt.x, labelAt.y, 80);
  EXPECT_GT(buttonPlain, 100);
  EXPECT_GT(buttonScaled, 2 * buttonPlain) << "screen text does not grow with its rect's scale";
  EXPECT_GT(labelPlain, 30);
  EXPECT_GT(labelScaled, 2 * labelPlain) << "a world label does not grow with its rect's scale";

  b.buttonText->transform().SetLocalScale({1, 0, 1});
  const Frame flat = Render(world, "render_text_flat.png");
  EXPECT_EQ(whiteNear(flat, buttonAt.x, buttonAt.y, 150), 0);
  EXPECT_FALSE(flat.AnyNear(r.x + 12, r.y + r.h * 0.5f, 6, {26, 179, 51}, 30)) << "the plate of an empty rect is drawn";
}

TEST_F(RenderTest, DrawCallsDoNotGrowWithTheNumberOfObjects) {
  platform::World few(Options());
  BuildScene(few, 2);
  few.Load();
  few.Step();
  Render(few, "render_few.png");
  const platform::RenderStats a = renderer_->stats();

  platform::World many(Options());
  BuildScene(many, 300);
  many.Load();
  many.Step();
  Render(many, "render_many.png");
  const platform::RenderStats b = renderer_->stats();

  EXPECT_EQ(b.meshInstances - a.meshInstances, 298);
  EXPECT_EQ(a.drawCalls, b.drawCalls);
  EXPECT_LE(b.drawCalls, 10);
}

TEST_F(RenderTest, GlesContextDrawsTheSameScene) {
  std::string why;
  renderer_.reset();
  ctx_.reset();
  ctx_ = platform::OpenOffscreenContext(kW, kH, why, platform::OffscreenContext::Api::Gles);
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

// The real game scene, as CI renders it: the title screen and a frame in the middle of a run.
// The box on screen of every mesh drawn under `root`, not clipped to the frame (w = 0 when none
// of it is in front of the camera).
platform::Ui::ScreenRect UnclippedBox(const platform::World& world, const platform::Transform& root) {
  float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  std::vector<const platform::Transform*> todo{&root};
  const platform::ScreenProjection project = platform::Renderer::ProjectionOf(world, kW, kH);
  while (!todo.empty()) {
    const platform::Transform* t = todo.back();
    todo.pop_back();
    if (!t->gameObject().activeInHierarchy()) continue;
    for (const platform::Transform* c : t->children()) todo.push_back(c);
    const auto* m = t->gameObject().GetComponent<platform::MeshRenderer>();
    if (!m || !m->enabled()) continue;
    for (int i = 0; i < 8; ++i) {
      const Vec3 corner{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
      const Vec3 sp = project(t->TransformPoint(corner * m->size));
      if (sp.z <= 0 || sp.z >= 1) continue;
      lo[0] = std::min(lo[0], sp.x), hi[0] = std::max(hi[0], sp.x);
      lo[1] = std::min(lo[1], sp.y), hi[1] = std::max(hi[1], sp.y);
    }
  }
  if (hi[0] < lo[0]) return {0, 0, 0, 0};
  return {lo[0], lo[1], hi[0] - lo[0], hi[1] - lo[1]};
}

class GameSceneRenderTest : public RenderTest {
 protected:
  void Build(TempFolder& save) {
    platform::WorldOptions o = Options();
    o.saveFolder = save.str();
    world_ = std::make_unique<platform::World>(o);
    scene_ = app::BuildGameScene(*world_);
  }

  // The screen point of a scene point, or nothing when it is off the frame.
  std::optional<Vec3> OnScreen(Vec3 p) const {
    const Vec3 s = platform::Renderer::WorldToScreen(*world_, p, kW, kH);
    if (s.z <= 0 || s.z >= 1 || s.x < 0 || s.y < 0 || s.x >= kW || s.y >= kH) return std::nullopt;
    return s;
  }

  // The nearest gates ahead (the row least likely hidden by others) are drawn in their own
  // colours; returns how many were checked.
  int CheckGates(const Frame& f) {
    struct Seen {
      const platform::MeshRenderer* panel;
      Vec3 at;
      float z;
    };
    std::vector<Seen> seen;
    const float playerZ = scene_->player->transform().position().z;
    for (GateManager* gate : world_->scene().FindComponents<GateManager>())
      for (platform::Transform* child : gate->transform().children()) {
        auto* panel = child->gameObject().GetComponent<platform::MeshRenderer>();
        if (!panel || child->gameObject().name() != "Panel" || !panel->isActiveAndEnabled()) continue;
        const Vec3 p = child->position();
        const auto at = OnScreen(p + Vec3(0, -0.5f, 0));
        if (at && p.z > playerZ + 1.0f) seen.push_back({panel, *at, p.z});
      }
    if (seen.empty()) return 0;
    float nearest = seen[0].z;
    for (const Seen& s : seen) nearest = std::min(nearest, s.z);
    int checked = 0;
    for (const Seen& s : seen) {
      if (s.z > nearest + 1.0f) continue;
      ++checked;
      const Vec3 c = s.panel->color;
      EXPECT_GT(f.CountHue(s.at.x, s.at.y, 3, c.x, c.y, c.z), 5)
          << "gate panel of colour (" << c.x << ", " << c.y << ", " << c.z << ") not seen at " << s.at.x << ", "
          << s.at.y;
    }
    return checked;
  }

  // The "Lv." label above the character shows white glyphs.
  void CheckLevelLabel(const Frame& f) {
    PlayerController& player = *scene_->player;
    ASSERT_TRUE(player.lvNum);
    EXPECT_EQ(player.lvNum->text().rfind("Lv.", 0), 0u) << player.lvNum->text();
    const auto at = OnScreen(platform::Renderer::WorldRectCentre(*player.lvNum->GetComponent<platform::UiRect>()));
    ASSERT_TRUE(at) << "the level label is off the frame";
    EXPECT_GT(f.CountNear(at->x, at->y, 40, {255, 255, 255}, 35), 60) << "no level label at " << at->x << ", " << at->y;
  }

  // The box on screen of every mesh drawn under `root` (each shape lies in its unit cube),
  // clipped to the frame; empty (w = 0) when nothing of it is in front of the camera.
  platform::Ui::ScreenRect ScreenBox(const platform::Transform& root) const {
    const platform::Ui::ScreenRect box = UnclippedBox(*world_, root);
    if (box.w <= 0) return {0, 0, 0, 0};
    const float x0 = std::clamp(box.x, 0.0f, float(kW)), x1 = std::clamp(box.x + box.w, 0.0f, float(kW));
    const float y0 = std::clamp(box.y, 0.0f, float(kH)), y1 = std::clamp(box.y + box.h, 0.0f, float(kH));
    if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
  }
  static bool Meet(const platform::Ui::ScreenRect& a, const platform::Ui::ScreenRect& b) {
    return a.w > 0 && b.w > 0 && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  }

  // The glyphs' box of every screen text shown (its measured width, centred in its rect, as
  // high as the font's line), and the HUD's progress bar.
  // A screen text's glyphs' box, its rim included.
  platform::Ui::ScreenRect GlyphBox(const platform::Text& t) const {
    const auto& rect = *t.GetComponent<platform::UiRect>();
    const platform::Ui::Layout layout = world_->ui().LayoutOf(rect);
    const platform::Ui::ScreenRect r = layout.rect();
    const float k = t.fontSize / font_->pixelHeight();
    const float rim = 2 * t.outline * t.fontSize;
    const float w = font_->Measure(t.text()) * k * std::abs(layout.scale.x) + rim * std::abs(layout.scale.x);
    const float h =
        (font_->ascent() - font_->descent()) * k * std::abs(layout.scale.y) + rim * std::abs(layout.scale.y);
    return {r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
  }
  static bool ShownOnScreen(const platform::Text& t) {
    const platform::Canvas* canvas = platform::Ui::CanvasOf(t.gameObject());
    return t.isActiveAndEnabled() && canvas && canvas->isActiveAndEnabled() && !canvas->worldCamera &&
           !t.text().empty() && platform::Ui::OpacityOf(t.gameObject()) > 0;
  }
  std::vector<std::pair<std::string, platform::Ui::ScreenRect>> ScreenUiShown(bool rankedToo = true) const {
    std::vector<std::pair<std::string, platform::Ui::ScreenRect>> shown;
    for (platform::Text* t : world_->scene().FindComponents<platform::Text>())
      if (ShownOnScreen(*t) && (rankedToo || t->rank == 0)) shown.push_back({t->text(), GlyphBox(*t)});
    if (platform::GameObject* bar = world_->scene().Find("Progress Bar"); bar && bar->activeInHierarchy())
      shown.push_back({"the progress bar", world_->ui().ScreenRectOf(*bar->GetComponent<platform::UiRect>())});
    return shown;
  }

  // After a Render: no world label drawn, nor the boss's hit-point bar, lies across screen text
  // or the progress bar.
  void CheckNothingDrawnOverScreenUi(const char* moment) {
    const auto ui = ScreenUiShown();
    ASSERT_FALSE(ui.empty());
    for (const platform::LabelBox& b : renderer_->labelBoxes())
      for (const auto& [what, box] : ui)
        EXPECT_FALSE(Meet({b.x, b.y, b.w, b.h}, box))
            << moment << ": the label \"" << b.owner->GetComponent<platform::Text>()->text() << "\" lies across \""
            << what << "\"";
    platform::Transform* bar = FindNamed(scene_->boss->transform(), "HP Bar");
    ASSERT_TRUE(bar);
    const platform::Ui::ScreenRect barBox = ScreenBox(*bar);
    for (const auto& [what, box] : ui)
      EXPECT_FALSE(Meet(barBox, box)) << moment << ": the boss's bar lies across \"" << what << "\"";
  }
  // Loads the scene with the autoplay bot at the input; with untilResult it stops at the first
  // result panel.
  void LoadWithBot(bool untilResult = false, app::BotOptions options = {}) {
    bot_ = std::make_unique<app::AutoplayBot>(*world_, *scene_, options);
    bot_->continueAfterResult = !untilResult;
    world_->input().SetSource(bot_.get());
    world_->Load();
  }
  // The first launch: loads the scene, taps the terms' accept control and waits `frames` more on
  // the title.
  void LoadAndAcceptTerms(int frames) {
    world_->input().SetSource(&termsInput_);
    world_->Load();
    ASSERT_TRUE(scene_->acceptTerms);
    const auto accept = world_->ui().ScreenRectOf(*scene_->acceptTerms->GetComponent<platform::UiRect>());
    const Vec2 tap{accept.x + accept.w * 0.5f, accept.y + accept.h * 0.5f};
    for (int i = 0; i < 3; ++i) termsInput_.AppendFrame(true, tap);
    for (int i = 0; i < frames; ++i) termsInput_.AppendFrame(false, tap);
    world_->Run(3 + frames);
  }
  static platform::Transform* FindNamed(platform::Transform& root, const std::string& name) {
    for (platform::Transform* c : root.children()) {
      if (c->gameObject().name() == name) return c;
      if (platform::Transform* found = FindNamed(*c, name)) return found;
    }
    return nullptr;
  }

  TempFolder save_;
  std::unique_ptr<platform::World> world_;
  std::unique_ptr<app::GameScene> scene_;
  platform::ScriptedInput termsInput_;
  std::unique_ptr<app::AutoplayBot> bot_;  // after the world: it goes first
};

TEST_F(GameSceneRenderTest, TitleScreenShowsTapTextGatesAndLevelLabel) {
  Build(save_);
  LoadAndAcceptTerms(60);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(scene_->acceptTerms) << "the terms panel is still up";
  ASSERT_TRUE(scene_->title->isActiveAndEnabled());
  const Frame f = Render(*world_, "render_title.png");

  platform::GameObject* tapText = world_->scene().Find("Tap Text");
  ASSERT_TRUE(tapText);
  const auto r = world_->ui().ScreenRectOf(*tapText->GetComponent<platform::UiRect>());
  EXPECT_GT(f.CountNear(r.x + r.w * 0.5f, r.y + r.h * 0.5f, int(r.h * 0.5f), {255, 255, 255}, 35), 300)
      << "no \"TAP TO START\" text in its region";
  EXPECT_GE(CheckGates(f), 1) << "no gate on the title screen";
  CheckLevelLabel(f);
  EXPECT_LE(renderer_->stats().drawCalls, 60);
}

TEST_F(GameSceneRenderTest, MidRunFrameShowsGatesLevelLabelAndNoTitle) {
  Build(save_);
  LoadWithBot();
  world_->Run(400);
  ASSERT_TRUE(scene_->player->isControl) << "the bot did not start the run";
  ASSERT_FALSE(scene_->title->isActiveAndEnabled());
  const Frame f = Render(*world_, "render_run.png");
  EXPECT_GE(CheckGates(f), 1) << "no gate ahead in the middle of the run";
  CheckLevelLabel(f);
  platform::GameObject* tapText = world_->scene().Find("Tap Text");
  const auto r = world_->ui().ScreenRectOf(*tapText->GetComponent<platform::UiRect>());
  EXPECT_LT(f.CountNear(r.x + r.w * 0.5f, r.y + r.h * 0.5f, 20, {255, 255, 255}, 10), 40) << "the title still shows";
}

// World labels through levels 0 to 4 (the first with enemies), every few frames: no two shown
// labels meet on screen (but for one fading out), gate labels stay within their gate, and the frames met a gate, a
// stand and an enemy on the way.
TEST_F(GameSceneRenderTest, WorldLabelsNeverOverlapAndGateLabelsFitTheirGates) {
  Build(save_);
  LoadWithBot();
  auto ownerWith = [](const platform::GameObject* o, auto* tag) -> decltype(tag) {
    for (const platform::Transform* t = &o->transform(); t; t = t->parent())
      if (auto* c = t->gameObject().GetComponent<std::remove_pointer_t<decltype(tag)>>()) return c;
    return nullptr;
  };
  int frames = 0, gateLabels = 0, standLabels = 0, enemyFrames = 0, hidden = 0;
  while (frames < 20000 && scene_->playerSetting->levelNum < 5) {
    world_->Step();
    if (++frames % 20 != 0) continue;
    ctx_->Bind();
    renderer_->Draw(*world_, kW, kH);
    hidden += renderer_->stats().labelsHidden;
    const std::vector<platform::LabelBox>& boxes = renderer_->labelBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const platform::LabelBox& a = boxes[i];
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const platform::LabelBox& b = boxes[j];
        // A fading label (below half its opacity) claims no room: it may pass under another.
        const bool meet = a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h && a.alpha >= 0.5f &&
                          b.alpha >= 0.5f;
        EXPECT_FALSE(meet) << "frame " << frames << ": \"" << a.owner->GetComponent<platform::Text>()->text()
                           << "\" meets \"" << b.owner->GetComponent<platform::Text>()->text() << "\"";
      }
      if (GateManager* gate = ownerWith(a.owner, static_cast<GateManager*>(nullptr))) {
        const platform::Transform* panel = nullptr;
        for (platform::Transform* c : gate->transform().children())
          if (c->gameObject().name() == "Panel") panel = c;
        ASSERT_TRUE(panel);
        const float half =
            0.5f * panel->gameObject().GetComponent<platform::MeshRenderer>()->size.x * panel->lossyScale().x;
        // The panel's edges in the label's plane (just in front of the panel).
        const Vec3 at = platform::Renderer::WorldRectCentre(*a.owner->GetComponent<platform::UiRect>());
        const Vec3 l = platform::Renderer::WorldToScreen(*world_, at - Vec3(half, 0, 0), kW, kH);
        const Vec3 r = platform::Renderer::WorldToScreen(*world_, at + Vec3(half, 0, 0), kW, kH);
        EXPECT_GE(a.x, l.x - 1) << "gate label \"" << a.owner->GetComponent<platform::Text>()->text()
                                << "\" spills left";
        EXPECT_LE(a.x + a.w, r.x + 1) << "gate label \"" << a.owner->GetComponent<platform::Text>()->text()
                                      << "\" spills right";
        ++gateLabels;
      }
      if (ownerWith(a.owner, static_cast<StandManager*>(nullptr))) ++standLabels;
    }
    for (EnemyManager* e : world_->scene().FindComponents<EnemyManager>())
      if (e->isActiveAndEnabled() && OnScreen(e->transform().position() + Vec3(0, 0.7f, 0))) {
        ++enemyFrames;
        break;
      }
  }
  ASSERT_EQ(scene_->playerSetting->levelNum, 5) << "the bot did not get through level 4";
  EXPECT_GT(gateLabels, 0);
  EXPECT_GT(standLabels, 0);
  EXPECT_GT(enemyFrames, 0);
  EXPECT_GT(hidden, 0) << "no label was ever faded or left out: the probe saw no crowded frame";
}

// The boss phase, once the camera has settled: the character low on the screen and small, the
// boss on screen, the tap prompt clear of both.
TEST_F(GameSceneRenderTest, BossPhaseKeepsCharacterLowAndSmallBossInViewAndPromptClear) {
  Build(save_);
  LoadWithBot(/*untilResult=*/true);
  int frames = 0;
  while (frames++ < 5000 && !scene_->player->isGoal) world_->Step();
  ASSERT_TRUE(scene_->player->isGoal) << "level 0 did not reach the goal";
  world_->Run(240);  // the approach and the camera's glide
  ASSERT_TRUE(scene_->boss->gameObject().activeInHierarchy()) << "the boss fell before the probe";
  platform::GameObject* prompt = world_->scene().Find("Tap Shoot Text");
  ASSERT_TRUE(prompt && prompt->activeInHierarchy());
  Render(*world_, "render_boss.png");

  const platform::Ui::ScreenRect player = ScreenBox(scene_->player->transform());
  const platform::Ui::ScreenRect boss = ScreenBox(scene_->boss->transform());
  ASSERT_GT(player.w, 0) << "the character is off the frame";
  ASSERT_GT(boss.w, 0) << "the boss is off the frame";
  EXPECT_LT(player.w * player.h, 0.2f * kW * kH)
      << "the character covers " << 100 * player.w * player.h / (kW * kH) << " %";
  EXPECT_LT(player.y + player.h * 0.5f, kH * 0.5f) << "the character is not in the lower half";
  EXPECT_GT(boss.h, 0.15f * kH) << "the boss is too small to read";
  const platform::Ui::ScreenRect text = world_->ui().ScreenRectOf(*prompt->GetComponent<platform::UiRect>());
  // The prompt's glyphs, not its whole rectangle: the text's own width.
  const float glyphs = font_->Measure("TAP TO SHOOT!") * prompt->GetComponent<platform::Text>()->fontSize *
                       world_->ui().LayoutOf(*prompt->GetComponent<platform::UiRect>()).scale.x / font_->pixelHeight();
  const platform::Ui::ScreenRect promptBox{text.x + (text.w - glyphs) * 0.5f, text.y, glyphs, text.h};
  EXPECT_FALSE(Meet(promptBox, player)) << "\"TAP TO SHOOT!\" lies on the character";
  EXPECT_FALSE(Meet(promptBox, boss)) << "\"TAP TO SHOOT!\" lies on the boss";
  EXPECT_FALSE(Meet(player, boss) && player.y + player.h > boss.y + boss.h * 0.5f) << "the character hides the boss";
}

// The HUD through a run: "LEVEL N" is the saved level + 1, and the progress bar starts empty
// on the title, grows as the track runs and is full at the goal; the next level starts it over.
TEST_F(GameSceneRenderTest, HudShowsLevelNumberAndProgressGrowsToTheGoal) {
  Build(save_);
  LoadWithBot();
  auto* levelText = world_->scene().Find("Level Number")->GetComponent<platform::Text>();
  auto* fill = world_->scene().Find("Progress Fill")->GetComponent<platform::UiRect>();
  world_->Step();
  EXPECT_EQ(levelText->text(), "LEVEL 1");
  EXPECT_FLOAT_EQ(scene_->display->progress(), 0.0f);
  float last = 0, mid = 0;
  int frames = 0;
  while (frames++ < 5000 && !scene_->player->isGoal) {
    world_->Step();
    const float p = scene_->display->progress();
    EXPECT_GE(p, last - 0.02f) << "frame " << frames << ": the bar shrank beyond a knock-back";
    EXPECT_FLOAT_EQ(fill->size.x, 360.0f * p);
    last = std::max(last, p);
    if (frames == 900) mid = p;
  }
  ASSERT_TRUE(scene_->player->isGoal);
  EXPECT_GT(mid, 0.1f);
  EXPECT_LT(mid, 0.9f);
  world_->Run(5);
  EXPECT_GT(scene_->display->progress(), 0.99f) << "the bar is not full at the goal";
  const Frame f = Render(*world_, "render_hud.png");
  const auto bar = world_->ui().ScreenRectOf(*fill);
  EXPECT_GT(f.CountHue(bar.x + bar.w * 0.5f, bar.y + bar.h * 0.5f, 4, 1.0f, 0.6f, 0.15f, 0.97f), 20)
      << "no bar fill drawn";
  // On the result panel the saved level has moved on; the number stays at the level played.
  while (frames++ < 20000 && !scene_->completePanel->activeSelf()) world_->Step();
  ASSERT_TRUE(scene_->completePanel->activeSelf());
  world_->Step();
  EXPECT_EQ(scene_->playerSetting->levelNum, 1);
  EXPECT_EQ(levelText->text(), "LEVEL 1") << "the panel's level number ran ahead of the level played";
  while (frames++ < 20000 && scene_->completePanel->activeSelf()) world_->Step();
  world_->Run(30);
  EXPECT_EQ(levelText->text(), "LEVEL 2");
  EXPECT_LT(scene_->display->progress(), 0.1f) << "the bar did not start over";
}

// The key moments of the game, drawn once each (with BLAZE_RENDER_OUT set, as the contact sheet
// tools/contact_sheet.sh writes): the title, a gate, a stand, enemies, the boss phase and the
// complete panel through levels 0 to 4, then the fail panel of a boss phase without taps. Every
// moment is met, the title and the fail panel show no world label nor the boss's bar across their
// screen texts, and the busiest frame stays within the phone budget of draw calls and triangles.
TEST_F(GameSceneRenderTest, KeyMomentsAreMetAndStayWithinTheDrawBudget) {
  int most = 0, mostTriangles = 0;
  auto draw = [&](const char* name) {
    if (name) {
      Render(*world_, name);
    } else {
      ctx_->Bind();
      renderer_->Draw(*world_, kW, kH);
    }
    most = std::max(most, renderer_->stats().drawCalls);
    mostTriangles = std::max(mostTriangles, renderer_->stats().triangles);
  };
  // A label of such a prop, near and fully shown.
  auto shows = [&](auto* component, float minHeight = 28.0f) {
    for (const platform::LabelBox& b : renderer_->labelBoxes())
      if (b.alpha > 0.9f && b.h > minHeight)
        for (const platform::Transform* t = &b.owner->transform(); t; t = t->parent())
          if (t->gameObject().GetComponent<std::remove_pointer_t<decltype(component)>>()) return true;
    return false;
  };
  {
    Build(save_);
    // The title once the terms are accepted, before the bot's first tap.
    LoadAndAcceptTerms(40);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(scene_->title->isActiveAndEnabled());
    draw("sheet_1_title.png");
    CheckNothingDrawnOverScreenUi("the title");
    // The settings panel open over the title, to look at.
    auto* settings = world_->scene().FindComponents<SettingsManager>().front();
    settings->TogglePanel();
    world_->Step();
    draw("sheet_1_settings.png");
    CheckNothingDrawnOverScreenUi("the settings panel");
    scene_->playerSetting->SaveSE();
    world_->Step();
    draw("sheet_1_settings_sound_off.png");
    scene_->playerSetting->SaveSE();
    settings->TogglePanel();
    // The start tap, with no finger held after it: the run's hold hint says what to do.
    scene_->gameManager->TapToStart();
    world_->Run(20);
    platform::GameObject* holdHint = world_->scene().Find("Hold Hint");
    ASSERT_TRUE(holdHint);
    EXPECT_TRUE(holdHint->activeInHierarchy()) << "nothing says \"hold\" after the start tap";
    draw("sheet_1b_hold.png");
    CheckNothingDrawnOverScreenUi("the hold hint");
    app::AutoplayBot bot(*world_, *scene_, app::BotOptions{});
    world_->input().SetSource(&bot);
    bool holdHintLeft = false;
    bool gate = false, stand = false, enemies = false, boss = false, complete = false;
    int frames = 0, goalAt = -1;
    while (frames++ < 20000 && scene_->playerSetting->levelNum < 5) {
      world_->Step();
      // The bot goes on from the complete panel within a few frames.
      if (!complete && scene_->completePanel->activeSelf()) complete = true, draw("sheet_6_complete.png");
      if (frames == 60) holdHintLeft = !holdHint->activeInHierarchy();
      if (frames % 10 != 0) continue;
      draw(nullptr);
      if (!gate && shows(static_cast<GateManager*>(nullptr))) gate = true, draw("sheet_2_gate.png");
      if (!stand && shows(static_cast<StandManager*>(nullptr), 45.0f)) stand = true, draw("sheet_3_stand.png");
      if (!enemies)
        for (EnemyManager* e : world_->scene().FindComponents<EnemyManager>())
          if (e->isActiveAndEnabled() && OnScreen(e->transform().position() + Vec3(0, 0.7f, 0)) &&
              e->transform().position().z < 14.0f) {
            enemies = true, draw("sheet_4_enemies.png");
            break;
          }
      if (scene_->player->isGoal && goalAt < 0) goalAt = frames;
      if (!scene_->player->isGoal) goalAt = -1;
      if (!boss && goalAt >= 0 && frames - goalAt >= 240) boss = true, draw("sheet_5_boss.png");
    }
    EXPECT_TRUE(holdHintLeft) << "the hold hint stayed while the finger held";
    EXPECT_TRUE(gate && stand && enemies && boss && complete)
        << "moments met: gate " << gate << ", stand " << stand << ", enemies " << enemies << ", boss " << boss
        << ", complete " << complete;
  }
  scene_.reset();
  world_.reset();
  {
    TempFolder save;
    Build(save);
    app::BotOptions noTaps;
    noTaps.tapsPerSecond = 0;
    LoadWithBot(/*untilResult=*/true, noTaps);
    int frames = 0;
    while (frames++ < 10000 && !scene_->failPanel->activeSelf() && !scene_->completePanel->activeSelf()) world_->Step();
    ASSERT_TRUE(scene_->failPanel->activeSelf()) << "a boss phase without taps did not fail";
    world_->Run(40);
    draw("sheet_7_fail.png");
    CheckNothingDrawnOverScreenUi("the fail panel");
  }
  EXPECT_LE(most, 60);
  EXPECT_LE(mostTriangles, 150000);
  RecordProperty("most_draw_calls", most);
  RecordProperty("most_triangles", mostTriangles);
}

// The panel titles and the sound control, in both its states, read against the plates behind
// them: a contrast of at least 4.5 to 1, as for body text on screens.
TEST_F(GameSceneRenderTest, PanelTitlesAndTheSoundControlReadAgainstTheirPlates) {
  Build(save_);
  world_->Load();
  auto luminance = [](Vec3 c) {
    auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.x) + 0.7152f * lin(c.y) + 0.0722f * lin(c.z);
  };
  auto contrast = [&](Vec3 a, Vec3 b) {
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
  };
  for (const char* panel : {"Complete", "Fail"}) {
    const auto* heading = world_->scene().Find(std::string(panel) + " Heading")->GetComponent<platform::Text>();
    const auto* ribbon = world_->scene().Find(std::string(panel) + " Ribbon")->GetComponent<platform::UiImage>();
    EXPECT_GE(contrast(heading->color, ribbon->color), 4.5f) << panel << "'s title";
  }
  platform::GameObject* mute = world_->scene().Find("Mute");
  for (int i = 0; i < 2; ++i) {
    scene_->playerSetting->SaveSE();  // off, then on again
    world_->Step();
    const auto* label = mute->transform().GetChild(0)->gameObject().GetComponent<platform::Text>();
    EXPECT_GE(contrast(label->color, mute->GetComponent<platform::UiImage>()->color), 4.5f) << label->text();
  }
}

TEST_F(GameSceneRenderTest, DrawCallsStayWithinBudgetThroughLevelZero) {
  Build(save_);
  LoadWithBot(/*untilResult=*/true);
  int most = 0, frames = 0;
  while (frames < 5000 && !scene_->completePanel->activeSelf() && !scene_->failPanel->activeSelf()) {
    world_->Step();
    if (++frames % 6 == 0) {
      ctx_->Bind();
      renderer_->Draw(*world_, kW, kH);
      most = std::max(most, renderer_->stats().drawCalls);
    }
  }
  ASSERT_TRUE(scene_->completePanel->activeSelf() || scene_->failPanel->activeSelf()) << "level 0 did not end";
  EXPECT_LE(most, 60);
  RecordProperty("most_draw_calls", most);
}

// The figures' models and poses, without drawing: limbs that the states move, five forms
// that differ in shape (not only colour and size), enemies and assistants unlike the runner.
class FigureModelTest : public ::testing::Test {
 protected:
  // Names of every mesh part under `root`, and the extent of the parts at scale 1.
  static std::vector<std::string> PartNames(const platform::Transform& root) {
    std::vector<std::string> names;
    std::vector<const platform::Transform*> todo{&root};
    while (!todo.empty()) {
      const platform::Transform* t = todo.back();
      todo.pop_back();
      for (const platform::Transform* c : t->children()) todo.push_back(c);
      if (t->gameObject().GetComponent<platform::MeshRenderer>()) names.push_back(t->gameObject().name());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static platform::Transform* Named(platform::Transform& root, const std::string& name) {
    for (platform::Transform* c : root.children()) {
      if (c->gameObject().name() == name) return c;
      if (platform::Transform* found = Named(*c, name)) return found;
    }
    return nullptr;
  }
  platform::World world_{platform::WorldOptions{}};
};

TEST_F(FigureModelTest, RunCycleSwingsLegsAndArmsInTurnAndOtherStatesPoseApart) {
  platform::GameObject& runner = app::MakeCharacter(world_.scene(), 0);
  auto& animator = *runner.GetComponent<platform::Animator>();
  platform::Transform& legL = *Named(runner.transform(), "Leg L");
  platform::Transform& armL = *Named(runner.transform(), "Arm L");
  platform::Transform& handL = *runner.transform().GetChild(2)->GetChild(0);
  // Pitch in (-180, 180]: how far forward (+z) the limb's far end reaches.
  auto reach = [](const platform::Transform& limb) { return (limb.localRotation() * Vec3(0, -1, 0)).z; };
  animator.pose(animator, "Run", 0.25f);
  const float stepA = reach(legL), armA = reach(armL);
  animator.pose(animator, "Run", 0.75f);
  const float stepB = reach(legL), armB = reach(armL);
  EXPECT_GT(std::abs(stepA - stepB), 0.8f) << "the legs do not swing in the run cycle";
  EXPECT_LT(stepA * stepB, 0.0f);
  EXPECT_LT(stepA * armA, 0.0f) << "the arm swings with its own leg, not against it as in a stride";
  EXPECT_LT(armA * armB, 0.0f);
  // The hand stays at the end of its arm.
  EXPECT_NEAR(glm::distance(handL.position(), armL.TransformPoint(Vec3(0, -0.5f, 0))), 0.0f, 1e-3f);
  // Win raises the arms above the shoulders. Death is a knock-out: the blast lays the body on its
  // back, so the figure stays straight in itself, arms flung wide, legs apart.
  animator.pose(animator, "Win", 0.0f);
  EXPECT_GT(handL.localPosition().y, armL.localPosition().y) << "the hands are not up in the win pose";
  animator.pose(animator, "Death", 1.0f);
  const Vec3 up = runner.transform().GetChild(0)->localRotation() * Vec3(0, 1, 0);
  EXPECT_GT(up.y, 0.9f) << "the torso folds on top of the fall the blast gives the body";
  EXPECT_LT(handL.localPosition().x, armL.localPosition().x - 0.35f) << "the arms are not flung wide in death";
  EXPECT_GT(std::abs((legL.localRotation() * Vec3(0, -1, 0)).x), 0.2f) << "the legs are not apart in death";
}

TEST_F(FigureModelTest, FormsEnemiesAndAssistantsHaveTheirOwnParts) {
  std::vector<std::vector<std::string>> forms;
  for (int form = 0; form < 5; ++form) {
    platform::GameObject& f = app::MakeCharacter(world_.scene(), form);
    ASSERT_TRUE(Named(f.transform(), "Leg L") && Named(f.transform(), "Arm R") && Named(f.transform(), "Eye L"))
        << "form " << form << " lacks limbs or a face";
    forms.push_back(PartNames(f.transform()));
  }
  for (int a = 0; a < 5; ++a)
    for (int b = a + 1; b < 5; ++b)
      EXPECT_NE(forms[a], forms[b]) << "forms " << a << " and " << b << " share their parts";
  const std::vector<std::string> enemy = PartNames(app::MakeEnemy(world_.scene()).transform());
  const std::vector<std::string> helper = PartNames(app::MakeAssistant(world_.scene(), 0).transform());
  for (const auto& form : forms) {
    EXPECT_NE(enemy, form);
    EXPECT_NE(helper, form);
  }
  EXPECT_NE(std::find(enemy.begin(), enemy.end(), "Visor"), enemy.end());
  EXPECT_EQ(std::find(helper.begin(), helper.end(), "Leg L"), helper.end()) << "the assistant walks like the runner";
}

// The boss's display: its bar shrinks with its hit points, and a hit flashes it white briefly.
TEST_F(FigureModelTest, BossBarFollowsHitPointsAndAHitFlashesWhite) {
  TempFolder save;
  platform::WorldOptions o;
  o.saveFolder = save.str();
  platform::World world(o);
  auto scene = app::BuildGameScene(world);
  world.Load();
  world.Run(2);
  platform::Transform& fill = *Named(scene->boss->transform(), "HP Fill Root");
  auto* head = Named(scene->boss->transform(), "Head")->gameObject().GetComponent<platform::MeshRenderer>();
  const Vec3 skin = head->color;
  const float full = fill.localScale().x;
  scene->boss->hp = BossManager::kFullHp / 2;
  world.Step();
  EXPECT_NEAR(fill.localScale().x, full * 0.5f, 1e-3f);
  EXPECT_GT(head->color.x + head->color.y + head->color.z, skin.x + skin.y + skin.z + 0.5f) << "no flash on the hit";
  world.Run(30);
  EXPECT_NEAR(glm::distance(head->color, skin), 0.0f, 1e-4f) << "the flash did not wear off";
}

TEST(DeviceInputTest, TapWithinOneFrameIsSeenAsPressThenRelease) {
  platform::DeviceInput device;
  platform::Input input;
  input.SetSource(&device);
  // Down and up between two samples (a quick click): one frame held, then released.
  device.PointerDown({10, 20});
  device.PointerUp({12, 22});
  device.KeyDown('a');
  input.Sample(1);
  EXPECT_TRUE(input.pointerPressed());
  EXPECT_TRUE(input.KeyDown('a'));
  input.Sample(2);
  EXPECT_TRUE(input.pointerReleased());
  EXPECT_FALSE(input.KeyDown('a'));
  EXPECT_EQ(input.pointerPosition(), Vec2(12, 22));
  // A press held over focus loss is dropped: no release would ever come.
  device.PointerDown({5, 5});
  input.Sample(3);
  device.ReleaseAll();
  input.Sample(4);
  EXPECT_TRUE(input.pointerReleased());
  EXPECT_FALSE(input.pointerHeld());
}

TEST(DeviceInputTest, QuickTapsInConsecutiveFramesAreEachAPress) {
  // At a slow device's frame rate a finger taps again before the next frame: each tap counts.
  platform::DeviceInput device;
  platform::Input input;
  input.SetSource(&device);
  int presses = 0;
  for (int frame = 1; frame <= 4; ++frame) {
    device.PointerDown({10, 20});
    device.PointerUp({10, 20});
    input.Sample(std::uint64_t(frame));
    presses += input.pointerPressed();
  }
  EXPECT_EQ(presses, 4);
  // A finger held across frames is one press.
  device.PointerDown({10, 20});
  input.Sample(5);
  input.Sample(6);
  EXPECT_TRUE(input.pointerHeld());
  EXPECT_FALSE(input.pointerPressed());
}

TEST(DeviceInputTest, TwoTapsWithinOneSlowFrameAreTwoPresses) {
  // 14 taps a second against a 10-frame-a-second window: some frames get two whole taps. Each
  // tap is a press; the second is handed to the next frame, and a held finger stays one press.
  platform::DeviceInput device;
  platform::Input input;
  input.SetSource(&device);
  int presses = 0;
  for (int frame = 1; frame <= 3; ++frame) {
    for (int tap = 0; tap < 2; ++tap) {
      device.PointerDown({10, 20});
      device.PointerUp({10, 20});
    }
    input.Sample(std::uint64_t(frame));
    presses += input.pointerPressed();
  }
  for (int frame = 4; frame <= 8; ++frame) {
    input.Sample(std::uint64_t(frame));
    presses += input.pointerPressed();
  }
  EXPECT_EQ(presses, 6);
  EXPECT_FALSE(input.pointerHeld());
  // A burst after a stalled frame is bounded: a few presses, not one per old tap.
  for (int tap = 0; tap < 20; ++tap) {
    device.PointerDown({10, 20});
    device.PointerUp({10, 20});
  }
  presses = 0;
  for (int frame = 9; frame <= 40; ++frame) {
    input.Sample(std::uint64_t(frame));
    presses += input.pointerPressed();
  }
  EXPECT_EQ(presses, 4);
}

TEST(DeviceInputTest, FirstFingerIsThePointerAndFocusLossFreesIt) {
  platform::DeviceInput device;
  platform::Input input;
  input.SetSource(&device);
  device.FingerDown(3, {10, 10});
  device.FingerDown(4, {90, 90});  // a second finger is not the pointer
  device.FingerMove(4, {80, 80});
  device.MouseMove({50, 50});  // nor is the mouse while a finger is down
  input.Sample(1);
  EXPECT_TRUE(input.pointerPressed());
  EXPECT_EQ(input.pointerPosition(), Vec2(10, 10));
  // Focus lost with finger 3 down, and its finger-up never comes: the next finger steers.
  device.ReleaseAll();
  input.Sample(2);
  device.FingerDown(5, {20, 30});
  device.FingerMove(5, {25, 30});
  input.Sample(3);
  EXPECT_TRUE(input.pointerPressed());
  EXPECT_EQ(input.pointerPosition(), Vec2(25, 30));
  device.FingerUp(5, {26, 30});
  device.MouseMove({60, 70});
  input.Sample(4);
  EXPECT_TRUE(input.pointerReleased());
  EXPECT_EQ(input.pointerPosition(), Vec2(60, 70));
}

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
  EXPECT_EQ(quads.size(), 4u);
  EXPECT_FLOAT_EQ(w, font->Measure("Lv.9"));
  EXPECT_GT(w, font->Measure("Lv."));
  // Glyphs stand on the baseline: 'L' spans from 0 up to about the cap height.
  EXPECT_NEAR(quads[0].y0, 0.0f, 2.0f);
  EXPECT_GT(quads[0].y1, 30.0f);
  // Outside Latin-1 shows as '?'.
  EXPECT_FLOAT_EQ(font->Measure("\xE2\x82\xAC"), font->Measure("?"));
}

// Baked on demand, a glyph is drawn into the place and with the quad that baking them all gives
// it, and only the glyphs laid out are in the atlas until the rest are baked: then it is the same.
TEST(FontTest, GlyphsBakedOnDemandMatchThemBakedAtOnce) {
  const std::string path = platform::Font::Locate();
  auto all = platform::Font::Load(path);
  auto lazy = platform::Font::Load(path, 96.0f, platform::Font::Baking::kOnDemand);
  EXPECT_NE(lazy->atlas(), all->atlas());
  const std::uint32_t before = lazy->atlasVersion();
  // Latin-1 letters, the control range the font lacks (one shared glyph), and past it.
  for (const std::string text : {"PLAY", "Niveau 12 \xC3\xA9\xC3\x9F", "\xC2\x85\xC2\x90?"}) {
    std::vector<platform::Font::Quad> a, b;
    EXPECT_FLOAT_EQ(lazy->Layout(text, b), all->Layout(text, a)) << text;
    ASSERT_EQ(b.size(), a.size()) << text;
    for (std::size_t i = 0; i < a.size(); ++i)
      EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof a[i]), 0) << text << " glyph " << i;
  }
  EXPECT_NE(lazy->atlasVersion(), before);
  EXPECT_NE(lazy->atlas(), all->atlas());
  lazy->BakeAll();
  EXPECT_EQ(lazy->atlas(), all->atlas());
  EXPECT_FLOAT_EQ(lazy->Measure("The quick brown fox \xC3\xBF"), all->Measure("The quick brown fox \xC3\xBF"));
}

}  // namespace

// The feedback's moments, drawn once each for the contact sheet: a number popping up by the
// character, coins on their way to the counter, the boss's end in its explosion and the win
// panel with confetti and the level's coins. Each is met, and the busiest frame stays within
// the phone budget.
TEST_F(GameSceneRenderTest, KeyMomentsOfTheFeedbackAreMetAndStayWithinTheDrawBudget) {
  Build(save_);
  LoadWithBot(/*untilResult=*/true);
  int most = 0, mostTriangles = 0;
  auto draw = [&](const char* name) {
    Render(*world_, name);
    most = std::max(most, renderer_->stats().drawCalls);
    mostTriangles = std::max(mostTriangles, renderer_->stats().triangles);
  };
  // Frames in a row with some object of the name shown.
  auto anyShown = [&](const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i)
      if (platform::GameObject* o = world_->scene().Find(prefix + std::to_string(i)); o && o->activeSelf()) return true;
    return false;
  };
  int popUpFor = 0, coinsFor = 0, frames = 0;
  bool popUp = false, coins = false, defeat = false;
  while (frames++ < 6000 && !scene_->completePanel->activeSelf()) {
    world_->Step();
    popUpFor = anyShown("Pop Up ", 6) ? popUpFor + 1 : 0;
    coinsFor = anyShown("Flying Coin ", 10) ? coinsFor + 1 : 0;
    if (!popUp && popUpFor == 8) popUp = true, draw("sheet_8a_pop_up.png");
    if (!coins && coinsFor == 12) coins = true, draw("sheet_8b_coins.png");
    if (!defeat && scene_->boss->defeated) {
      defeat = true;
      world_->Run(10);
      draw("sheet_8c_boss_defeat.png");
      EXPECT_GT(renderer_->stats().particles, 200) << "the boss's end shows no large explosion";
    }
  }
  ASSERT_TRUE(scene_->completePanel->activeSelf()) << "level 0 was not won";
  world_->Run(30);
  draw("sheet_8d_win.png");
  EXPECT_TRUE(world_->scene().Find("Confetto")->activeSelf()) << "no confetti";
  EXPECT_NE(world_->scene().Find("Earned Coins Text")->GetComponent<platform::Text>()->text(), "+0");
  EXPECT_TRUE(popUp && coins && defeat) << "moments met: pop-up " << popUp << ", coins " << coins << ", defeat "
                                        << defeat;
  EXPECT_LE(most, 60);
  EXPECT_LE(mostTriangles, 150000);
  RecordProperty("most_draw_calls", most);
  RecordProperty("most_triangles", mostTriangles);
}

// Readable choices and a boss in view, in every frame of levels 0 to 4 as the bot plays them:
// - in the run, every gate ahead whose value the view can show (its label inside the frame, clear
//   of the screen's own texts and plates, nearer than where distance fades labels) has its value
//   drawn, whatever other label or pop-up is about;
// - no pop-up lies on a gate ahead or on the character's level label, and no two pop-ups meet;
// - in the boss fight, once its framing has come in, the boss's box with its bar lies inside the
//   frame and below the HUD and the prompt, its shadow and landing mark show, and the finish arch
//   is not drawn.
// With BLAZE_RENDER_OUT set, the first frame that breaks each probe is kept as a PNG.
TEST_F(GameSceneRenderTest, ProbesHoldInEveryFrameOfTheFirstFiveLevels) {
  Build(save_);
  LoadWithBot();
  auto* feedback = world_->scene().FindComponents<app::FeedbackDisplay>().front();
  platform::Camera* camera = world_->scene().mainCamera();
  platform::GameObject* arch = world_->scene().Find("Finish Arch");
  ASSERT_TRUE(feedback && camera && arch);
  std::vector<const platform::UiRect*> hud;
  for (const char* name : {"Level Number", "Progress Bar", "Coins", "Coin Icon", "Settings", "Tap Shoot Text"})
    hud.push_back(world_->scene().Find(name)->GetComponent<platform::UiRect>());
  const char* keep = std::getenv("BLAZE_RENDER_OUT");
  bool kept[3] = {false, false, false};
  auto fail = [&](int probe, int frame) {
    if (kept[probe] || !keep || !*keep) return;
    kept[probe] = true;
    ctx_->Bind();
    renderer_->Draw(*world_, kW, kH);
    const Frame f{kW, kH, platform::Renderer::ReadPixels(kW, kH)};
    platform::WritePng(
        std::string(keep) + "/probe_" + std::to_string(probe) + "_frame_" + std::to_string(frame) + ".png", kW, kH,
        f.rgba);
  };
  int frames = 0, gateChecks = 0, popUpChecks = 0, bossChecks = 0, fightFrames = 0;
  while (frames < 30000 && scene_->playerSetting->levelNum < 5) {
    world_->Step();
    ++frames;
    renderer_->LayOut(*world_, kW, kH);
    const int level = scene_->playerSetting->levelNum;
    const std::vector<platform::LabelBox>& drawn = renderer_->labelBoxes();
    auto drawnBox = [&](const platform::GameObject* owner) -> const platform::LabelBox* {
      for (const platform::LabelBox& b : drawn)
        if (b.owner == owner) return &b;
      return nullptr;
    };
    PlayerController& player = *scene_->player;
    const float playerZ = player.transform().position().z;
    const bool run = !scene_->title->isActiveAndEnabled() && player.isControl && !player.isGoal;
    const auto screenUi = ScreenUiShown(/*rankedToo=*/false);

    if (run) {
      const platform::Transform& eye = camera->transform();
      const Vec3 forward = eye.rotation() * Vec3(0, 0, 1);
      for (GateManager* gate : world_->scene().FindComponents<GateManager>()) {
        if (!gate->gameObject().activeInHierarchy() || gate->transform().position().z <= playerZ + 0.5f) continue;
        const platform::Transform* canvas = gate->transform().GetChild(0);
        const auto* text = canvas->GetChild(0)->gameObject().GetComponent<platform::Text>();
        const auto* rect = canvas->GetChild(0)->gameObject().GetComponent<platform::UiRect>();
        if (text->text().empty()) continue;
        const Vec3 centre = platform::Renderer::WorldRectCentre(*rect);
        if (glm::dot(centre - eye.position(), forward) > 23.0f) continue;  // fading with distance
        // The label's rectangle on screen: inside the frame, clear of its edges' fade.
        const float hw = 0.5f * rect->size.x * canvas->lossyScale().x,
                    hh = 0.5f * rect->size.y * canvas->lossyScale().y;
        const Vec3 a = platform::Renderer::WorldToScreen(*world_, centre - Vec3(hw, hh, 0), kW, kH);
        const Vec3 b = platform::Renderer::WorldToScreen(*world_, centre + Vec3(hw, hh, 0), kW, kH);
        const platform::Ui::ScreenRect box{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                                           std::abs(b.y - a.y)};
        const float margin = 0.06f * kW;
        if (box.x < margin || box.y < margin || box.x + box.w > kW - margin || box.y + box.h > kH - margin) continue;
        bool underUi = false;
        for (const auto& [what, r] : screenUi) underUi = underUi || Meet(box, r);
        if (underUi) continue;
        ++gateChecks;
        const platform::LabelBox* shown = drawnBox(&text->gameObject());
        // A row behind a nearer one is hidden by it, and by it alone: its values wait their turn.
        const platform::GameObject* cover = nullptr;
        for (const platform::LabelBox& b : renderer_->labelsLeftOut())
          if (b.owner == &text->gameObject()) cover = b.coveredBy;
        const auto* coverText = cover ? cover->GetComponent<platform::Text>() : nullptr;
        const bool behindRow = coverText && coverText->rank == app::label_rank::kGate &&
                               cover->transform().position().z < gate->transform().position().z - 0.5f;
        // Labels under 18 pixels fade as too small to read (a long value, shrunk to its gate, far off).
        const platform::LabelBox* any = shown;
        for (const platform::LabelBox& b : renderer_->labelsLeftOut())
          if (b.owner == &text->gameObject()) any = &b;
        const bool tiny = any && any->h < 18.0f;
        const bool ok = (shown && shown->alpha >= 0.5f) || behindRow || tiny;
        EXPECT_TRUE(ok) << "level " << level << ", frame " << frames << ": the gate value \"" << text->text()
                        << "\" ahead (z " << gate->transform().position().z << ") is not drawn"
                        << (shown   ? ", only faint"
                            : cover ? ", covered by \"" + (coverText ? coverText->text() : cover->name()) + "\""
                                    : ", faded");
        if (!ok) fail(0, frames);
      }
    }

    // Pop-ups: their glyphs' boxes against the gates ahead, the level label and each other.
    std::vector<platform::Ui::ScreenRect> popUps;
    for (int i = 0; i < app::FeedbackDisplay::kPopUps; ++i) {
      const auto* t = world_->scene().Find("Pop Up " + std::to_string(i))->GetComponent<platform::Text>();
      if (ShownOnScreen(*t)) popUps.push_back(GlyphBox(*t));
    }
    if (!popUps.empty()) {
      // The gates ahead, and every label above a pop-up's rank that is drawn.
      std::vector<std::pair<std::string, platform::Ui::ScreenRect>> blockers;
      for (GateManager* gate : world_->scene().FindComponents<GateManager>())
        if (gate->gameObject().activeInHierarchy() && gate->transform().position().z > playerZ + 0.2f)
          blockers.push_back({"a gate", ScreenBox(gate->transform())});
      for (const platform::LabelBox& b : drawn)
        if (b.rank > app::label_rank::kPopUp && b.alpha >= 0.5f)
          blockers.push_back({b.owner->GetComponent<platform::Text>()->text(), {b.x, b.y, b.w, b.h}});
      for (std::size_t i = 0; i < popUps.size(); ++i) {
        ++popUpChecks;
        std::string met;
        for (const auto& [what, b] : blockers)
          if (met.empty() && Meet(popUps[i], b)) met = what;
        for (std::size_t j = i + 1; j < popUps.size(); ++j)
          if (met.empty() && Meet(popUps[i], popUps[j])) met = "another pop-up";
        EXPECT_EQ(met, "") << "level " << level << ", frame " << frames << ": a pop-up lies on " << met;
        if (!met.empty()) fail(1, frames);
      }
    }

    // The boss fight, once the framing has come in (and while the boss stands).
    fightFrames = player.isRush ? fightFrames + 1 : 0;
    if (fightFrames > int(app::SceneDisplay::kFramingEase * 60) + 2 && scene_->boss->gameObject().activeInHierarchy()) {
      ++bossChecks;
      float hudBottom = float(kH);
      for (const platform::UiRect* r : hud)
        if (r->gameObject().activeInHierarchy()) hudBottom = std::min(hudBottom, world_->ui().ScreenRectOf(*r).y);
      const platform::Ui::ScreenRect boss = UnclippedBox(*world_, scene_->boss->transform());
      const bool inside =
          boss.w > 0 && boss.x >= 0 && boss.y >= 0 && boss.x + boss.w <= kW && boss.y + boss.h <= hudBottom;
      bool archDrawn = false;
      for (const platform::Transform* part : arch->transform().children())
        for (const platform::Transform* t : {part})
          if (const auto* m = t->gameObject().GetComponent<platform::MeshRenderer>())
            archDrawn = archDrawn || m->enabled();
      const bool marks = world_->scene().Find("Boss Shadow")->activeInHierarchy() &&
                         (scene_->boss->defeated || world_->scene().Find("Landing Mark")->activeInHierarchy());
      EXPECT_TRUE(inside) << "level " << level << ", frame " << frames << ": the boss's box (" << boss.x << ", "
                          << boss.y << ", " << boss.w << " x " << boss.h << ") leaves the view below the HUD at "
                          << hudBottom;
      EXPECT_FALSE(archDrawn) << "level " << level << ", frame " << frames << ": the arch is drawn in the fight";
      EXPECT_TRUE(marks) << "level " << level << ", frame " << frames << ": no shadow or landing mark under the boss";
      if (!inside || archDrawn || !marks) fail(2, frames);
    }
  }
  ASSERT_EQ(scene_->playerSetting->levelNum, 5) << "the bot did not get through level 4";
  EXPECT_GT(gateChecks, 1000);
  EXPECT_GT(popUpChecks, 100);
  EXPECT_GT(bossChecks, 1000);
  RecordProperty("gate_checks", gateChecks);
  RecordProperty("pop_up_checks", popUpChecks);
  RecordProperty("boss_checks", bossChecks);
}
