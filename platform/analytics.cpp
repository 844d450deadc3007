#include "platform/analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace platform {

namespace {

// 128 bits as 32 hex digits. The device's randomness is mixed with the clock so that two runs
// differ even where random_device is deterministic.
std::string NewSessionId() {
  std::random_device device;
  std::seed_seq seq{device(),
                    device(),
                    device(),
                    device(),
                    static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()),
                    static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()),
                    static_cast<unsigned>(getpid())};
  std::mt19937_64 gen(seq);
  char buf[33];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(gen()),
                static_cast<unsigned long long>(gen()));
  return buf;
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// UTC with milliseconds, for example "2025-01-31T12:00:00.123Z", into out (at least 32 bytes).
void FormatUtc(std::int64_t ms, char* out, std::size_t size) {
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  int milli = static_cast<int>(ms % 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  // strftime for the date and time, whose length it bounds itself, then the milliseconds by hand.
  std::size_t n = std::strftime(out, size, "%Y-%m-%dT%H:%M:%S", &tm);
  if (n == 0 || n + 6 > size) {
    if (size > 0) out[0] = '\0';
    return;
  }
  milli = milli < 0 ? 0 : milli;
  out[n++] = '.';
  out[n++] = char('0' + milli / 100);
  out[n++] = char('0' + milli / 10 % 10);
  out[n++] = char('0' + milli % 10);
  out[n++] = 'Z';
  out[n] = '\0';
}

}  // namespace

int OpenPlainFileToRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

namespace {

int OpenToRead(const std::string& path) { return OpenPlainFileToRead(path); }

// The whole of a small file, or nothing.
bool ReadSmallFile(const std::string& path, std::string& out, std::size_t limit) {
  const int fd = OpenToRead(path);
  if (fd < 0) return false;
  out.clear();
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0 && out.size() < limit) out.append(buf, std::size_t(n));
  ::close(fd);
  return n >= 0;
}

// The highest "seq" of a log's lines; 0 when none.
std::uint64_t HighestSeq(const std::string& path) {
  std::string text;
  if (!ReadSmallFile(path, text, std::size_t(64) << 20)) return 0;
  std::uint64_t best = 0;
  for (std::size_t at = text.find(",\"seq\":"); at != std::string::npos; at = text.find(",\"seq\":", at + 7)) {
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(text.data() + at + 7, text.data() + text.size(), v);
    if (ec == std::errc() && v > best) best = v;
  }
  return best;
}

bool IsInstallId(std::string_view s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A JSON string: quotes, backslashes and control characters escaped, UTF-8 kept, and each byte
// that does not belong to well-formed UTF-8 replaced by U+FFFD.
void AppendJsonString(std::string& out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    bool ok = n != 0 && c <= 0xF4 && i + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok && n >= 3) {
      // No overlong forms, no surrogates, nothing past U+10FFFF.
      const auto c1 = static_cast<unsigned char>(s[i + 1]);
      ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0) && !(c == 0xF0 && c1 < 0x90) &&
           !(c == 0xF4 && c1 >= 0x90);
    }
    if (ok) {
      out.append(s.data() + i, n);
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  out += '"';
}

// Opens the log for appending, as the save store opens its files: never through a link. A link
// planted at the name is removed (what it points to is left alone) and a log of the game's own
// begins in its place; the no-follow, exclusive create never writes through one that appears
// meanwhile. Non-blocking, so that a FIFO at the name cannot hold the writer (the caller refuses
// anything but a regular file).
int OpenLog(const char* file) {
  constexpr int kFlags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(file, kFlags | O_CREAT, 0600);
  if (fd >= 0 || errno != ELOOP) return fd;
  struct stat st {};
  if (::lstat(file, &st) != 0 || !S_ISLNK(st.st_mode)) {
    errno = ELOOP;
    return -1;
  }
  if (::unlink(file) != 0) return -1;
  return ::open(file, kFlags | O_CREAT | O_EXCL, 0600);
}

}  // namespace

Analytics::Analytics(std::string folder, std::uint64_t maxLogBytes, AnalyticsSettings settings)
    : folder_(std::move(folder)),
      maxLogBytes_(maxLogBytes),
      settings_(std::move(settings)),
      path_((std::filesystem::path(folder_) / "analytics.jsonl").string()),
      rotatedPath_((std::filesystem::path(folder_) / "analytics.1.jsonl").string()) {
  line_.reserve(512);
  for (Pending& q : queue_) q.name.reserve(32);
  writingEvent_.name.reserve(32);
  if (!settings_.delivery.url.empty()) {
    DeliveryFiles files{folder_, path_, rotatedPath_, (std::filesystem::path(folder_) / "analytics.cursor").string(),
                        &rotation_};
    delivery_ = std::make_unique<AnalyticsDelivery>(settings_.delivery, std::move(files));
  }
}

