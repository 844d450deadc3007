/*
 * Checks the analytics log from the outside: each test writes events into a temporary folder, and
 * the tests that expect output read the log back as JSON, one object per line. ReadEvents does the
 * parsing, and HasShape checks values that differ on each run, such as times and session ids, by
 * their form alone. The last test makes the folder impossible to create and looks only at the
 * counters.
 */
#include "platform/analytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/temp_folder.h"

using namespace platform;

namespace {

// True when `text` matches `shape`, where 'd' stands for a digit, 'x' for a lower-case hex digit
// and any other character for itself.
bool HasShape(const std::string& text, const std::string& shape) {
  // Equal lengths also keep shape[i] in range in the loop below.
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    if (shape[i] == 'd' ? !digit : shape[i] == 'x' ? !(digit || (c >= 'a' && c <= 'f')) : c != shape[i]) return false;
  }
  return true;
}

// A file that can't be opened gives an empty vector, so callers assert the size before they index.
std::vector<nlohmann::json> ReadEvents(const std::string& path) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // With exceptions off, a malformed line comes back as a discarded value; it is still stored,
    // so the count matches the lines read.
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
  // The quote and line break must be escaped: a raw break would split this event over two lines
  // and give four entries instead of three.
  analytics.Progression(Analytics::Status::Fail, "say \"hi\"\nnext line");

  const auto events = ReadEvents(analytics.path());
  ASSERT_EQ(events.size(), 3u);
  const char* statuses[] = {"start", "complete", "fail"};
  const char* names[] = {"0", "0", "say \"hi\"\nnext line"};
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto& e = events[i];
    // Must stop the test here, since value() throws on anything but an object.
    ASSERT_TRUE(e.is_object());
    EXPECT_EQ(e.size(), 4u);
    EXPECT_EQ(e.value("status", ""), statuses[i]);
    EXPECT_EQ(e.value("name", ""), names[i]);
    EXPECT_EQ(e.value("session", ""), analytics.sessionId());
    EXPECT_TRUE(HasShape(e.value("time", ""), "dddd-dd-ddTdd:dd:dd.dddZ"))
        << e.value("time", "");
  }
  EXPECT_TRUE(HasShape(analytics.sessionId(), std::string(32, 'x'))) << analytics.sessionId();
  EXPECT_EQ(analytics.delivered(), 3);
  EXPECT_EQ(analytics.failures(), 0);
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
  second.Progression(Analytics::Status::Start, "2");  // initialises itself
  EXPECT_TRUE(second.initialised());

  // Reading only the first run's path shows that both runs share one file.
  const auto events = ReadEvents(first.path());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].value("session", ""), id);
  EXPECT_EQ(events[1].value("session", ""), second.sessionId());
  EXPECT_NE(id, second.sessionId());
}

TEST(AnalyticsTest, UnwritableFolderNeverThrowsAndCountsFailures) {
  TempFolder dir;
  // A plain file stands where a parent folder is needed, so "logs" can't be created under it.
  TempFolder::Write(dir.path() / "a-file", std::string("x"));
  Analytics analytics((dir.path() / "a-file" / "logs").string());
  EXPECT_NO_THROW(analytics.Initialise());
  EXPECT_NO_THROW(analytics.Progression(Analytics::Status::Start, "0"));
  EXPECT_NO_THROW(analytics.Progression(Analytics::Status::Fail, "0"));
  // One failure per event; the failed Initialise adds none.
  EXPECT_EQ(analytics.failures(), 2);
  EXPECT_EQ(analytics.delivered(), 0);
}

}  // namespace
