// Level data: reading, the refusals that keep the builder from indexing past the scene, the
// resource loader, the --check-levels tool and the design rules of the shipped levels.
#include "level/level_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/world.h"
#include "tests/support/temp_folder.h"

namespace {

using ::testing::HasSubstr;

// A document of `count` levels; level 0 carries props0, the others one fuel pickup.
std::string Doc(const std::string& props0, int count = 30, const std::string& level0Extra = "") {
  std::string s = "{\"levelList\": [\n";
  for (int i = 0; i < count; ++i) {
    // level0Extra goes in right after the goal, so it has to bring its own leading comma, as in ",
    // \"note\": \"ignored\"".
    s += i == 0 ? "{\"distance\": 60, \"goal\": 30" + level0Extra + ", \"propList\": [" + props0 + "]}"
                : "{\"distance\": 60, \"goal\": 30, \"propList\": [{\"type\": 51, \"pos\": [0, 0, 9], \"value\": 3}]}";
    s += i + 1 < count ? ",\n" : "\n";
  }
  return s + "]}\n";
}

// text with its first `from` replaced by `to`.
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
  // If `from` is absent, find returns npos and replace throws std::out_of_range, so a case whose
  // pattern no longer matches Doc fails loudly instead of testing unchanged text. Level 0 comes
  // first in the document, so its distance and goal are the ones changed.
  return text.replace(text.find(from), from.size(), to);
}

// Puts one message on each line for the failure output, so a failed check shows all the problems
// at once.
std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& p : v) s += p + "\n";
  return s;
}

TEST(LevelDataParse, ReadsEveryFieldAtFullRange) {
  // The pools hold 156 obstacles here, so that type 255, which is obstacle pool 155, has something
  // to place. With the default pools it would be refused.
  const LevelDataResult r = ParseLevelData(Doc("{\"type\": 255, \"pos\": [-1.5, 0.25, 12], \"value\": 65535},"
                                               "{\"type\": 0, \"pos\": [0, 0, 0], \"value\": 0},"
                                               "{\"type\": 31, \"pos\": [0.9, 0, 20.5], \"value\": 300}",
                                               30, ", \"note\": \"ignored\""),
                                           "test.json", ScenePools{8, 4, 156, true});
  // The level's extra "note" field raises no problem, and the single warning expected below shows
  // it raises no warning either. An unknown field inside a prop is refused, as the "misspelt
  // field" case shows.
  ASSERT_TRUE(r.ok()) << Joined(r.problems);
  ASSERT_EQ(r.data.levelList.size(), 30u);
  const Level& l = r.data.levelList[0];
  EXPECT_EQ(l.distance, 60.0f);
  EXPECT_EQ(l.goal, 30);
  ASSERT_EQ(l.propList.size(), 3u);
  EXPECT_EQ(l.propList[0].type, 255);
  EXPECT_EQ(l.propList[0].value, 65535);
  EXPECT_EQ(l.propList[0].pos, platform::Vec3(-1.5f, 0.25f, 12.0f));
  EXPECT_EQ(l.propList[1].type, 0);  // codes below 30 are skipped by the builder, not refused
  EXPECT_THAT(r.warnings,
              ::testing::ElementsAre(HasSubstr("test.json: level 0, prop 1: warning: type 0 places nothing")));
  EXPECT_EQ(l.propList[2].value, 300);  // the builder keeps the low 8 bits; the data keeps all
}

struct Refusal {
  const char* name;
  std::string text;
  std::string expected;  // part of the one message expected
  // Cases that leave this out are checked against the default scene. The others name a smaller
  // one, in the order gates, items, obstacles and whether there is a triple gate.
  ScenePools pools = kScenePools;
};

