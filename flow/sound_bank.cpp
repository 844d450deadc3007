#include "flow/sound_bank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/scene_contract.h"
#include "flow/audio_manager.h"
#include "platform/audio.h"
#include "platform/world.h"

namespace {

using platform::AudioClip;
using platform::synth::Concat;
using platform::synth::Envelope;
using platform::synth::Mix;
using platform::synth::Noise;
using platform::synth::Sweep;
using platform::synth::Tone;
using platform::synth::Wave;

// A struck note: fast attack, then a long fall to silence.
Envelope Struck(float peak = 0.6f, float release = 0.1f) { return {0.003f, 0.08f, 0.5f, release, peak}; }
// A swell: the sound fades in over `attack` seconds (whooshes).
Envelope Swell(float attack, float peak = 0.6f) { return {attack, 0.0f, 1.0f, 0.12f, peak}; }

// Short quiet tick for slots no cue uses.
AudioClip Tick() { return Tone(1200.0f, 0.03f, Struck(0.2f, 0.02f)); }

// A form gained: a rising three-note chime over a soft upward glide.
AudioClip RisingChime(float base) {
  AudioClip notes = Concat({Tone(base, 0.09f, Struck(0.5f, 0.04f)), Tone(base * 1.5f, 0.09f, Struck(0.5f, 0.04f)),
                            Tone(base * 2.0f, 0.3f, Struck(0.55f, 0.2f))});
  AudioClip glide = Sweep(base, base * 2.0f, 0.48f, Swell(0.1f, 0.15f), Wave::Triangle);
  return Mix({std::move(notes), std::move(glide)});
}

// A form lost, a "-" gate: a low falling thud with a dull knock on top.
AudioClip LowThud() {
  return Mix({Sweep(150.0f, 45.0f, 0.35f, Struck(0.8f, 0.15f)), Noise(0.08f, Struck(0.4f, 0.04f), 400.0f, 6)});
}

// A coin: two quick bright pings, the second a fourth higher.
AudioClip CoinPing() {
  return Concat({Tone(988.0f, 0.07f, Struck(0.6f, 0.02f), Wave::Triangle),
                 Tone(1319.0f, 0.25f, Struck(0.55f, 0.18f), Wave::Triangle)});
}

// Fireball throw: a short puff of low-passed noise swelling in and out over a falling tone,
// soft enough to repeat several times a second.
AudioClip Whoosh(std::uint32_t seed, float cutoff) {
  return Mix({Noise(0.18f, Swell(0.05f, 0.3f), cutoff, seed), Sweep(650.0f, 220.0f, 0.16f, Swell(0.03f, 0.22f))});
}

// Explosion: a deep falling thump under a burst of darkened noise and a short crackle.
AudioClip Burst(std::uint32_t seed, float low) {
  return Mix({Sweep(low, low * 0.4f, 0.45f, Struck(0.75f, 0.25f)),
              Noise(0.4f, {0.002f, 0.08f, 0.35f, 0.25f, 0.5f}, 2500.0f, seed),
              Noise(0.12f, Struck(0.25f, 0.06f), 6000.0f, seed + 100)});
}

// Enemy attack: a short punch, a knock of noise with a falling low tone.
AudioClip Punch(std::uint32_t seed, float pitch) {
  return Mix({Noise(0.1f, Struck(0.6f, 0.05f), 900.0f, seed), Sweep(pitch, pitch * 0.4f, 0.12f, Struck(0.6f, 0.05f))});
}

// ---- the music -----------------------------------------------------------------------------
//
// Each piece is written as notes on a score and rendered once at start-up into one clip: a loop
// for the title, the run and the boss fight (its tails wrap round to the start, so the loop is
// seamless), and a one-off sting for a win and for a loss. The instruments are small synthesis
// recipes: an FM electric piano and bell, a soft pad, a round or a growling bass, a pluck, and a
// kit of kick, clap, snare and hats made from tones and filtered noise.

constexpr int kMusicRate = 24000;  // enough for these sounds (the mixer resamples), and quick to render
constexpr double kPi2 = 6.283185307179586;

float Midi(int note) { return 440.0f * std::pow(2.0f, float(note - 69) / 12.0f); }

// A sine from a table: the score renders a few million samples at start-up.
class SineTable {
 public:
  SineTable() {
    for (std::size_t i = 0; i <= kSize; ++i) table_[i] = float(std::sin(kPi2 * double(i) / kSize));
  }
  // `phase` in cycles, any value.
  float operator()(double phase) const {
    const double p = (phase - std::floor(phase)) * kSize;
    const auto i = std::size_t(p);
    const float f = float(p - double(i));
    return table_[i] + (table_[i + 1] - table_[i]) * f;
  }

