#include "platform/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include <unistd.h>

#include "support/world_fixture.h"

using namespace platform;

namespace {

// A clip holding one constant value: mixed samples then show the gains exactly.
std::shared_ptr<const AudioClip> Flat(float value, float seconds, int rate = Audio::kSampleRate) {
  AudioClip c;
  c.sampleRate = rate;
  c.samples.assign(std::size_t(std::lround(seconds * rate)), value);
  return synth::Share(std::move(c), "flat");
}

class AudioTest : public WorldTest {
 protected:
  // On the controls' bus, which has no leveller: the mixed samples show the gains exactly.
  AudioSource& NewSource(std::shared_ptr<const AudioClip> clip = nullptr) {
    auto& s = scene().CreateObject("source").AddComponent<AudioSource>();
    s.clip = std::move(clip);
    s.bus = AudioBus::kControls;
    return s;
  }
  Audio& audio() { return world.audio(); }
  float MixOne() {
    float out = 0;
    audio().Mix(&out, 1);
    return out;
  }
};

TEST_F(AudioTest, IsPlayingEndsWhenTheClipLengthHasPassed) {
  struct Case {
    int rate;
    float seconds;
    float dt;
    int framesToEnd;
  };
  // The resampled clip (24 kHz) lasts as long in time; a 1/30 s frame ends a 0.5 s clip at 15.
  for (Case c :
       {Case{48000, 0.5f, 1.0f / 60, 30}, Case{24000, 0.5f, 1.0f / 60, 30}, Case{48000, 0.5f, 1.0f / 30, 15}}) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " dt " << c.dt);
    World w;
    auto& src = w.scene().CreateObject("s").AddComponent<AudioSource>();
    src.clip = Flat(0.1f, c.seconds, c.rate);
    w.Load();
    EXPECT_FALSE(src.IsPlaying()) << "a source does not play on its own";
    src.Play();
    w.Run(c.framesToEnd - 1, c.dt);
    EXPECT_TRUE(src.IsPlaying());
    w.Step(c.dt);
    EXPECT_FALSE(src.IsPlaying());
  }
}

TEST_F(AudioTest, SilentMixerAdvancesExactlyByTheFrameTime) {
  // Whole samples per frame would lose 2/3 sample per frame at 0.013 s; the total must not drift.
  for (float dt : {1.0f / 60, 1.0f / 30, 0.013f}) {
    World w;
    w.Run(1000, dt);
    const double expected = 1000.0 * double(dt) * Audio::kSampleRate;
    EXPECT_NEAR(double(w.audio().framesMixed()), expected, 1.0) << "dt " << dt;
    EXPECT_FALSE(w.audio().deviceOpen());
  }
}

TEST_F(AudioTest, PlayRestartsFromTheBeginningAndStopEndsEverything) {
  auto& src = NewSource(Flat(0.1f, 0.5f));
  world.Load();
  src.Play();
  world.Run(15);  // 0.25 s in
  src.Play();     // from the start again: 0.5 s more
  world.Run(29);
  EXPECT_TRUE(src.IsPlaying());
  EXPECT_EQ(audio().activeVoices(), 1) << "Play replaces what the source played";
  src.PlayOneShot(Flat(0.2f, 2.0f));
  src.Stop();
  EXPECT_FALSE(src.IsPlaying());
  // A stopped sound fades out over a few milliseconds (no click), then nothing sounds.
  std::vector<float> tail(480);
  audio().Mix(tail.data(), int(tail.size()));
  EXPECT_EQ(tail.back(), 0.0f);
  EXPECT_EQ(audio().activeVoices(), 0);
}

TEST_F(AudioTest, PlayOneShotSoundsOverAPlayingClip) {
  auto& src = NewSource(Flat(0.25f, 0.5f));
  world.Load();
  src.Play();
  src.PlayOneShot(Flat(0.5f, 1.0f), 0.5f);  // 0.5 × 0.5 on top of 0.25
  EXPECT_FLOAT_EQ(MixOne(), 0.5f);
  world.Run(30);  // the first clip has ended, the one-shot still sounds
  EXPECT_TRUE(src.IsPlaying());
  EXPECT_FLOAT_EQ(MixOne(), 0.25f);
  world.Run(30);
  EXPECT_FALSE(src.IsPlaying());
}

