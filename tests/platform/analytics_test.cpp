#include "platform/analytics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/allocation_counter.h"
#include "support/temp_folder.h"

using namespace platform;

namespace {

// True when `text` matches `shape`, where 'd' stands for a digit, 'x' for a lower-case hex digit
// and any other character for itself.
bool HasShape(const std::string& text, const std::string& shape) {
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    if (shape[i] == 'd' ? !digit : shape[i] == 'x' ? !(digit || (c >= 'a' && c <= 'f')) : c != shape[i]) return false;
  }
  return true;
}

std::vector<nlohmann::json> ReadEvents(const std::string& path) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    auto j = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    EXPECT_FALSE(j.is_discarded()) << "not JSON: " << line;
    out.push_back(j);
  }
  return out;
}

TEST(AnalyticsTest, EachEventIsOneJsonLineWithTimeSessionStatusAndName) {
  TempFolder dir;
  Analytics analytics((dir.path() / "not-yet-made").string());
  analytics.Initialise();
  analytics.Progression(Analytics::Status::Start, "0");
  analytics.Progression(Analytics::Status::Complete, "0");
  analytics.Progression(Analytics::Status::Fail, "say \"hi\"\nnext line");
  analytics.Flush();

  const auto events = ReadEvents(analytics.path());
  ASSERT_EQ(events.size(), 3u);
  const char* statuses[] = {"start", "complete", "fail"};
  const char* names[] = {"0", "0", "say \"hi\"\nnext line"};
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto& e = events[i];
    ASSERT_TRUE(e.is_object());
    EXPECT_EQ(e.size(), 10u);
    EXPECT_EQ(e.value("status", ""), statuses[i]);
    EXPECT_EQ(e.value("name", ""), names[i]);
    EXPECT_EQ(e.value("session", ""), analytics.sessionId());
    EXPECT_TRUE(HasShape(e.value("time", ""), "dddd-dd-ddTdd:dd:dd.dddZ")) << e.value("time", "");
    EXPECT_EQ(e.value("install", ""), analytics.installId());
    EXPECT_EQ(e.value("seq", 0u), i + 1);
    EXPECT_EQ(e.value("id", ""), analytics.installId() + "-" + std::to_string(i + 1));
    EXPECT_EQ(e.value("platform", ""), "desktop");
    // The milliseconds say the same moment as the text.
    const auto ms = e.value("time_ms", std::int64_t(0));
    std::time_t secs = ms / 1000;
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03dZ", text, int(ms % 1000));
    EXPECT_EQ(e.value("time", ""), full);
  }
  EXPECT_TRUE(HasShape(analytics.installId(), std::string(32, 'x'))) << analytics.installId();
  EXPECT_TRUE(HasShape(analytics.sessionId(), std::string(32, 'x'))) << analytics.sessionId();
  EXPECT_EQ(analytics.delivered(), 3);
  EXPECT_EQ(analytics.failures(), 0);
}

// The install id is made once and kept; the sequence goes on from run to run, past a line cut
// off by a kill and past an older log's lines, which stay as they are. A damaged id file is
// replaced, and the count still goes on; an id file left without the logs that carry the count
// is replaced too. No id is used twice.
TEST(AnalyticsTest, RecordsNumberTheInstallsEventsAcrossRuns) {
  TempFolder dir;
  const std::string older = "{\"name\":\"0\",\"session\":\"s\",\"status\":\"start\",\"time\":\"t\"}\n";
  TempFolder::Write(dir.path() / "analytics.jsonl", older);
  std::string install;
  {
    AnalyticsSettings settings;
    settings.version = "9.8.7";
    Analytics a(dir.str(), Analytics::kMaxLogBytes, settings);
    a.Initialise();
    install = a.installId();
    a.Progression(Analytics::Status::Start, "0");
    a.Progression(Analytics::Status::Complete, "0");
  }
  // A kill in the middle of the next line.
  {
    std::ofstream out(dir.path() / "analytics.jsonl", std::ios::app);
    out << "{\"id\":\"" << install << "-3\",\"install\":\"" << install
        << "\",\"name\":\"1\",\"platform\":\"desktop\",\"seq\":3,\"ses";
  }
  {
    Analytics a(dir.str());
    a.Initialise();
    EXPECT_EQ(a.installId(), install);
    a.Progression(Analytics::Status::Start, "1");
  }
  TempFolder::Write(dir.path() / "analytics.install", std::string("not an id\n"));
  std::string replaced;
  {
    Analytics a(dir.str());
    a.Initialise();
    replaced = a.installId();
    a.Progression(Analytics::Status::Fail, "1");
  }
  EXPECT_NE(replaced, install);
  EXPECT_TRUE(HasShape(replaced, std::string(32, 'x')));

  std::ifstream in(dir.path() / "analytics.jsonl");
  std::string line;
  std::vector<nlohmann::json> records;
  std::getline(in, line);
  EXPECT_EQ(line + "\n", older);
  while (std::getline(in, line)) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_discarded()) records.push_back(j);  // the cut-off line is left as it was
  }
  ASSERT_EQ(records.size(), 4u);
  const std::uint64_t seqs[] = {1, 2, 4, 5};
  const std::string installs[] = {install, install, install, replaced};
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].value("seq", 0u), seqs[i]);
    EXPECT_EQ(records[i].value("id", ""), installs[i] + "-" + std::to_string(seqs[i]));
  }
  EXPECT_EQ(records[0].value("version", ""), "9.8.7");
  EXPECT_EQ(records[2].value("version", ""), "0");

  // With the logs gone the count would start again: the install does too, so no id repeats.
  std::filesystem::remove(dir.path() / "analytics.jsonl");
  Analytics fresh(dir.str());
  fresh.Initialise();
  EXPECT_NE(fresh.installId(), replaced);
}

