// One HTTP POST, answered or not: the transport of the analytics delivery and of reports that
// ask a store. Only HTTPS with the peer's certificate checked, or plain HTTP to a loopback
// address (a local store or a test server), is ever used.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace platform {

struct HttpAnswer {
  int status = 0;  // the HTTP status; 0 when none came (no connection, timeout, TLS failure)
  bool timedOut = false;
  std::string error;  // why no status came
  std::string body;
};

// Empty when `url` may be used: https://HOST..., or http:// to 127.0.0.0/8, [::1] or localhost.
// Otherwise the reason. A URL holding a user name or password is refused too: credentials are
// never put on a command line or into a build (see HttpCredentials).
std::string CheckEndpoint(const std::string& url);

// The URL with everything after the host and port left out, for messages.
std::string EndpointForMessages(const std::string& url);

// Blocking POST of `body`; the whole exchange within `timeoutSeconds`. Credentials for HTTP basic
// authentication come from the environment variable BLAZE_ANALYTICS_AUTH ("user:password") when
// it is set; they are never logged. Thread-safe. A `cancel` flag that turns true gives up within
// about a second.
HttpAnswer HttpPost(const std::string& url, std::string_view body, const char* contentType, double timeoutSeconds,
                    const std::atomic<bool>* cancel = nullptr);

}  // namespace platform
