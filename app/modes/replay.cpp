/*
 * Turns a run's input into replay text and back, and checks on playback that the game goes the
 * same way. While recording, ReplayRecorder::Sample fills one pending frame, which AfterStep
 * completes with the step's times and stores, adding a state digest at the set interval.
 * ReplayText writes the result; ParseReplay reads it through ReplayReader and throws at the first
 * fault. On playback ReplayPlayer::Sample hands out one stored frame a call, and Check compares
 * StateDigest with the recorded value, so it belongs after each step and before the next.
 */
#include "app/modes/replay.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "app/modes/options.h"
#include "combat/boss_manager.h"
#include "flow/player_setting.h"
#include "level/level_data.h"
#include "platform/pool.h"
#include "player/player_controller.h"

namespace app {

// The two bounds are separate constants, so changing one alone stops the build here, before
// --frame-time can accept a length the world would clamp.
static_assert(kLongestFrameTime == platform::World::kMaxFrameTime, "--frame-time's bound is the world's longest frame");

namespace {

// The offset basis and prime of 64-bit FNV-1a. Changing either changes the digests, and existing
// recordings would no longer match.
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

// XOR first, then multiply: that order makes it FNV-1a. The hash carries on from h, so mixing "a"
// and then "b" equals mixing "ab", while "b" then "a" gives another value.
void Mix(std::uint64_t& h, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * kFnvPrime;
}
template <class T>
void MixValue(std::uint64_t& h, T v) {
  Mix(h, &v, sizeof v);
}

// Hex notation is exact: 0.5 becomes 0x1p-1. Widening to double loses nothing, so Number gets the
// same float back; a rounded decimal could make playback drift.
std::string HexFloat(float v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%a", double(v));
  return buf;
}
// Padded to 16 digits: 255 gives 00000000000000ff.
std::string Hex64(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
  return buf;
}
std::string HexBytes(const std::vector<unsigned char>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

}  // namespace

// The format line has to come first, because the reader checks it before it accepts another
// record.
std::string ReplayText(const Replay& r) {
  const ReplayHeader& h = r.header;
  std::ostringstream out;
  out << "blazerun-replay " << h.format << "\n"
      << "game-version " << h.gameVersion << "\n"
      << "level-data " << Hex64(h.levelData) << "\n"
      << "seed " << h.seed << "\n"
      << "frame-time " << HexFloat(h.frameTime) << "\n"
      << "levels " << h.levels << "\n"
      << "screen " << h.screenWidth << " " << h.screenHeight << "\n"
      << "digest-every " << h.digestEvery << "\n";
  for (const platform::NamedFile& f : r.startSaves) out << "save " << f.name << " " << HexBytes(f.bytes) << "\n";
  // One index walks the digests beside the frames, which relies on their ascending frame order. A
  // digest of world frame 30 is written after the frame at index 29.
  std::size_t d = 0;
  for (std::size_t i = 0; i < r.frames.size(); ++i) {
    const ReplayFrame& f = r.frames[i];
    out << "f " << HexFloat(f.dt) << " " << HexFloat(f.pausedFor) << " " << int(f.down) << " " << int(f.pressed) << " "
        << HexFloat(f.x) << " " << HexFloat(f.y) << " " << f.screenWidth << " " << f.screenHeight;
    for (int k = 0; k < f.keyCount; ++k) out << " " << f.keys[k];
    out << "\n";
    // Frame i is world frame i + 1 (the first step is frame 1).
    for (; d < r.digests.size() && r.digests[d].frame <= i + 1; ++d)
      out << "d " << r.digests[d].frame << " " << Hex64(r.digests[d].value) << "\n";
  }
  // Digests numbered beyond the last frame are still written, so the text holds the whole list.
  for (; d < r.digests.size(); ++d) out << "d " << r.digests[d].frame << " " << Hex64(r.digests[d].value) << "\n";
  // The count lets the reader tell a complete file from one that was cut off.
  out << "end " << r.frames.size() << "\n";
  return out.str();
}

namespace {

// Reads a replay line by line; every fault names the file and the line.
struct ReplayReader {
  // Keeps a reference, so the file name has to outlive the reader.
  explicit ReplayReader(const std::string& file) : source(file) {}
  const std::string& source;
  Replay r;
  int lineNo = 0;
  std::string key;
  std::vector<std::string> v;  // the line's values after its key
  bool ended = false;

