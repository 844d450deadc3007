// Sound: clips, sources, the listener volume and the mixer.
//
// Implements:
//   - AudioClip: mono PCM (float samples in [-1, 1]) with a sample rate; length in seconds
//   - AudioSource component: Play (from the start), PlayOneShot (over whatever plays), Stop,
//     IsPlaying, volume; no play-on-create unless playOnAwake is set
//   - Audio service: the listener volume (0..1) multiplying every source, and one mixer that
//     both outputs use: Advance(dt) mixes exactly dt seconds of sound (a fractional sample
//     accumulator keeps long runs exact) and either queues them to the target's device or drops them
//     (the silent mixer of headless runs). Either way, is-playing follows game time.
//   - Device latency held near a small target: sound the device could only play late (a backlog
//     left by faster frames, or the bulk of one long frame such as a stall) is mixed but not queued
// Voices are mixed in the order they were started, so a run's output is repeatable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_device.h"
#include "platform/scene.h"

namespace platform {
class World;

struct AudioClip {
  std::string name;
  int sampleRate = 48000;
  std::vector<float> samples;  // mono
  // Seconds.
  float length() const { return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.0f; }
};

class AudioSource : public Component {
 public:
  std::shared_ptr<const AudioClip> clip;
  float volume = 1.0f;        // 0..1, read while mixing (a change applies to sounds already playing)
  bool playOnAwake = false;   // plays `clip` when enabled
  bool loop = false;          // `clip` (not a one-shot) starts over at its end until stopped

  // Starts `clip` from the beginning; sounds this source already plays end.
  void Play();
  // Plays `oneShot` (at volume × scale) over whatever this source already plays.
  void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1.0f);
  // Ends everything this source plays.
  void Stop();
  // True while any sound this source started is still sounding.
  bool IsPlaying() const;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;  // a disabled source falls silent
};

class Audio {
 public:
  static constexpr int kSampleRate = 48000;  // output rate, mono
  static constexpr int kMaxVoices = 64;      // further sounds are dropped until one ends
  static constexpr int kDeviceBufferFrames = 1024;  // what the device takes at a time
  // With a device, a frame's sound is added only while no more than this is still queued; the
  // excess comes off the start of the new sound. Two buffers keep the device fed between frames.
  static constexpr int kQueueTargetFrames = 2 * kDeviceBufferFrames;
  // A frame's sound beyond this much (a 20 fps frame) would only play late: a long frame queues
  // just its last part, so a stall leaves no lasting delay.
  static constexpr int kLongestFrameFrames = kSampleRate / 20;
  // The output limiter: no sample goes beyond the ceiling (just under full scale, leaving room
  // for the device's own conversion); after a loud moment the gain recovers with this time
  // constant.
  static constexpr float kLimiterCeiling = 0.98f;
  static constexpr float kLimiterReleaseSeconds = 0.08f;

  // Opens the target's device unless the world's options ask for silent audio. With no device
  // the silent mixer carries on alone.
  explicit Audio(World& world);
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;
  ~Audio();

  // Frame step 6: mixes dt seconds (frames = dt × 48000, the fraction carried to the next call)
  // and sends them to the device when one is open, less what the latency bounds above skip.
  // Skipped sound is mixed all the same, so voices keep game time exactly as without a device;
  // without a device the voices move on by as much, unmixed.
  void Advance(float dt);

  // The global listener volume, clamped to 0..1 (0 mutes every source).
  void SetListenerVolume(float v);
  float listenerVolume() const { return listenerVolume_; }

  // Mixes `frames` mono samples into `out` (overwriting it), through the limiter, and moves every
  // voice on by as much.
  // Advance uses it for both outputs; tests call it to inspect the samples.
  void Mix(float* out, int frames);

  bool deviceOpen() const { return device_ != nullptr; }
  // The audio driver in use ("" when silent).
  const std::string& driverName() const { return driver_; }
  // Voices sounding now (every source together).
  int activeVoices() const { return int(voices_.size()); }
  // Output samples produced since start (queued or not).
  std::int64_t framesMixed() const { return framesMixed_; }
  // Samples handed to the device and not yet played (0 when silent).
  std::int64_t deviceQueuedFrames() const;

 private:
  friend class AudioSource;
  struct Voice {
    Handle<AudioSource> source;
    std::shared_ptr<const AudioClip> clip;
    double position = 0;  // in clip samples
    float gain = 1;       // per-voice factor (a one-shot's volume scale)
    bool loop = false;    // starts over at the clip's end
  };
  void Start(AudioSource& source, std::shared_ptr<const AudioClip> clip, float gain, bool loop = false);
  void StopAll(const AudioSource& source);
  bool AnyVoice(const AudioSource& source) const;
  void OpenDevice();
  void Limit(float* out, int frames);
  void Skip(std::int64_t frames);  // moves every voice on without mixing (no device to hear it)

  World* world_;
  float limiterReduction_ = 0.0f;  // 1 - the limiter's gain
  std::vector<Voice> voices_;   // start order; capacity kMaxVoices, reserved once
  std::vector<float> scratch_;  // one Advance chunk, reserved once
  double pendingFrames_ = 0;    // the fraction of a sample not yet mixed
  float listenerVolume_ = 1.0f;
  std::int64_t framesMixed_ = 0;
  std::unique_ptr<AudioDevice> device_;  // null when silent
  std::string driver_;
};

// Synthesised clips: tones, noise bursts and sweeps shaped by an envelope.
namespace synth {

enum class Wave { Sine, Square, Triangle, Saw };

// Linear attack to `peak`, linear decay to `sustain` × peak, linear release to 0 at the end.
// Seconds; the sustain part fills whatever time is left.
struct Envelope {
  float attack = 0.005f;
  float decay = 0.0f;
  float sustain = 1.0f;
  float release = 0.05f;
  float peak = 0.8f;
};

// A constant tone of `freqHz` for `seconds`.
AudioClip Tone(float freqHz, float seconds, Envelope env = {}, Wave wave = Wave::Sine);
// A tone whose frequency glides exponentially from f0 to f1 over `seconds`.
AudioClip Sweep(float f0Hz, float f1Hz, float seconds, Envelope env = {}, Wave wave = Wave::Sine);
// White noise (seeded, so a clip is the same every run), optionally smoothed by a one-pole
// low-pass at `cutoffHz` (0: none).
AudioClip Noise(float seconds, Envelope env = {}, float cutoffHz = 0.0f, std::uint32_t seed = 1);
// The sum of the clips (as long as the longest, all of one sample rate), clipped to [-1, 1].
AudioClip Mix(const std::vector<AudioClip>& clips);
// The clips one after another (all of one sample rate).
AudioClip Concat(const std::vector<AudioClip>& clips);
// Moves a clip into shared ownership under a name, ready for AudioSource::clip.
std::shared_ptr<const AudioClip> Share(AudioClip clip, std::string name);

}  // namespace synth
}  // namespace platform
