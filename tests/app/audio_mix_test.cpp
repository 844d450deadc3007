// The game's own mix, rendered offline in game time over levels of autoplay: the limiter keeps
// every sample under full scale with nothing flat at the top, the music follows the phase, and
// in the boss fight the effects sit under the music.
//
// With BLAZE_MIX_WAV set to a file name the five-level test also writes the whole mix there as a 32-bit float
// WAV (48 kHz, mono) to listen to or to analyse (sox FILE -n stats); BLAZE_MIX_LEVELS sets how
// many levels it plays (5 unless given).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/modes/autoplay_bot.h"
#include "flow/audio_manager.h"
#include "platform/audio.h"
#include "support/game_fixture.h"

namespace {

using platform::AudioBus;

constexpr int kPhases = 5;

// Loudness of one part of the mix by phase.
struct PhaseSums {
  std::array<double, kPhases> squares{};
  std::array<std::int64_t, kPhases> frames{};
  double Rms(MusicPhase p) const {
    const auto i = std::size_t(p);
    return frames[i] ? std::sqrt(squares[i] / double(frames[i])) : 0.0;
  }
};

double Db(double rms) { return 20.0 * std::log10(std::max(rms, 1e-9)); }

void WriteWav(const std::string& path, const std::vector<float>& samples) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = std::uint32_t(samples.size() * sizeof(float));
  out.write("RIFF", 4);
  u32(50 + bytes);
  out.write("WAVEfmt ", 8);
  u32(18);
  u16(3);  // IEEE float
  u16(1);
  u32(platform::Audio::kSampleRate);
  u32(platform::Audio::kSampleRate * 4);
  u16(4);
  u16(32);
  u16(0);
  out.write("fact", 4);  // a float file carries its length in samples
  u32(4);
  u32(std::uint32_t(samples.size()));
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(bytes));
}

class GameMixTest : public GameTest {
 protected:
  // Plays `levels` levels with the bot while capturing the mix.
  // `wav`: the environment's BLAZE_MIX_WAV names a file for the whole mix.
  void PlayAndCapture(int levels, float tapsPerSecond = app::BotOptions{}.tapsPerSecond, bool wav = false) {
    Start();
    app::BotOptions o;
    o.tapsPerSecond = tapsPerSecond;
    bot_ = std::make_unique<app::AutoplayBot>(world(), gs(), o);
    world().input().SetSource(bot_.get());
    AudioManager& am = *gs().audioManager;
    const char* wavPath = wav ? std::getenv("BLAZE_MIX_WAV") : nullptr;
    if (wavPath) all_.reserve(std::size_t(levels) * 80 * platform::Audio::kSampleRate);
    world().audio().SetCapture([&](const float* mix, const float* const* buses, int frames) {
      const auto p = std::size_t(phase_);
      for (int i = 0; i < frames; ++i) {
        const float x = mix[i];
        const float a = std::fabs(x);
        if (a > peak_ + kNear) {
          peak_ = a;
          atPeak_ = 1;
        } else if (a >= peak_ - kNear) {
          ++atPeak_;
        }
        // A run of equal samples high up is a flat top.
        if (a > 0.5f && x == last_) longestFlat_ = std::max(longestFlat_, ++flat_);
        else flat_ = 1;
        last_ = x;
        const float m = buses[int(AudioBus::kMusic)][i], fx = buses[int(AudioBus::kEffects)][i];
        music_.squares[p] += double(m) * m;
        effects_.squares[p] += double(fx) * fx;
        mix_.squares[p] += double(x) * x;
      }
      music_.frames[p] += frames;
      effects_.frames[p] += frames;
      mix_.frames[p] += frames;
      if (wavPath) all_.insert(all_.end(), mix, mix + frames);
    });
    int results = 0;
    bool shown = false;
    for (int frame = 0; frame < 60 * 100 * levels && results < levels; ++frame) {
      world().Step();
      phase_ = am.musicPhase();
      if (const platform::AudioClip* clip = am.musicPlaying()) playedIn_[std::size_t(phase_)].push_back(clip->name);
      const bool panel = gs().completePanel->activeSelf() || gs().failPanel->activeSelf();
      if (panel && !shown) ++results;
      shown = panel;
    }
    // The last panel's sting plays out.
    world().Run(180);
    world().audio().SetCapture({});
    played_ = results;
    if (wavPath) WriteWav(wavPath, all_);
  }