TEST(LevelDataParse, RefusesBrokenDataWithOneMessageNamingThePlace) {
  // item ends with a comma so that it can be put in front of another prop, while gate has none and
  // can stand alone or last. A case that joins them the other way round would be refused as
  // malformed JSON, not for the reason it names.
  const std::string item = "{\"type\": 51, \"pos\": [0, 0.6, 10], \"value\": 5},";
  const std::string gate = "{\"type\": 30, \"pos\": [0.9, 0, 12], \"value\": 5}";
  const std::vector<Refusal> cases = {
      {"malformed", "{\"levelList\": [\n  {\"distance\": 60,,}\n]}", "test.json: line 2, column 19: not valid JSON"},
      {"number overflow", "{\"levelList\": [1e400]}", "test.json: not readable JSON"},
      {"root not object", "[1, 2]", "test.json: the file must hold an object"},
      {"no levelList", "{}", "test.json: missing field \"levelList\""},
      {"too few levels", Doc(gate, 29), "test.json: 29 levels, but the game needs at least 30"},
      {"missing field", Doc("{\"type\": 30, \"pos\": [0, 0, 12]}"),
       "test.json: level 0, prop 0: missing field \"value\""},
      {"misspelt field", Doc("{\"type\": 30, \"pos\": [0, 0, 12], \"value\": 1, \"valeu\": 2}"),
       "level 0, prop 0: unknown field \"valeu\""},
      {"mistyped field", Doc("{\"type\": \"gate\", \"pos\": [0, 0, 12], \"value\": 1}"),
       "level 0, prop 0: field \"type\" must be a whole number from 0 to 255, not a string"},
      {"fractional value", Doc("{\"type\": 30, \"pos\": [0, 0, 12], \"value\": 1.5}"),
       "field \"value\" must be a whole number from 0 to 65535, not a fraction"},
      {"type above 255", Doc("{\"type\": 256, \"pos\": [0, 0, 12], \"value\": 1}"),
       "field \"type\" is 256, outside 0 to 255"},
      {"value above 65535", Doc("{\"type\": 30, \"pos\": [0, 0, 12], \"value\": 65536}"),
       "field \"value\" is 65536, outside 0 to 65535"},
      {"negative value", Doc("{\"type\": 30, \"pos\": [0, 0, 12], \"value\": -1}"),
       "field \"value\" is -1, outside 0 to 65535"},
      {"goal above 255", ReplaceFirst(Doc(gate), "\"goal\": 30", "\"goal\": 300"),
       "level 0: field \"goal\" is 300, outside 0 to 255"},
      {"distance beyond float", ReplaceFirst(Doc(gate), "\"distance\": 60", "\"distance\": 1e300"),
       "level 0: field \"distance\" is not a finite 32-bit number"},
      {"pos too short", Doc("{\"type\": 30, \"pos\": [0, 12], \"value\": 1}"),
       "field \"pos\" must be a list of 3 numbers [x, y, z], not a list of 2"},
      {"pos not numbers", Doc("{\"type\": 30, \"pos\": [0, null, 12], \"value\": 1}"),
       "pos y must be a number, not null"},
      // An unknown code: what it would be, and every code the scene does place.
      {"missing gate pool", Doc("{\"type\": 39, \"pos\": [0, 0, 12], \"value\": 0}"),
       "test.json: level 0, prop 0: type 39 is a code of a gate without a number (36 to 49), but the "
       "scene has nothing for it; the codes this scene places are 30 to 34 (numbered gates), 35 (the "
       "triple-shot gate), 36 to 38 (gates without a number), 50 (the stand), 51 to 53 (items) and "
       "100 to 104 (obstacles)"},
      {"missing item pool", Doc("{\"type\": 57, \"pos\": [0, 0, 12], \"value\": 0}"),
       "level 0, prop 0: type 57 is an item code (51 to 99), but the scene has nothing for it"},
      {"missing obstacle pool", Doc("{\"type\": 105, \"pos\": [0, 0, 12], \"value\": 1}"),
       "type 105 is an obstacle code (100 to 255), but the scene has nothing for it"},
      {"no triple gate", Doc("{\"type\": 35, \"pos\": [0, 0, 12], \"value\": 0}"),
       "type 35 is the triple-shot gate's code, but the scene has nothing for it; the codes this scene "
       "places are 30 to 34 (numbered gates), 36 to 38",
       ScenePools{8, 4, 5, false}},
      {"smaller scene", Doc(gate),
       "type 30 is a numbered gate code (30 to 34), but the scene has nothing for it; the codes this "
       "scene places are 35 (the triple-shot gate), 50 (the stand), 51 to 53 (items) and 100 to 104",
       ScenePools{0, 4, 5, true}},
      {"one of each", Doc("{\"type\": 52, \"pos\": [0, 0, 12], \"value\": 0}"),
       "type 52 is an item code (51 to 99), but the scene has nothing for it; the codes this scene "
       "places are 30 (numbered gates), 50 (the stand), 51 (items) and 100 (obstacles)",
       ScenePools{1, 2, 1, false}},
      // Only whitespace may follow the document; the parser would stop unseen at a NUL.
      {"bytes after a NUL", Doc(gate) + std::string("\0garbage", 8),
       "test.json: byte offset " + std::to_string(Doc(gate).size()) +
           " (line 33, column 1): 8 bytes "
           "after the end of the JSON document, starting with a NUL byte"},
      {"trailing zeros", Doc(gate) + "  " + std::string(1 << 20, '\0'),
       "test.json: byte offset " + std::to_string(Doc(gate).size() + 2) +
           " (line 33, column 3): " + std::to_string(1 << 20) + " bytes after the end"},
      {"text after the document", Doc(gate) + "{}", "test.json: line 33, column 1: not valid JSON"},
      {"stand first", Doc("{\"type\": 50, \"pos\": [0, 0, 12], \"value\": 3}"),
       "level 0, prop 0: a stand (type 50) needs an item (type 51 to 99) before it in its level"},
      {"stand after a gate only", Doc(gate + ",{\"type\": 50, \"pos\": [0, 0, 14], \"value\": 3}"),
       "level 0, prop 1: a stand (type 50) needs an item"},
      {"second stand on one item",
       Doc(item + "{\"type\": 50, \"pos\": [0, 0, 10], \"value\": 3}," + gate +
           ",{\"type\": 50, \"pos\": [0, 0, 14], \"value\": 3}"),
       "level 0, prop 3: this stand would take the item of prop 0 away from the stand of prop 1"},
      // What the game cannot play: a track of no length or longer than the one drawn (a run of
      // 1e9 would never end), and props off the track, behind the start, past the goal or above
      // the character's reach.
      {"negative distance", ReplaceFirst(Doc(gate), "\"distance\": 60", "\"distance\": -10"),
       "test.json: level 0: distance -10 is not one the game can play: a level runs more than 0 and at most 300"},
      {"no distance", ReplaceFirst(Doc(""), "\"distance\": 60", "\"distance\": 0"), "level 0: distance 0 is not one"},
      {"endless distance", ReplaceFirst(Doc(gate), "\"distance\": 60", "\"distance\": 1e9"),
       "level 0: distance 1e+09 is not one the game can play"},
      {"off the track", Doc("{\"type\": 30, \"pos\": [50, 0, 12], \"value\": 5}"),
       "test.json: level 0, prop 0: x 50 is off the track, which is 4.4 wide (x from -2.2 to 2.2)"},
      {"just off the track", Doc(gate + ",{\"type\": 100, \"pos\": [-2.21, 0, 12], \"value\": 1}"),
       "level 0, prop 1: x -2.21 is off the track"},
      {"behind the start", Doc("{\"type\": 30, \"pos\": [0, 0, -5], \"value\": 5}"),
       "level 0, prop 0: z -5 is behind the start of the level"},
      {"past the goal", Doc(gate + ",{\"type\": 51, \"pos\": [0, 0, 60.5], \"value\": 5}"),
       "level 0, prop 1: z 60.5 is past the goal, at the level's distance 60"},
      {"out of reach", Doc("{\"type\": 51, \"pos\": [0, 50, 12], \"value\": 5}"),
       "level 0, prop 0: y 50 is out of the character's reach (y from 0 to 1.6)"},
      {"under the track", Doc("{\"type\": 51, \"pos\": [0, -1, 12], \"value\": 5}"),
       "y -1 is out of the character's reach"},
      // A type that cannot be read is refused once; it is not then warned about as the 0 it was left at.
      {"type 999", Doc("{\"type\": 999, \"pos\": [0, 0, 12], \"value\": 1}"),
       "field \"type\" is 999, outside 0 to 255"},
      {"a place that cannot be read", Doc("{\"type\": 30, \"pos\": [0, \"up\", -5], \"value\": 1}"),
       "pos y must be a number, not a string"},
      {"a distance that cannot be read", ReplaceFirst(Doc(gate), "\"distance\": 60", "\"distance\": \"far\""),
       "field \"distance\" must be a number, not a string"},
  };
  for (const Refusal& c : cases) {
    const LevelDataResult r = ParseLevelData(c.text, "test.json", c.pools);
    // Exactly one message also proves that a fault does not set off others about the same prop: a
    // distance that cannot be read is not reported a second time as a length the game cannot play.
    // The assert guards problems[0] and ends the test at the first case that breaks it.
    ASSERT_EQ(r.problems.size(), 1u) << c.name << "\n" << Joined(r.problems);
    EXPECT_THAT(r.problems[0], HasSubstr(c.expected)) << c.name;
    EXPECT_THAT(r.warnings, ::testing::IsEmpty()) << c.name;
  }
}