TEST_F(AudioTest, ListenerAndSourceVolumesScaleTheMixedSamples) {
  auto& a = NewSource(Flat(0.2f, 1.0f));
  auto& b = NewSource(Flat(0.2f, 1.0f));
  a.volume = 0.5f;
  world.Load();
  a.Play();
  b.Play();
  EXPECT_FLOAT_EQ(MixOne(), 0.3f);
  audio().SetListenerVolume(0.0f);
  float buf[256];
  audio().Mix(buf, 256);
  for (float s : buf) ASSERT_EQ(s, 0.0f) << "listener volume 0 silences every source";
  EXPECT_TRUE(a.IsPlaying()) << "muted sounds keep their time";
  audio().SetListenerVolume(1.0f);
  b.volume = 5.0f;  // 0.1 + 1.0 is limited under full scale; the change glides in
  std::vector<float> loud(2400);
  audio().Mix(loud.data(), int(loud.size()));
  EXPECT_LT(loud.back(), AudioMixer::kCeiling);
  EXPECT_GT(loud.back(), 0.6f);
  audio().SetListenerVolume(7.0f);
  EXPECT_EQ(audio().listenerVolume(), 1.0f);
}

TEST_F(AudioTest, BusGainsScaleTheirOwnSourcesOnly) {
  auto& fx = NewSource(Flat(0.05f, 1.0f));
  fx.bus = AudioBus::kEffects;
  auto& music = NewSource(Flat(0.1f, 1.0f));
  music.bus = AudioBus::kMusic;
  world.Load();
  fx.Play();
  music.Play();
  audio().SetBusGain(AudioBus::kEffects, 0.5f);
  std::vector<float> out(Audio::kSampleRate / 2);
  audio().Mix(out.data(), int(out.size()));
  // After the glide: effects at half, music untouched (both under the leveller and the knee).
  EXPECT_NEAR(out.back(), 0.05f * 0.5f + 0.1f, 1e-4f);
}

TEST_F(AudioTest, TheLimiterKeepsEverySampleUnderFullScaleWithNoFlatTopAndLetsQuietSoundThrough) {
  // Twelve loud voices at once, as a burst of explosions gives (at no common period, so that
  // the sum does not repeat its own peak), then one quiet voice alone.
  std::vector<AudioSource*> loud;
  for (int i = 0; i < 12; ++i)
    loud.push_back(
        &NewSource(synth::Share(synth::Tone(220.0f * std::pow(1.0373f, float(i)) + 0.37f * float(i), 0.5f), "tone")));
  auto& quiet = NewSource(Flat(0.25f, 2.0f));
  world.Load();
  for (AudioSource* s : loud) s->Play();
  std::vector<float> burst(Audio::kSampleRate / 2);
  audio().Mix(burst.data(), int(burst.size()));
  float peak = 0;
  int atPeak = 0, flat = 0;
  for (float x : burst) peak = std::max(peak, std::fabs(x));
  for (std::size_t i = 0; i < burst.size(); ++i) {
    atPeak += std::fabs(burst[i]) >= peak - 1e-5f;
    flat += i > 0 && std::fabs(burst[i]) > 0.5f && burst[i] == burst[i - 1];
  }
  EXPECT_LT(peak, AudioMixer::kCeiling);
  EXPECT_GT(peak, 0.6f) << "limited, not silenced";
  EXPECT_LE(atPeak, 2) << "samples pile up at one level: a ceiling";
  EXPECT_EQ(flat, 0) << "equal neighbours high up: a flat top";
  for (AudioSource* s : loud) s->Stop();
  quiet.Play();
  std::vector<float> after(Audio::kSampleRate);
  audio().Mix(after.data(), int(after.size()));
  // The gain has come back within a second (to a ten-thousandth); sound under the knee with
  // no loud moment before it passes exactly as mixed (see the volume test).
  EXPECT_NEAR(after.back(), 0.25f, 0.25f * 1e-4f);
  EXPECT_LT(after[240], 0.25f * 0.5f) << "the gain rose at once after the burst";
}

TEST_F(AudioTest, TheEffectsLevellerHoldsADenseBurstNearItsThreshold) {
  // Eight effects at once come out far less than eight times as loud as one.
  std::vector<AudioSource*> fx;
  for (int i = 0; i < 8; ++i) {
    fx.push_back(&NewSource(synth::Share(synth::Noise(0.5f, {}, 2000.0f, std::uint32_t(i + 1)), "n")));
    fx.back()->bus = AudioBus::kEffects;
  }
  world.Load();
  auto rms = [&](int voices) {
    for (int i = 0; i < voices; ++i) fx[std::size_t(i)]->Play();
    std::vector<float> out(Audio::kSampleRate / 4);
    audio().Mix(out.data(), int(out.size()));
    for (AudioSource* s : fx) s->Stop();
    world.Run(30);
    double sum = 0;
    for (std::size_t i = out.size() / 2; i < out.size(); ++i) sum += double(out[i]) * out[i];
    return std::sqrt(sum / double(out.size() / 2));
  };
  const double one = rms(1), eight = rms(8);
  EXPECT_GT(eight, one);
  EXPECT_LT(20.0 * std::log10(eight / one), 6.0) << "eight rose nearly as much as without the leveller (9 dB)";
}

