// GameManager: the life of a level (title, start, result, reset), the shared effect sets and the
// coin counter.
#include "flow/game_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scene/game_scene.h"
#include "platform/ui.h"
#include "player/player_controller.h"
#include "support/flow_scene.h"
#include "support/host_record.h"

namespace {

using flow_test::FlowScene;
using flow_test::OptionsFor;
using flow_test::ReadProgression;
using flow_test::TempSaveFolder;

enum class Result { Complete, Fail };
enum class Next { Restart, Skip };

// The level end advances the saved level by one whether it was won or lost, and a skip adds one
// more. Starting at 4, a failure followed by a restart lays out 5, and a failure followed by a
// skip lays out 6.
struct LevelCase {
  std::uint16_t start;
  Result result;
  Next next;
  int laidOutNext;
};

class LevelEndTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelEndTest, TheResetLaysOutTheLevelSavedAtThatMoment) {
  const LevelCase c = GetParam();
  TempSaveFolder folder;
  FlowScene s(folder, c.start);
  s.world->Load();
  s.world->Step();
  ASSERT_EQ(s.LaidOut(), std::vector<int>{c.start});

  s.gm->TapToStart();
  s.WatchPlayerReset();
  if (c.result == Result::Complete) {
    s.gm->LevelComplete();
    EXPECT_TRUE(s.complete->activeSelf());
  } else {
    s.gm->LevelFail();
    EXPECT_TRUE(s.fail->activeSelf());
  }
  // The level end is final at once: the saved level has advanced.
  EXPECT_EQ(s.setting->levelNum, c.start + 1);
  // Restart lays out the level that is already saved; skip advances the saved level again before
  // the reset.
  if (c.next == Next::Restart) {
    s.gm->LevelRestart();
  } else {
    s.gm->LevelSkip();
  }
  s.world->Step();  // the rebuild places its props at the end of the frame
  EXPECT_EQ(s.LaidOut(), (std::vector<int>{c.start, c.laidOutNext}));
  EXPECT_EQ(s.playerResets, 1);
  EXPECT_FALSE(s.player->isControl) << "the reset leaves the player waiting for a tap";
  EXPECT_FALSE(s.complete->activeSelf());
  EXPECT_FALSE(s.fail->activeSelf());
  EXPECT_TRUE(s.title->enabled());
}

INSTANTIATE_TEST_SUITE_P(Flow, LevelEndTest,
                         ::testing::Values(LevelCase{0, Result::Complete, Next::Restart, 1},
                                           LevelCase{4, Result::Fail, Next::Restart, 5},
                                           LevelCase{4, Result::Fail, Next::Skip, 6}),
                         [](const auto& info) {
                           // Builds names such as Fail4Skip. Test names must be unique and free of
                           // punctuation, so the parts are simply joined.
                           const LevelCase& c = info.param;
                           return (c.result == Result::Complete ? std::string("Complete") : std::string("Fail")) +
                                  std::to_string(c.start) + (c.next == Next::Restart ? "Restart" : "Skip");
                         });