// Names as they are written and as a reader gets them back: escapes, UTF-8 kept, and each byte
// outside well-formed UTF-8 replaced by U+FFFD. Once the line buffer has its size, an event
// allocates nothing.
TEST(AnalyticsTest, NamesOfEveryKindComeBackAndEventsAllocateNothing) {
  const struct {
    std::string written, read;
  } cases[] = {
      {"back\\slash \"quoted\"", "back\\slash \"quoted\""},
      {std::string("tab\tbell\x07nul\0end", 16), std::string("tab\tbell\x07nul\0end", 16)},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\xA5", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\xA5"},
      {"bad\xFF"
       "byte \xC3",
       "bad\xEF\xBF\xBD"
       "byte \xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  TempFolder dir;
  Analytics analytics(dir.str());
  analytics.Initialise();
  analytics.Progression(Analytics::Status::Start, std::string(200, 'w'));  // the buffer grows once
  long allocations;
  {
    allocation_counter::Scope scope;
    for (const auto& c : cases) analytics.Progression(Analytics::Status::Complete, c.written);
    allocations = scope.allocations();
  }
  EXPECT_EQ(allocations, 0);
  analytics.Flush();
  const std::vector<nlohmann::json> events = ReadEvents(analytics.path());
  ASSERT_EQ(events.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(events[i + 1].value("name", ""), cases[i].read) << "case " << i;
}

TEST(AnalyticsTest, RunsAppendUnderTheirOwnSessions) {
  TempFolder dir;
  Analytics first(dir.str());
  first.Initialise();
  const std::string id = first.sessionId();
  first.Initialise();  // once only: the session stays
  EXPECT_EQ(first.sessionId(), id);
  first.Progression(Analytics::Status::Start, "1");

  Analytics second(dir.str());
  first.Flush();
  second.Progression(Analytics::Status::Start, "2");  // initialises itself
  second.Flush();
  EXPECT_TRUE(second.initialised());

  const auto events = ReadEvents(first.path());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].value("session", ""), id);
  EXPECT_EQ(events[1].value("session", ""), second.sessionId());
  EXPECT_NE(id, second.sessionId());
}

TEST(AnalyticsTest, AnEventAfterACutOffLineStartsOnALineOfItsOwn) {
  TempFolder dir;
  Analytics analytics(dir.str());
  const std::string whole = "{\"name\":\"0\",\"session\":\"s\",\"status\":\"start\",\"time\":\"t\"}\n";
  const std::string cut = "{\"name\":\"0\",\"sess";
  TempFolder::Write(analytics.path(), whole + cut);
  analytics.Progression(Analytics::Status::Complete, "0");
  analytics.Progression(Analytics::Status::Start, "1");
  analytics.Flush();

  std::ifstream in(analytics.path());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0] + "\n", whole);
  EXPECT_EQ(lines[1], cut);  // left as it was
  for (std::size_t i : {2u, 3u}) {
    const auto event = nlohmann::json::parse(lines[i], nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(event.is_object()) << lines[i];
    EXPECT_EQ(event.value("name", ""), i == 2 ? "0" : "1");
  }
}

