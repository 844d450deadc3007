/*
 * Sends one blocking HTTP POST through libcurl and turns the outcome into an HttpAnswer. The URL
 * is checked before any curl work, then a handle is set up for this single request and released
 * before returning. While the transfer runs, curl calls back to collect the answer's body and, if
 * a cancel flag was given, to ask whether to stop. A completed exchange fills in the status,
 * whatever its value; a failed one fills in the error text instead.
 */
#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

#include "platform/http_post.h"

namespace platform {

namespace {

// Curl treats a return value other than the size offered as a write error, so the full size is
// returned even when bytes are dropped. With 1,048,000 bytes held and 1,000 offered, 576 are kept,
// which reaches the 1 MiB limit.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
  auto* body = static_cast<std::string*>(out);
  // An answer's body only says why; a runaway one is cut rather than held.
  if (body->size() < (1u << 20)) body->append(data, std::min(size * count, (1u << 20) - body->size()));
  return size * count;
}

// A result other than zero makes curl abort the transfer, which HttpPost then reports as an error.
int Progress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return cancel && static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

}  // namespace

HttpAnswer HttpPost(const std::string& url, std::string_view body, const char* contentType, double timeoutSeconds,
                    const std::atomic<bool>* cancel) {
  HttpAnswer answer;
  if (std::string why = CheckEndpoint(url); !why.empty()) {
    answer.error = why;
    return answer;
  }
  static std::once_flag once;
  // The global setup is done once per process, even when several threads post at the same time.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) {
    answer.error = "no HTTP client";
    return answer;
  }
  const bool tls = url.compare(0, 8, "https://") == 0 || url.compare(0, 8, "HTTPS://") == 0;
  std::string header = std::string("Content-Type: ") + contentType;
  curl_slist* headers = curl_slist_append(nullptr, header.c_str());
  headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // The scheme was checked above; redirects are never followed, so it cannot change.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, tls ? "https" : "http");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps curl from using signals for timeouts, which matters when requests run on several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  const long ms = static_cast<long>(timeoutSeconds * 1000);
  // Curl reads 0 as no limit, so anything under a millisecond is raised to 1: 0.0004 seconds gives
  // 0, then 1.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, ms > 0 ? ms : 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, ms > 0 ? ms : 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // Curl keeps this pointer without copying, so the body must stay alive until the transfer ends.
  // The size is passed separately because a string_view need not end in a null.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  if (cancel) {
    // Curl calls the progress function only when its progress meter is not switched off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
  }
  if (const char* auth = std::getenv("BLAZE_ANALYTICS_AUTH"); auth && *auth) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERPWD, auth);
  }
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    answer.status = static_cast<int>(status);
  } else {
    answer.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
    answer.error = curl_easy_strerror(rc);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

}  // namespace platform
