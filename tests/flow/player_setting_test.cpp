// PlayerSetting over the save store: the start-up step, the level order, the small settings
// operations, what survives a restart, and damaged or unwritable save files.
#include "flow/player_setting.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/modes/headless_run.h"
#include "app/modes/options.h"
#include "build_config.h"
#include "platform/audio.h"
#include "platform/random.h"
#include "platform/save_store.h"
#include "platform/world.h"
#include "support/flow_fixture.h"
#include "support/host_record.h"

namespace {

using flow_test::OptionsFor;
using flow_test::TempSaveFolder;

// The values the scene gives the component.
struct SceneValues {
  std::uint16_t levelNum = 0;
  std::int32_t coin = 0;
  std::uint8_t playerLv = 1;
  std::uint8_t languageNum = 0;
  std::uint8_t appAds = 0;
  bool isMute = false;
};

// One run of the game over a save folder: a world with the GameController's PlayerSetting and a
// hidden terms panel, loaded.
struct Launch {
  Launch(const TempSaveFolder& folder, SceneValues v = {}, std::uint64_t seed = 1)
      : world(std::make_unique<platform::World>(OptionsFor(folder, seed))) {
    auto& scene = world->scene();
    termsPanel = &scene.CreateObject("Terms");
    termsPanel->SetActive(false);
    auto& controller = scene.CreateObject("GameController");
    controller.SetTag("GameController");
    setting = &controller.AddComponent<PlayerSetting>();
    setting->levelNum = v.levelNum;
    setting->coin = v.coin;
    setting->playerLv = v.playerLv;
    setting->languageNum = v.languageNum;
    setting->appAds = v.appAds;
    setting->isMute = v.isMute;
    setting->terms = termsPanel->handle();
    terms = termsPanel->handle();
    world->Load();
  }