TEST(GameManagerTest, ResetRunsItsStepsInOrder) {
  TempSaveFolder folder;
  FlowScene s(folder, 2);
  std::vector<std::string> log;
  s.world->Load();
  s.world->Step();
  s.gm->TapToStart();
  s.explosion[0]->Play();
  s.world->Step();
  // Without live particles here, the later check that the effects were cleared would prove
  // nothing.
  ASSERT_GT(s.explosion[0]->particleCount(), 0);
  s.gm->LevelComplete();
  // Shown by hand, because only a panel that is showing can report being hidden. The fail panel
  // stays off, so its entry must be missing from the log.
  s.skip->SetActive(true);
  s.WatchPlayerReset();
  // A baseline, because requests may already have been made before the reset; only the difference
  // counts.
  const int releasesBefore = HostRecord(*s.world).releaseRequests;

  // The title is switched on between the player's reset and the panels.
  s.onPlayerReset = [&] {
    // The text records the title's state at this very moment: a plain "player" means the title was
    // still off when the player was reset.
    log.push_back(s.title->enabled() ? "player, title on" : "player");
    EXPECT_EQ(HostRecord(*s.world).releaseRequests, releasesBefore + 1) << "resources are released first";
  };
  s.ProbeOf(s.complete).onHidden = [&] {
    log.push_back(s.title->enabled() ? "title, complete hidden" : "complete hidden");
    EXPECT_EQ(s.explosion[0]->particleCount(), 0) << "effects are cleared before the panels go";
  };
  s.ProbeOf(s.fail).onHidden = [&] { log.push_back("fail hidden"); };
  s.ProbeOf(s.skip).onHidden = [&] { log.push_back("skip hidden"); };
  // Logs the saved level as the build sees it: 2 at the start plus one for the completion gives
  // "build 3".
  s.onBuildStarted = [&] { log.push_back("build " + std::to_string(s.setting->levelNum)); };

  // The hooks run inside this call, so the log is complete without another step.
  s.gm->LevelRestart();
  EXPECT_EQ(log, (std::vector<std::string>{"player", "title, complete hidden", "skip hidden", "build 3"}));
  EXPECT_EQ(HostRecord(*s.world).releaseRequests, releasesBefore + 1);
}

TEST(GameManagerTest, WithBothPanelsShownTheResetHidesOnlyComplete) {
  TempSaveFolder folder;
  FlowScene s(folder);
  s.world->Load();
  // Both panels are switched on by hand. The reset looks at the complete panel first and turns to
  // the fail panel only when complete is not showing.
  s.complete->SetActive(true);
  s.fail->SetActive(true);
  s.gm->LevelRestart();
  EXPECT_FALSE(s.complete->activeSelf());
  EXPECT_TRUE(s.fail->activeSelf());
}

TEST(GameManagerTest, SkipHidesTheSkipControlAndAdvancesOnceMore) {
  TempSaveFolder folder;
  FlowScene s(folder, 7);
  s.world->Load();
  s.skip->SetActive(true);
  // No result came before this, so the skip alone moves the saved level, from 7 to 8. After a
  // completed or failed level it would be the second advance.
  s.gm->LevelSkip();
  EXPECT_FALSE(s.skip->activeSelf());
  EXPECT_EQ(s.setting->levelNum, 8);
  s.world->Step();
  EXPECT_EQ(s.LaidOut(), (std::vector<int>{7, 8}));
}

TEST(GameManagerTest, TapToStartPausesTheHintAndTheResetRestartsItFromTheFirstStep) {
  TempSaveFolder folder;
  FlowScene s(folder);
  s.finger->anchoredPosition.x = 0;
  s.world->Load();
  // Half a second, well inside the first step of 1.2 s, so the hand is on its way but has not
  // reached 230.
  s.world->Run(30);
  const float swung = s.finger->anchoredPosition.x;
  EXPECT_GT(swung, 50.0f) << "the hand swings towards 230 first";
  EXPECT_LT(swung, 230.0f);

  s.gm->TapToStart();
  EXPECT_FALSE(s.title->enabled());
  EXPECT_TRUE(s.player->isControl);
  // A full second, enough for a hint that was still running to move visibly.
  s.world->Run(60);
  EXPECT_FLOAT_EQ(s.finger->anchoredPosition.x, swung) << "paused where it was";

  s.gm->LevelRestart();
  s.world->Step();
  EXPECT_LT(s.finger->anchoredPosition.x, 20.0f) << "back at the first step's start";
  // With the single step above this makes 72 frames, the whole 1.2 s of the first step. Each later
  // run of 72 frames covers one more step.
  s.world->Run(71);  // 1.2 s: the first step ends at 230
  EXPECT_NEAR(s.finger->anchoredPosition.x, 230.0f, 1.0f);
  s.world->Run(72);  // then to -230
  EXPECT_NEAR(s.finger->anchoredPosition.x, -230.0f, 1.0f);
  s.world->Run(72);  // and the loop starts again from the first step
  EXPECT_NEAR(s.finger->anchoredPosition.x, 230.0f, 5.0f);
}

