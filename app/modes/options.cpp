/*
 * Turns the argument list into an Options or into one message that says what is wrong.
 * ParseOptions offers an argument first to ReadRunOption, then to ReadToolOption; both draw their
 * values through a shared ArgWalk, which moves the position on. Ranges of single values are
 * checked as they are read, but rules between options wait for CheckCombinations, because options
 * may come in any order. The first fault ends the parse. OptionsOfCommandLine wraps this for main,
 * printing the usage and choosing the exit status.
 */
#include "app/modes/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "app/modes/player_profile.h"
#include "build_config.h"
#include "platform/http_post.h"
#include "platform/target.h"

namespace app {

namespace {
// True only when the whole text is one number: "12x" stops at the x and is refused, and so is "".
// After a false, `out` may still have changed ("12x" can leave 12 in it), so a caller must not use
// it then.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
  const char* end = s.data() + s.size();
#if !defined(__cpp_lib_to_chars)
  // A standard library without floating-point from_chars (the browser toolchain's).
  if constexpr (std::is_floating_point_v<T>) {
    // Both tests are needed because strtod is more lenient than from_chars: it skips leading
    // spaces, and on an empty text it stops at the end at once, which the test below would take
    // for a good 0.
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
    char* stop = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // refuse a good number.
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

// "7" or "3-9" (whole numbers >= 0, the first no larger than the second).
bool ParseRange(const std::string& s, int& first, int& last) {
  // The search starts at the second character, so a leading minus is a sign and not the separator.
  // "3-9" splits into 3 and 9; "-3" has no dash to split at, is read as minus three and refused;
  // "3--9" gives 3 and -9 and fails the order test.
  const std::size_t dash = s.find('-', 1);
  if (dash == std::string::npos) {
    if (!ParseNumber(s, first) || first < 0) return false;
    last = first;
    return true;
  }
  return ParseNumber(s.substr(0, dash), first) && ParseNumber(s.substr(dash + 1), last) && first >= 0 && first <= last;
}

// "4", or "4,6,8": numbers >= 0.
bool ParseRates(const std::string& s, std::vector<float>& rates) {
  rates.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = s.find(',', start);
    float r = 0;
    // For "4,6" the first item is "4" and `start` moves to 2; no comma follows, so the second item
    // runs to the end. "4," and "4,,6" hold an empty item, which ParseNumber refuses.
    const std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Written as negated comparisons so that a NaN is refused too: any ordered comparison with it
    // is false, and a plain r < 0 would let it through.
    if (!ParseNumber(item, r) || !(r >= 0) || !(r <= kMostTapsPerSecond)) return false;
    rates.push_back(r);
    // The list is tested for its end only after an item was added, so a true result means at least
    // one rate. The caller takes front() on the strength of that.
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}
// "casual,average": names of player profiles; false, with the unknown name, on another.
bool ParsePlayers(const std::string& s, std::vector<std::string>& names, std::string& unknown) {
  names.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = s.find(',', start);
    const std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!FindPlayerProfile(item)) {
      unknown = item;
      return false;
    }
    // A name given twice is kept once, at its first place: "casual,average,casual" gives casual,
    // then average.
    if (std::find(names.begin(), names.end(), item) == names.end()) names.push_back(item);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// Built from the profile table, so the refusals list a new profile without a change here.
std::string PlayerNames() {
  std::string names;
  for (const PlayerProfile& p : PlayerProfiles()) names += (names.empty() ? "" : ", ") + std::string(p.name);
  return names;
}
}  // namespace

// The defaults and limits in this text are written out by hand. A change to a default in Options,
// to the headless time limit or to an exit status has to be made here as well.
const char* UsageText() {
  return "usage: blazerun [options]\n"
         "  --headless              play with the built-in autoplay player, no window\n"
         "  --levels N              levels to play headless (default 3)\n"
         "  --seed S                seed of the random generator (default 1 headless; a fresh\n"
         "                          one in a window)\n"
         "  --save-dir DIR          folder of the save files and analytics log\n"
         "  --analytics-url URL     send analytics events to URL (https, or http to a loopback\n"
         "                          address); empty: keep them in the local log only\n"
         "  --frame-time SECONDS    seconds per headless frame (default 1/60)\n"
         "  --taps-per-second N     boss-phase taps of the bot (default 8; 0: never tap)\n"
         "  --player NAME           the bot plays as a person: casual, average or skilled\n"
         "  --script FILE           a pointer script instead of the bot\n"
         "  --check-levels FILE     check a level file, print every problem, exit non-zero on one\n"
         "  --screenshot FILE       render offscreen and write a PNG (with --frames N)\n"
         "  --frames N              frames to run before the screenshot; in a window, close\n"
         "                          after N frames (default 0: play until closed)\n"
         "designer tools:\n"
         "  --level-map N|A-B FILE  draw level N from above into FILE (.png or .svg); a range\n"
         "                          writes FILE-N.png for each level\n"
         "  --level-file LEVELS     with --level-map: draw from this level file, not the game's\n"
         "  --maps DIR              with --check-levels: also draw every level into DIR\n"
         "  --balance OUT           play levels at several tap rates and seeds, write OUT.csv,\n"
         "                          OUT-runs.csv and OUT.png (OUT.svg when OUT ends in .svg)\n"
         "    --levels A-B          levels of the balance report (default: all)\n"
         "    --taps-per-second L   tap rates, such as 4,6,8 (the default)\n"
         "    --players L           also as these people, such as casual,average,skilled\n"
         "    --seeds K             seeds per level and rate, from --seed on (default 3)\n"
         "    --jobs N              runs side by side (default: one per processor)\n"
         "  --funnel LOG... OUT     sessions that reached, played, finished and left each level,\n"
         "                          from analytics logs: OUT.csv and OUT.png (or OUT.svg)\n"
         "  --funnel URL OUT        the same, counted in the store at URL (its HTTP interface)\n"
         "replays:\n"
         "  --record FILE           write the run's input, frame times and state digests to FILE\n"
         "                          (headless or in a window)\n"
         "  --replay FILE           play a recording back headless and check it went the same way\n"
         "    --window              play it back in a window\n"
         "    --level-map N FILE    instead, draw the recording's path over level N's map\n"
         "  --digest-every N        with --record: frames between state digests (default 30)\n"
         "  --help                  this text\n"
         "exit status: 0 done; 1 a file it was given cannot be read, written or used (damaged,\n"
         "  made by another build, level data with problems), or a balance run gave no result;\n"
         "  2 bad usage (an unknown option, a value out of its range, options that do not go\n"
         "  together), or the game cannot start; 3 a headless level did not end within 240 s of\n"
         "  play; 4 a replay went another way than recorded; 128+N a headless run stopped by\n"
         "  signal N (a window closes with 0)\n";
}

namespace {

// The argument list as the parser walks it: the option at `i` and the values after it.
struct ArgWalk {
  const std::vector<std::string>& args;
  std::size_t i = 0;  // the argument read last
  std::string& error;
  // Stays on the option while `i` moves over its values, so a message written after a value was
  // taken still names the option.
  std::size_t at = 0;  // the option being read
  const std::string& option() const { return args[at]; }
  // The next argument as the option's value, described by `noun` ("an output path") in the
  // refusal when there is none. A value that begins with "--" is the next option, not this one's
  // value: "--balance --levels 0-1" has lost its output path. Empty reads as "not given" further
  // on, which would silently drop the option.
  bool Value(std::string& out, const char* noun) {
    if (i + 1 >= args.size()) return Fail(option() + " needs " + noun);
    const std::string& next = args[i + 1];
    if (next.empty()) return Fail(option() + " needs " + noun + ", not an empty one");
    // Only two dashes at the very start count as an option. A value such as "-5" passes, and the
    // number parser then refuses it with a message about its range.
    if (next.rfind("--", 0) == 0) return Fail(option() + " needs " + noun + ", not the option " + next);
    // `i` is left on the value just taken; the loop in ParseOptions steps past it. On a refusal
    // neither `i` nor `out` has moved.
    out = args[++i];
    return true;
  }
  // A whole number within [low, high].
  template <class T>
  bool Whole(T& out, T low, T high, const char* noun = "a whole number") {
    std::string v;
    if (!Value(v, noun)) return false;
    // The range test comes after the value is stored, so a refused number may already be in `out`.
    // That does no harm as long as the caller gives up the whole parse on false.
    if (!ParseNumber(v, out) || out < low || out > high)
      return Fail(option() + " needs " + noun + " from " + std::to_string(low) + " to " + std::to_string(high) +
                  ", not '" + v + "'");
    return true;
  }
  // Returns false whatever the message, so a check can set the error and leave in one return
  // statement.
  bool Fail(std::string why) {
    error = std::move(why);
    return false;
  }
};

// What a reader made of the option: not one of its own, so another may try; read with its values;
// or refused, with the message already in `error`.
enum class Read { kNotThis, kDone, kFailed };
// Done(w.Fail(...)) therefore comes out as kFailed: the bool decides, not the name.
Read Done(bool ok) { return ok ? Read::kDone : Read::kFailed; }

// Three significant digits keep the limits short in messages: a third of a second reads 0.333 and
// a hundred reads 100, where std::to_string would print 100.000000.
std::string Decimal(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", double(v));
  return buf;
}

// The options of a game run: how it plays, where it saves, what it records.
Read ReadRunOption(ArgWalk& w, Options& o, bool& levelCountGiven) {
  const std::string& a = w.option();
  std::string v;
  if (a == "--headless") {
    o.headless = true;
  } else if (a == "--help" || a == "-h") {
    o.help = true;
  } else if (a == "--levels") {
    if (!w.Value(v, "a number of levels or a range A-B")) return Read::kFailed;
    // The dash is sought from the second character, as in ParseRange, so "-5" goes to the count
    // branch and is refused there. Whether a count or a range fits the command is settled in
    // CheckCombinations, as --balance may still follow.
    if (v.find('-', 1) != std::string::npos) {
      // ParseRange has made sure that the first number is no larger than the last, so testing the
      // last against the limit covers both.
      if (!ParseRange(v, o.firstLevel, o.lastLevel) || o.lastLevel > kHighestLevelNumber)
        return Done(w.Fail("--levels needs a whole number from 0 to " + std::to_string(kMostLevelsToPlay) +
                           " or a range A-B of levels from 0 to " + std::to_string(kHighestLevelNumber) + ", not '" +
                           v + "'"));
      o.levelRangeGiven = true;
    } else if (!ParseNumber(v, o.levels) || o.levels < 0 || o.levels > kMostLevelsToPlay) {
      return Done(
          w.Fail("--levels needs a whole number from 0 to " + std::to_string(kMostLevelsToPlay) + ", not '" + v + "'"));
    } else {
      // The default of `levels` is a valid count, so the value alone cannot show that --levels was
      // given; the balance check needs to know.
      levelCountGiven = true;
    }
  } else if (a == "--seed") {
    if (!w.Value(v, "a whole number")) return Read::kFailed;
    // The seed is unsigned and 64 bits wide, so the parser itself refuses a minus sign and
    // anything too large; no range test is needed.
    if (!ParseNumber(v, o.seed)) return Done(w.Fail("--seed needs a whole number from 0 to 2^64 - 1, not '" + v + "'"));
    o.seedGiven = true;
  } else if (a == "--save-dir") {
    return Done(w.Value(o.saveDir, "a folder"));
  } else if (a == "--analytics-url") {
    // Empty is a value here: nothing is sent, whatever the build's endpoint.
    if (w.i + 1 >= w.args.size() || w.args[w.i + 1].rfind("--", 0) == 0)
      return Done(w.Fail("--analytics-url needs a URL (or '' for none)"));
    // Read straight from the list, since Value would refuse the empty text that is allowed here.
    o.analyticsUrl = w.args[++w.i];
    o.analyticsUrlGiven = true;
    // In the browser the page posts to its own origin's /events, and the server forwards them.
    if (platform::EventsGoThroughPage() && o.analyticsUrl == "/events") return Read::kDone;
    // CheckEndpoint answers with the reason for a refusal, and an empty answer lets the URL
    // through. Asking during the parse stops a bad URL before a run starts.
    if (!o.analyticsUrl.empty())
      if (const std::string why = platform::CheckEndpoint(o.analyticsUrl); !why.empty())
        return Done(w.Fail("--analytics-url: " + why));
  } else if (a == "--frame-time") {
    if (!w.Value(v, "seconds")) return Read::kFailed;
    // Negated comparisons again, so that a NaN frame time is refused.
    if (!ParseNumber(v, o.frameTime) || !(o.frameTime >= kShortestFrameTime) || !(o.frameTime <= kLongestFrameTime))
      return Done(w.Fail("--frame-time needs seconds from " + Decimal(kShortestFrameTime) + " to " +
                         Decimal(kLongestFrameTime) + ", not '" + v + "'"));
  } else if (a == "--taps-per-second") {
    if (!w.Value(v, "a rate or a list of rates")) return Read::kFailed;
    if (!ParseRates(v, o.tapRates))
      return Done(w.Fail("--taps-per-second needs a number from 0 to " + Decimal(kMostTapsPerSecond) +
                         " or a list such as 4,6,8, not '" + v + "'"));
    // A single rate fills the list as well, with one entry. A run outside --balance is held to one
    // entry later, so the first is then the rate that was given.
    o.tapsPerSecond = o.tapRates.front();
  } else if (a == "--player") {
    if (!w.Value(v, "a person's name")) return Read::kFailed;
    // The lookup only proves that the name exists; the Options carry the name, not the profile.
    if (!FindPlayerProfile(v)) return Done(w.Fail("--player needs one of " + PlayerNames() + ", not '" + v + "'"));
    o.player = v;
  } else if (a == "--script") {
    return Done(w.Value(o.script, "a script file"));
  } else if (a == "--frames") {
    return Done(w.Whole(o.frames, 0, kMostFrames));
  } else if (a == "--record") {
    return Done(w.Value(o.record, "an output file"));
  } else if (a == "--replay") {
    return Done(w.Value(o.replay, "a recording"));
  } else if (a == "--window") {
    o.window = true;
  } else if (a == "--digest-every") {
    return Done(w.Whole(o.digestEvery, 1, kMostFrames, "a number of frames"));
  } else {
    // Nothing has been taken from the walk at this point, so the tool reader starts from the same
    // option.
    return Read::kNotThis;
  }
  return Read::kDone;
}

// The options of the tools: the level check, screenshots, maps, the balance and funnel reports.
Read ReadToolOption(ArgWalk& w, Options& o) {
  const std::string& a = w.option();
  std::string v;
  if (a == "--check-levels") {
    return Done(w.Value(o.checkLevels, "a level file"));
  } else if (a == "--screenshot") {
    return Done(w.Value(o.screenshot, "an output file"));
  } else if (a == "--level-map") {
    if (!w.Value(v, "a level number or a range A-B, then an output file")) return Read::kFailed;
    // A single level fills both ends: "7" gives 7 and 7. From here on mapFirst is no longer -1,
    // which is how other code sees that a map was asked for.
    if (!ParseRange(v, o.mapFirst, o.mapLast) || o.mapLast > kHighestLevelNumber)
      return Done(w.Fail("--level-map needs a level number from 0 to " + std::to_string(kHighestLevelNumber) +
                         " or a range A-B, not '" + v + "'"));
    return Done(w.Value(o.mapFile, "an output file after its levels"));
  } else if (a == "--level-file") {
    return Done(w.Value(o.levelFile, "a level file"));
  } else if (a == "--maps") {
    return Done(w.Value(o.mapsFolder, "an output folder"));
  } else if (a == "--balance") {
    return Done(w.Value(o.balance, "an output path"));
  } else if (a == "--players") {
    if (!w.Value(v, "names of people")) return Read::kFailed;
    std::string unknown;
    if (!ParsePlayers(v, o.players, unknown))
      return Done(w.Fail("--players needs names from " + PlayerNames() + ", not '" + unknown + "'"));
  } else if (a == "--seeds") {
    return Done(w.Whole(o.seeds, 1, kMostSeeds));
  } else if (a == "--jobs") {
    return Done(w.Whole(o.jobs, 1, kMostJobs));
  } else if (a == "--funnel") {
    // Every argument up to the next option: the logs, then the output.
    while (w.i + 1 < w.args.size() && w.args[w.i + 1].rfind("--", 0) != 0) {
      // This list does not go through Value, so the refusal of empty names is repeated here.
      if (w.args[w.i + 1].empty()) return Done(w.Fail("--funnel needs file names, not an empty one"));
      o.funnel.push_back(w.args[++w.i]);
    }
    // The last name is the output and those before it are the sources, so two is the least that
    // makes sense.
    if (o.funnel.size() < 2)
      return Done(w.Fail("--funnel needs at least one log and then the output: --funnel LOG... OUT"));
  } else {
    return Read::kNotThis;
  }
  return Read::kDone;
}

// Options that belong to one tool, or to another option, only.
bool CheckCombinations(const Options& o, bool levelCountGiven, std::string& error) {
  auto fail = [&](const char* why) {
    error = why;
    return false;
  };
  // Counts the tools asked for. A map is recognised by mapFirst >= 0 and not by a non-zero number,
  // because level 0 can be drawn; the others are recognised by a non-empty value.
  const int tools = int(o.mapFirst >= 0) + int(!o.balance.empty()) + int(!o.funnel.empty()) +
                    int(!o.checkLevels.empty()) + int(!o.screenshot.empty());
  if (tools > 1)
    return fail("choose one of --level-map, --balance, --funnel, --check-levels and --screenshot at a time");
  if (!o.record.empty() && (tools > 0 || !o.replay.empty()))
    return fail("--record goes with a run, not with --replay or a designer tool");
  // The map is the one tool a replay may have beside it. With --level-map alone both sides are 1
  // and the test passes; with --balance alone it is 1 against 0 and is refused.
  if (!o.replay.empty() && tools > int(o.mapFirst >= 0))
    return fail("--replay goes alone, or with --level-map N FILE to draw its path");
  // "3-3" is accepted as one level, since the two ends are compared and not the text.
  if (!o.replay.empty() && o.mapFirst >= 0 && (o.mapFirst != o.mapLast || o.window))
    return fail("--replay with --level-map draws one level, N, and opens no window");
  if (o.window && o.replay.empty()) return fail("--window goes with --replay");
  if (!o.levelFile.empty() && o.mapFirst < 0) return fail("--level-file goes with --level-map");
  if (!o.mapsFolder.empty() && o.checkLevels.empty()) return fail("--maps goes with --check-levels");
  // A bare number would be ambiguous here: --levels 5 could mean five levels or level 5.
  if (!o.balance.empty() && levelCountGiven)
    return fail("--levels with --balance is a range of levels, A-B (N-N for level N alone)");
  if (o.balance.empty()) {
    if (o.levelRangeGiven) return fail("--levels A-B goes with --balance; a run plays N levels from the saved one");
    // More than one, not any: a single rate is in the list too and is fine for a plain run.
    if (o.tapRates.size() > 1) return fail("--taps-per-second takes a list only with --balance");
    if (!o.players.empty()) return fail("--players goes with --balance; a run takes --player NAME");
  } else if (!o.player.empty()) {
    return fail("--balance takes --players LIST, not --player");
  }
  if (!o.player.empty() && !o.script.empty()) return fail("--player is the bot's; it does not go with --script");
  return true;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  bool levelCountGiven = false;
  // The braces fill the members in the order they are declared, so a member added before `error`
  // in ArgWalk shifts these values.
  ArgWalk walk{args, 0, error};
  for (; walk.i < args.size(); ++walk.i) {
    // For "--seed 7 --headless" `at` is 0, reading the value moves `i` to 1, and the loop's step
    // brings both to 2 for the next option.
    walk.at = walk.i;
    Read r = ReadRunOption(walk, o, levelCountGiven);
    if (r == Read::kNotThis) r = ReadToolOption(walk, o);
    if (r == Read::kFailed) return std::nullopt;
    if (r == Read::kNotThis) {
      // A stray word ends here too, such as a second value after an option that takes one.
      error = "unknown option '" + walk.option() + "'";
      return std::nullopt;
    }
  }
  if (!CheckCombinations(o, levelCountGiven, error)) return std::nullopt;
  return o;
}

// `exitStatus` is written only when nothing is returned; with options in hand the caller's value
// is untouched. `argc` must be at least 1, because the program's name is skipped.
std::optional<Options> OptionsOfCommandLine(int argc, char** argv, int& exitStatus) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = ParseOptions(args, error);
  if (!options) {
    // The message and usage go to the error stream, while the usage asked for with --help goes to
    // standard output, where it can be piped.
    std::fprintf(stderr, "blazerun: %s\n%s", error.c_str(), UsageText());
    exitStatus = 2;
    return std::nullopt;
  }
  // Reached only when the whole line was good: --help beside an unknown option is answered with
  // the refusal and status 2.
  if (options->help) {
    std::fputs(UsageText(), stdout);
    exitStatus = 0;
    return std::nullopt;
  }
  return options;
}

std::string AnalyticsUrlOf(const Options& options) {
  // In the browser the page says whether its server forwards events (web/pre.js); the build's
  // endpoint is the server's to use, not the page's.
  if (platform::EventsGoThroughPage()) return options.analyticsUrl;
  // The flag decides, not whether the text is empty: an empty URL that was given is returned as it
  // is and does not fall back to the build's endpoint.
  return options.analyticsUrlGiven ? options.analyticsUrl : std::string(platform::build_config::kAnalyticsUrl);
}

}  // namespace app
