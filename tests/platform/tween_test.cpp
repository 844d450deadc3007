/*
 * Drives tweens through simulated frames and compares the values they write with ones worked out
 * by hand. A typical test makes a tween or sequence, chains its settings before the first frame,
 * plays a chosen time, then reads a captured local, a transform or a UI component. Time passes
 * only through the world's frames or a direct Advance, while orders such as Complete, Kill and
 * Restart act at once. googletest builds a fresh fixture for each test, but table cases inside one
 * test share its world, so a case that makes a tween ends it before the next begins.
 */
#include "platform/tween.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "platform/ui.h"
#include "support/world_fixture.h"

#include "support/allocation_counter.h"

namespace {

using platform::Ease;
using platform::LoopType;
using platform::RotateMode;
using platform::Tween;
using platform::Vec2;
using platform::Vec3;

constexpr float kEps = 1e-4f;

class TweenTest : public WorldTest {
 protected:
  platform::Tweens& tweens() { return world.tweens(); }
  platform::GameObject& Object(const char* name, platform::Transform* parent = nullptr) {
    return scene().CreateObject(name, parent);
  }
  // Runs frames of dt until `seconds` have passed (seconds must be a multiple of dt).
  void Play(float seconds, float dt = 0.25f) {
    // Adding half before the cast rounds to the nearest count, so a quotient just under 12 for 1.2
    // s at 0.1 s still gives 12 frames, not 11. The default 0.25 s frame is exact in binary, so
    // its sums meet ends such as 0.5 or 1 s without rounding error.
    int n = static_cast<int>(seconds / dt + 0.5f);
    world.Run(n, dt);
  }
};

// ---- eases --------------------------------------------------------------------------------

struct EaseCase {
  Ease ease;
  float at25, at50, at75;
};

// Out-quad is 1 - (1 - t)^2, so t = 0.25 gives 1 - 0.5625 = 0.4375. In-out-quad is 2t^2 up to the
// middle, 0.125 at 0.25, and mirrors that afterwards, 0.875 at 0.75.
TEST(TweenEase, EachEaseAtChosenTimes) {
  const EaseCase cases[] = {
      {Ease::Linear, 0.25f, 0.5f, 0.75f},
      {Ease::OutQuad, 0.4375f, 0.75f, 0.9375f},
      {Ease::InQuad, 0.0625f, 0.25f, 0.5625f},
      {Ease::InOutQuad, 0.125f, 0.5f, 0.875f},
  };
  for (const EaseCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    EXPECT_FLOAT_EQ(platform::Evaluate(c.ease, 0), 0);
    EXPECT_FLOAT_EQ(platform::Evaluate(c.ease, 0.25f), c.at25);
    EXPECT_FLOAT_EQ(platform::Evaluate(c.ease, 0.5f), c.at50);
    EXPECT_FLOAT_EQ(platform::Evaluate(c.ease, 0.75f), c.at75);
    EXPECT_FLOAT_EQ(platform::Evaluate(c.ease, 1), 1);
  }
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndCustomCurvesApply) {
  float v = -1, w = -1;
  tweens().Float(0, 1, 1, [&](float x) { v = x; });
  tweens().Float(0, 1, 1, [&](float x) { w = x; }).SetEase(+[](float t) { return t * t * t; });
  Play(0.25f);
  EXPECT_FLOAT_EQ(v, 0.4375f);
  EXPECT_FLOAT_EQ(w, 0.25f * 0.25f * 0.25f);
}

// ---- loops, delays, leftovers -------------------------------------------------------------

struct LoopCase {
  LoopType type;
  int loops;
  float at;        // seconds after the start
  float expected;  // value of a linear 0 -> 1 tween of 1 s
};

// Time splits into whole loops and a remainder. At 1.25 s one loop is done and 0.25 remains:
// restart shows 0.25, yoyo runs its second loop backwards and shows 1 - 0.25 = 0.75. At exactly 3
// s a finished tween holds the last loop's end instead of wrapping to 0.
TEST_F(TweenTest, RestartAndYoyoLoops) {
  const LoopCase cases[] = {
      {LoopType::Restart, 3, 1.25f, 0.25f}, {LoopType::Restart, 3, 2.5f, 0.5f},  {LoopType::Restart, 3, 3.0f, 1.0f},
      {LoopType::Yoyo, 3, 1.25f, 0.75f},    {LoopType::Yoyo, 3, 2.25f, 0.25f},   {LoopType::Yoyo, 3, 3.0f, 1.0f},
      {LoopType::Yoyo, 2, 2.0f, 0.0f},  // out and back ends at the start
      {LoopType::Restart, -1, 10.5f, 0.5f}, {LoopType::Yoyo, -1, 11.25f, 0.75f},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "loops " << c.loops << " at " << c.at);
    float v = -1;
    int ends = 0;
    Tween t = tweens()
                  .Float(0, 1, 1, [&](float x) { v = x; })
                  .SetEase(Ease::Linear)
                  .SetLoops(c.loops, c.type)
                  .OnComplete([&] { ++ends; });
    Play(c.at);
    EXPECT_NEAR(v, c.expected, kEps);
    // The count must be positive first, or -1 would pass the comparison and endless tweens would
    // be expected to end.
    bool ended = c.loops > 0 && c.at >= c.loops;
    EXPECT_EQ(t.IsActive(), !ended);
    EXPECT_EQ(ends, ended ? 1 : 0);
    // Unfinished tweens hold references to v and ends, which go out of scope with this iteration;
    // left alive, they would write through them while the next case plays.
    t.Kill();
  }
}

