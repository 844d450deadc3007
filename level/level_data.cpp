// Level data: reading the parsed document, field checks and the invariants the level builder relies on.
#include "level/level_data.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>
#include <ostream>
#include <sstream>

#include "platform/data_tree.h"
#include "platform/resources.h"

namespace {

using platform::DataKind;
using platform::DataNode;

// Collects problems with the file, level and prop they belong to.
class Problems {
 public:
  // The source is kept as a view and the lists by address, so they must outlive this object.
  // Without a warnings list, warnings are dropped.
  Problems(std::string_view source, std::vector<std::string>& out, std::vector<std::string>* warnings = nullptr)
      : source_(source), out_(out), warnings_(warnings) {}

  // Sets the place for the messages that follow, until the next call. -1 leaves that part out, so
  // At(2, -1) speaks of level 2 as a whole.
  void At(int level, int prop) {
    level_ = level;
    prop_ = prop;
  }
  void Add(const std::string& what) { out_.push_back(Place() + what); }
  // Something the game accepts but that is most likely not what the author meant.
  void Warn(const std::string& what) {
    if (warnings_ != nullptr) warnings_->push_back(Place() + "warning: " + what);
  }

 private:
  // Builds the prefix of a message: source "a.json", level 2 and prop 5 give "a.json: level 2,
  // prop 5: ". Before the first At it is the source alone.
  std::string Place() const {
    std::ostringstream s;
    s << source_;
    if (level_ >= 0) s << ": level " << level_;
    if (prop_ >= 0) s << ", prop " << prop_;
    s << ": ";
    return std::move(s).str();
  }

  std::string_view source_;
  std::vector<std::string>& out_;
  std::vector<std::string>* warnings_;
  int level_ = -1;
  int prop_ = -1;
};

// The names carry their article because callers put them straight after "not ". The switch has no
// default, so a compiler can warn when a kind is added without a name.
const char* KindOf(const DataNode& j) {
  switch (j.kind()) {
    case DataKind::kNull: return "null";
    case DataKind::kObject: return "an object";
    case DataKind::kList: return "a list";
    case DataKind::kString: return "a string";
    case DataKind::kBoolean: return "a boolean";
    case DataKind::kFraction: return "a fraction";
    case DataKind::kWhole:
    case DataKind::kNegativeWhole: return "a whole number";
  }
  return "an unsupported value";
}

// Refuses fields the format does not know: a misspelt field would otherwise be silently ignored.
void CheckKnownFields(const DataNode& object, std::initializer_list<std::string_view> known, Problems& problems) {
  // Each unknown field is a problem of its own and reading goes on, so one pass reports them
  // together with the other mistakes.
  for (const DataNode& member : object.items()) {
    bool found = false;
    for (std::string_view k : known) found = found || member.key() == k;
    if (!found) problems.Add("unknown field \"" + member.key() + "\"");
  }
}

// The field named key of object, or nullptr (with a problem) when it is missing.
const DataNode* Field(const DataNode& object, const char* key, Problems& problems) {
  const DataNode* field = object.Find(key);
  if (field == nullptr) problems.Add(std::string("missing field \"") + key + "\"");
  return field;
}

// A whole number within [0, max] into out; otherwise a problem and false.
template <typename T>
bool ReadWhole(const DataNode& object, const char* key, Problems& problems, T& out) {
  // On failure `out` is not written and keeps its default; callers that need to know use the
  // returned bool.
  const DataNode* j = Field(object, key, problems);
  if (j == nullptr) return false;
  constexpr auto max = std::numeric_limits<T>::max();
  if (j->kind() == DataKind::kWhole) {
    const std::uint64_t v = j->whole();
    // Compared at 64 bits, before the cast: 300 narrowed to an 8-bit field would pass as 44.
    if (v <= max) {
      out = static_cast<T>(v);
      return true;
    }
    problems.Add(std::string("field \"") + key + "\" is " + std::to_string(v) + ", outside 0 to " +
                 std::to_string(max));
    return false;
  }
  // Negative numbers have a kind of their own, and this branch lets the message show the value
  // rather than just the kind.
  if (j->kind() == DataKind::kNegativeWhole) {
    problems.Add(std::string("field \"") + key + "\" is " + std::to_string(j->negativeWhole()) + ", outside 0 to " +
                 std::to_string(max));
    return false;
  }
  problems.Add(std::string("field \"") + key + "\" must be a whole number from 0 to " + std::to_string(max) + ", not " +
               KindOf(*j));
  return false;
}

bool ReadFloat(const DataNode& j, const std::string& what, Problems& problems, float& out) {
  if (!j.isNumber()) {
    problems.Add(what + " must be a number, not " + KindOf(j));
    return false;
  }
  const double v = j.number();
  // The range is checked on the double because casting a value too large for a float is undefined.
  // 1e39 is refused here, being above the largest float of about 3.4e38.
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
    problems.Add(what + " is not a finite 32-bit number");
    return false;
  }
  out = static_cast<float>(v);
  return true;
}

