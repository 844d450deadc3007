// The whole game, headless, played by the autoplay bot through the executable's own run loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "app/modes/autoplay_bot.h"
#include "app/modes/headless_run.h"
#include "app/modes/options.h"
#include "build_config.h"
#include "combat/fire_balls.h"
#include "flow/game_manager.h"
#include "flow/player_setting.h"
#include "level/level_data.h"
#include "platform/audio.h"
#include "platform/pool.h"
#include "platform/save_store.h"
#include "platform/ui.h"
#include "platform/update_scheduler.h"
#include "player/player_controller.h"
#include "support/flow_fixture.h"
#include "support/game_fixture.h"
#include "support/host_record.h"
#include "support/kept_replay.h"
#include "support/level_json.h"
#include "support/temp_folder.h"

namespace {

using Event = std::pair<std::string, std::string>;  // status, name

struct RunResult {
  int code = 0;
  std::string out, err;
  std::vector<std::string> lines;
};

RunResult Play(const app::Options& o) {
  std::ostringstream out, err;
  RunResult r;
  r.code = app::RunHeadless(o, out, err);
  r.out = out.str();
  r.err = err.str();
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) r.lines.push_back(line);
  return r;
}

app::Options Opts(const TempFolder& saves, int levels, std::uint64_t seed = 1) {
  app::Options o;
  o.headless = true;
  o.levels = levels;
  o.seed = seed;
  o.saveDir = saves.str();
  return o;
}

std::vector<Event> Events(const std::filesystem::path& folder) { return flow_test::ReadProgression(folder.string()); }

std::vector<std::string> Starts(const std::vector<Event>& events) {
  std::vector<std::string> names;
  for (const auto& [status, name] : events)
    if (status == "start") names.push_back(name);
  return names;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

const platform::SaveSettings kPass = platform::SaveSettings::Aes(platform::build_config::kSavePassword);

TEST(GameEndToEnd, BotWinsTheFirstLevelAndANewRunStartsAtTheNext) {
  TempFolder saves;
  RunResult first = Play(Opts(saves, 1));
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_EQ(first.lines.size(), 2u) << first.out;
  EXPECT_TRUE(StartsWith(first.lines[0], "level 0: complete")) << first.out;
  EXPECT_TRUE(StartsWith(first.lines[1], "summary: 1 levels played, 1 complete")) << first.out;
  EXPECT_EQ(Events(saves.path()), (std::vector<Event>{{"start", "0"}, {"complete", "0"}, {"start", "1"}}));

  RunResult second = Play(Opts(saves, 1));
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_TRUE(StartsWith(second.lines[0], "level 1: ")) << second.out;
}

TEST(GameEndToEnd, NeverTappingInTheBossPhaseLosesAndTheSavedLevelStillAdvances) {
  TempFolder saves;
  app::Options o = Opts(saves, 1);
  o.tapsPerSecond = 0;
  RunResult r = Play(o);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(StartsWith(r.lines[0], "level 0: fail")) << r.out;
  EXPECT_NE(r.lines[0].find("boss hp 2000"), std::string::npos) << r.out;
  EXPECT_EQ(Events(saves.path()), (std::vector<Event>{{"start", "0"}, {"fail", "0"}, {"start", "1"}}));
  platform::SaveStore store(saves.str());
  EXPECT_EQ(store.Load<std::uint16_t>("level", "pass", kPass), 1);
}

// A level-design check: when one fails, fix the level, not the bot. Ten levels a case, so that
// the three cases run side by side.
class EveryShippedLevel : public ::testing::TestWithParam<int> {};

TEST_P(EveryShippedLevel, IsWonByTheBotWithoutAnEmptyPool) {
  const int first = GetParam();
  TempFolder saves;
  {
    platform::SaveStore store(saves.str());
    store.Save("level", std::uint16_t(first), "pass", kPass);
    store.Save("accept", true, "non");
  }
  // A level that stops being won leaves its run's replay for the bug report (BLAZE_KEEP_REPLAYS).
  TempFolder recordings;
  KeptReplay replay(recordings.path() / "run.rec");
  app::Options o = Opts(saves, 10);
  o.record = replay.path().string();
  RunResult r = Play(o);
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 11u) << r.out;
  for (int i = 0; i < 10; ++i) {
    const std::string& line = r.lines[std::size_t(i)];
    EXPECT_TRUE(StartsWith(line, "level " + std::to_string(first + i) + ": complete")) << line;
  }
  EXPECT_EQ(r.lines[10], "summary: 10 levels played, 10 complete, 0 fail; empty pool hand-outs: 0");
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryShippedLevel, ::testing::Values(0, 10, 20));

