/*
 * Mixes playing clips into one mono stream, steered by commands that another thread may send. Each
 * sending method packs its arguments into a Command and puts it in a ring, and Drain applies the
 * waiting commands to the voice table at the start of Render or Skip. Render then works in blocks:
 * voices are summed into one scratch buffer per bus, ended voices are removed, the effects bus is
 * levelled, and the weighted buses are added and limited. The two sides share only the ring and
 * its two counters, so one thread at a time may send and one may render.
 */
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The coefficient of a one-pole glide that covers 1 - 1/e of the way in `seconds`.
float Glide(float seconds, int rate) { return 1.0f - std::exp(-1.0f / (seconds * float(rate))); }

float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

}  // namespace

// The coefficients are applied once per sample, so they are derived from the rate to keep the same
// times at any rate. It must be positive, since each of them divides by it.
AudioMixer::AudioMixer(int sampleRate)
    : rate_(sampleRate),
      voiceGlide_(Glide(0.004f, sampleRate)),
      busGlide_(Glide(0.06f, sampleRate)),
      levelKeep_(std::exp(-1.0f / (0.03f * float(sampleRate)))),
      limiterKeep_(std::exp(-1.0f / (kLimiterReleaseSeconds * float(sampleRate)))) {}

// ---- the sending side ----------------------------------------------------------------------

void AudioMixer::Send(Command&& c) {
  const std::uint32_t head = head_.load(std::memory_order_relaxed);
  const std::uint32_t tail = tail_.load(std::memory_order_acquire);
  // The counters run freely and only the slot index is reduced. Unsigned subtraction survives
  // their wrap: head 5 and tail 4294967290 give 11 waiting. The caller is not told of a dropped
  // command.
  if (head - tail >= std::uint32_t(kCommandCapacity)) return;  // the renderer is far behind
  commands_[head % kCommandCapacity] = std::move(c);
  // Released only after the slot is filled, so a renderer that sees the new head also sees the
  // whole command.
  head_.store(head + 1, std::memory_order_release);
}

void AudioMixer::StartVoice(std::uint32_t id, std::shared_ptr<const AudioClip> clip, float gain, AudioBus bus,
                            bool loop) {
  Command c;
  c.kind = Command::Kind::kStart;
  c.id = id;
  c.value = gain;
  c.bus = bus;
  c.loop = loop;
  c.clip = std::move(clip);
  Send(std::move(c));
}

void AudioMixer::StopVoice(std::uint32_t id) {
  Command c;
  c.kind = Command::Kind::kStop;
  c.id = id;
  Send(std::move(c));
}

void AudioMixer::SetVoiceGain(std::uint32_t id, float gain) {
  Command c;
  c.kind = Command::Kind::kGain;
  c.id = id;
  c.value = gain;
  Send(std::move(c));
}

void AudioMixer::SetListenerVolume(float volume) {
  Command c;
  c.kind = Command::Kind::kListener;
  c.value = volume;
  Send(std::move(c));
}

void AudioMixer::SetBusGain(AudioBus bus, float gain) {
  Command c;
  c.kind = Command::Kind::kBus;
  c.bus = bus;
  c.value = gain;
  Send(std::move(c));
}

// ---- the rendering side --------------------------------------------------------------------

AudioMixer::Voice* AudioMixer::Find(std::uint32_t id) {
  for (int i = 0; i < voiceCount_; ++i)
    if (voices_[i].id == id) return &voices_[i];
  return nullptr;
}