// Fields that could not be read keep a default, which the later checks must not judge: a type
// of 999 is refused as such, not then also warned about as the 0 it was left at.
struct Unread {
  // The flags are char, not bool: ReadProp takes a reference to a single flag, and the packed
  // vector<bool> has no separate elements to refer to. Nonzero means unread.
  std::vector<char> distance;          // per level
  std::vector<std::vector<char>> pos;  // per level and prop: the type or the place
  std::vector<std::vector<char>> type;
};

void ReadProp(const DataNode& j, Problems& problems, Prop& prop, char& typeUnread, char& posUnread) {
  // Both start as unread, so the early return for a prop that is no object leaves them set and
  // Validate does not judge its defaults.
  typeUnread = posUnread = 1;
  if (j.kind() != DataKind::kObject) {
    problems.Add(std::string("a prop must be an object, not ") + KindOf(j));
    return;
  }
  CheckKnownFields(j, {"type", "pos", "value"}, problems);
  typeUnread = !ReadWhole(j, "type", problems, prop.type);
  // A failed value needs no flag, since Validate never looks at it; the problem added here is
  // enough.
  ReadWhole(j, "value", problems, prop.value);
  if (const DataNode* pos = Field(j, "pos", problems)) {
    const bool list = pos->kind() == DataKind::kList;
    if (!list || pos->size() != 3) {
      problems.Add(std::string("field \"pos\" must be a list of 3 numbers [x, y, z], not ") +
                   (list ? "a list of " + std::to_string(pos->size()) : KindOf(*pos)));
    } else {
      static constexpr const char* kAxes[3] = {"x", "y", "z"};
      bool read = true;
      for (int i = 0; i < 3; ++i) {
        // ReadFloat stands before the && so that it runs for each axis. With `read` first, a bad x
        // would hide a bad y or z.
        read = ReadFloat((*pos)[i], std::string("pos ") + kAxes[i], problems, prop.pos[i]) && read;
      }
      // One bad axis marks the whole place as unread: the other two are then not checked against
      // the track either.
      posUnread = !read;
    }
  }
}

