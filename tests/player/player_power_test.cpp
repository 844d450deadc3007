// The player's power level, forms and shot parameters, and what gates, fuel and coins do.
#include <gtest/gtest.h>

#include <algorithm>

#include "combat/ball_manager.h"
#include "flow/player_setting.h"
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
using platform::Vec2;
using platform::Vec3;

class PlayerPowerTest : public PlayerTest {
 protected:
  void SetUp() override {
    Start();
    player->StartPlayer();
  }
  void Shot(float rate, float speed, float dis) {
    player->fireRate = rate;
    player->fireSpeed = speed;
    player->fireDis = dis;
  }
  // The label's tallest y scale over the next 0.2 s; it ends back at (1, 1, 1).
  float MaxLabelHeight() {
    float most = 0;
    for (int i = 0; i < 12; ++i) {
      Idle();
      most = std::max(most, lvNum->transform().localScale().y);
    }
    EXPECT_NEAR(glm::distance(lvNum->transform().localScale(), Vec3(1, 1, 1)), 0.0f, 1e-4f);
    return most;
  }
  // Hands out n fireballs of pool i, as a volley would, with the given speed and range.
  std::vector<BallManager*> InFlight(int pool, int n, float speed, float dis) {
    std::vector<BallManager*> out;
    for (int k = 0; k < n; ++k) {
      auto* b = pools[pool]->GetInstance()->GetComponent<BallManager>();
      b->speed = speed;
      b->dis = dis;
      out.push_back(b);
    }
    return out;
  }
};

