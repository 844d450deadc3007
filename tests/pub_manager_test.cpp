// Progression reports: one start per layout, one complete or fail per level end, each named by
// the level number saved when the level was laid out.
#include "flow/pub_manager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/analytics.h"
#include "platform/save_store.h"
#include "support/flow_scene.h"
#include "support/save_store_access.h"

namespace {

using flow_test::FlowScene;
using flow_test::ReadProgression;
using flow_test::TempSaveFolder;
using Events = std::vector<std::pair<std::string, std::string>>;

TEST(PubManagerTest, CompletingLevels0And1ReportsEachStartAndCompletion) {
  TempSaveFolder folder;
  FlowScene s(folder, 0);
  s.world->Load();
  for (int level = 0; level < 2; ++level) {
    s.world->Step();
    s.gm->TapToStart();
    s.gm->LevelComplete();
    s.gm->LevelRestart();
  }
  // The level's end reaches the disk off the frame, and its report the frame after.
  s.world->saveStore().Commit();
  s.world->Step();
  EXPECT_EQ(ReadProgression(*s.world), (Events{{"start", "0"}, {"complete", "0"}, {"start", "1"},
                                                     {"complete", "1"}, {"start", "2"}}));
}

TEST(PubManagerTest, AFailureThenSkipReportsTheFailAndSkipsALevel) {
  TempSaveFolder folder;
  FlowScene s(folder, 1);
  s.world->Load();
  s.world->Step();
  s.gm->LevelFail();
  s.gm->LevelSkip();
  // The level's end reaches the disk off the frame, and its report the frame after.
  s.world->saveStore().Commit();
  s.world->Step();
  EXPECT_EQ(ReadProgression(*s.world), (Events{{"start", "1"}, {"fail", "1"}, {"start", "3"}}));
}

TEST(PubManagerTest, InRandomOrderTwoStartsInARowCarryDifferentNames) {
  TempSaveFolder folder;
  FlowScene s(folder, 29);
  s.world->Load();
  for (int i = 0; i < 40; ++i) {
    s.world->Step();
    s.gm->LevelComplete();
    s.gm->LevelRestart();
  }
  // The level's end reaches the disk off the frame, and its report the frame after.
  s.world->saveStore().Commit();
  s.world->Step();
  std::vector<std::string> starts;
  for (const auto& [status, name] : ReadProgression(*s.world))
    if (status == "start") starts.push_back(name);
  ASSERT_EQ(starts.size(), 41u);
  EXPECT_EQ(starts[0], "29");
  // The first draw after 29 may repeat it; every later start differs from the one before.
  for (std::size_t i = 2; i < starts.size(); ++i) EXPECT_NE(starts[i], starts[i - 1]) << i;
  EXPECT_GT(std::set<std::string>(starts.begin(), starts.end()).size(), 10u);
}

TEST(PubManagerTest, EachEventCarriesTheStatusAndNameGiven) {
  TempSaveFolder folder;
  FlowScene s(folder);
  s.world->Load();
  s.pub->EventStart("12");
  s.pub->EventComplete("12");
  s.pub->EventFail("13");
  const Events events = ReadProgression(*s.world);
  ASSERT_EQ(events.size(), 4u);  // the scene start's report of level 0 comes first
  EXPECT_EQ(events[0], (std::pair<std::string, std::string>{"start", "0"}));
  EXPECT_EQ((Events{events.begin() + 1, events.end()}),
            (Events{{"start", "12"}, {"complete", "12"}, {"fail", "13"}}));
  EXPECT_TRUE(s.world->analytics().initialised());
}

TEST(PubManagerTest, ALevelsEndIsReportedOnlyOnceItsSaveIsOnDisk) {
  TempSaveFolder folder;
  FlowScene s(folder, 0);
  s.world->Load();
  s.world->Step();
  s.gm->TapToStart();
  // The level's commit dies before its rename, as a killed game's would: nothing lasts yet.
  platform::SaveStoreTestAccess::DieBeforeNextRename(s.world->saveStore());
  s.gm->LevelComplete();
  s.world->Run(5);
  EXPECT_EQ(ReadProgression(*s.world), (Events{{"start", "0"}})) << "reported before its save lasts";
  // The committer may not have tried yet, and then this commit is the one that dies.
  if (!s.world->saveStore().Commit()) {
    EXPECT_EQ(ReadProgression(*s.world), (Events{{"start", "0"}}));
  }
  ASSERT_TRUE(s.world->saveStore().Commit());
  s.world->Step();
  EXPECT_EQ(ReadProgression(*s.world), (Events{{"start", "0"}, {"complete", "0"}}));
}

}  // namespace
