/*
 * Drives the boss through hits, part breaks, the jump and the reset, and checks its hit points,
 * aim, position and triggers after each. Most tests hand a pooled fireball straight to OnContact,
 * so no flight is needed; one sends tapped fireballs into a real trigger. Start comes before the
 * first hit or jump, and the player's form then sets the damage per hit. The jump is timed in
 * frames run by the world, 60 to the second.
 */
#include "combat/boss_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "combat/ball_manager.h"
#include "flow/game_manager.h"
#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/physics.h"
#include "platform/pool.h"
#include "platform/tween.h"
#include "player/player_controller.h"
#include "support/player_fixture.h"

namespace {

using platform::GameObject;
using platform::Vec3;

// The player's scene, with the boss on a stage of its own: 14 distinct aim points, 5 armour
// parts, its two explosions, an animator and the boss-phase pool.
class BossTest : public PlayerTest {
 protected:
  static constexpr int kFramesPerSecond = 60;

  BossTest() {
    platform::Scene& s = scene();
    bossObject = &boss->gameObject();
    GameObject& bossStage = s.CreateObject("BossStage");
    bossStage.transform().SetPosition(Vec3(0, 0, 30));
    bossObject->transform().SetParent(&bossStage.transform());
    // The stage stands at z 30 and the boss at its local zero, so world and local positions
    // differ. The jump tests compare world positions, the reset tests local ones.
    bossObject->transform().SetLocalPosition(Vec3(0, 0, 0));
    bossAnimator = &bossObject->AddComponent<platform::Animator>();
    platform::AnimatorController controller;
    controller.states = {{"Idle", 1.0f, true}, {"Jump", 1.0f, false}, {"Crush", 1.0f, false}};
    controller.triggers = {"isJump", "isCrush"};
    controller.transitions = {{"", "Jump", "isJump", {}, false}, {"", "Crush", "isCrush", {}, false}};
    bossAnimator->controller = controller;
    // Emptied so that index i in targets is the point named aim i, which TargetIndex relies on.
    boss->targets.clear();
    for (int i = 0; i < 14; ++i) {
      GameObject& aim = s.CreateObject("aim" + std::to_string(i), &bossObject->transform());
      aim.transform().SetLocalPosition(Vec3(0.1f * float(i), 1.0f + 0.1f * float(i), -1.0f));
      boss->targets.push_back(&aim.transform());
    }
    for (int i = 0; i < 5; ++i)
      boss->parts.push_back(&s.CreateObject("part" + std::to_string(i), &bossObject->transform()));
    boss->explosionRock = &s.CreateObject("ExplosionRock").AddComponent<platform::ParticleEffect>();
    boss->explosionDeath = &s.CreateObject("ExplosionDeath").AddComponent<platform::ParticleEffect>();
    // Hit draws from this same pool, so the fireballs in these tests are the ones the boss can
    // re-aim.
    boss->fireBallRush = pools[3];
  }

  // One boss-phase fireball enters the boss's trigger; returns the fireball.
  GameObject& Hit() {
    // The pool hands the copy out active, and OnContact ignores inactive fireballs. The boss then
    // switches it off, which frees it for a later hit.
    GameObject* ball = pools[3]->GetInstance();
    EXPECT_NE(ball, nullptr);
    boss->OnContact(ColliderOf(*ball));
    return *ball;
  }
  void Hits(int n) {
    for (int i = 0; i < n; ++i) Hit();
  }
  int BossFired(const std::string& trigger) const { return triggers.Count(bossAnimator, trigger); }
  std::size_t TargetIndex() const {
    for (std::size_t i = 0; i < boss->targets.size(); ++i)
      if (boss->targets[i] == boss->target) return i;
    // Lies outside the 14 points, so a null or foreign aim fails the comparison instead of passing
    // for a valid index.
    return 99;
  }