TEST(GameManagerTest, ASecondCoinPickupCompletesTheRunningCounterFirst) {
  TempSaveFolder folder;
  FlowScene s(folder, 0, 100);
  s.world->Load();
  s.gm->GetCoins({1, 0, 2}, 10);
  EXPECT_TRUE(s.se02->IsPlaying());
  EXPECT_TRUE(s.getCoin[0]->IsPlaying());
  EXPECT_EQ(s.getCoin[0]->transform().position(), platform::Vec3(1, 0, 2));
  // Stops the counter part of the way from 100 to 110, so that the second pickup finds it still
  // running.
  s.world->Run(30);
  const int halfway = std::stoi(s.coins->text());
  EXPECT_GT(halfway, 100);
  EXPECT_LT(halfway, 110);

  // The text must read 100 + 10 before any further step. Two counters left running together would
  // both write to the same text.
  s.gm->GetCoins({0, 0, 5}, 20);
  EXPECT_EQ(s.coins->text(), "110") << "the running counter jumps to its end";
  EXPECT_TRUE(s.getCoin[1]->IsPlaying()) << "the first coin effect is still busy";
  s.world->Step();
  // One frame into the count from 110 to 130, the text has barely moved. A counter started from
  // anywhere else would show in the final 130 or here.
  EXPECT_LT(std::stoi(s.coins->text()), 112) << "the new counter starts from the banked total";
  s.world->Run(60);
  EXPECT_EQ(s.coins->text(), "130");
  EXPECT_EQ(s.setting->coin, 130) << "pickups bank their coins at once";
}

TEST(GameManagerTest, BlastSpeedsUpWhenAllAreBusyAndSlowsWhenTakenAgain) {
  TempSaveFolder folder;
  FlowScene s(folder);
  // Unequal lengths let the first blast finish while the second is still playing, which the last
  // part of the test needs.
  s.blast[0]->duration = 0.5f;
  s.blast[1]->duration = 20.0f;
  s.world->Load();
  s.gm->AttackBoss({0, 1, 10});
  s.gm->AttackBoss({0, 1, 11});
  ASSERT_TRUE(s.blast[0]->IsPlaying());
  ASSERT_TRUE(s.blast[1]->IsPlaying());
  EXPECT_EQ(s.blast[1]->transform().position(), platform::Vec3(0, 1, 11));
  EXPECT_FLOAT_EQ(s.blast[0]->simulationSpeed, 1.0f);

  s.gm->AttackBoss({0, 1, 12});  // every blast busy: nothing shown, all hurry
  EXPECT_FLOAT_EQ(s.blast[0]->simulationSpeed, 5.0f);
  EXPECT_FLOAT_EQ(s.blast[1]->simulationSpeed, 5.0f);
  EXPECT_EQ(s.blast[0]->transform().position(), platform::Vec3(0, 1, 10));
  EXPECT_EQ(s.blast[1]->transform().position(), platform::Vec3(0, 1, 11));

  // At five times the speed the short blast ends soon, while the 20 s one still needs about four
  // seconds. The limit of 600 frames keeps a blast that never stops from hanging the test.
  for (int i = 0; i < 600 && s.blast[0]->IsPlaying(); ++i) s.world->Step();
  ASSERT_FALSE(s.blast[0]->IsPlaying());
  ASSERT_TRUE(s.blast[1]->IsPlaying());
  // Only the blast that is taken returns to normal speed; the one still busy keeps hurrying.
  s.gm->AttackBoss({0, 1, 13});
  EXPECT_TRUE(s.blast[0]->IsPlaying());
  EXPECT_FLOAT_EQ(s.blast[0]->simulationSpeed, 1.0f) << "taken again: normal speed";
  EXPECT_FLOAT_EQ(s.blast[1]->simulationSpeed, 5.0f);
  EXPECT_EQ(s.blast[0]->transform().position(), platform::Vec3(0, 1, 13));
}