  [[noreturn]] void Fail(const std::string& why) const {
    throw std::runtime_error(source + ":" + std::to_string(lineNo) + ": " + why);
  }
  template <class T>
  void Number(const std::string& word, T& out, int base = 10) const {
    // strtod and strtoull set errno only on failure, so an old ERANGE would otherwise refuse a
    // good number. The end pointer catches trailing text: "12x" stops at the x and fails.
    errno = 0;
    char* end = nullptr;
    if constexpr (std::is_floating_point_v<T>) {
      const double x = std::strtod(word.c_str(), &end);
      out = static_cast<T>(x);
    } else {
      const unsigned long long x = std::strtoull(word.c_str(), &end, base);
      out = static_cast<T>(x);
      // strtoull accepts a minus sign and wraps the value round, so "-1" would arrive as a huge
      // number. The maximum of T is checked too: 70000 does not fit a 16-bit screen side.
      if (word.front() == '-' || x > static_cast<unsigned long long>(std::numeric_limits<T>::max())) errno = ERANGE;
    }
    if (word.empty() || end != word.c_str() + word.size() || errno == ERANGE)
      Fail("'" + word + "' is not a number here");
  }
  // A number the game reads from the file must be one it can play: `field` names it.
  template <class T>
  void Within(const char* field, T value, T low, T high, const char* unit = "") const {
    if (value >= low && value <= high) return;  // false for NaN too
    std::ostringstream s;
    s << field << " " << value << " is outside " << low << " to " << high << unit;
    Fail(s.str());
  }
  // Runs before v is indexed, so a short line ends in a message and not in a read past the vector.
  void Need(std::size_t n) const {
    if (v.size() != n) Fail("'" + key + "' needs " + std::to_string(n) + " values, not " + std::to_string(v.size()));
  }