TEST(AnalyticsTest, AFullLogBecomesTheOneRotatedFileAndANewOneBegins) {
  TempFolder dir;
  constexpr std::uint64_t kCap = 1000;  // about 9 events
  Analytics analytics(dir.str(), kCap);
  constexpr int kEvents = 40;
  for (int i = 0; i < kEvents; ++i) {
    analytics.Progression(Analytics::Status::Start, std::to_string(i));
    analytics.Flush();
    ASSERT_LE(std::filesystem::file_size(analytics.path()), kCap) << "after event " << i;
  }
  EXPECT_EQ(analytics.delivered(), kEvents);
  EXPECT_EQ(analytics.rotatedPath(), (dir.path() / "analytics.1.jsonl").string());
  ASSERT_TRUE(std::filesystem::exists(analytics.rotatedPath()));
  EXPECT_LE(std::filesystem::file_size(analytics.rotatedPath()), kCap);
  // The log, its rotated copy and the install id.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 3);

  // The rotated file holds the events just before the log's, the older ones are gone, and the
  // rotation filled each file as far as the cap allowed.
  std::vector<nlohmann::json> events = ReadEvents(analytics.rotatedPath());
  const std::size_t rotated = events.size();
  for (const auto& e : ReadEvents(analytics.path())) events.push_back(e);
  ASSERT_LT(events.size(), std::size_t(kEvents));
  const int first = kEvents - static_cast<int>(events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].value("name", ""), std::to_string(first + static_cast<int>(i)));
  }
  EXPECT_GT(std::filesystem::file_size(analytics.rotatedPath()) + events[rotated].dump().size() + 1, kCap);
}

// Links planted at the log's names, dangling or pointing at a file outside the save folder, are
// never written through: the file outside stays as it was (or is never made), and the log and
// its rotated copy become files of their own. Anything else at the name (a FIFO) is refused.
TEST(AnalyticsTest, LinksAtTheLogsNamesAreNeverFollowed) {
  TempFolder outside;
  const std::string kept = "not the game's\n";
  struct Case {
    const char* what;
    const char* linkName;
    bool dangling;
  };
  for (const Case c :
       {Case{"log to a file", "analytics.jsonl", false}, Case{"log, dangling", "analytics.jsonl", true},
        Case{"rotated to a file", "analytics.1.jsonl", false}, Case{"rotated, dangling", "analytics.1.jsonl", true}}) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const auto target = outside.path() / (std::string(c.what) + ".txt");
    if (!c.dangling) TempFolder::Write(target, kept);
    std::filesystem::create_symlink(target, dir.path() / c.linkName);
    constexpr std::uint64_t kCap = 1000;  // about 9 events: 30 rotate it
    Analytics analytics(dir.str(), kCap);
    for (int i = 0; i < 30; ++i) analytics.Progression(Analytics::Status::Start, std::to_string(i));
    analytics.Flush();
    EXPECT_EQ(analytics.failures(), 0);
    EXPECT_EQ(analytics.delivered(), 30);
    if (c.dangling) {
      EXPECT_FALSE(std::filesystem::exists(target)) << "a file was made through the link";
    } else {
      const auto bytes = TempFolder::Read(target);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kept);
    }
    for (const std::string& path : {analytics.path(), analytics.rotatedPath()}) {
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path))) << path;
      EXPECT_FALSE(ReadEvents(path).empty()) << path;
    }
  }
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir.path() / "analytics.jsonl").c_str(), 0600), 0);
  Analytics analytics(dir.str());
  analytics.Progression(Analytics::Status::Start, "0");
  analytics.Flush();
  EXPECT_EQ(analytics.failures(), 1) << "a FIFO is not a log";
  EXPECT_EQ(analytics.delivered(), 0);
}

TEST(AnalyticsTest, UnwritableFolderNeverThrowsAndCountsFailures) {
  TempFolder dir;
  TempFolder::Write(dir.path() / "a-file", std::string("x"));
  Analytics analytics((dir.path() / "a-file" / "logs").string());
  EXPECT_NO_THROW(analytics.Initialise());
  EXPECT_NO_THROW(analytics.Progression(Analytics::Status::Start, "0"));
  EXPECT_NO_THROW(analytics.Progression(Analytics::Status::Fail, "0"));
  analytics.Flush();
  EXPECT_EQ(analytics.failures(), 2);
  EXPECT_EQ(analytics.delivered(), 0);
}

// The frame hands events over and goes on; the log's writer appends them. A burst larger than
// the hand-over queue keeps its order, and an end right after it loses none.
TEST(AnalyticsTest, EventsHandedOverInABurstAreAllWrittenInOrderByTheEnd) {
  TempFolder dir;
  constexpr int kEvents = 100;
  {
    Analytics analytics(dir.str());
    for (int i = 0; i < kEvents; ++i) analytics.Progression(Analytics::Status::Start, std::to_string(i));
  }
  const auto events = ReadEvents((dir.path() / "analytics.jsonl").string());
  ASSERT_EQ(events.size(), std::size_t(kEvents));
  for (int i = 0; i < kEvents; ++i) EXPECT_EQ(events[i].value("name", ""), std::to_string(i));
}

}  // namespace