  static constexpr float kNear = 1e-4f;
  std::unique_ptr<app::AutoplayBot> bot_;
  MusicPhase phase_ = MusicPhase::kTitle;
  float peak_ = 0, last_ = 0;
  std::int64_t atPeak_ = 0;
  int flat_ = 1, longestFlat_ = 1;
  int played_ = 0;
  PhaseSums music_, effects_, mix_;
  std::array<std::vector<std::string>, kPhases> playedIn_;
  std::vector<float> all_;
};

int LevelsToPlay() {
  const char* n = std::getenv("BLAZE_MIX_LEVELS");
  return n ? std::max(1, std::atoi(n)) : 5;
}

TEST_F(GameMixTest, FiveLevelsMixUnderFullScaleWithTheMusicByPhaseAndTheFightsEffectsUnderIt) {
  const int levels = LevelsToPlay();
  PlayAndCapture(levels, app::BotOptions{}.tapsPerSecond, true);
  ASSERT_EQ(played_, levels);
  const char* names[kPhases] = {"title", "run", "boss", "win", "fail"};
  for (int p = 0; p < kPhases; ++p) {
    const auto phase = MusicPhase(p);
    std::printf("%-5s %7.1f s  mix %6.1f dB  music %6.1f dB  effects %6.1f dB RMS\n", names[p],
                double(mix_.frames[std::size_t(p)]) / platform::Audio::kSampleRate, Db(mix_.Rms(phase)),
                Db(music_.Rms(phase)), Db(effects_.Rms(phase)));
  }
  std::printf("peak %.4f (%.2f dBFS), %lld samples within %.0e of it, longest flat run above 0.5: %d\n", double(peak_),
              20.0 * std::log10(double(peak_)), static_cast<long long>(atPeak_), double(kNear), longestFlat_);

  // The limiter: under its ceiling, loud enough to be heard, never flat at the top.
  EXPECT_LT(peak_, platform::AudioMixer::kCeiling);
  EXPECT_GT(peak_, 0.2f);
  EXPECT_LE(atPeak_, 4) << "samples pile up at the peak";
  EXPECT_LE(longestFlat_, 2) << "a run of equal samples high up: a flat top";

  // The music follows the phase: its own loop in the title, the run and the fight.
  const std::string loops[3] = {"music.title", "music.run", "music.boss"};
  for (int p = 0; p < 3; ++p) {
    const auto& seen = playedIn_[std::size_t(p)];
    ASSERT_FALSE(seen.empty()) << names[p];
    const auto own = std::count(seen.begin(), seen.end(), loops[p]);
    EXPECT_GT(double(own), 0.9 * double(seen.size())) << names[p] << " plays mostly another piece";
    EXPECT_GT(music_.Rms(MusicPhase(p)), 0.01) << names[p];
  }
  // A result plays its sting.
  const auto& win = playedIn_[std::size_t(MusicPhase::kWin)];
  const auto& fail = playedIn_[std::size_t(MusicPhase::kFail)];
  EXPECT_TRUE(std::count(win.begin(), win.end(), "sting.win") > 0 ||
              std::count(fail.begin(), fail.end(), "sting.fail") > 0);

  // The fight: the throws and hits stay under the music.
  EXPECT_LT(Db(effects_.Rms(MusicPhase::kBoss)), Db(music_.Rms(MusicPhase::kBoss)) - 3.0);
}

TEST_F(GameMixTest, ALostFightEndsTheBossMusicWithTheFailSting) {
  PlayAndCapture(1, 0.0f);  // never a tap in the fight: the boss's jump lands
  ASSERT_EQ(played_, 1);
  std::printf("fail  %7.1f s  mix %6.1f dB  music %6.1f dB  effects %6.1f dB RMS\n",
              double(mix_.frames[std::size_t(MusicPhase::kFail)]) / platform::Audio::kSampleRate,
              Db(mix_.Rms(MusicPhase::kFail)), Db(music_.Rms(MusicPhase::kFail)), Db(effects_.Rms(MusicPhase::kFail)));
  const auto& boss = playedIn_[std::size_t(MusicPhase::kBoss)];
  ASSERT_FALSE(boss.empty());
  EXPECT_EQ(boss.back(), "music.boss");
  const auto& fail = playedIn_[std::size_t(MusicPhase::kFail)];
  EXPECT_GT(std::count(fail.begin(), fail.end(), "sting.fail"), 0);
  EXPECT_EQ(std::count(fail.begin(), fail.end(), "music.boss"), 0) << "the fight's loop outlived the fight";
  EXPECT_TRUE(playedIn_[std::size_t(MusicPhase::kWin)].empty());
  EXPECT_LT(peak_, platform::AudioMixer::kCeiling);
}

}  // namespace