  // Checked before the rest, since the other records are read by the rules of this one format.
  void FirstLine() {
    if (key != "blazerun-replay" || v.size() != 1)
      Fail("not a blazerun replay (the first line is not 'blazerun-replay N')");
    Number(v[0], r.header.format);
    if (r.header.format != kReplayFormat)
      Fail("replay format " + v[0] + " is not the format " + std::to_string(kReplayFormat) + " this build reads");
  }
  void Frame() {
    // Eight fixed values, then up to four keys: a line of 10 values holds two keys. The upper
    // limit also keeps the writes to f.keys below inside the array.
    if (v.size() < 8 || v.size() > 8 + ReplayFrame::kMaxKeys) Fail("a frame needs 8 values and at most 4 keys");
    ReplayFrame f;
    // Read as integers so that a 2 can be refused; converted straight to bool it would pass as
    // true.
    int down = 0, pressed = 0;
    Number(v[0], f.dt);
    Number(v[1], f.pausedFor);
    Number(v[2], down);
    Number(v[3], pressed);
    Number(v[4], f.x);
    Number(v[5], f.y);
    Number(v[6], f.screenWidth);
    Number(v[7], f.screenHeight);
    // A window's frames are as long as the machine made them (the world clamps a long one), and
    // a minimised window gives a 0 x 0 screen, which playback leaves as it was.
    Within("frame time", f.dt, 0.0f, kLongestRecordedFrame, " s");
    Within("paused time", f.pausedFor, 0.0f, kLongestRecordedFrame, " s");
    Within("pointer down", down, 0, 1);
    Within("pointer pressed", pressed, 0, 1);
    Within("pointer x", f.x, -platform::kMostPointerCoordinate, platform::kMostPointerCoordinate);
    Within("pointer y", f.y, -platform::kMostPointerCoordinate, platform::kMostPointerCoordinate);
    Within<int>("screen width", f.screenWidth, 0, platform::kMostScreenSide);
    Within<int>("screen height", f.screenHeight, 0, platform::kMostScreenSide);
    f.down = down != 0;
    f.pressed = pressed != 0;
    for (std::size_t k = 8; k < v.size(); ++k) Number(v[k], f.keys[f.keyCount++]);
    r.frames.push_back(f);
  }
  void Digest() {
    Need(2);
    ReplayDigest d;
    Number(v[0], d.frame);
    Number(v[1], d.value, 16);
    // Equal frames are refused as well as falling ones: ReplayText and ReplayPlayer::Check walk
    // the list forward with a single index and need each frame number once.
    if (!r.digests.empty() && d.frame <= r.digests.back().frame) Fail("digests out of frame order");
    r.digests.push_back(d);
  }
  void Save() {
    Need(2);
    platform::NamedFile f{v[0], {}};
    const std::string& hex = v[1];
    if (hex.size() % 2) Fail("save " + v[0] + ": odd number of hex digits");
    // Two digits make one byte, high half first as HexBytes writes them: "4f00" gives 0x4f and
    // 0x00.
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      unsigned b = 0;
      Number(hex.substr(i, 2), b, 16);
      f.bytes.push_back(static_cast<unsigned char>(b));
    }
    r.startSaves.push_back(std::move(f));
  }
  void End() {
    Need(1);
    std::size_t n = 0;
    Number(v[0], n);
    if (n != r.frames.size())
      Fail("'end' counts " + v[0] + " frames, the file holds " + std::to_string(r.frames.size()));
    // From here on Line refuses further records, so nothing can be added after the count was
    // checked.
    ended = true;
  }
  // 0: the frames' own times; else a fixed time as --frame-time takes it.
  void FrameTime(float t) const {
    if (t == 0.0f) return;
    Within("frame-time", t, kShortestFrameTime, kLongestFrameTime, " s (or 0, the frames' own)");
  }
  // A header field; false when the key is none.
  bool HeaderField() {
    // Fields may come in any order, a repeated one replaces the earlier value, and one left out
    // keeps the ReplayHeader default, such as seed 1. The comma operator runs left to right, so
    // Need checks the count before v[0] is touched.
    ReplayHeader& h = r.header;
    if (key == "game-version") Need(1), h.gameVersion = v[0];
    else if (key == "level-data") Need(1), Number(v[0], h.levelData, 16);
    else if (key == "seed") Need(1), Number(v[0], h.seed);
    else if (key == "frame-time") Need(1), Number(v[0], h.frameTime), FrameTime(h.frameTime);
    else if (key == "levels") Need(1), Number(v[0], h.levels), Within("levels", h.levels, 0, kMostLevelsToPlay);
    else if (key == "screen") {
      Need(2), Number(v[0], h.screenWidth), Number(v[1], h.screenHeight);
      Within("screen width", h.screenWidth, 1, platform::kMostScreenSide, " pixels");
      Within("screen height", h.screenHeight, 1, platform::kMostScreenSide, " pixels");
    } else if (key == "digest-every") {
      Need(1), Number(v[0], h.digestEvery), Within("digest-every", h.digestEvery, 1, kMostFrames, " frames");
    } else {
      return false;
    }
    return true;
  }
  // Header fields are tried last, so a false from HeaderField means that no record type knows the
  // key.
  void Line() {
    if (lineNo == 1) return FirstLine();
    if (ended) Fail("text after 'end'");
    if (key == "f") Frame();
    else if (key == "d") Digest();
    else if (key == "save") Save();
    else if (key == "end") End();
    else if (!HeaderField()) Fail("unknown record '" + key + "'");
  }
};

}  // namespace

Replay ParseReplay(const std::string& text, const std::string& source) {
  ReplayReader reader{source};
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    ++reader.lineNo;
    std::istringstream words(line);
    // Blank lines are skipped but already counted, so line numbers in messages match a text
    // editor's.
    if (!(words >> reader.key)) continue;
    reader.v.clear();
    for (std::string w; words >> w;) reader.v.push_back(w);
    reader.Line();
  }
  if (reader.lineNo == 0) throw std::runtime_error(source + ": empty file, not a replay");
  if (!reader.ended)
    throw std::runtime_error(source + ": cut off (no 'end' line after " + std::to_string(reader.r.frames.size()) +
                             " frames)");
  // reader.r is a member, not a local variable, so without the move the whole replay would be
  // copied.
  return std::move(reader.r);
}