// The edges of the track and of the run are places and lengths the game plays.
TEST(LevelDataParse, TakesEveryPlaceAndLengthAtTheEdgeOfWhatTheGamePlays) {
  // The first prop sits on the left edge at the start, the second on the right edge at full reach
  // and on the goal itself. All the comparisons must therefore be inclusive.
  std::string text =
      Doc("{\"type\": 30, \"pos\": [-2.2, 0, 0], \"value\": 5},"
          "{\"type\": 51, \"pos\": [2.2, 1.6, 300], \"value\": 5}");
  // Only level 0 is lengthened to 300, which its second prop needs: at the usual distance of 60
  // its z of 300 would lie past the goal.
  text = ReplaceFirst(text, "\"distance\": 60", "\"distance\": 300");
  const LevelDataResult r = ParseLevelData(text, "test.json");
  EXPECT_TRUE(r.ok()) << Joined(r.problems);
  EXPECT_EQ(r.data.levelList[0].distance, kLongestTrack);
}

// A damaged or runaway file is refused by its size, before it is read into memory: the bytes of
// the file, the levels of the list, the props of a level.
TEST(LevelDataParse, RefusesSizesBeyondItsBoundsBeforeReadingThem) {
  // A prop that is valid in itself, so that the only thing wrong with the texts built from it is
  // their size.
  const std::string prop = "{\"type\": 51, \"pos\": [0, 0, 9], \"value\": 3}";
  std::string manyProps;
  // The loop runs up to and including kMostProps, which gives one prop more than the bound: 1001
  // where 1000 are allowed.
  for (std::size_t i = 0; i <= kMostProps; ++i) manyProps += (i ? "," : "") + prop;
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // The oversized file is padded with spaces, which may follow a document, so nothing but the byte
  // count can refuse it. The other two go one past their bound, with 1001 levels or 1001 props.
  const Case cases[] = {
      {"a file too large", Doc(prop) + std::string(kMostLevelFileBytes, ' '),
       std::to_string(Doc(prop).size() + kMostLevelFileBytes) + " bytes, more than the 2097152 a level file may have"},
      {"too many levels", Doc(prop, int(kMostLevels) + 1),
       "test.json: 1001 levels, more than the 1000 a level file may hold"},
      {"too many props", Doc(manyProps), "test.json: level 0: 1001 props, more than the 1000 a level may hold"},
  };
  for (const Case& c : cases) {
    const LevelDataResult r = ParseLevelData(c.text, "test.json");
    ASSERT_EQ(r.problems.size(), 1u) << c.name << "\n" << Joined(r.problems);
    EXPECT_THAT(r.problems[0], HasSubstr(c.expected)) << c.name;
    // Shows that reading stopped: either no levels were kept or level 0 has no props. The empty
    // test comes first so that levelList[0] is only read when it exists.
    EXPECT_TRUE(r.data.levelList.empty() || r.data.levelList[0].propList.empty()) << c.name;
  }
  // At the bounds themselves a file is read.
  std::string most;
  // Starts at 1 because the first prop is added separately without a comma, so the level ends up
  // with exactly kMostProps.
  for (std::size_t i = 1; i < kMostProps; ++i) most += "," + prop;
  EXPECT_TRUE(ParseLevelData(Doc(prop + most), "test.json").ok());
  EXPECT_TRUE(ParseLevelData(Doc(prop, int(kMostLevels)), "test.json").ok());
}

TEST(LevelDataParse, StandsHoldItemsOfTheirOwnLevelOnly) {
  // Level 1's stand comes after level 0's item, but the builder starts each level with no item.
  std::string text =
      Doc("{\"type\": 52, \"pos\": [0, 0.6, 10], \"value\": 0},"
          "{\"type\": 50, \"pos\": [0, 0, 10], \"value\": 2}");
  // Level 0 holds types 52 and 50, so the first match of this text is the whole prop list of level
  // 1. Replacing it leaves level 1 with a stand as its only prop.
  const std::string level1 = "{\"type\": 51, \"pos\": [0, 0, 9], \"value\": 3}]}";
  text.replace(text.find(level1), level1.size(), "{\"type\": 50, \"pos\": [0, 0, 9], \"value\": 3}]}");
  const LevelDataResult r = ParseLevelData(text, "test.json");
  // A single problem means that level 0's own item and stand were accepted, and that its item did
  // not carry over to level 1.
  ASSERT_EQ(r.problems.size(), 1u) << Joined(r.problems);
  EXPECT_THAT(r.problems[0], HasSubstr("level 1, prop 0: a stand"));
}

