/*
 * Feeds lists of command-line words to app::ParseOptions and checks either the fields of the
 * result or the refusal. A call gives back an optional: filled when the words are accepted, empty
 * when they are not, with the reason written to the caller's error string. Most refusals sit in
 * tables that pair the words with a fragment the message must hold, found by substring search, so
 * the wording around a fragment may change but the fragment may not. No game is started here;
 * AnalyticsUrlOf is the one other function tried, on options already parsed.
 */
#include "app/modes/options.h"

#include <gtest/gtest.h>

namespace {

TEST(Options, ReadsEveryOption) {
  std::string error;
  auto o =
      app::ParseOptions({"--headless", "--levels", "4", "--seed", "9", "--save-dir", "saves", "--frame-time", "0.02",
                         "--taps-per-second", "0", "--script", "s.txt", "--screenshot", "a.png", "--frames", "30"},
                        error);
  // Stops the test on a refusal, since the lines below dereference the optional and an empty one
  // must not be read.
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->levels, 4);
  EXPECT_EQ(o->seed, 9u);
  // The flag tells a seed that was typed from a default one. The number alone could not, as a
  // player may type the default.
  EXPECT_TRUE(o->seedGiven);
  EXPECT_FALSE(app::ParseOptions({"--headless"}, error)->seedGiven);
  EXPECT_EQ(o->saveDir, "saves");
  // 0.02 has no exact float, so this compares within a few units in the last place; the 0 below is
  // exact and can use plain equality.
  EXPECT_FLOAT_EQ(o->frameTime, 0.02f);
  EXPECT_EQ(o->tapsPerSecond, 0.0f);
  EXPECT_EQ(o->script, "s.txt");
  EXPECT_EQ(o->screenshot, "a.png");
  EXPECT_EQ(o->frames, 30);
}

TEST(Options, RefusesBadValuesNamingTheOption) {
  // The option at fault must be the first word of its row, because the loop looks for args[0] in
  // the message. The rows cover a value out of range (-1), not a number (x), not whole (3.5),
  // missing (--seed alone), an unknown option, and URLs that are not https, carry a user and
  // password, or lack a scheme.
  const std::vector<std::vector<std::string>> bad = {{"--levels", "-1"},
                                                     {"--levels", "x"},
                                                     {"--frame-time", "0"},
                                                     {"--frame-time", "1"},
                                                     {"--seed"},
                                                     {"--taps-per-second", "-2"},
                                                     {"--frames", "3.5"},
                                                     {"--bogus"},
                                                     {"--analytics-url", "http://collect.example.com/events"},
                                                     {"--analytics-url", "https://u:p@collect.example.com/"},
                                                     {"--analytics-url", "collect.example.com"}};
  for (const auto& args : bad) {
    // A fresh string for each row, so that a message left by the row before cannot satisfy the
    // search.
    std::string error;
    EXPECT_FALSE(app::ParseOptions(args, error)) << args[0];
    EXPECT_NE(error.find(args[0]), std::string::npos) << error;
  }
}

