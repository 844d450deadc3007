// Exact replays: a recorded run played back goes the same way, and a recording that does not fit
// the build, its level data or its own digests says so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/modes/autoplay_bot.h"
#include "app/modes/headless_run.h"
#include "app/modes/options.h"
#include "app/modes/replay.h"
#include "app/modes/replay_run.h"
#include "app/reports/level_map.h"
#include "app/scene/game_scene.h"
#include "build_config.h"
#include "platform/save_store.h"
#include "platform/window.h"
#include "platform/world.h"
#include "support/flow_fixture.h"
#include "support/kept_replay.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Event = std::pair<std::string, std::string>;  // status, name

// What a run gave back: its exit code and the text it wrote to each of its two streams.
struct Result {
  int code = 0;
  std::string out, err;
};

// Opened as binary so that the bytes come back unchanged; a file that cannot be opened reads as an
// empty string.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<Event> Events(const fs::path& folder) { return flow_test::ReadProgression(folder.string()); }

// The game's assets copied to a folder of the test's own, so that a test may change the level
// file; BLAZE_ASSETS points the runs there for the test's length.
class ReplayTest : public ::testing::Test {
 protected:
  // The source folder is asked for and copied before BLAZE_ASSETS changes, because afterwards the
  // variable names the copy itself.
  ReplayTest() {
    fs::copy(platform::Resources().assetFolder(), assets_.path(), fs::copy_options::recursive);
    const char* old = std::getenv("BLAZE_ASSETS");
    // The comma keeps both assignments under the if. The value is copied at once, since the setenv
    // below may make the pointer from getenv invalid, and the flag tells a variable set to an
    // empty string from one not set.
    if (old) oldAssets_ = old, hadAssets_ = true;
    setenv("BLAZE_ASSETS", assets_.str().c_str(), 1);
  }
  // Runs after a failed assertion too, so a failing test does not leave later ones pointed at its
  // deleted folder.
  ~ReplayTest() override {
    if (hadAssets_) setenv("BLAZE_ASSETS", oldAssets_.c_str(), 1);
    else unsetenv("BLAZE_ASSETS");
  }