TEST(LevelDataParse, ReportsEveryProblemAtOnceInFileOrder) {
  std::string text =
      Doc("{\"type\": 30, \"pos\": [0, 0, 12], \"value\": 1},"
          "{\"type\": 300, \"pos\": [0, 0, 12]}",
          30);
  // The pattern includes the line break and the closing brackets, which only the last level has;
  // the others are followed by a comma. The change therefore lands in level 29, as far from level
  // 0 as the file goes.
  const std::string last = "{\"type\": 51, \"pos\": [0, 0, 9], \"value\": 3}]}\n]}";
  text.replace(text.rfind(last), last.size(), "{\"type\": 60, \"pos\": [0, 0, 9], \"value\": 3}]}\n]}");
  const LevelDataResult r = ParseLevelData(text, "x.json");
  // Prop 1 of level 0 counts twice, once for its type of 300 and once for its missing value, so
  // one bad field does not stop the rest of the prop or the later levels from being checked.
  ASSERT_EQ(r.problems.size(), 3u) << Joined(r.problems);
  EXPECT_THAT(r.problems[0], HasSubstr("x.json: level 0, prop 1: field \"type\" is 300"));
  EXPECT_THAT(r.problems[1], HasSubstr("x.json: level 0, prop 1: missing field \"value\""));
  EXPECT_THAT(r.problems[2], HasSubstr("x.json: level 29, prop 0: type 60 is an item code"));
}

// The one decoding of prop codes that the builder and the level check share, at every edge of
// the code table.
TEST(LevelDataCodes, EachCodeNamesItsKindAndPool) {
  struct Case {
    int code;
    PropKind kind;
    int pool;
  };
  // Plain gates continue the pool numbers of the numbered ones, skipping the triple gate: 34 is
  // pool 4 and 36 is pool 5, so 49 is pool 18. Items count from 50, with the stand as pool 0, and
  // obstacles count from 100. A pool of -1 marks a code that draws on no pool.
  const Case cases[] = {
      {0, PropKind::kSkipped, -1},      {29, PropKind::kSkipped, -1},    {30, PropKind::kNumberedGate, 0},
      {34, PropKind::kNumberedGate, 4}, {35, PropKind::kTripleGate, -1}, {36, PropKind::kPlainGate, 5},
      {38, PropKind::kPlainGate, 7},    {49, PropKind::kPlainGate, 18},  {50, PropKind::kItem, 0},
      {53, PropKind::kItem, 3},         {99, PropKind::kItem, 49},       {100, PropKind::kObstacle, 0},
      {104, PropKind::kObstacle, 4},    {255, PropKind::kObstacle, 155},
  };
  for (const Case& c : cases) {
    // Decoding does not ask whether the scene has such a pool: 255 gives pool 155 here, though the
    // default scene places only obstacles 100 to 104. Refusing such codes is left to the level
    // check.
    const PropSource s = DecodeProp(std::uint8_t(c.code));
    EXPECT_EQ(s.kind, c.kind) << "code " << c.code;
    EXPECT_EQ(s.pool, c.pool) << "code " << c.code;
  }
}

TEST(LevelDataPools, CountsTheBusiestLevelPerPool) {
  LevelData data;
  data.levelList.resize(2);
  // Position and value are left at zero, since the count asked for below depends only on the type.
  auto add = [](Level& l, std::uint8_t type, int n) {
    for (int i = 0; i < n; ++i) l.propList.push_back(Prop{type, {}, 0});
  };
  add(data.levelList[0], 30, 3);
  add(data.levelList[0], 104, 1);
  add(data.levelList[0], 35, 2);  // the triple gate is one object, not pooled
  add(data.levelList[1], 30, 2);
  add(data.levelList[1], 38, 4);
  add(data.levelList[1], 51, 2);
  add(data.levelList[1], 50, 2);
  // The need is the largest count in any one level, not the sum over levels: code 30 appears 3
  // times in level 0 and twice in level 1, which gives 3 and not 5. Code 38 lands in gate pool 7,
  // stands in item pool 0, and pools no level uses stay at 0.
  const PoolNeeds needs = MaxPoolNeeds(data);
  EXPECT_EQ(needs.gate, (std::vector<int>{3, 0, 0, 0, 0, 0, 0, 4}));
  EXPECT_EQ(needs.item, (std::vector<int>{2, 2, 0, 0}));
  EXPECT_EQ(needs.obstacle, (std::vector<int>{0, 0, 0, 0, 1}));
}

// Resource loader and the check tool, against files in a scratch asset folder.
class LevelFilesTest : public ::testing::Test {
 protected:
  // Each case runs in its own process, side by side with the others: each needs its own folder.
  void SetUp() override { std::filesystem::create_directories(dir_ / "LevelData"); }
  // The stream is a temporary, so it is closed at the end of its statement and the whole text is
  // in the file before the path is returned. The folder in the name must already exist, as
  // LevelData does after SetUp.
  std::string Write(const std::string& name, const std::string& text) {
    const auto path = dir_ / name;
    std::ofstream(path) << text;
    return path.string();
  }
  // Has to stay declared before dir_: members are initialised in the order of declaration, and
  // dir_ takes its value from this one.
  TempFolder scratch_;
  const std::filesystem::path dir_ = scratch_.path();
};

TEST_F(LevelFilesTest, LoadsLevelDataFromTheAssetFolderInUse) {
  // LevelDataA is the name LoadLevelData uses when it is given none, which the first load below
  // depends on.
  Write("LevelData/LevelDataA.json", Doc("{\"type\": 30, \"pos\": [0.9, 0, 12], \"value\": 5}"));
  const platform::Resources resources(dir_.string());
  const LevelDataResult r = LoadLevelData(resources);
  ASSERT_TRUE(r.ok()) << Joined(r.problems);
  EXPECT_EQ(r.data.levelList[0].propList[0].value, 5);

  Write("LevelData/Broken.json", Doc("{\"type\": 50, \"pos\": [0, 0, 12], \"value\": 5}"));
  // The name is given without an extension, and the message must still show the file with its
  // .json, as that is the file a level designer has to open.
  const LevelDataResult broken = LoadLevelData(resources, "LevelData/Broken");
  ASSERT_EQ(broken.problems.size(), 1u);
  EXPECT_THAT(broken.problems[0], HasSubstr("LevelData/Broken.json: level 0, prop 0: a stand"));
}