  std::unique_ptr<platform::World> world;
  platform::GameObject* termsPanel = nullptr;
  platform::ObjectHandle terms;
  PlayerSetting* setting = nullptr;
};

// Reads the files back the way a later run would, through a store of its own.
struct SavedFiles {
  explicit SavedFiles(const TempSaveFolder& folder) : store(folder.path()) {}
  template <class T>
  std::optional<T> Sealed(const std::string& key) {
    return store.TryLoad<T>(key, "pass", platform::SaveSettings::Aes(platform::build_config::kSavePassword));
  }
  template <class T>
  std::optional<T> Plain(const std::string& key) {
    return store.TryLoad<T>(key, "non");
  }
  platform::SaveStore store;
};

TEST(PlayerSettingStartup, FirstLaunchWritesTheSceneValuesAndShowsTheTerms) {
  TempSaveFolder folder;
  Launch run(folder, {.levelNum = 3, .coin = 120});
  EXPECT_EQ(run.setting->levelNum, 3);
  EXPECT_EQ(run.setting->coin, 120);
  EXPECT_FALSE(run.setting->isRandom);
  EXPECT_FALSE(run.setting->isAccept);
  ASSERT_TRUE(run.terms);
  EXPECT_TRUE(run.terms->activeSelf());

  // The start-up writes go to disk off the first frame; they are there once committed.
  run.world->saveStore().Commit();
  SavedFiles files(folder);
  EXPECT_EQ(files.Sealed<std::uint16_t>("level"), std::optional<std::uint16_t>(3));
  EXPECT_EQ(files.Sealed<std::int32_t>("coin"), std::optional<std::int32_t>(120));
  EXPECT_EQ(files.Plain<bool>("random"), std::optional<bool>(false));
  EXPECT_EQ(files.Plain<bool>("accept"), std::optional<bool>(false));
  // The settings keys are not written at start-up.
  EXPECT_FALSE(files.Plain<bool>("Mute").has_value());
  EXPECT_FALSE(files.Plain<std::uint8_t>("lv").has_value());
}

TEST(PlayerSettingStartup, LevelAndCoinAreSealedWithTheConfiguredPassword) {
  TempSaveFolder folder;
  { Launch run(folder, {.levelNum = 4, .coin = 9}); }
  // Not readable as a plain file, nor with another password.
  platform::SaveStore other(folder.path());
  EXPECT_THROW(other.Load<std::uint16_t>("level", "pass", platform::SaveSettings::Aes("AnotherPassword00000")),
               platform::SaveStoreError);
  // And the level is not in the plain file either.
  EXPECT_FALSE(SavedFiles(folder).Plain<std::uint16_t>("level").has_value());
}

TEST(PlayerSettingStartup, LaterLaunchReadsProgressAndRemovesAcceptedTerms) {
  TempSaveFolder folder;
  {
    Launch first(folder, {.levelNum = 28, .coin = 5});
    first.setting->SaveLevel();
    first.setting->SaveLevel();  // past 29: random from now on
    first.setting->SaveCoin(40);
    first.setting->CloseTerms();
    first.world->Step();
    EXPECT_FALSE(first.terms);
  }
  Launch second(folder, {.levelNum = 0, .coin = 0});
  SavedFiles files(folder);
  EXPECT_EQ(second.setting->levelNum, *files.Sealed<std::uint16_t>("level"));
  EXPECT_EQ(second.setting->coin, 45);
  EXPECT_TRUE(second.setting->isRandom);
  EXPECT_TRUE(second.setting->isAccept);
  second.world->Step();
  EXPECT_FALSE(second.terms) << "accepted terms are destroyed at start-up";
}

TEST(PlayerSettingStartup, SettingsKeysAreWrittenButNotReadBackAfterARestart) {
  TempSaveFolder folder;
  const SceneValues scene{.playerLv = 2, .languageNum = 1, .appAds = 0, .isMute = false};
  {
    Launch first(folder, scene);
    first.setting->SaveSE();
    first.setting->SaveLanguage(4);
    first.setting->SavePlayerLv(5);
    first.setting->NextAppAds();
  }
  SavedFiles files(folder);
  EXPECT_EQ(files.Plain<bool>("Mute"), std::optional<bool>(true));
  EXPECT_EQ(files.Plain<std::uint8_t>("language"), std::optional<std::uint8_t>(4));
  EXPECT_EQ(files.Plain<std::uint8_t>("lv"), std::optional<std::uint8_t>(7));
  EXPECT_EQ(files.Plain<std::uint8_t>("appAds"), std::optional<std::uint8_t>(1));

  Launch second(folder, scene);
  EXPECT_FALSE(second.setting->isMute);
  EXPECT_EQ(second.setting->languageNum, 1);
  EXPECT_EQ(second.setting->playerLv, 2);
  EXPECT_EQ(second.setting->appAds, 0);
  EXPECT_FLOAT_EQ(second.world->audio().listenerVolume(), 1.0f);
}

TEST(PlayerSettingLevelOrder, RunsThroughTheLevelsInOrderThenRandomForGood) {
  TempSaveFolder folder;
  Launch run(folder, {.levelNum = 0});
  for (int expected = 1; expected <= 29; ++expected) {
    run.setting->SaveLevel();
    ASSERT_EQ(run.setting->levelNum, expected);
    ASSERT_FALSE(run.setting->isRandom);
  }
  run.world->saveStore().Commit();  // the level is committed off the frame
  EXPECT_EQ(SavedFiles(folder).Sealed<std::uint16_t>("level"), std::optional<std::uint16_t>(29));

  run.setting->SaveLevel();  // the step after 29
  EXPECT_LE(run.setting->levelNum, 29);
  EXPECT_TRUE(run.setting->isRandom);
  std::set<int> seen;
  for (int i = 0; i < 300; ++i) {
    const std::uint16_t previous = run.setting->levelNum;
    run.setting->SaveLevel();
    ASSERT_LE(run.setting->levelNum, 29);
    ASSERT_NE(run.setting->levelNum, previous) << "a random draw repeated the level just played";
    seen.insert(run.setting->levelNum);
  }
  EXPECT_EQ(seen.size(), 30u) << "every level can be drawn";
  run.world->saveStore().Commit();
  SavedFiles files(folder);
  EXPECT_EQ(files.Plain<bool>("random"), std::optional<bool>(true));
  EXPECT_EQ(files.Sealed<std::uint16_t>("level"), std::optional<std::uint16_t>(run.setting->levelNum));
}

TEST(PlayerSettingLevelOrder, TheFirstDrawAfterLevel29MayGive29Again) {
  // A seed whose first draw from 0 to 29 is 29: only the level order draws in this world.
  std::uint64_t seed = 1;
  while (platform::Random(seed).RangeInt(0, 30) != 29) ++seed;
  TempSaveFolder folder;
  Launch run(folder, {.levelNum = 29}, seed);
  run.setting->SaveLevel();
  EXPECT_EQ(run.setting->levelNum, 29);
  EXPECT_TRUE(run.setting->isRandom);
}

TEST(PlayerSettingLevelOrder, AnOrderAlreadyRandomNeverRepeatsAfterARestart) {
  TempSaveFolder folder;
  {
    Launch first(folder, {.levelNum = 29});
    first.setting->SaveLevel();
  }
  Launch second(folder);
  ASSERT_TRUE(second.setting->isRandom);
  const std::uint16_t before = second.setting->levelNum;
  second.setting->SaveLevel();
  EXPECT_NE(second.setting->levelNum, before);
}

TEST(PlayerSettingOperations, SaveCoinStopsAddingOnceAboveTheBound) {
  struct Case {
    std::int32_t start, amount, expected;
    bool written;
  };
  for (const Case c :
       {Case{2140000000, 10, 2140000010, true}, Case{2140000001, 10, 2140000001, false}, Case{0, -5, -5, true}}) {
    TempSaveFolder folder;
    Launch run(folder, {.coin = c.start});
    // Make the stored total differ from the scene's so that a write shows.
    run.world->saveStore().Save<std::int32_t>("coin", 1, "pass",
                                              platform::SaveSettings::Aes(platform::build_config::kSavePassword));
    run.setting->SaveCoin(c.amount);
    EXPECT_EQ(run.setting->coin, c.expected) << c.start;
    run.world->saveStore().Commit();  // coins wait for the store's next commit
    EXPECT_EQ(SavedFiles(folder).Sealed<std::int32_t>("coin"), std::optional<std::int32_t>(c.written ? c.expected : 1))
        << c.start;
  }
}

TEST(PlayerSettingOperations, SavePlayerLvKeepsTheLevelWithin1To36) {
  struct Case {
    std::uint8_t start;
    std::int32_t delta;
    std::uint8_t expected;
  };
  for (const Case c : {Case{1, -100, 1}, Case{1, 100, 36}, Case{5, -4, 1}, Case{5, -5, 1}, Case{1, 34, 35},
                       Case{1, 35, 36}, Case{10, 2147483647, 1}}) {
    TempSaveFolder folder;
    Launch run(folder, {.playerLv = c.start});
    run.setting->SavePlayerLv(c.delta);
    EXPECT_EQ(run.setting->playerLv, c.expected) << int(c.start) << " + " << c.delta;
    run.world->saveStore().Commit();
    EXPECT_EQ(SavedFiles(folder).Plain<std::uint8_t>("lv"), std::optional<std::uint8_t>(c.expected));
  }
}

TEST(PlayerSettingOperations, NextAppAdsCyclesThroughThreeLinksAndOpensNothing) {
  struct Case {
    std::uint8_t start, expected;
  };
  for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 0}, Case{3, 0}, Case{200, 0}}) {
    TempSaveFolder folder;
    Launch run(folder, {.appAds = c.start});
    run.setting->NextAppAds();
    EXPECT_EQ(run.setting->appAds, c.expected) << int(c.start);
    run.world->saveStore().Commit();  // committed at once, off the caller's thread
    EXPECT_EQ(SavedFiles(folder).Plain<std::uint8_t>("appAds"), std::optional<std::uint8_t>(c.expected));
    EXPECT_TRUE(HostRecord(*run.world).openedLinks.empty());
  }
}

