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

}  // namespace