TEST_F(TweenTest, LeftoverTimeCarriesIntoTheNextLoop) {
  float v = -1;
  tweens().Float(0, 1, 1, [&](float x) { v = x; }).SetEase(Ease::Linear).SetLoops(-1);
  world.Run(4, 0.3f);  // 1.2 s: 0.2 s into the second loop, not restarted at 0
  EXPECT_NEAR(v, 0.2f, kEps);
}

TEST_F(TweenTest, DelayLeavesTheValueAloneAndTheStartIsReadAfterIt) {
  auto& o = Object("mover");
  tweens().Move(o.transform(), Vec3(4, 0, 0), 1).SetDelay(0.5f).SetEase(Ease::Linear);
  Play(0.25f);
  EXPECT_EQ(o.transform().position(), Vec3(0));
  o.transform().SetPosition(Vec3(2, 0, 0));  // moved during the delay: the tween starts here
  Play(0.75f);                               // 0.5 s into the motion
  // Halfway from 2 to 4 is 3. Had the start been read at creation, from 0 to 4, this would be 2.
  EXPECT_NEAR(o.transform().position().x, 3.0f, kEps);
}

TEST_F(TweenTest, StartValueIsReadAtTheFirstAdvanceNotAtCreation) {
  auto& o = Object("mover");
  tweens().MoveLocalX(o.transform(), 10, 1).SetEase(Ease::Linear);
  o.transform().SetLocalPosition(Vec3(6, 1, 2));
  Play(0.5f);
  EXPECT_NEAR(o.transform().localPosition().x, 8.0f, kEps);
  EXPECT_EQ(o.transform().localPosition().y, 1.0f);  // one axis only
  EXPECT_EQ(o.transform().localPosition().z, 2.0f);
}

// ---- sequences ----------------------------------------------------------------------------

TEST_F(TweenTest, TitleHintSequenceLoopsFromTheFirstStep) {
  auto& hand = Object("finger").AddComponent<platform::UiRect>();
  hand.anchoredPosition = Vec2(50, 7);
  platform::Sequence hint = tweens().MakeSequence();
  hint.SetLoops(-1, LoopType::Restart);
  // No ease is set, so both steps run out-quad, and each reads its start when it first begins: 50
  // to 230, then 230 to -230. Reading both at creation would make the second step start at 50 and
  // jump.
  hint.Append(tweens().AnchorX(hand, 230, 1.2f)).Append(tweens().AnchorX(hand, -230, 1.2f));

  const float dt = 0.1f;
  auto x = [&] { return hand.anchoredPosition.x; };
  Play(0.6f, dt);
  EXPECT_NEAR(x(), 50 + 180 * 0.75f, 1e-2f);  // out-quad half-way through the first step
  Play(0.6f, dt);
  EXPECT_NEAR(x(), 230, 1e-2f);
  Play(0.6f, dt);
  const float midSecond = x();
  EXPECT_NEAR(midSecond, 230 - 460 * 0.75f, 1e-2f);
  Play(0.6f, dt);
  EXPECT_NEAR(x(), -230, 1e-2f);
  Play(0.6f, dt);  // the second loop replays the first step from the scene's value
  // 3.0 s is one 2.4 s loop plus half of a 1.2 s step: 50 + 180 * 0.75 = 185. The start stays 50
  // although the hand was left at -230.
  EXPECT_NEAR(x(), 185, 1e-2f);
  Play(1.2f, dt);  // and the second step from 230, read once
  EXPECT_NEAR(x(), midSecond, 1e-2f);
  EXPECT_EQ(hand.anchoredPosition.y, 7);
  // Many loops later it is still on the beat: leftovers carried, no drift.
  Play(24.0f, dt);
  // 24 s is exactly ten loops of 2.4 s, so the hand should be back at the same place. The wider
  // slack takes in the rounding of 240 added frame times.
  EXPECT_NEAR(x(), midSecond, 0.5f);
  EXPECT_TRUE(hint.IsActive());
}