TEST(PlayerSettingOperations, AppURLOpensTheConfiguredStoreLinkOfItsIndex) {
  TempSaveFolder folder;
  for (std::uint8_t i = 0; i <= 3; ++i) {
    Launch run(folder, {.appAds = i});
    run.setting->AppURL();
    if (i <= 2) {
      ASSERT_EQ(HostRecord(*run.world).openedLinks.size(), 1u);
      EXPECT_EQ(HostRecord(*run.world).openedLinks[0], platform::build_config::kStoreLinks[i]);
    } else {
      EXPECT_TRUE(HostRecord(*run.world).openedLinks.empty()) << "appAds 3 opens nothing";
    }
    EXPECT_EQ(run.setting->appAds, i);
  }
}

TEST(PlayerSettingOperations, SaveSETogglesTheListenerVolumeAndWritesMute) {
  TempSaveFolder folder;
  Launch run(folder);
  run.setting->SaveSE();
  EXPECT_TRUE(run.setting->isMute);
  EXPECT_FLOAT_EQ(run.world->audio().listenerVolume(), 0.0f);
  run.world->saveStore().Commit();  // committed at once, off the caller's thread
  EXPECT_EQ(SavedFiles(folder).Plain<bool>("Mute"), std::optional<bool>(true));
  run.setting->SaveSE();
  EXPECT_FALSE(run.setting->isMute);
  EXPECT_FLOAT_EQ(run.world->audio().listenerVolume(), 1.0f);
  run.world->saveStore().Commit();
  EXPECT_EQ(SavedFiles(folder).Plain<bool>("Mute"), std::optional<bool>(false));
}