std::uint64_t LevelDataDigest(const platform::Resources& resources) {
  const platform::TextResource file = resources.LoadText(kLevelDataResource);
  if (!file.ok()) return 0;
  // The loaded text is hashed as it stands, so even an edit that leaves the levels' meaning alone
  // makes ReplayMismatch refuse older recordings.
  std::uint64_t h = kFnvOffset;
  Mix(h, file.text.data(), file.text.size());
  return h;
}

// The order, the types and the choice of fields all shape the value. Adding, dropping or swapping
// one changes the digests, and replays recorded before would seem to go another way at their first
// check.
std::uint64_t StateDigest(const GameScene& scene) {
  std::uint64_t h = kFnvOffset;
  const PlayerController& player = *scene.player;
  const platform::Vec3 p = player.transform().position();
  MixValue(h, p.x);
  MixValue(h, p.y);
  MixValue(h, p.z);
  MixValue(h, scene.stage->position().z);
  MixValue(h, player.powerLevel);
  MixValue(h, int(player.type));
  MixValue(h, player.fireRate);
  MixValue(h, scene.playerSetting->levelNum);
  MixValue(h, scene.playerSetting->coin);
  MixValue(h, scene.boss->hp);
  // Only counts are mixed in: if one copy goes idle while another becomes active, the pool adds
  // the same values. Empty handles count towards the size but not as active. The cast fixes the
  // width, since size_t differs between platforms.
  for (const Pool* pool : scene.allPools) {
    std::uint32_t active = 0;
    for (const platform::ObjectHandle& copy : pool->pooledObjectList)
      if (copy && copy->activeSelf()) ++active;
    MixValue(h, std::uint32_t(pool->pooledObjectList.size()));
    MixValue(h, active);
    MixValue(h, pool->emptyHandOuts);
  }
  return h;
}

// The version is compared first, so a replay that differs in both is reported by its version.
std::string ReplayMismatch(const ReplayHeader& header, std::uint64_t levelData, const std::string& source) {
  if (header.gameVersion != kGameVersion)
    return source + ": recorded by game version " + header.gameVersion + ", this build is version " + kGameVersion +
           "; play it back with the build that made it";
  if (header.levelData != levelData)
    return source + ": recorded with other level data (digest " + Hex64(header.levelData) + ", the level file " +
           kLevelDataResource + " of this build has " + Hex64(levelData) + "); the levels have changed since";
  return {};
}

ReplayRecorder::ReplayRecorder(ReplayHeader header, std::vector<platform::NamedFile> startSaves) {
  replay_.header = std::move(header);
  replay_.startSaves = std::move(startSaves);
  // Half an hour of frames up front, so that recording allocates nothing in a normal run.
  replay_.frames.reserve(30 * 60 * 60);
  // Reads replay_.header because the parameter was moved from above. At a digest every 30 frames
  // this is 108000 / 30 + 1 = 3601 entries; max keeps a zero interval from dividing by zero.
  replay_.digests.reserve(30 * 60 * 60 / std::max(1, replay_.header.digestEvery) + 1);
}

// The current source is taken before it is replaced; the other way round inner_ would be this
// recorder and Sample would call itself without end. Both pointers are borrowed, so input and
// source must outlive the recording.
void ReplayRecorder::Wrap(platform::Input& input) {
  inner_ = &input.source();
  input_ = &input;
  input.SetSource(this);
}

