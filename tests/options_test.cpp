#include "app/options.h"

#include <gtest/gtest.h>

namespace {

TEST(Options, ReadsEveryOption) {
  std::string error;
  auto o = app::ParseOptions({"--headless", "--levels", "4", "--seed", "9", "--save-dir", "saves", "--frame-time",
                              "0.02", "--taps-per-second", "0", "--script", "s.txt", "--screenshot", "a.png",
                              "--frames", "30"},
                             error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->levels, 4);
  EXPECT_EQ(o->seed, 9u);
  EXPECT_TRUE(o->seedGiven);
  EXPECT_FALSE(app::ParseOptions({"--headless"}, error)->seedGiven);
  EXPECT_EQ(o->saveDir, "saves");
  EXPECT_FLOAT_EQ(o->frameTime, 0.02f);
  EXPECT_EQ(o->tapsPerSecond, 0.0f);
  EXPECT_EQ(o->script, "s.txt");
  EXPECT_EQ(o->screenshot, "a.png");
  EXPECT_EQ(o->frames, 30);
}

TEST(Options, RefusesBadValuesNamingTheOption) {
  const std::vector<std::vector<std::string>> bad = {
      {"--levels", "-1"}, {"--levels", "x"},         {"--frame-time", "0"}, {"--frame-time", "1"},
      {"--seed"},         {"--taps-per-second", "-2"}, {"--frames", "3.5"},   {"--bogus"}};
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(app::ParseOptions(args, error)) << args[0];
    EXPECT_NE(error.find(args[0]), std::string::npos) << error;
  }
}

// An empty value reads as "not given": "--check-levels ''" would start the game instead, and
// "--save-dir ''" would write to the player's own save folder.
TEST(Options, RefusesAnEmptyFileOrFolder) {
  for (const char* option : {"--save-dir", "--script", "--check-levels", "--screenshot"}) {
    std::string error;
    EXPECT_FALSE(app::ParseOptions({"--headless", option, ""}, error)) << option;
    EXPECT_NE(error.find(option), std::string::npos) << error;
  }
}

TEST(Options, ReadsTheDesignerTools) {
  std::string error;
  auto map = app::ParseOptions({"--level-map", "3-7", "maps/l.png", "--level-file", "mine.json"}, error);
  ASSERT_TRUE(map) << error;
  EXPECT_EQ(map->mapFirst, 3);
  EXPECT_EQ(map->mapLast, 7);
  EXPECT_EQ(map->mapFile, "maps/l.png");
  EXPECT_EQ(map->levelFile, "mine.json");
  EXPECT_EQ(app::ParseOptions({"--level-map", "17", "l.png"}, error)->mapLast, 17);

  auto balance = app::ParseOptions({"--balance", "out/b", "--levels", "2-5", "--taps-per-second", "4,6.5,8",
                                    "--seeds", "2", "--jobs", "6"},
                                   error);
  ASSERT_TRUE(balance) << error;
  EXPECT_EQ(balance->balance, "out/b");
  EXPECT_TRUE(balance->levelRangeGiven);
  EXPECT_EQ(balance->firstLevel, 2);
  EXPECT_EQ(balance->lastLevel, 5);
  EXPECT_EQ(balance->tapRates, (std::vector<float>{4, 6.5f, 8}));
  EXPECT_EQ(balance->seeds, 2);
  EXPECT_EQ(balance->jobs, 6);
  // One rate is still the headless run's single rate.
  EXPECT_EQ(app::ParseOptions({"--taps-per-second", "5"}, error)->tapsPerSecond, 5.0f);

  auto funnel = app::ParseOptions({"--funnel", "a.jsonl", "a.1.jsonl", "out/f", "--seed", "3"}, error);
  ASSERT_TRUE(funnel) << error;
  EXPECT_EQ(funnel->funnel, (std::vector<std::string>{"a.jsonl", "a.1.jsonl", "out/f"}));
  EXPECT_EQ(funnel->seed, 3u);
  EXPECT_EQ(app::ParseOptions({"--check-levels", "l.json", "--maps", "maps"}, error)->mapsFolder, "maps");
}

TEST(Options, ReadsThePeopleTheBotPlaysAs) {
  std::string error;
  EXPECT_EQ(app::ParseOptions({"--headless", "--player", "casual"}, error)->player, "casual");
  EXPECT_EQ(app::ParseOptions({"--headless"}, error)->player, "");  // the perfect player, as before
  const auto b = app::ParseOptions({"--balance", "b", "--players", "skilled,casual,skilled"}, error);
  ASSERT_TRUE(b) << error;
  EXPECT_EQ(b->players, (std::vector<std::string>{"skilled", "casual"}));
}

TEST(Options, RefusesDesignerToolOptionsOutOfPlace) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"--level-map", "7-3", "x.png"}, "--level-map"},
      {{"--level-map", "3"}, "--level-map"},
      {{"--taps-per-second", "4,,8", "--balance", "b"}, "--taps-per-second"},
      {{"--taps-per-second", "4,-1", "--balance", "b"}, "--taps-per-second"},
      {{"--taps-per-second", "4,8"}, "--taps-per-second"},  // a list is for --balance only
      {{"--levels", "2-5"}, "--levels"},                    // so is a range
      {{"--levels", "5-2", "--balance", "b"}, "--levels"},
      {{"--levels", "5", "--balance", "b"}, "--levels"},    // a count would read as a range
      {{"--seeds", "0", "--balance", "b"}, "--seeds"},
      {{"--jobs", "0", "--balance", "b"}, "--jobs"},
      {{"--funnel", "only-one"}, "--funnel"},
      {{"--funnel", "a", "b", "--balance", "c"}, "one of"},
      {{"--maps", "m"}, "--maps"},
      {{"--level-file", "l.json"}, "--level-file"},
      {{"--player", "expert"}, "--player"},
      {{"--player", "average", "--script", "s.txt"}, "--player"},
      {{"--players", "casual,expert", "--balance", "b"}, "expert"},
      {{"--players", "casual"}, "--players"},               // people in a list are for --balance
      {{"--player", "casual", "--balance", "b"}, "--players"},
  };
  for (const auto& [args, named] : bad) {
    std::string error;
    EXPECT_FALSE(app::ParseOptions(args, error)) << args[0];
    EXPECT_NE(error.find(named), std::string::npos) << error;
  }
}

}  // namespace

namespace {

TEST(Options, ReadsTheReplayOptionsAndRefusesThemOutOfPlace) {
  std::string error;
  auto o = app::ParseOptions({"--headless", "--record", "r.rec", "--digest-every", "10"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->record, "r.rec");
  EXPECT_EQ(o->digestEvery, 10);
  o = app::ParseOptions({"--replay", "r.rec", "--level-map", "4", "m.png"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->replay, "r.rec");
  EXPECT_EQ(o->mapFirst, 4);
  EXPECT_FALSE(o->window);

  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"--record", "a", "--replay", "b"}, "--record"},
      {{"--record", "a", "--balance", "b"}, "--record"},
      {{"--replay", "a", "--funnel", "l", "o"}, "--replay"},
      {{"--replay", "a", "--level-map", "1-3", "m.png"}, "one level"},
      {{"--replay", "a", "--level-map", "1", "m.png", "--window"}, "no window"},
      {{"--window"}, "--window goes with --replay"},
      {{"--digest-every", "0"}, "--digest-every"},
  };
  for (const auto& [args, named] : bad) {
    std::string error2;
    EXPECT_FALSE(app::ParseOptions(args, error2)) << args[0];
    EXPECT_NE(error2.find(named), std::string::npos) << error2;
  }
}

}  // namespace
