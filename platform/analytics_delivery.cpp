#include "platform/analytics_delivery.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "platform/data_tree.h"

namespace platform {

namespace {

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

}  // namespace platform