void ReadLevel(const DataNode& j, int index, Problems& problems, Level& level, Unread& unread) {
  problems.At(index, -1);
  // Marked as unread up front, so that a level that is no object, or has no distance, stays
  // marked. Only a successful read clears it.
  unread.distance[std::size_t(index)] = 1;
  if (j.kind() != DataKind::kObject) {
    problems.Add(std::string("a level must be an object, not ") + KindOf(j));
    return;
  }
  CheckKnownFields(j, {"note", "distance", "goal", "propList"}, problems);
  if (const DataNode* d = Field(j, "distance", problems)) {
    unread.distance[std::size_t(index)] = !ReadFloat(*d, "field \"distance\"", problems, level.distance);
  }
  // No flag here either: the goal is checked while reading and Validate does not judge it.
  ReadWhole(j, "goal", problems, level.goal);
  const DataNode* props = Field(j, "propList", problems);
  if (props == nullptr) return;
  if (props->kind() != DataKind::kList) {
    problems.Add(std::string("field \"propList\" must be a list, not ") + KindOf(*props));
    return;
  }
  // Tested before the resize, so an oversized list costs no memory for its records. The level then
  // keeps an empty propList and Validate has no props to go through.
  if (props->size() > kMostProps) {
    problems.Add(std::to_string(props->size()) + " props, more than the " + std::to_string(kMostProps) +
                 " a level may hold (the scene's pools hold fewer than that together)");
    return;
  }
  // Every record keeps its place, even a broken one, so later prop indexes stay true.
  level.propList.resize(props->size());
  // The flag lists get the same length as propList, because ReadProp is handed the flags at its
  // own index. 0 stands for read.
  unread.type[std::size_t(index)].assign(props->size(), 0);
  unread.pos[std::size_t(index)].assign(props->size(), 0);
  for (std::size_t i = 0; i < props->size(); ++i) {
    problems.At(index, static_cast<int>(i));
    ReadProp((*props)[i], problems, level.propList[i], unread.type[std::size_t(index)][i],
             unread.pos[std::size_t(index)][i]);
  }
}

// Line and column (1-based) of the byte at 0-based offset in text.
void LineColumn(std::string_view text, std::size_t offset, std::size_t& line, std::size_t& column) {
  // An offset beyond the text is pulled back to its end, which gives the position just after the
  // last byte.
  offset = std::min(offset, text.size());
  line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  column = offset - lineStart + 1;
}

// "30" or "30 to 34".
std::string CodeRange(int first, int last) {
  return first == last ? std::to_string(first) : std::to_string(first) + " to " + std::to_string(last);
}

// What a code is meant to place, whether or not the scene has it.
std::string KindOfCode(std::uint8_t type) {
  using namespace prop_code;
  // Goes by the code alone, so a message can say what was meant even where the scene has no pool
  // for it.
  switch (DecodeProp(type).kind) {
    case PropKind::kSkipped: return "a code that places nothing (" + CodeRange(0, kFirstPlaced - 1) + ")";
    case PropKind::kNumberedGate: return "a numbered gate code (" + CodeRange(kFirstPlaced, kNumberedGateLast) + ")";
    case PropKind::kTripleGate: return "the triple-shot gate's code";
    case PropKind::kPlainGate:
      return "a code of a gate without a number (" + CodeRange(kPlainGateFirst, kPlainGateLast) + ")";
    case PropKind::kItem:
      return type == kStand ? std::string("the stand's code")
                            : "an item code (" + CodeRange(kStand + 1, kItemLast) + ")";
    // Leaves the switch for the return below it, which also gives the function a result on every
    // path.
    case PropKind::kObstacle: break;
  }
  return "an obstacle code (" + CodeRange(kObstacleFirst, 255) + ")";
}

// Every code that places something in a scene with these pools.
std::string ValidCodes(const ScenePools& pools) {
  using namespace prop_code;
  // Both ends of the range are codes in use, hence the + 1.
  constexpr int kNumberedGates = kNumberedGateLast - kFirstPlaced + 1;
  std::vector<std::string> parts;
  // Numbered gates take the first gate pools and gates without a number take those after them, so
  // a scene with fewer pools offers only the start of the numbered range.
  const int numbered = std::min(pools.gatePools, kNumberedGates);
  if (numbered > 0) parts.push_back(CodeRange(kFirstPlaced, kFirstPlaced + numbered - 1) + " (numbered gates)");
  if (pools.hasTripleGate) parts.push_back(std::to_string(kTripleGate) + " (the triple-shot gate)");
  if (pools.gatePools > kNumberedGates) {
    // With two pools more than there are numbered gates, the range runs from kPlainGateFirst to
    // kPlainGateFirst + 1.
    parts.push_back(CodeRange(kPlainGateFirst, kPlainGateFirst + pools.gatePools - kNumberedGates - 1) +
                    " (gates without a number)");
  }
  if (pools.itemPools > 0) parts.push_back(std::to_string(kStand) + " (the stand)");
  // The stand has the first item pool, so three item pools leave the codes kStand + 1 and kStand +
  // 2 for items.
  if (pools.itemPools > 1) parts.push_back(CodeRange(kStand + 1, kStand + pools.itemPools - 1) + " (items)");
  if (pools.obstaclePools > 0) {
    parts.push_back(CodeRange(kObstacleFirst, kObstacleFirst + pools.obstaclePools - 1) + " (obstacles)");
  }
  if (parts.empty()) return "this scene places no props";
  std::string s = "the codes this scene places are ";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Joins the parts as a sentence would: two give "a and b", three give "a, b and c".
    s += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return s;
}