Analytics::~Analytics() {
  if (writer_) {
    writer_->Stop();  // a line under way is finished first
    WriteQueued();    // what is left is written here
  }
  if (delivery_) delivery_->Finish();
}

const char* Analytics::StatusName(Status status) {
  switch (status) {
    case Status::Start: return "start";
    case Status::Complete: return "complete";
    case Status::Fail: return "fail";
  }
  return "unknown";
}

std::string Analytics::path() const { return path_; }

std::string Analytics::rotatedPath() const { return rotatedPath_; }

void Analytics::Initialise() {
  if (initialised_) return;
  try {
    sessionId_ = NewSessionId();
  } catch (...) {
    sessionId_ = std::string(1, '0');  // no randomness available: events still go out, under one id
  }
  // The install id: made once, kept beside the saves. A damaged one is replaced, and said.
  const std::string file = (std::filesystem::path(folder_) / "analytics.install").string();
  std::string text;
  const bool read = ReadSmallFile(file, text, 4096);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // The sequence goes on from the logs and the cursor; with all of them gone it would start
  // again at 1 and repeat ids, so the install starts afresh too.
  const auto exists = [](const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
  };
  const bool counted =
      exists(path_) || exists(rotatedPath_) || exists((std::filesystem::path(folder_) / "analytics.cursor").string());
  if (read && IsInstallId(text) && counted) {
    installId_ = text;
  } else {
    if (read && !IsInstallId(text))
      std::fprintf(stderr, "blazerun: %s: not an install id (32 hex digits); a new one is made\n", file.c_str());
    try {
      installId_ = NewSessionId();
    } catch (...) {
      installId_ = std::string(32, '0');
    }
    // Written whole under another name, then renamed over: never half an id.
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    const std::string temp = file + ".new";
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
      const std::string line = installId_ + "\n";
      ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      ok = ::fsync(fd) == 0 && ok;
      ok = ::close(fd) == 0 && ok;
      ok = ok && ::rename(temp.c_str(), file.c_str()) == 0;
      if (!ok) ::unlink(temp.c_str());
    }
    // A folder that cannot be written is told by the save store; the id serves this run alone.
  }
  initialised_ = true;
}

void Analytics::Progression(Status status, const std::string& name) {
  if (!initialised_) Initialise();
  Hand(status, name, NowMs());
}

void Analytics::Hand(Status status, const std::string& name, std::int64_t timeMs) {
  if (!writer_) writer_ = StartWorker([this] { return WriteQueued(); });
  std::unique_lock lock(mutex_);
  if (queued_ == kQueued && !writer_->ownThread()) {
    // Full within one frame, where the writer works at the frame's end: the oldest go now.
    lock.unlock();
    WriteQueued();
    lock.lock();
  }
  // Full only when the disk has stalled for several levels: the frame waits rather than lose one.
  done_.wait(lock, [this] { return queued_ < kQueued; });
  Pending& slot = queue_[(head_ + queued_) % kQueued];
  slot.status = status;
  slot.name.assign(name);  // a level number: within the buffer's kept capacity
  slot.timeMs = timeMs;
  ++queued_;
  lock.unlock();
  writer_->Wake();
}

// The writer's round: every event waiting, oldest first. Run by one thread at a time: the
// writer's, or the game's where the writer has none of its own (and at the end).
Worker::Clock::time_point Analytics::WriteQueued() {
  std::unique_lock lock(mutex_);
  while (queued_ > 0) {
    std::swap(writingEvent_, queue_[head_]);
    head_ = (head_ + 1) % kQueued;
    --queued_;
    writing_ = true;
    lock.unlock();
    done_.notify_all();
    Write(writingEvent_);
    lock.lock();
    writing_ = false;
  }
  lock.unlock();
  done_.notify_all();
  return Worker::kWhenWoken;
}

void Analytics::AtFrameEnd() {
  if (writer_) writer_->RunIfDue();
}

void Analytics::Flush() {
  if (writer_ && !writer_->ownThread()) {
    WriteQueued();
    return;
  }
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return queued_ == 0 && !writing_; });
}

