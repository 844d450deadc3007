// The delivery against an endpoint that misbehaves on purpose: answers 500, never answers, or
// refuses a batch with 400. The endpoint is a small HTTP server on a loopback port in the test.
#include "platform/analytics_delivery.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/analytics.h"
#include "platform/http_post.h"
#include "support/temp_folder.h"

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

// Answers each POST with what `answer(n)` says for the n-th request (0-based): an HTTP status,
// or 0 to hold the connection open without a word until the test ends.
class FakeEndpoint {
 public:
  explicit FakeEndpoint(std::function<int(int)> answer) : answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeEndpoint() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    for (int c : held_) ::close(c);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/events"; }

  struct Request {
    Clock::time_point at;
    std::string contentType, body;
    int answered;
  };
  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // The bodies of the requests answered 2xx, one after another.
  std::string accepted() {
    std::string all;
    for (const Request& r : requests())
      if (r.answered >= 200 && r.answered < 300) all += r.body;
    return all;
  }

 private:
  void Serve() {
    for (int n = 0;; ++n) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      std::string in;
      char buf[4096];
      std::size_t headerEnd;
      while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t k = ::read(c, buf, sizeof buf);
        if (k <= 0) break;
        in.append(buf, std::size_t(k));
      }
      if (headerEnd == std::string::npos) {
        ::close(c);
        continue;
      }
      std::size_t length = 0;
      std::string contentType;
      std::istringstream headers(in.substr(0, headerEnd));
      for (std::string h; std::getline(headers, h);) {
        if (!h.empty() && h.back() == '\r') h.pop_back();
        const auto colon = h.find(':');
        if (colon == std::string::npos) continue;
        std::string key = h.substr(0, colon);
        for (char& ch : key) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        std::string value = h.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        if (key == "content-length") length = std::stoul(value);
        if (key == "content-type") contentType = value;
      }
      std::string body = in.substr(headerEnd + 4);
      while (body.size() < length) {
        const ssize_t k = ::read(c, buf, sizeof buf);
        if (k <= 0) break;
        body.append(buf, std::size_t(k));
      }
      const int status = answer_(n);
      {
        std::lock_guard lock(mutex_);
        requests_.push_back({Clock::now(), contentType, body, status});
      }
      if (status == 0) {
        held_.push_back(c);
        continue;
      }
      const std::string reply =
          "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      (void)!::write(c, reply.data(), reply.size());
      ::close(c);
    }
  }

  std::function<int(int)> answer_;
  int fd_ = -1;
  int port_ = 0;
  bool stop_ = false;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Request> requests_;
  std::vector<int> held_;
};

