/*
 * Turns the command line into an Options value in one pass from left to right, with defaults for
 * whatever is not given. A value option consumes the argument after it, numbers go through
 * ParseNumber and are then held to their range, and the first fault ends the parse with a message
 * in `error`. When an option is repeated, the later value replaces the earlier one.
 */
#include "app/options.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace app {

namespace {
// Accepts a number only when it fills the whole string: "12" passes, "12x" and "" fail. Overflow
// also fails, and an unsigned target such as the seed refuses "-1".
template <class T>
bool ParseNumber(const std::string& s, T& out) {
  const char* end = s.data() + s.size();
#if defined(__EMSCRIPTEN__)
  // The browser toolchain's libc++ has no floating-point from_chars.
  if constexpr (std::is_floating_point_v<T>) {
    // strtod skips leading white space and from_chars does not, so it is refused here to keep both
    // builds alike.
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
    char* stop = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    const double v = std::strtod(s.c_str(), &stop);
    if (stop != end || errno == ERANGE) return false;
    out = static_cast<T>(v);
    return true;
  } else
#endif
  {
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
  }
}
}  // namespace

const char* UsageText() {
  return "usage: blazerun [options]\n"
         "  --headless              play with the built-in autoplay player, no window\n"
         "  --levels N              levels to play headless (default 3)\n"
         "  --seed S                seed of the random generator (default 1 headless; a fresh\n"
         "                          one in a window)\n"
         "  --save-dir DIR          folder of the save files and analytics log\n"
         "  --frame-time SECONDS    seconds per headless frame (default 1/60)\n"
         "  --taps-per-second N     boss-phase taps of the bot (default 8; 0: never tap)\n"
         "  --script FILE           a pointer script instead of the bot\n"
         "  --check-levels FILE     check a level file, print every problem, exit non-zero on one\n"
         "  --screenshot FILE       render offscreen and write a PNG (with --frames N)\n"
         "  --frames N              frames to run before the screenshot; in a window, close\n"
         "                          after N frames (default 0: play until closed)\n"
         "  --help                  this text\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` on to the value, so the loop does not read it as an option. The next argument is
    // taken whatever it looks like: `--script --headless` names a file called "--headless".
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      // Empty reads as "not given" further on, which would silently drop the option.
      if (args[i + 1].empty()) {
        error = "option " + a + " needs a value, not an empty one";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--levels") {
      if (!value(v)) return std::nullopt;
      // Assignment binds tighter than the comma, so the message is stored first and nullopt is
      // what gets returned.
      if (!ParseNumber(v, o.levels) || o.levels < 0) return error = "--levels needs a whole number >= 0, not '" + v + "'", std::nullopt;
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, o.seed)) return error = "--seed needs a whole number, not '" + v + "'", std::nullopt;
      o.seedGiven = true;
    } else if (a == "--save-dir") {
      if (!value(o.saveDir)) return std::nullopt;
    } else if (a == "--frame-time") {
      if (!value(v)) return std::nullopt;
      // Written as !(x > 0) so that NaN, for which x > 0 is false, is refused too; infinity falls
      // to the upper bound.
      if (!ParseNumber(v, o.frameTime) || !(o.frameTime > 0) || o.frameTime > 1.0f / 3.0f)
        return error = "--frame-time needs seconds in (0, 0.333], not '" + v + "'", std::nullopt;
    } else if (a == "--taps-per-second") {
      if (!value(v)) return std::nullopt;
      // NaN is not below 0, so isfinite is what stops it, along with infinity.
      if (!ParseNumber(v, o.tapsPerSecond) || o.tapsPerSecond < 0 || !std::isfinite(o.tapsPerSecond))
        return error = "--taps-per-second needs a number >= 0, not '" + v + "'", std::nullopt;
    } else if (a == "--script") {
      if (!value(o.script)) return std::nullopt;
    } else if (a == "--check-levels") {
      if (!value(o.checkLevels)) return std::nullopt;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return std::nullopt;
    } else if (a == "--frames") {
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, o.frames) || o.frames < 0) return error = "--frames needs a whole number >= 0, not '" + v + "'", std::nullopt;
    } else {
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace app