void AudioMixer::Drain() {
  std::uint32_t tail = tail_.load(std::memory_order_relaxed);
  // Read once: commands sent while this loop runs wait for the next Drain.
  const std::uint32_t head = head_.load(std::memory_order_acquire);
  for (; tail != head; ++tail) {
    Command& c = commands_[tail % kCommandCapacity];
    switch (c.kind) {
      case Command::Kind::kStart:
        // An empty clip must not become a voice: the loop wrap would divide by zero frames and the
        // mixing would read a sample that does not exist. Later commands for a refused id find no
        // voice and do nothing.
        if (voiceCount_ < kMaxVoices && c.clip && c.clip->frames() > 0 && c.clip->sampleRate > 0) {
          Voice& v = voices_[voiceCount_++];
          v.id = c.id;
          // A 24000 Hz clip on a 48000 Hz output advances 0.5 clip samples per output sample.
          v.step = double(c.clip->sampleRate) / rate_;
          v.clip = std::move(c.clip);
          v.position = 0;
          // Both are set, so a new voice starts at its full gain rather than gliding up from the
          // slot's previous one.
          v.gain = v.target = c.value;
          v.fadeLeft = -1;
          v.bus = c.bus;
          v.loop = c.loop;
        }
        break;
      case Command::Kind::kStop:
        // A second stop does not restart a running fade. At 48000 Hz the fade is 96 samples; it is
        // at least 1, because 0 already means ended.
        if (Voice* v = Find(c.id); v && v->fadeLeft < 0) v->fadeLeft = std::max(1, int(kFadeOutSeconds * float(rate_)));
        break;
      case Command::Kind::kGain:
        if (Voice* v = Find(c.id)) v->target = c.value;
        break;
      case Command::Kind::kListener: listener_ = c.value; break;
      case Command::Kind::kBus: busTarget_[std::size_t(c.bus)] = c.value; break;
    }
    // Lets go of the clip now, or the slot would hold it until the ring comes round again.
    c.clip.reset();
  }
  tail_.store(tail, std::memory_order_release);
}

// Closes the gaps in place and keeps the order of the voices. A loop ends only through its fade,
// never by position.
void AudioMixer::RemoveEnded() {
  int kept = 0;
  for (int i = 0; i < voiceCount_; ++i) {
    Voice& v = voices_[i];
    const bool ended = v.fadeLeft == 0 || (!v.loop && v.position >= double(v.clip->frames()));
    if (ended) {
      v.clip.reset();
      continue;
    }
    if (kept != i) voices_[kept] = std::move(v);
    ++kept;
  }
  voiceCount_ = kept;
}

void AudioMixer::Render(float* out, int frames, float* const* buses) {
  // Commands are taken once per call, so they take effect at the start of the buffer, not between
  // its blocks.
  Drain();
  for (int done = 0; done < frames;) {
    const int n = std::min(kBlockFrames, frames - done);
    RenderBlock(out + done, n, buses, done);
    done += n;
  }
}

void AudioMixer::RenderBlock(float* out, int frames, float* const* buses, int offset) {
  for (auto& bus : scratch_) std::fill(bus.begin(), bus.begin() + frames, 0.0f);
  for (int k = 0; k < voiceCount_; ++k) {
    Voice& v = voices_[k];
    if (!v.clip->ready()) {  // still being rendered: silent until it is there, keeping time
      if (v.fadeLeft >= 0) {
        v.fadeLeft = std::max(0, v.fadeLeft - frames);
        continue;
      }
      const double n = double(v.clip->frames());
      v.position = v.loop ? std::fmod(v.position + double(frames) * v.step, n)
                          : std::min(n, v.position + double(frames) * v.step);
      v.gain = v.target;
      continue;
    }
    const std::vector<float>& s = v.clip->samples;
    const std::size_t n = s.size();
    const double end = double(n);
    const float fadeTotal = std::max(1.0f, kFadeOutSeconds * float(rate_));
    float* dst = scratch_[std::size_t(v.bus)].data();
    double pos = v.position;
    for (int i = 0; i < frames; ++i) {
      if (v.fadeLeft == 0) break;
      const std::size_t at = std::size_t(pos);
      const float frac = float(pos - double(at));
      const float a = s[at];
      // After the last sample a loop blends towards its first one, while a one-shot blends towards
      // silence.
      const float b = at + 1 < n ? s[at + 1] : (v.loop ? s[0] : 0.0f);
      float g = v.gain;
      if (v.fadeLeft > 0) g *= float(v.fadeLeft--) / fadeTotal;
      dst[i] += (a + (b - a) * frac) * g;
      if (v.gain != v.target) {
        v.gain += (v.target - v.gain) * voiceGlide_;
        // The glide covers a fraction of the remaining distance each time, so it is snapped to the
        // target once close.
        if (std::fabs(v.target - v.gain) < 1e-6f) v.gain = v.target;
      }
      pos += v.step;
      if (pos >= end) {
        if (!v.loop) break;
        pos -= end;
      }
    }
    v.position = pos >= end && !v.loop ? end : pos;
  }
  RemoveEnded();
  // Levelled before the bus gain and listener volume, so turning those down does not change how
  // hard the effects are compressed.
  Level(scratch_[std::size_t(AudioBus::kEffects)].data(), frames);
  for (int i = 0; i < frames; ++i) {
    float sum = 0;
    for (int b = 0; b < kAudioBusCount; ++b) {
      float& g = busGain_[std::size_t(b)];
      const float target = busTarget_[std::size_t(b)];
      if (g != target) {
        g += (target - g) * busGlide_;
        if (std::fabs(target - g) < 1e-6f) g = target;
      }
      const float part = scratch_[std::size_t(b)][std::size_t(i)] * g * listener_;
      if (buses) buses[b][offset + i] = part;
      sum += part;
    }
    out[i] = sum;
  }
  Limit(out, frames);
}