TEST(GameManagerTest, EffectsPlayAtTheirOffsetsAndBusySetsShowNothing) {
  TempSaveFolder folder;
  FlowScene s(folder);
  s.world->Load();
  s.gm->ExplosionFireBall({1, 2, 3});
  // The explosion is placed half a unit nearer on z: 3 becomes 2.5.
  EXPECT_EQ(s.explosion[0]->transform().position(), platform::Vec3(1, 2, 2.5f));
  s.gm->ExplosionFireBall({4, 5, 6});
  EXPECT_EQ(s.explosion[1]->transform().position(), platform::Vec3(4, 5, 5.5f));
  // Unlike the blasts, a busy explosion set does not speed up; the request is dropped and the
  // running effects stay where they are.
  s.gm->ExplosionFireBall({7, 8, 9});  // all busy
  EXPECT_EQ(s.explosion[0]->transform().position(), platform::Vec3(1, 2, 2.5f));
  EXPECT_EQ(s.explosion[1]->transform().position(), platform::Vec3(4, 5, 5.5f));
  EXPECT_FLOAT_EQ(s.explosion[0]->simulationSpeed, 1.0f);
  // Must come before VanishStand, which plays on this same source.
  EXPECT_FALSE(s.se01->IsPlaying()) << "a fireball hit plays no sound here";

  s.gm->VanishStand({1, 0, 4});
  // Both vanish effects are raised by 0.3 on y and keep x and z.
  EXPECT_EQ(s.vanishStand[0]->transform().position(), platform::Vec3(1, 0.3f, 4));
  EXPECT_TRUE(s.se01->IsPlaying());

  s.gm->VanishAsist({1, 0, 1});
  // There is no second effect to fall back on, so this one is moved even while it is playing.
  s.gm->VanishAsist({-1, 0, 2});  // the single effect moves to the newest place
  EXPECT_EQ(s.vanishAssist->transform().position(), platform::Vec3(-1, 0.3f, 2));
  EXPECT_TRUE(s.vanishAssist->IsPlaying());
  EXPECT_TRUE(s.se02->IsPlaying());
}

TEST(GameManagerTest, ResultSoundsCompleteRingsAndFailStaysQuiet) {
  TempSaveFolder folder;
  FlowScene s(folder);
  s.world->Load();
  // The failure goes first: after a completion the source would already be playing and its silence
  // could not be checked.
  s.gm->LevelFail();
  EXPECT_FALSE(s.se01->IsPlaying());
  EXPECT_FALSE(s.se02->IsPlaying());
  s.gm->LevelComplete();
  EXPECT_TRUE(s.se01->IsPlaying());
}

// The same flow through the game's own scene: the real player reset and level builder.
TEST(GameManagerSceneTest, CompletingALevelInTheGameSceneRebuildsTheNextOne) {
  TempSaveFolder folder;
  {
    platform::World world(OptionsFor(folder));
    auto game = app::BuildGameScene(world);
    world.Load();
    world.Run(2);
    GameManager& gm = *game->gameManager;
    gm.TapToStart();
    EXPECT_TRUE(game->player->isControl);
    EXPECT_FALSE(game->title->enabled());
    world.Run(10);
    gm.LevelComplete();
    EXPECT_TRUE(game->completePanel->activeSelf());
    gm.LevelRestart();
    // Committing here fixes the moment at which the save is finished, so the two frames that
    // follow are enough for the completion to be reported.
    world.saveStore().Commit();  // the level's end is on disk off the frame, its report the frame after
    world.Run(2);
    EXPECT_FALSE(game->player->isControl) << "the reset leaves the player waiting for a tap";
    EXPECT_TRUE(game->title->enabled());
    EXPECT_FALSE(game->completePanel->activeSelf());
    EXPECT_TRUE(game->gateContainer->activeSelf());
    // The completion moved the level from 0 to 1, and the restart added nothing.
    EXPECT_EQ(game->playerSetting->levelNum, 1);
    using Events = std::vector<std::pair<std::string, std::string>>;
    // The start of level 1 is reported although the player has not tapped again, so it comes with
    // the rebuild and not with the tap.
    EXPECT_EQ(ReadProgression(world), (Events{{"start", "0"}, {"complete", "0"}, {"start", "1"}}));
  }
}

}  // namespace
