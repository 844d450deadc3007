// The player's run: pointer to running and steering, the run animation, the control switch and
// the reset for a new run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "combat/assist_manager.h"
#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/physics.h"
#include "platform/pool.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "player/player_controller.h"
#include "support/player_fixture.h"

#include "support/allocation_counter.h"
#include "support/host_record.h"

namespace {

using platform::Transform;
using platform::Vec3;

class PlayerRunTest : public PlayerTest {
 protected:
  void SetUp() override {
    Start();
    player->StartPlayer();
  }
  float StageZ() const { return stage->position().z; }
  float X() const { return playerObject->transform().position().x; }
};

TEST_F(PlayerRunTest, PressFrameNeitherMovesNorRunsNorShoots) {
  player->fireRate = 0.01f;  // any held frame would shoot
  const float z0 = StageZ();
  Press(900, 500);
  EXPECT_EQ(X(), 0.0f);
  EXPECT_EQ(StageZ(), z0);
  EXPECT_EQ(Fired(0, "isRun"), 0);
  EXPECT_FALSE(player->isRunning);
  EXPECT_TRUE(ActiveBalls(0).empty());
  EXPECT_EQ(player->fireTimer, 0.0f);

  // Steering starts in the next frame, from the pointer's place at the press.
  Hold(954, 500);
  const float expected = 54.0f / 1080.0f * 200.0f * world.deltaTime();
  EXPECT_NEAR(X(), expected, 1e-6f);
  EXPECT_LT(StageZ(), z0);
  EXPECT_EQ(Fired(0, "isRun"), 1);
  EXPECT_EQ(ActiveBalls(0).size(), 1u);
}

TEST_F(PlayerRunTest, SteeringStopsExactlyAtTheSideLimitAndLeavesItAtOnce) {
  for (float dir : {1.0f, -1.0f}) {
    SCOPED_TRACE(dir);
    float x = 540;
    Press(x, 500);
    for (int i = 0; i < 20; ++i) Hold(x += dir * 400, 500);
    EXPECT_EQ(X(), dir * 1.7f);
    Hold(x -= dir * 10, 500);
    EXPECT_LT(std::abs(X()), 1.7f);
    EXPECT_GT(std::abs(X()), 1.6f);
    Release(x, 500);
  }
}

TEST_F(PlayerRunTest, HeldFramesForceYAndZToZero) {
  Press();
  playerObject->transform().SetPosition(Vec3(0.5f, 2.0f, 3.0f));
  Hold();
  EXPECT_EQ(playerObject->transform().position(), Vec3(0.5f, 0, 0));
}

TEST_F(PlayerRunTest, TrackMovesThreeUnitsPerSecondOnlyWhileHeld) {
  const float z0 = StageZ();
  Press();
  Hold(540, 500, 60);
  EXPECT_NEAR(StageZ(), z0 - 3.0f, 1e-4f);
  EXPECT_EQ(stage->position().x, 0.0f);

  // Lifting the finger stops the track and idles the model.
  Release();
  const float z1 = StageZ();
  EXPECT_EQ(models[0]->currentState(), "Idle");
  EXPECT_FALSE(player->isRunning);
  Idle(30);
  EXPECT_EQ(StageZ(), z1);
}

TEST_F(PlayerRunTest, KnockBackHoldsTheTrackButNotSteeringOrShooting) {
  player->fireRate = 0.05f;
  Press();
  player->isKnockedBack = true;
  const float z0 = StageZ();
  Hold(700, 500, 10);
  EXPECT_EQ(StageZ(), z0);
  EXPECT_GT(X(), 0.0f);
  EXPECT_FALSE(ActiveBalls(0).empty());
}

TEST_F(PlayerRunTest, RunTriggerFiresOncePerRunStart) {
  Press();
  Hold(540, 500, 10);
  EXPECT_EQ(Fired(0, "isRun"), 1);
  Release();
  EXPECT_TRUE(models[0]->GetBool("isIdle"));
  Press();
  Hold(540, 500, 5);
  EXPECT_EQ(Fired(0, "isRun"), 2);
  EXPECT_FALSE(models[0]->GetBool("isIdle"));
}

TEST_F(PlayerRunTest, WithoutControlOnlyTheDebugPauseKeyActs) {
  player->PlayerControlInitialized();  // waiting: isControl false
  player->fireRate = 0.01f;
  const float z0 = StageZ();
  Press(540, 500);
  Hold(1000, 500, 30);
  Release();
  EXPECT_EQ(X(), 0.0f);
  EXPECT_EQ(StageZ(), z0);
  EXPECT_EQ(Fired(0, "isRun"), 0);
  EXPECT_TRUE(ActiveBalls(0).empty());
  EXPECT_EQ(player->fireTimer, 0.0f);

  Key('a');
  EXPECT_EQ(HostRecord(world).debugPauseRequests, 1);
  player->StartPlayer();
  Key('a');
  EXPECT_EQ(HostRecord(world).debugPauseRequests, 2);
  Key('b');
  EXPECT_EQ(HostRecord(world).debugPauseRequests, 2);
}

// A run that touched every field the reset names: form 3, a knock-back, the triple shot, the
// boss phase with hand flames, a failed fight, both assistants.
TEST_F(PlayerRunTest, ResetRestoresEveryFieldItNames) {
  Press();
  Hold(700, 500, 5);
  player->LevelUp(60);  // form 3
  player->LevelDown();  // 50, still form 3, knock-back and indicator running
  Touch(Gate(GateType::kAssist, 0));
  Touch(Gate(GateType::kAssist, 0));
  Touch(Gate(GateType::kTriple, 0));
  Wait(0.1f);
  ASSERT_EQ(player->type, 3);
  ReachBossPhase();
  ASSERT_TRUE(fxHandL->IsPlaying());
  Press();
  player->BonusFail();
  Wait(0.5f);

  player->PlayerControlInitialized();
  Transform& pt = playerObject->transform();
  EXPECT_EQ(pt.position(), Vec3(0, 0, 0));
  EXPECT_NEAR(glm::angle(pt.rotation()), 0.0f, 1e-5f);
  EXPECT_EQ(lvDown->transform().localPosition(), Vec3(0, 0, 0));
  EXPECT_FALSE(assist->GetChild(0)->gameObject().activeSelf());
  EXPECT_FALSE(assist->GetChild(1)->gameObject().activeSelf());
  EXPECT_EQ(fxHandL->transform().parent(), fx);
  EXPECT_EQ(fxHandR->transform().parent(), fx);
  EXPECT_FALSE(fxHandL->IsPlaying());
  EXPECT_EQ(models[3]->transform().parent(), avatar);
  EXPECT_EQ(models[0]->transform().parent(), &pt);
  EXPECT_EQ(models[0]->transform().position(), Vec3(0, 0, 0));
  EXPECT_EQ(models[0]->currentState(), "Idle");
  EXPECT_EQ(fxLvUp->transform().parent(), fx);
  EXPECT_EQ(lvRect->anchoredPosition, platform::Vec2(0, 1.2f));
  EXPECT_TRUE(body->isKinematic());
  EXPECT_FALSE(body->useGravity());
  EXPECT_EQ(player->type, 0);
  EXPECT_EQ(player->powerLevel, 1);
  EXPECT_FLOAT_EQ(player->fireRate, 0.3f);
  EXPECT_FLOAT_EQ(player->fireSpeed, 5.0f);
  EXPECT_FLOAT_EQ(player->fireDis, 5.0f);
  EXPECT_EQ(lvNum->text(), "Lv.1");
  EXPECT_EQ(player->fireTimer, 0.0f);
  EXPECT_FALSE(player->isRunning || player->rushLeftNext || player->isKnockedBack);
  EXPECT_FALSE(player->isControl || player->isRush || player->isTriple || player->isGoal);
  EXPECT_EQ(player->moveStep, Vec3(0, 0, 0));
  EXPECT_EQ(player->steerTarget, Vec3(0, 0, 0));
  EXPECT_NEAR(glm::distance(camera->position(), Vec3(0, 4, -4)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(camera->localEulerAngles(), Vec3(30, 0, 0)), 0.0f, 1e-3f);
  EXPECT_TRUE(levelCanvas->enabled());
  // Slots behind the character, one on each side.
  const Vec3 s0 = assist->GetChild(0)->localPosition(), s1 = assist->GetChild(1)->localPosition();
  EXPECT_EQ(std::abs(s0.x), 0.5f);
  EXPECT_EQ(s1.x, -s0.x);
  EXPECT_EQ(s0.z, -0.5f);
  EXPECT_EQ(s1.z, -0.5f);

  // The stopped tweens stay stopped: the camera and the track hold still.
  const float z = stage->position().z;
  Wait(2.0f);
  EXPECT_EQ(stage->position().z, z);
  EXPECT_EQ(pt.position(), Vec3(0, 0, 0));  // the body stays where the reset put it
  EXPECT_NEAR(glm::distance(camera->position(), Vec3(0, 4, -4)), 0.0f, 1e-5f);
  // The form-0 flame was pulsed towards 20 and is back at its starting rate.
  EXPECT_NEAR(flames[0]->emissionRate, 10.0f, 1e-3f);
}

TEST_F(PlayerRunTest, ResetPulsesTheFormZeroFlameTowardsTwenty) {
  player->PlayerControlInitialized();
  Wait(0.5f);
  EXPECT_NEAR(flames[0]->emissionRate, 20.0f, 0.5f);
  EXPECT_NEAR(innerFlames[0]->emissionRate, 20.0f, 0.5f);
  Wait(0.6f);
  EXPECT_NEAR(flames[0]->emissionRate, 10.0f, 1e-3f);
  EXPECT_NEAR(innerFlames[0]->emissionRate, 4.0f, 1e-3f);
}

TEST_F(PlayerRunTest, RegisteredExactlyWhileEnabled) {
  player->SetEnabled(false);
  Press();
  Hold(900, 500, 5);
  EXPECT_EQ(X(), 0.0f);
  Release();
  player->SetEnabled(true);
  Press();
  Hold(900, 500, 5);
  EXPECT_GT(X(), 0.0f);
}

// Held frames with steering, running and volleys, once the pool holds enough copies, allocate
// nothing in the player's routine. The routine is called by hand after each frame so that only
// its own work is counted.
TEST_F(PlayerRunTest, HeldFramesAllocateNothingOnceThePoolsAreWarm) {
  player->fireRate = 0.05f;
  player->isTriple = true;
  Press();
  Hold(600, 500, 90);  // the pools grow to what the volleys keep in flight
  player->SetEnabled(false);
  long allocations = 0;
  for (int i = 0; i < 120; ++i) {
    input.AppendFrame(true, {600.0f + float(i % 7) * 30.0f, 500});
    world.Step();
    allocation_counter::Scope scope;
    player->FrameUpdate();
    allocations += scope.allocations();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_FALSE(ActiveBalls(0).empty());
}

}  // namespace