void AudioMixer::Level(float* fx, int frames) {
  // Mean square with a quick rise (5 ms) and a slower fall (30 ms): a burst is caught at once
  // and the level does not pump between the hits of a rapid series.
  const float rise = 1.0f - std::exp(-1.0f / (0.005f * float(rate_)));
  const float fall = 1.0f - levelKeep_;
  const float threshold2 = kLevelThreshold * kLevelThreshold;
  for (int i = 0; i < frames; ++i) {
    const float x2 = fx[i] * fx[i];
    levelPower_ += (x2 - levelPower_) * (x2 > levelPower_ ? rise : fall);
    if (levelPower_ < 1e-12f) levelPower_ = 0.0f;  // no denormals in the quiet
    // The 0.5 in the exponent turns the ratio of squares into one of levels. With an RMS of 0.16,
    // twice the threshold, the gain is 0.25^(1/3), about 0.63, giving about 0.10: 6 dB over
    // becomes 2 dB over.
    if (levelPower_ > threshold2) {
      // Above the threshold the level rises only 1/ratio as fast: gain = (t / rms)^(1 - 1/r).
      fx[i] *= std::pow(threshold2 / levelPower_, 0.5f * (1.0f - 1.0f / kLevelRatio));
    }
  }
}

void AudioMixer::Limit(float* out, int frames) {
  const float kneeLow = DbToGain(kKneeLowDb);
  const float width = kKneeHighDb - kKneeLowDb;
  const float centre = 0.5f * (kKneeLowDb + kKneeHighDb);
  const float slope = 1.0f / kRatio;
  const float span = kCeiling - kSaturateFrom;
  for (int i = 0; i < frames; ++i) {
    const float x = out[i];
    const float ax = std::fabs(x);
    limiterPeak_ = ax > limiterPeak_ ? ax : limiterPeak_ * limiterKeep_;
    if (limiterPeak_ < 1e-6f) limiterPeak_ = 0.0f;
    float y = x;
    if (limiterPeak_ > kneeLow) {
      const float level = 20.0f * std::log10(limiterPeak_);
      float shaped;
      if (level < kKneeHighDb) {
        const float over = level - kKneeLowDb;
        // The slope falls smoothly from 1 to 1/kRatio across the knee, so both branches meet: at 0
        // dB this gives 0 - 0.875 * 36 / 12 = -2.625, and the line below gives -3 + 3 / 8 =
        // -2.625.
        shaped = level + (slope - 1.0f) * over * over / (2.0f * width);
      } else {
        shaped = centre + (level - centre) * slope;
      }
      y = x * DbToGain(shaped - level);
    }
    const float ay = std::fabs(y);
    if (ay > kSaturateFrom) {
      // The tanh has slope 1 at zero, so the bend joins the straight part without a corner. An
      // input of 0.98 gives 0.8 + 0.18 * tanh(1), about 0.94.
      const float bent = kSaturateFrom + span * std::tanh((ay - kSaturateFrom) / span);
      y = std::copysign(bent, y);
    }
    out[i] = y;
  }
}

void AudioMixer::Skip(std::int64_t frames) {
  // Done before the check on frames, so that even a Skip of 0 applies the waiting commands.
  Drain();
  if (frames <= 0) return;
  for (int k = 0; k < voiceCount_; ++k) {
    Voice& v = voices_[k];
    if (v.fadeLeft >= 0) {
      // A fading voice ends here however few frames are skipped.
      v.fadeLeft = 0;
      continue;
    }
    const double n = double(v.clip->frames());
    v.position =
        v.loop ? std::fmod(v.position + double(frames) * v.step, n) : std::min(n, v.position + double(frames) * v.step);
    v.gain = v.target;
  }
  RemoveEnded();
  // Nothing is heard during a skip, so the bus glides finish at once, and both followers are
  // cleared lest earlier loudness turn down the next sound.
  busGain_ = busTarget_;
  levelPower_ = 0;
  limiterPeak_ = 0;
}

}  // namespace platform
