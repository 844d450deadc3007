#include "platform/save_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/allocation_counter.h"
#include "support/failing_save_files.h"
#include "support/temp_folder.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

const char* kPassword = "TestPassword00000001";

// A store that commits only when asked (Commit, CommitSoon, the destructor).
const SaveStoreOptions kAsked{.commitDelay = SaveStore::kOnlyWhenAsked};
SaveStoreOptions AskedWith(FailingSaveFiles& files) {
  return {.commitDelay = SaveStore::kOnlyWhenAsked, .files = &files};
}

std::string Quote(const fs::path& p) { return "\"" + p.string() + "\""; }

// Whether a temporary file of a commit is left in `folder`.
bool HoldsTemporaryFile(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".tmp") != std::string::npos) return true;
  return false;
}

// Lowers this process's file-size limit for its lifetime, so that writes past `bytes` fail as
// they would on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = saved_;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

class SaveStoreTest : public ::testing::Test {
 protected:
  TempFolder dir;
  SaveSettings sealed = SaveSettings::Aes(kPassword);

  fs::path FilePath(const std::string& name) const { return dir.path() / (name + ".save"); }
  // Files moved aside as damaged, sorted by name.
  std::vector<fs::path> SetAside() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  static bool MentionsAll(const std::vector<std::string>& messages, std::initializer_list<std::string> parts) {
    for (const auto& m : messages) {
      bool all = true;
      for (const auto& p : parts) all = all && m.find(p) != std::string::npos;
      if (all) return true;
    }
    return false;
  }
  static bool Contains(const std::vector<unsigned char>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
  }
  void FlipByte(const fs::path& p, std::size_t at) {
    auto bytes = TempFolder::Read(p);
    ASSERT_LT(at, bytes.size());
    bytes[at] ^= 0x01;
    TempFolder::Write(p, bytes);
  }
};