TEST_F(PlayerPowerTest, FuelOfNineFromLevelOneReachesFormOne) {
  GameObject& fuel = Fuel(9);
  Touch(fuel);
  EXPECT_FALSE(fuel.activeSelf());
  EXPECT_EQ(player->powerLevel, 10);
  EXPECT_EQ(lvNum->text(), "Lv.10");
  EXPECT_EQ(player->type, 1);
  EXPECT_EQ(lvRect->anchoredPosition, Vec2(0, 40));
  EXPECT_FLOAT_EQ(player->fireRate, 0.25f);
  EXPECT_FLOAT_EQ(player->fireSpeed, 6.0f);
  EXPECT_FLOAT_EQ(player->fireDis, 6.0f);
  // The model swap, with the new model spinning in at the character's place.
  EXPECT_EQ(models[1]->transform().parent(), &playerObject->transform());
  EXPECT_EQ(models[1]->transform().localPosition(), Vec3(0, 0, 0));
  EXPECT_EQ(models[0]->transform().parent(), avatar);
  EXPECT_EQ(models[1]->currentState(), "Spin");
  // The level-up effect plays on the character and is parked again 1 s later.
  EXPECT_EQ(fxLvUp->transform().parent(), &playerObject->transform());
  EXPECT_TRUE(fxLvUp->IsPlaying());
  // One frame later the new model idles (the pointer is up) and waits for the next run.
  Idle();
  EXPECT_EQ(models[1]->currentState(), "Idle");
  EXPECT_FALSE(player->isRunning);
  Wait(1.1f);
  EXPECT_EQ(fxLvUp->transform().parent(), fx);
  // The spin and the punch end where they began.
  EXPECT_NEAR(glm::distance(models[1]->transform().localScale(), Vec3(1, 1, 1)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::angle(models[1]->transform().localRotation()), 0.0f, 1e-3f);
}

TEST_F(PlayerPowerTest, FormChangeWhileHeldRestartsTheRunOnTheNewModel) {
  Press();
  Hold(540, 500, 3);
  ASSERT_EQ(Fired(0, "isRun"), 1);
  player->LevelUp(9);
  Hold(540, 500, 1);  // the routine idles the new model in this frame
  Hold(540, 500, 1);  // and the next held frame starts its run
  EXPECT_EQ(Fired(1, "isRun"), 1);
  EXPECT_TRUE(player->isRunning);
}

TEST_F(PlayerPowerTest, LevelDownLosesTenButNeverGoesBelowOne) {
  struct Case {
    std::uint16_t from, to;
    std::uint8_t formFrom, formTo;
  };
  for (const Case& c : {Case{10, 1, 1, 0}, Case{5, 1, 0, 0}, Case{35, 25, 2, 1}, Case{11, 1, 1, 0}}) {
    SCOPED_TRACE(c.from);
    SetForm(c.formFrom, c.from);
    Shot(0.3f, 5, 5);
    player->LevelDown();
    EXPECT_EQ(player->powerLevel, c.to);
    EXPECT_EQ(player->type, c.formTo);
    if (c.formTo < c.formFrom) {
      // The downgrade's one step.
      EXPECT_FLOAT_EQ(player->fireRate, 0.35f);
      EXPECT_FLOAT_EQ(player->fireSpeed, 4.0f);
      EXPECT_FLOAT_EQ(player->fireDis, 4.0f);
      EXPECT_EQ(models[c.formTo]->transform().parent(), &playerObject->transform());
    } else {
      EXPECT_FLOAT_EQ(player->fireRate, 0.3f);
    }
    Wait(1.1f);
  }
}

TEST_F(PlayerPowerTest, LevelDownKnocksBackForOneSecond) {
  player->powerLevel = 20;
  player->type = 1;
  SetForm(1, 20);
  const float z0 = stage->position().z;
  player->LevelDown();
  EXPECT_TRUE(player->isKnockedBack);
  Wait(0.5f);
  EXPECT_NEAR(stage->position().z, z0 + 0.5f, 1e-3f);
  EXPECT_TRUE(player->isKnockedBack);
  EXPECT_GT(lvDown->alpha, 0.9f);
  Wait(0.55f);
  EXPECT_FALSE(player->isKnockedBack);
  EXPECT_NEAR(stage->position().z, z0, 1e-4f);
  EXPECT_NEAR(lvDown->alpha, 0.0f, 1e-4f);
  // The indicator lands aside, then goes back to its place.
  Wait(1.0f);
  EXPECT_EQ(lvDown->transform().localPosition(), Vec3(0, 0, 0));
}

TEST_F(PlayerPowerTest, FormGatesMoveToTheNextFormThreshold) {
  struct Case {
    GateType type;
    std::uint16_t from, to;
    std::uint8_t formFrom, formTo;
  };
  constexpr GateType kUp = GateType::kFormUp, kDown = GateType::kFormDown;
  for (const Case& c : {Case{kUp, 12, 30, 1, 2}, Case{kUp, 130, 230, 4, 4}, Case{kUp, 5, 10, 0, 1},
                        Case{kDown, 12, 9, 1, 0}, Case{kDown, 5, 1, 0, 0}, Case{kDown, 100, 99, 4, 3}}) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " at " << c.from);
    SetForm(c.formFrom, c.from);
    GameObject& gate = Gate(c.type, 0);
    Touch(gate);
    EXPECT_EQ(player->powerLevel, c.to);
    EXPECT_EQ(player->type, c.formTo);
    EXPECT_EQ(lvNum->text(), "Lv." + std::to_string(c.to));
    // Form gates stay visible after the character passed them.
    EXPECT_TRUE(gate.activeSelf());
  }
}

TEST_F(PlayerPowerTest, RateGateClampsAndRetunesFireballsInFlight) {
  for (bool triple : {false, true}) {
    SCOPED_TRACE(triple);
    player->isTriple = triple;
    Shot(0.05f, 9.5f, 5);
    std::vector<std::vector<BallManager*>> flying;
    for (int p = 0; p < 3; ++p) flying.push_back(InFlight(p, 2, 9.5f, 5));
    // A free copy is left alone; launching corrects it.
    BallManager* free = InFlight(0, 1, 3.0f, 5)[0];
    free->gameObject().SetActive(false);

    GameObject& gate = Gate(GateType::kRateUp, 10);
    Touch(gate);
    EXPECT_FALSE(gate.activeSelf());
    EXPECT_FLOAT_EQ(player->fireRate, 0.01f);
    EXPECT_FLOAT_EQ(player->fireSpeed, 10.0f);
    for (int p = 0; p < 3; ++p)
      for (BallManager* b : flying[std::size_t(p)]) {
        EXPECT_FLOAT_EQ(b->speed, (p == 0 || triple) ? 10.0f : 9.5f) << "pool " << p;
        EXPECT_FLOAT_EQ(b->dis, 5.0f);
      }
    EXPECT_FLOAT_EQ(free->speed, 3.0f);
    for (int p = 0; p < 3; ++p)
      for (GameObject* o : ActiveBalls(p)) o->SetActive(false);
  }
}