 private:
  static constexpr std::size_t kSize = 4096;
  std::array<float, kSize + 1> table_{};
};

// A score: a buffer of a fixed length that notes are added into. A loop wraps what runs past its
// end round to its start.
class Score {
 public:
  Score(double seconds, double bpm, bool loop)
      : beat_(60.0 / bpm), loop_(loop), out_(std::size_t(std::lround(seconds * kMusicRate)), 0.0f) {}
  double beat() const { return beat_; }
  std::size_t size() const { return out_.size(); }
  // Adds `value` at sample `i` from the start of a note at `start` seconds.
  void Add(double start, std::size_t i, float value) {
    if (start != lastStart_) {  // a note adds its samples one after another from one start
      lastStart_ = start;
      lastBase_ = std::size_t(std::lround(start * kMusicRate));
    }
    std::size_t at = lastBase_ + i;
    if (at >= out_.size()) {
      if (!loop_) return;
      at %= out_.size();
    }
    out_[at] += value;
  }
  std::vector<float>& samples() { return out_; }
  const SineTable& sine() const { return sine_; }

 private:
  double beat_;
  bool loop_;
  double lastStart_ = -1.0;
  std::size_t lastBase_ = 0;
  std::vector<float> out_;
  SineTable sine_;
};

std::size_t Samples(double seconds) { return std::size_t(std::max(0.0, seconds) * kMusicRate); }

// An exponential fall by a constant factor per sample: e^(-t / tau) without an exp per sample.
class Decay {
 public:
  explicit Decay(double tau) : k_(std::exp(-1.0 / (tau * kMusicRate))) {}
  float Next() {
    const float v = float(v_);
    v_ *= k_;
    return v;
  }

