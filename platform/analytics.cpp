#include "platform/analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <system_error>

namespace platform {

namespace {

// 128 bits as 32 hex digits. The device's randomness is mixed with the clock so that two runs
// differ even where random_device is deterministic.
std::string NewSessionId() {
  std::random_device device;
  std::seed_seq seq{device(), device(), device(), device(),
                    static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()),
                    static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()),
                    static_cast<unsigned>(getpid())};
  std::mt19937_64 gen(seq);
  char buf[33];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(gen()),
                static_cast<unsigned long long>(gen()));
  return buf;
}

// UTC with milliseconds, for example "2025-01-31T12:00:00.123Z".
std::string NowUtc() {
  auto now = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return buf;
}

}  // namespace

Analytics::Analytics(std::string folder, std::uint64_t maxLogBytes)
    : folder_(std::move(folder)), maxLogBytes_(maxLogBytes) {}

const char* Analytics::StatusName(Status status) {
  switch (status) {
    case Status::Start: return "start";
    case Status::Complete: return "complete";
    case Status::Fail: return "fail";
  }
  return "unknown";
}

std::string Analytics::path() const { return (std::filesystem::path(folder_) / "analytics.jsonl").string(); }

std::string Analytics::rotatedPath() const {
  return (std::filesystem::path(folder_) / "analytics.1.jsonl").string();
}

void Analytics::Initialise() {
  if (initialised_) return;
  try {
    sessionId_ = NewSessionId();
  } catch (...) {
    sessionId_ = std::string(1, '0');  // no randomness available: events still go out, under one id
  }
  initialised_ = true;
}

void Analytics::Progression(Status status, const std::string& name) {
  if (!initialised_) Initialise();
  try {
    nlohmann::json event = {{"time", NowUtc()}, {"session", sessionId_}, {"status", StatusName(status)}, {"name", name}};
    // Invalid UTF-8 in a name is replaced rather than thrown over.
    std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // One write of a whole line to an append-only descriptor: lines from one run never interleave.
    // No fsync: delivery must not block the frame.
    const std::string file = path();
    int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category());
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      throw std::system_error(err, std::generic_category());
    }
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    // A last line without its newline was cut off; the event must not run on from it.
    char last = '\n';
    const bool cutOff = size > 0 && ::pread(fd, &last, 1, static_cast<off_t>(size - 1)) == 1 && last != '\n';
    if (size > 0 && size + (cutOff ? 1 : 0) + line.size() > maxLogBytes_) {
      // Full: the log becomes the rotated file in one rename, and this event starts a new one.
      ::close(fd);
      if (::rename(file.c_str(), rotatedPath().c_str()) != 0) throw std::system_error(errno, std::generic_category());
      fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) throw std::system_error(errno, std::generic_category());
    } else if (cutOff) {
      line.insert(line.begin(), '\n');
    }
    ssize_t n;
    do n = ::write(fd, line.data(), line.size());
    while (n < 0 && errno == EINTR);
    int err = errno;
    ::close(fd);
    if (n != static_cast<ssize_t>(line.size())) throw std::system_error(n < 0 ? err : EIO, std::generic_category());
    ++delivered_;
  } catch (const std::exception& e) {
    // Reported once per run, then only counted, so a dead disk does not flood the console.
    if (failures_++ == 0)
      std::fprintf(stderr, "blazerun: analytics could not write %s: %s (further failures are only counted)\n",
                   path().c_str(), e.what());
  } catch (...) {
    ++failures_;
  }
}

}  // namespace platform
