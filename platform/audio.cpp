#include "platform/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/world.h"

namespace platform {

namespace {
constexpr int kChunkFrames = 4096;  // Advance mixes in chunks of at most this many frames
}  // namespace

// ---- AudioSource ------------------------------------------------------------------------

void AudioSource::Play() {
  Audio& audio = world().audio();
  audio.StopAll(*this);
  audio.Start(*this, clip, 1.0f, loop);
}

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

Audio::Audio(World& world) : world_(&world) {
  voices_.reserve(kMaxVoices);
  scratch_.resize(kChunkFrames);
  if (!world.options().silentAudio) OpenDevice();
}

Audio::~Audio() = default;

void Audio::OpenDevice() {
  device_ = OpenAudioDevice(kSampleRate, kDeviceBufferFrames);
  if (device_) driver_ = device_->driverName();
}

std::int64_t Audio::deviceQueuedFrames() const { return device_ ? device_->QueuedFrames() : 0; }

void Audio::SetListenerVolume(float v) { listenerVolume_ = std::clamp(v, 0.0f, 1.0f); }

void Audio::Advance(float dt) {
  if (!(dt > 0)) return;
  pendingFrames_ += double(dt) * kSampleRate;
  auto frames = static_cast<std::int64_t>(std::floor(pendingFrames_));
  pendingFrames_ -= double(frames);
  // Production and playback run at one rate, so whatever is queued now is delay for good: the
  // queue beyond the target and a long frame's excess come off the oldest end of this sound.
  std::int64_t skip = 0;
  if (device_) {
    const std::int64_t backlog = std::max<std::int64_t>(0, deviceQueuedFrames() - kQueueTargetFrames);
    const std::int64_t overlong = std::max<std::int64_t>(0, frames - kLongestFrameFrames);
    skip = std::min(frames, backlog + overlong);
  }
  if (!device_) {
    // Nobody hears it: the voices move on in time without their samples being summed.
    Skip(frames);
    return;
  }
  while (frames > 0) {
    const int n = int(std::min<std::int64_t>(frames, kChunkFrames));
    Mix(scratch_.data(), n);
    if (device_ && skip < n) {
      const int from = int(skip);
      device_->Queue(scratch_.data() + from, n - from);
    }
    skip = std::max<std::int64_t>(0, skip - n);
    frames -= n;
  }
}

void Audio::Skip(std::int64_t frames) {
  if (frames <= 0) return;
  for (Voice& v : voices_) {
    const double n = double(v.clip->samples.size());
    if (!v.source.get()) {
      v.position = n;  // the source is gone: the voice ends
      continue;
    }
    const double step = double(v.clip->sampleRate) / kSampleRate;
    v.position = v.loop ? std::fmod(v.position + double(frames) * step, n)
                        : std::min(n, v.position + double(frames) * step);
  }
  std::erase_if(voices_, [](const Voice& v) { return v.position >= double(v.clip->samples.size()); });
  framesMixed_ += frames;
}

void Audio::Mix(float* out, int frames) {
  std::fill(out, out + frames, 0.0f);
  if (frames <= 0) return;
  for (Voice& v : voices_) {
    const AudioSource* src = v.source.get();
    const std::vector<float>& s = v.clip->samples;
    const double n = double(s.size());
    if (!src) {
      v.position = n;  // the source is gone: the voice ends
      continue;
    }
    const float gain = src->volume * v.gain * listenerVolume_;
    const double step = double(v.clip->sampleRate) / kSampleRate;
    double pos = v.position;
    for (int i = 0; i < frames && pos < n; ++i, pos += step) {
      out[i] += s[std::size_t(pos)] * gain;
      if (v.loop && pos + step >= n) pos -= n;
    }
    v.position = pos;
  }
  // Silence needs no limiting once the limiter has let go.
  if (!voices_.empty() || limiterReduction_ > 0.0f) Limit(out, frames);
  std::erase_if(voices_, [](const Voice& v) { return v.position >= double(v.clip->samples.size()); });
  framesMixed_ += frames;
}

void Audio::Limit(float* out, int frames) {
  // A peak limiter: the gain drops at once to whatever keeps a sample at the ceiling, so no
  // sample passes it, and comes back to 1 smoothly; sound under the ceiling passes untouched.
  // It keeps the gain's distance below 1, which decays to exactly nothing in float.
  const float keep = std::exp(-1.0f / (kLimiterReleaseSeconds * float(kSampleRate)));
  for (int i = 0; i < frames; ++i) {
    const float peak = std::fabs(out[i]);
    const float needed = peak > kLimiterCeiling ? 1.0f - kLimiterCeiling / peak : 0.0f;
    limiterReduction_ = needed > limiterReduction_ ? needed : limiterReduction_ * keep;
    // Below what a float sample can show, the reduction is over; left to decay it would turn
    // denormal, which costs many times a normal multiply on common processors.
    if (limiterReduction_ < 1e-8f) limiterReduction_ = 0.0f;
    out[i] = std::clamp(out[i] * (1.0f - limiterReduction_), -kLimiterCeiling, kLimiterCeiling);
  }
}

void Audio::Start(AudioSource& source, std::shared_ptr<const AudioClip> clip, float gain, bool loop) {
  if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return;
  if (voices_.size() >= std::size_t(kMaxVoices)) return;
  voices_.push_back(Voice{Handle<AudioSource>(&source), std::move(clip), 0.0, gain, loop});
}

void Audio::StopAll(const AudioSource& source) {
  std::erase_if(voices_, [&](const Voice& v) { return v.source.get() == &source; });
}

bool Audio::AnyVoice(const AudioSource& source) const {
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source.get() == &source; });
}