void Analytics::Write(const Pending& event) {
  if (!seqKnown_) {
    // The install's count goes on from its logs and from what the endpoint acknowledged, so a
    // number is never used twice while either is kept.
    lastSeq_ = std::max(HighestSeq(path_), HighestSeq(rotatedPath_));
    if (delivery_) lastSeq_ = std::max(lastSeq_, delivery_->acknowledged());
    seqKnown_ = true;
  }
  const std::uint64_t seq = ++lastSeq_;
  try {
    // The line goes together in a buffer kept from event to event, keys in the order of a JSON
    // object's dump, behind one byte kept for the newline that ends a cut-off line.
    char time[32], number[24];
    FormatUtc(event.timeMs, time, sizeof time);
    line_.assign("\n{\"id\":\"");
    line_ += installId_;
    line_ += '-';
    auto [end, ec] = std::to_chars(number, number + sizeof number, seq);
    line_.append(number, end);
    line_ += "\",\"install\":";
    AppendJsonString(line_, installId_);
    line_ += ",\"name\":";
    AppendJsonString(line_, event.name);
    line_ += ",\"platform\":\"";
    line_ += PlatformName();
    line_ += "\",\"seq\":";
    line_.append(number, end);
    line_ += ",\"session\":";
    AppendJsonString(line_, sessionId_);
    line_ += ",\"status\":";
    AppendJsonString(line_, StatusName(event.status));
    line_ += ",\"time\":";
    AppendJsonString(line_, time);
    line_ += ",\"time_ms\":";
    end = std::to_chars(number, number + sizeof number, event.timeMs).ptr;
    line_.append(number, end);
    line_ += ",\"version\":";
    AppendJsonString(line_, settings_.version);
    line_ += "}\n";
  } catch (...) {
    ++failures_;
    return;
  }
  Append(line_);
  if (delivery_) delivery_->Notify();
}

// Records of the rotated copy that the endpoint has not taken are lost when it is replaced.
void Analytics::CountDroppedInRotated() {
  if (!delivery_) return;
  std::string text;
  if (!ReadSmallFile(rotatedPath_, text, std::size_t(64) << 20)) return;
  const std::uint64_t acked = delivery_->acknowledged();
  int lost = 0;
  for (std::size_t at = text.find(",\"seq\":"); at != std::string::npos; at = text.find(",\"seq\":", at + 7)) {
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(text.data() + at + 7, text.data() + text.size(), v);
    if (ec == std::errc() && v > acked) ++lost;
  }
  if (lost == 0) return;
  const int before = dropped_.fetch_add(lost);
  std::fprintf(stderr,
               "blazerun: analytics log full: the oldest %d unsent events dropped (%d in this run); the endpoint "
               "has not taken them\n",
               lost, before + lost);
}

void Analytics::Append(std::string_view full) {
  try {
    std::string_view line(full);
    line.remove_prefix(1);

    // One write of a whole line to an append-only descriptor: lines from one run never interleave.
    // No fsync: a lost event is not worth a stall. Never through a symbolic link.
    const char* file = path_.c_str();
    int fd = OpenLog(file);
    if (fd < 0 && errno == ENOENT) {
      std::error_code ec;
      std::filesystem::create_directories(folder_, ec);
      fd = OpenLog(file);
    }
    if (fd < 0) throw std::system_error(errno, std::generic_category());
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      throw std::system_error(err, std::generic_category());
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      throw std::runtime_error("it is not a regular file");
    }
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    // A last line without its newline was cut off; the event must not run on from it.
    char last = '\n';
    const bool cutOff = size > 0 && ::pread(fd, &last, 1, static_cast<off_t>(size - 1)) == 1 && last != '\n';
    if (size > 0 && size + (cutOff ? 1 : 0) + line.size() > maxLogBytes_) {
      // Full: the log becomes the rotated file in one rename, and this event starts a new one.
      ::close(fd);
      {
        std::lock_guard lock(rotation_);
        CountDroppedInRotated();
        // A rename replaces whatever is at the rotated name, a link too, and never follows one.
        if (::rename(file, rotatedPath_.c_str()) != 0) throw std::system_error(errno, std::generic_category());
      }
      fd = OpenLog(file);
      if (fd < 0) throw std::system_error(errno, std::generic_category());
    } else if (cutOff) {
      line = full;
    }
    // A short write (the disk or the file-size limit reached) is followed by one for the rest,
    // which tells why; the part written is a cut-off line, which the next event steps over.
    std::size_t done = 0;
    int err = 0;
    while (done < line.size()) {
      const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        err = n < 0 ? errno : EIO;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done != line.size()) throw std::system_error(err, std::generic_category());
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