TEST(PlayerSettingOperations, CloseTermsRemovesThePanelAndRecordsAcceptance) {
  TempSaveFolder folder;
  Launch run(folder);
  ASSERT_TRUE(run.terms->activeSelf());
  run.setting->CloseTerms();
  run.world->Step();
  EXPECT_FALSE(run.terms);
  EXPECT_TRUE(run.setting->isAccept);
  run.world->saveStore().Commit();  // committed at once, off the caller's thread
  EXPECT_EQ(SavedFiles(folder).Plain<bool>("accept"), std::optional<bool>(true));
}

// Every file of the save folder whose name starts with `prefix`.
std::vector<std::filesystem::path> FilesStartingWith(const TempSaveFolder& folder, const std::string& prefix) {
  std::vector<std::filesystem::path> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) out.push_back(entry.path());
  return out;
}

TEST(PlayerSettingDamage, ADamagedPassFileDoesNotLoseTheSavedLevel) {
  TempSaveFolder folder;
  {
    Launch first(folder, {.levelNum = 6, .coin = 30});
    first.setting->SaveLevel();  // 7, the last write before the damage
  }
  const auto sealed = std::filesystem::path(folder.path()) / "pass.save";
  ASSERT_TRUE(std::filesystem::exists(sealed));
  { std::ofstream(sealed, std::ios::binary | std::ios::trunc) << "not a sealed file"; }

  Launch second(folder, {.levelNum = 0, .coin = 0});
  EXPECT_EQ(second.setting->levelNum, 7);
  EXPECT_FALSE(second.world->saveStore().messages().empty()) << "the damage is reported";
  // The damaged file is kept aside, and the game goes on saving.
  EXPECT_FALSE(FilesStartingWith(folder, "pass.save.damaged").empty());
  second.setting->SaveLevel();
  second.world->saveStore().Commit();  // the level is committed off the frame
  EXPECT_EQ(SavedFiles(folder).Sealed<std::uint16_t>("level"), std::optional<std::uint16_t>(8));
}

TEST(PlayerSettingDamage, AnUnwritableSaveFolderLeavesTheGamePlaying) {
  TempSaveFolder folder;
  // The save folder's place is taken by a plain file: nothing can be written there.
  const auto blocked = std::filesystem::path(folder.path()) / "blocked";
  { std::ofstream(blocked) << "x"; }
  platform::WorldOptions options = OptionsFor(folder);
  options.saveFolder = blocked.string();
  platform::World world(options);
  auto& controller = world.scene().CreateObject("GameController");
  auto& setting = controller.AddComponent<PlayerSetting>();
  setting.levelNum = 2;
  world.Load();
  testing::internal::CaptureStderr();
  setting.SaveLevel();
  setting.SaveCoin(5);
  setting.SaveSE();
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(setting.levelNum, 3);
  EXPECT_EQ(setting.coin, 5);
  EXPECT_TRUE(setting.isMute);
  // Said once, by the store, at start: neither each failed save nor the component adds to it.
  ASSERT_EQ(world.saveStore().messages().size(), 1u);
  EXPECT_NE(world.saveStore().messages()[0].find(blocked.string()), std::string::npos);
  EXPECT_EQ(printed, "");
}

