// Whole frames of the game scene under a counting allocator: once a level has been built and
// played, the next level (its rebuild, its run, goal and boss, and the rebuild after it) allocates
// nothing, every prop kind included.
#include <execinfo.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/modes/autoplay_bot.h"
#include "platform/ui.h"
#include "player/player_controller.h"
#define ALLOCATION_COUNTER_MALLOC  // Bullet and the C library allocate with malloc
#include "support/allocation_counter.h"
#include "support/game_fixture.h"
#include "support/level_json.h"

namespace {

// Left out of the count: the save store and the player setting that drives it, whose writes are
// being moved off the frame (deferred saves) in separate work. Everything else counts.
const char* const kExcluded[] = {"9SaveStore", "13PlayerSetting"};

struct Tally {
  long counted = 0;
  long excluded = 0;
  std::vector<std::string> stacks;  // the first few counted ones, for the failure message
};
Tally* gTally = nullptr;

void Classify(std::size_t bytes) {
  void* frames[32];
  const int depth = backtrace(frames, 32);
  char** names = backtrace_symbols(frames, depth);
  bool excluded = false;
  for (int i = 0; names && i < depth && !excluded; ++i)
    for (const char* e : kExcluded) excluded = excluded || std::strstr(names[i], e) != nullptr;
  if (excluded) {
    ++gTally->excluded;
  } else {
    ++gTally->counted;
    if (gTally->stacks.size() < 10) {
      std::string s = std::to_string(bytes) + " bytes:\n";
      for (int i = 2; names && i < depth && i < 18; ++i) s += std::string("    ") + names[i] + "\n";
      gTally->stacks.push_back(s);
    }
  }
  std::free(names);
}

using level_json::Prop;

// Every gate, item and obstacle kind, both assistants and the triple gate, then the boss.
std::string EveryPropLevel() {
  const int props[][4] = {
      {30, -1, 8, 5},  {31, 1, 8, 3},    {36, 0, 12, 0},  {35, 0, 16, 0},  {36, 0, 20, 0},   {32, -1, 24, 1},
      {33, 1, 24, 1},  {34, 0, 28, 20},  {37, 0, 32, 0},  {51, -1, 36, 2}, {50, -1, 38, 3},  {52, 1, 36, 0},
      {53, 1, 40, 0},  {100, -1, 44, 1}, {101, 1, 46, 3}, {102, 0, 50, 5}, {103, -1, 54, 0}, {103, 1, 54, 0},
      {104, 0, 58, 0}, {51, 1, 60, 1},   {50, 1, 62, 5},  {52, -1, 64, 0}, {103, 0, 66, 0},  {38, 0, 70, 0},
  };
  std::string list;
  for (const auto& p : props) {
    if (!list.empty()) list += ',';
    list += Prop(p[0], float(p[1]), float(p[2]), p[3]);
  }
  return "{\"distance\": 80, \"goal\": 30, \"propList\": [" + list + "]}";
}

// More of every kind than the level above, enemies most of all (each a rigidbody and an
// animator), in rows that the fireballs meet together: more objects and more contact pairs at
// once than any frame of the level above had.
std::string CrowdedLevel() {
  std::string list;
  auto add = [&](int type, float x, float z, int value) {
    if (!list.empty()) list += ',';
    list += Prop(type, x, z, value);
  };
  add(36, 0, 8, 0);
  add(36, 0, 12, 0);
  add(35, 0, 16, 0);
  for (int i = 0; i < 4; ++i) add(30 + i, i % 2 ? 1.0f : -1.0f, 20.0f + 2.0f * float(i), 1);
  for (float z = 30; z < 150; z += 4) {
    add(103, -1.2f, z, 0);
    add(103, 0, z, 0);
    add(103, 1.2f, z + 1, 0);
    add(51, -1.2f, z + 2, 1);
    add(50, -1.2f, z + 3, 2);
    add(52, 1.2f, z + 2, 0);
  }
  for (float z = 40; z < 150; z += 12) {
    add(53, 0, z + 2, 0);
    add(100, -1, z + 3, 1);
    add(104, 1, z + 3, 0);
  }
  return "{\"distance\": 170, \"goal\": 30, \"propList\": [" + list + "]}";
}

class FrameAllocationTest : public GameTest {
 protected:
  bool ResultShows() { return gs().completePanel->activeSelf() || gs().failPanel->activeSelf(); }

  // Plays the first level as the warm-up, then counts every frame from its result through the
  // second level until the third is laid out. Fails with the first stacks of what allocated.
  void ExpectNoAllocationAfterTheFirstLevel(const std::vector<std::string>& levels) {
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder before anything is counted
    Start(levels);
    app::AutoplayBot bot(world(), gs(), app::BotOptions{});
    world().input().SetSource(&bot);

    // The first level, built at load and played to its result, is the warm-up.
    int frame = 0;
    for (; frame < 60 * 240 && !ResultShows(); ++frame) world().Step();
    ASSERT_TRUE(ResultShows()) << "the first level never ended";

    // From its result on: the rebuild, the whole second level, and the rebuild after it, until
    // the third level is laid out (the track root jumps back to the level's distance).
    Tally tally;
    gTally = &tally;
    allocation_counter::onAllocation = Classify;
    int results = 1, measured = 0, worstFrame = -1;
    long worst = 0;
    bool wasResult = true, laidOut = false;
    {
      allocation_counter::Scope counting;
      for (; frame < 60 * 480 && !laidOut; ++frame, ++measured) {
        const float stageZ = gs().stage->position().z;
        const long before = tally.counted;
        world().Step();
        if (tally.counted - before > worst) worst = tally.counted - before, worstFrame = measured;
        const bool result = ResultShows();
        if (result && !wasResult) ++results;
        wasResult = result;
        laidOut = results == 2 && !result && gs().stage->position().z > stageZ + 1.0f;
      }
    }
    allocation_counter::onAllocation = nullptr;
    gTally = nullptr;

    ASSERT_TRUE(laidOut) << "the second level did not end and give way to the third";
    std::string where;
    for (const std::string& s : tally.stacks) where += s;
    EXPECT_EQ(tally.counted, 0) << "over " << measured << " frames; at most " << worst << " in frame " << worstFrame
                                << " (save store work left out: " << tally.excluded << ")\n"
                                << where;
  }
};

TEST_F(FrameAllocationTest, TheLevelAfterTheFirstAndItsRebuildAllocateNothingInAnyFrame) {
  ExpectNoAllocationAfterTheFirstLevel({EveryPropLevel()});
}

// The storage for the largest level in the file is there before the first frame: a level with
// more objects and contact pairs than any before it reuses it rather than growing anything.
TEST_F(FrameAllocationTest, ABiggerLevelAfterASmallerOneAllocatesNothingInAnyFrame) {
  ExpectNoAllocationAfterTheFirstLevel({EveryPropLevel(), CrowdedLevel()});
}

}  // namespace
