/*
 * Checks how controls on a canvas take pointer taps and how their rects are laid out on screens of
 * different sizes. The tap tests share a fixture: scripted input is queued frame by frame and read
 * as the world runs, and the button's bindings append to a log the tests compare. The layout tests
 * build a World per screen size and compare the rects Ui reports, without running a frame. Screen
 * y grows upwards, and at 1080 x 1920 one reference pixel is one screen pixel. The last tests
 * cover scale matching and group opacity.
 */
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "support/world_fixture.h"

using namespace platform;

namespace {

// A screen-space canvas that fills the screen, with one 200 x 100 control at its centre.
class UiTest : public WorldTest {
 protected:
  UiTest() {
    canvasObject = &scene().CreateObject("canvas");
    canvas = &canvasObject->AddComponent<Canvas>();
    canvasObject->AddComponent<UiRect>();
    button = &AddButton("button", {0, 0}, {200, 100});
    // Two bindings with different names let a test check both how many clicks arrived and the
    // order the bindings ran in: one click adds two entries to `calls`.
    button->onClick.push_back([this] { calls.push_back("first"); });
    button->onClick.push_back([this] { calls.push_back("second"); });
    world.input().SetSource(&script);
    world.Load();
  }
  // The new object is a child of the canvas, and its anchors and pivot keep their defaults, so
  // `pos` is an offset from the canvas centre in reference pixels.
  Button& AddButton(const std::string& name, Vec2 pos, Vec2 size) {
    auto& o = scene().CreateObject(name, &canvasObject->transform());
    auto& r = o.AddComponent<UiRect>();
    r.anchoredPosition = pos;
    r.size = size;
    return o.AddComponent<Button>();
  }
  // Runs a press at `down`, `heldFrames` frames held, and a release at `up`.
  void Tap(Vec2 down, Vec2 up, int heldFrames = 3) {
    // The pointer jumps to `up` on the last held frame, before the release. With 3 held frames the
    // script is down, down, up, then a release at `up`. With heldFrames 1 `down` would never be
    // used, so a drag needs at least 2.
    for (int i = 0; i < heldFrames; ++i) script.AppendFrame(true, i == heldFrames - 1 ? up : down);
    script.AppendFrame(false, up);
    world.Run(heldFrames + 1);
  }