// The whole game over a save folder that cannot be made: one line about it, and the game plays.
TEST(PlayerSettingDamage, AHeadlessRunOverAnUnusableFolderSaysSoOnce) {
  TempSaveFolder folder;
  const auto blocked = std::filesystem::path(folder.path()) / "blocked";
  { std::ofstream(blocked) << "x"; }
  app::Options options;
  options.headless = true;
  options.levels = 1;
  options.saveDir = (blocked / "saves").string();
  std::ostringstream out, err;
  testing::internal::CaptureStderr();
  const int code = app::RunHeadless(options, out, err);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.str().find("level 0: complete"), std::string::npos) << out.str();
  std::vector<std::string> saveLines;
  std::istringstream lines(err.str() + printed);
  for (std::string line; std::getline(lines, line);)
    if (line.find("save") != std::string::npos && line.find("analytics") == std::string::npos)
      saveLines.push_back(line);
  ASSERT_EQ(saveLines.size(), 1u) << err.str() << printed;
  EXPECT_NE(saveLines[0].find(options.saveDir), std::string::npos) << saveLines[0];
}

// A save file that is JSON but not a save file does not stop the start: it is set aside and named.
TEST(PlayerSettingDamage, AWellFormedFileOfTheWrongShapeIsSetAsideAtStart) {
  TempSaveFolder folder;
  {
    Launch first(folder);
    first.setting->CloseTerms();
  }
  const auto plain = std::filesystem::path(folder.path()) / "non.save";
  { std::ofstream(plain, std::ios::binary | std::ios::trunc) << R"({"format":1,"version":1,"values":{}})"; }
  std::unique_ptr<Launch> second;
  ASSERT_NO_THROW(second = std::make_unique<Launch>(folder));
  EXPECT_TRUE(second->setting->isAccept) << "the backup's acceptance is used";
  const auto& messages = second->world->saveStore().messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                          [&](const std::string& m) { return m.find(plain.string()) != std::string::npos; }));
  EXPECT_EQ(FilesStartingWith(folder, "non.save.damaged").size(), 1u);
}

// Saved progress: what the first launch below leaves in the files.
struct Progress {
  std::uint16_t level = 0;
  std::int32_t coin = 0;
};

// A file written by another store (no rules) holding `values` plus one doctored key: a well-formed
// copy of the kind the game keeps, only that key holds what `put` writes.
using Put = void (*)(platform::SaveStore&, const std::string& file, const platform::SaveSettings&);
std::vector<unsigned char> DoctoredFile(const std::string& file, const Progress& p, Put put) {
  TempSaveFolder scratch;
  {
    platform::SaveStore store(scratch.path());
    const auto pass = platform::SaveSettings::Aes(platform::build_config::kSavePassword);
    if (file == "pass") {
      store.Save<std::uint16_t>("level", p.level, "pass", pass);
      store.Save<std::int32_t>("coin", p.coin, "pass", pass);
      put(store, "pass", pass);
    } else {
      store.Save<bool>("random", true, "non");
      store.Save<bool>("accept", true, "non");
      store.Save<std::uint8_t>("language", 0, "non");
      store.Save<std::uint8_t>("appAds", 1, "non");
      store.Save<std::uint8_t>("lv", 5, "non");
      store.Save<bool>("Mute", true, "non");
      put(store, "non", {});
    }
    EXPECT_TRUE(store.Commit());
  }
  return TempFolder::Read(std::filesystem::path(scratch.path()) / (file + ".save"));
}