// "level 3: complete" of a headless run's line "level 3: complete, power 118 at the goal, ...".
std::vector<std::string> Outcomes(const RunResult& r) {
  std::vector<std::string> outcomes;
  for (const std::string& line : r.lines)
    if (StartsWith(line, "level ")) outcomes.push_back(line.substr(0, line.find(',')));
  return outcomes;
}

// A slow phone plays the same game: long frames must not let fireballs pass through stands or
// drop the boss-phase taps.
TEST(GameEndToEnd, TheFirstTenLevelsEndAlikeAtEveryFrameRate) {
  TempFolder reference;
  const RunResult at60 = Play(Opts(reference, 10));
  ASSERT_EQ(at60.code, 0) << at60.err;
  ASSERT_EQ(Outcomes(at60).size(), 10u) << at60.out;
  for (const float frameTime : {1.0f / 30.0f, 0.05f, 0.1f}) {
    TempFolder saves;
    app::Options o = Opts(saves, 10);
    o.frameTime = frameTime;
    const RunResult r = Play(o);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Outcomes(r), Outcomes(at60)) << "frame time " << frameTime << "\n" << r.out;
  }
}

TEST(GameEndToEnd, AfterLevel29TheOrderIsRandomAndNeverRepeatsTheLevelJustPlayed) {
  TempFolder saves;
  {
    platform::SaveStore store(saves.str());
    store.Save("level", std::uint16_t{27}, "pass", kPass);
    store.Save("accept", true, "non");
  }
  RunResult r = Play(Opts(saves, 6));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(StartsWith(r.lines[0], "level 27: "));
  EXPECT_TRUE(StartsWith(r.lines[1], "level 28: "));
  EXPECT_TRUE(StartsWith(r.lines[2], "level 29: "));
  const std::vector<std::string> starts = Starts(Events(saves.path()));
  ASSERT_EQ(starts.size(), 7u);
  // starts[3] is the first random draw (it may be 29 again); every later one differs.
  for (std::size_t i = 4; i < starts.size(); ++i) EXPECT_NE(starts[i], starts[i - 1]) << "start " << i;
  platform::SaveStore store(saves.str());
  EXPECT_TRUE(store.Load<bool>("random", "non"));
}

TEST(GameEndToEnd, ADamagedPassFileIsSetAsideAndTheLastGoodCopyKeepsTheLevel) {
  TempFolder saves;
  ASSERT_EQ(Play(Opts(saves, 1)).code, 0);
  const auto pass = saves.path() / "pass.save";
  auto bytes = TempFolder::Read(pass);
  ASSERT_GT(bytes.size(), 60u);
  bytes[60] ^= 0x40;
  TempFolder::Write(pass, bytes);

  RunResult r = Play(Opts(saves, 1));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find(pass.string()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("set aside"), std::string::npos) << r.err;
  EXPECT_TRUE(StartsWith(r.lines[0], "level 1: ")) << r.out;
}

// Hands each line to `onLine` the moment it is written, before the next is begun.
class LineSpy : public std::streambuf {
 public:
  explicit LineSpy(std::function<void(const std::string&)> onLine) : onLine_(std::move(onLine)) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    if (c == '\n') {
      onLine_(line_);
      line_.clear();
    } else {
      line_ += char(c);
    }
    return c;
  }

 private:
  std::function<void(const std::string&)> onLine_;
  std::string line_;
};

// On a slow disk (each sync 30 ms longer) the line of a finished level comes once a later level is
// the one on disk: a kill at that moment would not have the next start play it again.
TEST(GameEndToEnd, ALevelsLineIsPrintedOnceItsSaveIsOnDisk) {
  TempFolder saves;
  std::vector<std::pair<int, int>> seen;  // the line's level, the level on disk as it was printed
  LineSpy spy([&](const std::string& line) {
    int level = -1;
    if (std::sscanf(line.c_str(), "level %d:", &level) != 1) return;
    platform::SaveStore onDisk(saves.str());
    seen.emplace_back(level, onDisk.TryLoad<std::uint16_t>("level", "pass", kPass).value_or(0));
  });
  std::ostream out(&spy);
  std::ostringstream err;
  ::setenv("BLAZE_SAVE_SYNC_DELAY_MS", "30", 1);
  const int code = app::RunHeadless(Opts(saves, 3), out, err);
  ::unsetenv("BLAZE_SAVE_SYNC_DELAY_MS");
  ASSERT_EQ(code, 0) << err.str();
  ASSERT_EQ(seen.size(), 3u);
  // A commit takes every save made before it, so a slow one may bring several lines at once.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, int(i));
    EXPECT_GT(seen[i].second, seen[i].first) << "level " << i << "'s line came before its save";
  }
}

TEST(GameEndToEnd, TheSameSeedGivesTheSameRun) {
  TempFolder a, b;
  RunResult first = Play(Opts(a, 2, 42));
  RunResult second = Play(Opts(b, 2, 42));
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(Events(a.path()), Events(b.path()));
}