TEST_F(TweenTest, ChainedStepsCarryLeftoverTime) {
  float a = -1, b = -1;
  platform::Sequence seq = tweens().MakeSequence();
  seq.Append(tweens().Float(0, 1, 0.25f, [&](float v) { a = v; }).SetEase(Ease::Linear))
      .Append(tweens().Float(0, 1, 0.25f, [&](float v) { b = v; }).SetEase(Ease::Linear));
  world.Run(3, 0.1f);  // 0.3 s: the first step done, the second 0.05 s in
  EXPECT_FLOAT_EQ(a, 1);
  EXPECT_NEAR(b, 0.2f, kEps);
}

TEST_F(TweenTest, SequenceWithIntervalDelayAndEndAction) {
  auto& o = Object("o");
  int ends = 0;
  platform::Sequence seq = tweens().MakeSequence();
  seq.SetDelay(0.5f);
  seq.OnComplete([&] { ++ends; });
  seq.Append(tweens().MoveX(o.transform(), 1, 0.5f))
      .AppendInterval(0.5f)
      .Append(tweens().MoveY(o.transform(), 2, 0.5f));
  Play(1.5f);  // delay 0.5, step 0.5, half the interval
  EXPECT_EQ(o.transform().position(), Vec3(1, 0, 0));
  // The whole sequence lasts 0.5 + 0.5 + 0.5 + 0.5 = 2 s and this reaches 2.5 s, so the frames
  // after the end also show that the end action does not run again.
  Play(1.0f);
  EXPECT_EQ(o.transform().position(), Vec3(1, 2, 0));
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(seq.IsActive());
}

// ---- handle orders ------------------------------------------------------------------------

struct EndCase {
  bool complete;
  int loops;
  LoopType type;
  float expected;  // value right after the order
  int ends;
};

// Every case has played 0.25 s of a 0 to 10 tween, so the value is 2.5 when the order comes.
// Complete jumps to where the last loop would stop: three yoyo loops go up, down, up and stop at
// 10, two stop at 0.
TEST_F(TweenTest, CompleteAgainstKill) {
  const EndCase cases[] = {
      {true, 1, LoopType::Restart, 10, 1},
      {true, 2, LoopType::Yoyo, 0, 1},  // a yoyo with an even count completes at its start
      {true, 3, LoopType::Yoyo, 10, 1},
      {false, 1, LoopType::Restart, 2.5f, 0},  // kill stops where it is
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "complete " << c.complete << " loops " << c.loops);
    float v = -1;
    int ends = 0;
    Tween t = tweens()
                  .Float(0, 10, 1, [&](float x) { v = x; })
                  .SetEase(Ease::Linear)
                  .SetLoops(c.loops, c.type)
                  .OnComplete([&] { ++ends; });
    Play(0.25f);
    c.complete ? t.Complete() : t.Kill();
    EXPECT_NEAR(v, c.expected, kEps);
    EXPECT_EQ(ends, c.ends);
    EXPECT_FALSE(t.IsActive());
    Play(1.0f);
    EXPECT_NEAR(v, c.expected, kEps);  // nothing moves afterwards
    EXPECT_EQ(ends, c.ends);
  }
}

TEST_F(TweenTest, CompleteBeforeTheFirstAdvanceStillReadsTheStart) {
  auto& o = Object("o");
  o.transform().SetPosition(Vec3(1, 2, 3));
  bool ended = false;
  tweens().Move(o.transform(), Vec3(5, 5, 5), 1).SetDelay(3).OnComplete([&] { ended = true; }).Complete();
  EXPECT_EQ(o.transform().position(), Vec3(5, 5, 5));
  EXPECT_TRUE(ended);
}

TEST_F(TweenTest, EndlessTweenIgnoresComplete) {
  int ends = 0;
  Tween t = tweens().Float(0, 1, 1, [](float) {}).SetLoops(-1).OnComplete([&] { ++ends; });
  Play(0.5f);
  // An endless tween has no last loop and so no final value to jump to; the order leaves it
  // running.
  t.Complete();
  EXPECT_TRUE(t.IsActive());
  EXPECT_EQ(ends, 0);
}

