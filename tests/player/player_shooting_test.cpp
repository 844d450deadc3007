// The player's shooting: volleys and their timer, placing and sizing fireballs, the goal and the
// boss phase, and the two ends of the fight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/ball_manager.h"
#include "combat/boss_manager.h"
#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/physics.h"
#include "platform/pool.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "player/player_controller.h"
#include "support/player_fixture.h"

namespace {

using platform::GameObject;
using platform::Transform;
using platform::Vec3;

// Starts a run with control given, so each test can shoot from the first held frame. Pool indices
// matter throughout: 0 feeds the run's volleys, 1 and 2 join it for a triple shot, 3 serves the
// boss phase for forms 0 to 2, and 4 serves it for forms 3 and 4.
class PlayerShootingTest : public PlayerTest {
 protected:
  void SetUp() override {
    Start();
    player->StartPlayer();
  }
  // Held frames, at the fixed frame time, until the timer first reaches `rate`, counted the way
  // the timer counts them (in single precision).
  static int FramesToReach(float rate, float from = 0) {
    float t = from;
    int n = 0;
    while (t < rate) {
      t += platform::World::kDefaultFrameTime;
      ++n;
    }
    return n;
  }
  // Counts the fireballs of pool 0 that are active now, not a running total, so a copy that has
  // been freed drops out of the count.
  std::size_t Thrown() const { return ActiveBalls(0).size(); }
  // Launches from the current form's shot point and passes a local handle, so player->lastBall is
  // not the handle handed over.
  void Launch(GameObject& ball) {
    platform::Handle<BallManager> remembered;
    player->LaunchBall(ball.transform(), *shotPoints[player->type], remembered);
  }
  float TrailWidth(GameObject& ball) const { return ball.GetComponent<platform::Trail>()->startWidth; }
};

TEST_F(PlayerShootingTest, FirstVolleyWhenTheHeldTimeReachesTheRate) {
  ASSERT_FLOAT_EQ(player->fireRate, 0.3f);
  const int n = FramesToReach(0.3f);
  Press();  // not counted
  // With the default frame time n is 18: 17 held frames throw nothing and the 18th throws.
  Hold(540, 500, n - 1);
  EXPECT_EQ(Thrown(), 0u);
  Hold();
  ASSERT_EQ(Thrown(), 1u);
  // The timer restarts from exactly 0 instead of keeping what it ran over the rate, which is why
  // the second volley needs the same n frames.
  EXPECT_EQ(player->fireTimer, 0.0f);
  EXPECT_EQ(player->lastBall.get(), ActiveBalls(0)[0]->GetComponent<BallManager>());
  // Then one each time the timer reaches the rate again.
  Hold(540, 500, n - 1);
  EXPECT_EQ(Thrown(), 1u);
  Hold();
  EXPECT_EQ(Thrown(), 2u);
}

// Only held frames add to the timer. The 20 idle frames and the second press frame add nothing, so
// 12 frames before the release and 6 after the press make up the 18 of an unbroken hold.
TEST_F(PlayerShootingTest, ReleasingKeepsTheHeldTime) {
  const int held = 12;  // 0.2 s
  Press();
  Hold(540, 500, held);
  Release();
  Idle(20);
  Press();  // not counted either
  float t = 0;
  // Summed step by step like the timer, so the rounding matches and FramesToReach can carry on
  // from the same value.
  for (int i = 0; i < held; ++i) t += platform::World::kDefaultFrameTime;
  EXPECT_FLOAT_EQ(player->fireTimer, t);
  const int rest = FramesToReach(0.3f, t);
  EXPECT_EQ(rest, 6);  // about 0.1 s more
  Hold(540, 500, rest - 1);
  EXPECT_EQ(Thrown(), 0u);
  Hold();
  EXPECT_EQ(Thrown(), 1u);
}

TEST_F(PlayerShootingTest, TripleVolleyTakesOneFromEachSidePoolAtOnePoint) {
  player->isTriple = true;
  SetForm(2, 30);
  // Shorter than one frame, so the single held frame below is enough for a volley.
  player->fireRate = 0.01f;
  Press();
  Hold();
  const Vec3 at = shotPoints[2]->position();
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    ASSERT_EQ(ActiveBalls(p).size(), 1u);
    // Placed this frame; it flies from the next.
    EXPECT_NEAR(glm::distance(ActiveBalls(p)[0]->transform().position(), at), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(ActiveBalls(p)[0]->transform().localScale().x, 0.7f);
  }
  EXPECT_TRUE(ActiveBalls(3).empty());
  EXPECT_TRUE(ActiveBalls(4).empty());
}

// In the run the scale is 0.5 plus 0.1 per form, so form 3 gives 0.8. In the boss phase forms 0 to
// 2 use the same scales, but form 3 drops to 0.4 and form 4 to 0.5. Only forms 1 and 2 there set a
// trail width.
TEST_F(PlayerShootingTest, BallSizeByFormAndKind) {
  struct Case {
    std::uint8_t form;
    bool rush;
    float scale;
    float trail;  // < 0: left alone
  };
  const Case cases[] = {{0, false, 0.5f, -1}, {1, false, 0.6f, -1}, {2, false, 0.7f, -1},   {3, false, 0.8f, -1},
                        {4, false, 0.9f, -1}, {0, true, 0.5f, -1},  {1, true, 0.6f, 0.18f}, {2, true, 0.7f, 0.22f},
                        {3, true, 0.4f, -1},  {4, true, 0.5f, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.form) << (c.rush ? " rush" : " run"));
    player->type = c.form;
    GameObject& ball = *pools[c.rush ? 3 : 0]->GetInstance();
    // The pool can hand out the copy used by an earlier case, so scale and trail are put back to
    // values no case expects. A scale left at its target would also keep the trail from being set.
    ball.transform().SetLocalScale(Vec3(1, 1, 1));
    ball.GetComponent<platform::Trail>()->startWidth = 0.05f;
    player->ScaleBall(ball.transform(), c.rush);
    EXPECT_EQ(ball.transform().localScale(), Vec3(c.scale, c.scale, c.scale));
    EXPECT_FLOAT_EQ(TrailWidth(ball), c.trail < 0 ? 0.05f : c.trail);
    ball.SetActive(false);
  }
}

