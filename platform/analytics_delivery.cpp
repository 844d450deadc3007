#include "platform/analytics_delivery.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "platform/data_tree.h"
#include "platform/http_post.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Read by the desktop's delivery thread only; the browser's delivery keeps time by its timers.
[[maybe_unused]] std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool ReadFile(const std::string& path, std::string& out) {
  const int fd = OpenPlainFileToRead(path);
  if (fd < 0) return false;
  out.clear();
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, std::size_t(n));
  ::close(fd);
  return n >= 0;
}

// Written whole under another name, then renamed over the old file: never half a file.
bool ReplaceFile(const std::string& path, std::string_view text) {
  const std::string temp = path + ".new";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// The number after `key` in a line, or 0.
std::uint64_t NumberAfter(std::string_view line, std::string_view key) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return 0;
  std::uint64_t v = 0;
  std::from_chars(line.data() + at + key.size(), line.data() + line.size(), v);
  return v;
}

}  // namespace

bool AnalyticsDelivery::Retryable(int status) { return status == 0 || status >= 500 || status == 408 || status == 429; }

double AnalyticsDelivery::NextBackoff() {
  backoff_ = backoff_ == 0 ? settings_.firstBackoff : std::min(settings_.maxBackoff, backoff_ * 2);
  // Full jitter over the upper half: copies that failed together do not retry together.
  const double wait = backoff_ * std::uniform_real_distribution<double>(0.5, 1.0)(jitter_);
  lastBackoff_ = wait;
  return wait;
}

void AnalyticsDelivery::ReadCursor() {
  settings_.batchEvents = std::max(1, settings_.batchEvents);
  std::string text;
  if (ReadFile(files_.cursor, text)) {
    std::uint64_t v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && (p == text.data() + text.size() || *p == '\n')) {
      cursor_ = v;
    } else {
      // Sending all again costs only duplicates, which the store drops by id.
      std::fprintf(stderr, "blazerun: %s: not a cursor (a number); every event in the log is sent again\n",
                   files_.cursor.c_str());
    }
  }
}

void AnalyticsDelivery::CollectFile(const std::string& path, Batch& batch) {
  std::string text;
  if (!ReadFile(path, text)) return;
  std::size_t start = 0;
  while (batch.count < settings_.batchEvents) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // a line still being written, or cut off: not yet
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    const std::uint64_t seq = NumberAfter(line, ",\"seq\":");
    if (seq == 0 || seq <= std::max<std::uint64_t>(cursor_, batch.last)) continue;  // sent, or an older line
    // A line cut off by a crash would have the store refuse the whole batch: left out.
    const DataDocument doc = ParseData(line);
    if (!doc.ok() || doc.root().kind() != DataKind::kObject || !doc.root().Find("id")) continue;
    if (batch.count == 0) {
      batch.first = seq;
      batch.oldestMs = static_cast<std::int64_t>(NumberAfter(line, ",\"time_ms\":"));
    }
    batch.body.append(line);
    batch.body += '\n';
    batch.last = seq;
    ++batch.count;
  }
}

void AnalyticsDelivery::Collect(Batch& batch) {
  batch = Batch{};
  std::lock_guard lock(*files_.rotation);
  CollectFile(files_.rotated, batch);
  CollectFile(files_.log, batch);
}

void AnalyticsDelivery::StoreCursor(std::uint64_t seq) {
  cursor_ = seq;
  char text[24];
  auto end = std::to_chars(text, text + sizeof text - 1, seq).ptr;
  *end++ = '\n';
  // A cursor that could not be written sends its batches again in the next run: duplicates only.
  ReplaceFile(files_.cursor, std::string_view(text, std::size_t(end - text)));
}

void AnalyticsDelivery::SetAside(const Batch& batch, int status) {
  char name[96];
  std::snprintf(name, sizeof name, "analytics.rejected-%llu-%llu.jsonl", static_cast<unsigned long long>(batch.first),
                static_cast<unsigned long long>(batch.last));
  const std::string file = files_.folder + "/" + name;
  const bool kept = ReplaceFile(file, batch.body);
  std::fprintf(stderr, "blazerun: analytics endpoint refused %d events (HTTP %d); %s %s, and delivery goes on\n",
               batch.count, status, kept ? "set aside as" : "could not keep them as", file.c_str());
  {
    std::lock_guard lock(mutex_);
    lastSetAside_ = file;
  }
  ++setAside_;
}