// A known key holding another type than the game writes, or a number out of what it writes, is
// damage: the file is set aside and named, its last good copy is used, and the next save writes
// the good values over both copies, never the scene's defaults. Values at the edges of what the
// game writes load as they are.
TEST(PlayerSettingDamage, AKnownKeyOfTheWrongTypeOrRangeFallsBackToTheLastGoodCopy) {
  struct Case {
    const char* what;
    const char* file;
    const char* key;
    Put put;
    bool damaged;
  };
#define PUT(T, K, V) \
  [](platform::SaveStore& s, const std::string& f, const platform::SaveSettings& o) { s.Save<T>(K, V, f, o); }
  const Case cases[] = {
      {"level as a bool", "pass", "level", PUT(bool, "level", true), true},
      {"level as an i32", "pass", "level", PUT(std::int32_t, "level", 3), true},
      {"level 30 of 30 levels", "pass", "level", PUT(std::uint16_t, "level", 30), true},
      {"level 65535", "pass", "level", PUT(std::uint16_t, "level", 65535), true},
      {"coin as a bool", "pass", "coin", PUT(bool, "coin", false), true},
      {"coin as a u16", "pass", "coin", PUT(std::uint16_t, "coin", 7), true},
      {"coin below zero", "pass", "coin", PUT(std::int32_t, "coin", -1), true},
      {"random as a u8", "non", "random", PUT(std::uint8_t, "random", 0), true},
      {"accept as an i32", "non", "accept", PUT(std::int32_t, "accept", 0), true},
      {"language as a bool", "non", "language", PUT(bool, "language", true), true},
      {"appAds 3", "non", "appAds", PUT(std::uint8_t, "appAds", 3), true},
      {"lv 0", "non", "lv", PUT(std::uint8_t, "lv", 0), true},
      {"lv 37", "non", "lv", PUT(std::uint8_t, "lv", 37), true},
      {"lv as a u16", "non", "lv", PUT(std::uint16_t, "lv", 5), true},
      {"Mute as a u8", "non", "Mute", PUT(std::uint8_t, "Mute", 1), true},
      {"level 29", "pass", "level", PUT(std::uint16_t, "level", 29), false},
      {"coin at the 32-bit limit", "pass", "coin", PUT(std::int32_t, "coin", 2147483647), false},
      {"lv 36, appAds 2, language 255", "non", "lv",
       [](platform::SaveStore& s, const std::string& f, const platform::SaveSettings&) {
         s.Save<std::uint8_t>("lv", 36, f);
         s.Save<std::uint8_t>("appAds", 2, f);
         s.Save<std::uint8_t>("language", 255, f);
       },
       false},
      {"a key this game does not know", "non", "extra", PUT(std::int32_t, "extra", -9), false},
  };
#undef PUT
  const auto pass = platform::SaveSettings::Aes(platform::build_config::kSavePassword);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempSaveFolder folder;
    Progress saved;
    {
      // Progress worth keeping: past level 29 (random order), coins, accepted terms, settings.
      Launch first(folder, {.levelNum = 29});
      first.setting->SaveLevel();
      first.setting->SaveCoin(30);
      first.setting->CloseTerms();
      first.setting->SavePlayerLv(4);
      first.setting->NextAppAds();
      first.setting->SaveSE();
      saved = {first.setting->levelNum, first.setting->coin};
    }
    const auto main = std::filesystem::path(folder.path()) / (std::string(c.file) + ".save");
    TempFolder::Write(main, DoctoredFile(c.file, saved, c.put));

    Launch second(folder);
    const auto damaged = FilesStartingWith(folder, std::string(c.file) + ".save.damaged");
    const auto& messages = second.world->saveStore().messages();
    if (!c.damaged) {
      EXPECT_TRUE(messages.empty()) << messages.front();
      EXPECT_TRUE(damaged.empty());
      continue;
    }
    EXPECT_EQ(damaged.size(), 1u) << "the doctored file is set aside";
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
      return m.find(main.string()) != std::string::npos &&
             m.find(std::string("\"") + c.key + "\"") != std::string::npos;
    })) << "a message names the file and the key";
    // The last good copy is what the game starts from.
    EXPECT_EQ(second.setting->levelNum, saved.level);
    EXPECT_EQ(second.setting->coin, saved.coin);
    EXPECT_TRUE(second.setting->isRandom);
    EXPECT_TRUE(second.setting->isAccept);

    // Saves go on from it: both copies hold the progress, not the scene's values.
    second.setting->SaveCoin(5);
    second.setting->NextAppAds();
    ASSERT_TRUE(second.world->saveStore().Commit());
    for (const char* copy : {".save", ".save.bak"}) {
      TempSaveFolder alone;
      for (const char* file : {"pass", "non"})
        std::filesystem::copy_file(std::filesystem::path(folder.path()) / (std::string(file) + copy),
                                   std::filesystem::path(alone.path()) / (std::string(file) + ".save"));
      SavedFiles files(alone);
      EXPECT_EQ(files.Sealed<std::uint16_t>("level"), std::optional<std::uint16_t>(saved.level)) << copy;
      EXPECT_EQ(files.Sealed<std::int32_t>("coin"), std::optional<std::int32_t>(saved.coin + 5)) << copy;
      EXPECT_EQ(files.Plain<bool>("random"), std::optional<bool>(true)) << copy;
      EXPECT_EQ(files.Plain<bool>("accept"), std::optional<bool>(true)) << copy;
      EXPECT_EQ(files.Plain<std::uint8_t>("lv"), std::optional<std::uint8_t>(5)) << copy;
      // Not read back at start: the scene's 0, then one step.
      EXPECT_EQ(files.Plain<std::uint8_t>("appAds"), std::optional<std::uint8_t>(1)) << copy;
      EXPECT_TRUE(files.store.messages().empty()) << files.store.messages().front();
    }
  }
}