TEST_F(TweenTest, KillByIdLeavesOtherIdsAlone) {
  float a = 0, b = 0, c = 0;
  int ends = 0;
  tweens().Float(0, 1, 1, [&](float v) { a = v; }).SetId(10);
  tweens().Float(0, 1, 1, [&](float v) { b = v; }).SetId(10).SetLoops(-1);
  Tween other = tweens().Float(0, 1, 1, [&](float v) { c = v; }).SetId(20).OnComplete([&] { ++ends; });
  Play(0.25f);
  EXPECT_EQ(tweens().KillById(10), 2);
  const float a0 = a, b0 = b;
  Play(0.25f);
  EXPECT_EQ(a, a0);
  EXPECT_EQ(b, b0);
  EXPECT_GT(c, 0.4375f);  // still running
  EXPECT_EQ(tweens().activeCount(), 1);
  EXPECT_EQ(tweens().KillById(20, /*complete=*/true), 1);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(other.IsActive());
  EXPECT_EQ(tweens().KillById(20), 0);
}

TEST_F(TweenTest, RestartReturnsToTheStartAndWaitsItsDelay) {
  float v = -1;
  Tween t = tweens().Float(0, 10, 1, [&](float x) { v = x; }).SetEase(Ease::Linear).SetDelay(0.5f);
  Play(1.0f);
  EXPECT_NEAR(v, 5, kEps);
  t.Pause();
  Play(0.5f);
  EXPECT_NEAR(v, 5, kEps);
  t.Restart();  // also plays a paused tween
  // Restart writes the start value at once, before any frame; the delay then holds it there for
  // another 0.5 s.
  EXPECT_NEAR(v, 0, kEps);
  Play(0.5f);
  EXPECT_NEAR(v, 0, kEps);
  Play(0.5f);
  EXPECT_NEAR(v, 5, kEps);
}

TEST_F(TweenTest, RestartedSequenceReplaysFromTheValuesItRead) {
  auto& hand = Object("finger").AddComponent<platform::UiRect>();
  hand.anchoredPosition.x = 40;
  platform::Sequence seq = tweens().MakeSequence();
  seq.SetLoops(-1).SetDelay(0.25f);
  seq.Append(tweens().AnchorX(hand, 230, 1)).Append(tweens().AnchorX(hand, -230, 1));
  // 0.25 s delay, 1 s for the first step and half of the second: x is 230 - 460 * 0.75 = -115 when
  // paused. Restart must bring back 40, the value the first step read, not take -115 as a new
  // start.
  Play(1.75f);
  seq.Pause();
  seq.Restart();
  EXPECT_NEAR(hand.anchoredPosition.x, 40, kEps);
  Play(0.25f);  // its delay again
  EXPECT_NEAR(hand.anchoredPosition.x, 40, kEps);
  Play(1.0f);
  EXPECT_NEAR(hand.anchoredPosition.x, 230, kEps);
}

// ---- kinds --------------------------------------------------------------------------------

TEST_F(TweenTest, CounterShowsWholeNumbersWithoutSeparators) {
  auto& label = Object("coins").AddComponent<platform::Text>();
  Tween t = tweens().Counter(label, 1000, 2234, 1).SetEase(Ease::Linear);
  Play(0.5f);
  EXPECT_EQ(label.text(), "1617");
  t.Complete();
  EXPECT_EQ(label.text(), "2234");
  tweens().Counter(label, 0, 1234, 1).Complete();
  EXPECT_EQ(label.text(), "1234");
  tweens().Counter(label, 0, 1234567, 1).Complete();
  EXPECT_EQ(label.text(), "1234567");
  // Totals beyond float precision still count in steps of one and end on the exact sum.
  Tween big = tweens().Counter(label, 2140000000, 2140000010, 1).SetEase(Ease::Linear);
  Play(0.5f);
  // Floats of this size are 128 apart, so a float sum could not show ten single steps; halfway is
  // start + 5 in whole numbers.
  EXPECT_EQ(label.text(), "2140000005");
  big.Complete();
  EXPECT_EQ(label.text(), "2140000010");
  // 16777217 is 2^24 + 1, the first whole number a 32-bit float cannot hold.
  tweens().Counter(label, 16777217, 16777227, 1).Complete();
  EXPECT_EQ(label.text(), "16777227");
}