 private:
  double v_ = 1.0, k_;
};

// The coefficient of a one-pole low-pass at `hz` (1 - e^-w, closely enough for shaping a tone).
float LowPass(double hz) {
  const double w = kPi2 * hz / kMusicRate;
  return float(w / (1.0 + w));
}

// A linear rise over the first `seconds`.
float Rise(std::size_t i, double seconds) { return std::min(1.0f, float(double(i) / (seconds * kMusicRate))); }

// FM electric piano: a sine modulated by its own frequency, the brightness falling faster than
// the loudness; a faint tine three times up on the attack.
void Piano(Score& s, double t, double length, int note, float velocity) {
  const double f = Midi(note) / kMusicRate;
  const std::size_t n = Samples(length + 0.4), held = Samples(length);
  Decay amp(0.9), index(0.25), tine(0.05), release(0.08);
  const SineTable& sine = s.sine();
  for (std::size_t i = 0; i < n; ++i) {
    const double p = f * double(i);
    const float r = i < held ? 1.0f : release.Next();
    const float a = amp.Next() * Rise(i, 0.004) * r;
    const float mod = index.Next() * 0.3f * sine(p);
    s.Add(t, i, velocity * a * (sine(p + mod) + 0.12f * tine.Next() * sine(3.0 * p)));
  }
}

// FM bell: an inharmonic modulator (3.5 times the note) and a long ring.
void Bell(Score& s, double t, int note, float velocity, double ring = 1.6) {
  const double f = Midi(note) / kMusicRate;
  const std::size_t n = Samples(ring * 2.5);
  Decay amp(ring), index(ring * 0.4);
  const SineTable& sine = s.sine();
  for (std::size_t i = 0; i < n; ++i) {
    const double p = f * double(i);
    const float mod = 0.45f * index.Next() * sine(3.5 * p);
    s.Add(t, i, velocity * amp.Next() * Rise(i, 0.002) * sine(p + mod));
  }
}

// Pad: two slightly detuned triangles, low-passed, fading in and out slowly.
void Pad(Score& s, double t, double length, int note, float velocity) {
  const double f = Midi(note) / kMusicRate;
  const double attack = std::min(0.4, length * 0.3), releaseTime = 0.5;
  const std::size_t n = Samples(length + releaseTime), held = Samples(length);
  const double detune[2] = {1.0, 1.005};
  double phase[2] = {0.0, 0.31};
  float low = 0;
  const float alpha = LowPass(1800.0);
  for (std::size_t i = 0; i < n; ++i) {
    float env = Rise(i, attack);
    if (i > held) env *= std::max(0.0f, 1.0f - float(double(i - held) / (releaseTime * kMusicRate)));
    float v = 0;
    for (int k = 0; k < 2; ++k) {
      phase[k] += f * detune[k];
      if (phase[k] >= 1.0) phase[k] -= 1.0;
      v += float(1.0 - 4.0 * std::abs(phase[k] - 0.5));
    }
    low += alpha * (0.5f * v - low);
    s.Add(t, i, velocity * env * low);
  }
}

// Round bass: a sine with a touch of its octave and a soft knock of FM at the start.
void Bass(Score& s, double t, double length, int note, float velocity) {
  const double f = Midi(note) / kMusicRate;
  const std::size_t n = Samples(length + 0.05), held = Samples(length);
  Decay amp(0.6), knock(0.03);
  const SineTable& sine = s.sine();
  for (std::size_t i = 0; i < n; ++i) {
    const double p = f * double(i);
    float env = Rise(i, 0.005) * amp.Next();
    if (i > held) env *= std::max(0.0f, 1.0f - float(double(i - held) / (0.05 * kMusicRate)));
    const float mod = 0.24f * knock.Next() * sine(2.0 * p);
    s.Add(t, i, velocity * env * (sine(p + mod) + 0.25f * sine(2.0 * p)));
  }
}

// Growling bass of the boss fight: a saw through two low-pass poles whose cutoff snaps shut.
void Growl(Score& s, double t, double length, int note, float velocity) {
  const double f = Midi(note) / kMusicRate;
  const std::size_t n = Samples(length + 0.03), held = Samples(length);
  double phase = 0;
  float y1 = 0, y2 = 0;
  Decay open(0.06);
  for (std::size_t i = 0; i < n; ++i) {
    float env = Rise(i, 0.003);
    if (i > held) env *= std::max(0.0f, 1.0f - float(double(i - held) / (0.03 * kMusicRate)));
    phase += f;
    phase -= std::floor(phase);
    const float saw = float(2.0 * phase - 1.0);
    const float a = LowPass(180.0 + 1400.0 * open.Next());
    y1 += a * (saw - y1);
    y2 += a * (y1 - y2);
    s.Add(t, i, velocity * env * y2);
  }
}

// Pluck: a triangle with a little square whose brightness falls quickly, for arpeggios and
// the hooks.
void Pluck(Score& s, double t, double length, int note, float velocity) {
  const double f = Midi(note) / kMusicRate;
  const std::size_t n = Samples(length + 0.25), held = Samples(length);
  double phase = 0;
  float low = 0;
  Decay amp(0.35), open(0.08), release(0.06);
  for (std::size_t i = 0; i < n; ++i) {
    float env = Rise(i, 0.002) * amp.Next();
    if (i > held) env *= release.Next();
    phase += f;
    phase -= std::floor(phase);
    const float square = phase < 0.5 ? 1.0f : -1.0f;
    const float tri = float(1.0 - 4.0 * std::abs(phase - 0.5));
    low += LowPass(900.0 + 5000.0 * open.Next()) * (0.35f * square + 0.65f * tri - low);
    s.Add(t, i, velocity * env * low);
  }
}

// Brass stab: two detuned saws opening and closing a low-pass.
void Stab(Score& s, double t, double length, int note, float velocity) {
  const double f = Midi(note) / kMusicRate;
  const std::size_t n = Samples(length + 0.08), held = Samples(length);
  double p1 = 0, p2 = 0.5;
  float low = 0;
  Decay close(0.18);
  for (std::size_t i = 0; i < n; ++i) {
    float env = Rise(i, 0.01);
    if (i > held) env *= std::max(0.0f, 1.0f - float(double(i - held) / (0.08 * kMusicRate)));
    p1 += f;
    p2 += f * 1.006;
    p1 -= std::floor(p1);
    p2 -= std::floor(p2);
    low += LowPass(700.0 + 2200.0 * Rise(i, 0.03) * close.Next()) * (float(p1 + p2 - 1.0) - low);
    s.Add(t, i, velocity * env * low);
  }
}

// Drums.
void Kick(Score& s, double t, float velocity) {
  const std::size_t n = Samples(0.35);
  double phase = 0;
  Decay pitch(0.035), amp(0.13);
  const SineTable& sine = s.sine();
  for (std::size_t i = 0; i < n; ++i) {
    phase += (48.0 + 110.0 * pitch.Next()) / kMusicRate;
    s.Add(t, i, velocity * amp.Next() * Rise(i, 0.001) * sine(phase));
  }
}

// Noise shaped by a band: the difference of two one-pole low-passes.
void NoiseHit(Score& s, double t, double decay, float lowHz, float highHz, float velocity, std::uint32_t seed) {
  const std::size_t n = Samples(decay * 6.0);
  const float aHigh = LowPass(highHz), aLow = LowPass(lowHz);
  float h = 0, l = 0;
  std::uint32_t r = seed * 2654435761u + 1u;
  Decay amp(decay);
  for (std::size_t i = 0; i < n; ++i) {
    r ^= r << 13;
    r ^= r >> 17;
    r ^= r << 5;
    const float white = float(double(r) / 2147483647.5 - 1.0);
    h += aHigh * (white - h);
    l += aLow * (white - l);
    s.Add(t, i, velocity * amp.Next() * Rise(i, 0.001) * (h - l));
  }
}

void Clap(Score& s, double t, float velocity, std::uint32_t seed) {
  // Three quick bursts and a tail, as hands that do not meet at once.
  for (std::uint32_t k = 0; k < 3; ++k) NoiseHit(s, t + 0.009 * k, 0.006, 900.0f, 5000.0f, velocity * 0.8f, seed + k);
  NoiseHit(s, t + 0.027, 0.07, 900.0f, 4500.0f, velocity, seed + 7);
}

void Snare(Score& s, double t, float velocity, std::uint32_t seed) {
  NoiseHit(s, t, 0.06, 700.0f, 7000.0f, velocity, seed);
  const std::size_t n = Samples(0.1);
  Decay amp(0.03);
  for (std::size_t i = 0; i < n; ++i)
    s.Add(t, i, velocity * 0.5f * amp.Next() * s.sine()(190.0 * double(i) / kMusicRate));
}

void Hat(Score& s, double t, float velocity, std::uint32_t seed, double decay = 0.025) {
  NoiseHit(s, t, decay, 6000.0f, 14000.0f, velocity, seed);
}

void Tom(Score& s, double t, float pitch, float velocity) {
  const std::size_t n = Samples(0.4);
  double phase = 0;
  Decay bend(0.04), amp(0.15);
  for (std::size_t i = 0; i < n; ++i) {
    phase += pitch * (1.0 + 0.5 * bend.Next()) / kMusicRate;
    s.Add(t, i, velocity * amp.Next() * s.sine()(phase));
  }
}

// A feedback echo over part of the score (the lead): four repeats `delay` seconds apart, each
// `feedback` times the last, mixed in at `wet`; wrapped like the notes for a loop.
void Echo(std::vector<float>& lead, double delay, float feedback, float wet, bool loop) {
  const std::size_t d = Samples(delay), n = lead.size();
  if (d == 0 || d >= n) return;
  std::vector<float> out(lead);
  std::vector<float> tap(lead);
  for (int k = 1; k <= 4; ++k) {
    std::vector<float> next(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t to = i + d;
      if (to < n) next[to] += tap[i] * feedback;
      else if (loop) next[to % n] += tap[i] * feedback;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] += next[i] * wet;
    tap.swap(next);
  }
  lead.swap(out);
}

// Scales a rendered piece to `peak` and turns it into a clip.
AudioClip Finish(std::vector<float> samples, float peak) {
  float top = 0;
  for (float v : samples) top = std::max(top, std::fabs(v));
  if (top > 0)
    for (float& v : samples) v *= peak / top;
  AudioClip c;
  c.sampleRate = kMusicRate;
  c.samples = std::move(samples);
  return c;
}

// Adds a second score (the lead with its echo) into the first.
void Merge(Score& into, Score& part, float gain) {
  auto& a = into.samples();
  const auto& b = part.samples();
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) a[i] += b[i] * gain;
}