class SaveStoreRoundTrip : public SaveStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SaveStoreRoundTrip, EveryTypeSurvivesANewStore) {
  const SaveSettings settings = GetParam() ? sealed : SaveSettings{};
  {
    SaveStore store(dir.str());
    store.Save("yes", true, "f", settings);
    store.Save("no", false, "f", settings);
    store.Save("u8min", std::uint8_t{0}, "f", settings);
    store.Save("u8max", std::uint8_t{255}, "f", settings);
    store.Save("u16max", std::uint16_t{65535}, "f", settings);
    store.Save("i32min", std::int32_t{INT32_MIN}, "f", settings);
    store.Save("i32max", std::int32_t{INT32_MAX}, "f", settings);
    store.Save("minus", std::int32_t{-1}, "f", settings);
    store.Save("minus", std::int32_t{-7}, "f", settings);  // replaced, not added
  }
  SaveStore store(dir.str());
  EXPECT_TRUE(store.Load<bool>("yes", "f", settings));
  EXPECT_FALSE(store.Load<bool>("no", "f", settings));
  EXPECT_EQ(store.Load<std::uint8_t>("u8min", "f", settings), 0);
  EXPECT_EQ(store.Load<std::uint8_t>("u8max", "f", settings), 255);
  EXPECT_EQ(store.Load<std::uint16_t>("u16max", "f", settings), 65535);
  EXPECT_EQ(store.Load<std::int32_t>("i32min", "f", settings), INT32_MIN);
  EXPECT_EQ(store.Load<std::int32_t>("i32max", "f", settings), INT32_MAX);
  EXPECT_EQ(store.Load<std::int32_t>("minus", "f", settings), -7);
  EXPECT_FALSE(store.KeyExists("other", "f", settings));
  EXPECT_TRUE(store.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(PlainAndSealed, SaveStoreRoundTrip, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Sealed" : "Plain"; });

TEST_F(SaveStoreTest, TouchesNoDiskUntilTheFirstCommitThenCreatesTheFolder) {
  const fs::path folder = dir.path() / "data" / "blazerun";
  SaveStore store(folder.string(), kAsked);
  EXPECT_FALSE(store.KeyExists("level", "pass", sealed));
  store.Save("level", std::uint16_t{3}, "pass", sealed);
  EXPECT_FALSE(fs::exists(folder)) << "a save alone stays in memory";
  EXPECT_TRUE(store.Commit());
  EXPECT_TRUE(fs::exists(folder / "pass.save"));
  // Only the file itself is left behind: no temporary file.
  EXPECT_FALSE(HoldsTemporaryFile(folder));
}

TEST_F(SaveStoreTest, SealedFileHoldsNoReadableKeyValueOrPassword) {
  {
    SaveStore store(dir.str());
    store.Save("level", std::uint16_t{12345}, "pass", sealed);
    store.Save("coin", std::int32_t{987654}, "pass", sealed);
  }
  const auto bytes = TempFolder::Read(FilePath("pass"));
  for (const std::string text : {"level", "coin", "12345", "987654", "u16", "i32", "values", kPassword})
    EXPECT_FALSE(Contains(bytes, text)) << text;
}

TEST_F(SaveStoreTest, MissingKeyAndOtherTypeAreClearFailures) {
  SaveStore store(dir.str());
  store.Save("lv", std::uint8_t{4}, "non");

  try {
    store.Load<std::uint8_t>("language", "non");
    FAIL() << "a missing key gave a value";
  } catch (const SaveStoreError& e) {
    EXPECT_NE(std::string(e.what()).find("\"non\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"language\""), std::string::npos) << e.what();
  }
  try {
    store.Load<bool>("lv", "non");
    FAIL() << "a key of another type gave a value";
  } catch (const SaveStoreError& e) {
    EXPECT_NE(std::string(e.what()).find("\"lv\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("u8"), std::string::npos) << e.what();
  }
  // Same-width types are not interchangeable either.
  EXPECT_THROW(store.Load<std::uint16_t>("lv", "non"), SaveStoreError);
  EXPECT_FALSE(store.TryLoad<bool>("lv", "non").has_value());
  EXPECT_FALSE(store.TryLoad<std::uint8_t>("language", "non").has_value());
  EXPECT_EQ(store.TryLoad<std::uint8_t>("lv", "non"), std::uint8_t{4});
  EXPECT_TRUE(store.KeyExists("lv", "non"));
}

TEST_F(SaveStoreTest, WrongPasswordIsRefusedAndTheFileKeptAside) {
  {
    SaveStore store(dir.str());
    store.Save("level", std::uint16_t{17}, "pass", sealed);
  }
  const auto original = TempFolder::Read(FilePath("pass"));

  SaveStore store(dir.str());
  const SaveSettings other = SaveSettings::Aes("OtherPassword0000002");
  EXPECT_FALSE(store.KeyExists("level", "pass", other));
  EXPECT_THROW(store.Load<std::uint16_t>("level", "pass", other), SaveStoreError);
  EXPECT_TRUE(MentionsAll(store.messages(), {FilePath("pass").string(), "authenticity"}));
  // The file and its backup copy are both set aside, each whole.
  const auto aside = SetAside();
  ASSERT_EQ(aside.size(), 2u);
  for (const auto& p : aside) EXPECT_EQ(TempFolder::Read(p), original);
  // Within a run, another password for an open file is refused outright.
  EXPECT_THROW(store.KeyExists("level", "pass", SaveSettings::Aes("ThirdPassword0000003")), SaveStoreError);
}

// A build with a new password still opens files sealed with a former one, and seals them anew at
// their next save; a file that no known password opens is set aside whole, file and backup.
TEST_F(SaveStoreTest, AFormerPasswordOpensTheFileWhichIsResealedAtItsNextSave) {
  const char* oldPassword = "OldPassword000000001";
  {
    SaveStore store(dir.str());
    store.Save("level", std::uint16_t{7}, "pass", SaveSettings::Aes(oldPassword));
    store.Save("coin", std::int32_t{40}, "pass", SaveSettings::Aes(oldPassword));
  }
  const auto sealedWithOld = TempFolder::Read(FilePath("pass"));
  const SaveSettings rotated = SaveSettings::Aes(kPassword, {"OtherPassword0000002", oldPassword});
  {
    SaveStore store(dir.str());
    EXPECT_EQ(store.Load<std::uint16_t>("level", "pass", rotated), 7);
    EXPECT_EQ(store.Load<std::int32_t>("coin", "pass", rotated), 40);
    EXPECT_TRUE(MentionsAll(store.messages(), {Quote(FilePath("pass")), "former password"}));
    EXPECT_TRUE(SetAside().empty());
  }
  EXPECT_EQ(TempFolder::Read(FilePath("pass")), sealedWithOld) << "opening alone rewrites nothing";
  {
    SaveStore store(dir.str());
    store.Save("coin", std::int32_t{41}, "pass", rotated);
  }
  // The current password alone now opens the file and its backup.
  {
    SaveStore store(dir.str());
    EXPECT_EQ(store.Load<std::int32_t>("coin", "pass", sealed), 41);
    EXPECT_EQ(store.Load<std::uint16_t>("level", "pass", sealed), 7);
    EXPECT_TRUE(store.messages().empty());
  }
  const auto sealedWithNew = TempFolder::Read(FilePath("pass"));
  fs::remove(FilePath("pass"));
  EXPECT_EQ(SaveStore(dir.str()).Load<std::int32_t>("coin", "pass", sealed), 41);

  // A later build that knows neither password: both copies are kept aside, unchanged.
  TempFolder::Write(FilePath("pass"), sealedWithNew);
  SaveStore store(dir.str());
  EXPECT_FALSE(store.KeyExists("coin", "pass", SaveSettings::Aes("ThirdPassword0000003", {oldPassword})));
  EXPECT_TRUE(MentionsAll(store.messages(), {Quote(FilePath("pass")), "every password this build knows"}));
  const auto aside = SetAside();
  ASSERT_EQ(aside.size(), 2u);
  for (const auto& p : aside) EXPECT_EQ(TempFolder::Read(p), sealedWithNew);
}

// One flipped bit anywhere in a sealed file refuses the whole file; the backup copy of the last
// save takes its place.
TEST_F(SaveStoreTest, AnyFlippedByteInASealedFileIsRefused) {
  {
    SaveStore store(dir.str());
    store.Save("level", std::uint16_t{9}, "pass", sealed);
  }
  const auto original = TempFolder::Read(FilePath("pass"));
  // magic, version, iteration count, salt, nonce, tag, first and last ciphertext bytes.
  for (std::size_t at : {std::size_t{0}, std::size_t{8}, std::size_t{10}, std::size_t{20}, std::size_t{35},
                         std::size_t{45}, std::size_t{57}, original.size() - 1}) {
    SCOPED_TRACE("byte " + std::to_string(at));
    for (const auto& p : SetAside()) fs::remove(p);
    TempFolder::Write(FilePath("pass"), original);
    FlipByte(FilePath("pass"), at);
    SaveStore store(dir.str());
    EXPECT_EQ(store.Load<std::uint16_t>("level", "pass", sealed), 9);
    EXPECT_TRUE(MentionsAll(store.messages(), {FilePath("pass").string(), "set aside"}));
    EXPECT_EQ(SetAside().size(), 1u);
  }
}

TEST_F(SaveStoreTest, DamagedSealedFileFallsBackToTheLastGoodCopy) {
  {
    SaveStore store(dir.str());
    store.Save("level", std::uint16_t{5}, "pass", sealed);
    store.Save("coin", std::int32_t{10}, "pass", sealed);  // the backup is this last save
  }
  FlipByte(FilePath("pass"), 60);
  const auto damaged = TempFolder::Read(FilePath("pass"));

  {
    SaveStore store(dir.str());
    EXPECT_EQ(store.Load<std::uint16_t>("level", "pass", sealed), 5);
    EXPECT_EQ(store.Load<std::int32_t>("coin", "pass", sealed), 10);
    EXPECT_TRUE(MentionsAll(store.messages(), {FilePath("pass").string(), "set aside"}));
    EXPECT_TRUE(MentionsAll(store.messages(), {"last good copy"}));
    store.Save("coin", std::int32_t{11}, "pass", sealed);
  }
  SaveStore store(dir.str());
  EXPECT_EQ(store.Load<std::uint16_t>("level", "pass", sealed), 5);
  EXPECT_EQ(store.Load<std::int32_t>("coin", "pass", sealed), 11);
  // The damaged file is still there, unchanged, for anyone who wants to recover it.
  const auto aside = SetAside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(TempFolder::Read(aside[0]), damaged);
}

TEST_F(SaveStoreTest, DamagedPlainFilesAreRefusedWholeWithTheirPlace) {
  struct Case {
    const char* text;
    const char* place;  // what the message must point at
  };
  const Case cases[] = {
      {"{\"format\":\"blazerun save\",\"version\":1,\"values\":{\"lv\":{\"type\":\"u8\",\"va", "byte"},
      {"{\"format\":\"blazerun save\",\"version\":1,\"values\":{\"a\":{\"type\":\"bool\",\"value\":true},"
       "\"lv\":{\"type\":\"u8\",\"value\":300}}}",
       "\"lv\""},
      {"{\"format\":\"blazerun save\",\"version\":1,\"values\":{\"Mute\":{\"type\":\"float\",\"value\":1}}}",
       "\"Mute\""},
      {"{\"format\":\"blazerun save\",\"version\":1,\"values\":{\"Mute\":{\"type\":\"bool\",\"value\":1}}}",
       "\"Mute\""},
      {"{\"version\":1,\"values\":{}}", "format"},
      {"{\"format\":\"blazerun save\",\"version\":9,\"values\":{}}", "version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (const auto& p : SetAside()) fs::remove(p);
    TempFolder::Write(FilePath("non"), std::string(c.text));
    SaveStore store(dir.str());
    // Never half-read: the valid entry before the fault is not served either.
    EXPECT_FALSE(store.KeyExists("a", "non"));
    EXPECT_FALSE(store.KeyExists("lv", "non"));
    EXPECT_TRUE(MentionsAll(store.messages(), {FilePath("non").string(), c.place}));
    EXPECT_EQ(SetAside().size(), 1u);
    EXPECT_FALSE(fs::exists(FilePath("non")));
  }
}

// Valid JSON that is not what a save file holds (wrong types, numbers no double can hold) is damage
// like any other: set aside, named, and the last good copy used, whether it is in the file or only
// in its backup.
TEST_F(SaveStoreTest, WellFormedJsonOfTheWrongShapeIsDamageInTheFileOrItsBackup) {
  const char* const texts[] = {
      "{\"format\":1,\"version\":1,\"values\":{}}",
      "{\"format\":null,\"version\":1,\"values\":{}}",
      "{\"format\":\"blazerun save\",\"version\":1e400,\"values\":{}}",
      "{\"format\":\"blazerun save\",\"version\":1,\"values\":{\"lv\":{\"type\":\"u8\",\"value\":1e400}}}",
      "{\"format\":\"blazerun save\",\"version\":1,\"values\":{\"lv\":{\"type\":\"u8\",\"value\":-1e400}}}",
      "{\"format\":\"blazerun save\",\"version\":1,\"values\":{\"lv\":{\"type\":\"u8\",\"value\":2.5}}}",
      "{\"format\":\"blazerun save\",\"version\":1,\"values\":[]}",
  };
  const fs::path main = FilePath("non"), backup = main.string() + ".bak";
  for (const char* text : texts) {
    for (const bool inBackup : {false, true}) {
      SCOPED_TRACE(std::string(text) + (inBackup ? " in the backup only" : " in the file"));
      for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
      { SaveStore(dir.str()).Save("lv", std::uint8_t{4}, "non"); }
      const fs::path& damaged = inBackup ? backup : main;
      if (inBackup) fs::remove(main);
      TempFolder::Write(damaged, std::string(text));

      SaveStore store(dir.str());
      ASSERT_NO_THROW(store.KeyExists("lv", "non"));
      EXPECT_EQ(store.TryLoad<std::uint8_t>("lv", "non"), inBackup ? std::nullopt : std::optional<std::uint8_t>(4));
      EXPECT_TRUE(MentionsAll(store.messages(), {Quote(damaged), "set aside"}));
      ASSERT_EQ(SetAside().size(), 1u);
      EXPECT_EQ(TempFolder::Read(SetAside()[0]), std::vector<unsigned char>(text, text + std::strlen(text)));
    }
  }
}

// A backup that is damaged while its file is fine is found when the file is first opened, not on
// the day it is needed.
TEST_F(SaveStoreTest, ADamagedBackupIsFoundAndSetAsideWhenTheFileIsOpened) {
  {
    SaveStore store(dir.str());
    store.Save("level", std::uint16_t{5}, "pass", sealed);
  }
  const fs::path backup = FilePath("pass").string() + ".bak";
  FlipByte(backup, 60);
  {
    SaveStore store(dir.str());
    EXPECT_EQ(store.Load<std::uint16_t>("level", "pass", sealed), 5);
    EXPECT_TRUE(MentionsAll(store.messages(), {Quote(backup), "set aside"}));
    ASSERT_EQ(SetAside().size(), 1u);
    store.Save("level", std::uint16_t{6}, "pass", sealed);  // writes a new backup
  }
  fs::remove(FilePath("pass"));
  SaveStore store(dir.str());
  EXPECT_EQ(store.Load<std::uint16_t>("level", "pass", sealed), 6);
  EXPECT_TRUE(store.messages().empty());
}

// The header's iteration count is trusted only within what the game writes: a count damaged to a
// large value is refused by the header check, before any key derivation.
TEST_F(SaveStoreTest, AnIterationCountTheGameNeverWritesIsADamagedHeader) {
  {
    SaveStore store(dir.str());
    store.Save("level", std::uint16_t{8}, "pass", sealed);
  }
  const auto original = TempFolder::Read(FilePath("pass"));
  for (std::uint32_t count : {std::uint32_t{10'000'000}, SaveStore::kKdfIterations + 1, SaveStore::kKdfIterations - 1,
                              std::uint32_t{1000}, std::uint32_t{0xffffffff}}) {
    SCOPED_TRACE(count);
    for (const auto& p : SetAside()) fs::remove(p);
    auto bytes = original;
    for (int i = 0; i < 4; ++i) bytes[9 + i] = static_cast<unsigned char>(count >> (8 * i));
    TempFolder::Write(FilePath("pass"), bytes);
    SaveStore store(dir.str());
    EXPECT_EQ(store.Load<std::uint16_t>("level", "pass", sealed), 8);  // from the backup
    EXPECT_TRUE(MentionsAll(store.messages(), {Quote(FilePath("pass")), "iteration count " + std::to_string(count)}));
  }
}

// A planted link at a temporary file's name is replaced, never followed: the file it points at is
// left as it was. The link is there before the commit, or appears between the commit's removal
// of whatever is at the name and its create (which then fails, and the next commit goes through).
TEST_F(SaveStoreTest, ALinkAtTheTemporaryNameIsNeverFollowed) {
  for (const bool backup : {false, true}) {
    for (const std::string when : {"remove", "create"}) {
      SCOPED_TRACE(std::string(backup ? "the backup's" : "the file's") + ", planted before its " + when);
      for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
      const fs::path victim = dir.path() / "victim";
      TempFolder::Write(victim, std::string("keep me"));
      const std::string prefix = backup ? "pass.save.bak.tmp" : "pass.save.tmp";
      fs::path temp;
      FailingSaveFiles files;
      files.before = [&](const char* op, const std::string& path) {
        if (!temp.empty() || op != when || fs::path(path).filename().string().rfind(prefix, 0) != 0) return;
        temp = path;
        fs::create_symlink(victim, temp);
      };
      {
        SaveStore store(dir.str(), AskedWith(files));
        store.Save("level", std::uint16_t{3}, "pass", sealed);
        store.Commit();
        store.Save("level", std::uint16_t{4}, "pass", sealed);
        EXPECT_TRUE(store.Commit());
      }
      ASSERT_FALSE(temp.empty()) << "no temporary name was used";
      EXPECT_EQ(TempFolder::Read(victim), std::vector<unsigned char>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
      for (const std::string name : {"pass.save", "pass.save.bak"}) {
        EXPECT_FALSE(fs::is_symlink(dir.path() / name)) << name;
      }
      EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
      EXPECT_EQ(SaveStore(dir.str()).Load<std::uint16_t>("level", "pass", sealed), 4);
    }
  }
}

TEST_F(SaveStoreTest, SetAsideNeverOverwritesAnEarlierSetAsideFile) {
  TempFolder::Write(FilePath("non"), std::string("first damage"));
  {
    SaveStore store(dir.str());
    EXPECT_FALSE(store.KeyExists("lv", "non"));
  }
  TempFolder::Write(FilePath("non"), std::string("second damage"));
  {
    SaveStore store(dir.str());
    EXPECT_FALSE(store.KeyExists("lv", "non"));
  }
  const auto aside = SetAside();
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents;
  for (const auto& p : aside) {
    auto b = TempFolder::Read(p);
    contents.emplace_back(b.begin(), b.end());
  }
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first damage", "second damage"}));
}

class SaveStoreCrash : public SaveStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SaveStoreCrash, DyingBeforeTheRenameLeavesTheOldFileWhole) {
  const SaveSettings settings = GetParam() ? sealed : SaveSettings{};
  FailingSaveFiles files;
  SaveStore store(dir.str(), AskedWith(files));
  store.Save("coin", std::int32_t{1}, "pass", settings);
  ASSERT_TRUE(store.Commit());
  const auto before = TempFolder::Read(FilePath("pass"));

  files.DieAtNextRename();
  store.Save("coin", std::int32_t{2}, "pass", settings);
  EXPECT_FALSE(store.Commit());
  ASSERT_TRUE(files.dead()) << "the commit never came to its rename";
  EXPECT_EQ(TempFolder::Read(FilePath("pass")), before);
  EXPECT_TRUE(HoldsTemporaryFile(dir.path())) << "the written temporary file is what a death leaves";
  {
    SaveStore restarted(dir.str());
    EXPECT_EQ(restarted.Load<std::int32_t>("coin", "pass", settings), 1);
    EXPECT_TRUE(restarted.messages().empty());
  }
  // The failed commit's value is kept and written by the next one, which the leftover temporary
  // file does not block.
  files.Revive();
  EXPECT_EQ(store.Load<std::int32_t>("coin", "pass", settings), 2);
  EXPECT_TRUE(store.Commit());
  SaveStore restarted(dir.str());
  EXPECT_EQ(restarted.Load<std::int32_t>("coin", "pass", settings), 2);
}

INSTANTIATE_TEST_SUITE_P(PlainAndSealed, SaveStoreCrash, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Sealed" : "Plain"; });

TEST_F(SaveStoreTest, ACommitThatCannotReachTheDiskFailsAndKeepsTheValueForTheRun) {
  TempFolder::Write(dir.path() / "a-file", std::string("x"));
  // A folder that can never be made.
  SaveStore store((dir.path() / "a-file" / "saves").string(), kAsked);
  store.Save("accept", true, "non");
  EXPECT_FALSE(store.Commit());
  EXPECT_TRUE(store.KeyExists("accept", "non"));
  EXPECT_TRUE(MentionsAll(store.messages(), {"\"accept\"", "save folder"}));
}

// An unusable folder is said once at start with its reason; saves failing during start-up add
// nothing, and only the first one failing after it is said once more.
TEST_F(SaveStoreTest, AnUnusableFolderIsSaidOnceAtStartAndOnceMoreAtTheFirstLaterFailure) {
  TempFolder::Write(dir.path() / "a-file", std::string("x"));
  const fs::path folder = dir.path() / "a-file" / "saves";  // a folder that can never be made
  for (const bool failsAtStart : {true, false}) {
    SCOPED_TRACE(failsAtStart ? "saves fail during start-up" : "no save during start-up");
    SaveStore store(folder.string(), kAsked);
    std::vector<std::string> said;
    store.SetMessageSink([&](const std::string& m) { said.push_back(m); });
    store.BeginStartUp();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(MentionsAll(said, {Quote(folder), "cannot be used", "Not a directory"}));
    if (failsAtStart) {
      for (int i = 0; i < 3; ++i) store.Save("level", std::uint16_t(i), "pass", sealed);
    }
    store.EndStartUp();  // commits the start-up's saves
    for (int i = 0; i < 5; ++i) {
      store.Save("coin", std::int32_t{i}, "non");
      EXPECT_FALSE(store.Commit());
    }
    EXPECT_EQ(said.size(), failsAtStart ? 1u : 2u);
    if (!failsAtStart) {
      EXPECT_TRUE(MentionsAll(said, {"\"coin\"", "\"non\"", "save folder"}));
    }
    EXPECT_EQ(said, store.messages());
  }
}

// Two stores on one folder (two copies of the game, or a test's two) commit side by side: each
// writes under temporary names of its own, so neither's commit trips over the other's.
TEST_F(SaveStoreTest, TwoStoresOnOneFolderNeverShareATemporaryFile) {
  SaveStore a(dir.str(), kAsked), b(dir.str(), kAsked);
  std::atomic<int> failed{0};
  auto commitMany = [&](SaveStore& store, std::int32_t base) {
    for (std::int32_t i = 0; i < 300; ++i) {
      store.Save("coin", base + i, "non");
      if (!store.Commit()) ++failed;
    }
  };
  std::thread other(commitMany, std::ref(b), 1000);
  commitMany(a, 0);
  other.join();
  EXPECT_EQ(failed.load(), 0) << (a.messages().empty() ? b.messages() : a.messages()).front();
  EXPECT_FALSE(HoldsTemporaryFile(dir.path()));
}

// The committer's thread, stopped at its next allocation, as if the system had taken the processor
// from it there: the first allocation of a commit is made while it holds the values' lock (the
// list of the files that changed).
std::atomic<std::thread::id> gStallThread{};
std::atomic<bool> gStalled{false}, gReleased{false};
void StallAtAllocation() {
  if (std::this_thread::get_id() != gStallThread.load()) return;
  gStallThread = std::thread::id{};
  gStalled = true;
  while (!gReleased) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A save of a known key and a request to commit never wait while the committer holds its lock
// (here it is stalled while it holds it): they wait in the store and land, in order, once it is
// free.
TEST_F(SaveStoreTest, SavesNeverWaitForTheCommittersLock) {
  FailingSaveFiles files;
  SaveStore store(dir.str(), AskedWith(files));
  store.Save("coin", std::int32_t{0}, "pass", sealed);
  store.CommitSoon();
  for (int i = 0; i < 10000 && !store.Committed(store.SaveCount()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(files.commits().size(), 1u);
  gStallThread = files.commits()[0].thread;  // the committer's
  gStalled = gReleased = false;
  allocation_counter::onAnyAllocation = StallAtAllocation;
  store.Save("coin", std::int32_t{0}, "pass", sealed);
  store.CommitSoon();
  // Settled hands over a request that found the lock taken (by the committer looking at its work).
  for (int i = 0; i < 10000 && !gStalled; ++i) {
    store.Settled(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(gStalled) << "the committer never made its commit";
  auto frames = std::async(std::launch::async, [&] {
    for (std::int32_t i = 1; i <= 100; ++i) store.Save("coin", i, "pass", sealed);  // more than wait at once
    store.CommitSoon();
    return store.SaveCount();
  });
  // Generous: the saves take microseconds; only a save that waits for the lock takes this long.
  const bool done = frames.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // The lock is held indeed: what waits for it (a read, which first takes the saves that waited)
  // does not go on. A fault of the test's own, not of the store, when it does.
  auto read = std::async(std::launch::async, [&] { return store.KeyExists("coin", "pass", sealed); });
  const bool readWaited = read.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout;
  gReleased = true;
  allocation_counter::onAnyAllocation = nullptr;
  read.wait();
  EXPECT_TRUE(done) << "a save waited for the committer's lock";
  EXPECT_TRUE(readWaited) << "the committer was not stalled while it held its lock";
  const std::uint64_t count = frames.get();
  EXPECT_EQ(count, 102u);
  // A caller that only waits for its saves to land (as a level's end does) sees them land.
  for (int i = 0; i < 10000 && !store.Committed(count); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(store.Committed(count)) << "the saves that waited were never handed over";
  EXPECT_EQ(store.Load<std::int32_t>("coin", "pass", sealed), 100);
  EXPECT_EQ(SaveStore(dir.str()).Load<std::int32_t>("coin", "pass", sealed), 100);
}

// A second copy of the game on a folder in use says so, naming it, and plays without saving: it
// writes nothing, sets nothing aside, and the first copy's saves stay as they were.
TEST_F(SaveStoreTest, ASecondStoreOnAFolderInUseSaysSoAndWritesNothing) {
  std::optional<SaveStore> first;
  first.emplace(dir.str(), kAsked);
  first->BeginStartUp();
  first->Save("level", std::uint16_t{5}, "pass", sealed);
  first->EndStartUp();
  ASSERT_TRUE(first->Commit());
  TempFolder::Write(FilePath("non"), std::string("not a save"));  // damage the second must leave alone
  const auto passBefore = TempFolder::Read(FilePath("pass"));
  {
    SaveStore second(dir.str(), kAsked);
    second.BeginStartUp();
    ASSERT_FALSE(second.messages().empty());
    EXPECT_TRUE(MentionsAll({second.messages()[0]}, {Quote(dir.path()), "in use by another copy", "without saving"}));
    EXPECT_FALSE(second.saving());
    EXPECT_EQ(second.Load<std::uint16_t>("level", "pass", sealed), 5);  // it plays from the saved progress
    EXPECT_FALSE(second.KeyExists("coin", "non"));
    second.Save("level", std::uint16_t{9}, "pass", sealed);
    second.EndStartUp();
    EXPECT_TRUE(second.Settled(second.SaveCount())) << "nothing waits for a save that is never written";
    EXPECT_FALSE(second.Commit());
    EXPECT_EQ(second.Load<std::uint16_t>("level", "pass", sealed), 9);  // kept for its run
  }
  EXPECT_EQ(TempFolder::Read(FilePath("pass")), passBefore);
  EXPECT_EQ(TempFolder::Read(FilePath("non")),
            std::vector<unsigned char>({'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'}));
  // Once the first is gone, the folder is free again.
  first.reset();
  SaveStore next(dir.str(), kAsked);
  next.BeginStartUp();
  next.EndStartUp();
  EXPECT_TRUE(next.saving());
  EXPECT_TRUE(next.messages().empty());
  EXPECT_EQ(next.Load<std::uint16_t>("level", "pass", sealed), 5);
}

TEST_F(SaveStoreTest, AUsableFolderIsCreatedAtStartAndNothingIsSaid) {
  const fs::path folder = dir.path() / "data" / "blazerun";
  SaveStore store(folder.string());
  store.BeginStartUp();
  store.EndStartUp();
  EXPECT_TRUE(fs::is_directory(folder));
  // The write check leaves nothing behind; the folder's lock stays (a name no save can have).
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{".lock"});
  EXPECT_TRUE(store.messages().empty());
}

// Outside start-up a spell of failed saves is said once; a save that succeeds ends the spell.
TEST_F(SaveStoreTest, AFailedSaveIsSaidOnceUntilASaveSucceeds) {
  const fs::path parent = dir.path() / "parent";
  const auto block = [&] {
    fs::remove_all(parent);
    TempFolder::Write(parent, std::string("x"));
  };
  block();
  SaveStore store((parent / "saves").string(), kAsked);
  const auto saveAndCommit = [&](int value) {
    store.Save("lv", std::uint8_t(value), "non");
    return store.Commit();
  };
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(saveAndCommit(i));
  EXPECT_EQ(store.messages().size(), 1u);
  fs::remove(parent);
  EXPECT_TRUE(saveAndCommit(9));
  block();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(saveAndCommit(i));
  EXPECT_EQ(store.messages().size(), 2u);
  EXPECT_EQ(store.Load<std::uint8_t>("lv", "non"), 2) << "kept in memory for the run";
}

// The main file is in place before the backup is written: a backup that fails must not undo
// the save in memory, or the next save of another key would write the old value back.
TEST_P(SaveStoreCrash, ABackupThatCannotBeWrittenLeavesTheSaveDone) {
  const SaveSettings settings = GetParam() ? sealed : SaveSettings{};
  FailingSaveFiles files;
  SaveStore store(dir.str(), AskedWith(files));
  store.Save("coin", std::int32_t{400}, "pass", settings);
  ASSERT_TRUE(store.Commit());
  files.FailCreate("pass.save.bak.tmp");  // the backup's temporary file cannot be made
  store.Save("coin", std::int32_t{500}, "pass", settings);
  EXPECT_TRUE(store.Commit());
  EXPECT_EQ(store.Load<std::int32_t>("coin", "pass", settings), 500);
  EXPECT_TRUE(MentionsAll(store.messages(), {"backup"}));
  store.Save("level", std::uint16_t{3}, "pass", settings);
  EXPECT_TRUE(store.Commit());
  SaveStore restarted(dir.str());
  EXPECT_EQ(restarted.Load<std::int32_t>("coin", "pass", settings), 500);
  EXPECT_EQ(restarted.Load<std::uint16_t>("level", "pass", settings), 3);
}

// A write that fails part-way (a full disk; here a file-size limit) leaves neither the temporary
// file nor a changed file behind.
TEST_P(SaveStoreCrash, AWriteThatFailsPartWayLeavesNoTemporaryFile) {
  const SaveSettings settings = GetParam() ? sealed : SaveSettings{};
  SaveStore store(dir.str(), kAsked);
  store.Save("coin", std::int32_t{1}, "pass", settings);
  ASSERT_TRUE(store.Commit());
  const auto before = TempFolder::Read(FilePath("pass"));
  {
    FileSizeLimit limit(16);
    store.Save("coin", std::int32_t{2}, "pass", settings);
    EXPECT_FALSE(store.Commit());
  }
  EXPECT_FALSE(HoldsTemporaryFile(dir.path()));
  EXPECT_EQ(TempFolder::Read(FilePath("pass")), before);
}

TEST_F(SaveStoreTest, SettingsOtherThanTheFilesOwnAreRefusedWithoutTouchingIt) {
  {
    SaveStore store(dir.str());
    store.Save("random", false, "non");
    store.Save("level", std::uint16_t{2}, "pass", sealed);
  }
  SaveStore store(dir.str());
  EXPECT_THROW(store.KeyExists("random", "non", sealed), SaveStoreError);
  EXPECT_THROW(store.KeyExists("level", "pass"), SaveStoreError);
  EXPECT_TRUE(SetAside().empty());
  EXPECT_FALSE(store.Load<bool>("random", "non"));
  EXPECT_EQ(store.Load<std::uint16_t>("level", "pass", sealed), 2);
  // A save refused this way is reported like any failed save: the caller does not.
  EXPECT_THROW(store.Save("level", std::uint16_t{3}, "pass"), SaveStoreError);
  EXPECT_TRUE(MentionsAll(store.messages(), {"\"level\"", "\"pass\"", "failed"}));
}

TEST_F(SaveStoreTest, FileNamesCannotLeaveTheFolder) {
  SaveStore store(dir.str());
  for (const char* name : {"", "../pass", "a/b", ".hidden", "/abs"})
    EXPECT_THROW(store.Save("k", true, name), SaveStoreError) << name;
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Saves wait in memory; the committer writes each changed file once for all the saves made
// meanwhile, on its own thread, without any call: once due, or at once when asked.
TEST_F(SaveStoreTest, TheCommitterWritesWhatIsSavedOffTheCallersThreadOnceForManySaves) {
  struct Case {
    const char* name;
    std::chrono::milliseconds delay;
    bool asked;
  };
  for (const Case c :
       {Case{"due", std::chrono::milliseconds(200), false}, Case{"asked", SaveStore::kOnlyWhenAsked, true}}) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
    FailingSaveFiles log;  // here only to see the commits
    SaveStore store(dir.str(), {.commitDelay = c.delay, .files = &log});
    // Many saves to two files, faster than any commit.
    for (std::int32_t coin = 1; coin <= 500; ++coin) store.Save("coin", coin, "pass", sealed);
    store.Save("accept", true, "non");
    if (c.asked) {
      EXPECT_FALSE(fs::exists(FilePath("pass"))) << "nothing is written until asked";
      store.CommitSoon();
    }
    ASSERT_TRUE(log.WaitForCommits(2));
    std::vector<std::string> files;
    for (const FailingSaveFiles::Commit& commit : log.commits()) {
      files.push_back(commit.file);
      EXPECT_NE(commit.thread, std::this_thread::get_id());
      EXPECT_TRUE(commit.stopSignalsBlocked) << "a stop signal could reach the committer, not the game thread";
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"non", "pass"}));
    EXPECT_EQ(SaveStore(dir.str()).Load<std::int32_t>("coin", "pass", sealed), 500);
    EXPECT_TRUE(store.Commit());
    EXPECT_EQ(log.commits().size(), 2u) << "a commit with nothing changed writes nothing";
  }
}

// The start-up's saves land in one commit, however long the start-up takes: a kill during it or
// just after never finds a file with only some of them (a level without its coins).
TEST_F(SaveStoreTest, TheStartUpsSavesLandTogether) {
  FailingSaveFiles log;  // here only to see the commits
  SaveStore store(dir.str(), {.commitDelay = std::chrono::milliseconds(1), .files = &log});
  store.BeginStartUp();
  store.Save<std::uint16_t>("level", 3, "pass", sealed);
  // A slow start: far past the commit's due time (waiting longer only makes a fault likelier to show).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(log.commits().size(), 0u) << "a timed commit landed in the middle of the start-up";
  EXPECT_FALSE(fs::exists(FilePath("pass")));
  store.Save<std::int32_t>("coin", 120, "pass", sealed);
  store.EndStartUp();
  ASSERT_TRUE(log.WaitForCommits(1));
  SaveStore next(dir.str());
  EXPECT_EQ(next.TryLoad<std::uint16_t>("level", "pass", sealed), std::optional<std::uint16_t>(3));
  EXPECT_EQ(next.TryLoad<std::int32_t>("coin", "pass", sealed), std::optional<std::int32_t>(120));
  // Outside the start-up the timed commit writes on its own again.
  store.Save<std::int32_t>("coin", 121, "pass", sealed);
  ASSERT_TRUE(log.WaitForCommits(2));
}

// The frame's side of a save of an existing key: the value is replaced where it is.
TEST_F(SaveStoreTest, ASaveOfAnExistingKeyAllocatesNothing) {
  SaveStore store(dir.str(), kAsked);
  store.Save("coin", std::int32_t{0}, "pass", sealed);
  store.Save("Mute", false, "non");
  long allocations = 0;
  {
    allocation_counter::Scope scope;
    for (std::int32_t coin = 1; coin <= 100; ++coin) {
      store.Save("coin", coin, "pass", sealed);
      store.Save("Mute", coin % 2 == 0, "non");
    }
    allocations = scope.allocations();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_TRUE(store.Commit());
  EXPECT_EQ(SaveStore(dir.str()).Load<std::int32_t>("coin", "pass", sealed), 100);
}

// A secret made at run time, so that no copy of it sits in the program's constants.
void MakeSecret(char (&out)[21], int n) {
  for (int i = 0; i < 20; ++i) out[i] = static_cast<char>('A' + (i * 7 + n * 3) % 26);
  out[20] = 0;
}

// Whether the bytes of `needle` appear anywhere in this process's writable memory but the main
// stack (where the needle is). Read through /proc/self/mem, so freed or poisoned memory can be read
// too; regions over 1 GiB (a sanitizer's shadow) are left out.
bool MemoryHolds(const char* needle, std::size_t size) {
  std::ifstream maps("/proc/self/maps");
  const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (mem < 0) return false;
  std::vector<char> buffer(1 << 20);
  bool found = false;
  for (std::string line; !found && std::getline(maps, line);) {
    std::istringstream in(line);
    std::string range, perms, offset, device, inode, name;
    in >> range >> perms >> offset >> device >> inode;
    std::getline(in, name);
    if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w' || name.find("[stack]") != std::string::npos) continue;
    const std::size_t dash = range.find('-');
    const std::uintptr_t begin = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (end - begin > (std::uintptr_t{1} << 30)) continue;
    // Chunks overlap by the needle's size, so that none is missed at a boundary.
    for (std::uintptr_t at = begin; !found && at < end; at += buffer.size() - size) {
      const std::size_t want = std::min<std::uintptr_t>(buffer.size(), end - at);
      const ssize_t got = ::pread(mem, buffer.data(), want, static_cast<off_t>(at));
      if (got <= 0) break;
      found = std::search(buffer.begin(), buffer.begin() + got, needle, needle + size) != buffer.begin() + got;
      if (static_cast<std::size_t>(got) < want) break;
    }
  }
  ::close(mem);
  OPENSSL_cleanse(buffer.data(), buffer.size());
  return found;
}

// Settings whose passwords are wiped when they go, as a caller that cares would.
struct WipedSettings {
  SaveSettings settings;
  explicit WipedSettings(const char* password, const char* former = nullptr) {
    settings.encrypted = true;
    settings.password = password;
    if (former) settings.formerPasswords.emplace_back(former);
  }
  ~WipedSettings() {
    OPENSSL_cleanse(settings.password.data(), settings.password.size());
    for (auto& p : settings.formerPasswords) OPENSSL_cleanse(p.data(), p.size());
  }
};

// A store keeps no password beyond the one that seals its file: neither in its cache of derived
// keys nor in the file's settings, once the file was opened with a former one.
TEST_F(SaveStoreTest, NoFormerPasswordStaysInMemoryOnceTheFileIsOpen) {
  char former[21], current[21];
  MakeSecret(former, 1);
  MakeSecret(current, 2);
  {
    WipedSettings old(former);
    SaveStore store(dir.str());
    store.Save("level", std::uint16_t{7}, "pass", old.settings);
  }
  SaveStore store(dir.str());
  store.SetMessageSink([](const std::string&) {});
  {
    WipedSettings rotated(current, former);
    EXPECT_EQ(store.Load<std::uint16_t>("level", "pass", rotated.settings), 7);
  }
  ASSERT_TRUE(MemoryHolds(current, 20)) << "the scan finds the password the file is sealed with";
  EXPECT_FALSE(MemoryHolds(former, 20));
}

}  // namespace
