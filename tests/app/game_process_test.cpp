// blazerun as a process, from outside: a file-size limit reached while it writes, and the
// designer tools' runs beside a player's save folder.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

fs::path BuildFolder() { return fs::path(platform::OwnExecutablePath()).parent_path(); }

struct Ended {
  int status = 0;  // as waitpid gives it
  std::string out, err;
  bool exited() const { return WIFEXITED(status); }
  int code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }
};

// Runs the game with `args` and the environment's `set` entries ("NAME=VALUE"), writing at most
// `fileSizeLimit` bytes to any file (0: no limit). Its output comes through pipes, which the
// limit does not reach.
Ended RunGame(const std::vector<std::string>& args, const std::vector<std::string>& set = {},
              rlim_t fileSizeLimit = 0) {
  const std::string game = (BuildFolder() / "blazerun").string();
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {-1, "", "pipe failed"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    for (const std::string& entry : set) ::putenv(const_cast<char*>(entry.c_str()));
    if (fileSizeLimit > 0) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(game.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(game.c_str(), argv.data());
    _exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Ended ended;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&ended.out, &ended.err};
  for (int open = 2; open > 0;) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, std::size_t(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  ::waitpid(child, &ended.status, 0);
  return ended;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A write past the file-size limit is a failed write like any other: the run says what it could
// not write, goes on, and ends with its own status, never by SIGXFSZ. Headless play keeps playing
// every level; a tool whose output cannot be written says so, names the file and fails, leaving
// no part of it behind.
TEST(GameProcess, AFileSizeLimitIsAFailedWriteNotTheEndOfTheRun) {
  TempFolder dir;
  const std::string d = dir.str();
  const std::string log = d + "/in.jsonl";
  {
    std::ofstream(log) << R"({"name":"0","session":"a","status":"start","time":"2025-01-01T00:00:00.000Z"})"
                          "\n"
                       << R"({"name":"0","session":"a","status":"complete","time":"2025-01-01T00:01:00.000Z"})"
                          "\n";
  }
  struct Case {
    const char* what;
    std::vector<std::string> args;
    rlim_t limit;
    const char* output;  // a tool's output that cannot be written; none for play
  };
  const Case cases[] = {
      // Levels past the few whose ends could wait at once for saves that never land.
      {"saves and the analytics log", {"--headless", "--levels", "8", "--save-dir", d + "/small"}, 100, nullptr},
      {"the analytics log during play", {"--headless", "--levels", "12", "--save-dir", d + "/log"}, 1500, nullptr},
      {"a recording",
       {"--headless", "--levels", "1", "--save-dir", d + "/rec", "--record", d + "/run.rec"},
       4096,
       "/run.rec"},
      {"a level map", {"--level-map", "2", d + "/map.png"}, 1024, "/map.png"},
      {"a screenshot",
       {"--screenshot", d + "/shot.png", "--frames", "2", "--save-dir", d + "/shot"},
       1024,
       "/shot.png"},
      {"a funnel report", {"--funnel", log, d + "/funnel"}, 64, "/funnel.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ended r = RunGame(c.args, {}, c.limit);
    if (!r.exited()) {
      ADD_FAILURE() << "ended by signal " << WTERMSIG(r.status) << "\n" << r.err;
      continue;
    }
    if (!c.output) {
      EXPECT_EQ(r.code(), 0) << r.err;
      const int levels = std::stoi(c.args[2]);
      EXPECT_EQ(Count(r.out, ": complete") + Count(r.out, ": fail"), levels) << r.out;
      EXPECT_NE(r.out.find("summary: " + std::to_string(levels) + " levels played"), std::string::npos) << r.out;
      EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
      continue;
    }
    if (r.err.find("cannot render offscreen") != std::string::npos) continue;  // no GPU context here
    EXPECT_NE(r.code(), 0);
    EXPECT_NE(r.err.find(d + c.output), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(d + c.output)) << "a cut-off output is left behind";
  }
}

// Every file under `folder`, as paths relative to it.
std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    files.push_back(fs::relative(entry.path(), folder).string());
  return files;
}

// The designer tools and the replays are not play: without --save-dir they neither read nor write
// the player's save folder (here the data folder of the environment, which starts empty).
TEST(GameProcess, ToolRunsLeaveThePlayersDataAlone) {
  TempFolder dir;
  const std::string d = dir.str();
  const fs::path data = dir.path() / "data";
  fs::create_directory(data);
  const std::string xdg = "XDG_DATA_HOME=" + data.string();
  // A recording made over a save folder of its own, for the replays.
  const Ended rec = RunGame({"--headless", "--levels", "1", "--save-dir", d + "/rec", "--record", d + "/run.rec"});
  ASSERT_EQ(rec.code(), 0) << rec.err;
  {
    std::ofstream(d + "/in.jsonl") << R"({"name":"0","session":"a","status":"start","time":"2025-01-01T00:00:00.000Z"})"
                                      "\n";
  }
  const std::string levels = (BuildFolder() / "assets" / "LevelData" / "LevelDataA.json").string();
  const std::vector<std::vector<std::string>> runs = {
      {"--screenshot", d + "/shot.png", "--frames", "2"},
      {"--level-map", "3", d + "/map.png"},
      {"--check-levels", levels},
      {"--check-levels", levels, "--maps", d + "/maps"},
      {"--funnel", d + "/in.jsonl", d + "/funnel"},
      {"--balance", d + "/balance", "--levels", "0-0", "--taps-per-second", "8", "--seeds", "1", "--jobs", "1"},
      {"--replay", d + "/run.rec"},
      {"--replay", d + "/run.rec", "--level-map", "0", d + "/path.png"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const Ended r = RunGame(args, {xdg});
    if (r.err.find("cannot render offscreen") != std::string::npos) continue;  // no GPU context here
    EXPECT_EQ(r.code(), 0) << r.err;
    const std::vector<std::string> written = FilesUnder(data);
    EXPECT_TRUE(written.empty()) << "wrote " << written.front() << " into the player's data folder";
    fs::remove_all(data);
    fs::create_directory(data);
  }
}

}  // namespace