  // Options for a run played by the bot. Each run made with them writes to the same recording_, so
  // a test has the latest recording there.
  app::Options RunOptions(const TempFolder& saves, int levels) const {
    app::Options o;
    o.headless = true;
    o.levels = levels;
    o.saveDir = saves.str();
    o.record = recording_.string();
    return o;
  }
  // Runs the game headless in this process and collects its output. It writes a recording only if
  // o.record is set; the test of runs from saves clears it for the levels played beforehand.
  static Result Record(const app::Options& o) {
    std::ostringstream out, err;
    Result r;
    r.code = app::RunHeadless(o, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  // Plays a recording back through the same entry point as the command line, so exit codes and
  // messages can be checked together. Some callers pass an empty saveDir on purpose.
  static Result Replay(const fs::path& file, const std::string& saveDir) {
    app::Options o;
    o.replay = file.string();
    o.saveDir = saveDir;
    std::ostringstream out, err;
    Result r;
    r.code = app::RunReplay(o, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  // The recording with its text changed by `edit`, as a new file.
  fs::path Edited(const std::function<void(std::string&)>& edit) {
    // Works on a copy, so recording_ stays whole and can be edited again. Each call overwrites the
    // same edited.rec, so a file must be replayed before the next is made; the name appears in the
    // expected messages.
    std::string text = ReadText(recording_);
    edit(text);
    const fs::path p = work_.path() / "edited.rec";
    TempFolder::Write(p, text);
    return p;
  }
  // Finds the first line that begins with `start` and replaces it up to, but not including, its
  // newline. The search includes the newline before the line, so the file's first line cannot be
  // matched. It returns void and changes the text in place because ASSERT_NE needs a void
  // function; a line not found fails the test and leaves the text as it was.
  void ReplaceLine(std::string& text, const std::string& start, const std::string& with) {
    const auto at = text.find("\n" + start);
    ASSERT_NE(at, std::string::npos) << start;
    text.replace(at + 1, text.find('\n', at + 1) - at - 1, with);
  }

  // The order of these members matters: recording_ is built from work_, and kept_ from recording_.
  // Destruction runs backwards, so kept_ goes while the folder that holds the recording still
  // exists.
  TempFolder assets_, work_;
  fs::path recording_ = work_.path() / "run.rec";
  KeptReplay kept_{recording_};
  std::string oldAssets_;
  bool hadAssets_ = false;
};

// The settings for reading "pass" saves back, used to compare the level reached in both save
// folders.
const platform::SaveSettings kPass = platform::SaveSettings::Aes(platform::build_config::kSavePassword);

TEST_F(ReplayTest, RecordedRunsReplayWithTheSameLinesEventsAndDigests) {
  // A pointer script: the title tapped, a weave across the track, then held to the end.
  const fs::path script = work_.path() / "weave.txt";
  TempFolder::Write(script,
                    "up 30\nhold 540 400 3\nup 10\ndrag 300 400 800 400 400\ndrag 800 400 300 400 400\n"
                    "hold 540 400 2400\n");
  struct Case {
    const char* name;
    bool scripted;
    int levelsBefore;  // levels played first, so that the recorded run starts from saves
    int levels;
  };
  for (const Case& c : {Case{"bot from saves", false, 1, 2}, Case{"pointer script", true, 0, 1}}) {
    SCOPED_TRACE(c.name);
    // New folders for each case: the replay must start from the saves inside the recording, not
    // from ones left on disk.
    TempFolder saves, replaySaves;
    if (c.levelsBefore) {
      app::Options before = RunOptions(saves, c.levelsBefore);
      // The levels played beforehand only prepare the saves, so they must not be recorded.
      before.record.clear();
      ASSERT_EQ(Record(before).code, 0);
    }
    // The event log goes on from run to run, so what is there now is remembered and taken off
    // after the recorded run.
    const std::vector<Event> eventsBefore = Events(saves.path());
    app::Options o = RunOptions(saves, c.levels);
    if (c.scripted) {
      o.script = script.string();
      // The scripted case plays no levels beforehand, but this save alone means that its recording
      // has start saves to carry.
      platform::SaveStore(saves.str()).Save("accept", true, "non");
    }
    const Result recorded = Record(o);
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    ASSERT_NE(recorded.out.find("level "), std::string::npos) << recorded.out;  // a level ended

    const std::string text = ReadText(recording_);
    const app::Replay replay = app::ParseReplay(text, "run.rec");
    // Makes sure that the replay is compared at many points, as a recording with no digests could
    // not disagree.
    EXPECT_GT(replay.digests.size(), 10u);
    // Empty start saves are expected only when neither earlier levels nor the "accept" save were
    // there. Both cases have one of the two, so both recordings must hold saves.
    EXPECT_EQ(replay.startSaves.empty(), !c.levelsBefore && !c.scripted);

    const Result replayed = Replay(recording_, replaySaves.str());
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out);
    std::vector<Event> recordedEvents = Events(saves.path());
    // Cuts off the events of the earlier levels, leaving those of the recorded run. The replay's
    // folder began empty, so its log can be compared whole.
    recordedEvents.erase(recordedEvents.begin(), recordedEvents.begin() + long(eventsBefore.size()));
    EXPECT_EQ(Events(replaySaves.path()), recordedEvents);
    // The replay's saves end where the run's did.
    EXPECT_EQ(platform::SaveStore(replaySaves.str()).Load<std::uint16_t>("level", "pass", kPass),
              platform::SaveStore(saves.str()).Load<std::uint16_t>("level", "pass", kPass));
  }
}

TEST_F(ReplayTest, ARecordingThatDoesNotFitIsRefusedWithTheReason) {
  TempFolder saves;
  ASSERT_EQ(Record(RunOptions(saves, 1)).code, 0);
  struct Case {
    const char* name;
    // A function and not a ready path, so that each file is made just before its replay: the edits
    // share one file name, and the last case changes the level file that the others need
    // unchanged.
    std::function<fs::path()> make;
    std::string saveDir;
    const char* says;
  };
  const fs::path levelFile = assets_.path() / "LevelData" / "LevelDataA.json";
  const Case cases[] = {
      {"another game version",
       [&] { return Edited([&](std::string& t) { ReplaceLine(t, "game-version", "game-version 0.9.0"); }); }, "",
       "recorded by game version 0.9.0, this build is version"},
      {"a folder that holds saves", [&] { return recording_; }, saves.str(), "holds saves already"},
      {"a cut-off file", [&] { return Edited([](std::string& t) { t.resize(t.rfind("end ")); }); }, "",
       "cut off (no 'end' line"},
      {"an unknown record", [&] { return Edited([&](std::string& t) { ReplaceLine(t, "seed", "sead 1"); }); }, "",
       "edited.rec:4: unknown record 'sead'"},
      // Last: it leaves the level file changed until the end of the test.
      {"a changed level file",
       [&] {
         std::string levels = ReadText(levelFile);
         // A space before the last brace leaves the JSON's meaning the same, so the recording must
         // be tied to the file's bytes and not to the values read from it.
         levels.insert(levels.rfind('}'), " ");  // any change to the file counts
         TempFolder::Write(levelFile, levels);
         return recording_;
       },
       "", "recorded with other level data"},
  };
  const std::string levelsBefore = ReadText(levelFile);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Replay(c.make(), c.saveDir);
    EXPECT_EQ(r.code, 1);  // the file is at fault, not the command line
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // Nothing on the output stream: the refusal comes before a level's result is printed.
    EXPECT_EQ(r.out, "");
  }
  TempFolder::Write(levelFile, levelsBefore);
  // Recording one level left three events; a replay that had played into this folder would have
  // added its own.
  EXPECT_EQ(Events(saves.path()).size(), 3u);  // the folder with saves was left as it was
}

// Every number a recording gives is one the game can play; a refusal names the line and the field.
TEST_F(ReplayTest, NumbersOutsideWhatTheGamePlaysAreRefusedNamingTheField) {
  TempFolder saves;
  ASSERT_EQ(Record(RunOptions(saves, 1)).code, 0);
  // The first frame's line with its value at `index` (after "f") replaced.
  auto frameValue = [&](int index, const std::string& value) {
    return Edited([&](std::string& t) {
      // The + 1 steps over the newline, so the line starts at its "f" and the newline before it
      // survives the replacement.
      const auto at = t.find("\nf ") + 1;
      const auto end = t.find('\n', at);
      std::istringstream words(t.substr(at, end - at));
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      // Word 0 is the "f" itself, so value n is word n + 1: index 6, the screen width, is w[7].
      w[std::size_t(index) + 1] = value;
      std::string line;
      for (const std::string& word : w) line += (line.empty() ? "" : " ") + word;
      t.replace(at, end - at, line);
    });
  };
  auto header = [&](const std::string& key, const std::string& line) {
    return Edited([&](std::string& t) { ReplaceLine(t, key, line); });
  };
  // Values are checked as the floats they become: 1e300 does not fit and is reported as inf, and
  // the hexadecimal -0x1p-6 is -1/64, printed as -0.015625. The limits differ by place: a width of
  // 0 is refused in the header but allowed in a frame, whose range starts at 0.
  const std::pair<std::function<fs::path()>, const char*> cases[] = {
      {[&] { return header("frame-time", "frame-time -1"); }, "edited.rec:5: frame-time -1 is outside 0.001 to 0.333"},
      {[&] { return header("frame-time", "frame-time 1e300"); }, "edited.rec:5: frame-time inf is outside"},
      {[&] { return header("frame-time", "frame-time 1e-30"); }, "edited.rec:5: frame-time 1e-30 is outside"},
      {[&] { return header("screen", "screen 0 0"); }, "edited.rec:7: screen width 0 is outside 1 to 16384 pixels"},
      {[&] { return header("screen", "screen 540 99999"); }, "screen height 99999 is outside 1 to 16384"},
      {[&] { return header("levels", "levels -1"); }, "'-1' is not a number here"},
      {[&] { return header("levels", "levels 1000001"); }, "levels 1000001 is outside 0 to 1000000"},
      {[&] { return header("digest-every", "digest-every 0"); }, "digest-every 0 is outside 1 to 864000"},
      {[&] { return frameValue(0, "nan"); }, "frame time nan is outside 0 to 86400 s"},
      {[&] { return frameValue(0, "-0x1p-6"); }, "frame time -0.015625 is outside"},
      {[&] { return frameValue(1, "inf"); }, "paused time inf is outside"},
      {[&] { return frameValue(2, "7"); }, "pointer down 7 is outside 0 to 1"},
      {[&] { return frameValue(4, "nan"); }, "pointer x nan is outside -65536 to 65536"},
      {[&] { return frameValue(5, "1e30"); }, "pointer y 1e+30 is outside"},
      {[&] { return frameValue(6, "20000"); }, "screen width 20000 is outside 0 to 16384"},
  };
  for (const auto& [make, says] : cases) {
    SCOPED_TRACE(says);
    const Result r = Replay(make(), "");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // A minimised window's frames (0 x 0) and a frame time of 0 (the frames' own) still replay.
  const Result r = Replay(Edited([&](std::string& t) { ReplaceLine(t, "frame-time", "frame-time 0"); }), "");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Replay(frameValue(6, "0"), "").code, 0);
}

TEST_F(ReplayTest, ARecordingThatCannotBeWrittenFailsTheRunNamingTheFile) {
  TempFolder saves;
  app::Options o = RunOptions(saves, 1);
  // The folder "missing" is never created, so the file cannot be opened for writing.
  o.record = (work_.path() / "missing" / "run.rec").string();
  const Result r = Record(o);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(o.record + ": cannot write"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("summary: 1 levels played"), std::string::npos) << r.out;  // the run itself went through
}

TEST_F(ReplayTest, ADigestPlantedWrongIsReportedAtItsFrame) {
  TempFolder saves, replaySaves;
  ASSERT_EQ(Record(RunOptions(saves, 1)).code, 0);
  // Two wrong digests: the first is the one told, and the replay stops there.
  const fs::path planted = Edited([&](std::string& t) {
    // The space after the number keeps "d 600 " from matching a longer frame number such as 6000.
    // Both lines must exist in the recording, or ReplaceLine fails the test.
    ReplaceLine(t, "d 600 ", "d 600 00000000deadbeef");
    ReplaceLine(t, "d 1200 ", "d 1200 00000000deadbeef");
  });
  const Result r = Replay(planted, replaySaves.str());
  // A replay that strays has a code of its own, apart from the 1 for a recording that is refused.
  EXPECT_EQ(r.code, 4);
  EXPECT_NE(r.err.find("went another way at frame 600 "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("recorded 00000000deadbeef"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("frame 1200"), std::string::npos) << r.err;
  // The summary comes at the end of a run, so its absence shows that the replay stopped early.
  EXPECT_EQ(r.out.find("summary"), std::string::npos) << r.out;
}

// A window's frames are as long as the machine made them: the recording keeps each one's time,
// and playing it back at one fixed time would go another way.
TEST_F(ReplayTest, FramesOfChangingLengthReplayExactly) {
  // Five lengths in turn, from 1/75 s to 1/30 s, so that no single fixed time can stand for them
  // all.
  const float lengths[] = {1 / 60.f, 1 / 45.f, 1 / 75.f, 1 / 30.f, 1 / 58.f};
  TempFolder saves;
  std::string text;
  std::uint64_t finalDigest = 0;
  {
    platform::WorldOptions wo;
    wo.seed = 11;
    wo.saveFolder = saves.str();
    platform::World world(wo);
    auto scene = app::BuildGameScene(world);
    app::AutoplayBot bot(world, *scene, {});
    // The bot becomes the source before the recorder wraps the input, so that its pointer is what
    // gets recorded. Both are in place before Load, as the player is in the replay below.
    world.input().SetSource(&bot);
    app::ReplayHeader header;
    header.seed = 11;
    header.digestEvery = 10;
    app::ReplayRecorder recorder(header, {});
    recorder.Wrap(world.input());
    world.Load();
    for (int i = 0; i < 1500; ++i) {
      const float dt = lengths[i % 5];
      world.Step(dt);
      // The recorder is given the same dt as the step, since that is the time the replay will step
      // with.
      recorder.AfterStep(world, *scene, dt);
    }
    finalDigest = app::StateDigest(*scene);
    text = app::ReplayText(recorder.replay());
    // Ends the scene while the world, bot and recorder still exist; left to the end of the block,
    // the bot and recorder would go before it.
    scene.reset();
  }
  const app::Replay replay = app::ParseReplay(text, "window.rec");
  // The second pass is the counter-check: the same recording at a fixed 1/60 s must disagree,
  // which shows that the digests notice frame times and that the first pass means something.
  for (const bool ownTimes : {true, false}) {
    SCOPED_TRACE(ownTimes ? "the frames' own times" : "a fixed time");
    TempFolder replaySaves;
    platform::WorldOptions wo;
    wo.seed = replay.header.seed;
    wo.saveFolder = replaySaves.str();
    platform::World world(wo);
    auto scene = app::BuildGameScene(world);
    app::ReplayPlayer player(replay);
    world.input().SetSource(&player);
    world.Load();
    std::string mismatch;
    bool same = true;
    // Stops at the first disagreement, or when the recorded frames run out.
    while (same && !player.done()) {
      world.Step(ownTimes ? player.nextFrame().dt : 1 / 60.f);
      same = player.Check(world, *scene, mismatch);
    }
    // Agreement is expected with the frames' own times and a mismatch with the fixed time, so the
    // result has to equal the loop's flag.
    EXPECT_EQ(same, ownTimes) << mismatch;
    if (ownTimes) {
      EXPECT_EQ(app::StateDigest(*scene), finalDigest);
    }
    scene.reset();
  }
}

// The file keeps a frame as it was: times and positions bit for bit, every key (the window's
// F11 included), the start saves' bytes.
TEST(ReplayFile, ReadsBackWhatItWrote) {
  // The seed has its top bit set, so reading it back as a signed number would fail.
  app::Replay r;
  r.header.seed = 0xfedcba9876543210ull;
  r.header.frameTime = 1 / 60.f;
  // The bytes include a zero and 0xff, which would be lost or changed if they were handled as a C
  // string or as signed characters.
  r.startSaves.push_back({"pass.save", {0x00, 0xff, 0x10, 0x7f}});
  app::ReplayFrame f;
  f.dt = 0.0166666675f;
  f.pausedFor = 2.5e-7f;
  f.x = 539.99994f;
  // Negative zero equals zero under ==, so a lost sign shows only in the byte comparison below.
  f.y = -0.0f;
  f.down = f.pressed = true;
  f.screenWidth = 540;
  f.screenHeight = 960;
  f.keyCount = 2;
  f.keys[0] = 'a';
  f.keys[1] = platform::kKeyF11;
  r.frames = {f, app::ReplayFrame{}};
  r.digests = {{1, 0x0123456789abcdefull}, {2, ~0ull}};
  const app::Replay back = app::ParseReplay(app::ReplayText(r), "x.rec");
  EXPECT_EQ(back.header.seed, r.header.seed);
  EXPECT_EQ(back.header.frameTime, r.header.frameTime);
  ASSERT_EQ(back.startSaves.size(), 1u);
  EXPECT_EQ(back.startSaves[0].bytes, r.startSaves[0].bytes);
  ASSERT_EQ(back.frames.size(), 2u);
  const app::ReplayFrame& g = back.frames[0];
  // Compares 16 bytes starting at dt, so it relies on the four floats standing next to each other
  // in ReplayFrame in this order; a field put between them would change what is compared.
  EXPECT_EQ(std::memcmp(&g.dt, &f.dt, 4 * sizeof(float)), 0);  // dt, pausedFor, x, y
  EXPECT_EQ(g.keyCount, 2);
  EXPECT_EQ(g.keys[1], platform::kKeyF11);
  EXPECT_TRUE(g.down && g.pressed);
  EXPECT_EQ(g.screenHeight, 960);
  ASSERT_EQ(back.digests.size(), 2u);
  EXPECT_EQ(back.digests[1].value, ~0ull);
}

TEST_F(ReplayTest, ThePathOfARecordedLevelRunsFromTheStartToTheGoal) {
  TempFolder saves;
  ASSERT_EQ(Record(RunOptions(saves, 1)).code, 0);
  app::Replay replay;
  std::ostringstream err;
  ASSERT_TRUE(app::LoadReplay(recording_.string(), replay, err)) << err.str();
  app::Options o;
  o.replay = recording_.string();
  // Asks for level 0 with a length of 60; the path must then begin within 1 of y = 0 and end
  // within 2 of y = 60.
  const std::optional<app::MapPath> path = app::RecordedPath(o, replay, 0, 60.0f, err);
  ASSERT_TRUE(path) << err.str();
  ASSERT_GT(path->points.size(), 100u);
  EXPECT_NEAR(path->points.front().y, 0.0f, 1.0f);
  EXPECT_NEAR(path->points.back().y, 60.0f, 2.0f);
  for (const platform::Vec2& p : path->points) ASSERT_LE(std::abs(p.x), 2.2f);
  // A level the recording never reaches has no path; the command says so.
  EXPECT_TRUE(app::RecordedPath(o, replay, 5, 60.0f, err)->points.empty());
  // The recording holds one level, number 0, so a map of level 5 must fail with a reason and not
  // draw an empty path.
  o.mapFirst = o.mapLast = 5;
  o.mapFile = (work_.path() / "map.png").string();
  std::ostringstream out, err2;
  EXPECT_EQ(app::RunReplayLevelMap(o, out, err2), 1);
  EXPECT_NE(err2.str().find("does not play level 5"), std::string::npos) << err2.str();
  // The same options with a level that was played now give code 0 and a file.
  o.mapFirst = o.mapLast = 0;
  EXPECT_EQ(app::RunReplayLevelMap(o, out, err2), 0) << err2.str();
  EXPECT_TRUE(fs::exists(o.mapFile));
}

}  // namespace