TEST_F(TweenTest, FadeAndAnchoredPosition) {
  auto& o = Object("ui");
  auto& group = o.AddComponent<platform::FadingGroup>();
  auto& rect = o.AddComponent<platform::UiRect>();
  group.alpha = 0;
  tweens().Fade(group, 2, 0.5f).SetLoops(2, LoopType::Yoyo).SetEase(Ease::Linear);
  tweens().AnchorPos(rect, Vec2(10, -20), 1).SetEase(Ease::Linear);
  Play(0.5f);
  // At 0.5 s the fade turns round at its peak. The value 2 shows that the tween does not clamp
  // opacity to 1; the 1 s anchor tween is halfway at the same time.
  EXPECT_NEAR(group.alpha, 2, kEps);
  EXPECT_NEAR(rect.anchoredPosition.x, 5, kEps);
  EXPECT_NEAR(rect.anchoredPosition.y, -10, kEps);
  Play(0.5f);
  EXPECT_NEAR(group.alpha, 0, kEps);  // back at its starting opacity after 1 s
}

struct RotateCase {
  const char* name;
  int kind;  // 0 world Rotate, 1 RotateLocalBy
  Vec3 euler;
  RotateMode mode;
  float yAtQuarter, yAtHalf;
};

// Linear over 1 s from zero. FastBeyond360 keeps the full -360, so a quarter is -90, read as 270.
// Fast takes the short way to 270, which is -90, so a quarter is -22.5, read as 337.5, and half is
// -45, read as 315.
TEST_F(TweenTest, RotationShortestAndBeyond360) {
  const RotateCase cases[] = {
      {"beyond 360: 0 to -360 is one full turn", 0, Vec3(0, -360, 0), RotateMode::FastBeyond360, 270, 180},
      {"shortest: 0 to 270 turns -90", 0, Vec3(0, 270, 0), RotateMode::Fast, 337.5f, 315},
      {"local by -360", 1, Vec3(0, -360, 0), RotateMode::FastBeyond360, 270, 180},
  };
  for (const RotateCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto& o = Object("spinner");
    Tween t = c.kind == 0 ? tweens().Rotate(o.transform(), c.euler, 1, c.mode)
                          : tweens().RotateLocalBy(o.transform(), c.euler, 1, c.mode);
    t.SetEase(Ease::Linear);
    Play(0.25f);
    EXPECT_NEAR(o.transform().eulerAngles().y, c.yAtQuarter, 1e-2f);
    Play(0.25f);
    EXPECT_NEAR(o.transform().eulerAngles().y, c.yAtHalf, 1e-2f);
    t.Complete();
    Vec3 end = o.transform().eulerAngles();
    // The end may sit a hair either side of 0 after a full turn. Adding 0.01 to both angles before
    // wrapping keeps such an error from putting them on opposite sides of a seam at 0, where they
    // would differ by almost 360.
    EXPECT_NEAR(platform::WrapDegrees(end.y + 0.01f), platform::WrapDegrees(c.euler.y + 0.01f), 1e-2f);
  }
}

TEST_F(TweenTest, ScaleAndLocalMoveReachTheirTargets) {
  auto& parent = Object("parent");
  parent.transform().SetPosition(Vec3(10, 0, 0));
  auto& o = Object("child", &parent.transform());
  tweens().Scale(o.transform(), Vec3(2, 3, 4), 0.5f);
  tweens().MoveLocal(o.transform(), Vec3(1, 1, 1), 0.5f);
  Play(0.5f);
  EXPECT_EQ(o.transform().localScale(), Vec3(2, 3, 4));
  EXPECT_EQ(o.transform().localPosition(), Vec3(1, 1, 1));
  EXPECT_NEAR(o.transform().position().x, 11, kEps);
}

TEST_F(TweenTest, PunchSwingsWithinBoundsAndEndsAtItsStart) {
  auto& o = Object("label");
  o.transform().SetLocalScale(Vec3(1, 1, 1));
  const Vec3 punch(1, 1.2f, 1);
  // The length is sqrt(1 + 1.44 + 1), about 1.855, so the swing back may reach at most half of it,
  // about 0.927.
  const float len = glm::length(punch), elasticity = 0.5f;
  tweens().PunchScale(o.transform(), punch, 0.5f, 6, elasticity);
  float most = 0, least = 0;
  const float dt = 1.0f / 240;
  for (int i = 0; i < 130; ++i) {
    world.Step(dt);
    Vec3 off = o.transform().localScale() - Vec3(1);
    float along = glm::dot(off, punch) / len;
    EXPECT_NEAR(glm::length(off), std::abs(along), 1e-3f);  // only along the punch
    most = std::max(most, along);
    least = std::min(least, along);
  }
  EXPECT_LE(most, len + 1e-4f);
  EXPECT_GE(most, 0.98f * len);  // first reaches start + punch
  EXPECT_LT(least, 0);           // swings back past the start
  EXPECT_GE(least, -elasticity * len - 1e-4f);
  EXPECT_EQ(o.transform().localScale(), Vec3(1, 1, 1));
}