TEST_F(PlayerShootingTest, TrailWidthChangesOnlyWithTheScale) {
  player->type = 2;
  GameObject& ball = *pools[3]->GetInstance();
  // Already the boss-phase scale of form 2, so the width of 0.22 that a rescale would bring is not
  // applied and 0.05 stays.
  ball.transform().SetLocalScale(Vec3(0.7f, 0.7f, 0.7f));
  ball.GetComponent<platform::Trail>()->startWidth = 0.05f;
  player->ScaleBall(ball.transform(), true);
  EXPECT_FLOAT_EQ(TrailWidth(ball), 0.05f);
}

// A launch corrects at most one of the two values. With both at 5 and 6 wanted, the first launch
// sets the range and leaves the speed, and the second, finding the range right, sets the speed.
TEST_F(PlayerShootingTest, RangeIsCorrectedBeforeSpeedOnAReusedFireball) {
  player->fireDis = 6;
  player->fireSpeed = 6;
  GameObject& ball = *pools[0]->GetInstance();
  auto* b = ball.GetComponent<BallManager>();
  b->dis = 5;
  b->speed = 5;
  Launch(ball);
  EXPECT_FLOAT_EQ(b->dis, 6.0f);
  EXPECT_FLOAT_EQ(b->speed, 5.0f);
  ball.SetActive(false);
  GameObject* again = pools[0]->GetInstance();
  ASSERT_EQ(again, &ball);
  Launch(*again);
  EXPECT_FLOAT_EQ(b->speed, 6.0f);
}

TEST_F(PlayerShootingTest, EmptyPoolSkipsOnlyItsOwnFireball) {
  player->isTriple = true;
  player->fireRate = 0.01f;
  // Leaves pool 0 unable to hand out a copy, while the side pools still can.
  pools[0]->maxCount = 0;
  Press();
  Hold(700, 500);
  EXPECT_TRUE(ActiveBalls(0).empty());
  EXPECT_EQ(ActiveBalls(1).size(), 1u);
  EXPECT_EQ(ActiveBalls(2).size(), 1u);
  EXPECT_GT(playerObject->transform().position().x, 0.0f);  // the frame's steering still ran
}