TEST_F(LevelFilesTest, TheGivenFolderOverridesTheEnvironmentWhichOverridesTheFolderBesideTheExecutable) {
  Write("LevelData/Only.json", "{}");
  // The variable belongs to the whole process, so it is removed again below, before the checks on
  // the default folder.
  ASSERT_EQ(setenv("BLAZE_ASSETS", dir_.string().c_str(), 1), 0);
  const platform::Resources fromEnvironment;
  EXPECT_EQ(fromEnvironment.assetFolder(), dir_.string());
  EXPECT_TRUE(fromEnvironment.LoadText("LevelData/Only").ok());
  // Made while the variable is still set, so that the given folder has something to override. It
  // is one level deeper, which is why the next line asks for Only.json directly, this time with
  // its extension.
  const platform::Resources given((dir_ / "LevelData").string());
  EXPECT_TRUE(given.LoadText("Only.json").ok());
  // Must come before the next checks: with the variable still set, a default Resources would use
  // the scratch folder and never look beside the executable.
  unsetenv("BLAZE_ASSETS");
  // The build copies the assets beside its executables, the tests' included.
  EXPECT_EQ(platform::Resources().assetFolder(), platform::AssetFoldersBeside(platform::ExecutableFolder())[0]);
  // The world's loader is the one its options name.
  platform::WorldOptions options;
  // With the environment cleared, the scratch folder can only reach the world's loader through
  // these options.
  options.assetFolder = dir_.string();
  options.saveFolder = (dir_ / "saves").string();
  EXPECT_TRUE(platform::World(options).resources().LoadText("LevelData/Only").ok());
}

// Beside the executable: assets/ in a build tree, else ../share/blazerun in an install.
TEST_F(LevelFilesTest, TheAssetsBesideTheExecutableAreABuildsOwnThenAnInstallsShare) {
  const std::filesystem::path bin = dir_ / "prefix" / "bin";
  // The share folder is expected as a sibling of bin with no ".." left in the text, because the
  // paths are compared as strings.
  const std::filesystem::path build = bin / "assets", share = dir_ / "prefix" / "share" / "blazerun";
  const std::vector<std::string> beside = platform::AssetFoldersBeside(bin.string());
  ASSERT_EQ(beside, (std::vector<std::string>{build.string(), share.string()}));
  // Neither there: the first place, so that the error names it.
  EXPECT_EQ(platform::ResolveAssetFolder({}, nullptr, beside), build.string());
  // Only the install's folder exists at this stage, so the search has to pass over the first place
  // and settle on the second.
  std::filesystem::create_directories(share);
  EXPECT_EQ(platform::ResolveAssetFolder({}, nullptr, beside), share.string());
  EXPECT_EQ(platform::ResolveAssetFolder({}, "", beside), share.string()) << "an empty setting is no setting";
  // Now both exist, and the build's own folder wins because it comes first in the list.
  std::filesystem::create_directories(build);
  EXPECT_EQ(platform::ResolveAssetFolder({}, nullptr, beside), build.string());
  // The arguments rank from left to right: given folder, environment setting, folders beside the
  // executable. This setting and the given name below are returned as they stand, although the
  // test creates neither folder; only the last group is searched for one that exists.
  EXPECT_EQ(platform::ResolveAssetFolder({}, "/elsewhere", beside), "/elsewhere");
  EXPECT_EQ(platform::ResolveAssetFolder("given", "/elsewhere", beside), "given");
}

TEST_F(LevelFilesTest, MissingOrEscapingResourcesFailNamingThePath) {
  const platform::Resources resources(dir_.string());
  const LevelDataResult missing = LoadLevelData(resources, "LevelData/Nowhere");
  ASSERT_EQ(missing.problems.size(), 1u);
  EXPECT_THAT(missing.problems[0], HasSubstr("resource \"LevelData/Nowhere\" not found"));
  // The full path, with the extension added, tells the user where the loader looked and not just
  // what was asked for.
  EXPECT_THAT(missing.problems[0], HasSubstr((dir_ / "LevelData" / "Nowhere.json").string()));

  // Puts a real file where "LevelData/../Secret" would lead. Without it that path could fail
  // merely because nothing is there, and the test would not show that leaving a folder through
  // \"..\" is refused.
  Write("Secret.json", "{}");
  for (const char* path : {"LevelData/../Secret", "/etc/passwd", ""}) {
    const platform::TextResource r = resources.LoadText(path);
    EXPECT_FALSE(r.ok()) << path;
    EXPECT_THAT(r.error, HasSubstr("not a relative path inside the asset folder")) << path;
  }
}