TEST_F(TweenTest, ShakeStaysWithinStrengthAndEndsAtItsStart) {
  auto& o = Object("stand");
  o.transform().SetLocalPosition(Vec3(3, 0, 1));
  tweens().ShakePosition(o.transform(), 0.5f, 0.5f, 10, 90, true);
  float most = 0;
  std::vector<Vec3> samples;
  for (int i = 0; i < 40; ++i) {
    world.Step();
    Vec3 off = o.transform().localPosition() - Vec3(3, 0, 1);
    samples.push_back(off);
    most = std::max(most, glm::length(off));
  }
  EXPECT_LE(most, 0.5f + 1e-4f);
  EXPECT_GT(most, 0.1f);
  EXPECT_EQ(o.transform().localPosition(), Vec3(3, 0, 1));

  // The same seed shakes the same way.
  platform::World again;
  auto& o2 = again.scene().CreateObject("stand");
  o2.transform().SetLocalPosition(Vec3(3, 0, 1));
  again.tweens().ShakePosition(o2.transform(), 0.5f, 0.5f, 10, 90, true);
  for (const Vec3& s : samples) {
    again.Step();
    EXPECT_EQ(o2.transform().localPosition() - Vec3(3, 0, 1), s);
  }
}

TEST_F(TweenTest, JumpRisesByItsPowerAndEndsExactlyAtItsEnd) {
  auto& parent = Object("canvas");
  parent.transform().SetPosition(Vec3(0, 100, 0));
  auto& o = Object("lvDown", &parent.transform());
  const Vec3 end(4, 0, 2);
  // Two hops of height 2 in 1 s, so each takes 0.5 s and they peak near 0.25 and 0.75 s. The
  // parent at y 100 would push heights far out of the 0 to 2 range if world positions were used.
  tweens().JumpLocal(o.transform(), end, 2, 2, 1).SetEase(Ease::Linear);
  float highest = 0;
  for (int i = 0; i < 240; ++i) {
    world.Step(1.0f / 240);
    const Vec3 p = o.transform().localPosition();
    highest = std::max(highest, p.y);
    EXPECT_GE(p.y, -1e-4f);
    EXPECT_LE(p.y, 2 + 1e-4f);
    if (i == 119) {
      EXPECT_NEAR(p.y, 0, 1e-3f);  // between the two hops
    }
  }
  world.Run(2, 1.0f / 240);  // past the end, whatever the float sum of the frames
  EXPECT_GT(highest, 1.99f);
  EXPECT_EQ(o.transform().localPosition(), end);
}

TEST_F(TweenTest, PathPassesThroughItsPointsAtConstantSpeed) {
  auto& o = Object("fireball");
  o.transform().SetEulerAngles(Vec3(0, 45, 0));
  const Vec3 points[] = {{2, 0, 2}, {0, 3, 4}, {-2, 0, 6}, {-1, 1, 9}};
  tweens().Path(o.transform(), points, 2, 10).SetEase(Ease::Linear);
  std::vector<Vec3> trail{o.transform().position()};
  const int frames = 960;  // 2 s at 480 frames per second: frames clamp at 1/3 s, not this
  for (int i = 0; i < frames; ++i) {
    world.Step(2.0f / frames);
    trail.push_back(o.transform().position());
  }
  for (const Vec3& p : points) {
    float nearest = 1e9f;
    for (const Vec3& q : trail) nearest = std::min(nearest, glm::distance(p, q));
    EXPECT_LT(nearest, 0.02f);
  }
  EXPECT_LT(glm::distance(trail.back(), points[3]), 1e-3f);
  // Equal lengths in equal times.
  const int windows = 8;
  std::vector<float> lengths(windows, 0);
  // Frames 1 to 120 fall in window 0 and 841 to 960 in window 7: i - 1 keeps frame 960 from giving
  // index 8, past the vector's end. Each window covers 0.25 s, and with a linear ease the lengths
  // should agree within 2%.
  for (int i = 1; i <= frames; ++i) lengths[(i - 1) * windows / frames] += glm::distance(trail[i], trail[i - 1]);
  float mean = 0;
  for (float l : lengths) mean += l / windows;
  for (float l : lengths) EXPECT_NEAR(l, mean, 0.02f * mean);
  EXPECT_NEAR(o.transform().eulerAngles().y, 45, 1e-3f);  // full 3D: the rotation is left alone
}