  ScriptedInput script;
  GameObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
  Button* button = nullptr;
  std::vector<std::string> calls;
  // The button covers x 440 to 640 and y 910 to 1010. `alsoInside` is 10 pixels short of its right
  // and top edges, and `outside` is 90 above its top.
  const Vec2 inside{540, 960}, alsoInside{630, 1000}, outside{540, 1100};
};

TEST_F(UiTest, PressAndReleaseInsideCallsTheBoundOperationsOnceInOrder) {
  Tap(inside, alsoInside, 10);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  world.Run(5);  // nothing further without a new press
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(UiTest, ControlsDoNotRespondWithoutAPressAndReleaseInside) {
  struct Case {
    const char* name;
    Vec2 down, up;
    std::function<void()> setUp;
  };
  // A row spoils one condition of a click and leaves the others good, so a failure points at the
  // condition named in the trace.
  const Case cases[] = {
      {"press inside, release outside", inside, outside, nullptr},
      {"press outside, release inside", outside, inside, nullptr},
      {"canvas disabled", inside, inside, [this] { canvas->SetEnabled(false); }},
      {"control's object inactive", inside, inside, [this] { button->gameObject().SetActive(false); }},
      {"control not interactable", inside, inside, [this] { button->interactable = false; }},
      {"world-space canvas", inside, inside,
       [this] { canvas->worldCamera = &scene().CreateObject("camera").AddComponent<Camera>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one fixture, so the log and the four settings a row may change are put back
    // first; otherwise an earlier row's change could be what stops the click.
    calls.clear();
    canvas->SetEnabled(true);
    canvas->worldCamera = nullptr;
    button->gameObject().SetActive(true);
    button->interactable = true;
    if (c.setUp) c.setUp();
    Tap(c.down, c.up);
    EXPECT_TRUE(calls.empty());
  }
  // The cases reset what they changed: a plain tap still clicks.
  canvas->SetEnabled(true);
  canvas->worldCamera = nullptr;
  button->interactable = true;
  button->gameObject().SetActive(true);
  Tap(inside, inside);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(UiTest, CanvasSwitchedOffDuringThePressCancelsTheClick) {
  script.AppendFrame(true, inside);
  // Stepping by hand, not through Tap, lets the canvas go off between the press frame and the
  // release frame. It is on again before the check, but the release has already been processed by
  // then.
  world.Step();
  canvas->SetEnabled(false);
  script.AppendFrame(false, inside);
  world.Step();
  canvas->SetEnabled(true);
  EXPECT_TRUE(calls.empty());
}

TEST_F(UiTest, TheTopmostControlTakesThePressAndTheGameStillSeesIt) {
  // A full-screen control added later lies above the first one, as the title's tap control does.
  auto& cover = AddButton("cover", {0, 0}, {0, 0});
  cover.GetComponent<UiRect>()->Stretch();
  int covered = 0;
  cover.onClick.push_back([&] { ++covered; });
  int gamePresses = 0;
  script.AppendFrame(true, inside);
  script.AppendFrame(false, inside);
  for (int i = 0; i < 2; ++i) {
    world.Step();
    // Input is read after each step because a press shows for one frame only. The bool adds 0 or
    // 1, so the press and release frames together give 1.
    gamePresses += world.input().pointerPressed();
  }
  EXPECT_EQ(covered, 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(gamePresses, 1) << "controls do not consume the pointer";
}

// A control that captures the pointer keeps the whole press from the game, release included,
// and still clicks; the game sees the next press elsewhere, and a press on the control again
// right after its release (quick taps) is captured afresh.
TEST_F(UiTest, AControlThatCapturesThePointerKeepsItsPressFromTheGame) {
  button->capturesPointer = true;
  std::vector<std::string> game;  // what the game reads, frame by frame
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      world.Step();
      const Input& in = world.input();
      // A frame reads as "ph" when the press starts, "h" while held, "r" on release and "" when
      // the game sees nothing. The std::string around the first part is needed, since two plain
      // literals cannot be joined with +.
      game.push_back(std::string(in.pointerPressed() ? "p" : "") + (in.pointerHeld() ? "h" : "") +
                     (in.pointerReleased() ? "r" : ""));
    }
  };
  for (int i = 0; i < 4; ++i) script.AppendFrame(true, inside);
  script.AppendFrame(false, inside);
  run(5);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(game, (std::vector<std::string>{"", "", "", "", ""})) << "the game saw the captured press";
  game.clear();
  script.AppendFrame(true, outside);
  script.AppendFrame(true, outside);
  script.AppendFrame(false, outside);
  run(3);
  EXPECT_EQ(game, (std::vector<std::string>{"ph", "h", "r"})) << "the capture outlived its press";
  game.clear();
  // Two quick taps on the control, the second straight after the first's release, then one
  // beside it: each press goes to its taker.
  game.clear();
  // Each tap is one held frame and one release, so three taps fill the six frames run below. The
  // first four stay empty for the game, and the tap outside reads "ph", "r" with no lone "h".
  for (Vec2 at : {inside, inside, outside}) {
    script.AppendFrame(true, at);
    script.AppendFrame(false, at);
  }
  run(6);
  EXPECT_EQ(game, (std::vector<std::string>{"", "", "", "", "ph", "r"}));
  // `calls` is not cleared in this test: three clicks on the control, with two bindings each, make
  // 6. The two presses outside add nothing.
  EXPECT_EQ(calls.size(), 6u);
}

TEST_F(UiTest, ABoundOperationMayDisableItsOwnCanvas) {
  // Inserted at the front, so the canvas is already off when the other two bindings are due to
  // run.
  button->onClick.insert(button->onClick.begin(), [this] { canvas->SetEnabled(false); });
  Tap(inside, inside);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"})) << "one click runs every binding";
  // Nothing has switched the canvas on again, so this tap finds it disabled and the count stays at
  // 2.
  Tap(inside, inside);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(UiTest, TheHitAreaFollowsTheControlsTransform) {
  Transform& t = button->transform();
  const Vec2 wideOnly{700, 960};  // inside only while the control is twice as wide
  Tap(wideOnly, wideOnly);
  EXPECT_TRUE(calls.empty());
  // Doubling the width about the centre widens the hit area from 440..640 to 340..740, which takes
  // in x = 700.
  t.SetLocalScale({2, 1, 1});
  Tap(wideOnly, wideOnly);
  EXPECT_EQ(calls.size(), 2u) << "a scaled control takes taps over its scaled rect";

  calls.clear();
  t.SetLocalScale({1, 1, 1});
  // Moves the control up to y 1210..1310, so the old centre at 960 misses and the new one at 1260
  // hits.
  t.SetLocalPosition({0, 300, 0});
  Tap(inside, inside);
  EXPECT_TRUE(calls.empty()) << "a moved control leaves its old place";
  Tap({540, 1260}, {540, 1260});
  EXPECT_EQ(calls.size(), 2u);

  // Flattened to the line y = 960 that `inside` lies on: an empty rect takes no tap at all.
  calls.clear();
  t.SetLocalPosition({0, 0, 0});
  t.SetLocalScale({1, 0, 1});
  Tap(inside, inside);
  EXPECT_TRUE(calls.empty());
}

// ---- layout ----

// A canvas over the screen, a 200 x 100 control at its centre and a 50 x 50 child at (10, 20)
// from the control's bottom-left corner.
struct ControlRects {
  // These refer to components that live in the World given to MakeControlRects, so they must not
  // be used once that World is gone.
  UiRect& canvas;
  UiRect& control;
  UiRect& child;
};
ControlRects MakeControlRects(World& world) {
  auto& canvasObject = world.scene().CreateObject("canvas");
  canvasObject.AddComponent<Canvas>();
  auto& canvas = canvasObject.AddComponent<UiRect>();
  auto& controlObject = world.scene().CreateObject("control", &canvasObject.transform());
  auto& control = controlObject.AddComponent<UiRect>();
  control.size = {200, 100};
  auto& childObject = world.scene().CreateObject("child", &controlObject.transform());
  auto& child = childObject.AddComponent<UiRect>();
  // Anchoring to the parent's bottom-left and putting the pivot at the child's own makes
  // anchoredPosition the distance between the two corners: 440 + 10 and 910 + 20 give (450, 930).
  child.anchorMin = child.anchorMax = child.pivot = {0, 0};
  child.anchoredPosition = {10, 20};
  child.size = {50, 50};
  return {canvas, control, child};
}

// The tolerance covers float rounding and expected values written to four decimals, such as
// 586.6667. The object's name in the message tells which rect was off.
void ExpectRect(const Ui& ui, const UiRect& rect, Ui::ScreenRect want) {
  const Ui::ScreenRect got = ui.ScreenRectOf(rect);
  EXPECT_NEAR(got.x, want.x, 1e-3f) << rect.gameObject().name();
  EXPECT_NEAR(got.y, want.y, 1e-3f) << rect.gameObject().name();
  EXPECT_NEAR(got.w, want.w, 1e-3f) << rect.gameObject().name();
  EXPECT_NEAR(got.h, want.h, 1e-3f) << rect.gameObject().name();
}

struct LayoutCase {
  int w, h;
  float scale;
  Ui::ScreenRect control;  // the centred 200 x 100 control
  Ui::ScreenRect corner;   // a 50 x 50 child at (10, 20) from the control's bottom-left corner
};

class UiLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(UiLayoutTest, ReferencePixelsScaleToTheScreen) {
  const LayoutCase c = GetParam();
  WorldOptions options;
  options.screenWidth = c.w;
  options.screenHeight = c.h;
  World world(options);
  const ControlRects r = MakeControlRects(world);

  const Ui& ui = world.ui();
  // By default the scale follows the width alone: 1440 / 1080 is 4/3, although 3200 / 1920 would
  // give 5/3.
  EXPECT_FLOAT_EQ(ui.scaleFactor(c.w, c.h), c.scale);
  ExpectRect(ui, r.canvas, {0, 0, float(c.w), float(c.h)});
  ExpectRect(ui, r.control, c.control);
  ExpectRect(ui, r.child, c.corner);
}

// At 540 x 960 the control shrinks to 100 x 50, so it starts at (540 - 100) / 2 = 220 and (960 -
// 50) / 2 = 455. The child's offset is halved too: 220 + 5 and 455 + 10.
INSTANTIATE_TEST_SUITE_P(Screens, UiLayoutTest,
                         testing::Values(LayoutCase{1080, 1920, 1.0f, {440, 910, 200, 100}, {450, 930, 50, 50}},
                                         LayoutCase{540, 960, 0.5f, {220, 455, 100, 50}, {225, 465, 25, 25}},
                                         // A taller phone keeps the width's scale and gains height around the centre.
                                         LayoutCase{1080, 2340, 1.0f, {440, 1120, 200, 100}, {450, 1140, 50, 50}},
                                         LayoutCase{1440,
                                                    3200,
                                                    4.0f / 3.0f,
                                                    {586.6667f, 1533.3333f, 266.6667f, 133.3333f},
                                                    {600, 1560, 66.6667f, 66.6667f}}));

// A UI object's Transform in its layout. The control is a centred 200 x 100 rect, the child a
// 50 x 50 rect at (10, 20) from the control's bottom-left corner (as in the cases above).
TEST(UiTransformLayoutTest, LocalPositionAndScaleCarryDownToChildren) {
  struct Case {
    const char* name;
    int w, h;
    // The control is passed as its UiRect, not its Transform, because one row also changes the
    // pivot.
    std::function<void(Transform& canvas, UiRect& control, Transform& child)> setUp;
    Ui::ScreenRect control, child;
  };
  const Case cases[] = {
      {"local position adds to the anchored position, z ignored",
       1080,
       1920,
       [](Transform&, UiRect& c, Transform&) {
         c.transform().SetLocalPosition({30, -40, 99});
       },
       {470, 870, 200, 100},
       {480, 890, 50, 50}},
      {"local position is in reference pixels",
       540,
       960,
       [](Transform&, UiRect& c, Transform&) {
         // At scale 0.5 the move is 15 and -20 screen pixels: 220 + 15 = 235 and 455 - 20 = 435.
         c.transform().SetLocalPosition({30, -40, 0});
       },
       {235, 435, 100, 50},
       {240, 445, 25, 25}},
      {"scale about a centre pivot, z ignored",
       1080,
       1920,
       [](Transform&, UiRect& c, Transform&) {
         // The centre (540, 960) stays put while the size becomes 400 x 50. The child's offset
         // scales with it, from (10, 20) to (20, 10), giving (360, 945).
         c.transform().SetLocalScale({2, 0.5f, 7});
       },
       {340, 935, 400, 50},
       {360, 945, 100, 25}},
      {"scale about a corner pivot",
       1080,
       1920,
       [](Transform&, UiRect& c, Transform&) {
         // With this pivot the control's bottom-left corner sits on the canvas centre (540, 960)
         // and stays there under the scale. The child's offset becomes (20, 60).
         c.pivot = {0, 0};
         c.transform().SetLocalScale({2, 3, 1});
       },
       {540, 960, 400, 300},
       {560, 1020, 100, 150}},
      {"a child's own position and scale inside a scaled parent",
       540,
       960,
       [](Transform&, UiRect& c, Transform& child) {
         // Screen scale 0.5 and parent scale 2 cancel out, so the child's offset is (10 + 5, 20 +
         // 5) = (15, 25) screen pixels from (170, 430). Its own scale halves its size to 25 but
         // does not move it, as its pivot is that corner.
         c.transform().SetLocalScale({2, 2, 1});
         child.SetLocalPosition({5, 5, 0});
         child.SetLocalScale({0.5f, 0.5f, 1});
       },
       {170, 430, 200, 100},
       {185, 455, 25, 25}},
      {"a negative scale mirrors about the pivot",
       1080,
       1920,
       [](Transform&, UiRect& c, Transform&) {
         // The control is symmetric about its pivot, so its rect does not change. The child's span
         // 450..500 flips about x = 540 to 580..630, still reported with a positive width.
         c.transform().SetLocalScale({-1, 1, 1});
       },
       {440, 910, 200, 100},
       {580, 930, 50, 50}},
      {"scale 0 on an axis empties the rect and its children",
       1080,
       1920,
       [](Transform&, UiRect& c, Transform&) {
         // Heights collapse onto the pivot line y = 960, for the child as well, while x and width
         // are kept.
         c.transform().SetLocalScale({1, 0, 1});
       },
       {440, 960, 200, 0},
       {450, 960, 50, 0}},
      {"a canvas root is placed by the canvas, not its Transform",
       1080,
       1920,
       [](Transform& canvas, UiRect&, Transform&) {
         canvas.SetLocalPosition({100, 100, 0});
         canvas.SetLocalScale({2, 2, 2});
       },
       {440, 910, 200, 100},
       {450, 930, 50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldOptions options;
    options.screenWidth = c.w;
    options.screenHeight = c.h;
    // A fresh World per row means nothing has to be reset between rows, unlike the tap cases
    // above.
    World world(options);
    const ControlRects r = MakeControlRects(world);
    c.setUp(r.canvas.transform(), r.control, r.child.transform());
    ExpectRect(world.ui(), r.control, c.control);
    ExpectRect(world.ui(), r.child, c.child);
  }
}

TEST(UiScaleTest, MatchingHeightOrABlendFollowsTheOtherSide) {
  World world;
  Ui& ui = world.ui();
  ui.matchWidthOrHeight = 1.0f;
  EXPECT_FLOAT_EQ(ui.scaleFactor(1080, 3840), 2.0f);
  // The blend is geometric: a width ratio of 1 and a height ratio of 3840 / 1920 = 2 give the
  // square root of 2, where a plain average would give 1.5.
  ui.matchWidthOrHeight = 0.5f;
  EXPECT_FLOAT_EQ(ui.scaleFactor(1080, 3840), std::sqrt(2.0f));
}

TEST(UiOpacityTest, GroupsMultiplyDownTheHierarchyAndClampAboveOne) {
  World world;
  auto& outer = world.scene().CreateObject("outer");
  auto& group = outer.AddComponent<FadingGroup>();
  auto& inner = world.scene().CreateObject("inner", &outer.transform());
  inner.AddComponent<FadingGroup>().alpha = 0.5f;
  // Each group is clamped before multiplying: 2.0 counts as 1, so the result is 1 x 0.5. Clamping
  // only the product would let 2 x 0.5 = 1 through.
  group.alpha = 2.0f;
  EXPECT_FLOAT_EQ(Ui::OpacityOf(inner), 0.5f);
  group.alpha = 0.5f;
  EXPECT_FLOAT_EQ(Ui::OpacityOf(inner), 0.25f);
}

}  // namespace