TEST_F(LevelFilesTest, CheckLevelsListsEveryProblemAndFails) {
  // Holds three separate problems: only 29 levels, a stand with no item before it, and an item
  // code the scene has nothing for. The item of prop 1 does not help the stand, since it comes
  // later in the list.
  std::string text =
      Doc("{\"type\": 50, \"pos\": [0, 0, 12], \"value\": 5},"
          "{\"type\": 99, \"pos\": [0, 0, 14], \"value\": 5}",
          29);
  const std::string file = Write("bad.json", text);
  std::ostringstream out, err;
  // A failed check returns 1 and writes only to the error stream, so the normal output stays
  // empty.
  EXPECT_EQ(RunCheckLevels(file, out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_THAT(err.str(), HasSubstr(file + ": 29 levels"));
  EXPECT_THAT(err.str(), HasSubstr(file + ": level 0, prop 0: a stand"));
  EXPECT_THAT(err.str(), HasSubstr(file + ": level 0, prop 1: type 99 is an item code (51 to 99), but the "
                                          "scene has nothing for it; the codes this scene places are 30 to 34"));
  EXPECT_THAT(err.str(), HasSubstr(file + ": 3 problems"));

  std::ostringstream out2, err2;
  // A file that does not exist is reported the same way, with a message and a result of 1.
  EXPECT_EQ(RunCheckLevels((dir_ / "absent.json").string(), out2, err2), 1);
  EXPECT_THAT(err2.str(), HasSubstr("absent.json: no such file"));
}

TEST_F(LevelFilesTest, CheckLevelsWarnsOfSkippedPropsAndPasses) {
  std::string text =
      Doc("{\"type\": 7, \"pos\": [0, 0, 12], \"value\": 0},"
          "{\"type\": 30, \"pos\": [0.9, 0, 14], \"value\": 5}");
  // The first match is the prop list of level 1, which gains a skipped prop behind its fuel. Level
  // 0 already has one of type 7, so the warnings must come from two different levels.
  text = ReplaceFirst(
      text, "{\"type\": 51, \"pos\": [0, 0, 9], \"value\": 3}]}",
      "{\"type\": 51, \"pos\": [0, 0, 9], \"value\": 3}, {\"type\": 29, \"pos\": [0, 0, 9], \"value\": 3}]}");
  const std::string file = Write("skipped.json", text);
  std::ostringstream out, err;
  // Warnings alone do not fail the check: the result is 0 although the error stream is not empty.
  EXPECT_EQ(RunCheckLevels(file, out, err), 0) << err.str();
  EXPECT_EQ(err.str(), file +
                           ": level 0, prop 0: warning: type 7 places nothing: the game skips codes 0 to 29 "
                           "in play; the codes this scene places are 30 to 34 (numbered gates), 35 (the triple-shot "
                           "gate), 36 to 38 (gates without a number), 50 (the stand), 51 to 53 (items) and 100 to "
                           "104 (obstacles)\n" +
                           file +
                           ": level 1, prop 1: warning: type 29 places nothing: the game skips codes 0 to 29 "
                           "in play; the codes this scene places are 30 to 34 (numbered gates), 35 (the triple-shot "
                           "gate), 36 to 38 (gates without a number), 50 (the stand), 51 to 53 (items) and 100 to "
                           "104 (obstacles)\n");
  // Skipped props are counted too: 2 in level 0, 2 in level 1 and 1 in each of the other 28 levels
  // make 32.
  EXPECT_THAT(out.str(), HasSubstr(file + ": OK with 2 warnings, 30 levels, 32 props"));

  // With a problem as well, both are told and the check fails.
  const std::string both = Write("both.json", ReplaceFirst(text, "\"type\": 30", "\"type\": 39"));
  std::ostringstream out2, err2;
  // Type 39 is a gate code without a pool. The total counts the one problem and leaves the
  // warnings out, and no OK line is printed.
  EXPECT_EQ(RunCheckLevels(both, out2, err2), 1);
  EXPECT_THAT(err2.str(), HasSubstr(both + ": level 0, prop 0: warning: type 7"));
  EXPECT_THAT(err2.str(), HasSubstr(both + ": level 0, prop 1: type 39 is a code of a gate"));
  EXPECT_THAT(err2.str(), HasSubstr(both + ": 1 problem\n"));
  EXPECT_EQ(out2.str(), "");
}

TEST(ShippedLevels, CheckLevelsPassesOnTheShippedFile) {
  const std::string file = platform::Resources().assetFolder() + "/LevelData/LevelDataA.json";
  std::ostringstream out, err;
  EXPECT_EQ(RunCheckLevels(file, out, err), 0) << err.str();
  // An empty error stream means that the shipped file has no warnings either, which the result of
  // 0 alone would not show.
  EXPECT_EQ(err.str(), "");
  const std::string summary = out.str();
  EXPECT_THAT(summary, HasSubstr(file + ": OK, 30 levels, "));
  // One line break means the summary is a single line.
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1);
}

// ---- Design rules of the shipped levels -------------------------------------------------------

constexpr float kPlayerHalfWidth = 0.3f;
constexpr float kBlockerHalfDepth = 0.8f;  // obstacle depth plus the character's
// Narrowest free span that counts as a lane. Blocked spans are already widened by the character,
// so this is the room left for the character's centre, not the visible gap between two blockers.
constexpr float kMinLaneWidth = 0.2f;

// GateManager type of each gate code (the pool table of level_data.h); -1: not a gate.
int GateKind(int code) {
  // Codes 30 and 34 share kind 0, so kinds cannot be worked out from the codes by subtraction. A
  // gate code added to the scene needs its entry here, or the checks below will not treat it as a
  // gate.
  static const std::map<int, int> kinds = {{30, 0}, {31, 1}, {32, 2}, {33, 3}, {34, 0},
                                           {35, 5}, {36, 4}, {37, 6}, {38, 7}};
  auto it = kinds.find(code);
  return it == kinds.end() ? -1 : it->second;
}
// Kinds 2, 3 and 7, which are codes 32, 33 and 38, are left out. A row made up only of these is a
// fault.
bool IsGoodGate(int kind) { return kind == 0 || kind == 1 || kind == 4 || kind == 5 || kind == 6; }

struct Span {
  float lo, hi;
};

// The x span a blocker (obstacle, enemy, stand) may take over its life, widened by the character.
Span BlockedSpan(const Prop& p) {
  // Starts as a stand at rest, with both ends at the prop's own x. The obstacle branch replaces
  // the width and may stretch one end.
  float lo = p.pos.x, hi = p.pos.x, half = kStandHalfWidth;
  if (p.type >= 100) {
    // IsBlocker lets only 100 to 104 through, so the pool stays between 0 and 4 when it indexes
    // the widths. The movement is in the low 8 bits of the value.
    const int pool = p.type - 100, move = p.value & 0xFF;
    half = kObstacleHalfWidth[pool];
    float to = p.pos.x;
    // A moving obstacle slides to the far side: one that starts at x above 0 goes to the negative
    // slide position, any other to the positive one. A spike starting at x 1 therefore takes up
    // everything from -kSpikeSlideX to 1.
    if (pool == 0 && move == kMoveSpikeMove) to = p.pos.x > 0 ? -kSpikeSlideX : kSpikeSlideX;
    if (pool == 1 && move == kMoveSawMove) to = p.pos.x > 0 ? -kSawSlideX : kSawSlideX;
    lo = std::min(lo, to);
    hi = std::max(hi, to);
  }
  // Adding the character's half width lets the callers treat the character as a point. A blocker
  // at x 1 with a half width of 0.5 keeps the centre out of 0.2 to 1.8.
  return {lo - half - kPlayerHalfWidth, hi + half + kPlayerHalfWidth};
}
bool IsBlocker(const Prop& p) { return p.type == 50 || (p.type >= 100 && p.type <= 104); }

// Free x spans of the track at z.
std::vector<Span> FreeAt(const Level& level, float z) {
  std::vector<Span> blocked;
  for (const Prop& p : level.propList) {
    // Depth works like width: a blocker counts for every z within 0.8 of its own, the limit
    // included, so it closes its span over a stretch 1.6 long.
    if (IsBlocker(p) && std::fabs(p.pos.z - z) <= kBlockerHalfDepth) blocked.push_back(BlockedSpan(p));
  }
  // The sweep below goes from left to right and needs the spans ordered by their left ends.
  std::sort(blocked.begin(), blocked.end(), [](const Span& a, const Span& b) { return a.lo < b.lo; });
  std::vector<Span> free;
  float x = -kSideLimit;
  for (const Span& b : blocked) {
    // x is the point up to which the track is dealt with, so a span that starts beyond it leaves a
    // gap. The gap is cut at the side limit, as a blocker near the edge can reach past it.
    if (b.lo > x) free.push_back({x, std::min(b.lo, kSideLimit)});
    // The larger of the two is kept because spans may lie inside one another: after one from -1 to
    // 1, another from -0.5 to 0 must not move x back and open a gap that is not there.
    x = std::max(x, b.hi);
  }
  if (x < kSideLimit) free.push_back({x, kSideLimit});
  // Drops gaps too narrow to use, such as the 0.1 between spans ending at 0.5 and starting at 0.6.
  // This also removes a piece of negative width, which arises when x has already passed the side
  // limit.
  free.erase(std::remove_if(free.begin(), free.end(), [](const Span& s) { return s.hi - s.lo < kMinLaneWidth; }),
             free.end());
  return free;
}

// The good player's run: the best gate of every row and every free fuel pickup, in z order.
struct GoodRun {
  // Values at the start of a level. The rate is the interval between volleys, so smaller is
  // better, while speed and range grow towards 10.
  int power = 1;
  float rate = 0.3f, speed = 5, range = 5;
  std::vector<std::string> faults;

  // Reaching a higher form gives one bonus per call, however many forms are passed. Going from 5
  // to 55 moves from form 0 to form 3, yet the rate only falls from 0.3 to 0.25 and speed and
  // range rise by 1 each.
  void LevelUp(int n) {
    const int old = Form(power);
    power += n;
    const int now = Form(power);
    if (now > old) {
      if (rate > 0.01f) rate = std::max(0.01f, rate - 0.05f);
      if (speed < 10) speed = std::min(10.0f, speed + 1);
      if (range < 10) range = std::min(10.0f, range + 1);
    }
  }
  // The limits belong to the higher form: 9 is still form 0 and 10 is form 1. The targets in Gate
  // repeat these numbers and must change with them.
  static int Form(int p) { return p < 10 ? 0 : p < 30 ? 1 : p < 50 ? 2 : p < 100 ? 3 : 4; }
  // For kind 0 the value counts hundredths of rate and tenths of speed: 5 takes the rate from 0.3
  // to 0.25 and the speed from 5 to 5.5. Kinds 4 and 5 rank as good gates but change nothing that
  // this run keeps track of.
  void Gate(int kind, int v) {
    if (kind == 0) {
      if (rate > 0.01f) rate = std::max(0.01f, rate - v * 0.01f);
      if (speed < 10) speed = std::min(10.0f, speed + v * 0.1f);
    } else if (kind == 1) {
      if (range < 10) range = std::min(10.0f, range + v);
    } else if (kind == 6) {
      // Raises the power to the start of the next form, so 12 becomes 30. Going through LevelUp
      // also brings the bonus of the new form. From 100 on there is no higher form, and the gate
      // adds 100 without a bonus.
      const int target = power < 10 ? 10 : power < 30 ? 30 : power < 50 ? 50 : power < 100 ? 100 : power + 100;
      LevelUp(target - power);
    }
  }
  // Straight volleys that can meet a stand between the end of the range and the character.
  int ShotsAtStand() const {
    // With the starting values this is (5 + 3 * 4.5 / 5 - 1.3) / 3, about 2.13. Divided by the
    // rate of 0.3 it gives 7.1, and the conversion cuts that down to 7 whole volleys.
    const float window = (range + 3 * (range - 0.5f) / speed - 1.3f) / 3;
    return static_cast<int>(window / rate);
  }
};

void CheckLevel(const Level& level, int index, GoodRun& run) {
  std::ostringstream where;
  where << "level " << index << ": ";
  // Faults are collected instead of failing at once, so that one run of the test lists everything
  // wrong in all the levels.
  auto fault = [&](const std::string& s) { run.faults.push_back(where.str() + s); };

  // Props lie ahead of the character and before the goal; the one triple gate is used once.
  int triples = 0;
  for (const Prop& p : level.propList) {
    // In a level of 60 a prop may lie from z 8 to z 56, both included.
    if (p.pos.z < 8 || p.pos.z > level.distance - 4) fault("a prop at z " + std::to_string(p.pos.z));
    triples += p.type == 35;
  }
  if (triples > 1) fault("the one triple-shot gate placed " + std::to_string(triples) + " times");
  // A lane is free at every z, and every pickup outside a stand can be reached.
  for (float z = 0; z < level.distance; z += 0.1f) {
    if (FreeAt(level, z).empty()) {
      fault("no free lane at z " + std::to_string(z));
      // Stops at the first blocked place, since the following steps of 0.1 would mostly repeat the
      // same fault.
      break;
    }
  }
  // Gate rows: 6 apart, no blocker within 3 of a row.
  std::vector<float> rows;
  for (const Prop& p : level.propList) {
    // Gates side by side form one row, so a gate within 0.01 of the last row adds none. Only the
    // last row is compared, which relies on the file listing its gates in z order.
    if (GateKind(p.type) >= 0 && (rows.empty() || std::fabs(rows.back() - p.pos.z) > 0.01f)) rows.push_back(p.pos.z);
  }
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // Exactly 6 is allowed. A row listed out of z order gives a negative distance and is therefore
    // reported here as well.
    if (rows[i] - rows[i - 1] < 6)
      fault("gate rows at z " + std::to_string(rows[i - 1]) + " and " + std::to_string(rows[i]));
  }
  for (float r : rows) {
    for (const Prop& p : level.propList) {
      // Measured in both directions along the track; a blocker exactly 3 away is accepted.
      if (IsBlocker(p) && std::fabs(p.pos.z - r) < 3) fault("a blocker beside the gate row at z " + std::to_string(r));
    }
  }
  // The good player's power: take the best gate of each row and every free fuel pickup.
  std::vector<bool> held(level.propList.size(), false);
  // Follows the list order and not z, because a stand takes the last item listed before it. A held
  // item is no free pickup, so the run below must not count its fuel.
  int lastItem = -1;
  for (std::size_t i = 0; i < level.propList.size(); ++i) {
    const int t = level.propList[i].type;
    if (t > 50 && t < 100) lastItem = static_cast<int>(i);
    if (t == 50 && lastItem >= 0) held[lastItem] = true;
  }
  // Sorts indices and leaves the props where they are, since held is indexed by position in the
  // file.
  std::vector<std::size_t> order(level.propList.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The run meets props by z, whatever the file order, so each stand is judged with the upgrades
  // gained before it. A stable sort keeps gates of the same row in file order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return level.propList[a].pos.z < level.propList[b].pos.z; });
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Prop& p = level.propList[order[k]];
    if (p.type == 51 && !held[order[k]]) {
      bool reachable = false;
      // The free spans are for the character's centre, so the fuel's x itself has to lie inside
      // one of them.
      for (const Span& s : FreeAt(level, p.pos.z)) reachable = reachable || (p.pos.x >= s.lo && p.pos.x <= s.hi);
      if (!reachable) fault("fuel at z " + std::to_string(p.pos.z) + " lies inside a blocker");
      // Counted even when the fuel was just reported as out of reach, so that this fault does not
      // bring a second one about low power.
      run.LevelUp(p.value);
    } else if (GateKind(p.type) >= 0 && (k == 0 || level.propList[order[k - 1]].pos.z != p.pos.z)) {
      // First gate of a row: pick the best of the row (form up, triple, assistant, then rate, range).
      int best = -1, bestValue = 0, bestRank = 99;
      // Looks at the whole row from its first gate on. The later gates of the row fail the
      // condition above, so only one gate per row is taken.
      for (std::size_t j = k; j < order.size() && level.propList[order[j]].pos.z == p.pos.z; ++j) {
        const Prop& g = level.propList[order[j]];
        const int kind = GateKind(g.type);
        // Indexed by kind, lower is better: kind 6 comes first, then 5, 4, 0 and 1. Bad kinds have
        // 90, still below the starting 99, so a row of bad gates does yield a best one, which is
        // then reported as a fault.
        static const int kRank[8] = {3, 4, 90, 90, 2, 1, 0, 90};
        // Only a better rank replaces the choice. Between two gates of equal rank the first listed
        // stays, whatever their values.
        if (kRank[kind] < bestRank) {
          bestRank = kRank[kind];
          best = kind;
          // Uses the low 8 bits as a signed number: 5 stays 5, while 251 becomes -5.
          bestValue = static_cast<std::int8_t>(g.value & 0xFF);
        }
      }
      if (!IsGoodGate(best)) fault("a gate row at z " + std::to_string(p.pos.z) + " without a good gate");
      run.Gate(best, bestValue);
    } else if (p.type == 50 && static_cast<int>(p.value) > run.ShotsAtStand()) {
      // Reached when the stand's count is higher than the volleys the run can fire at this point.
      // With the starting values a count of 7 passes and 8 is a fault.
      fault("a stand of count " + std::to_string(p.value) + " at z " + std::to_string(p.pos.z) +
            " where the good run fires only " + std::to_string(run.ShotsAtStand()) + " volleys at it");
    }
  }
  // 50 is where form 3 begins, so a good run must end in one of the two highest forms.
  if (run.power < 50) fault("the good run reaches the goal at power " + std::to_string(run.power) + " only");
}