TEST_F(AudioTest, DisabledOrDestroyedSourcesFallSilent) {
  auto& a = NewSource(Flat(0.5f, 1.0f));
  auto& b = NewSource(Flat(0.25f, 1.0f));
  world.Load();
  a.Play();
  b.Play();
  a.gameObject().SetActive(false);
  EXPECT_FALSE(a.IsPlaying());
  scene().Destroy(b.gameObject());
  world.Step();
  EXPECT_EQ(audio().activeVoices(), 0);
  std::vector<float> tail(480);  // past the stopped sounds' fade
  audio().Mix(tail.data(), int(tail.size()));
  EXPECT_EQ(tail.back(), 0.0f);
}

TEST_F(AudioTest, MissingOrEmptyClipPlaysNothing) {
  auto& src = NewSource();
  world.Load();
  src.Play();
  src.PlayOneShot(std::make_shared<const AudioClip>());
  EXPECT_FALSE(src.IsPlaying());
}

// ---- synthesis ----

int ZeroCrossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
  return n;
}

// A clip made later (the music) plays as silence while its samples are missing, keeping time,
// so that it comes in where it would have been; in a silent world it is never made, and play
// goes by its length all the same.
TEST(AudioMixerTest, AClipNotYetMadeIsSilentKeepsTimeAndComesInWhereItWouldBe) {
  AudioMixer mixer(Audio::kSampleRate);
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = Audio::kSampleRate;
  clip->laterFrames = 1000;
  clip->rendered = std::make_shared<std::atomic<bool>>(false);
  mixer.StartVoice(1, clip, 1.0f, AudioBus::kControls, false);
  std::vector<float> out(400, 1.0f);
  mixer.Render(out.data(), 400);
  EXPECT_EQ(std::count(out.begin(), out.end(), 0.0f), 400) << "nothing to play yet";
  EXPECT_EQ(mixer.voiceCount(), 1);
  clip->samples.resize(1000);
  for (std::size_t i = 0; i < 1000; ++i) clip->samples[i] = 0.0004f * float(i);  // under the limiter's knee
  clip->rendered->store(true);
  mixer.Render(out.data(), 400);
  for (std::size_t i = 0; i < 400; ++i) ASSERT_NEAR(out[i], clip->samples[400 + i], 1e-6f) << i;
  mixer.Render(out.data(), 400);
  EXPECT_EQ(mixer.voiceCount(), 0) << "it ended at its length";
}

TEST_F(AudioTest, AClipMadeLaterIsNeverMadeInASilentWorldAndPlaysForItsLength) {
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = 24000;
  clip->laterFrames = 12000;  // 0.5 s
  int made = 0;
  audio().RenderLater(clip, [&made] {
    ++made;
    return std::vector<float>(12000, 0.25f);
  });
  AudioSource& src = NewSource(clip);
  world.Load();
  src.Play();
  world.Run(29);
  EXPECT_TRUE(src.IsPlaying());
  world.Step();
  EXPECT_FALSE(src.IsPlaying()) << "its length, as if it had been made";
  EXPECT_EQ(made, 0) << "nobody could hear it";
  src.Play();
  EXPECT_NEAR(MixOne(), 0.25f, 1e-6f) << "an offline mix makes it first";
  EXPECT_EQ(made, 1);
  EXPECT_EQ(clip->samples.size(), 12000u);
}

TEST(SynthTest, ToneHasItsLengthFrequencyAndEnvelope) {
  const synth::Envelope env{0.01f, 0.0f, 1.0f, 0.05f, 0.6f};
  const AudioClip c = synth::Tone(440, 0.25f, env);
  EXPECT_EQ(c.samples.size(), 12000u);
  EXPECT_FLOAT_EQ(c.length(), 0.25f);
  EXPECT_NEAR(ZeroCrossings(c.samples, 0, c.samples.size()), 2 * 440 / 4, 2);
  float peak = 0;
  for (float s : c.samples) peak = std::max(peak, std::abs(s));
  EXPECT_NEAR(peak, 0.6f, 0.01f);
  EXPECT_LT(std::abs(c.samples.front()), 0.01f);
  EXPECT_LT(std::abs(c.samples.back()), 0.01f) << "the release ends in silence, no click";
}

TEST(SynthTest, SweepGlidesFromTheFirstToTheSecondFrequency) {
  const AudioClip c = synth::Sweep(200, 2000, 1.0f);
  const std::size_t tenth = c.samples.size() / 10;
  const int start = ZeroCrossings(c.samples, 0, tenth);
  const int end = ZeroCrossings(c.samples, c.samples.size() - tenth, c.samples.size());
  EXPECT_GT(end, 5 * start);
}