TEST(GameEndToEnd, APersonPlaysTheSameForTheSameSeedAndOtherwiseForAnother) {
  TempFolder a, b, c;
  app::Options o = Opts(a, 2, 42);
  o.player = "casual";
  const RunResult first = Play(o);
  o.saveDir = b.str();
  const RunResult second = Play(o);
  EXPECT_EQ(first.out, second.out);
  o.saveDir = c.str();
  o.seed = 43;
  EXPECT_NE(Play(o).out, first.out) << "the person's own draws do not follow the seed";
}

class GameWithBot : public GameTest {
 protected:
  void UseBot(float tapsPerSecond, const char* player = nullptr) {
    app::BotOptions o;
    o.tapsPerSecond = tapsPerSecond;
    if (player) o.player = app::FindPlayerProfile(player);
    bot_ = std::make_unique<app::AutoplayBot>(world(), gs(), o);
    bot_->continueAfterResult = false;
    world().input().SetSource(bot_.get());
  }
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 60 * 200) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      world().Step();
    }
    return done();
  }
  std::unique_ptr<app::AutoplayBot> bot_;
};

TEST_F(GameWithBot, ASkipAfterAFailureLaysOutTheLevelTwoFurtherOn) {
  Start();
  UseBot(0);
  ASSERT_TRUE(RunUntil([&] { return gs().failPanel->activeSelf(); }));
  gs().gameManager->LevelSkip();
  world().saveStore().Commit();  // the fail's save is on disk off the frame, its report the frame after
  world().Step();
  EXPECT_EQ(flow_test::ReadProgression(world()), (std::vector<Event>{{"start", "0"}, {"fail", "0"}, {"start", "2"}}));
}

// The longest track the level check takes is one the bot finishes well within the time a
// headless run gives a level (240 s of play).
TEST_F(GameWithBot, TheLongestTrackALevelMayHaveIsPlayedToItsEnd) {
  Start(level_json::Level(int(kLongestTrack), 30,
                          {level_json::Prop(51, 0, 9, 20), level_json::Prop(51, 0, kLongestTrack, 5)}));
  ASSERT_TRUE(LoadLevelData(world().resources()).ok());
  UseBot(8);
  const double start = world().time();
  ASSERT_TRUE(RunUntil([&] { return gs().completePanel->activeSelf() || gs().failPanel->activeSelf(); }, 60 * 240));
  EXPECT_LT(world().time() - start, 130.0);  // 100 s to the goal, then the boss
}

// The average person in the boss fight: presses at its rate, with jitter, and some of them a
// press and release between two frames, each seen by the game as a press.
TEST_F(GameWithBot, APersonTapsAtItsRateSomeTapsInsideOneFrame) {
  Start();
  UseBot(0, "average");
  PlayerController& player = *gs().player;
  ASSERT_TRUE(RunUntil([&] { return player.isRush && player.isControl; }));
  int presses = 0, oneFrame = 0, frames = 0;
  bool pressedLast = false;
  for (; frames < 4 * 60 && player.isControl; ++frames) {
    world().Step();
    const platform::Input& in = world().input();
    if (pressedLast && !in.pointerHeld()) ++oneFrame;
    pressedLast = in.pointerPressed();
    presses += pressedLast;
  }
  const double rate = presses / (frames / 60.0);
  EXPECT_GT(rate, 4.5) << presses << " presses in " << frames << " frames";
  EXPECT_LT(rate, 6.5) << presses << " presses in " << frames << " frames";
  EXPECT_GT(oneFrame, 0) << "no tap inside one frame";
  EXPECT_LT(oneFrame, presses) << "every tap inside one frame";
}

// The heaviest load: the fastest fire rate, the triple volley and both assistants over a long
// track full of targets, then the boss at a human tap rate.
TEST_F(GameWithBot, TheWorstCaseRunNeverRunsAPoolDry) {
  Start(level_json::StressLevel());
  UseBot(8);
  PlayerController& player = *gs().player;
  std::size_t mostInFlight = 0;
  bool fastest = false, triple = false, bothAssistants = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        std::size_t inFlight = 0;
        for (const auto& h : player.fireBalls->pool(0).pooledObjectList) inFlight += h && h->activeSelf();
        mostInFlight = std::max(mostInFlight, inFlight);
        fastest = fastest || player.fireRate <= 0.0101f;
        triple = triple || player.isTriple;
        bothAssistants = bothAssistants || (player.assist->GetChild(0)->gameObject().activeSelf() &&
                                            player.assist->GetChild(1)->gameObject().activeSelf());
        return gs().completePanel->activeSelf() || gs().failPanel->activeSelf();
      },
      60 * 120));
  EXPECT_TRUE(fastest && triple && bothAssistants) << fastest << triple << bothAssistants;
  EXPECT_GT(mostInFlight, 100u);
  EXPECT_EQ(gs().EmptyHandOuts(), 0);
}