// Passes the inner source's frame on unchanged and keeps a copy in pending_, because the step's
// length only arrives with AfterStep. Wrap must have run first: both pointers are null until then.
void ReplayRecorder::Sample(std::uint64_t frame, platform::InputFrame& out) {
  inner_->Sample(frame, out);
  pending_ = ReplayFrame{};
  pending_.down = out.pointerDown;
  pending_.pressed = out.pressedSinceLast;
  pending_.x = out.pointer.x;
  pending_.y = out.pointer.y;
  pending_.screenWidth = std::uint16_t(input_->screenWidth());
  pending_.screenHeight = std::uint16_t(input_->screenHeight());
  for (int k : out.keysDown)
    if (pending_.keyCount < ReplayFrame::kMaxKeys) pending_.keys[pending_.keyCount++] = std::int32_t(k);
}

// Call it once for each step from the first on: ReplayText pairs the frame at index i with world
// frame i + 1. With an interval of 30, digests are taken after frames 30, 60 and so on.
void ReplayRecorder::AfterStep(const platform::World& world, const GameScene& scene, float dt, float pausedFor) {
  if (stopped_) return;
  pending_.dt = dt;
  pending_.pausedFor = pausedFor;
  replay_.frames.push_back(pending_);
  pending_ = ReplayFrame{};
  const int every = std::max(1, replay_.header.digestEvery);
  if (world.frameCount() % std::uint64_t(every) == 0)
    replay_.digests.push_back({world.frameCount(), StateDigest(scene)});
}

// Moves next_ on, so nextFrame() means the coming frame only until the step samples. Past the end
// it reports the finger up and no keys, and leaves the pointer where it was.
void ReplayPlayer::Sample(std::uint64_t, platform::InputFrame& out) {
  out.keysDown.clear();
  if (next_ >= replay_.frames.size()) {
    out.pointerDown = false;
    out.pressedSinceLast = false;
    return;
  }
  const ReplayFrame& f = replay_.frames[next_++];
  out.pointerDown = f.down;
  out.pressedSinceLast = f.pressed;
  out.pointer = {f.x, f.y};
  for (int k = 0; k < f.keyCount; ++k) out.keysDown.push_back(f.keys[k]);
}

// Digests of frames already passed are skipped, and a frame without one counts as a match. With
// digests at 30 and 60, frames 31 to 59 return true without hashing the state.
bool ReplayPlayer::Check(const platform::World& world, const GameScene& scene, std::string& mismatch) {
  while (nextDigest_ < replay_.digests.size() && replay_.digests[nextDigest_].frame < world.frameCount()) ++nextDigest_;
  if (nextDigest_ >= replay_.digests.size() || replay_.digests[nextDigest_].frame != world.frameCount()) return true;
  const ReplayDigest& d = replay_.digests[nextDigest_++];
  const std::uint64_t now = StateDigest(scene);
  if (now == d.value) return true;
  mismatch = "the replay went another way at frame " + std::to_string(d.frame) + " (t=" + std::to_string(world.time()) +
             " s): state digest " + Hex64(now) + ", recorded " + Hex64(d.value);
  return false;
}

std::unique_ptr<ReplayRecorder> StartRecording(const platform::World& world, std::uint64_t seed, float frameTime,
                                               int levels, int digestEvery) {
  // The format and game version keep their defaults, this build's own, which are what the reader
  // and ReplayMismatch compare later.
  ReplayHeader header;
  header.levelData = LevelDataDigest(world.resources());
  header.seed = seed;
  header.frameTime = frameTime;
  header.levels = levels;
  header.screenWidth = world.options().screenWidth;
  header.screenHeight = world.options().screenHeight;
  header.digestEvery = digestEvery;
  return std::make_unique<ReplayRecorder>(header, platform::ReadSaveFiles(world.options().saveFolder));
}

}  // namespace app
