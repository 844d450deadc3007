/*
 * Checks how a pooled fireball flies, one fixed frame of 1/60 s at a time. The tests build a pool
 * from a fireball template, load the world, take a ball, set its public fields, then step and read
 * its position, active flag, flight time and trail. Straight balls move along a fixed angle and
 * switch themselves off past their range; path balls follow a tween to a target, then home in on
 * it. In both kinds the values set between taking a ball and the next step decide the flight, and
 * a reused ball must carry nothing over from its last one.
 */
#include "combat/ball_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/update_scheduler.h"
#include "support/combat_fixture.h"

namespace {

using platform::Vec3;

class BallManagerTest : public CombatTest {};

// ---- straight flight ----------------------------------------------------------------------

TEST_F(BallManagerTest, StraightFireballRetiresInTheFirstFramePastItsRange) {
  Pool& pool = MakePool(FireballTemplate(90));
  world.Load();
  BallManager& ball = Take(pool);
  ball.speed = 5;
  ball.dis = 5;
  ball.transform().SetPosition(Vec3(0, 0, 0));

  // The cap of 120 frames, twice the expected flight, turns a ball that never retires into a
  // failed assertion instead of an endless loop.
  int frames = 0;
  float lastZ = 0;
  while (ball.gameObject().activeSelf() && frames < 120) {
    lastZ = ball.transform().position().z;
    world.Step();
    ++frames;
    // The ball moves first and is then tested against its range, so the retiring frame leaves it
    // beyond 5. Only frames it survives must stay within the limit.
    if (ball.gameObject().activeSelf()) {
      EXPECT_LE(ball.transform().position().z, 5.0f) << "frame " << frames;
    }
  }
  ASSERT_FALSE(ball.gameObject().activeSelf());
  EXPECT_LE(lastZ, 5.0f);
  EXPECT_GT(ball.transform().position().z, 5.0f);
  // A step is 5/60, about 0.083 units, so 60 steps add up to 5 give or take rounding. Whether
  // frame 60 or 61 is the first one past the range depends on that rounding.
  EXPECT_GE(frames, 60);  // 5 units at 5 per second: about one second
  EXPECT_LE(frames, 61);

  // Retired means unregistered: it no longer moves.
  const Vec3 rest = ball.transform().position();
  world.Run(10);
  EXPECT_EQ(ball.transform().position(), rest);
}

TEST_F(BallManagerTest, RetiredStraightFireballComesBackWithoutAStreak) {
  Pool& pool = MakePool(FireballTemplate(90, true));
  world.Load();
  BallManager& ball = Take(pool);
  ball.speed = 20;
  ball.dis = 5;
  const platform::Trail& trail = *ball.GetComponent<platform::Trail>();
  // Ten frames at 20 units per second cover about 3.3 of the 5 units, so the ball is still flying
  // and has drawn a trail; the next 30 frames take it past its range.
  world.Run(10);
  ASSERT_GT(trail.pointCount(), 2);
  world.Run(30);
  ASSERT_FALSE(ball.gameObject().activeSelf());

  const Vec3 shotPoint(1, 0.5f, -2);
  BallManager& again = Take(pool);
  // The trail reference belongs to the first ball, so the check below means something only if the
  // pool hands the same object back.
  ASSERT_EQ(&again, &ball);
  again.transform().SetPosition(shotPoint);
  world.Step();
  for (int i = 0; i < trail.pointCount(); ++i)
    EXPECT_LT(Distance(trail.point(i).position, shotPoint), 1.0f) << "point " << i;
}

struct StraightCase {
  std::uint8_t angle;
  float templateYaw;  // degrees about y
  Vec3 direction;     // expected world direction of flight
};

class StraightDirectionTest : public BallManagerTest, public ::testing::WithParamInterface<StraightCase> {};

// The angle is measured from the ball's own x axis towards its z axis, giving (cos, 0, sin), and
// the template's rotation then turns that into world space. Angle 60 gives (0.5, 0, 0.866); a yaw
// of 90 sends x to -z and z to x, so the flight goes along (0.866, 0, -0.5).
TEST_P(StraightDirectionTest, MovesAlongItsAngleInItsOwnAxes) {
  const StraightCase& c = GetParam();
  Pool& pool = MakePool(FireballTemplate(c.angle, false, platform::QuatFromEuler(Vec3(0, c.templateYaw, 0))));
  world.Load();
  BallManager& ball = Take(pool);
  ball.speed = 6;
  // Far beyond the 3 units flown here, so the range cannot cut the measurement short.
  ball.dis = 100;
  const Vec3 start = ball.transform().position();
  world.Run(30);  // half a second
  const Vec3 moved = ball.transform().position() - start;
  const Vec3 expected = c.direction * (6.0f * 0.5f);
  EXPECT_NEAR(moved.x, expected.x, 1e-3f);
  EXPECT_NEAR(moved.y, expected.y, 1e-3f);
  EXPECT_NEAR(moved.z, expected.z, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Angles, StraightDirectionTest,
                         ::testing::Values(StraightCase{90, 0, Vec3(0, 0, 1)},
                                           StraightCase{60, 0, Vec3(0.5f, 0, 0.8660254f)},
                                           StraightCase{120, 0, Vec3(-0.5f, 0, 0.8660254f)},
                                           StraightCase{90, 90, Vec3(1, 0, 0)},
                                           StraightCase{60, 90, Vec3(0.8660254f, 0, -0.5f)}));

TEST_F(BallManagerTest, ChangedSpeedAndRangeTakeEffectInTheNextFrame) {
  Pool& pool = MakePool(FireballTemplate(90));
  world.Load();
  BallManager& ball = Take(pool);
  ball.speed = 5;
  ball.dis = 100;
  world.Step();
  float z = ball.transform().position().z;
  EXPECT_NEAR(z, 5 * kDt, 1e-5f);

  ball.speed = 10;
  world.Step();
  EXPECT_NEAR(ball.transform().position().z - z, 10 * kDt, 1e-5f);
  z = ball.transform().position().z;

  // A range that the next step passes retires it in that step.
  ball.dis = z + 0.5f * 10 * kDt;
  // The range now ends half a step ahead, about 0.083 units, while this step covers about 0.167,
  // so the ball passes it at once.
  world.Step();
  EXPECT_FALSE(ball.gameObject().activeSelf());
}

TEST_F(BallManagerTest, BackwardFireballFliesUntilItsPoolIsDisabled) {
  Pool& pool = MakePool(FireballTemplate(200));  // cos 200 < 0, sin 200 < 0: backwards
  world.Load();
  BallManager& ball = Take(pool);
  // Five seconds of flight: moving backwards never takes the ball past a forward range, so nothing
  // but the pool ends it.
  world.Run(300);
  EXPECT_TRUE(ball.gameObject().activeSelf());
  pool.gameObject().SetActive(false);
  EXPECT_FALSE(ball.gameObject().activeSelf());
}

// ---- path flight --------------------------------------------------------------------------

class PathFlightTest : public BallManagerTest {
 protected:
  void SetUp() override {
    pool = &MakePool(FireballTemplate(0, true));
    farTarget = &Point("far target", Vec3(0, 0, 12));
    world.Load();
  }
  // Throws like the player: take, place, aim, all before the next frame.
  BallManager& Throw(Vec3 from, platform::Transform& at) {
    BallManager& ball = Take(*pool);
    ball.transform().SetPosition(from);
    ball.target = &at;
    return ball;
  }
  // Steps until the frame in which the flight time reaches the homing time; returns the frames.
  int UntilHoming(BallManager& ball) {
    // Returns 0 if homing has already begun, and stops at 200 frames if the flight time never gets
    // there.
    int frames = 0;
    while (ball.flightTime() < BallManager::kHomingAfter && frames < 200) {
      world.Step();
      ++frames;
    }
    return frames;
  }
  Pool* pool = nullptr;
  platform::Transform* farTarget = nullptr;
};

TEST_F(PathFlightTest, PathStartsWhereTheThrowerPlacedIt) {
  // The path is built one frame after the hand-out, so the thrower's placement counts, not the
  // pool's origin.
  BallManager& ball = Throw(Vec3(0, 0, -20), Point("behind", Vec3(0, 0, -40)));
  float nearestToPool = 1e9f;
  // Homing begins after about 90 frames, so all 80 belong to the path. A path built from the
  // pool's place would bring the ball close to the origin and fail the distance check below.
  for (int i = 0; i < 80; ++i) {
    world.Step();
    nearestToPool = std::min(nearestToPool, Distance(ball.transform().position(), Vec3(0, 0, 0)));
  }
  EXPECT_LT(Distance(ball.transform().position(), Vec3(0, 0, -20)), 30.0f);
  EXPECT_GT(nearestToPool, 5.0f);
}

// Throws one fireball from inside the update phase, as the player and the assistants do.
struct UpdatePhaseThrower {
  Pool* pool = nullptr;
  platform::Transform* target = nullptr;
  Vec3 from{0, 0, 0};
  BallManager* thrown = nullptr;
  void FrameUpdate() {
    // The stored ball doubles as the flag that keeps later frames from throwing again.
    if (thrown) return;
    thrown = pool->GetInstance()->GetComponent<BallManager>();
    thrown->transform().SetPosition(from);
    thrown->target = target;
  }
};

TEST_F(PathFlightTest, ThrownInTheUpdatePhaseItWaitsForTheNextFrame) {
  UpdatePhaseThrower thrower{pool, farTarget, Vec3(1, 0, 2)};
  const UpdateCallback throwOnce = UpdateCallback::Of<&UpdatePhaseThrower::FrameUpdate>(&thrower);
  world.scheduler().AddUpdate(throwOnce);
  world.Step();
  // The callback points at a local object, so it is removed before that object goes out of scope.
  world.scheduler().RemoveUpdate(throwOnce);
  ASSERT_NE(thrower.thrown, nullptr);
  EXPECT_EQ(thrower.thrown->transform().position(), Vec3(1, 0, 2)) << "no path in the frame of the throw";
  world.Step();
  EXPECT_NE(thrower.thrown->transform().position(), Vec3(1, 0, 2));
}

TEST_F(PathFlightTest, FollowsTheCurveThenHomesAtEightUnitsPerSecond) {
  BallManager& ball = Throw(Vec3(0, 0, 0), *farTarget);
  world.Step();
  const Vec3 afterFirst = ball.transform().position();
  world.Run(10);
  EXPECT_GT(Distance(ball.transform().position(), afterFirst), 0.1f) << "the path tween moves it";
  UntilHoming(ball);

  // A target 4 units away (a hair less, against rounding) is reached in 0.5 s, on a straight line.
  const Vec3 start = ball.transform().position();
  platform::Transform& near = Point("near target", start + Vec3(4.0f - 1e-3f, 0, 0));
  ball.target = &near;
  // At 8 units per second 15 frames cover 2 units, half the way. After 29 frames about 0.13 units
  // remain, and the 30th step would overshoot slightly, so the ball must stop exactly on the
  // target.
  world.Run(15);
  const Vec3 half = ball.transform().position();
  EXPECT_NEAR(half.x - start.x, 2.0f, 1e-3f);
  EXPECT_NEAR(half.y, start.y, 1e-4f);
  EXPECT_NEAR(half.z, start.z, 1e-4f);
  world.Run(14);
  EXPECT_GT(Distance(ball.transform().position(), near.position()), 0.1f);
  world.Step();
  EXPECT_EQ(ball.transform().position(), near.position());
  world.Run(20);
  EXPECT_EQ(ball.transform().position(), near.position()) << "it waits on the target";
  EXPECT_TRUE(ball.gameObject().activeSelf()) << "a path fireball never retires by itself";
}

TEST_F(PathFlightTest, ReAimedDuringHomingTurnsToTheNewTargetNextFrame) {
  BallManager& ball = Throw(Vec3(0, 0, 0), *farTarget);
  UntilHoming(ball);
  world.Run(3);
  platform::Transform& other = Point("other target", Vec3(-10, 3, 2));
  ball.target = &other;
  const Vec3 before = ball.transform().position();
  world.Step();
  const Vec3 step = ball.transform().position() - before;
  // One homing step is 8/60, about 0.133 units, whatever the distance to the target. The dot
  // product below allows less than one degree of error, so the turn is immediate and not eased.
  EXPECT_NEAR(glm::length(step), BallManager::kHomingSpeed * kDt, 1e-4f);
  EXPECT_GT(glm::dot(glm::normalize(step), glm::normalize(other.position() - before)), 0.9999f);

  // The target moving is followed too.
  other.SetPosition(Vec3(10, 0, 0));
  const Vec3 again = ball.transform().position();
  world.Step();
  EXPECT_GT(glm::dot(glm::normalize(ball.transform().position() - again), glm::normalize(other.position() - again)),
            0.9999f);
}

TEST_F(PathFlightTest, ReusedFireballStartsANewPathFromItsNewPlace) {
  BallManager& ball = Throw(Vec3(0, 0, 0), *farTarget);
  world.Run(30);
  // The ball must be switched off while its path tween is still running; otherwise its staying put
  // would not show that the tween was killed.
  ASSERT_LT(ball.flightTime(), BallManager::kHomingAfter);
  ball.gameObject().SetActive(false);
  const Vec3 parked = ball.transform().position();
  world.Run(30);
  EXPECT_EQ(ball.transform().position(), parked) << "the path tween was killed";

  BallManager& again = Throw(Vec3(6, 1, -3), *farTarget);
  ASSERT_EQ(&again, &ball) << "the pool reuses its free copy";
  EXPECT_EQ(again.flightTime(), 0.0f);
  world.Step();
  EXPECT_LT(Distance(again.transform().position(), Vec3(6, 1, -3)), 0.5f);
  // The extra 1 counts the step already taken above. Had the 30 frames of the first flight carried
  // over, the total would be about 60.
  const int frames = 1 + UntilHoming(again);
  EXPECT_GE(frames, 89) << "flight time restarted from 0";
  EXPECT_LE(frames, 91);
}

TEST_F(PathFlightTest, ReusedFireballLeavesNoStreakBetweenItsOldAndNewPlace) {
  BallManager& ball = Throw(Vec3(0, 0, 0), *farTarget);
  world.Run(20);
  const platform::Trail& trail = *ball.GetComponent<platform::Trail>();
  ASSERT_GT(trail.pointCount(), 2);
  ball.gameObject().SetActive(false);

  const Vec3 newPlace(8, 0, -6);
  Throw(newPlace, *farTarget);
  world.Step();
  // Without a point the loop would pass without checking anything. The old flight began 10 units
  // from the new place, so a leftover point from its start would fail the 0.5 limit.
  ASSERT_GT(trail.pointCount(), 0);
  for (int i = 0; i < trail.pointCount(); ++i)
    EXPECT_LT(Distance(trail.point(i).position, newPlace), 0.5f) << "point " << i;
}

}  // namespace