AnalyticsSettings Quick(const std::string& url) {
  AnalyticsSettings s;
  s.delivery.url = url;
  s.delivery.batchEvents = 4;
  s.delivery.batchSeconds = 0.05;
  s.delivery.timeoutSeconds = 0.3;
  s.delivery.firstBackoff = 0.05;
  s.delivery.maxBackoff = 0.4;
  return s;
}

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(EndpointTest, HttpsOrPlainHttpToLoopbackOnlyAndNoCredentials) {
  const struct {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://collect.example.com/events", true},
      {"https://collect.example.com:8443", true},
      {"http://127.0.0.1:8123/?query=INSERT", true},
      {"http://127.9.0.1/", true},
      {"http://localhost:9/x", true},
      {"http://[::1]:80/", true},
      {"http://collect.example.com/events", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://128.0.0.1/", false},
      {"http://127.0.0.256/", false},
      {"https://user:secret@collect.example.com/", false},
      {"ftp://collect.example.com/", false},
      {"collect.example.com", false},
      {"https://", false},
      {"https://collect.example.com/a b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckEndpoint(c.url).empty(), c.ok) << c.url << ": " << CheckEndpoint(c.url);
  EXPECT_EQ(EndpointForMessages("https://collect.example.com:8443/events?key=x"), "https://collect.example.com:8443");
  // Refused before a connection is tried.
  EXPECT_EQ(HttpPost("http://collect.example.com/", "x", "text/plain", 1).status, 0);
}

// Every event reaches the endpoint once it answers, in order, as NDJSON; each batch holds at
// most N records; the cursor follows what was acknowledged.
TEST(AnalyticsDeliveryTest, BatchesOfAtMostNRecordsReachTheEndpointInOrder) {
  TempFolder dir;
  FakeEndpoint endpoint([](int) { return 200; });
  {
    Analytics a(dir.str(), Analytics::kMaxLogBytes, Quick(endpoint.url()));
    for (int i = 0; i < 10; ++i) a.Progression(Analytics::Status::Start, std::to_string(i));
    a.Flush();
    ASSERT_TRUE(a.delivery()->WaitUntilSent(10));
    EXPECT_EQ(a.delivery()->acknowledged(), 10u);
  }
  EXPECT_EQ(endpoint.accepted(), ReadText(dir.path() / "analytics.jsonl"));
  for (const auto& r : endpoint.requests()) {
    EXPECT_EQ(r.contentType, "application/x-ndjson");
    EXPECT_LE(std::count(r.body.begin(), r.body.end(), '\n'), 4);
  }
  EXPECT_EQ(ReadText(dir.path() / "analytics.cursor"), "10\n");
}

// 500 and silence are both retried, each wait longer than the one before (exponential backoff,
// jitter over its upper half, so at least half the doubled base); the events arrive in the end.
TEST(AnalyticsDeliveryTest, ServerErrorsAndSilenceAreRetriedWithGrowingBackoff) {
  const struct {
    const char* what;
    int answer;  // for the first three requests
  } cases[] = {{"500", 500}, {"503", 503}, {"429", 429}, {"408", 408}, {"no answer", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    FakeEndpoint endpoint([&c](int n) { return n < 3 ? c.answer : 200; });
    AnalyticsSettings settings = Quick(endpoint.url());
    settings.delivery.batchEvents = 100;
    {
      Analytics a(dir.str(), Analytics::kMaxLogBytes, settings);
      for (int i = 0; i < 3; ++i) a.Progression(Analytics::Status::Complete, std::to_string(i));
      a.Flush();
      ASSERT_TRUE(a.delivery()->WaitUntilSent(20));
      EXPECT_EQ(a.delivery()->retries(), 3);
      EXPECT_EQ(a.delivery()->setAside(), 0);
    }
    const auto r = endpoint.requests();
    ASSERT_EQ(r.size(), 4u);
    for (int k = 1; k < 4; ++k) {
      // The k-th retry waits at least half of 0.05 * 2^(k-1), plus the timeout when unanswered.
      const double least = 0.5 * 0.05 * (1 << (k - 1)) + (c.answer == 0 ? 0.3 : 0);
      EXPECT_GE(std::chrono::duration<double>(r[k].at - r[k - 1].at).count(), least - 0.01) << "retry " << k;
    }
    EXPECT_EQ(endpoint.accepted(), ReadText(dir.path() / "analytics.jsonl"));
  }
}

// The game hands events over and the log gets them while the endpoint holds a batch without a
// word: nothing the game calls waits on the network, and the end of the run gives up on it.
TEST(AnalyticsDeliveryTest, TheGameNeverWaitsOnAHangingEndpoint) {
  TempFolder dir;
  FakeEndpoint endpoint([](int) { return 0; });
  AnalyticsSettings settings = Quick(endpoint.url());
  settings.delivery.batchEvents = 1;
  settings.delivery.timeoutSeconds = 600;  // the exchange would outlast the test
  settings.delivery.drainSeconds = 0.1;
  {
    Analytics a(dir.str(), Analytics::kMaxLogBytes, settings);
    a.Progression(Analytics::Status::Start, "0");
    while (endpoint.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int i = 0; i < 40; ++i) a.Progression(Analytics::Status::Start, std::to_string(i));
    a.Flush();
    EXPECT_EQ(a.delivered(), 41);
    EXPECT_EQ(endpoint.requests().size(), 1u);  // still the first, unanswered
    EXPECT_EQ(a.delivery()->acknowledged(), 0u);
  }
  // The run ended with the exchange cancelled; nothing was acknowledged, all is still queued.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "analytics.cursor"));
}

// A batch refused with a 4xx other than 408 and 429 is set aside under a name of its own, once,
// and the events after it go on.
TEST(AnalyticsDeliveryTest, ARefusedBatchIsSetAsideByNameAndDeliveryGoesOn) {
  TempFolder dir;
  FakeEndpoint endpoint([](int n) { return n == 0 ? 400 : 200; });
  std::string setAside;
  {
    Analytics a(dir.str(), Analytics::kMaxLogBytes, Quick(endpoint.url()));
    for (int i = 0; i < 4; ++i) a.Progression(Analytics::Status::Start, std::to_string(i));
    a.Flush();
    ASSERT_TRUE(a.delivery()->WaitUntilSent(10));
    for (int i = 4; i < 6; ++i) a.Progression(Analytics::Status::Start, std::to_string(i));
    a.Flush();
    ASSERT_TRUE(a.delivery()->WaitUntilSent(10));
    EXPECT_EQ(a.delivery()->setAside(), 1);
    EXPECT_EQ(a.delivery()->retries(), 0);
    setAside = a.delivery()->lastSetAsideFile();
    EXPECT_EQ(a.delivery()->acknowledged(), 6u);
  }
  EXPECT_EQ(std::filesystem::path(setAside).filename(), "analytics.rejected-1-4.jsonl");
  const auto r = endpoint.requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(ReadText(setAside), r[0].body);
  const std::string log = ReadText(dir.path() / "analytics.jsonl");
  EXPECT_EQ(r[0].body + r[1].body, log);
}

// With the endpoint away, the queue is the log: it stays within the log's cap, the oldest
// unsent records are the ones dropped (counted), and what is left goes when the endpoint is back,
// in a later run.
TEST(AnalyticsDeliveryTest, AQueueThatOutgrowsTheCapDropsTheOldestAndSendsTheRestLater) {
  TempFolder dir;
  constexpr std::uint64_t kCap = 3000;  // about 10 records a file
  int dropped = 0;
  {
    FakeEndpoint away([](int) { return 503; });
    AnalyticsSettings settings = Quick(away.url());
    settings.delivery.firstBackoff = 10;  // no retry within the test
    settings.delivery.drainSeconds = 0.2;
    Analytics a(dir.str(), kCap, settings);
    for (int i = 0; i < 50; ++i) a.Progression(Analytics::Status::Start, std::to_string(i));
    a.Flush();
    dropped = a.dropped();
    EXPECT_LE(std::filesystem::file_size(a.path()), kCap);
    EXPECT_LE(std::filesystem::file_size(a.rotatedPath()), kCap);
  }
  const std::string kept = ReadText(dir.path() / "analytics.1.jsonl") + ReadText(dir.path() / "analytics.jsonl");
  const int keptCount = int(std::count(kept.begin(), kept.end(), '\n'));
  EXPECT_EQ(dropped + keptCount, 50);
  EXPECT_GT(dropped, 0);
  FakeEndpoint back([](int) { return 200; });
  {
    Analytics a(dir.str(), kCap, Quick(back.url()));
    ASSERT_TRUE(a.delivery()->WaitUntilSent(10));
  }
  EXPECT_EQ(back.accepted(), kept);
}
