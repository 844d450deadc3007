// The level builder and the track props, in the whole game scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scene/game_scene.h"
#include "build_config.h"
#include "combat/boss_manager.h"
#include "combat/fire_balls.h"
#include "flow/game_manager.h"
#include "flow/player_setting.h"
#include "level/build_level.h"
#include "level/enemy_manager.h"
#include "level/fuel_manager.h"
#include "level/gate_manager.h"
#include "level/obstacle_manager.h"
#include "level/stand_manager.h"
#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/physics.h"
#include "platform/pool.h"
#include "platform/save_store.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "player/player_controller.h"
#include "support/game_fixture.h"
#include "support/host_record.h"

namespace {

using platform::GameObject;
using platform::Vec3;

// Builds the JSON of one level. The goal is fixed at 30 and props goes between the brackets as it
// is, so the caller joins several props with commas and an empty string gives a level with no
// props.
std::string Level(const std::string& props, int distance = 60) {
  return "{\"distance\": " + std::to_string(distance) + ", \"goal\": 30, \"propList\": [" + props + "]}";
}
// Writes one entry of propList without a trailing comma. std::to_string prints a float with six
// decimals, so 0.9f goes in as 0.900000 and reads back as the same float that the tests compare
// with.
std::string P(int type, float x, float y, float z, int value) {
  return "{\"type\": " + std::to_string(type) + ", \"pos\": [" + std::to_string(x) + ", " + std::to_string(y) + ", " +
         std::to_string(z) + "], \"value\": " + std::to_string(value) + "}";
}

class LevelPropsTest : public GameTest {
 protected:
  // The index is the order of the Pool components on the container. In these tests it matches the
  // prop type: gates 30 to 33 come from pools 0 to 3, items 50 and 51 from pools 0 and 1,
  // obstacles 100, 101, 103 and 104 from pools 0, 1, 3 and 4.
  Pool& GatePool(int i) { return *gs().gateContainer->GetComponents<Pool>()[std::size_t(i)]; }
  Pool& ItemPool(int i) { return *gs().itemContainer->GetComponents<Pool>()[std::size_t(i)]; }
  Pool& ObstaclePool(int i) { return *gs().obstacleContainer->GetComponents<Pool>()[std::size_t(i)]; }
  // Lists the copies in use, in pool order, skipping empty handles. It asks activeSelf, not
  // activeInHierarchy, so a copy under a switched-off container still counts. The pointers do not
  // own the objects, and callers that take element 0 rely on the prop having been placed.
  static std::vector<GameObject*> Active(Pool& p) {
    std::vector<GameObject*> out;
    for (auto& h : p.pooledObjectList)
      if (GameObject* o = h.get(); o && o->activeSelf()) out.push_back(o);
    return out;
  }
  // Takes a ball out of the player's first fireball pool. Calls made while earlier balls are still
  // active have to give different balls, which the tests with several balls in flight rely on.
  platform::Collider& FireBall() {
    GameObject* ball = gs().player->fireBalls->pool(0).GetInstance();
    return *ball->GetComponent<platform::Collider>();
  }
  platform::Collider& PlayerCollider() { return *gs().player->GetComponent<platform::Collider>(); }
  // Returns the same first assistant on each call and switches it on again, because a prop that it
  // ran into has switched it off.
  platform::Collider& Assistant() {
    GameObject& a = gs().player->assist->GetChild(0)->gameObject();
    a.SetActive(true);
    return *a.GetComponent<platform::Collider>();
  }
  // The text sits two levels down, on the first child of the gate's first child, so a gate whose
  // children are reordered breaks this lookup.
  static std::string LabelOf(GameObject& gate) {
    return gate.transform().GetChild(0)->GetChild(0)->gameObject().GetComponent<platform::Text>()->text();
  }
};

// No frame is stepped here, so whatever is checked must have been placed by Start itself. The gate
// values are chosen around the limits of a byte to show how the level's number is narrowed.
TEST_F(LevelPropsTest, SceneStartPlacesEveryPropAtOnceWithGateNumbersFromTheLowByte) {
  Start(Level(P(12, 0, 0, 10, 5) + "," + P(30, 0.9f, 0, 14, 5) + "," + P(31, -0.9f, 0, 14, 300) + "," +
              P(32, 0.9f, 0, 24, 200) + "," + P(33, -0.9f, 0, 24, 256)));
  // Placed during the load itself: before the first frame has run.
  ASSERT_EQ(Active(GatePool(0)).size(), 1u);
  GameObject& up = *Active(GatePool(0))[0];
  EXPECT_EQ(up.transform().position(), Vec3(0.9f, 0, 14));
  EXPECT_EQ(LabelOf(up), "+5");
  GameObject& range = *Active(GatePool(1))[0];
  // Only the low byte of the level's number is kept: 300 - 256 = 44.
  EXPECT_EQ(range.GetComponent<GateManager>()->value, 44);
  EXPECT_EQ(LabelOf(range), "+44");
  GameObject& down = *Active(GatePool(2))[0];
  // The byte is signed, so 200 becomes 200 - 256 = -56.
  EXPECT_EQ(down.GetComponent<GateManager>()->value, -56);
  // A number of 0 leaves the gate's number and text as they were.
  GameObject& zero = *Active(GatePool(3))[0];
  // 256 has a low byte of 0, so it counts as a number of 0 although the level gives a nonzero one.
  EXPECT_EQ(zero.GetComponent<GateManager>()->value, 0);
  EXPECT_EQ(LabelOf(zero), "+0");
  // The stage stands at the level's distance, 60, and the boss's parent at the goal, 30, measured
  // from its own parent.
  EXPECT_EQ(gs().stage->position(), Vec3(0, 0, 60));
  EXPECT_EQ(gs().boss->transform().parent()->localPosition(), Vec3(0, 0, 30));
}

// The sign in front of the label belongs to the kind of gate, and the number is written behind it
// with its own sign. That is why -3 on an up gate reads "+-3".
TEST_F(LevelPropsTest, GateAndFuelLabels) {
  Start(Level(P(30, 0.9f, 0, 14, 5) + "," + P(32, -0.9f, 0, 14, 5) + "," + P(51, 0, 0, 20, 9)));
  GameObject& up = *Active(GatePool(0))[0];
  GameObject& down = *Active(GatePool(2))[0];
  EXPECT_EQ(LabelOf(up), "+5");
  EXPECT_EQ(LabelOf(down), "-5");
  up.GetComponent<GateManager>()->Display(-3);
  EXPECT_EQ(LabelOf(up), "+-3");
  // Display ignores 0: both the text and the value of the call before, -3, must still be there.
  up.GetComponent<GateManager>()->Display(0);
  EXPECT_EQ(LabelOf(up), "+-3");
  EXPECT_EQ(up.GetComponent<GateManager>()->value, -3);
  EXPECT_EQ(Active(ItemPool(1))[0]->GetComponent<FuelManager>()->disp->text(), "Lv9");
}

// A rebuild has two halves: LevelRestart frees the old props at once, and the new ones appear only
// when the frame ends. The two levels use different gates, so leftovers of the first cannot pass
// for props of the second.
TEST_F(LevelPropsTest, RebuildClearsThenPlacesAtTheEndOfTheFrame) {
  Start({Level(P(35, 0, 0, 14, 0) + "," + P(30, 0.9f, 0, 20, 5)), Level(P(31, 0.9f, 0, 20, 5))});
  // Type 35 is looked up as the scene's own gateTriple object and not in a gate pool, so its
  // clearing has to be checked apart from the pools.
  EXPECT_TRUE(gs().gateTriple->gameObject().activeSelf());
  EXPECT_EQ(gs().gateTriple->position(), Vec3(0, 0, 14));
  gs().gameManager->LevelComplete();  // saved level 1
  gs().gameManager->LevelRestart();
  // The containers were cycled: every copy is free until the end of the frame.
  EXPECT_TRUE(Active(GatePool(0)).empty());
  EXPECT_TRUE(Active(GatePool(1)).empty());
  EXPECT_FALSE(gs().gateTriple->gameObject().activeSelf());
  // One frame is enough to reach the placing, which now reads the second level.
  world().Step();
  EXPECT_EQ(Active(GatePool(1)).size(), 1u);
  EXPECT_TRUE(Active(GatePool(0)).empty());
  // The second level has no prop of type 35, so the triple gate must stay off after the placing
  // too.
  EXPECT_FALSE(gs().gateTriple->gameObject().activeSelf());
}

// The fuel is listed before the stand at the same x and z, 0.6 higher, and ends up as the stand's
// child. As a pooled object it has to return to its container on a rebuild, or it would stay tied
// to a stand that is itself reused.
TEST_F(LevelPropsTest, StandHoldsItsItemUntilTheNextRebuildGivesItBack) {
  Start(Level(P(51, 0, 0.6f, 20, 9) + "," + P(50, 0, 0, 20, 3)));
  GameObject& stand = *Active(ItemPool(0))[0];
  GameObject& fuel = *Active(ItemPool(1))[0];
  EXPECT_EQ(fuel.transform().parent(), &stand.transform());
  EXPECT_EQ(stand.GetComponent<StandManager>()->item.get(), &fuel);
  // While it is held the item's collider is off, so it takes no part in contacts until the stand
  // lets it go.
  EXPECT_FALSE(fuel.GetComponent<platform::SphereCollider>()->enabled());
  gs().gameManager->LevelRestart();
  // Checked before the next Step: the item is given back inside LevelRestart, not at the later
  // placing.
  EXPECT_EQ(fuel.transform().parent(), &gs().itemContainer->transform());
  world().Step();
  // Placed again as the item of a new stand.
  EXPECT_EQ(Active(ItemPool(1)).size(), 1u);
}

// The stand's number is its count of hits. With 3, the label goes 2, 1, 0 and the third hit
// switches the stand off.
TEST_F(LevelPropsTest, StandVanishesOnItsLastHitAndDropsItsItem) {
  Start(Level(P(51, 0, 0.6f, 20, 9) + "," + P(50, 0, 0, 20, 3)));
  world().Step();  // the new copies run their scene start
  GameObject& stand = *Active(ItemPool(0))[0];
  GameObject& fuel = *Active(ItemPool(1))[0];
  auto& manager = *stand.GetComponent<StandManager>();
  for (int hit = 1; hit <= 3; ++hit) {
    platform::Collider& ball = FireBall();
    manager.OnContact(ball);
    EXPECT_FALSE(ball.gameObject().activeSelf()) << "hit " << hit;
    EXPECT_EQ(manager.disp->text(), std::to_string(3 - hit));
  }
  EXPECT_FALSE(stand.activeSelf());
  // The item moves up to the stand's own parent before the check, so it is not hidden along with
  // the stand, and its collider is on again for the player.
  EXPECT_EQ(fuel.transform().parent(), stand.transform().parent());
  EXPECT_TRUE(fuel.GetComponent<platform::SphereCollider>()->enabled());
  EXPECT_TRUE(gs().gameManager->vanishStand[0]->IsPlaying());
  world().Run(19);  // 0.3 s and a frame
  // The item has dropped from its 0.6 on the stand to the ground. 0.3 s is 18 frames at 60 a
  // second, and the 19th leaves room for the end of the move.
  EXPECT_NEAR(fuel.transform().position().y, 0.0f, 1e-5f);
}

// Physics can report two contacts with the same stand in one step. The second arrives when the
// stand has already vanished and must change nothing: another subtraction would take the 16-bit
// count from 0 to 65535.
TEST_F(LevelPropsTest, TwoFireBallsInOneStepOnAStandOfOneHitItOnce) {
  Start(Level(P(52, 0, 0.6f, 20, 0) + "," + P(50, 0, 0, 20, 1)));
  world().Step();
  GameObject& stand = *Active(ItemPool(0))[0];
  platform::Collider& first = FireBall();
  platform::Collider& second = FireBall();
  // Both balls are put on the same spot inside the stand, so neither contact falls into a later
  // step.
  for (platform::Collider* ball : {&first, &second})
    ball->transform().SetPosition(stand.transform().position() + Vec3(0, 0.6f, 0));
  world().Step(0.02f);  // one fixed step: both overlaps are new in it
  EXPECT_FALSE(stand.activeSelf());
  EXPECT_EQ(stand.GetComponent<StandManager>()->def, 0);  // not hit again after it vanished
  // Adds up the playing effects; a second counted hit would show here as a second explosion.
  int explosions = 0;
  for (auto* e : gs().gameManager->explosion) explosions += e->IsPlaying();
  EXPECT_EQ(explosions, 1);
}

// The count is an unsigned 16-bit number and is lowered before it is compared with 0. Starting at
// 0, the first hit gives 65535, so the stand stays.
TEST_F(LevelPropsTest, StandCountOfZeroWrapsOnItsFirstHit) {
  Start(Level(P(52, 0, 0.6f, 20, 0) + "," + P(50, 0, 0, 20, 0)));
  world().Step();  // the new copies run their scene start
  GameObject& stand = *Active(ItemPool(0))[0];
  auto& manager = *stand.GetComponent<StandManager>();
  manager.OnContact(FireBall());
  EXPECT_EQ(manager.def, 65535);
  EXPECT_TRUE(stand.activeSelf());
}

// The same touch has two outcomes, chosen by the player's isGoal: before the goal it knocks the
// power level down, after it the level is completed.
TEST_F(LevelPropsTest, TouchingAStandCostsOneLevelBeforeTheGoalAndCompletesAfterIt) {
  Start(Level(P(52, 0, 0.6f, 20, 0) + "," + P(50, 0, 0, 20, 5)));
  world().Step();  // the new copies run their scene start
  PlayerController& player = *gs().player;
  player.LevelUp(24);  // Lv.25
  auto& stand = *Active(ItemPool(0))[0]->GetComponent<StandManager>();
  stand.OnContact(PlayerCollider());
  // The knock-back takes Lv.25 to 15. Starting at 25 leaves room to see the whole drop.
  EXPECT_EQ(player.powerLevel, 15);
  // The collider goes off with the touch, so staying in the stand does not cost a second time.
  EXPECT_FALSE(stand.GetComponent<platform::Collider>()->enabled());

  player.isGoal = true;
  const int before = gs().playerSetting->levelNum;
  // The contacts are called directly, so they arrive even though the first touch switched the
  // collider off. levelNum moves on by one with each of the two.
  stand.OnContact(PlayerCollider());
  stand.OnContact(PlayerCollider());
  EXPECT_TRUE(gs().completePanel->activeSelf());
  EXPECT_EQ(gs().playerSetting->levelNum, before + 2);
}

// Stand, spike and enemy share one rule for assistants: the assistant goes, the vanish effect
// plays, and the prop's own collider goes off.
TEST_F(LevelPropsTest, AnAssistantRunningIntoAPropIsRemovedWithTheVanishEffect) {
  Start(
      Level(P(52, 0, 0.6f, 20, 0) + "," + P(50, 0, 0, 20, 5) + "," + P(100, 1, 0, 30, 1) + "," + P(103, -1, 0, 30, 0)));
  world().Step();  // the new copies run their scene start
  // Held as Component pointers so that one loop can call each prop's own OnContact.
  std::vector<platform::Component*> props = {Active(ItemPool(0))[0]->GetComponent<StandManager>(),
                                             Active(ObstaclePool(0))[0]->GetComponent<ObstacleManager>(),
                                             Active(ObstaclePool(3))[0]->GetComponent<EnemyManager>()};
  for (platform::Component* prop : props) {
    platform::Collider& assistant = Assistant();
    // The three props share this effect. It is cleared and stopped in each round, otherwise one
    // still playing from the round before would satisfy the check below.
    gs().gameManager->vanishAssist->Clear();
    gs().gameManager->vanishAssist->Stop();
    prop->OnContact(assistant);
    EXPECT_FALSE(assistant.gameObject().activeSelf()) << prop->gameObject().name();
    EXPECT_TRUE(gs().gameManager->vanishAssist->IsPlaying()) << prop->gameObject().name();
    EXPECT_FALSE(prop->GetComponent<platform::Collider>()->enabled()) << prop->gameObject().name();
  }
}

// Which contacts count only while the other object is active differs by prop: a stand takes a
// touch of the character even from an inactive object but no inactive fireball; an obstacle
// retires any fireball but ignores an inactive character; an enemy ignores both when inactive.
TEST_F(LevelPropsTest, InactiveFireBallsAndCharactersCountByEachPropsOwnRule) {
  Start(
      Level(P(52, 0, 0.6f, 20, 0) + "," + P(50, 0, 0, 20, 5) + "," + P(100, 1, 0, 30, 1) + "," + P(103, -1, 0, 30, 0)));
  world().Step();  // the new copies run their scene start
  auto* stand = Active(ItemPool(0))[0]->GetComponent<StandManager>();
  auto* spike = Active(ObstaclePool(0))[0]->GetComponent<ObstacleManager>();
  auto* enemy = Active(ObstaclePool(3))[0]->GetComponent<EnemyManager>();
  // A stand-in of the character: tagged as it, but not the character itself.
  GameObject& inactivePlayer = world().scene().CreateObject("Player Double");
  // The props recognise the character by this tag, so the double counts as a touch without being
  // gs().player. The level that a touch costs is still the real player's.
  inactivePlayer.SetTag(tag::kPlayer);
  platform::Collider& playerDouble = inactivePlayer.AddComponent<platform::BoxCollider>();
  inactivePlayer.SetActive(false);
  struct Case {
    const char* name;
    platform::Component* prop;
    bool takesInactivePlayer;
  };
  for (const Case& c : {Case{"stand", stand, true}, Case{"spike", spike, false}, Case{"enemy", enemy, false}}) {
    SCOPED_TRACE(c.name);
    platform::Collider& ball = FireBall();
    ball.gameObject().SetActive(false);
    // Both numbers are taken before the contact, since the rounds share one stand and one player
    // and the values carry over from round to round.
    const std::uint16_t count = stand->def;
    const std::uint16_t level = gs().player->powerLevel;
    c.prop->OnContact(ball);
    EXPECT_FALSE(ball.gameObject().activeSelf());
    EXPECT_EQ(stand->def, count) << "an inactive fireball counted as a hit";
    EXPECT_EQ(gs().player->powerLevel, level) << "an inactive fireball knocked an enemy away";
    // The collider must still be on here, or the check after the double's touch could not tell
    // which contact switched it off.
    EXPECT_TRUE(c.prop->GetComponent<platform::Collider>()->enabled());

    // Raised first so that a knock-back has something to take and shows as a lower level.
    gs().player->LevelUp(20);
    const std::uint16_t before = gs().player->powerLevel;
    c.prop->OnContact(playerDouble);
    // The collider is off exactly when the prop took the touch, and the next line expects the
    // level to have dropped in the same cases.
    EXPECT_EQ(!c.prop->GetComponent<platform::Collider>()->enabled(), c.takesInactivePlayer);
    EXPECT_EQ(gs().player->powerLevel < before, c.takesInactivePlayer);
  }
}

// A value of 2 makes the spike slide to x 2 on the opposite side and return. One starts at 1 and
// goes to -2, the other starts at -1 and goes to 2, so both directions are covered.
TEST_F(LevelPropsTest, SlidingSpikeGoesToTheFarSideAndBack) {
  Start(Level(P(100, 1, 0, 30, 2) + "," + P(100, -1, 0, 40, 2)));
  std::vector<GameObject*> spikes = Active(ObstaclePool(0));
  ASSERT_EQ(spikes.size(), 2u);
  // maxXAfter starts below any x the spike reaches, so the first position after the turn replaces
  // it.
  float minX = 1, maxXAfter = -3;
  float minXOther = 1, maxXOther = -1;
  // 480 frames are 8 s, long enough for the way there and back.
  for (int f = 0; f < 60 * 8; ++f) {
    world().Step();
    const float x = spikes[0]->transform().position().x;
    minX = std::min(minX, x);
    // The maximum is collected only once the far side has been reached. Without this the start at
    // x 1 would already count as the return.
    if (minX < -1.99f) maxXAfter = std::max(maxXAfter, x);
    minXOther = std::min(minXOther, spikes[1]->transform().position().x);
    maxXOther = std::max(maxXOther, spikes[1]->transform().position().x);
  }
  EXPECT_NEAR(minX, -2.0f, 0.02f);
  EXPECT_GT(maxXAfter, 0.9f);  // and back
  EXPECT_NEAR(maxXOther, 2.0f, 0.02f);
  // The other spike must not pass its starting side; the small margin is for float rounding.
  EXPECT_GE(minXOther, -1.0001f);
}

// For obstacles the prop's value picks the movement. Values 0 and 7 leave the wall and the spike
// still, while the saw's 3 makes it turn, which proves that time did run for the others.
TEST_F(LevelPropsTest, MovementTypesZeroAndSevenStandStill) {
  Start(Level(P(104, 1, 0, 30, 0) + "," + P(100, -1, 0, 40, 7) + "," + P(101, 0, 0, 50, 3)));
  GameObject& wall = *Active(ObstaclePool(4))[0];
  GameObject& spike = *Active(ObstaclePool(0))[0];
  GameObject& saw = *Active(ObstaclePool(1))[0];
  world().Run(60);
  EXPECT_EQ(wall.transform().eulerAngles(), Vec3(0));
  EXPECT_EQ(spike.transform().eulerAngles(), Vec3(0));
  EXPECT_EQ(wall.transform().position().x, 1.0f);
  // A third of -360 is -120, which reads back as 240. The saw turns 2 degrees a frame, so the
  // tolerance allows for one frame.
  EXPECT_NEAR(saw.transform().eulerAngles().z, 240.0f, 2.0f);  // 1 s of a 3 s turn towards -360
}

// A fireball costs an obstacle nothing: the ball goes, while the saw keeps its collider and its
// turn. Only the player's touch, tested last, switches the collider off.
TEST_F(LevelPropsTest, FireBallVanishesOnAnObstacleThatKeepsSpinningAndItsCollider) {
  Start(Level(P(101, 0, 0, 30, 3)));
  world().Step();  // the new copies run their scene start
  auto& saw = *Active(ObstaclePool(1))[0]->GetComponent<ObstacleManager>();
  platform::Collider& ball = FireBall();
  saw.OnContact(ball);
  EXPECT_FALSE(ball.gameObject().activeSelf());
  EXPECT_TRUE(saw.GetComponent<platform::Collider>()->enabled());
  const float before = saw.transform().eulerAngles().z;
  world().Run(10);
  EXPECT_NE(saw.transform().eulerAngles().z, before);
  // The player running into it: one level lost, then its collider is off.
  gs().player->LevelUp(24);
  saw.OnContact(PlayerCollider());
  EXPECT_EQ(gs().player->powerLevel, 15);
  EXPECT_FALSE(saw.GetComponent<platform::Collider>()->enabled());
}

// Follows one pooled enemy through its hit, its delayed removal and its reuse. What the hit
// changes, namely the body, the collider and the animation, has to be undone when the pool hands
// it out again.
TEST_F(LevelPropsTest, EnemyHitFliesGivesOneLevelGoesAfterThreeSecondsAndStandsAgainWhenReused) {
  Start(Level(P(103, 0, 0, 30, 0)));
  world().Step();  // the new copies run their scene start
  GameObject& enemy = *Active(ObstaclePool(3))[0];
  auto& manager = *enemy.GetComponent<EnemyManager>();
  auto& body = *enemy.GetComponent<platform::Rigidbody>();
  manager.OnContact(FireBall());
  EXPECT_EQ(gs().player->powerLevel, 2);
  // A body that is not kinematic is moved by physics, which is what lets the enemy fly off; its
  // collider is off, so it hits nothing on the way.
  EXPECT_FALSE(body.isKinematic());
  EXPECT_FALSE(enemy.GetComponent<platform::Collider>()->enabled());
  const Vec3 start = enemy.transform().position();
  world().Run(60);
  EXPECT_GT(glm::length(enemy.transform().position() - start), 0.5f);
  EXPECT_EQ(enemy.GetComponent<platform::Animator>()->currentState(), "Hit");
  EXPECT_TRUE(enemy.activeSelf());
  // With the 60 frames before, this makes 181: the 3 s and one frame more.
  world().Run(121);
  EXPECT_FALSE(enemy.activeSelf());
  // Still 2, so the removal gives no further level.
  EXPECT_EQ(gs().player->powerLevel, 2);

  gs().gameManager->LevelRestart();
  world().Step();
  ASSERT_EQ(Active(ObstaclePool(3)).size(), 1u);
  // It must be the very same object, or the checks below would look at a fresh copy and say
  // nothing about the reset.
  EXPECT_EQ(Active(ObstaclePool(3))[0], &enemy);
  EXPECT_TRUE(body.isKinematic());
  EXPECT_TRUE(enemy.GetComponent<platform::Collider>()->enabled());
  EXPECT_EQ(enemy.GetComponent<platform::Animator>()->currentState(), "Idle") << "the reused enemy still shows its hit";
}

// Pooled props are reused while tweens and delayed calls of the old level may still be waiting.
// The rebuild has to stop those as well as reset the state, or they would act on the new level's
// props.
TEST_F(LevelPropsTest, ARebuildMidPlayResetsEveryPropAndRetiresEveryFireBallInFlight) {
  // The same props twice, except that the spike slides in the first level and stands in the second.
  const std::string props = P(52, 0, 0.6f, 20, 0) + "," + P(50, 0, 0, 20, 5) + "," + P(103, 0, 0, 40, 0) + ",";
  Start({Level(props + P(100, 1, 0, 30, 2)), Level(props + P(100, 1, 0, 30, 0))});
  world().Step();  // the new copies run their scene start
  // Both levels hold the same props, so this count must come back after the rebuild. A collider
  // left off, or a fireball still taking part, would change it.
  const int collidersAtStart = world().physics().collidersTakingPart();
  GameObject& stand = *Active(ItemPool(0))[0];
  GameObject& spike = *Active(ObstaclePool(0))[0];
  GameObject& enemy = *Active(ObstaclePool(3))[0];

  // Run into the stand and the spike, knock the enemy away, and leave fireballs in flight.
  stand.GetComponent<StandManager>()->OnContact(PlayerCollider());
  spike.GetComponent<ObstacleManager>()->OnContact(PlayerCollider());
  enemy.GetComponent<EnemyManager>()->OnContact(FireBall());
  std::vector<GameObject*> balls;
  // Taken after the enemy's ball, so these three are still flying when the rebuild comes.
  for (int i = 0; i < 3; ++i) balls.push_back(&FireBall().gameObject());
  world().Run(60);  // 1 s: the enemy's removal is still pending
  ASSERT_TRUE(enemy.activeSelf());

  gs().gameManager->LevelComplete();
  gs().gameManager->LevelRestart();
  world().Step();
  // The same copies are handed out again, which is the case where leftovers of the last level
  // could reach them.
  ASSERT_EQ(Active(ItemPool(0)), std::vector<GameObject*>{&stand});
  ASSERT_EQ(Active(ObstaclePool(0)), std::vector<GameObject*>{&spike});
  ASSERT_EQ(Active(ObstaclePool(3)), std::vector<GameObject*>{&enemy});
  EXPECT_TRUE(stand.GetComponent<platform::Collider>()->enabled());
  EXPECT_TRUE(spike.GetComponent<platform::Collider>()->enabled());
  EXPECT_TRUE(enemy.GetComponent<platform::Collider>()->enabled());
  EXPECT_TRUE(enemy.GetComponent<platform::Rigidbody>()->isKinematic());
  std::vector<Vec3> ballsAt;
  for (GameObject* b : balls) {
    EXPECT_FALSE(b->activeInHierarchy());
    // Remembered after the rebuild: a retired ball that moves from here on still has something
    // driving it.
    ballsAt.push_back(b->transform().position());
  }
  EXPECT_EQ(world().physics().collidersTakingPart(), collidersAtStart);

  // About 2 s of the enemy's 3 s were left at the rebuild, so 4 s go well past the old call.
  world().Run(60 * 4);  // past the old removal call and through any slide
  EXPECT_TRUE(enemy.activeSelf()) << "the removal call of the last level took the enemy away";
  EXPECT_EQ(enemy.transform().position(), Vec3(0, 0, 40));
  EXPECT_EQ(spike.transform().position(), Vec3(1, 0, 30)) << "the last level's slide goes on";
  for (std::size_t i = 0; i < balls.size(); ++i)
    EXPECT_EQ(balls[i]->transform().position(), ballsAt[i]) << "ball " << i;
}

// Three balls in one place would make three pairs if they could meet one another. The count is
// compared with the one before, as the scene may have overlaps of its own.
TEST_F(LevelPropsTest, FireBallsNeverMakeAPairWithOneAnother) {
  Start(Level(""));
  world().Step();
  const int pairsBefore = world().physics().overlappingPairs();
  // Three fireballs in one place, far from everything else.
  for (int i = 0; i < 3; ++i) {
    platform::Collider& ball = FireBall();
    ball.transform().SetPosition(Vec3(0, 20, 0));
  }
  // Steps physics alone, so no frame of game code moves the balls apart first.
  world().physics().Simulate(0.02f);
  EXPECT_EQ(world().physics().overlappingPairs(), pairsBefore);
}

// The host record counts requests since the start, so each check expects the running total and not
// the number of its own step.
TEST_F(LevelPropsTest, AKnockBackAndTheBossDefeatVibrateUnlessTheSoundIsOff) {
  Start(Level(""));
  world().Step();
  const platform::RecordingHost& host = HostRecord(world());
  gs().playerSetting->isMute = true;
  gs().player->LevelDown();
  EXPECT_EQ(host.vibrationRequests, 0) << "the sound switch turns vibration off too";
  gs().playerSetting->isMute = false;
  gs().player->LevelDown();
  EXPECT_EQ(host.vibrationRequests, 1);
  EXPECT_EQ(host.lastVibrationMs, GameManager::kKnockBackVibration);
  // With hp already below 0, a single fireball is enough to bring about the defeat.
  gs().boss->hp = -1;
  gs().boss->OnContact(FireBall());
  EXPECT_TRUE(gs().boss->defeated);
  EXPECT_EQ(host.vibrationRequests, 2);
  EXPECT_EQ(host.lastVibrationMs, GameManager::kBossDefeatVibration);
}

// The lookup takes the saved number modulo the size of the list: 35 % 30 = 5. The gate is in that
// level alone, so finding it proves which one was built.
TEST_F(LevelPropsTest, ASavedLevelBeyondTheListWrapsToALevelInIt) {
  // Level 5 of 30 alone holds a gate; level 35 lays it out. (A scene's value here: a saved level
  // past the last is refused as damage before it reaches the builder.)
  std::vector<std::string> levels(30, Level(""));
  levels[5] = Level(P(30, 0.9f, 0, 14, 5));
  // The callback sets the number early enough for the first build to read it.
  Start(levels, 7, [this] { gs().playerSetting->levelNum = 35; });
  // Only the lookup wraps; the saved number stays 35.
  EXPECT_EQ(gs().playerSetting->levelNum, 35);
  EXPECT_EQ(Active(GatePool(0)).size(), 1u);
}

// The second gate of type 30 finds its pool of one used up and is left out. The gate of type 31
// comes after it in the list, so its presence shows that the building went on.
TEST_F(LevelPropsTest, AnExhaustedPoolSkipsOnlyThatProp) {
  // The shipped scene's pools are larger; a pool of one shows the fault.
  Start(Level(P(30, 0.9f, 0, 14, 5) + "," + P(30, -0.9f, 0, 20, 5) + "," + P(31, 0.9f, 0, 26, 5)), 7,
        [this] { GatePool(0).maxCount = 1; });
  EXPECT_EQ(Active(GatePool(0)).size(), 1u);
  EXPECT_EQ(Active(GatePool(1)).size(), 1u);
  // The pool counts the request that it could not serve.
  EXPECT_EQ(GatePool(0).emptyHandOuts, 1);
}

}  // namespace

namespace {

// 0 and negative numbers count as one digit; the minus sign and the digits of -5 are not looked at
// beyond that.
TEST(BuildLevelDigit, CountsDecimalDigitsWithOneForZeroAndBelow) {
  // The last case is the largest 32-bit number. Its ten digits catch a count that compares with
  // growing powers of ten, since the next power no longer fits in 32 bits.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 1},  {9, 1},     {10, 2},
                                                         {-5, 1}, {99999, 5}, {2147483647, 10}};
  for (auto [n, digits] : cases) EXPECT_EQ(BuildLevel::Digit(n), digits) << n;
}

}  // namespace
