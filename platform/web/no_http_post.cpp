#include "platform/http_post.h"

namespace platform {

// The page posts its events through the browser (platform/web/page_delivery.cpp); nothing in the
// browser build asks a server itself.
HttpAnswer HttpPost(const std::string&, std::string_view, const char*, double, const std::atomic<bool>*) {
  HttpAnswer answer;
  answer.error = "not available in the browser build";
  return answer;
}

}  // namespace platform