// Every number is bound to what the game can play, and a refusal names the option and its range.
TEST(Options, BoundsEveryNumberToWhatTheGamePlays) {
  struct Case {
    std::vector<std::string> args;
    const char* says;  // empty: accepted
  };
  // Limits are tried from both sides where it matters: 864000 frames pass and 864001 do not, and a
  // level range may end at 65535 but not at 65536. 0.3333 passes although the message prints its
  // bound as 0.333, so rounding the real limit down to the printed one would break that row. The
  // largest seed is 2^64 - 1, and one more must be refused, not wrapped to 0. Rows with a list or
  // a range carry --balance, without which they would be refused for another reason.
  const Case cases[] = {
      {{"--frame-time", "1e-30"}, "--frame-time needs seconds from 0.001 to 0.333, not '1e-30'"},
      {{"--frame-time", "nan"}, "--frame-time needs seconds from 0.001"},
      {{"--frame-time", "0.0009"}, "--frame-time"},
      {{"--frame-time", "0.001"}, ""},
      {{"--frame-time", "0.3333"}, ""},
      {{"--frame-time", "0.34"}, "--frame-time"},
      {{"--levels", "1000001"}, "--levels needs a whole number from 0 to 1000000, not '1000001'"},
      {{"--levels", "1000000"}, ""},
      {{"--taps-per-second", "1e30"}, "--taps-per-second needs a number from 0 to 100"},
      {{"--taps-per-second", "inf"}, "--taps-per-second"},
      {{"--taps-per-second", "100"}, ""},
      {{"--balance", "b", "--taps-per-second", "4,nan"}, "--taps-per-second"},
      {{"--frames", "864001"}, "--frames needs a whole number from 0 to 864000, not '864001'"},
      {{"--frames", "864000"}, ""},
      {{"--frames", "99999999999"}, "--frames"},
      {{"--digest-every", "864001"}, "--digest-every needs a number of frames from 1 to 864000"},
      {{"--balance", "b", "--seeds", "1001"}, "--seeds needs a whole number from 1 to 1000"},
      {{"--balance", "b", "--jobs", "1025"}, "--jobs needs a whole number from 1 to 1024"},
      {{"--balance", "b", "--levels", "0-65536"}, "--levels"},
      {{"--balance", "b", "--levels", "0-65535"}, ""},
      {{"--level-map", "70000", "m.png"}, "--level-map needs a level number from 0 to 65535"},
      {{"--seed", "18446744073709551616"}, "--seed needs a whole number from 0 to 2^64 - 1"},
      {{"--seed", "18446744073709551615"}, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    const bool ok = app::ParseOptions(c.args, error).has_value();
    if (*c.says == 0) {
      // In the accepted rows the last word is the value on trial, so a failure prints it beside
      // the parser's complaint.
      EXPECT_TRUE(ok) << c.args[c.args.size() - 1] << ": " << error;
    } else {
      EXPECT_FALSE(ok) << c.args[c.args.size() - 1];
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
  }
}

// A value that begins with "--" is the next option: "--balance --levels 0-1 ..." would take
// "--levels" as its output path. Every option that takes a value says what it needs.
TEST(Options, RefusesAnOptionInPlaceOfAValue) {
  // The fragments also pin how far the parser got. With "--level-map --level-file x" the levels
  // are missing, but with "--level-map 3 --level-file x" the 3 has been read and the message must
  // ask for the output file instead.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--balance", "--levels", "0-1"}, "--balance needs an output path, not the option --levels"},
      {{"--balance"}, "--balance needs an output path"},
      {{"--record", "--headless"}, "--record needs an output file"},
      {{"--screenshot", "--frames", "3"}, "--screenshot needs an output file"},
      {{"--save-dir", "--headless"}, "--save-dir needs a folder"},
      {{"--script", "--headless"}, "--script needs a script file"},
      {{"--check-levels", "--maps", "m"}, "--check-levels needs a level file"},
      {{"--check-levels", "l.json", "--maps", "--headless"}, "--maps needs an output folder"},
      {{"--level-map", "--level-file", "x"}, "--level-map needs a level number or a range A-B"},
      {{"--level-map", "3", "--level-file", "x"}, "--level-map needs an output file after its levels"},
      {{"--level-map", "3", "m.png", "--level-file", "--headless"}, "--level-file needs a level file"},
      {{"--replay", "--window"}, "--replay needs a recording"},
      {{"--levels", "--headless"}, "--levels needs a number of levels"},
      {{"--seed", "--headless"}, "--seed needs a whole number"},
      {{"--frame-time", "--headless"}, "--frame-time needs seconds"},
      {{"--taps-per-second", "--headless"}, "--taps-per-second needs a rate"},
      {{"--frames", "--headless"}, "--frames needs a whole number"},
      {{"--digest-every", "--headless"}, "--digest-every needs a number of frames"},
      {{"--balance", "b", "--seeds", "--jobs", "2"}, "--seeds needs a whole number"},
      {{"--balance", "b", "--jobs", "--seeds", "2"}, "--jobs needs a whole number"},
      {{"--analytics-url", "--headless"}, "--analytics-url needs a URL"},
      {{"--player", "--headless"}, "--player needs a person's name"},
      {{"--balance", "b", "--players", "--jobs", "2"}, "--players needs names of people"},
  };
  for (const auto& [args, says] : cases) {
    std::string error;
    EXPECT_FALSE(app::ParseOptions(args, error)) << says;
    EXPECT_NE(error.find(says), std::string::npos) << error;
  }
  // A value of its own that merely holds dashes, or a negative number's one dash, is a value.
  std::string error;
  // Only the start of a word counts: "my--saves" has its dashes in the middle, so it is a folder
  // name.
  EXPECT_EQ(app::ParseOptions({"--save-dir", "my--saves"}, error)->saveDir, "my--saves");
  // "-1" begins with a single dash, so it is taken as the value and then fails the range check.
  // That is why the message expected is the one with the range, not the one for a missing value.
  EXPECT_FALSE(app::ParseOptions({"--levels", "-1"}, error));
  EXPECT_NE(error.find("--levels needs a whole number from 0"), std::string::npos) << error;
}

// The endpoint: given, given empty (nothing sent, whatever the build says), or the build's.
TEST(Options, TheAnalyticsEndpointIsTheOptionsOrElseTheBuilds) {
  std::string error;
  auto given = app::ParseOptions({"--analytics-url", "https://collect.example.com/events"}, error);
  ASSERT_TRUE(given) << error;
  EXPECT_EQ(app::AnalyticsUrlOf(*given), "https://collect.example.com/events");
  // Unlike the file and folder options, this one accepts an empty value, so a ban on empty values
  // for all options would break it.
  auto none = app::ParseOptions({"--analytics-url", ""}, error);
  ASSERT_TRUE(none) << error;
  EXPECT_EQ(app::AnalyticsUrlOf(*none), "");
  EXPECT_EQ(app::AnalyticsUrlOf(*app::ParseOptions({}, error)), "");  // this build sets none
}

// An empty value reads as "not given": "--check-levels ''" would start the game instead, and
// "--save-dir ''" would write to the player's own save folder.
TEST(Options, RefusesAnEmptyFileOrFolder) {
  // The empty string is a word in the list, unlike the values missing altogether in the tests
  // above, so a test for "no word follows" does not catch it.
  for (const char* option : {"--save-dir", "--script", "--check-levels", "--screenshot"}) {
    std::string error;
    EXPECT_FALSE(app::ParseOptions({"--headless", option, ""}, error)) << option;
    EXPECT_NE(error.find(option), std::string::npos) << error;
  }
}

TEST(Options, ReadsTheDesignerTools) {
  std::string error;
  // --level-map takes two words, the levels and then the output file; --level-file is a companion
  // that is refused without it.
  auto map = app::ParseOptions({"--level-map", "3-7", "maps/l.png", "--level-file", "mine.json"}, error);
  ASSERT_TRUE(map) << error;
  EXPECT_EQ(map->mapFirst, 3);
  EXPECT_EQ(map->mapLast, 7);
  EXPECT_EQ(map->mapFile, "maps/l.png");
  EXPECT_EQ(map->levelFile, "mine.json");
  // A lone number is a range of one level: 17 must also fill the last level, or the map would have
  // no proper end.
  EXPECT_EQ(app::ParseOptions({"--level-map", "17", "l.png"}, error)->mapLast, 17);

  // With --balance the same options read differently: --levels is a range kept in firstLevel and
  // lastLevel, not a count in levels, and --taps-per-second may be a list kept in tapRates.
  auto balance = app::ParseOptions(
      {"--balance", "out/b", "--levels", "2-5", "--taps-per-second", "4,6.5,8", "--seeds", "2", "--jobs", "6"}, error);
  ASSERT_TRUE(balance) << error;
  EXPECT_EQ(balance->balance, "out/b");
  EXPECT_TRUE(balance->levelRangeGiven);
  EXPECT_EQ(balance->firstLevel, 2);
  EXPECT_EQ(balance->lastLevel, 5);
  // 4, 6.5 and 8 are exact in binary, so the vectors can be compared with plain equality.
  EXPECT_EQ(balance->tapRates, (std::vector<float>{4, 6.5f, 8}));
  EXPECT_EQ(balance->seeds, 2);
  EXPECT_EQ(balance->jobs, 6);
  // One rate is still the headless run's single rate.
  EXPECT_EQ(app::ParseOptions({"--taps-per-second", "5"}, error)->tapsPerSecond, 5.0f);

  // --funnel takes words until the next option: three here, ended by --seed, whose own value must
  // still be read as 3.
  auto funnel = app::ParseOptions({"--funnel", "a.jsonl", "a.1.jsonl", "out/f", "--seed", "3"}, error);
  ASSERT_TRUE(funnel) << error;
  // All the words stay in one vector in the order given, the output path among them.
  EXPECT_EQ(funnel->funnel, (std::vector<std::string>{"a.jsonl", "a.1.jsonl", "out/f"}));
  EXPECT_EQ(funnel->seed, 3u);
  EXPECT_EQ(app::ParseOptions({"--check-levels", "l.json", "--maps", "maps"}, error)->mapsFolder, "maps");
}

TEST(Options, ReadsThePeopleTheBotPlaysAs) {
  std::string error;
  EXPECT_EQ(app::ParseOptions({"--headless", "--player", "casual"}, error)->player, "casual");
  EXPECT_EQ(app::ParseOptions({"--headless"}, error)->player, "");  // the perfect player, as before
  // A repeated name is dropped and the first mention keeps its place: skilled, casual, skilled
  // becomes skilled, casual. Without this the same person would be played twice.
  const auto b = app::ParseOptions({"--balance", "b", "--players", "skilled,casual,skilled"}, error);
  ASSERT_TRUE(b) << error;
  EXPECT_EQ(b->players, (std::vector<std::string>{"skilled", "casual"}));
}

TEST(Options, RefusesDesignerToolOptionsOutOfPlace) {
  // The second string is what the message must name, which need not be the first word: "--player
  // casual --balance b" has to point to --players. Several rows give an option before the
  // --balance that changes its meaning, so "--levels 5" can be judged only with the whole command
  // line known.
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"--level-map", "7-3", "x.png"}, "--level-map"},
      {{"--level-map", "3"}, "--level-map"},
      {{"--taps-per-second", "4,,8", "--balance", "b"}, "--taps-per-second"},
      {{"--taps-per-second", "4,-1", "--balance", "b"}, "--taps-per-second"},
      {{"--taps-per-second", "4,8"}, "--taps-per-second"},  // a list is for --balance only
      {{"--levels", "2-5"}, "--levels"},                    // so is a range
      {{"--levels", "5-2", "--balance", "b"}, "--levels"},
      {{"--levels", "5", "--balance", "b"}, "--levels"},  // a count would read as a range
      {{"--seeds", "0", "--balance", "b"}, "--seeds"},
      {{"--jobs", "0", "--balance", "b"}, "--jobs"},
      {{"--funnel", "only-one"}, "--funnel"},
      {{"--funnel", "a", "b", "--balance", "c"}, "one of"},
      {{"--maps", "m"}, "--maps"},
      {{"--level-file", "l.json"}, "--level-file"},
      {{"--player", "expert"}, "--player"},
      {{"--player", "average", "--script", "s.txt"}, "--player"},
      {{"--players", "casual,expert", "--balance", "b"}, "expert"},
      {{"--players", "casual"}, "--players"},  // people in a list are for --balance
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
  // --replay and --level-map may go together, although two main tasks such as --funnel and
  // --balance may not; here the map is drawn from the recording.
  o = app::ParseOptions({"--replay", "r.rec", "--level-map", "4", "m.png"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->replay, "r.rec");
  EXPECT_EQ(o->mapFirst, 4);
  // Not asked for, so it stays off: a replay runs without a window unless --window is given.
  EXPECT_FALSE(o->window);

  // A replay with a map is limited to one level, so "1-3" is refused here though --level-map alone
  // accepts a range. --window needs --replay, yet a replay that draws a map refuses it.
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
    // Made anew for each row, and named apart from the error above so as not to hide it.
    std::string error2;
    EXPECT_FALSE(app::ParseOptions(args, error2)) << args[0];
    EXPECT_NE(error2.find(named), std::string::npos) << error2;
  }
}

}  // namespace