TEST_F(TweenTest, PathStartingOnItsFirstPointAfterADelay) {
  auto& boss = Object("boss");
  boss.transform().SetPosition(Vec3(0, 0, 30));
  // The first point equals the boss's position, so the stretch from start to first point has no
  // length. A division by that length would give NaN, which the loop checks for.
  const Vec3 points[] = {{0, 0, 30}, {0, 6, 25}, {0, 10, 12}, {0, 0, 3}};
  bool crushed = false;
  tweens().Path(boss.transform(), points, 12, 10).SetDelay(1).SetEase(Ease::Linear).OnComplete([&] { crushed = true; });
  Play(1.0f);
  EXPECT_EQ(boss.transform().position(), Vec3(0, 0, 30));
  float highest = 0;
  for (int i = 0; i < 48; ++i) {
    world.Step(0.25f);
    highest = std::max(highest, boss.transform().position().y);
    EXPECT_FALSE(std::isnan(boss.transform().position().y));
  }
  EXPECT_GE(highest, 9.9f);
  EXPECT_TRUE(crushed);
  EXPECT_LT(glm::distance(boss.transform().position(), Vec3(0, 0, 3)), 1e-4f);
}

TEST_F(TweenTest, LocalPathUsesPointsRelativeToTheParent) {
  auto& pool = Object("pool");
  pool.transform().SetPosition(Vec3(10, 0, 0));
  auto& o = Object("fireball", &pool.transform());
  const Vec3 points[] = {{0, 2, 2}, {0, 0, 4}};
  // The parent adds 10 to world x while local x stays 0; points taken as world positions would end
  // at x = 0 in world space.
  tweens().PathLocal(o.transform(), points, 1, 10);
  Play(1.0f);
  EXPECT_LT(glm::distance(o.transform().localPosition(), Vec3(0, 0, 4)), 1e-4f);
  EXPECT_LT(glm::distance(o.transform().position(), Vec3(10, 0, 4)), 1e-4f);
}

TEST_F(TweenTest, DelayedCallsInScaledAndRealTime) {
  int scaled = 0, real = 0, killed = 0;
  tweens().DelayedCall(1, [&] { ++scaled; });
  tweens().DelayedCall(
      0.5f, [&] { ++real; }, true);
  tweens().DelayedCall(0.5f, [&] { ++killed; }).Kill();
  Play(0.75f);
  EXPECT_EQ(scaled, 0);
  EXPECT_EQ(real, 1);
  // The first argument is scaled time, the second real. Counting real time would bring the scaled
  // call to 1.75 s and run it here.
  tweens().Advance(0, 1);  // real time runs while scaled time stands still
  EXPECT_EQ(scaled, 0);
  Play(0.25f);
  EXPECT_EQ(scaled, 1);
  EXPECT_EQ(killed, 0);
}

// ---- lifetime and re-entrancy -------------------------------------------------------------

TEST_F(TweenTest, DestroyedTargetEndsQuietly) {
  auto& o = Object("prop");
  auto& rect = Object("ui").AddComponent<platform::UiRect>();
  int ends = 0;
  Tween move = tweens().Move(o.transform(), Vec3(1, 2, 3), 1).OnComplete([&] { ++ends; });
  Tween anchor = tweens().AnchorX(rect, 5, 1).OnComplete([&] { ++ends; });
  // A delayed call has no target of its own, so SetLink ties its life to o.
  Tween linked = tweens().DelayedCall(1, [&] { ++ends; }).SetLink(o);
  Tween waiting = tweens().MoveX(o.transform(), 1, 1).SetDelay(5);
  Play(0.25f);
  scene().Destroy(o);  // carried out at the end of the next frame
  scene().Destroy(rect.gameObject());
  Play(1.5f);
  EXPECT_EQ(ends, 0);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(anchor.IsActive());
  EXPECT_FALSE(linked.IsActive());
  EXPECT_FALSE(waiting.IsActive());  // still in its delay when its target went
  EXPECT_EQ(tweens().activeCount(), 0);
}

TEST_F(TweenTest, TweensMadeOrKilledInAnEndActionWaitOrStop) {
  int madeSteps = 0, victimSteps = 0;
  // Declared before the lambda so that it can capture both by reference. The victim is made after
  // the first tween, which puts it later in the frame and lets the kill reach it before its turn.
  Tween made;
  Tween victim;
  tweens().Float(0, 1, 0.5f, [](float) {}).OnComplete([&] {
    made = tweens().Float(0, 1, 1, [&](float) { ++madeSteps; });
    victim.Kill();
  });
  victim = tweens().Float(0, 1, 5, [&](float) { ++victimSteps; });  // advanced after the first
  Play(0.25f);
  EXPECT_EQ(victimSteps, 1);
  Play(0.25f);  // the first ends here: the victim is not advanced, the new one not yet
  EXPECT_EQ(victimSteps, 1);
  EXPECT_EQ(madeSteps, 0);
  EXPECT_TRUE(made.IsActive());
  Play(0.25f);
  EXPECT_EQ(madeSteps, 1);
  EXPECT_EQ(victimSteps, 1);
}

