// Sound: clips, sources, the listener volume, the buses and the mixer's two sides.
//
// Implements:
//   - AudioSource component: Play (from the start), PlayOneShot (over whatever plays), Stop,
//     IsPlaying, volume and the bus it plays on; no play-on-create unless playOnAwake is set
//   - Audio service: the listener volume (0..1) multiplying every source, a gain for each bus,
//     and the game's side of the mixer: Advance(dt) moves every voice on by exactly dt seconds
//     of game time (a fractional sample accumulator keeps long runs exact), so is-playing follows
//     game time whatever the output does, and hands starts, stops and gain changes to the mixer
//     (audio_mixer.h).
//   - Output: with a device, the mixer renders when the device asks, on the desktop's audio
//     thread, so a late frame leaves the sound playing; the browser has no such thread, and its
//     frames render a lead of about 100 ms ahead of playback instead. Without one the silent mixer only keeps time; an
//     offline capture renders each frame's sound in game time and hands it over (tests, the WAV writer).
// Voices are mixed in the order they were started, so an offline render is repeatable.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio_device.h"
#include "platform/audio_mixer.h"
#include "platform/scene.h"

namespace platform {
class World;

class AudioSource : public Component {
 public:
  std::shared_ptr<const AudioClip> clip;
  float volume = 1.0f;                // 0..1, read every frame (a change applies to sounds already playing)
  bool playOnAwake = false;           // plays `clip` when enabled
  bool loop = false;                  // `clip` (not a one-shot) starts over at its end until stopped
  AudioBus bus = AudioBus::kEffects;  // read when a sound starts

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

class Audio final : private AudioRenderer {
 public:
  static constexpr int kSampleRate = 48000;         // output rate, mono
  static constexpr int kMaxVoices = 64;             // further sounds are dropped until one ends
  static constexpr int kDeviceBufferFrames = 1024;  // what the device takes at a time

  // A capture's receiver: the mixed output and each bus's part of it (kAudioBusCount arrays).
  using CaptureSink = std::function<void(const float* mix, const float* const* buses, int frames)>;

  // Opens the target's device unless the world's options ask for silent audio. With no device
  // the silent mixer carries on alone.
  explicit Audio(World& world);
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;
  ~Audio();

  // Frame step 6: moves the voices on by dt seconds (frames = dt × 48000, the fraction carried
  // to the next call), sends the sources' volumes on and lets a device without a thread of its
  // own mix ahead. A capture receives exactly these frames, mixed.
  void Advance(float dt);

  // The global listener volume, clamped to 0..1 (0 mutes every source).
  void SetListenerVolume(float v);
  float listenerVolume() const { return listenerVolume_; }
  // A bus's gain (0..2); the mixer glides to it over about 60 ms.
  void SetBusGain(AudioBus bus, float gain);
  float busGain(AudioBus bus) const { return busGains_[std::size_t(bus)]; }

  // Silent worlds only: mixes `frames` samples into `out` (overwriting it) and moves every voice
  // on by as much. Tests call it to inspect the samples.
  void Mix(float* out, int frames);
  // Silent worlds only: from now on every Advance renders its frames and hands them to `sink`
  // (empty: stop). The offline render of tests and of the WAV writer.
  void SetCapture(CaptureSink sink);

  // A clip whose samples take long to make (the music): `clip` holds its name, rate and length
  // in samples (laterFrames) and plays as silence, keeping game time, until `render` has made
  // them (exactly that many). They are made only where they can be heard: on a thread of their
  // own while a device is open (the browser's, having no threads, one clip a frame once its
  // sound has started), on the game's thread when a capture starts or Mix is first called; a
  // silent world never makes them. Call while the scene is built, before its first frame.
  void RenderLater(std::shared_ptr<AudioClip> clip, std::function<std::vector<float>()> render);
  // Makes every clip still waiting, here and now (an offline render; tests reading samples).
  void RenderPendingClips();
  // A clip quick to make but not needed for the first frame (the effects): a silent world makes
  // it at once; where sound can be heard it is held, keeping `clip`'s name, until MakeHeldClips
  // (a window run's second frame, before its step) or the first voice that starts, so that the
  // first frame waits for none of them. Call while the scene is built.
  void MakeSoon(std::shared_ptr<AudioClip> clip, std::function<AudioClip()> make);
  void MakeHeldClips();

  bool deviceOpen() const { return device_ != nullptr; }
  // The audio driver in use ("" when silent).
  const std::string& driverName() const { return driver_; }
  // Voices sounding now in game time (every source together).
  int activeVoices() const { return int(voices_.size()); }
  // Game time in output samples since start.
  std::int64_t framesMixed() const { return framesMixed_; }
  // Samples the device has had rendered (0 when silent), and how many of them it holds unplayed.
  std::int64_t deviceFramesRendered() const { return device_ ? device_->FramesRendered() : 0; }
  std::int64_t deviceFramesAhead() const { return device_ ? device_->FramesAhead() : 0; }

 private:
  friend class AudioSource;
  struct Voice {
    std::uint32_t id = 0;
    Handle<AudioSource> source;
    std::shared_ptr<const AudioClip> clip;
    double position = 0;  // in clip samples, in game time
    float gain = 1;       // per-voice factor (a one-shot's volume scale)
    float sent = 1;       // the gain the mixer has
    bool loop = false;    // starts over at the clip's end
  };
  void Start(AudioSource& source, std::shared_ptr<const AudioClip> clip, float gain, bool loop = false);
  void StopAll(const AudioSource& source);
  bool AnyVoice(const AudioSource& source) const;
  void OpenDevice();
  void SendGains();                              // volume changes and vanished sources to the mixer
  void Move(std::int64_t frames);                // the game-time positions, ended voices dropped
  void Render(float* out, int frames) override;  // the device's calls, on its own thread
  void Skip(int frames) override;

  AudioMixer mixer_{kSampleRate};
  std::vector<Voice> voices_;  // start order; capacity kMaxVoices, reserved once
  std::uint32_t nextId_ = 1;
  double pendingFrames_ = 0;  // the fraction of a sample not yet moved on
  float listenerVolume_ = 1.0f;
  std::array<float, kAudioBusCount> busGains_{1.0f, 1.0f, 1.0f};
  std::int64_t framesMixed_ = 0;
  CaptureSink capture_;
  std::vector<float> captureMix_;                 // one capture chunk, reserved once
  std::vector<std::vector<float>> captureBuses_;  // and each bus's part of it
  struct LaterClip {
    std::shared_ptr<AudioClip> clip;
    std::function<std::vector<float>()> render;
  };
  static void RenderClip(LaterClip& later);
  void RenderOnThread();
  std::mutex laterMutex_;
  std::deque<LaterClip> later_;  // in the order given; taken by whichever side makes them
  std::thread laterThread_;      // the device's clips, once one is waiting
  bool laterDone_ = false;       // the thread found nothing left (under laterMutex_)
  std::atomic<bool> stopLater_{false};
  bool holdClips_ = false;  // MakeSoon holds its clips (a world with sound)
  std::vector<std::pair<std::shared_ptr<AudioClip>, std::function<AudioClip()>>> held_;
  std::unique_ptr<AudioDevice> device_;  // null when silent; closed before the mixer goes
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