std::string UnknownCode(std::uint8_t type, const ScenePools& pools) {
  return "type " + std::to_string(type) + " is " + KindOfCode(type) + ", but the scene has nothing for it; " +
         ValidCodes(pools);
}

// A number for a message: as short as it reads ("-10", "4.4", "1e+09").
std::string Num(double v) {
  // A stream prints six significant digits by default, so 123.4567 reads "123.457".
  std::ostringstream s;
  s << v;
  return std::move(s).str();
}

// Where a prop stands: on the track, between the start and the goal, within the character's
// reach. `goalKnown` is false when the level's distance could not be read or is out of range.
void CheckPlace(const Prop& p, const Level& level, bool goalKnown, Problems& problems) {
  // The tests are written as "not within" because a comparison with NaN is false: a NaN then
  // counts as off the track instead of slipping through. Both edges of the track are allowed.
  if (!(std::fabs(p.pos.x) <= kTrackHalfWidth)) {
    problems.Add("x " + Num(p.pos.x) + " is off the track, which is " + Num(2 * kTrackHalfWidth) + " wide (x from " +
                 Num(-kTrackHalfWidth) + " to " + Num(kTrackHalfWidth) + ")");
  }
  if (!(p.pos.y >= 0 && p.pos.y <= kCharacterHeight)) {
    problems.Add("y " + Num(p.pos.y) + " is out of the character's reach (y from 0 to " + Num(kCharacterHeight) + ")");
  }
  // The goal is compared only for a z that is not behind the start, so a prop gets at most one
  // message about z. A prop exactly at the distance is accepted.
  if (!(p.pos.z >= 0)) {
    problems.Add("z " + Num(p.pos.z) + " is behind the start of the level (z from 0 to its distance)");
  } else if (goalKnown && p.pos.z > level.distance) {
    problems.Add("z " + Num(p.pos.z) + " is past the goal, at the level's distance " + Num(level.distance));
  }
}

