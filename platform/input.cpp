/*
 * Turns raw pointer and key state into one frame of input with press and release edges. A script
 * is expanded in full when it is parsed, one InputFrame per frame of play, and then handed out one
 * per call. Input pulls a frame from its current source, which is never null, and compares it with
 * the previous one to find the edges. It must therefore be sampled exactly once per frame.
 */
#include "platform/input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace platform {

ScriptedInput ScriptedInput::Parse(std::istream& in, const std::string& source) {
  ScriptedInput s;
  std::string line;
  int lineNo = 0;
  std::vector<int> pendingKeys;
  auto fail = [&](const std::string& why) {
    throw std::runtime_error(source + ":" + std::to_string(lineNo) + ": " + why);
  };
  // A frame count as written, checked against what the script still has room for: a count
  // taken on trust would be expanded frame by frame until memory ran out.
  auto frames = [&](const std::string& word) -> std::size_t {
    // word came from a stream extraction that succeeded, so it has a first character.
    if (word.front() == '-') fail("frame count must not be negative, not '" + word + "'");
    // std::from_chars takes no leading '+', so it is stepped over.
    const char* first = word.data() + (word.front() == '+' ? 1 : 0);
    const char* last = word.data() + word.size();
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(first, last, n);
    // The end test refuses a count with a tail, such as "12x", of which from_chars reads only the
    // 12.
    if (ec == std::errc::invalid_argument || end != last) {
      fail("frame count must be a whole number, not '" + word + "'");
    }
    // On overflow from_chars leaves n at 0, so the error code has to be tested as well as the
    // value.
    if (ec == std::errc::result_out_of_range || n > kMaxScriptFrames) {
      fail("frame count " + word + " is more than the " + std::to_string(kMaxScriptFrames) +
           " frames (4 hours at 60 frames a second) that a script may hold");
    }
    // Subtracting avoids overflow in a sum; it cannot wrap, since each earlier command passed this
    // same test.
    if (n > kMaxScriptFrames - s.frames_.size()) {
      fail("this command takes the script past the " + std::to_string(kMaxScriptFrames) +
           " frames (4 hours at 60 frames a second) that it may hold");
    }
    return static_cast<std::size_t>(n);
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string cmd;
    if (!(words >> cmd)) continue;
    auto need = [&](auto&... v) {
      if (!((words >> v) && ...)) fail("'" + cmd + "' needs more numbers");
      std::string extra;
      if (words >> extra) fail("unexpected '" + extra + "' after '" + cmd + "'");
    };
    // A position is screen pixels: beyond what a screen and a drag off it reach it is a typo.
    auto place = [&](const char* name, float v) {
      // Written as a negated "within" so that NaN, which fails every comparison, is refused too.
      if (!(std::fabs(v) <= kMostPointerCoordinate)) {
        std::ostringstream s;
        s << v;
        fail("'" + cmd + "': " + name + " " + s.str() + " is outside -" + std::to_string(int(kMostPointerCoordinate)) +
             " to " + std::to_string(int(kMostPointerCoordinate)) + " pixels");
      }
    };
    // The first frame pushed takes all the pending keys, and the clear leaves none for the frames
    // after it. A command of 0 frames pushes nothing, so the keys wait for the next one.
    auto push = [&](bool down, Vec2 p) {
      s.AppendFrame(down, p, std::move(pendingKeys));
      pendingKeys.clear();
    };
    if (cmd == "hold") {
      float x, y;
      std::string count;
      need(x, y, count);
      place("X", x);
      place("Y", y);
      const std::size_t n = frames(count);
      for (std::size_t i = 0; i < n; ++i) push(true, {x, y});
    } else if (cmd == "drag") {
      float x0, y0, x1, y1;
      std::string count;
      need(x0, y0, x1, y1, count);
      place("X0", x0);
      place("Y0", y0);
      place("X1", x1);
      place("Y1", y1);
      const std::size_t n = frames(count);
      for (std::size_t i = 0; i < n; ++i) {
        // Dividing by n - 1 puts both ends on frames: X from 0 to 100 over 5 frames gives 0, 25,
        // 50, 75, 100. A single frame goes straight to the end point, which also avoids dividing
        // by zero.
        const float t = n > 1 ? float(i) / float(n - 1) : 1.0f;
        push(true, {x0 + (x1 - x0) * t, y0 + (y1 - y0) * t});
      }
    } else if (cmd == "up") {
      std::string count;
      need(count);
      const std::size_t n = frames(count);
      // The pointer is lifted where it last was, or at (0, 0) when the script starts with this
      // command.
      for (std::size_t i = 0; i < n; ++i) push(false, s.frames_.empty() ? Vec2(0) : s.frames_.back().pointer);
    } else if (cmd == "key") {
      std::string k;
      need(k);
      if (k.size() != 1) fail("key must be one character");
      pendingKeys.push_back(static_cast<unsigned char>(k[0]));
    } else {
      fail("unknown command '" + cmd + "'");
    }
  }
  // Keys after the last command have no frame to ride on, so one more with the pointer up carries
  // them.
  if (!pendingKeys.empty()) s.AppendFrame(false, s.frames_.empty() ? Vec2(0) : s.frames_.back().pointer, pendingKeys);
  return s;
}

void ScriptedInput::AppendFrame(bool down, Vec2 pos, std::vector<int> keys) {
  frames_.push_back(InputFrame{down, pos, std::move(keys)});
}

void ScriptedInput::Sample(std::uint64_t, InputFrame& out) {
  // Played by call count; the frame number is ignored. Past the end the position in out is left as
  // it was.
  if (next_ < frames_.size()) {
    out = frames_[next_++];
  } else {
    out.pointerDown = false;
    out.pressedSinceLast = false;
    out.keysDown.clear();
  }
}

void NoInput::Sample(std::uint64_t, InputFrame& out) {
  out.pointerDown = false;
  out.pressedSinceLast = false;
  out.keysDown.clear();
}

namespace {
// Stateless, so one serves every world.
NoInput gNoInput;
}  // namespace

Input::Input() : source_(&gNoInput) {}

// The source is not owned: it must outlive its use here or be replaced first.
void Input::SetSource(InputSource* source) { source_ = source ? source : &gNoInput; }

void Input::Sample(std::uint64_t frame) {
  // frame_ is kept between calls, so a source that leaves the position alone keeps the last one.
  source_->Sample(frame, frame_);
  held_ = frame_.pointerDown;
  // Down, down with pressedSinceLast, up gives pressed, pressed, released: the quick second tap
  // counts although no frame showed the pointer up.
  pressed_ = held_ && (!prevDown_ || frame_.pressedSinceLast);
  released_ = !held_ && prevDown_;
  // A capture lasts through its release frame; a new press is the UI's to take again.
  if (captured_ && (pressed_ || (!held_ && !released_))) captured_ = false;
  // Comes last, because both edges above need the previous frame's state.
  prevDown_ = held_;
}

bool Input::KeyDown(int key) const {
  return std::find(frame_.keysDown.begin(), frame_.keysDown.end(), key) != frame_.keysDown.end();
}

}  // namespace platform
