#include "combat/assist_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/ball_manager.h"
#include "combat/boss_manager.h"
#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/pool.h"
#include "player/player_controller.h"
#include "support/player_fixture.h"

namespace {

using platform::GameObject;
using platform::Transform;
using platform::Vec3;

// The player's scene with the two assistant slots placed behind the character, each with its
// two flames. A fireball sits exactly on its launch point in the frame it was thrown (it first
// moves in the next frame), which tells whose throw it was.
class AssistTest : public PlayerTest {
 protected:
  AssistTest() {
    for (int i = 0; i < 2; ++i) {
      Transform& slot = assistants[std::size_t(i)]->transform();
      slot.SetLocalPosition(Vec3(i == 0 ? -0.5f : 0.5f, 0, -0.5f));
      launch[std::size_t(i)] = slot.GetChild(2);
      launch[std::size_t(i)]->SetLocalPosition(Vec3(0, 0.5f, 0));
      for (int f = 0; f < 2; ++f) {
        GameObject& flame = scene().CreateObject("AssistFlame", &slot);
        assistants[std::size_t(i)]->fire.push_back(&flame.AddComponent<platform::ParticleEffect>());
      }
    }
  }
  void Show(int i) { assistants[std::size_t(i)]->gameObject().SetActive(true); }
  void Remove(int i) { assistants[std::size_t(i)]->gameObject().SetActive(false); }

  // Fireballs of pool p thrown in the last frame from `from`.
  std::vector<GameObject*> ThrownFrom(int p, const Transform& from) const {
    std::vector<GameObject*> out;
    for (GameObject* b : ActiveBalls(p))
      if (glm::length(b->transform().position() - from.position()) < 1e-5f) out.push_back(b);
    return out;
  }
  int AssistFired(int i, const std::string& trigger) const {
    return triggers.Count(assistantAnimators[std::size_t(i)], trigger);
  }
  // Holds the pointer for `frames` frames; returns the frames (1-based) in which assistant i
  // threw a run volley.
  std::vector<int> HoldAndWatch(int i, int frames) {
    std::vector<int> volleys;
    for (int f = 1; f <= frames; ++f) {
      Hold();
      if (!ThrownFrom(0, *launch[std::size_t(i)]).empty()) volleys.push_back(f);
    }
    return volleys;
  }