// Repeats a loop of backing (whose tails have wrapped round) over the whole of `into`.
void Tile(Score& into, Score& backing) {
  auto& a = into.samples();
  const auto& b = backing.samples();
  for (std::size_t i = 0; i < a.size(); ++i) a[i] += b[i % b.size()];
}

struct Chord {
  int root;                  // bass note
  std::array<int, 4> tones;  // for pad and piano, low to high
};

// Title: calm, 90 beats a minute, four bars of Fmaj7 - G6 - Em7 - Am7 (in C). Pad and electric
// piano with a slow bell tune over them, a soft bass and a quiet shaker.
AudioClip TitleMusic() {
  constexpr double bpm = 90;
  const double beat = 60.0 / bpm;
  Score s(16 * beat, bpm, true), lead(16 * beat, bpm, true);
  const Chord chords[4] = {
      {41, {57, 60, 64, 65}}, {43, {55, 59, 62, 64}}, {40, {55, 59, 62, 64}}, {45, {57, 60, 64, 67}}};
  for (int bar = 0; bar < 4; ++bar) {
    const double t0 = bar * 4 * beat;
    const Chord& c = chords[bar];
    for (int tone : c.tones) Pad(s, t0, 4 * beat - 0.1, tone, 0.05f);
    Bass(s, t0, 2.5 * beat, c.root, 0.32f);
    Bass(s, t0 + 3 * beat, 0.9 * beat, c.root + 7, 0.18f);
    // Broken chord, eighths: low, high, middle, high...
    const int order[8] = {0, 2, 1, 3, 0, 2, 3, 1};
    for (int e = 0; e < 8; ++e)
      Piano(s, t0 + e * 0.5 * beat, 0.45 * beat, c.tones[std::size_t(order[e])], e % 2 ? 0.07f : 0.1f);
    for (int e = 0; e < 8; ++e)
      Hat(s, t0 + e * 0.5 * beat, e % 2 ? 0.025f : 0.012f, std::uint32_t(900 + bar * 8 + e), 0.02);
  }
  // The tune: (beat, note, ring).
  const struct {
    double at;
    int note;
  } tune[] = {{0, 76}, {1.5, 74}, {2, 72},  {4, 74},  {5.5, 72}, {6, 67},
              {8, 71}, {9.5, 72}, {10, 74}, {12, 76}, {13, 79},  {14, 76}};
  for (const auto& n : tune) Bell(lead, n.at * beat, n.note, 0.14f, 1.2);
  Echo(lead.samples(), 0.75 * beat, 0.35f, 0.5f, true);
  Merge(s, lead, 1.0f);
  return Finish(std::move(s.samples()), 0.7f);
}

