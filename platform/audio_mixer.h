// The mixer under Audio: voices summed per bus, the effects bus levelled, the buses weighted
// into one output and a soft-knee limiter over it.
//
// Implements:
//   - AudioClip (mono float PCM with a sample rate) and AudioBus (effects, music, controls)
//   - AudioMixer: one side (the game's thread) sends voice starts, stops, gain changes, the
//     listener volume and the bus gains through a fixed ring of commands; the other (the device's
//     thread, or the game's own for silent and offline runs) renders from them. Neither waits for
//     the other and nothing is allocated after construction.
//   - Voices read their clips with linear interpolation, a stopped voice fades out over 2 ms and
//     gain changes glide (no clicks); a loop wraps seamlessly.
//   - The effects bus has a leveller (an RMS compressor), so a dense burst of effects keeps to a
//     steady loudness under the music; each bus then has a gain that glides to its target.
//   - The limiter: a peak follower (instant attack, 120 ms release) drives a gain curve with a
//     soft knee from -6 to 0 dBFS and an 8:1 slope above it, then a soft saturator that bends
//     towards 0.98 and never reaches it. Both are strictly increasing in the input, so different
//     samples stay different: nothing runs flat at the top.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct AudioClip {
  std::string name;
  int sampleRate = 48000;
  std::vector<float> samples;  // mono
  // A clip whose samples come later (Audio::RenderLater): its length in samples, known at once,
  // and the flag its renderer sets once `samples` holds them. Null: the samples are there.
  std::size_t laterFrames = 0;
  std::shared_ptr<std::atomic<bool>> rendered;
  // Samples, whether rendered yet or not: what game time and is-playing go by.
  std::size_t frames() const { return rendered ? laterFrames : samples.size(); }
  // The samples may be read (a clip not yet rendered plays as silence).
  bool ready() const { return !rendered || rendered->load(std::memory_order_acquire); }
  // Seconds.
  float length() const { return sampleRate > 0 ? float(frames()) / float(sampleRate) : 0.0f; }
};

enum class AudioBus : std::uint8_t { kEffects = 0, kMusic = 1, kControls = 2 };
inline constexpr int kAudioBusCount = 3;

class AudioMixer {
 public:
  static constexpr int kMaxVoices = 96;          // with the fading ones; further starts are dropped
  static constexpr int kCommandCapacity = 1024;  // commands not yet rendered; further ones are dropped
  static constexpr int kBlockFrames = 256;       // rendered at a time
  static constexpr float kFadeOutSeconds = 0.002f;
  // The limiter's curve: soft knee between kKneeLowDb and kKneeHighDb, kRatio:1 above it; the
  // saturator is linear up to kSaturateFrom and approaches kCeiling.
  static constexpr float kKneeLowDb = -6.0f;
  static constexpr float kKneeHighDb = 0.0f;
  static constexpr float kRatio = 8.0f;
  static constexpr float kSaturateFrom = 0.8f;
  static constexpr float kCeiling = 0.98f;
  static constexpr float kLimiterReleaseSeconds = 0.12f;
  // The effects bus leveller: RMS over about 30 ms, above kLevelThreshold the excess is divided
  // by kLevelRatio.
  static constexpr float kLevelThreshold = 0.08f;
  static constexpr float kLevelRatio = 3.0f;

  explicit AudioMixer(int sampleRate);
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // ---- the sending side ----
  void StartVoice(std::uint32_t id, std::shared_ptr<const AudioClip> clip, float gain, AudioBus bus, bool loop);
  void StopVoice(std::uint32_t id);
  void SetVoiceGain(std::uint32_t id, float gain);
  void SetListenerVolume(float volume);  // applies at once: a mute is silent from the next sample
  void SetBusGain(AudioBus bus, float gain);

  // ---- the rendering side ----
  // Writes `frames` output samples into `out` (overwriting). When `buses` is given, each of its
  // kAudioBusCount arrays receives that bus's part of the output before the limiter (after its
  // gain and the listener volume).
  void Render(float* out, int frames, float* const* buses = nullptr);
  // Moves every voice on by `frames` without summing them (nobody hears it).
  void Skip(std::int64_t frames);
  int voiceCount() const { return voiceCount_; }

 private:
  struct Command {
    enum class Kind : std::uint8_t { kStart, kStop, kGain, kListener, kBus } kind = Kind::kStart;
    std::uint32_t id = 0;
    float value = 0;
    AudioBus bus = AudioBus::kEffects;
    bool loop = false;
    std::shared_ptr<const AudioClip> clip;
  };
  struct Voice {
    std::uint32_t id = 0;
    std::shared_ptr<const AudioClip> clip;
    double position = 0;  // in clip samples
    double step = 1;      // clip samples per output sample
    float gain = 0, target = 0;
    int fadeLeft = -1;  // samples of the fade-out still to go; -1: not stopping
    AudioBus bus = AudioBus::kEffects;
    bool loop = false;
  };
  void Send(Command&& c);
  void Drain();
  Voice* Find(std::uint32_t id);
  void RenderBlock(float* out, int frames, float* const* buses, int offset);
  void Level(float* fx, int frames);
  void Limit(float* out, int frames);
  void RemoveEnded();

  int rate_;
  std::array<Command, kCommandCapacity> commands_;
  std::atomic<std::uint32_t> head_{0};  // next command to write (sending side)
  std::atomic<std::uint32_t> tail_{0};  // next command to read (rendering side)

  // Rendering side only.
  std::array<Voice, kMaxVoices> voices_;
  int voiceCount_ = 0;
  float listener_ = 1.0f;
  std::array<float, kAudioBusCount> busGain_{1.0f, 1.0f, 1.0f};
  std::array<float, kAudioBusCount> busTarget_{1.0f, 1.0f, 1.0f};
  std::array<std::array<float, kBlockFrames>, kAudioBusCount> scratch_{};
  float voiceGlide_, busGlide_, levelKeep_, limiterKeep_;
  float levelPower_ = 0;   // the leveller's mean square
  float limiterPeak_ = 0;  // the limiter's peak follower
};

}  // namespace platform