// The title's own controls: each press of the store link opens the next app's page, the language
// control writes its choice, and neither starts the run under them.
TEST_F(GameTest, TitleControlsOpenTheStoreLinksInTurnAndSaveTheLanguage) {
  Start();
  auto press = [&](const platform::Button& button) {
    const auto r = world().ui().ScreenRectOf(*button.GetComponent<platform::UiRect>());
    const platform::Vec2 at{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    script().AppendFrame(true, at);
    script().AppendFrame(false, at);
    world().Run(2);
  };
  world().Step();
  press(*gs().acceptTerms);
  for (int i = 0; i < 4; ++i) press(*gs().moreGames);
  press(*gs().language);
  const auto& links = platform::build_config::kStoreLinks;
  EXPECT_EQ(HostRecord(world()).openedLinks, (std::vector<std::string>{links[0], links[1], links[2], links[0]}));
  world().saveStore().Commit();  // the choices are committed at once, off the frame
  platform::SaveStore store(saves_.str());
  EXPECT_EQ(store.TryLoad<std::uint8_t>("appAds", "non"), std::optional<std::uint8_t>(1));
  EXPECT_EQ(store.TryLoad<std::uint8_t>("language", "non"), std::optional<std::uint8_t>(0));
  EXPECT_TRUE(gs().title->isActiveAndEnabled());
  EXPECT_EQ(flow_test::ReadProgression(world()), (std::vector<Event>{{"start", "0"}}));
}

TEST_F(GameTest, AControlWithAnOperationClicksAndTheBackdropDoesNot) {
  Start();
  world().Step();
  const platform::AudioSource& click = *world().scene().Find("Click")->GetComponent<platform::AudioSource>();
  auto tap = [&](platform::Vec2 p) {
    script().AppendFrame(true, p);
    script().AppendFrame(false, p);
    world().Run(2);
  };
  tap({5, 5});  // the terms' backdrop: it takes the tap, but has nothing to do
  EXPECT_FALSE(click.IsPlaying());
  const auto r = world().ui().ScreenRectOf(*gs().acceptTerms->GetComponent<platform::UiRect>());
  tap({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
  EXPECT_TRUE(click.IsPlaying());
}

TEST_F(GameTest, UntilTheTermsAreAcceptedOnlyTheirControlReacts) {
  Start();
  auto centre = [&](const platform::GameObject& o) {
    const auto r = world().ui().ScreenRectOf(*o.GetComponent<platform::UiRect>());
    return platform::Vec2{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
  };
  auto tap = [&](platform::Vec2 p) {
    script().AppendFrame(true, p);
    script().AppendFrame(false, p);
    world().Run(2);
  };
  world().Step();
  platform::GameObject* panel = world().scene().Find("Terms Panel");
  ASSERT_TRUE(panel && panel->activeInHierarchy());
  const float w = 1080, h = 1920;  // the fixture's screen
  const bool muteBefore = gs().playerSetting->isMute;
  // The panel's body, the corners and edges of the screen around it, and the settings.
  std::vector<platform::Vec2> taps = {centre(*panel) + platform::Vec2(0, 150),
                                      {5, 5},
                                      {w - 5, 5},
                                      {5, h - 5},
                                      {w - 5, h - 5},
                                      {w * 0.5f, h * 0.1f},
                                      {w * 0.5f, h * 0.9f}};
  for (const char* setting : {"Settings", "Mute", "Privacy", "Terms Link"})
    taps.push_back(centre(*world().scene().Find(setting)));
  for (platform::Vec2 p : taps) tap(p);
  // Hold and drag below the panel, as a player who wants to run would.
  for (int f = 0; f < 60; ++f) script().AppendFrame(true, {w * (0.3f + f * 0.005f), h * 0.15f});
  script().AppendFrame(false, {w * 0.6f, h * 0.15f});
  const platform::Vec3 playerAt = gs().player->transform().position();
  world().Run(61);
  EXPECT_TRUE(gs().title->isActiveAndEnabled()) << "a tap beside the terms started the game";
  EXPECT_FALSE(gs().player->isControl);
  EXPECT_EQ(gs().player->transform().position(), playerAt);
  EXPECT_EQ(gs().playerSetting->isMute, muteBefore);
  EXPECT_TRUE(HostRecord(world()).openedLinks.empty());

  tap(centre(gs().acceptTerms->gameObject()));
  ASSERT_FALSE(gs().acceptTerms) << "the terms panel is still up";
  tap({w * 0.5f, h * 0.3f});
  EXPECT_FALSE(gs().title->isActiveAndEnabled()) << "the title's tap control did not start the game";
}

}  // namespace