// Run: bright, 124 beats a minute, eight bars of C - G - Am - F twice: four on the floor, claps,
// off-beat hats, a bouncing bass, piano stabs on the off-beats, an arpeggio, and in the second
// half a hook with an echo.
AudioClip RunMusic() {
  constexpr double bpm = 124;
  const double beat = 60.0 / bpm;
  // The backing repeats every four bars: it is rendered once and laid down twice.
  Score s(32 * beat, bpm, true), backing(16 * beat, bpm, true), lead(32 * beat, bpm, true);
  const Chord chords[4] = {
      {36, {60, 64, 67, 72}}, {43, {59, 62, 67, 71}}, {45, {60, 64, 69, 72}}, {41, {60, 65, 69, 72}}};
  for (int bar = 0; bar < 4; ++bar) {
    const double t0 = bar * 4 * beat;
    const Chord& c = chords[bar];
    for (int b = 0; b < 4; ++b) {
      Kick(backing, t0 + b * beat, 0.4f);
      Hat(backing, t0 + (b + 0.5) * beat, 0.16f, std::uint32_t(bar * 16 + b), 0.045);
      Hat(backing, t0 + (b + 0.25) * beat, 0.035f, std::uint32_t(500 + bar * 16 + b));
      Hat(backing, t0 + (b + 0.75) * beat, 0.035f, std::uint32_t(700 + bar * 16 + b));
      if (b % 2 == 1) Clap(backing, t0 + b * beat, 0.26f, std::uint32_t(300 + bar * 4 + b));
      // Piano chord on the off-beat.
      for (std::size_t k = 1; k < 4; ++k) Piano(backing, t0 + (b + 0.5) * beat, 0.3 * beat, c.tones[k], 0.075f);
    }
    // Bass: root, octave up, root, root... in eighths, pushing into the next bar.
    const int bounce[8] = {0, 12, 0, 0, 12, 0, 7, 12};
    for (int e = 0; e < 8; ++e)
      Bass(backing, t0 + e * 0.5 * beat, 0.42 * beat, c.root + bounce[e], e % 2 ? 0.15f : 0.22f);
    for (int tone : c.tones) Pad(backing, t0, 4 * beat - 0.05, tone - 12, 0.02f);
    // Sixteenth arpeggio in the first half, up and down the chord.
    const int up[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int k = 0; k < 16; ++k)
      Pluck(lead, t0 + k * 0.25 * beat, 0.2 * beat, c.tones[std::size_t(up[k % 8])] + 12, k % 4 == 0 ? 0.13f : 0.09f);
  }
  Tile(s, backing);
  // The hook, in eighths of bars 5 to 8 (0: rest, a note held over its rests).
  const int hook[4][8] = {{76, 0, 79, 0, 81, 79, 76, 0},
                          {74, 0, 79, 0, 83, 81, 79, 0},
                          {72, 0, 76, 0, 81, 79, 76, 74},
                          {72, 0, 69, 0, 72, 0, 74, 0}};
  for (int bar = 0; bar < 4; ++bar) {
    const double t0 = (4 + bar) * 4 * beat;
    for (int e = 0; e < 8; ++e) {
      if (!hook[bar][e]) continue;
      int len = 1;
      while (e + len < 8 && !hook[bar][e + len]) ++len;
      Pluck(lead, t0 + e * 0.5 * beat, len * 0.5 * beat * 0.85, hook[bar][e], 0.26f);
    }
  }
  Echo(lead.samples(), 0.75 * beat, 0.3f, 0.45f, true);
  Merge(s, lead, 1.0f);
  return Finish(std::move(s.samples()), 0.75f);
}