TEST_F(PlayerPowerTest, ValueGatesStepTowardsTheirBoundOnly) {
  struct Case {
    GateType type;
    std::int8_t v;
    float rate, speed, dis;     // before
    float rate2, speed2, dis2;  // after
  };
  const Case cases[] = {
      {GateType::kRateUp, 5, 0.3f, 5, 5, 0.25f, 5.5f, 5},
      {GateType::kRateUp, 5, 0.01f, 10, 5, 0.01f, 10, 5},  // both at their bound
      {GateType::kRangeUp, 3, 0.3f, 5, 5, 0.3f, 5, 8},
      {GateType::kRangeUp, 3, 0.3f, 5, 9, 0.3f, 5, 10},
      {GateType::kRateDown, 20, 0.3f, 5, 5, 0.5f, 3, 5},
      {GateType::kRateDown, 20, 1.45f, 2.5f, 5, 1.5f, 2, 5},
      {GateType::kRangeDown, 4, 0.3f, 5, 5, 0.3f, 5, 3},
      {GateType::kRangeDown, 1, 0.3f, 5, 3, 0.3f, 5, 3},
      // Past the bound already: the step moving away from it still applies.
      {GateType::kRateDown, 10, 0.005f, 12, 5, 0.105f, 11, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " v " << int(c.v) << " rate " << c.rate);
    Shot(c.rate, c.speed, c.dis);
    Touch(Gate(c.type, c.v));
    EXPECT_NEAR(player->fireRate, c.rate2, 1e-6f);
    EXPECT_NEAR(player->fireSpeed, c.speed2, 1e-5f);
    EXPECT_NEAR(player->fireDis, c.dis2, 1e-5f);
  }
}

TEST_F(PlayerPowerTest, RangeGateAtItsBoundStillRetunesFireballs) {
  Shot(0.3f, 5, 10);
  std::vector<BallManager*> flying = InFlight(0, 3, 5, 7);
  Touch(Gate(GateType::kRangeUp, 4));
  EXPECT_FLOAT_EQ(player->fireDis, 10.0f);
  for (BallManager* b : flying) {
    EXPECT_FLOAT_EQ(b->dis, 10.0f);
    EXPECT_FLOAT_EQ(b->speed, 5.0f);
  }
}

TEST_F(PlayerPowerTest, AssistantGatesShowSlotZeroThenOneThenNothing) {
  Touch(Gate(GateType::kAssist, 0));
  EXPECT_TRUE(assist->GetChild(0)->gameObject().activeSelf());
  EXPECT_FALSE(assist->GetChild(1)->gameObject().activeSelf());
  Touch(Gate(GateType::kAssist, 0));
  EXPECT_TRUE(assist->GetChild(1)->gameObject().activeSelf());
  GameObject& third = Gate(GateType::kAssist, 0);
  Touch(third);
  EXPECT_TRUE(assist->GetChild(0)->gameObject().activeSelf());
  EXPECT_TRUE(assist->GetChild(1)->gameObject().activeSelf());
  EXPECT_FALSE(third.activeSelf());
  EXPECT_EQ(player->powerLevel, 1);
}

TEST_F(PlayerPowerTest, TripleGateAndUnknownGate) {
  Touch(Gate(GateType::kTriple, 0));
  EXPECT_TRUE(player->isTriple);
  Shot(0.3f, 5, 5);
  GameObject& unknown = Gate(GateType(8), 50);
  Touch(unknown);
  EXPECT_TRUE(unknown.activeSelf());
  EXPECT_FLOAT_EQ(player->fireRate, 0.3f);
  EXPECT_FLOAT_EQ(player->fireDis, 5.0f);
  EXPECT_EQ(player->powerLevel, 1);
}

TEST_F(PlayerPowerTest, CoinGroupGivesTenPerChild) {
  setting->coin = 100;
  GameObject& coins = Coins(3);
  Touch(coins);
  EXPECT_FALSE(coins.activeSelf());
  Wait(1.2f);  // the counter runs up to the new total
  EXPECT_EQ(coinLabel->text(), "130");
}

TEST_F(PlayerPowerTest, InactivePickupsAreIgnored) {
  coinLabel->SetText("unchanged");
  GameObject& fuel = Fuel(20);
  GameObject& coins = Coins(2);
  GameObject& gate = Gate(GateType::kTriple, 0);
  for (GameObject* o : {&fuel, &coins, &gate}) {
    o->SetActive(false);
    Touch(*o);
  }
  Wait(1.2f);
  EXPECT_EQ(player->powerLevel, 1);
  EXPECT_EQ(coinLabel->text(), "unchanged");
  EXPECT_FALSE(player->isTriple);
}