#ifndef __EMSCRIPTEN__

// The desktop's delivery: a thread of its own that sleeps while there is nothing to send.

AnalyticsDelivery::AnalyticsDelivery(DeliverySettings settings, DeliveryFiles files)
    : settings_(std::move(settings)), files_(std::move(files)), jitter_(std::random_device{}()) {
  ReadCursor();
  thread_ = std::thread([this] { Loop(); });
}

AnalyticsDelivery::~AnalyticsDelivery() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  cancel_ = true;
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void AnalyticsDelivery::Notify() {
  {
    std::lock_guard lock(mutex_);
    notified_ = true;
    empty_ = false;
  }
  wake_.notify_all();
}

void AnalyticsDelivery::Finish() {
  const auto end = Clock::now() + std::chrono::duration<double>(settings_.drainSeconds);
  std::unique_lock lock(mutex_);
  finishing_ = true;
  wake_.notify_all();
  if (!idle_.wait_until(lock, end, [this] { return ended_; })) cancel_ = true;
  lock.unlock();
  if (thread_.joinable()) thread_.join();
}

bool AnalyticsDelivery::WaitUntilSent(double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  std::unique_lock lock(mutex_);
  return idle_.wait_until(lock, end, [this] { return (empty_ && !notified_) || ended_; }) && empty_;
}

bool AnalyticsDelivery::Sleep(double seconds, bool wakeOnNotify) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::duration<double>(seconds),
                 [&] { return finishing_ || (wakeOnNotify && notified_); });
  if (wakeOnNotify) notified_ = false;
  return !finishing_;
}

void AnalyticsDelivery::Loop() {
  Batch batch;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      notified_ = false;
    }
    Collect(batch);
    if (batch.count == 0) {
      std::unique_lock lock(mutex_);
      if (!notified_) {
        empty_ = true;
        idle_.notify_all();
        if (finishing_) break;
        wake_.wait(lock, [this] { return notified_ || finishing_; });
      }
      continue;
    }
    bool finishing;
    {
      std::lock_guard lock(mutex_);
      finishing = finishing_;
    }
    if (!finishing && batch.count < settings_.batchEvents) {
      // Not full yet: it goes when its oldest record has waited long enough, or fills first.
      const double wait = settings_.batchSeconds - double(NowMs() - batch.oldestMs) / 1000.0;
      if (wait > 0) {
        Sleep(std::min(wait, settings_.batchSeconds), true);
        continue;
      }
    }
    const HttpAnswer answer =
        HttpPost(settings_.url, batch.body, "application/x-ndjson", settings_.timeoutSeconds, &cancel_);
    if (answer.status >= 200 && answer.status < 300) {
      StoreCursor(batch.last);
      ++batchesSent_;
      eventsSent_ += batch.count;
      backoff_ = 0;
      if (outageTold_) std::fprintf(stderr, "blazerun: analytics endpoint answers again; delivery goes on\n");
      outageTold_ = false;
      continue;
    }
    if (Retryable(answer.status)) {
      ++retries_;
      const double wait = NextBackoff();
      if (!outageTold_) {
        std::fprintf(stderr, "blazerun: analytics endpoint %s: %s; events stay in the log and are sent later\n",
                     EndpointForMessages(settings_.url).c_str(),
                     answer.status ? ("HTTP " + std::to_string(answer.status)).c_str() : answer.error.c_str());
        outageTold_ = true;
      }
      if (!Sleep(wait, false)) break;  // the end of the run: what is left goes next time
      continue;
    }
    SetAside(batch, answer.status);
    StoreCursor(batch.last);
  }
  std::lock_guard lock(mutex_);
  ended_ = true;
  idle_.notify_all();
}

#endif

}  // namespace platform