// Boss: tense, 140 beats a minute, eight bars of Am - F - G - E in A minor: a driving sixteenth
// growl bass, kick and snare, brass stabs on the pushes, sixteenth hats, a tom fill, and a
// minor-key line over the second half.
AudioClip BossMusic() {
  constexpr double bpm = 140;
  const double beat = 60.0 / bpm;
  // The backing repeats every four bars: it is rendered once and laid down twice.
  Score s(32 * beat, bpm, true), backing(16 * beat, bpm, true), lead(32 * beat, bpm, true);
  const Chord chords[4] = {
      {33, {57, 60, 64, 69}}, {29, {57, 60, 65, 69}}, {31, {55, 59, 62, 67}}, {28, {56, 59, 64, 68}}};
  for (int bar = 0; bar < 4; ++bar) {
    const double t0 = bar * 4 * beat;
    const Chord& c = chords[bar];
    for (int k = 0; k < 16; ++k) {
      const int octave = (k % 4 == 2) ? 12 : 0;
      Growl(backing, t0 + k * 0.25 * beat, 0.2 * beat, c.root + 12 + octave, k % 4 == 0 ? 0.24f : 0.17f);
      Hat(backing, t0 + k * 0.25 * beat, k % 2 ? 0.03f : 0.06f, std::uint32_t(1200 + bar * 16 + k), 0.02);
    }
    Kick(backing, t0, 0.45f);
    Kick(backing, t0 + 1.5 * beat, 0.35f);
    Kick(backing, t0 + 2 * beat, 0.45f);
    Snare(backing, t0 + beat, 0.3f, std::uint32_t(1500 + bar * 2));
    if (bar == 3) {
      // A fill of toms into the next phrase.
      Tom(backing, t0 + 3 * beat, 180.0f, 0.35f);
      Tom(backing, t0 + 3.25 * beat, 150.0f, 0.35f);
      Tom(backing, t0 + 3.5 * beat, 120.0f, 0.38f);
      Tom(backing, t0 + 3.75 * beat, 95.0f, 0.4f);
    } else {
      Snare(backing, t0 + 3 * beat, 0.3f, std::uint32_t(1600 + bar * 2));
    }
    // Stabs on the one and the push before three.
    for (double at : {0.0, 1.5})
      for (std::size_t k = 1; k < 4; ++k) Stab(backing, t0 + at * beat, 0.35 * beat, c.tones[k], 0.12f);
    for (std::size_t k = 0; k < 3; ++k) Pad(backing, t0, 4 * beat - 0.05, c.tones[k] - 12, 0.015f);
    // Over the first half, a restless sixteenth figure high on the chord.
    const std::size_t figure[8] = {3, 2, 1, 2, 3, 2, 1, 0};
    for (int k = 0; k < 16; ++k)
      Pluck(lead, t0 + k * 0.25 * beat, 0.18 * beat, c.tones[figure[k % 8]] + 12, k % 4 == 0 ? 0.11f : 0.07f);
  }
  Tile(s, backing);
  const struct {
    double at;
    int note;
    double len;
  } line[] = {{16, 69, 1.5},   {17.5, 72, 0.5}, {18, 76, 1.0}, {19, 74, 1.0}, {20, 72, 1.5},
              {21.5, 69, 0.5}, {22, 72, 1.0},   {23, 74, 1.0}, {24, 71, 1.5}, {25.5, 74, 0.5},
              {26, 79, 1.0},   {27, 77, 1.0},   {28, 76, 2.0}, {30, 80, 1.0}, {31, 83, 1.0}};
  for (const auto& n : line) Pluck(lead, n.at * beat, n.len * beat * 0.9, n.note, 0.17f);
  Echo(lead.samples(), 0.5 * beat, 0.25f, 0.4f, true);
  Merge(s, lead, 1.0f);
  return Finish(std::move(s.samples()), 0.78f);
}