// Collects the problems of the whole data rather than stopping at the first. `unread` is null for
// data that was not read from text, and then nothing is exempt from the checks.
std::vector<std::string> Validate(const LevelData& data, std::string_view source, const ScenePools& pools,
                                  std::vector<std::string>* warnings, const Unread* unread) {
  std::vector<std::string> out;
  Problems problems(source, out, warnings);
  // Takes the flag list as a pointer to member, so one lambda serves both types and places. An
  // index without a flag counts as read.
  auto unreadAt = [&](const std::vector<std::vector<char>> Unread::*field, std::size_t li, std::size_t pi) {
    if (unread == nullptr) return false;
    const std::vector<std::vector<char>>& v = unread->*field;
    return li < v.size() && pi < v[li].size() && v[li][pi] != 0;
  };
  // Added before the first At, so the message names the source without a level.
  if (data.levelList.size() < kMinLevelCount) {
    problems.Add(std::to_string(data.levelList.size()) + " levels, but the game needs at least " +
                 std::to_string(kMinLevelCount) + " (it plays levels 0 to " + std::to_string(kMinLevelCount - 1) + ")");
  }
  for (std::size_t li = 0; li < data.levelList.size(); ++li) {
    const Level& level = data.levelList[li];
    problems.At(static_cast<int>(li), -1);
    const bool distanceUnread = unread != nullptr && li < unread->distance.size() && unread->distance[li] != 0;
    // Turns false for a distance that is unread or refused, which stops each prop from being
    // reported again for lying past an unusable goal. The other checks of place still run.
    bool goalKnown = !distanceUnread;
    if (distanceUnread) {
      // Told where it was read.
    } else if (!std::isfinite(level.distance)) {
      problems.Add("distance is not a finite number");
      goalKnown = false;
    } else if (!(level.distance > 0 && level.distance <= kLongestTrack)) {
      problems.Add("distance " + Num(level.distance) +
                   " is not one the game can play: a level runs more than 0 and at "
                   "most " +
                   Num(kLongestTrack) + " to its goal (the track drawn; " + Num(kLongestTrack / 3) +
                   " s at the run's 3 units a second)");
      goalKnown = false;
    }
    // ReadLevel leaves propList empty when the list is too long, so this catches data that reached
    // ValidateLevelData some other way.
    if (level.propList.size() > kMostProps) {
      problems.Add(std::to_string(level.propList.size()) + " props, more than the " + std::to_string(kMostProps) +
                   " a level may hold");
    }
    // Starts afresh for each level, so a stand cannot take an item placed in the level before.
    int lastItem = -1;                                   // the item the next stand would hold
    // With an item at prop 0 and stands at props 1 and 2, prop 1 sets heldBy[0] to 1. Prop 2 then
    // finds it taken and is reported as taking the item away from the stand of prop 1.
    std::vector<int> heldBy(level.propList.size(), -1);  // item prop -> the stand holding it
    for (std::size_t pi = 0; pi < level.propList.size(); ++pi) {
      const Prop& p = level.propList[pi];
      const int t = p.type;
      problems.At(static_cast<int>(li), static_cast<int>(pi));
      if (!std::isfinite(p.pos.x) || !std::isfinite(p.pos.y) || !std::isfinite(p.pos.z)) {
        problems.Add("pos is not finite");
      } else if (!unreadAt(&Unread::pos, li, pi)) {
        CheckPlace(p, level, goalKnown, problems);
      }
      if (unreadAt(&Unread::type, li, pi)) continue;
      const PropSource s = DecodeProp(p.type);
      switch (s.kind) {
        case PropKind::kSkipped:
          // Skipping is the rule, but a skipped prop in authored data is most likely a typo.
          problems.Warn("type " + std::to_string(t) + " places nothing: the game skips codes " +
                        CodeRange(0, prop_code::kFirstPlaced - 1) + " in play; " + ValidCodes(pools));
          break;
        case PropKind::kNumberedGate:
        case PropKind::kPlainGate:
          // Pool indexes start at 0, so an index equal to the number of pools is already one too
          // far.
          if (s.pool >= pools.gatePools) problems.Add(UnknownCode(p.type, pools));
          break;
        case PropKind::kTripleGate:
          if (!pools.hasTripleGate) problems.Add(UnknownCode(p.type, pools));
          break;
        case PropKind::kObstacle:
          if (s.pool >= pools.obstaclePools) problems.Add(UnknownCode(p.type, pools));
          break;
        case PropKind::kItem:
          if (s.pool >= pools.itemPools) problems.Add(UnknownCode(p.type, pools));
          if (s.pool != item_pool::kStand) {
            // An item whose pool the scene lacks is remembered too, so the stand after it does not
            // raise a second problem for the same mistake.
            lastItem = static_cast<int>(pi);
          } else if (lastItem < 0) {
            problems.Add("a stand (type " + std::to_string(prop_code::kStand) + ") needs an item (type " +
                         CodeRange(prop_code::kStand + 1, prop_code::kItemLast) +
                         ") before it in its level, and there is none");
          } else if (heldBy[lastItem] >= 0) {
            // The builder would move the item into this stand and leave the first one empty.
            problems.Add("this stand would take the item of prop " + std::to_string(lastItem) +
                         " away from the stand of prop " + std::to_string(heldBy[lastItem]) +
                         "; give each stand an item of its own");
          } else {
            heldBy[lastItem] = static_cast<int>(pi);
          }
          break;
      }
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> ValidateLevelData(const LevelData& data, std::string_view source, const ScenePools& pools,
                                           std::vector<std::string>* warnings) {
  return Validate(data, source, pools, warnings, nullptr);
}

// Works in stages: size, JSON syntax, the outer shape, then each level and prop, and last the
// rules in Validate. A failure in an early stage returns at once, since the later ones have
// nothing to work on. When there are problems, the data may be only partly filled.
LevelDataResult ParseLevelData(std::string_view text, std::string_view source, const ScenePools& pools) {
  LevelDataResult result;
  Problems problems(source, result.problems);
  // Before the parse, whose tree takes many times the text's size.
  if (text.size() > kMostLevelFileBytes) {
    problems.Add(std::to_string(text.size()) + " bytes, more than the " + std::to_string(kMostLevelFileBytes) +
                 " a level file may have");
    return result;
  }
  const platform::DataDocument doc = platform::ParseData(text);
  if (!doc.ok()) {
    // Not every parse error comes with a position; without one the message leaves out line and
    // column.
    if (const auto offset = doc.errorOffset()) {
      std::size_t line = 0, column = 0;
      LineColumn(text, *offset, line, column);
      problems.Add("line " + std::to_string(line) + ", column " + std::to_string(column) +
                   ": not valid JSON: " + doc.error());
    } else {
      problems.Add("not readable JSON: " + doc.error());
    }
    return result;
  }
  // The parser takes a NUL byte for the end of the text, so whatever follows one would be
  // dropped unseen; any NUL after a complete document is content after it.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    std::size_t line = 0, column = 0;
    LineColumn(text, nul, line, column);
    // The count includes the NUL itself: "{}" followed by a NUL and "x" is 4 bytes with the NUL at
    // offset 2, so 2 bytes are reported.
    problems.Add("byte offset " + std::to_string(nul) + " (line " + std::to_string(line) + ", column " +
                 std::to_string(column) + "): " + std::to_string(text.size() - nul) +
                 " bytes after the end of the JSON document, starting with a NUL byte; only whitespace "
                 "may follow it");
    return result;
  }
  const DataNode& root = doc.root();
  if (root.kind() != DataKind::kObject) {
    problems.Add(std::string("the file must hold an object with a \"levelList\", not ") + KindOf(root));
    return result;
  }
  CheckKnownFields(root, {"levelList"}, problems);
  const DataNode* list = Field(root, "levelList", problems);
  if (list == nullptr) return result;
  if (list->kind() != DataKind::kList) {
    problems.Add(std::string("field \"levelList\" must be a list, not ") + KindOf(*list));
    return result;
  }
  // Comes before the resize below, so the number of levels in the file cannot drive the allocation
  // past the limit.
  if (list->size() > kMostLevels) {
    problems.Add(std::to_string(list->size()) + " levels, more than the " + std::to_string(kMostLevels) +
                 " a level file may hold");
    return result;
  }
  // Sized once, before reading, so a level's index in the list is its index in the messages and in
  // the flag lists.
  result.data.levelList.resize(list->size());
  Unread unread;
  unread.distance.assign(list->size(), 0);
  unread.type.resize(list->size());
  unread.pos.resize(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    ReadLevel((*list)[i], static_cast<int>(i), problems, result.data.levelList[i], unread);
  }
  // Problems from reading come first and those from the checks after them, so the list is not
  // ordered by level as a whole. Warnings go straight into the result.
  for (std::string& p : Validate(result.data, source, pools, &result.warnings, &unread)) {
    result.problems.push_back(std::move(p));
  }
  return result;
}

LevelDataResult LoadLevelData(const platform::Resources& resources, std::string_view resourcePath,
                              const ScenePools& pools) {
  const platform::TextResource file = resources.LoadText(resourcePath);
  // A file that cannot be loaded yields the loader's own error as the single problem, without a
  // place in front.
  if (!file.ok()) {
    LevelDataResult result;
    result.problems.push_back(file.error);
    return result;
  }
  return ParseLevelData(file.text, file.name, pools);
}

// Counts the draws of each level per pool and keeps the largest count. If one level draws 3 from a
// pool and another 5, the pool needs 5, not 8, because props go back to their pools before the
// next level is laid out.
PoolNeeds MaxPoolNeeds(const LevelData& data, const ScenePools& pools) {
  PoolNeeds needs;
  needs.gate.assign(pools.gatePools, 0);
  needs.item.assign(pools.itemPools, 0);
  needs.obstacle.assign(pools.obstaclePools, 0);
  // A copy, taken while the counts are still zero, to give the working counts the same lengths.
  PoolNeeds level = needs;
  for (const Level& l : data.levelList) {
    // The working counts are reused, so without this they would add up over the levels.
    for (auto* v : {&level.gate, &level.item, &level.obstacle}) std::fill(v->begin(), v->end(), 0);
    for (const Prop& p : l.propList) {
      const PropSource s = DecodeProp(p.type);
      const bool gate = s.kind == PropKind::kNumberedGate || s.kind == PropKind::kPlainGate;
      // Both kinds of gate share one list. Skipped codes and the triple gate get no list: the
      // first place nothing and the second is a single object of the scene, not a pooled copy.
      std::vector<int>* counts = gate                            ? &level.gate
                                 : s.kind == PropKind::kItem     ? &level.item
                                 : s.kind == PropKind::kObstacle ? &level.obstacle
                                                                 : nullptr;
      // A code beyond the scene's pools is passed over, so data that failed validation does not
      // write past the counts.
      if (counts != nullptr && s.pool < static_cast<int>(counts->size())) ++(*counts)[s.pool];
    }
    for (int i = 0; i < pools.gatePools; ++i) needs.gate[i] = std::max(needs.gate[i], level.gate[i]);
    for (int i = 0; i < pools.itemPools; ++i) needs.item[i] = std::max(needs.item[i], level.item[i]);
    for (int i = 0; i < pools.obstaclePools; ++i) {
      needs.obstacle[i] = std::max(needs.obstacle[i], level.obstacle[i]);
    }
  }
  return needs;
}

// Returns 0 when the file can be used, even with warnings, and 1 when it cannot be read or has
// problems. The summary goes to `out`; errors, problems and warnings go to `err`.
int RunCheckLevels(const std::string& file, std::ostream& out, std::ostream& err) {
  const platform::TextResource text = platform::ReadTextFile(file);
  if (!text.ok()) {
    err << text.error << "\n";
    return 1;
  }
  const LevelDataResult result = ParseLevelData(text.text, file);
  // Printed before the result is tested, so warnings show up for a refused file as well.
  for (const std::string& w : result.warnings) err << w << "\n";
  if (!result.ok()) {
    for (const std::string& p : result.problems) err << p << "\n";
    err << file << ": " << result.problems.size() << (result.problems.size() == 1 ? " problem" : " problems") << "\n";
    return 1;
  }
  std::size_t props = 0;
  for (const Level& l : result.data.levelList) props += l.propList.size();
  const PoolNeeds needs = MaxPoolNeeds(result.data);
  // Writes the counts with single spaces between them: 2, 0 and 1 become "2 0 1", and an empty
  // list leaves the brackets empty.
  auto list = [](const std::vector<int>& v) {
    std::ostringstream s;
    for (std::size_t i = 0; i < v.size(); ++i) s << (i ? " " : "") << v[i];
    return std::move(s).str();
  };
  out << file << ": OK";
  if (!result.warnings.empty()) {
    out << " with " << result.warnings.size() << (result.warnings.size() == 1 ? " warning" : " warnings");
  }
  out << ", " << result.data.levelList.size() << " levels, " << props
      << " props; most copies one level draws per pool: gates [" << list(needs.gate) << "], items [" << list(needs.item)
      << "], obstacles [" << list(needs.obstacle) << "]\n";
  return 0;
}

// The console form; the overload above takes its streams from the caller, so its output can be
// captured.
int RunCheckLevels(const std::string& file) { return RunCheckLevels(file, std::cout, std::cerr); }
