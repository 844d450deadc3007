#include "platform/input.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace platform {

ScriptedInput ScriptedInput::Parse(std::istream& in, const std::string& source) {
  ScriptedInput s;
  std::string line;
  int lineNo = 0;
  std::vector<int> pendingKeys;
  auto fail = [&](const std::string& why) {
    throw std::runtime_error(source + ":" + std::to_string(lineNo) + ": " + why);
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
    auto push = [&](bool down, Vec2 p) {
      s.AppendFrame(down, p, std::move(pendingKeys));
      pendingKeys.clear();
    };
    if (cmd == "hold") {
      float x, y; long n;
      need(x, y, n);
      if (n < 0) fail("frame count must not be negative");
      for (long i = 0; i < n; ++i) push(true, {x, y});
    } else if (cmd == "drag") {
      float x0, y0, x1, y1; long n;
      need(x0, y0, x1, y1, n);
      if (n < 0) fail("frame count must not be negative");
      for (long i = 0; i < n; ++i) {
        const float t = n > 1 ? float(i) / float(n - 1) : 1.0f;
        push(true, {x0 + (x1 - x0) * t, y0 + (y1 - y0) * t});
      }
    } else if (cmd == "up") {
      long n;
      need(n);
      if (n < 0) fail("frame count must not be negative");
      for (long i = 0; i < n; ++i) push(false, s.frames_.empty() ? Vec2(0) : s.frames_.back().pointer);
    } else if (cmd == "key") {
      std::string k;
      need(k);
      if (k.size() != 1) fail("key must be one character");
      pendingKeys.push_back(static_cast<unsigned char>(k[0]));
    } else {
      fail("unknown command '" + cmd + "'");
    }
  }
  if (!pendingKeys.empty()) s.AppendFrame(false, s.frames_.empty() ? Vec2(0) : s.frames_.back().pointer, pendingKeys);
  return s;
}

void ScriptedInput::AppendFrame(bool down, Vec2 pos, std::vector<int> keys) {
  frames_.push_back(InputFrame{down, pos, std::move(keys)});
}

void ScriptedInput::Sample(std::uint64_t, InputFrame& out) {
  if (next_ < frames_.size()) {
    out = frames_[next_++];
  } else {
    out.pointerDown = false;
    out.pressedSinceLast = false;
    out.keysDown.clear();
  }
}

void Input::Sample(std::uint64_t frame) {
  if (source_) {
    source_->Sample(frame, frame_);
  } else {
    frame_.pointerDown = false;
    frame_.pressedSinceLast = false;
    frame_.keysDown.clear();
  }
  held_ = frame_.pointerDown;
  pressed_ = held_ && (!prevDown_ || frame_.pressedSinceLast);
  released_ = !held_ && prevDown_;
  prevDown_ = held_;
}

bool Input::KeyDown(int key) const {
  return std::find(frame_.keysDown.begin(), frame_.keysDown.end(), key) != frame_.keysDown.end();
}

}  // namespace platform