TEST(SynthTest, NoiseIsRepeatableForASeedAndClipsCombine) {
  const AudioClip a = synth::Noise(0.1f, {}, 0, 7);
  EXPECT_EQ(a.samples, synth::Noise(0.1f, {}, 0, 7).samples);
  EXPECT_NE(a.samples, synth::Noise(0.1f, {}, 0, 8).samples);
  const AudioClip t = synth::Tone(300, 0.2f);
  EXPECT_EQ(synth::Concat({a, t}).samples.size(), a.samples.size() + t.samples.size());
  const AudioClip m = synth::Mix({a, t});
  EXPECT_EQ(m.samples.size(), t.samples.size());
  for (float s : m.samples) ASSERT_LE(std::abs(s), 1.0f);
}

// ---- device output ----

WorldOptions DeviceOptions() {
  WorldOptions o;
  o.silentAudio = false;
  return o;
}

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// Waits (up to a generous deadline) until the device has rendered at least `frames`.
void WaitForRendered(const Audio& audio, std::int64_t frames) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (audio.deviceFramesRendered() < frames && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(AudioDeviceTest, WithoutASoundCardTheDeviceFallsBackRatherThanFailing) {
  ScopedEnv drv("SDL_AUDIODRIVER", nullptr);  // the default driver, as on a desktop
  World w(DeviceOptions());
  EXPECT_TRUE(w.audio().deviceOpen()) << "a real device or the dummy driver";
  auto& src = w.scene().CreateObject("s").AddComponent<AudioSource>();
  src.clip = Flat(0.1f, 0.5f);
  w.Load();
  src.Play();
  w.Run(29);
  EXPECT_TRUE(src.IsPlaying());
  w.Step();
  EXPECT_FALSE(src.IsPlaying()) << "is-playing follows game time with a device as without";
}

// The samples the disk driver wrote while `play` ran, read back.
std::vector<float> OnDisk(const std::function<void(World&)>& play) {
  const auto file = std::filesystem::temp_directory_path() / ("blaze_audio_" + std::to_string(::getpid()) + ".raw");
  {
    ScopedEnv drv("SDL_AUDIODRIVER", "disk");
    ScopedEnv out("SDL_DISKAUDIOFILE", file.c_str());
    World w(DeviceOptions());
    EXPECT_TRUE(w.audio().deviceOpen());
    EXPECT_EQ(w.audio().driverName(), "disk");
    if (w.audio().deviceOpen()) play(w);
  }
  std::vector<float> samples;
  std::ifstream in(file, std::ios::binary);
  for (float s; in.read(reinterpret_cast<char*>(&s), sizeof s);) samples.push_back(s);
  in.close();
  std::filesystem::remove(file);
  return samples;
}

TEST(AudioDeviceTest, MixedSamplesReachTheDevice) {
  const std::vector<float> samples = OnDisk([](World& w) {
    auto& src = w.scene().CreateObject("s").AddComponent<AudioSource>();
    src.clip = Flat(0.5f, 0.1f);
    src.volume = 0.5f;
    src.bus = AudioBus::kControls;  // no leveller: the samples arrive as mixed
    w.Load();
    src.Play();
    w.Step();
    WaitForRendered(w.audio(), Audio::kSampleRate / 4);  // the device's thread has played it all
  });
  int loud = 0, other = 0;
  for (float s : samples) {
    if (s == 0.25f) ++loud;
    else if (s != 0.0f) ++other;
  }
  EXPECT_EQ(loud, 4800) << "every sample of the clip, at source volume";
  EXPECT_EQ(other, 0);
}

TEST(AudioDeviceTest, ALateFrameLeavesTheSoundPlaying) {
  // The game stalls for 0.3 s between two frames; the device's thread mixes on meanwhile.
  const std::vector<float> samples = OnDisk([](World& w) {
    auto& src = w.scene().CreateObject("s").AddComponent<AudioSource>();
    src.clip = Flat(0.25f, 0.05f);
    src.loop = true;
    src.bus = AudioBus::kControls;
    w.Load();
    src.Play();
    w.Step();
    const std::int64_t before = w.audio().deviceFramesRendered();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(w.audio().deviceFramesRendered() - before, Audio::kSampleRate / 10) << "the device waited for the frame";
    w.Step();
    WaitForRendered(w.audio(), w.audio().deviceFramesRendered() + Audio::kSampleRate / 4);
  });
  const auto first = std::find(samples.begin(), samples.end(), 0.25f);
  ASSERT_NE(first, samples.end());
  const auto from = std::size_t(first - samples.begin());
  ASSERT_GT(samples.size(), from + Audio::kSampleRate * 4 / 10);
  int gaps = 0;
  for (std::size_t i = from; i < from + Audio::kSampleRate * 4 / 10; ++i) gaps += samples[i] != 0.25f;
  EXPECT_EQ(gaps, 0) << "the loop fell silent or changed while the frame was late";
}

}  // namespace