// ---- synth ------------------------------------------------------------------------------

namespace synth {
namespace {

constexpr double kTwoPi = 6.283185307179586;

std::size_t SampleCount(float seconds, int rate) {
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
    if (t < a) level = peak * t / a;
    else if (t < a + d) level = peak + (sustain - peak) * (t - a) / d;
    else level = sustain;
    if (r > 0 && t > total - r) level *= std::max(0.0, (total - t) / r);
    return float(level);
  }
};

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
  const bool exponential = f0Hz > 0 && f1Hz > 0;
  const double samples = std::max(1.0, double(seconds) * AudioClip{}.sampleRate);
  // Per sample: a constant ratio for an exponential glide, a constant step for a linear one.
  const double ratio = exponential ? std::pow(double(f1Hz) / f0Hz, 1.0 / samples) : 1.0;
  const double step = exponential ? 0.0 : (double(f1Hz) - f0Hz) / samples;
  return Oscillate(seconds, env, wave, f0Hz,
                   [=](double f, std::size_t) { return exponential ? f * ratio : f + step; });
}

AudioClip Noise(float seconds, Envelope env, float cutoffHz, std::uint32_t seed) {
  AudioClip c;
  const int rate = c.sampleRate;
  c.samples.resize(SampleCount(seconds, rate));
  std::uint32_t x = seed ? seed : 1;
  const double alpha = cutoffHz > 0 ? 1.0 - std::exp(-kTwoPi * cutoffHz / rate) : 1.0;
  double y = 0;
  const EnvelopeShape shape(env, seconds);
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    x ^= x << 13; x ^= x >> 17; x ^= x << 5;  // xorshift32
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
  for (float& s : out.samples) s = std::clamp(s, -1.0f, 1.0f);
  return out;
}

AudioClip Concat(const std::vector<AudioClip>& clips) {
  AudioClip out;
  if (!clips.empty()) out.sampleRate = clips.front().sampleRate;
  for (const AudioClip& c : clips) out.samples.insert(out.samples.end(), c.samples.begin(), c.samples.end());
  return out;
}

std::shared_ptr<const AudioClip> Share(AudioClip clip, std::string name) {
  clip.name = std::move(name);
  return std::make_shared<const AudioClip>(std::move(clip));
}

}  // namespace synth
}  // namespace platform