// What a saving child tells the test through a pipe: one record per write (a pipe never splits
// one), so that everything it said before the kill is known.
struct Said {
  enum Kind : std::int64_t { Start, Coin, CoinOnDisk, LevelDue, LevelSaved } kind;
  std::int64_t value;  // Start: the coins loaded (the level is in `level`); Coin: the total;
                       // CoinOnDisk: a total the store has said is on disk
  std::int64_t level;  // Start: the level loaded; LevelDue, LevelSaved: the level saved
};

std::int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The game's saving as play makes it, only faster: coins one after another and a level's end
// every `levelEvery` coins, told to the test once each call has returned (the level's end once it
// is on disk, when the game reports it as complete). Whenever the store says a watched coin total
// (first the start-up's) is on disk, that is told too, and the latest total is watched next. The
// level order stays below 29, so each is known ahead.
[[noreturn]] void SaveUntilKilled(const TempSaveFolder& folder, int out, int levelEvery) {
  Launch run(folder);
  PlayerSetting& setting = *run.setting;
  platform::SaveStore& store = run.world->saveStore();
  auto say = [out](Said said) {
    if (::write(out, &said, sizeof said) != sizeof said) _exit(3);
  };
  say({Said::Start, setting.coin, setting.levelNum});
  std::uint64_t watchedCount = store.SaveCount();
  std::int64_t watchedCoin = setting.coin;
  for (int n = 1;; ++n) {
    setting.SaveCoin(1);
    say({Said::Coin, setting.coin, 0});
    if (store.Committed(watchedCount)) {
      say({Said::CoinOnDisk, watchedCoin, 0});
      watchedCount = store.SaveCount();
      watchedCoin = setting.coin;
    }
    if (n % levelEvery == 0) {
      if (setting.levelNum >= 28) setting.levelNum = 0;
      say({Said::LevelDue, 0, setting.levelNum + 1});
      setting.SaveLevel();
      // As the game does: the level's end is reported once it is on disk.
      while (!setting.LevelOnDisk()) {
        const timespec wait{0, 100'000};
        nanosleep(&wait, nullptr);
      }
      say({Said::LevelSaved, 0, setting.levelNum});
    }
    const timespec pause{0, 200'000};
    nanosleep(&pause, nullptr);
  }
}

// A save folder's state as the next start finds it: a key not on disk yet (a kill before the
// first commit) starts from the scene's value, 0 here.
struct Found {
  std::int32_t coin = 0;
  std::uint16_t level = 0;
};

// Children that save without pause are killed (SIGKILL) at seeded random moments, some in the
// middle of a commit, some before the first one has landed. After each kill the files open whole,
// with no damage reported or set aside; every level reported before the kill is kept, and so is
// every coin total the store said was on disk. The next child starts from what the files hold.
// How soon a change reaches the disk depends on the machine, so no kill moment is assumed to
// come after any commit: only what the child was told before it died is checked.
TEST(PlayerSettingKill, AKillAtAnyMomentLosesNoReportedLevelAndNoOlderCoins) {
  TempSaveFolder folder;
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> killAfterMs(5, 2000);
  Found found;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Levels every few coins keep commits under way; rare ones leave coins to the timed commit.
    const int levelEvery = round % 2 == 0 ? 20 : 100000;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      SaveUntilKilled(folder, fds[1], levelEvery);
    }
    ::close(fds[1]);
    std::vector<Said> said;
    auto readSome = [&](int timeoutMs) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) return false;
      Said record{};
      const ssize_t n = ::read(fds[0], &record, sizeof record);
      if (n != sizeof record) return false;
      said.push_back(record);
      return true;
    };
    // The clock starts once the child has loaded, so that every kill lands while it saves. The
    // wait is only a guard against a child that hangs: a loaded machine may take long to start.
    while (said.empty() && readSome(60000)) {
    }
    ASSERT_FALSE(said.empty()) << "the child never started";
    const std::int64_t killAt = MonotonicNs() + std::int64_t(killAfterMs(random)) * 1'000'000;
    while (MonotonicNs() < killAt) readSome(int(std::max<std::int64_t>(1, (killAt - MonotonicNs()) / 1'000'000)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own: " << status;
    while (readSome(0)) {
    }
    ::close(fds[0]);

    // The start found what the last round left.
    ASSERT_EQ(said[0].kind, Said::Start);
    EXPECT_EQ(said[0].value, found.coin);
    EXPECT_EQ(said[0].level, found.level);

    std::int64_t lastCoin = said[0].value, coinOnDisk = -1, reportedLevel = said[0].level;
    std::int64_t levelDue = -1;  // a level's end under way when the child was killed
    for (const Said& s : said) {
      if (s.kind == Said::Coin) {
        lastCoin = s.value;
      } else if (s.kind == Said::CoinOnDisk) {
        coinOnDisk = std::max(coinOnDisk, s.value);
      } else if (s.kind == Said::LevelDue) {
        levelDue = s.level;
      } else if (s.kind == Said::LevelSaved) {
        reportedLevel = s.level;
        levelDue = -1;
        coinOnDisk = std::max(coinOnDisk, lastCoin);  // a level's end commits the coins with it
      }
    }

    platform::SaveStore store(folder.path());
    std::vector<std::string> damage;
    store.SetMessageSink([&](const std::string& m) { damage.push_back(m); });
    const auto pass = platform::SaveSettings::Aes(platform::build_config::kSavePassword);
    const auto mainFile = std::filesystem::path(folder.path()) / "pass.save";
    const bool onDisk = std::filesystem::exists(mainFile);
    // Either nothing has landed yet, or the file holds the whole start-up: every key at once.
    const auto coin = store.TryLoad<std::int32_t>("coin", "pass", pass);
    const auto level = store.TryLoad<std::uint16_t>("level", "pass", pass);
    EXPECT_EQ(coin.has_value(), onDisk) << "a save file without its coin total";
    EXPECT_EQ(level.has_value(), onDisk) << "a save file without its level";
    if (!onDisk) {
      EXPECT_EQ(coinOnDisk, -1) << "the store said coins were on disk, but no file is";
      EXPECT_EQ(reportedLevel, 0) << "a level was reported, but no file is";
    }
    found = {coin.value_or(0), level.value_or(0)};
    EXPECT_TRUE(damage.empty()) << damage.front();
    EXPECT_TRUE(FilesStartingWith(folder, "pass.save.damaged").empty());
    if (onDisk) {
      // The file itself is whole and holds the same, not only its backup.
      TempSaveFolder alone;
      std::filesystem::copy_file(mainFile, std::filesystem::path(alone.path()) / "pass.save");
      platform::SaveStore main(alone.path());
      main.SetMessageSink([&](const std::string& m) { damage.push_back(m); });
      EXPECT_EQ(main.TryLoad<std::int32_t>("coin", "pass", pass), std::optional<std::int32_t>(found.coin));
      EXPECT_EQ(main.TryLoad<std::uint16_t>("level", "pass", pass), std::optional<std::uint16_t>(found.level));
      EXPECT_TRUE(damage.empty()) << damage.front();
    }

    EXPECT_TRUE(found.level == reportedLevel || found.level == levelDue)
        << "on disk " << found.level << ", reported " << reportedLevel << ", under way " << levelDue;
    EXPECT_GE(found.coin, coinOnDisk) << "coins the store said were on disk were lost";
    EXPECT_LE(found.coin, lastCoin + 1) << "more coins on disk than were saved";
  }
}

}  // namespace