// The win: a quick run up the C major chord into a ringing chord with a kick and a splash.
AudioClip WinSting() {
  constexpr double bpm = 150;
  const double beat = 60.0 / bpm;
  Score s(3.2, bpm, false);
  const int run[6] = {67, 72, 76, 79, 84, 88};
  for (int k = 0; k < 6; ++k) Pluck(s, k * 0.25 * beat, 0.22 * beat, run[k], 0.22f);
  const double hit = 1.5 * beat;
  Kick(s, hit, 0.6f);
  NoiseHit(s, hit, 0.35, 3000.0f, 12000.0f, 0.16f, 77);
  for (int tone : {48, 55, 60, 64, 67, 72}) Piano(s, hit, 1.6, tone, 0.09f);
  for (int tone : {60, 64, 67}) Pad(s, hit, 1.4, tone, 0.06f);
  for (int tone : {84, 88, 91}) Bell(s, hit + 0.02, tone, 0.06f, 0.9);
  Bass(s, hit, 1.5, 36, 0.35f);
  return Finish(std::move(s.samples()), 0.8f);
}

// The loss: a slow fall of four piano notes over a fading A minor pad, ending low.
AudioClip FailSting() {
  constexpr double bpm = 100;
  const double beat = 60.0 / bpm;
  Score s(3.0, bpm, false);
  const int fall[4] = {67, 66, 65, 64};
  for (int k = 0; k < 4; ++k) Piano(s, k * 0.5 * beat, k == 3 ? 1.4 : 0.45 * beat, fall[k], 0.14f);
  for (int tone : {57, 60, 64}) Pad(s, 0.0, 2.0, tone - 12, 0.05f);
  Bass(s, 1.5 * beat, 1.3, 33, 0.3f);
  for (int tone : {57, 60, 64}) Piano(s, 1.5 * beat, 1.3, tone, 0.05f);
  return Finish(std::move(s.samples()), 0.7f);
}

// A piece of music made only where it can be heard (Audio::RenderLater): its length, that of its
// score (`seconds` as the piece's own function gives it), is known at once, so that play goes by
// it whether or not the samples are there.
AudioManager::Clip Later(platform::Audio& audio, std::string name, double seconds, AudioClip (*make)()) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = kMusicRate;
  clip->laterFrames = std::size_t(std::lround(seconds * kMusicRate));
  audio.RenderLater(clip, [make] { return make().samples; });
  return clip;
}

// A clip made soon (Audio::MakeSoon): at once in a silent world, after the first frame where
// it can be heard.
using Maker = std::function<AudioClip()>;
AudioManager::Clip Soon(platform::Audio& audio, Maker make, std::string name) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  audio.MakeSoon(clip, std::move(make));
  return clip;
}

std::vector<AudioManager::Clip> Share(platform::Audio& audio, std::vector<std::pair<Maker, std::string>> clips) {
  std::vector<AudioManager::Clip> out;
  out.reserve(clips.size());
  for (auto& [make, name] : clips) out.push_back(Soon(audio, std::move(make), std::move(name)));
  return out;
}

// A numbered bank: each cue's clip in its slot; a slot no cue plays holds a quiet tick, so that
// every index holds a valid clip.
template <typename Cue>
class Bank {
 public:
  Bank(std::size_t slots, std::string prefix) : prefix_(std::move(prefix)) {
    for (std::size_t i = 0; i < slots; ++i) slots_.emplace_back(Tick, prefix_ + ".unused" + std::to_string(i));
  }
  Bank& Put(Cue cue, Maker make, const std::string& name) {
    slots_.at(std::size_t(cue)) = {std::move(make), prefix_ + "." + name};
    return *this;
  }
  std::vector<AudioManager::Clip> Clips(platform::Audio& audio) { return Share(audio, std::move(slots_)); }

 private:
  std::string prefix_;
  std::vector<std::pair<Maker, std::string>> slots_;
};

}  // namespace

