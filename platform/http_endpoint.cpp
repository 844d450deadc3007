/*
 * Decides whether a URL may be posted to, and makes a short form of it for messages. Both jobs cut
 * the authority out of the URL in the same way, as a view into the caller's string. The check
 * reports by text: an empty result accepts, and anything else is the reason for refusal.
 */
#include <algorithm>
#include <cctype>

#include "platform/http_post.h"

namespace platform {

namespace {

std::string Lower(std::string s) {
  // Taken as unsigned char because std::tolower is undefined for negative values, which a plain
  // char may hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// The authority: what lies between "://" and the first '/', '?' or '#'.
std::string_view Authority(std::string_view url, std::size_t schemeEnd) {
  std::string_view rest = url.substr(schemeEnd + 3);
  // With no delimiter find_first_of gives npos, and substr then keeps the whole rest.
  return rest.substr(0, rest.find_first_of("/?#"));
}

bool IsLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.d.d.d, each part a number of at most 255.
  if (host.substr(0, 4) != "127.") return false;
  int parts = 0, value = -1;
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      if (value < 0 || value > 255) return false;
      ++parts;
      value = -1;
    } else if (host[i] >= '0' && host[i] <= '9') {
      value = (value < 0 ? 0 : value * 10) + (host[i] - '0');
      // Stopping here also keeps a long run of digits from overflowing value.
      if (value > 255) return false;
    } else {
      return false;
    }
  }
  return parts == 4;
}

}  // namespace

std::string CheckEndpoint(const std::string& url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return "not a URL (https://HOST/...)";
  const std::string scheme = Lower(url.substr(0, schemeEnd));
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return "a URL holds no spaces or control characters";
  const std::string_view authority = Authority(url, schemeEnd);
  if (authority.find('@') != std::string_view::npos)
    return "a URL with a user name or password; give credentials in BLAZE_ANALYTICS_AUTH instead";
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    // An IPv6 host has colons of its own, so it is cut after the bracket: "[::1]:8080" gives
    // "[::1]".
    host = host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) return "a URL without a host";
  if (scheme == "https") return "";
  if (scheme == "http") {
    if (IsLoopbackHost(Lower(std::string(host)))) return "";
    return "plain http is allowed only to a loopback address (127.0.0.1, [::1], localhost); use https";
  }
  return "the scheme must be https (or http to a loopback address), not '" + scheme + "'";
}

std::string EndpointForMessages(const std::string& url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return "(not a URL)";
  std::string_view authority = Authority(url, schemeEnd);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  return url.substr(0, schemeEnd + 3) + std::string(authority);
}

}  // namespace platform