TEST(ShippedLevels, KeepALaneGateSpacingAndReachTheTopFormsByTheBoss) {
  const LevelDataResult r = LoadLevelData(platform::Resources());
  ASSERT_TRUE(r.ok()) << Joined(r.problems);
  // Without this a short list would pass, because the loop would simply have fewer levels to
  // check.
  ASSERT_GE(r.data.levelList.size(), kMinLevelCount);
  std::vector<std::string> faults;
  for (std::size_t i = 0; i < r.data.levelList.size(); ++i) {
    const Level& level = r.data.levelList[i];
    EXPECT_GE(level.distance, 60) << "level " << i;
    EXPECT_LE(level.distance, 180) << "level " << i;
    EXPECT_EQ(level.goal, 30) << "level " << i;
    // A new run for each level: no power or upgrade carries over, so every level must be winnable
    // from the starting values.
    GoodRun run;
    CheckLevel(level, static_cast<int>(i), run);
    faults.insert(faults.end(), run.faults.begin(), run.faults.end());
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

TEST(ShippedLevels, UseEveryGateItemObstacleAndMovement) {
  const LevelDataResult r = LoadLevelData(platform::Resources());
  ASSERT_TRUE(r.ok()) << Joined(r.problems);
  std::map<int, int> codes, moves;
  for (const Level& l : r.data.levelList) {
    for (const Prop& p : l.propList) {
      ++codes[p.type];
      // Only obstacles and enemies keep a movement in their value. The value of a gate or item
      // would otherwise be counted as a movement that no obstacle uses.
      if (p.type >= 100) ++moves[p.value & 0xFF];
    }
  }
  // These are all the codes the default scene places. A code no level uses is looked up as 0 and
  // fails here by name.
  for (int code : {30, 31, 32, 33, 34, 35, 36, 37, 38, 50, 51, 52, 53, 100, 101, 102, 103, 104}) {
    EXPECT_GT(codes[code], 0) << "code " << code;
  }
  // Walks the movement numbers from the first to the last, so one added between them is required
  // in the shipped levels as well.
  for (int move = kMoveSpike; move <= kMoveFanL; ++move) EXPECT_GT(moves[move], 0) << "movement " << move;
  // Level 0 teaches without hurting: no obstacles or enemies.
  for (const Prop& p : r.data.levelList[0].propList) EXPECT_LT(p.type, 100);
}

}  // namespace
