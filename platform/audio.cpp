/*
 * Keeps the game's account of sounding voices and turns starts, stops and gain changes into mixer
 * calls. Sources call in through Play, PlayOneShot and Stop; each frame Advance converts time to
 * whole samples, sends gains, moves the voices, then lets a device pump, feeds a capture or skips
 * the mixer ahead. Game-time positions decide when a voice ends, so they don't depend on what the
 * output has rendered. Clips that are slow to make wait in a queue shared with a worker thread
 * under laterMutex_, while quick ones are held on the game's side. The synth half builds clips
 * sample by sample from oscillators, noise and envelopes.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/worker.h"
#include "platform/world.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
constexpr int kChunkFrames = 4096;  // a capture renders in chunks of at most this many frames
}  // namespace

// ---- AudioSource ------------------------------------------------------------------------

void AudioSource::Play() {
  // With a null or empty clip, Start declines, yet the source's earlier sounds have already ended.
  Audio& audio = world().audio();
  audio.StopAll(*this);
  audio.Start(*this, clip, 1.0f, loop);
}

// Skips StopAll, so one-shots overlap; the default loop argument makes each end by itself.
void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
  world().audio().Start(*this, std::move(oneShot), volumeScale);
}

void AudioSource::Stop() { world().audio().StopAll(*this); }

bool AudioSource::IsPlaying() const { return world().audio().AnyVoice(*this); }

void AudioSource::OnEnabled() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisabled() { Stop(); }

// ---- Audio ------------------------------------------------------------------------------

Audio::Audio(World& world) {
  voices_.reserve(kMaxVoices);
  holdClips_ = !world.options().silentAudio;
  if (!world.options().silentAudio) OpenDevice();
}

Audio::~Audio() {
  // The worker reads this flag between clips, so closing waits for at most the clip in hand; those
  // still queued are left unmade.
  stopLater_.store(true);
  if (laterThread_.joinable()) laterThread_.join();  // it finishes the clip it is making
  device_.reset();                                   // the device's thread stops before the mixer goes
}

void Audio::RenderLater(std::shared_ptr<AudioClip> clip, std::function<std::vector<float>()> render) {
  if (!clip || !render) return;
  clip->samples.clear();
  // A fresh flag per call marks the samples as not ready until RenderClip sets it.
  clip->rendered = std::make_shared<std::atomic<bool>>(false);
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(laterMutex_);
    later_.push_back({std::move(clip), std::move(render)});
    // Decided under the lock because the worker sets laterDone_ under the same lock when it finds
    // the queue empty. Either it still sees this clip, or this call sees that it has finished and
    // starts another thread.
    start = device_ && WorkersHaveThreads() && (!laterThread_.joinable() || laterDone_);
    laterDone_ = false;
  }
  if (start) {
    if (laterThread_.joinable()) laterThread_.join();  // it has finished and is leaving
    laterThread_ = std::thread([this] { RenderOnThread(); });
  }
}

void Audio::RenderClip(LaterClip& later) {
  std::vector<float> samples = later.render();
  // With laterFrames at 48000, a result of 47990 samples gains ten zeros and one of 48010 loses
  // its last ten.
  samples.resize(later.clip->laterFrames, 0.0f);  // the length play has gone by, whatever was made
  later.clip->samples = std::move(samples);
  // Must come after the samples are in place: the release store publishes them to a thread that
  // sees the flag with an acquire load.
  later.clip->rendered->store(true, std::memory_order_release);
}

void Audio::RenderOnThread() {
#ifdef __linux__
  // The lowest priority: on a busy machine the music waits, never the game's thread.
  setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
#endif
  // The lock covers just the taking of a clip, not its making, so RenderLater can queue more
  // meanwhile.
  while (!stopLater_.load()) {
    LaterClip next;
    {
      std::lock_guard<std::mutex> lock(laterMutex_);
      if (later_.empty()) {
        laterDone_ = true;
        return;
      }
      next = std::move(later_.front());
      later_.pop_front();
    }
    RenderClip(next);
  }
}

// Empties the queue alongside the worker, each clip going to whichever side takes it first. The
// join at the end is brief at worst, since the worker finds nothing more to take.
void Audio::RenderPendingClips() {
  MakeHeldClips();
  // A clip the worker has taken is finished by it; wait for that one here (never on a frame).
  for (;;) {
    LaterClip next;
    {
      std::lock_guard<std::mutex> lock(laterMutex_);
      if (later_.empty()) break;
      next = std::move(later_.front());
      later_.pop_front();
    }
    RenderClip(next);
  }
  if (laterThread_.joinable()) laterThread_.join();
}

void Audio::MakeSoon(std::shared_ptr<AudioClip> clip, std::function<AudioClip()> make) {
  if (!clip || !make) return;
  held_.emplace_back(std::move(clip), std::move(make));
  if (!holdClips_) MakeHeldClips();
}

void Audio::MakeHeldClips() {
  for (auto& [clip, make] : held_) {
    // The assignment below replaces the whole clip, name included, so the name is put aside first.
    // Writing into the same object lets everyone who already shares the clip get its samples.
    std::string name = std::move(clip->name);
    *clip = make();
    clip->name = std::move(name);
  }
  held_.clear();
  held_.shrink_to_fit();
}

void Audio::OpenDevice() {
  device_ = OpenAudioDevice(kSampleRate, kDeviceBufferFrames, *this);
  if (device_) driver_ = device_->driverName();
}

void Audio::Render(float* out, int frames) { mixer_.Render(out, frames); }

void Audio::Skip(int frames) { mixer_.Skip(frames); }

void Audio::SetListenerVolume(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  if (v == listenerVolume_) return;
  listenerVolume_ = v;
  mixer_.SetListenerVolume(v);
}

void Audio::SetBusGain(AudioBus bus, float gain) {
  // Clamped before the comparison, so asking for 3 when the gain is already 2 sends nothing to the
  // mixer.
  gain = std::clamp(gain, 0.0f, 2.0f);
  float& current = busGains_[std::size_t(bus)];
  if (gain == current) return;
  current = gain;
  mixer_.SetBusGain(bus, gain);
}

void Audio::SetCapture(CaptureSink sink) {
  capture_ = std::move(sink);
  if (!capture_) return;
  RenderPendingClips();  // what is captured is the whole mix
  // Sized here once, so that Advance can render chunk after chunk without allocating.
  captureMix_.resize(kChunkFrames);
  captureBuses_.assign(kAudioBusCount, std::vector<float>(kChunkFrames));
}

void Audio::Advance(float dt) {
  // Written this way round so that a NaN is turned away too, before it could spoil pendingFrames_
  // for good.
  if (!(dt > 0)) return;
  pendingFrames_ += double(dt) * kSampleRate;
  // If 484.8 samples are due, 484 are moved on and 0.8 waits for the next call, so rounding never
  // builds up into drift.
  auto frames = static_cast<std::int64_t>(std::floor(pendingFrames_));
  pendingFrames_ -= double(frames);
  SendGains();
  Move(frames);
  framesMixed_ += frames;
  if (device_) {
    // Capped at one second of samples, so a very long step does not ask the device for more at
    // once.
    device_->Pump(int(std::min<std::int64_t>(frames, kSampleRate)));
    // No lock is needed for the queue here: without worker threads, nothing else takes from it.
    if (!WorkersHaveThreads() && device_->FramesAhead() > 0) {  // heard now: one clip this frame
      LaterClip next;
      if (!later_.empty()) {
        next = std::move(later_.front());
        later_.pop_front();
        RenderClip(next);
      }
    }
  } else if (capture_ && !captureMix_.empty()) {
    float* buses[kAudioBusCount];
    for (int b = 0; b < kAudioBusCount; ++b) buses[b] = captureBuses_[std::size_t(b)].data();
    // A step of 10000 frames reaches the sink as chunks of 4096, 4096 and 1808.
    while (frames > 0) {
      const int n = int(std::min<std::int64_t>(frames, kChunkFrames));
      mixer_.Render(captureMix_.data(), n, buses);
      capture_(captureMix_.data(), buses, n);
      frames -= n;
    }
  } else {
    mixer_.Skip(frames);  // nobody hears it: the mixer's voices only keep time
  }
}

void Audio::Mix(float* out, int frames) {
  if (frames <= 0) return;
  if (!device_) RenderPendingClips();
  SendGains();
  if (device_) {
    // Rendering here as well would have two threads in the mixer, so the caller gets silence.
    std::fill(out, out + frames, 0.0f);  // the device's thread owns the rendering
  } else {
    mixer_.Render(out, frames);
  }
  Move(frames);
  framesMixed_ += frames;
}

void Audio::SendGains() {
  for (Voice& v : voices_) {
    const AudioSource* src = v.source.get();
    if (!src) {
      if (v.position < double(v.clip->frames())) mixer_.StopVoice(v.id);
      // Putting the position at the end makes Move drop the voice, and keeps the mixer from being
      // told to stop it twice.
      v.position = double(v.clip->frames());  // the source is gone: the voice ends
      continue;
    }
    const float gain = src->volume * v.gain;
    // The mixer hears of a gain just when it changes, whether through the source's volume or not
    // at all for steady sounds.
    if (gain != v.sent) {
      v.sent = gain;
      mixer_.SetVoiceGain(v.id, gain);
    }
  }
}

void Audio::Move(std::int64_t frames) {
  for (Voice& v : voices_) {
    const double n = double(v.clip->frames());
    if (!v.source.get()) {
      if (v.position < n) mixer_.StopVoice(v.id);
      v.position = n;  // the source is gone: the voice ends
      continue;
    }
    if (frames <= 0) continue;
    // Positions count clip samples, not output samples: a 24000 Hz clip has a step of 0.5, so 800
    // output frames move it on by 400.
    const double step = double(v.clip->sampleRate) / kSampleRate;
    v.position =
        v.loop ? std::fmod(v.position + double(frames) * step, n) : std::min(n, v.position + double(frames) * step);
  }
  // A voice that ran its length is dropped without a StopVoice. Looping voices wrap below n and
  // stay until stopped.
  std::erase_if(voices_, [](const Voice& v) { return v.position >= double(v.clip->frames()); });
}

void Audio::Start(AudioSource& source, std::shared_ptr<const AudioClip> clip, float gain, bool loop) {
  // One of the held clips asked for before the second frame: all of them now.
  if (!held_.empty() && std::any_of(held_.begin(), held_.end(), [&](const auto& h) { return h.first == clip; }))
    MakeHeldClips();
  if (!clip || clip->frames() == 0 || clip->sampleRate <= 0) return;
  if (voices_.size() >= std::size_t(kMaxVoices)) return;
  const std::uint32_t id = nextId_++;
  const float sent = source.volume * gain;
  // The mixer is given the clip before the next line moves it into the voice; the shared id ties
  // the two records together.
  mixer_.StartVoice(id, clip, sent, source.bus, loop);
  voices_.push_back(Voice{id, Handle<AudioSource>(&source), std::move(clip), 0.0, gain, sent, loop});
}

void Audio::StopAll(const AudioSource& source) {
  // The predicate has a side effect, which is sound because erase_if applies it exactly once to
  // each voice.
  std::erase_if(voices_, [&](const Voice& v) {
    if (v.source.get() != &source) return false;
    mixer_.StopVoice(v.id);
    return true;
  });
}

bool Audio::AnyVoice(const AudioSource& source) const {
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source.get() == &source; });
}

// ---- synth ------------------------------------------------------------------------------

namespace synth {
namespace {

constexpr double kTwoPi = 6.283185307179586;

std::size_t SampleCount(float seconds, int rate) {
  // Rounded, not cut: 0.7f is slightly under 0.7, so at 48000 Hz truncation would give 33599
  // samples instead of 33600.
  return seconds > 0 ? std::size_t(std::lround(double(seconds) * rate)) : 0;
}

// Envelope level at time t of a clip lasting total seconds; phases longer than the clip shrink
// in proportion.
// An envelope laid out for a clip of `total` seconds: its stages scaled to fit once, so that
// each sample costs a comparison or two.
struct EnvelopeShape {
  double a, d, r, total, peak, sustain;
  EnvelopeShape(const Envelope& e, double clipSeconds) {
    a = std::max(0.0f, e.attack);
    d = std::max(0.0f, e.decay);
    r = std::max(0.0f, e.release);
    if (const double sum = a + d + r; sum > clipSeconds && sum > 0) {
      // Stages of 0.1, 0.1 and 0.2 s in a 0.2 s clip get k = 0.5 and become 0.05, 0.05 and 0.1.
      const double k = clipSeconds / sum;
      a *= k;
      d *= k;
      r *= k;
    }
    total = clipSeconds;
    peak = e.peak;
    sustain = e.peak * e.sustain;
  }
  float At(double t) const {
    double level;
    // A zero-length attack or decay fails its comparison, so neither division can be by zero.
    if (t < a) level = peak * t / a;
    else if (t < a + d) level = peak + (sustain - peak) * (t - a) / d;
    else level = sustain;
    // The release scales whatever level holds: with 0.05 s of release in a 1 s clip, the factor at
    // 0.975 s is 0.5.
    if (r > 0 && t > total - r) level *= std::max(0.0, (total - t) / r);
    return float(level);
  }
};

// Expects a phase in [0, 1), one full cycle. Sine starts at 0, square at 1, triangle and saw at
// -1.
float WaveAt(Wave w, double phase) {
  switch (w) {
    case Wave::Sine: return float(std::sin(kTwoPi * phase));
    case Wave::Square: return phase < 0.5 ? 1.0f : -1.0f;
    case Wave::Triangle: return float(1.0 - 4.0 * std::abs(phase - 0.5));
    case Wave::Saw: return float(2.0 * phase - 1.0);
  }
  return 0.0f;
}

// An oscillator whose frequency moves from sample to sample by nextFreq(freq): the phase and
// the frequency are carried along, not recomputed from the time.
template <class F>
AudioClip Oscillate(float seconds, const Envelope& env, Wave wave, double freq0, F nextFreq) {
  AudioClip c;
  const int rate = c.sampleRate;
  c.samples.resize(SampleCount(seconds, rate));
  const EnvelopeShape shape(env, seconds);
  double phase = 0, freq = freq0;
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    const double t = double(i) / rate;
    c.samples[i] = WaveAt(wave, phase) * shape.At(t);
    phase += freq / rate;
    // Keeps the phase in [0, 1) as WaveAt needs, and floor does so for a negative frequency as
    // well.
    phase -= std::floor(phase);
    freq = nextFreq(freq, i + 1);
  }
  return c;
}

}  // namespace

AudioClip Tone(float freqHz, float seconds, Envelope env, Wave wave) {
  return Oscillate(seconds, env, wave, freqHz, [](double f, std::size_t) { return f; });
}

AudioClip Sweep(float f0Hz, float f1Hz, float seconds, Envelope env, Wave wave) {
  // A ratio needs both ends above zero; otherwise the glide is linear. From 200 to 800 Hz, the
  // halfway point is 400 exponentially but would be 500 linearly.
  const bool exponential = f0Hz > 0 && f1Hz > 0;
  // Uses the same default rate as Oscillate, and at least one sample so that the divisions below
  // hold for a zero length.
  const double samples = std::max(1.0, double(seconds) * AudioClip{}.sampleRate);
  // Per sample: a constant ratio for an exponential glide, a constant step for a linear one.
  const double ratio = exponential ? std::pow(double(f1Hz) / f0Hz, 1.0 / samples) : 1.0;
  const double step = exponential ? 0.0 : (double(f1Hz) - f0Hz) / samples;
  return Oscillate(seconds, env, wave, f0Hz, [=](double f, std::size_t) { return exponential ? f * ratio : f + step; });
}

AudioClip Noise(float seconds, Envelope env, float cutoffHz, std::uint32_t seed) {
  AudioClip c;
  const int rate = c.sampleRate;
  c.samples.resize(SampleCount(seconds, rate));
  // Xorshift never leaves zero, so a zero seed is replaced by 1.
  std::uint32_t x = seed ? seed : 1;
  // A 1000 Hz cutoff at 48000 Hz gives about 0.123, the share of the gap to the new value closed
  // per sample; 1 lets the noise through unsmoothed.
  const double alpha = cutoffHz > 0 ? 1.0 - std::exp(-kTwoPi * cutoffHz / rate) : 1.0;
  double y = 0;
  const EnvelopeShape shape(env, seconds);
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;  // xorshift32
    // The divisor is half the largest 32-bit value, which maps x onto -1 to 1.
    const double white = double(x) / 2147483647.5 - 1.0;
    y += alpha * (white - y);
    c.samples[i] = float(y) * shape.At(double(i) / rate);
  }
  return c;
}

AudioClip Mix(const std::vector<AudioClip>& clips) {
  AudioClip out;
  if (!clips.empty()) out.sampleRate = clips.front().sampleRate;
  for (const AudioClip& c : clips) {
    if (c.samples.size() > out.samples.size()) out.samples.resize(c.samples.size(), 0.0f);
    for (std::size_t i = 0; i < c.samples.size(); ++i) out.samples[i] += c.samples[i];
  }
  // Clamped after the whole sum, so 0.8 + 0.8 - 0.7 comes out as 0.9 and not as 0.3.
  for (float& s : out.samples) s = std::clamp(s, -1.0f, 1.0f);
  return out;
}

AudioClip Concat(const std::vector<AudioClip>& clips) {
  AudioClip out;
  if (!clips.empty()) out.sampleRate = clips.front().sampleRate;
  // Joined without a crossfade, so clips should end and begin near zero to avoid a click.
  for (const AudioClip& c : clips) out.samples.insert(out.samples.end(), c.samples.begin(), c.samples.end());
  return out;
}

std::shared_ptr<const AudioClip> Share(AudioClip clip, std::string name) {
  clip.name = std::move(name);
  return std::make_shared<const AudioClip>(std::move(clip));
}

}  // namespace synth
}  // namespace platform