  GameObject* bossObject = nullptr;
  platform::Animator* bossAnimator = nullptr;
};

// ---- damage, parts and aim ------------------------------------------------------------------

TEST_F(BossTest, SceneStartAimsAtTheFirstPointAndSetsTheThresholdFromTheSceneHp) {
  // A value other than the usual 2000 shows where the threshold comes from: 1500 - 100 = 1400. A
  // reset at this point would have put hp back to 2000.
  boss->hp = 1500;
  Start();
  EXPECT_EQ(boss->hp, 1500) << "the first enabling finds the boss at rest and resets nothing";
  EXPECT_EQ(boss->nextThreshold, 1400);
  EXPECT_EQ(boss->target, boss->targets[0]);
}

TEST_F(BossTest, EachHitCostsTheDamageOfThePlayersForm) {
  Start();
  // Indexed by form. Together the hits cost 98, so hp ends at 1902, just above the first
  // threshold, and no part breaks in the loop. Form 5 costs nothing, yet its fireball is still
  // used up.
  const int expected[] = {3, 5, 10, 30, 50, 0};
  for (std::uint8_t form = 0; form < 6; ++form) {
    player->type = form;
    const int before = boss->hp;
    GameObject& ball = Hit();
    EXPECT_EQ(before - boss->hp, expected[form]) << "form " << int(form);
    EXPECT_FALSE(ball.activeSelf()) << "the fireball is used up";
  }
}

TEST_F(BossTest, HitShowsTheBlastInFrontOfTheAimPoint) {
  Start();
  Hit();
  platform::ParticleEffect* blast = gameManager->blast[0];
  EXPECT_TRUE(blast->IsPlaying());
  // One hit of form 0 leaves hp at 1997, so the aim has not moved between the hit and this check.
  const Vec3 expected = boss->target->position() + Vec3(0, 0, -2);
  EXPECT_NEAR(glm::length(blast->transform().position() - expected), 0.0f, 1e-5f);
}

TEST_F(BossTest, OnlyActiveFireballsCount) {
  Start();
  GameObject& stranger = Prop(tag::kPlayer);
  boss->OnContact(ColliderOf(stranger));
  // An inactive fireball counts as used up; ignoring it keeps one fireball from costing hit points
  // twice.
  GameObject* spent = pools[3]->GetInstance();
  spent->SetActive(false);
  boss->OnContact(ColliderOf(*spent));
  EXPECT_EQ(boss->hp, 2000);
  EXPECT_FALSE(gameManager->blast[0]->IsPlaying());
}

TEST_F(BossTest, FormFourDefeatsTheBossOnTheFortySecondHit) {
  Start();
  player->type = 4;
  // 2000 - 41 * 50 = -50, and the boss still stands: falling below zero is not enough. The next
  // hit reaches -100 and defeats it.
  Hits(41);
  EXPECT_EQ(boss->hp, -50);
  EXPECT_FALSE(boss->defeated);
  EXPECT_TRUE(bossObject->activeSelf());
  EXPECT_EQ(Fired(4, "isWin"), 0);

  Hit();
  EXPECT_TRUE(boss->defeated);
  EXPECT_FALSE(bossObject->activeSelf());
  EXPECT_EQ(Fired(4, "isWin"), 1) << "BonusComplete ran";
  EXPECT_FALSE(player->isControl);
  // This effect is an object of its own, not a child of the boss, so it goes on playing after the
  // boss is switched off.
  EXPECT_TRUE(boss->explosionDeath->IsPlaying());
  EXPECT_EQ(boss->explosionDeath->transform().position(), bossObject->transform().position());
}

TEST_F(BossTest, FormZeroBreaksAPartEachTimeHpReachesTheNextHundred) {
  Start();
  std::vector<int> breaks;
  // Noting the hit numbers, not just the final count, exposes a break that comes a hit early or
  // late. Hit 100 lands exactly on 1700, so reaching a threshold is enough. The fifth break would
  // come at hit 167, after the loop.
  for (int hit = 1; hit <= 140; ++hit) {
    const std::uint8_t before = boss->brokenParts;
    Hit();
    if (boss->brokenParts != before) breaks.push_back(hit);
  }
  // 2000 - 3n reaches 1900, 1800, 1700, 1600 at n = 34, 67, 100, 134.
  EXPECT_EQ(breaks, (std::vector<int>{34, 67, 100, 134}));
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(boss->parts[std::size_t(i)]->activeSelf());
  EXPECT_TRUE(boss->parts[4]->activeSelf());
  EXPECT_EQ(TargetIndex(), 8u) << "the aim table sends 4 broken parts to point 8";
}

TEST_F(BossTest, PartsBreakInOrderAndMoveTheAimByTheTable) {
  Start();
  player->type = 4;
  // 50 per hit: every second hit crosses a threshold.
  const std::size_t aims[] = {1, 2, 8, 8, 3};
  // aims[part] is the point after part + 1 breaks. Point 8 serves both three and four broken
  // parts, so the fourth break leaves the aim where it was.
  for (int part = 0; part < 5; ++part) {
    Hits(2);
    EXPECT_EQ(boss->brokenParts, part + 1);
    EXPECT_FALSE(boss->parts[std::size_t(part)]->activeSelf());
    EXPECT_EQ(TargetIndex(), aims[part]) << "after part " << part;
  }
  // The sixth crossing: the threshold still drops, but no part breaks and the aim stays.
  EXPECT_EQ(boss->nextThreshold, 1400);
  // hp goes from 1500 to 1400, which meets the threshold although all five parts are gone. The
  // crossing must not reach for a sixth part.
  Hits(2);
  EXPECT_EQ(boss->hp, 1400);
  EXPECT_EQ(boss->nextThreshold, 1300);
  EXPECT_EQ(boss->brokenParts, 5);
  EXPECT_EQ(TargetIndex(), 3u);
}

TEST_F(BossTest, AHitBreaksAtMostOnePart) {
  Start();
  player->type = 4;
  Hit();
  EXPECT_EQ(boss->hp, 1950);
  Hit();  // 1950 to 1900: exactly one part, whatever the points lost
  EXPECT_EQ(boss->brokenParts, 1);
  EXPECT_EQ(boss->nextThreshold, 1800);

  // A threshold left far above hp still drops one step per hit.
  boss->nextThreshold = 1900;
  // The hit leaves 1450, below the five thresholds from 1900 to 1500, yet only one part breaks.
  boss->hp = 1500;
  Hit();
  EXPECT_EQ(boss->brokenParts, 2);
  EXPECT_EQ(boss->nextThreshold, 1800);
}

TEST_F(BossTest, BrokenPartReAimsTheFireballsInFlight) {
  Start();
  player->type = 4;
  GameObject* flying = pools[3]->GetInstance();
  GameObject* spent = pools[3]->GetInstance();
  BallManager* inFlight = flying->GetComponent<BallManager>();
  inFlight->target = boss->targets[0];
  // Switched off, this copy is free for Hit to take again, while the flying one stays active and
  // is not handed out.
  spent->SetActive(false);
  Hits(2);  // the hits take the free copy first, then new ones
  ASSERT_EQ(boss->brokenParts, 1);
  EXPECT_TRUE(flying->activeSelf());
  EXPECT_EQ(inFlight->target, boss->targets[1]);
}

TEST_F(BossTest, TappedFireballsFlyIntoTheBossAndCostItHitPoints) {
  // Here physics must report the contact, so the boss needs a real trigger. The box spans y 0 to 3
  // and z -1 to 1, which puts the first aim point, (0, 1, -1), on its front face.
  auto& trigger = bossObject->AddComponent<platform::BoxCollider>();
  trigger.isTrigger = true;
  trigger.size = Vec3(2, 3, 2);
  trigger.center = Vec3(0, 1.5f, 0);
  Start();
  player->StartPlayer();
  ReachBossPhase();
  Press();
  Release();
  // Checked before the wait, so that an empty list afterwards means a spent fireball and not one
  // that was never launched.
  ASSERT_EQ(ActiveBalls(3).size(), 1u);
  Wait(5);
  EXPECT_EQ(boss->hp, 2000 - 3);
  EXPECT_TRUE(ActiveBalls(3).empty()) << "the hit used the fireball up";
}

// ---- the jump -----------------------------------------------------------------------------

TEST_F(BossTest, JumpWaitsOneSecondThenLandsOnTheCharacterAfterTwelve) {
  Start();
  boss->Attack();
  EXPECT_EQ(BossFired("isJump"), 1);
  // Frames since Attack: 58 is just inside the delay, 418 is near the middle of the flight, 774 is
  // just short of the landing at 780, and 782 is just past it. The margins absorb a frame of
  // rounding.
  world.Run(kFramesPerSecond - 2);
  EXPECT_EQ(bossObject->transform().position(), Vec3(0, 0, 30)) << "the 1 s delay";
  world.Run(6 * kFramesPerSecond);
  EXPECT_GT(bossObject->transform().position().y, 1.0f) << "in the air";
  world.Run(6 * kFramesPerSecond - 4);
  EXPECT_EQ(Fired(0, "isDeath"), 0);
  world.Run(8);  // past 13 s
  EXPECT_NEAR(glm::length(bossObject->transform().position() - Vec3(0, 0, 3)), 0.0f, 1e-4f);
  EXPECT_EQ(BossFired("isCrush"), 1);
  EXPECT_EQ(Fired(0, "isDeath"), 1) << "BonusFail ran once";
  EXPECT_FALSE(player->isControl);
  EXPECT_TRUE(boss->explosionRock->IsPlaying());
  EXPECT_NEAR(glm::length(boss->explosionRock->transform().position() - Vec3(0, 0, 3)), 0.0f, 1e-4f);
  world.Run(kFramesPerSecond);
  EXPECT_EQ(Fired(0, "isDeath"), 1);
}

TEST_F(BossTest, JumpEndsQuietlyWhenTheBossWasDefeated) {
  Start();
  player->type = 4;
  boss->Attack();
  // One second of delay and four of flight, so the defeat comes in mid-air. The nine seconds run
  // later reach 14 s, past the landing time of 13 s.
  world.Run(5 * kFramesPerSecond);
  Hits(42);
  ASSERT_TRUE(boss->defeated);
  world.Run(9 * kFramesPerSecond);
  EXPECT_FALSE(boss->jumpTween.IsActive());
  EXPECT_EQ(BossFired("isCrush"), 0);
  EXPECT_EQ(Fired(4, "isDeath"), 0);
  EXPECT_FALSE(boss->explosionRock->IsPlaying());
}

// ---- the reset when the level is rebuilt ---------------------------------------------------

TEST_F(BossTest, RebuildDuringTheJumpPutsTheBossBackWithFullHp) {
  Start();
  player->type = 4;
  boss->Attack();
  // One second of delay and three of flight take the boss off its place, which matters because
  // cycling it at rest resets nothing.
  world.Run(4 * kFramesPerSecond);
  // Costs 300 points: hp 1700, with the thresholds 1900, 1800 and 1700 reached.
  Hits(6);
  ASSERT_EQ(boss->brokenParts, 3);
  ASSERT_NE(bossObject->transform().localPosition(), Vec3(0, 0, 0));

  // The level builder cycles the boss's object.
  bossObject->SetActive(false);
  bossObject->SetActive(true);
  // A tween left running would carry the boss away again after the reset and end in a crush.
  EXPECT_FALSE(boss->jumpTween.IsActive());
  EXPECT_EQ(bossObject->transform().localPosition(), Vec3(0, 0, 0));
  EXPECT_EQ(boss->hp, 2000);
  EXPECT_EQ(boss->nextThreshold, 1900);
  EXPECT_EQ(boss->brokenParts, 0);
  EXPECT_FALSE(boss->defeated);
  EXPECT_EQ(boss->target, boss->targets[0]);
  for (GameObject* part : boss->parts) EXPECT_TRUE(part->activeSelf());
  EXPECT_EQ(bossAnimator->currentState(), "Idle");

  world.Run(10 * kFramesPerSecond);
  EXPECT_EQ(BossFired("isCrush"), 0) << "the killed jump never ends in a crush";
  EXPECT_EQ(Fired(4, "isDeath"), 0);
}

TEST_F(BossTest, RebuildAfterADefeatBringsTheBossBack) {
  Start();
  player->type = 4;
  boss->Attack();
  world.Run(2 * kFramesPerSecond);
  Hits(42);
  ASSERT_TRUE(boss->defeated);
  // 14 s after Attack no jump is running, so the reset cannot depend on a live tween. The defeat
  // has already switched the boss off, so enabling it is enough.
  world.Run(12 * kFramesPerSecond);  // the jump has ended meanwhile

  bossObject->SetActive(true);
  EXPECT_FALSE(boss->defeated);
  EXPECT_EQ(boss->hp, 2000);
  EXPECT_EQ(bossObject->transform().localPosition(), Vec3(0, 0, 0));
  for (GameObject* part : boss->parts) EXPECT_TRUE(part->activeSelf());
}

TEST_F(BossTest, CyclingTheBossAtRestChangesNothing) {
  Start();
  player->type = 4;
  // hp falls to 1850 and one part breaks, but the boss is neither defeated nor out of place, so
  // enabling it again must keep the damage.
  Hits(3);
  bossObject->SetActive(false);
  bossObject->SetActive(true);
  EXPECT_EQ(boss->hp, 1850);
  EXPECT_EQ(boss->brokenParts, 1);
}

}  // namespace
