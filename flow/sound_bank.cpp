#include "flow/sound_bank.h"

#include <string>
#include <utility>
#include <vector>

#include "core/scene_contract.h"
#include "flow/audio_manager.h"
#include "platform/audio.h"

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
  return Concat({Tone(988.0f, 0.07f, Struck(0.5f, 0.02f), Wave::Square),
                 Tone(1319.0f, 0.25f, Struck(0.45f, 0.18f), Wave::Square)});
}

// Fireball throw: low-passed noise swelling in and out, with a faint falling tone.
AudioClip Whoosh(std::uint32_t seed, float cutoff) {
  return Mix({Noise(0.28f, Swell(0.1f, 0.55f), cutoff, seed), Sweep(700.0f, 250.0f, 0.28f, Swell(0.1f, 0.1f))});
}

// Explosion: a crunchy unfiltered burst over a deep falling rumble.
AudioClip Burst(std::uint32_t seed, float low) {
  return Mix({Noise(0.55f, {0.002f, 0.1f, 0.35f, 0.3f, 0.8f}, 0.0f, seed),
              Sweep(low, low * 0.35f, 0.6f, Struck(0.7f, 0.3f), Wave::Square),
              Noise(0.6f, Struck(0.5f, 0.35f), 600.0f, seed + 100)});
}

// Enemy attack: a short punch, a knock of noise with a falling low tone.
AudioClip Punch(std::uint32_t seed, float pitch) {
  return Mix({Noise(0.1f, Struck(0.6f, 0.05f), 900.0f, seed), Sweep(pitch, pitch * 0.4f, 0.12f, Struck(0.6f, 0.05f))});
}

// The music: a quiet four-bar loop (I-vi-IV-V in C, eighth notes at 120 beats a minute) of
// triangle arpeggios over soft sine bass notes, seamless end to start.
AudioClip MusicLoop() {
  constexpr float kEighth = 0.25f;
  const float chords[4][3] = {{261.6f, 329.6f, 392.0f}, {220.0f, 261.6f, 329.6f},
                              {174.6f, 220.0f, 261.6f}, {196.0f, 246.9f, 293.7f}};
  std::vector<AudioClip> arpeggio, bass;
  for (const auto& chord : chords) {
    for (int i = 0; i < 8; ++i) {
      const int up[8] = {0, 1, 2, 1, 0, 1, 2, 1};
      const float octave = i >= 4 ? 2.0f : 1.0f;
      arpeggio.push_back(Tone(chord[up[i]] * octave, kEighth, Struck(0.16f, 0.12f), Wave::Triangle));
    }
    bass.push_back(Tone(chord[0] * 0.5f, 8 * kEighth, {0.05f, 0.4f, 0.6f, 0.3f, 0.18f}));
  }
  return Mix({Concat(arpeggio), Concat(bass)});
}

std::vector<AudioManager::Clip> Share(std::vector<std::pair<AudioClip, std::string>> clips) {
  std::vector<AudioManager::Clip> out;
  out.reserve(clips.size());
  for (auto& [clip, name] : clips) out.push_back(platform::synth::Share(std::move(clip), std::move(name)));
  return out;
}

// A numbered bank: each cue's clip in its slot; a slot no cue plays holds a quiet tick, so that
// every index holds a valid clip.
template <typename Cue>
class Bank {
 public:
  Bank(std::size_t slots, std::string prefix) : prefix_(std::move(prefix)) {
    for (std::size_t i = 0; i < slots; ++i) slots_.emplace_back(Tick(), prefix_ + ".unused" + std::to_string(i));
  }
  Bank& Put(Cue cue, AudioClip clip, const std::string& name) {
    slots_.at(std::size_t(cue)) = {std::move(clip), prefix_ + "." + name};
    return *this;
  }
  std::vector<AudioManager::Clip> Clips() { return Share(std::move(slots_)); }

 private:
  std::string prefix_;
  std::vector<std::pair<AudioClip, std::string>> slots_;
};

}  // namespace

void FillSoundBanks(AudioManager& audio) {
  audio.acSE01 =
      Bank<Se01Cue>(kSe01Slots, "se01")
          .Put(Se01Cue::kSkip, Sweep(1100.0f, 300.0f, 0.22f, Struck(0.5f, 0.08f), Wave::Triangle), "skip")
          .Put(Se01Cue::kComplete,
               Concat({Tone(523.0f, 0.11f, Struck(0.5f, 0.03f), Wave::Triangle),
                       Tone(659.0f, 0.11f, Struck(0.5f, 0.03f), Wave::Triangle),
                       Tone(784.0f, 0.11f, Struck(0.5f, 0.03f), Wave::Triangle),
                       Tone(1047.0f, 0.5f, Struck(0.6f, 0.35f), Wave::Triangle)}),
               "complete")
          .Put(Se01Cue::kRestart,
               Concat({Tone(440.0f, 0.08f, Struck(0.4f, 0.03f), Wave::Square),
                       Tone(660.0f, 0.14f, Struck(0.4f, 0.08f), Wave::Square)}),
               "restart")
          .Put(Se01Cue::kStandVanish,
               Mix({Noise(0.16f, Struck(0.5f, 0.08f), 3000.0f, 5), Sweep(600.0f, 1600.0f, 0.2f, Struck(0.35f, 0.1f))}),
               "standVanish")
          .Put(Se01Cue::kFormLost, LowThud(), "formLost")
          .Put(Se01Cue::kFormGained, RisingChime(660.0f), "formGained")
          .Clips();
  audio.acSE02 =
      Bank<Se02Cue>(kSe02Slots, "se02")
          .Put(Se02Cue::kPlusGate, Sweep(600.0f, 1250.0f, 0.13f, Struck(0.4f, 0.05f), Wave::Square), "plusGate")
          .Put(Se02Cue::kAssistVanish,
               Mix({Sweep(900.0f, 180.0f, 0.3f, Struck(0.45f, 0.12f), Wave::Triangle),
                    Noise(0.2f, Struck(0.3f, 0.1f), 2500.0f, 7)}),
               "assistVanish")
          .Put(Se02Cue::kCoin, CoinPing(), "coin")
          .Put(Se02Cue::kFuel,
               Concat({Sweep(220.0f, 640.0f, 0.11f, Struck(0.5f, 0.04f)), Sweep(260.0f, 760.0f, 0.13f, Struck(0.5f, 0.06f))}),
               "fuel")
          .Put(Se02Cue::kFormGained, RisingChime(880.0f), "formGained")
          .Put(Se02Cue::kStandHit,
               Mix({Noise(0.06f, Struck(0.55f, 0.03f), 1500.0f, 8), Tone(220.0f, 0.07f, Struck(0.4f, 0.03f), Wave::Square)}),
               "standHit")
          .Put(Se02Cue::kFormDownGate, Sweep(600.0f, 140.0f, 0.38f, Struck(0.4f, 0.15f), Wave::Square), "formDownGate")
          .Clips();
  audio.acAttack = Share({{Punch(11, 320.0f), "attack.0"}, {Punch(12, 280.0f), "attack.1"}, {Punch(13, 360.0f), "attack.2"}});
  audio.acThrow = Share({{Whoosh(21, 1800.0f), "throw.0"}, {Whoosh(22, 2200.0f), "throw.1"}});
  audio.acExplosion = Share({{Burst(31, 120.0f), "explosion.0"}, {Burst(32, 100.0f), "explosion.1"}});
  audio.acMusic = platform::synth::Share(MusicLoop(), "music");
  audio.acClick = platform::synth::Share(Tone(1600.0f, 0.035f, Struck(0.4f, 0.02f), Wave::Square), "click");
}
