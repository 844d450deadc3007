// Exact replays: a run's input frame by frame, each frame's time, the saves it started from and
// a digest of the game's state every few frames. Recording wraps the run's input source;
// playback feeds the recorded frames back and checks the digests. Platform-neutral: the file's
// text is made and read here, its reading and writing left to the caller.
//
// The file is text, one record a line ("blazerun-replay 1" first; floats as C hex floats so
// that they read back bit for bit):
//   game-version V / level-data HEX / seed N / frame-time F / levels N / screen W H /
//   digest-every N / save NAME HEX   (the header, then the start saves)
//   f DT PAUSED DOWN PRESSED X Y W H [KEY...]   one per frame, in order
//   d FRAME HEX                                 the state digest after that frame
//   end FRAMES
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/scene/game_scene.h"
#include "platform/input.h"
#include "platform/replay_files.h"
#include "platform/resources.h"
#include "platform/world.h"

namespace app {

// The build's game version: a replay made by another version is refused. Raise it with every
// release whose play differs.
inline constexpr const char* kGameVersion = "1.4.0";
inline constexpr int kReplayFormat = 1;
inline constexpr int kDefaultDigestEvery = 30;
// The longest frame or pause a recording may hold: a day (a machine woken from sleep).
inline constexpr float kLongestRecordedFrame = 24 * 60 * 60;

struct ReplayHeader {
  int format = kReplayFormat;
  std::string gameVersion = kGameVersion;
  std::uint64_t levelData = 0;  // LevelDataDigest of the level data the run played
  std::uint64_t seed = 1;
  float frameTime = 0;  // the fixed frame time of a headless run; 0: the frames' own
  int levels = 0;       // levels the run was asked to play
  int screenWidth = 1080, screenHeight = 1920;
  int digestEvery = kDefaultDigestEvery;
};

struct ReplayFrame {
  static constexpr int kMaxKeys = 4;  // keys down in one frame beyond these are not kept
  float dt = 0, pausedFor = 0;
  float x = 0, y = 0;
  std::uint16_t screenWidth = 0, screenHeight = 0;
  bool down = false, pressed = false;
  std::uint8_t keyCount = 0;
  std::int32_t keys[kMaxKeys] = {};
};

struct ReplayDigest {
  std::uint64_t frame = 0;  // world frame count after which it was taken
  std::uint64_t value = 0;
};

struct Replay {
  ReplayHeader header;
  std::vector<platform::NamedFile> startSaves;
  std::vector<ReplayFrame> frames;
  std::vector<ReplayDigest> digests;
};

std::string ReplayText(const Replay& replay);
// Throws std::runtime_error naming `source` and the line on anything it cannot read.
Replay ParseReplay(const std::string& text, const std::string& source);

// FNV-1a over the level data file's text; 0 when it cannot be read.
std::uint64_t LevelDataDigest(const platform::Resources& resources);
// The game's state: the player's and the track's positions, power and form, coins, the boss's
// hit points and every pool's copies and refused hand-outs.
std::uint64_t StateDigest(const GameScene& scene);
// Empty when the replay fits this build and this level data; else which one it does not fit.
std::string ReplayMismatch(const ReplayHeader& header, std::uint64_t levelData, const std::string& source);

// Records a run: wrap its input source, then call AfterStep after every world step.
class ReplayRecorder : public platform::InputSource {
 public:
  ReplayRecorder(ReplayHeader header, std::vector<platform::NamedFile> startSaves);
  void Wrap(platform::Input& input);  // records what the input's current source gives
  void Sample(std::uint64_t frame, platform::InputFrame& out) override;
  void AfterStep(const platform::World& world, const GameScene& scene, float dt, float pausedFor = 0);
  // Ends the recording where it is: the input still passes through, and no frame is added.
  void Stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }
  const Replay& replay() const { return replay_; }

 private:
  platform::InputSource* inner_ = nullptr;
  const platform::Input* input_ = nullptr;
  Replay replay_;
  ReplayFrame pending_;
  bool stopped_ = false;
};

// A recorder for the run about to start in `world`: the header from the run's settings and the
// world's screen, and the saves as the run finds them, before the scene reads a thing (the
// replay starts there). frameTime 0: frames of their own length. Throws when the saves cannot
// be read.
std::unique_ptr<ReplayRecorder> StartRecording(const platform::World& world, std::uint64_t seed, float frameTime,
                                               int levels, int digestEvery);

// Plays a replay's input back; Check after every step compares the digest due at that frame.
class ReplayPlayer : public platform::InputSource {
 public:
  explicit ReplayPlayer(const Replay& replay) : replay_(replay) {}
  void Sample(std::uint64_t frame, platform::InputFrame& out) override;
  bool done() const { return next_ >= replay_.frames.size(); }
  const ReplayFrame& nextFrame() const { return replay_.frames[next_]; }
  // After a step: false (with `mismatch` telling the frame) at the first digest that differs.
  bool Check(const platform::World& world, const GameScene& scene, std::string& mismatch);

 private:
  const Replay& replay_;
  std::size_t next_ = 0;
  std::size_t nextDigest_ = 0;
};

}  // namespace app
