// Progression reports: one start per layout, one complete or fail per level end, each named by
// the level number saved when the level was laid out.
#include "flow/pub_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/analytics.h"
#include "platform/save_store.h"
#include "support/failing_save_files.h"
#include "support/flow_scene.h"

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
  EXPECT_EQ(ReadProgression(*s.world),
            (Events{{"start", "0"}, {"complete", "0"}, {"start", "1"}, {"complete", "1"}, {"start", "2"}}));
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
  EXPECT_EQ((Events{events.begin() + 1, events.end()}), (Events{{"start", "12"}, {"complete", "12"}, {"fail", "13"}}));
  EXPECT_TRUE(s.world->analytics().initialised());
}

TEST(PubManagerTest, ALevelsEndIsReportedOnlyOnceItsSaveIsOnDisk) {
  TempSaveFolder folder;
  FailingSaveFiles files;
  FlowScene s(folder, 0, 0, 1, &files);
  s.world->Load();
  s.world->Step();
  s.world->saveStore().Commit();
  s.gm->TapToStart();
  // The level's commit stops with its file written and synced, short of the rename that makes it
  // last, as a game killed there would: nothing lasts yet.
  files.Hold(FailingSaveFiles::Step::Rename, true);
  s.gm->LevelComplete();
  s.world->Run(5);
  EXPECT_EQ(ReadProgression(*s.world), (Events{{"start", "0"}})) << "reported before its save lasts";
  files.Hold(FailingSaveFiles::Step::Rename, false);
  ASSERT_TRUE(s.world->saveStore().Commit());
  s.world->Step();
  EXPECT_EQ(ReadProgression(*s.world), (Events{{"start", "0"}, {"complete", "0"}}));
}

// Level ends while the disk has stopped answering: no frame waits for it (the frames run in a
// thread of their own, which would hang on the committer's lock), no event is lost, and every one
// goes out, in order, once the disk answers.
TEST(PubManagerTest, NoFrameWaitsOnAStalledDiskAndNoEventIsLost) {
  TempSaveFolder folder;
  FailingSaveFiles files;
  FlowScene s(folder, 0, 0, 1, &files);
  s.world->Load();
  s.world->Step();
  s.world->saveStore().Commit();
  files.Hold(FailingSaveFiles::Step::Create, true);
  constexpr int kLevels = 25;  // more events than the waiting list holds, in the levels' own order
  auto play = std::async(std::launch::async, [&] {
    for (int i = 0; i < kLevels; ++i) {
      s.gm->TapToStart();
      if (i % 2) s.gm->LevelFail();
      else s.gm->LevelComplete();
      s.gm->LevelRestart();
      s.world->Step();
    }
  });
  // Generous: the frames take milliseconds; only a frame that waits for the disk takes this long.
  const bool done = play.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  files.Hold(FailingSaveFiles::Step::Create, false);
  play.wait();
  EXPECT_TRUE(done) << "a frame waited for the stalled disk";
  ASSERT_TRUE(s.world->saveStore().Commit());
  s.world->Step();
  Events expected{{"start", "0"}};
  for (int i = 0; i < kLevels; ++i) {
    expected.push_back({i % 2 ? "fail" : "complete", std::to_string(i)});
    expected.push_back({"start", std::to_string(i + 1)});
  }
  EXPECT_EQ(ReadProgression(*s.world), expected);
}

// A folder that can never be written: each level's save fails, its end is reported all the same,
// and fifty levels go by without the waiting list overflowing.
TEST(PubManagerTest, OnAFolderThatCannotBeWrittenEveryLevelIsStillReported) {
  TempSaveFolder folder;
  std::filesystem::remove_all(folder.path());
  { std::ofstream(folder.path()) << "x"; }  // a file where the folder should be
  FlowScene s(folder, 0);
  s.world->Load();
  constexpr int kLevels = 50;
  for (int i = 0; i < kLevels; ++i) {
    s.world->Step();
    s.gm->TapToStart();
    s.gm->LevelComplete();
    s.gm->LevelRestart();
  }
  s.world->saveStore().Commit();
  s.world->Step();
  s.world->analytics().Flush();
  // Nothing can be written: every event counts as failed, none is left waiting.
  EXPECT_EQ(s.world->analytics().failures() + s.world->analytics().delivered(), 2 * kLevels + 1);
}

}  // namespace
