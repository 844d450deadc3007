/*
 * Checks how links, vibrations and the debugging pause pass through a host, using a RecordingHost
 * that keeps what it was asked and a DeviceHost that starts a real opener process. The opener
 * tests put their own xdg-open script first on PATH, let it write its arguments to a file and poll
 * for that file, since the opener runs in its own time. The last test shows a World starting with
 * a recording host until SetHost replaces it.
 */
#include "platform/host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/device_host.h"
#include "platform/recording_host.h"
#include "platform/world.h"
#include "support/temp_folder.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

TEST(HostTest, OnlyHttpsLinksWithoutBlanksOrControlsAreSafe) {
  // The refused rows stay close to a good link, so each pins one rule: lower-case https at the
  // very start, something after the slashes, no blank and no control character. \x7f lies above
  // the printable range, so a test for bytes below the blank alone would let it through.
  struct Case {
    const char* url;
    bool safe;
  };
  const Case cases[] = {
      {"https://store.example.com/app/blazerun", true},
      {"https://legal.example.com/privacy?x=1&y=2#top", true},
      {"http://store.example.com/app", false},
      {"HTTPS://store.example.com/app", false},
      {"https://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"-https://x.example.com", false},
      {" https://x.example.com", false},
      {"https://x.example.com/a b", false},
      {"https://x.example.com/\n--help", false},
      {"https://x.example.com/\t", false},
      {"https://x.example.com/\x7f", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeLink(c.url), c.safe) << c.url;
}

TEST(HostTest, HeadlessOpenLinkRecordsSafeLinksAndRefusesOthers) {
  RecordingHost host;
  EXPECT_TRUE(host.OpenLink("https://store.example.com/app/1"));
  EXPECT_FALSE(host.OpenLink("http://store.example.com/app/2"));
  EXPECT_FALSE(host.OpenLink("https://store.example.com/a b"));
  EXPECT_TRUE(host.OpenLink("https://store.example.com/app/3"));
  EXPECT_EQ(host.openedLinks,
            (std::vector<std::string>{"https://store.example.com/app/1", "https://store.example.com/app/3"}));
}

TEST(HostTest, VibrateCountsRequestsWithALengthAndDropsTheRest) {
  RecordingHost host;
  host.Vibrate(0);
  host.Vibrate(-40);
  EXPECT_EQ(host.vibrationRequests, 0);
  EXPECT_EQ(host.lastVibrationMs, 0);
  host.Vibrate(60);
  host.Vibrate(250);
  EXPECT_EQ(host.vibrationRequests, 2);
  EXPECT_EQ(host.lastVibrationMs, 250);
  host.Vibrate(0);
  EXPECT_EQ(host.vibrationRequests, 2) << "a zero length is no request (nor a cancel)";
  EXPECT_EQ(host.lastVibrationMs, 250);
}

// Children of this process that have exited but were not reaped.
int ZombieChildren() {
  // Walks /proc, so it works on Linux only. Entries without a stat file, and processes that end
  // during the walk, fail the read and are skipped.
  int count = 0;
  const std::string self = std::to_string(getpid());
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: comm may hold spaces, so read after the last ')'.
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    // For "12 (my app) Z 7 ..." the rest is " Z 7 ...", so state reads "Z" and ppid "7".
    std::istringstream rest(line.substr(close + 1));
    std::string state, ppid;
    rest >> state >> ppid;
    if (ppid == self && state == "Z") ++count;
  }
  return count;
}

template <class Pred>
bool WaitFor(Pred pred) {
  // 1000 tries with 10 ms sleeps wait about 10 s at most; the call after the loop catches a change
  // during the last sleep.
  for (int i = 0; i < 1000; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

// A stand-in opener on PATH that records its arguments, so the real desktop is never touched.
class FakeOpener : public ::testing::Test {
 protected:
  TempFolder dir;
  // A string must not be built from a null pointer, hence the test for an unset PATH. It is read
  // here, before SetUp changes the variable.
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  fs::path out = dir.path() / "args";

  void SetUp() override {
    const fs::path script = dir.path() / "xdg-open";
    // The script writes the argument count, then one argument a line, to a .part file and renames
    // it, so a test that sees the final name never reads half a file. The temporary stream closes
    // at the end of the statement, before anything runs the script.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out.string() << ".part'\nmv '"
                          << out.string() << ".part' '" << out.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    // The old PATH stays behind the folder because the script itself needs mv.
    setenv("PATH", (dir.str() + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }
};

TEST_F(FakeOpener, LinkReachesTheOpenerAsOneArgumentAndTheOpenerIsReaped) {
  DeviceHost host([] {});
  // Shell syntax that must arrive as plain text.
  const std::string url = "https://x.example.com/a;touch${IFS}pwned|$(id)&`id`'\"";
  ASSERT_TRUE(host.OpenLink(url));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(out); }));
  auto bytes = TempFolder::Read(out);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1\n" + url + "\n");
  // ${IFS} stands in for the blank a link may not hold; a shell reading the link would have run
  // touch and left this file in the working folder.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_TRUE(WaitFor([] { return ZombieChildren() == 0; }));
}

TEST_F(FakeOpener, RefusedLinkStartsNothing) {
  DeviceHost host([] {});
  EXPECT_FALSE(host.OpenLink("http://x.example.com/"));
  EXPECT_FALSE(host.OpenLink("https://x.example.com/a b"));
  // Absence cannot be polled for, so a wrongly started opener gets a fixed time to write its file.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(out));
}

TEST(HostTest, WindowRunsHostHandsTheDebuggingPauseToTheRun) {
  int pauses = 0;
  DeviceHost host([&pauses] { ++pauses; });
  host.RequestDebugPause();
  host.RequestDebugPause();
  EXPECT_EQ(pauses, 2);
}

TEST(HostTest, WorldsKeepARecordUntilARunGivesThemAHostThatActs) {
  World world;
  auto* record = dynamic_cast<RecordingHost*>(&world.host());
  // Stops here on null, because record is read below.
  ASSERT_NE(record, nullptr);
  world.host().RequestDebugPause();
  EXPECT_EQ(record->debugPauseRequests, 1) << "headless runs ignore the pause, and say they were asked";
  world.SetHost(std::make_unique<DeviceHost>([] {}));
  EXPECT_EQ(dynamic_cast<RecordingHost*>(&world.host()), nullptr);
}

}  // namespace