TEST_F(TweenTest, TweenKillingItselfFromItsSetter) {
  Tween self;
  int steps = 0;
  self = tweens().Float(0, 1, 1, [&](float) {
    ++steps;
    self.Kill();
    tweens().Float(0, 1, 1, [](float) {});  // may take the freed slot: must not replace this setter
  });
  Play(0.5f);
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(self.IsActive());
  EXPECT_EQ(tweens().activeCount(), 1);
}

TEST_F(TweenTest, StaleHandlesIgnoreEveryOrder) {
  Tween old = tweens().Float(0, 1, 1, [](float) {});
  old.Complete();
  float v = -1;
  int ends = 0;
  Tween fresh = tweens().Float(0, 1, 1, [&](float x) { v = x; }).OnComplete([&] { ++ends; });  // reuses the slot
  old.Kill();
  old.Complete();
  old.Pause();
  old.Restart();
  // None of these may reach the tween now in the slot. A delay of 3 would leave v at -1, endless
  // loops would keep ends at 0, and id 7 would make KillById return 1; the checks below catch
  // each.
  old.SetLoops(-1).SetId(7).SetDelay(3);
  EXPECT_FALSE(old.IsActive());
  EXPECT_FALSE(Tween().IsActive());
  Tween().Kill();
  Play(0.5f);
  EXPECT_TRUE(fresh.IsActive());
  EXPECT_FLOAT_EQ(v, 0.75f);
  EXPECT_EQ(tweens().KillById(7), 0);
  Play(0.5f);
  EXPECT_EQ(ends, 1);
}

TEST_F(TweenTest, NoAllocationPerFrameAfterWarmUp) {
  auto& o = Object("o");
  auto& rect = o.AddComponent<platform::UiRect>();
  auto& label = o.AddComponent<platform::Text>();
  auto& group = o.AddComponent<platform::FadingGroup>();
  std::vector<float> values(200);
  for (int i = 0; i < 200; ++i)
    tweens().Float(0, 1, 0.3f + 0.01f * i, [&values, i](float v) { values[i] = v; }).SetLoops(-1, LoopType::Yoyo);
  platform::Sequence hint = tweens().MakeSequence();
  hint.SetLoops(-1);
  hint.Append(tweens().AnchorX(rect, 230, 1.2f)).Append(tweens().AnchorX(rect, -230, 1.2f));
  const Vec3 points[] = {{0, 6, 25}, {0, 10, 12}, {0, 0, 3}};
  tweens().Path(o.transform(), points, 2, 10).SetLoops(-1, LoopType::Yoyo);
  tweens().Counter(label, 0, 99999, 3).SetLoops(-1);
  tweens().Fade(group, 2, 0.5f).SetLoops(-1, LoopType::Yoyo);
  // A chain that keeps making, shaking and ending tweens from its own end actions.
  std::function<void()> again;
  // The delayed call holds a reference to again, so the std::function must outlive the Advance
  // calls below. Each round comes 0.25 s after the last and kills the previous round's 1 s tween
  // with id 99, which keeps the number of live tweens steady.
  again = [&] {
    tweens().ShakeScale(o.transform(), 0.2f, 0.5f, 10, 90, true);
    tweens().DelayedCall(0.25f, [&again] { again(); });
    tweens().KillById(99);
    tweens().Float(0, 1, 1, [](float) {}).SetId(99);
  };
  again();

  const float dt = 1.0f / 60;
  // 5 s of frames cover every loop length and about twenty rounds of the chain. Advance is called
  // directly so that only the tweens are counted, not the rest of a world frame.
  for (int i = 0; i < 300; ++i) tweens().Advance(dt, dt);  // warm-up: slots and lists reach size
  allocation_counter::count = 0;
  allocation_counter::counting = true;
  for (int i = 0; i < 600; ++i) tweens().Advance(dt, dt);
  // Switched off before the checks, since googletest may allocate for itself.
  allocation_counter::counting = false;
  EXPECT_EQ(allocation_counter::count, 0);
  EXPECT_GT(values[0], 0);
}

}  // namespace