  std::array<Transform*, 2> launch{};
};

bool Near(int frame, int expected) { return frame == expected || frame == expected + 1; }

TEST_F(AssistTest, ShownMidRunFiresOnItsOwnTimerFromTheMomentItIsShown) {
  Start();
  player->StartPlayer();
  Press();
  Hold(540, 500, 6);  // the player's timer is 0.1 s ahead
  Show(0);
  for (platform::ParticleEffect* flame : assistants[0]->fire) EXPECT_EQ(flame->particleCount(), 1);

  std::vector<int> playerVolleys, assistVolleys;
  for (int f = 1; f <= 60; ++f) {
    Hold();
    if (!ThrownFrom(0, *shotPoints[0]).empty()) playerVolleys.push_back(f);
    if (!ThrownFrom(0, *launch[0]).empty()) assistVolleys.push_back(f);
  }
  // 0.3 s of holding after being shown, then every 0.3 s again; the player keeps its own beat.
  ASSERT_EQ(assistVolleys.size(), 3u);
  EXPECT_TRUE(Near(assistVolleys[0], 18)) << assistVolleys[0];
  EXPECT_TRUE(Near(assistVolleys[1] - assistVolleys[0], 18)) << assistVolleys[1];
  ASSERT_FALSE(playerVolleys.empty());
  EXPECT_TRUE(Near(playerVolleys[0], 12)) << playerVolleys[0];
  EXPECT_EQ(AssistFired(0, "isRun"), 1);
  EXPECT_TRUE(assistants[0]->isRunning);

  Release();
  EXPECT_FALSE(assistants[0]->isRunning);
  EXPECT_EQ(AssistFired(0, "isIdle"), 1);
}

TEST_F(AssistTest, EachAssistantAddsThreeFireballsToATripleVolley) {
  Start();
  player->StartPlayer();
  player->isTriple = true;
  Show(0);
  Show(1);
  Press();
  int volleyFrames = 0;
  for (int f = 0; f < 40 && volleyFrames == 0; ++f) {
    Hold();
    if (!ThrownFrom(0, *launch[0]).empty()) volleyFrames = f + 1;
  }
  ASSERT_GT(volleyFrames, 0);
  for (int i = 0; i < 2; ++i)
    for (int p = 0; p < 3; ++p) {
      const std::vector<GameObject*> thrown = ThrownFrom(p, *launch[std::size_t(i)]);
      ASSERT_EQ(thrown.size(), 1u) << "assistant " << i << " pool " << p;
      // Sized and ranged by the player's rules.
      EXPECT_FLOAT_EQ(thrown[0]->transform().localScale().x, PlayerController::kRunBallScale[0]);
      EXPECT_EQ(thrown[0]->GetComponent<BallManager>()->dis, player->fireDis);
    }
}

TEST_F(AssistTest, EachTapInTheBossPhaseThrowsOneFireballPerShownAssistant) {
  Start();
  player->StartPlayer();
  SetForm(3, 100);  // forms 3 and 4 throw from pool 4
  Show(0);
  Show(1);
  ReachBossPhase();
  ASSERT_TRUE(player->isRush);
  ASSERT_TRUE(player->isControl);

  for (int tap = 1; tap <= 2; ++tap) {
    Press();
    for (int i = 0; i < 2; ++i) {
      const std::vector<GameObject*> thrown = ThrownFrom(4, *launch[std::size_t(i)]);
      ASSERT_EQ(thrown.size(), 1u) << "tap " << tap << " assistant " << i;
      EXPECT_FLOAT_EQ(thrown[0]->transform().localScale().x, PlayerController::kRushBallScale[3]);
      EXPECT_EQ(thrown[0]->GetComponent<BallManager>()->target, boss->target);
      EXPECT_TRUE(ThrownFrom(3, *launch[std::size_t(i)]).empty());
    }
    EXPECT_EQ(ThrownFrom(4, *shotPoints[3]).size(), 1u) << "and the player's own throw";
    Hold(540, 500, 5);  // holding throws nothing more
    Release();
  }
  EXPECT_EQ(ActiveBalls(4).size(), 6u);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(AssistFired(i, "isRush"), 1);
}

TEST_F(AssistTest, RemovedAssistantStopsShootingAtOnce) {
  Start();
  player->StartPlayer();
  Show(0);
  Press();
  Hold(540, 500, 12);
  Remove(0);  // an obstacle ran into it
  EXPECT_EQ(assistants[0]->fireTimer, 0.0f);
  EXPECT_FALSE(assistants[0]->isRunning);
  EXPECT_EQ(AssistFired(0, "isIdle"), 1);
  EXPECT_TRUE(HoldAndWatch(0, 60).empty());

  // Shown again by a later gate: its timer starts over.
  Show(0);
  const std::vector<int> volleys = HoldAndWatch(0, 20);
  ASSERT_EQ(volleys.size(), 1u);
  EXPECT_TRUE(Near(volleys[0], 18)) << volleys[0];
}

TEST_F(AssistTest, PoolThatHandsOutNothingSkipsOnlyThatFireball) {
  pools[0]->maxCount = 0;
  pools[3]->maxCount = 0;
  Start();
  player->StartPlayer();
  player->isTriple = true;
  Show(0);
  Show(1);
  Press();
  bool sideShots = false;
  for (int f = 0; f < 40 && !sideShots; ++f) {
    Hold();
    sideShots = !ThrownFrom(1, *launch[1]).empty();
  }
  EXPECT_TRUE(sideShots) << "the second assistant still shoots after the first found pool 0 empty";
  EXPECT_EQ(ThrownFrom(2, *launch[1]).size(), 1u);
  EXPECT_EQ(ThrownFrom(1, *launch[0]).size(), 1u);
  Release();

  // The boss phase: the empty pool 3 makes each throw skip; nothing else stops.
  ReachBossPhase();
  Press();
  EXPECT_TRUE(ActiveBalls(3).empty());
  EXPECT_EQ(AssistFired(0, "isRush"), 1);
  EXPECT_EQ(AssistFired(1, "isRush"), 1);
}

}  // namespace