TEST_F(PlayerShootingTest, GoalStartsTheApproachOnceAndTheBossPhaseAfterIt) {
  player->fireRate = 0.05f;
  Press();
  Hold(540, 500, 10);
  ASSERT_FALSE(ActiveBalls(0).empty());
  // Off centre, so that the approach has a sideways distance to cover.
  playerObject->transform().SetPosition(Vec3(1.2f, 0, 0));

  GameObject& goal = Prop(tag::kGoal);
  Touch(goal);
  EXPECT_TRUE(player->isGoal);
  EXPECT_TRUE(player->isRush);
  EXPECT_FALSE(player->isControl);
  EXPECT_FALSE(fireBall->activeSelf());
  // Hiding the pools' object frees every fireball of the run.
  for (int p = 0; p < 5; ++p) EXPECT_TRUE(ActiveBalls(p).empty());
  EXPECT_FALSE(levelCanvas->enabled());
  EXPECT_TRUE(tapShoot->gameObject().activeSelf());
  // The hand flames sit on the current model's hands.
  EXPECT_EQ(fxHandL->transform().parent(), models[0]->transform().GetChild(0));
  EXPECT_EQ(fxHandR->transform().parent(), models[0]->transform().GetChild(1));
  EXPECT_EQ(fxHandL->transform().localPosition(), Vec3(0, 0.2f, 0));
  EXPECT_TRUE(fxHandL->IsPlaying());

  // These 30 frames are half a second, and the wait after them takes the total past the end of the
  // approach.
  Hold(540, 500, 30);  // no input counts during the approach
  EXPECT_FALSE(player->isControl);
  Wait(1.05f);
  // The character reached the middle and the track the arena.
  EXPECT_NEAR(playerObject->transform().localPosition().x, 0.0f, 1e-5f);
  EXPECT_NEAR(stage->localPosition().z, 0.0f, 1e-5f);
  EXPECT_TRUE(player->isControl);
  EXPECT_TRUE(fireBall->activeSelf());
  EXPECT_EQ(models[0]->currentState(), "Idle");
  EXPECT_TRUE(boss->jumpTween.IsActive());
  // The camera keeps gliding.
  const Vec3 cam = camera->position();
  Wait(0.5f);
  EXPECT_NE(camera->position(), cam);

  // A second goal is ignored.
  Touch(Prop(tag::kGoal));
  // A repeated approach would have taken control away and hidden the pools' object again.
  EXPECT_TRUE(player->isControl);
  EXPECT_TRUE(fireBall->activeSelf());
  Wait(14.0f);
  EXPECT_NEAR(glm::distance(camera->position(), Vec3(1.1f, 2.6f, -7.2f)), 0.0f, 1e-3f);
}

TEST_F(PlayerShootingTest, TapPromptPulsesUntilHidden) {
  ReachBossPhase();
  bool grew = false;
  // Looks at up to one second of frames, because the moment at which the pulse passes 1.01 doesn't
  // matter here.
  for (int i = 0; i < 60 && !grew; ++i) {
    Idle();
    grew = tapShoot->localScale().x > 1.01f;
  }
  EXPECT_TRUE(grew);
  player->BonusComplete();
  EXPECT_FALSE(tapShoot->gameObject().activeSelf());
  EXPECT_EQ(tapShoot->localScale(), Vec3(1, 1, 0));
  // An unchanged scale after more frames shows that the pulse was stopped, not merely hidden.
  Idle(30);
  EXPECT_EQ(tapShoot->localScale(), Vec3(1, 1, 0));
}

// Unlike the run, where the press frame never shoots, each press throws one fireball at once.
// Three presses therefore give three balls from pool 3, with the right hand first.
TEST_F(PlayerShootingTest, BossPhaseThrowsAlternateHandsAndAimAtTheBoss) {
  ReachBossPhase();
  const Vec3 x0 = playerObject->transform().position();
  Press();
  Hold(800, 500, 20);  // holding throws no more and does not move the character
  Release();
  Press();
  Release();
  Press();
  Release();
  const std::vector<std::string> fired = triggers.Of(models[0]);
  std::vector<std::string> rush;
  for (const std::string& t : fired)
    if (t == "isRushL" || t == "isRushR") rush.push_back(t);
  EXPECT_EQ(rush, (std::vector<std::string>{"isRushR", "isRushL", "isRushR"}));
  EXPECT_EQ(playerObject->transform().position(), x0);
  EXPECT_TRUE(ActiveBalls(0).empty());
  const std::vector<GameObject*> balls = ActiveBalls(3);
  ASSERT_EQ(balls.size(), 3u);
  for (GameObject* b : balls) {
    EXPECT_EQ(b->GetComponent<BallManager>()->target, boss->target);
    EXPECT_FLOAT_EQ(b->transform().localScale().x, 0.5f);
  }
}