void FillSoundBanks(AudioManager& audio) {
  platform::Audio& out = audio.world().audio();
  audio.acSE01 =
      Bank<Se01Cue>(kSe01Slots, "se01")
          .Put(
              Se01Cue::kSkip, [] { return Sweep(1100.0f, 300.0f, 0.22f, Struck(0.5f, 0.08f), Wave::Triangle); }, "skip")
          .Put(
              Se01Cue::kComplete,
              [] {
                return Concat({Tone(523.0f, 0.11f, Struck(0.5f, 0.03f), Wave::Triangle),
                               Tone(659.0f, 0.11f, Struck(0.5f, 0.03f), Wave::Triangle),
                               Tone(784.0f, 0.11f, Struck(0.5f, 0.03f), Wave::Triangle),
                               Tone(1047.0f, 0.5f, Struck(0.6f, 0.35f), Wave::Triangle)});
              },
              "complete")
          .Put(
              Se01Cue::kRestart,
              [] {
                return Concat({Tone(440.0f, 0.08f, Struck(0.4f, 0.03f), Wave::Square),
                               Tone(660.0f, 0.14f, Struck(0.4f, 0.08f), Wave::Square)});
              },
              "restart")
          .Put(
              Se01Cue::kStandVanish,
              [] {
                return Mix(
                    {Noise(0.16f, Struck(0.5f, 0.08f), 3000.0f, 5), Sweep(600.0f, 1600.0f, 0.2f, Struck(0.35f, 0.1f))});
              },
              "standVanish")
          .Put(Se01Cue::kFormLost, LowThud, "formLost")
          .Put(
              Se01Cue::kFormGained, [] { return RisingChime(660.0f); }, "formGained")
          .Clips(out);
  audio.acSE02 = Bank<Se02Cue>(kSe02Slots, "se02")
                     .Put(
                         Se02Cue::kPlusGate,
                         [] { return Sweep(600.0f, 1250.0f, 0.13f, Struck(0.5f, 0.05f), Wave::Triangle); }, "plusGate")
                     .Put(
                         Se02Cue::kAssistVanish,
                         [] {
                           return Mix({Sweep(900.0f, 180.0f, 0.3f, Struck(0.45f, 0.12f), Wave::Triangle),
                                       Noise(0.2f, Struck(0.3f, 0.1f), 2500.0f, 7)});
                         },
                         "assistVanish")
                     .Put(Se02Cue::kCoin, CoinPing, "coin")
                     .Put(
                         Se02Cue::kFuel,
                         [] {
                           return Concat({Sweep(220.0f, 640.0f, 0.11f, Struck(0.5f, 0.04f)),
                                          Sweep(260.0f, 760.0f, 0.13f, Struck(0.5f, 0.06f))});
                         },
                         "fuel")
                     .Put(
                         Se02Cue::kFormGained, [] { return RisingChime(880.0f); }, "formGained")
                     .Put(
                         Se02Cue::kStandHit,
                         [] {
                           return Mix({Noise(0.06f, Struck(0.55f, 0.03f), 1500.0f, 8),
                                       Tone(220.0f, 0.07f, Struck(0.4f, 0.03f), Wave::Square)});
                         },
                         "standHit")
                     .Put(
                         Se02Cue::kFormDownGate,
                         [] { return Sweep(600.0f, 140.0f, 0.38f, Struck(0.4f, 0.15f), Wave::Square); }, "formDownGate")
                     .Clips(out);
  audio.acAttack = Share(out, {{[] { return Punch(11, 320.0f); }, "attack.0"},
                               {[] { return Punch(12, 280.0f); }, "attack.1"},
                               {[] { return Punch(13, 360.0f); }, "attack.2"}});
  audio.acThrow =
      Share(out, {{[] { return Whoosh(21, 700.0f); }, "throw.0"}, {[] { return Whoosh(22, 850.0f); }, "throw.1"}});
  audio.acExplosion = Share(
      out, {{[] { return Burst(31, 120.0f); }, "explosion.0"}, {[] { return Burst(32, 100.0f); }, "explosion.1"}});
  // The lengths as each piece's score has it (beats times 60 / bpm).
  audio.acMusic = {Later(out, "music.title", 16 * (60.0 / 90), TitleMusic),
                   Later(out, "music.run", 32 * (60.0 / 124), RunMusic),
                   Later(out, "music.boss", 32 * (60.0 / 140), BossMusic)};
  audio.acWin = Later(out, "sting.win", 3.2, WinSting);
  audio.acFail = Later(out, "sting.fail", 3.0, FailSting);
  audio.acClick = Soon(
      out, [] { return Tone(1600.0f, 0.035f, Struck(0.4f, 0.02f), Wave::Square); }, "click");
}