TEST_F(PlayerPowerTest, SkippingFormsRunsTheUpgradeOnce) {
  Touch(Fuel(54));  // 1 -> 55: form 0 to form 3
  EXPECT_EQ(player->type, 3);
  EXPECT_EQ(lvRect->anchoredPosition, Vec2(0, 80));
  EXPECT_FLOAT_EQ(player->fireRate, 0.25f);
  EXPECT_FLOAT_EQ(player->fireSpeed, 6.0f);
  EXPECT_FLOAT_EQ(player->fireDis, 6.0f);
  EXPECT_EQ(models[3]->transform().parent(), &playerObject->transform());
  EXPECT_EQ(models[0]->transform().parent(), avatar);
  for (int f : {1, 2}) EXPECT_EQ(models[f]->transform().parent(), avatar);
}

TEST_F(PlayerPowerTest, FuelWithinTheFormPunchesTheLabelOnly) {
  Touch(Fuel(3));
  EXPECT_EQ(player->powerLevel, 4);
  EXPECT_EQ(lvNum->text(), "Lv.4");
  EXPECT_EQ(player->type, 0);
  EXPECT_FLOAT_EQ(player->fireRate, 0.3f);
  EXPECT_EQ(models[0]->transform().parent(), &playerObject->transform());
  EXPECT_GT(MaxLabelHeight(), 1.5f);
  EXPECT_NEAR(glm::distance(lvNum->transform().localScale(), Vec3(1, 1, 1)), 0.0f, 1e-4f);
  // A fuel of 0 changes nothing but still punches.
  Touch(Fuel(0));
  EXPECT_EQ(player->powerLevel, 4);
  EXPECT_GT(MaxLabelHeight(), 1.5f);
}

TEST_F(PlayerPowerTest, UpgradeBurstsAndSwingsTheNewFlameTowards500) {
  const int before = flames[1]->particleCount();
  player->LevelUp(9);
  EXPECT_EQ(flames[1]->particleCount(), before + 10);  // a burst of the current rate
  Wait(0.5f);
  EXPECT_NEAR(flames[1]->emissionRate, 500.0f, 5.0f);
  EXPECT_NEAR(innerFlames[1]->emissionRate, 500.0f, 5.0f);
  Wait(0.55f);
  EXPECT_NEAR(flames[1]->emissionRate, 10.0f, 1e-3f);
  // A downgrade swings towards 0.
  player->LevelDown();
  Wait(0.5f);
  EXPECT_NEAR(flames[0]->emissionRate, 0.0f, 0.5f);
}

TEST_F(PlayerPowerTest, LevelWrapsModuloSixteenBits) {
  player->powerLevel = 65530;
  player->type = 4;
  SetForm(4, 65530);
  player->LevelUp(10);
  EXPECT_EQ(player->powerLevel, 4);
  EXPECT_EQ(player->type, 0);
}

}  // namespace

// Through the physics service: the run carries pickups on the track into the character's trigger.
class PlayerPickupContactTest : public PlayerPowerTest {
 protected:
  GameObject& OnTrack(GameObject& prop, float z) {
    prop.transform().SetParent(stage, false);
    prop.transform().SetLocalPosition(Vec3(0, 0.5f, z));
    return prop;
  }
};

TEST_F(PlayerPickupContactTest, TheRunCarriesPickupsIntoTheTriggerOnce) {
  const float z = 2.0f - stage->position().z;  // 2 units ahead of the character
  GameObject& fuel = OnTrack(Fuel(5), z);
  GameObject& formGate = OnTrack(Gate(GateType::kFormUp, 0), z + 2.0f);
  Press();
  Hold(540, 500, 80);  // 4 units of track
  EXPECT_FALSE(fuel.activeSelf());
  EXPECT_EQ(player->powerLevel, 10);  // 1 + 5, then the form gate's step to 10
  EXPECT_EQ(player->type, 1);
  // The form gate stays where it is and acts only on entering.
  Hold(540, 500, 20);
  EXPECT_TRUE(formGate.activeSelf());
  EXPECT_EQ(player->powerLevel, 10);
}