TEST_F(PlayerShootingTest, BossPhasePoolFollowsTheForm) {
  struct Case {
    std::uint8_t form;
    std::uint16_t level;
    int pool;
  };
  for (const Case& c : {Case{2, 40, 3}, Case{3, 60, 4}, Case{0, 1, 3}, Case{4, 120, 4}}) {
    SCOPED_TRACE(int(c.form));
    SetForm(c.form, c.level);
    player->isRush = true;
    // Balls of earlier cases may still be flying, so each case compares with the counts from just
    // before its press.
    const std::size_t before3 = ActiveBalls(3).size(), before4 = ActiveBalls(4).size();
    Press();
    Release();
    EXPECT_EQ(ActiveBalls(3).size(), before3 + (c.pool == 3 ? 1 : 0));
    EXPECT_EQ(ActiveBalls(4).size(), before4 + (c.pool == 4 ? 1 : 0));
    const std::vector<GameObject*> thrown = ActiveBalls(c.pool);
    // The ball has had the release frame to fly in, hence the wide tolerance.
    EXPECT_NEAR(glm::distance(thrown.back()->transform().position(), shotPoints[c.form]->position()), 0.0f, 0.5f);
  }
}

// The hand switches with each press, whether or not a ball came out of the pool.
TEST_F(PlayerShootingTest, EmptyBossPoolStillAlternatesTheHands) {
  ReachBossPhase();
  pools[3]->maxCount = 0;
  Press();
  Release();
  Press();
  EXPECT_EQ(Fired(0, "isRushR"), 1);
  EXPECT_EQ(Fired(0, "isRushL"), 1);
  EXPECT_TRUE(ActiveBalls(3).empty());
}

TEST_F(PlayerShootingTest, BonusCompleteWinsAndCompletesTheLevelOneSecondLater) {
  // Shows the first assistant, whose animator is checked after the win.
  Touch(Gate(GateType::kAssist, 0));
  ReachBossPhase();
  player->BonusComplete();
  EXPECT_FALSE(player->isControl);
  EXPECT_FALSE(fireBall->activeSelf());
  EXPECT_EQ(Fired(0, "isWin"), 1);
  EXPECT_GE(triggers.Count(assistantAnimators[0], "isIdle"), 1);
  // Neither end clears the boss-phase flags or the hand flames.
  EXPECT_TRUE(player->isRush);
  EXPECT_TRUE(player->isGoal);
  EXPECT_TRUE(fxHandL->IsPlaying());
  // The two waits bracket the delay: nothing at 0.9 s, shown by 1.1 s.
  Wait(0.9f);
  EXPECT_FALSE(complete->activeSelf());
  Wait(0.2f);
  EXPECT_TRUE(complete->activeSelf());
}

TEST_F(PlayerShootingTest, BonusFailThrowsTheBodyAndTheResetRightsIt) {
  ReachBossPhase();
  player->BonusFail();
  EXPECT_EQ(Fired(0, "isDeath"), 1);
  EXPECT_FALSE(body->isKinematic());
  EXPECT_TRUE(body->useGravity());
  Wait(0.3f);
  const Vec3 p = playerObject->transform().position();
  EXPECT_GT(p.y, 0.1f);
  EXPECT_LT(p.z, 0.0f);  // thrown up and backwards
  // Together with the 0.3 s above this makes 2.9 s, so the fail screen appears between 2.9 and 3.1
  // s after the failure.
  Wait(2.6f);
  EXPECT_FALSE(fail->activeSelf());
  Wait(0.2f);
  EXPECT_TRUE(fail->activeSelf());

  player->PlayerControlInitialized();
  // Gives physics a second to act. A body left non-kinematic or with gravity on would drift from
  // the origin.
  Wait(1.0f);
  EXPECT_TRUE(body->isKinematic());
  EXPECT_FALSE(body->useGravity());
  EXPECT_EQ(playerObject->transform().position(), Vec3(0, 0, 0));
  EXPECT_NEAR(glm::angle(playerObject->transform().rotation()), 0.0f, 1e-5f);
}

}  // namespace
