// AudioManager: the general sources cut their previous clip, the banks take turns, mute is global.
#include "flow/audio_manager.h"

#include <gtest/gtest.h>

#include "core/scene_contract.h"
#include "flow/sound_bank.h"
#include "platform/audio.h"
#include "support/world_fixture.h"

namespace {

class AudioManagerTest : public WorldTest {
 protected:
  // The effects' tests count voices: the music, which plays from scene start, has its own.
  explicit AudioManagerTest(bool withMusic = false) {
    auto& sources = scene().CreateObject("Sources");
    se01 = &sources.AddComponent<platform::AudioSource>();
    se02 = &sources.AddComponent<platform::AudioSource>();
    controller = &scene().CreateObject("GameController");
    am = &controller->AddComponent<AudioManager>();
    am->SE01 = se01;
    am->SE02 = se02;
    FillSoundBanks(*am);
    if (!withMusic) {
      am->acMusic.clear();
      am->acWin = am->acFail = nullptr;
    }
    world.Load();
  }

  // The bank sources AudioManager made at scene start: attack, throw, explosion, in that order.
  std::vector<platform::AudioSource*> BankSources() { return controller->GetComponents<platform::AudioSource>(); }

  platform::GameObject* controller = nullptr;
  platform::AudioSource* se01 = nullptr;
  platform::AudioSource* se02 = nullptr;
  AudioManager* am = nullptr;
};

// Loudest absolute sample of the next `frames` mixed frames.
float Peak(platform::World& world, int frames) {
  std::vector<float> out(std::size_t(frames), 0.0f);
  world.audio().Mix(out.data(), frames);
  float peak = 0;
  for (float s : out) peak = std::max(peak, std::abs(s));
  return peak;
}

TEST_F(AudioManagerTest, EveryBankSlotTheGameUsesHoldsADistinctAudibleClip) {
  ASSERT_EQ(am->acSE01.size(), 8u);
  ASSERT_EQ(am->acSE02.size(), 7u);
  ASSERT_EQ(am->acAttack.size(), 3u);
  ASSERT_EQ(am->acThrow.size(), 2u);
  ASSERT_EQ(am->acExplosion.size(), 2u);
  std::vector<const platform::AudioClip*> used;
  for (int i : {0, 3, 4, 5, 6, 7}) used.push_back(am->acSE01[i].get());
  for (int i = 0; i <= 6; ++i) used.push_back(am->acSE02[i].get());
  for (auto* bank : {&am->acAttack, &am->acThrow, &am->acExplosion})
    for (auto& clip : *bank) used.push_back(clip.get());
  for (std::size_t i = 0; i < used.size(); ++i) {
    ASSERT_NE(used[i], nullptr);
    EXPECT_GT(used[i]->length(), 0.02f) << used[i]->name;
    float peak = 0;
    for (float s : used[i]->samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.1f) << used[i]->name << " is too quiet to hear";
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(used[i]->samples, used[j]->samples) << used[i]->name;
  }
  // The explosion is the longest, noisiest burst; a coin is a short ping.
  EXPECT_GT(am->acExplosion[0]->length(), am->acSE02[std::size_t(Se02Cue::kCoin)]->length());
}

TEST_F(AudioManagerTest, SceneStartMakesOneQuietSourcePerBankClipNotPlaying) {
  auto sources = BankSources();
  ASSERT_EQ(sources.size(), 3u + 2u + 2u);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_FLOAT_EQ(sources[i]->volume, 0.5f);
    EXPECT_FALSE(sources[i]->IsPlaying());
  }
  EXPECT_EQ(sources[0]->clip, am->acAttack[0]);
  EXPECT_EQ(sources[2]->clip, am->acAttack[2]);
  EXPECT_EQ(sources[3]->clip, am->acThrow[0]);
  EXPECT_EQ(sources[6]->clip, am->acExplosion[1]);
}

TEST_F(AudioManagerTest, SecondPlaySE01StopsTheFirstClipAndPlaysItsOwn) {
  am->PlaySE01(Se01Cue::kComplete);  // the long fanfare
  world.Step();
  ASSERT_TRUE(se01->IsPlaying());
  am->PlaySE01(Se01Cue::kRestart);
  EXPECT_EQ(world.audio().activeVoices(), 1);
  // Only the restart clip sounds now: it ends long before the fanfare would.
  world.Run(int(am->acSE01[std::size_t(Se01Cue::kRestart)]->length() * 60.0f) + 3);
  EXPECT_FALSE(se01->IsPlaying());
}

TEST_F(AudioManagerTest, PlaySE02UsesItsOwnSourceAndLeavesSE01Playing) {
  am->PlaySE01(Se01Cue::kComplete);
  am->PlaySE02(Se02Cue::kCoin);
  EXPECT_TRUE(se01->IsPlaying());
  EXPECT_TRUE(se02->IsPlaying());
  EXPECT_EQ(world.audio().activeVoices(), 2);
}

TEST_F(AudioManagerTest, BanksTakeTurnsAndRestartABusySource) {
  auto sources = BankSources();
  // Attack: 0, 1, 2, then 0 again (stopped first, so it holds one voice, not two).
  am->PlayAttack();
  EXPECT_TRUE(sources[0]->IsPlaying());
  am->PlayAttack();
  am->PlayAttack();
  for (int i : {0, 1, 2}) EXPECT_TRUE(sources[i]->IsPlaying()) << i;
  EXPECT_EQ(world.audio().activeVoices(), 3);
  am->PlayAttack();
  EXPECT_EQ(world.audio().activeVoices(), 3);
  // Throw and explosion alternate between their two sources.
  am->PlayThrow();
  EXPECT_TRUE(sources[3]->IsPlaying());
  EXPECT_FALSE(sources[4]->IsPlaying());
  am->PlayThrow();
  EXPECT_TRUE(sources[4]->IsPlaying());
  am->PlayExplosion();
  am->PlayExplosion();
  am->PlayExplosion();
  EXPECT_TRUE(sources[5]->IsPlaying());
  EXPECT_TRUE(sources[6]->IsPlaying());
  EXPECT_EQ(world.audio().activeVoices(), 3 + 2 + 2);
}

TEST_F(AudioManagerTest, FourthAttackRestartsSourceZeroFromTheBeginning) {
  auto sources = BankSources();
  const int clipFrames = int(am->acAttack[0]->length() * 60.0f) + 1;
  const int played = 4;
  ASSERT_GT(clipFrames, played + 1);
  am->PlayAttack();
  world.Run(played);
  am->PlayAttack();
  am->PlayAttack();
  am->PlayAttack();
  // Past the end of the first start, but not of the restart.
  world.Run(clipFrames - played + 1);
  EXPECT_TRUE(sources[0]->IsPlaying());
}

TEST_F(AudioManagerTest, MuteSilencesEverySourceAndUnmuteRestoresFullVolume) {
  am->PlayExplosion();
  am->PlaySE01(Se01Cue::kComplete);
  am->MuteSE(true);
  EXPECT_FLOAT_EQ(world.audio().listenerVolume(), 0.0f);
  EXPECT_EQ(Peak(world, 2400), 0.0f);
  EXPECT_TRUE(se01->IsPlaying());  // still running, only silent
  am->MuteSE(false);
  EXPECT_FLOAT_EQ(world.audio().listenerVolume(), 1.0f);
  EXPECT_GT(Peak(world, 2400), 0.05f);
}

TEST_F(AudioManagerTest, AnIndexOutsideTheBankPlaysNothing) {
  am->PlaySE01(Se01Cue(200));
  am->PlaySE02(Se02Cue(kSe02Slots));
  EXPECT_EQ(world.audio().activeVoices(), 0);
}

class AudioManagerMusicTest : public AudioManagerTest {
 protected:
  AudioManagerMusicTest() : AudioManagerTest(true) {}
};

TEST_F(AudioManagerMusicTest, TheTitleLoopPlaysFromSceneStartOnTheMusicBusAndTheSoundSettingMutesIt) {
  ASSERT_EQ(am->acMusic.size(), 3u);
  ASSERT_TRUE(am->acWin && am->acFail);
  EXPECT_EQ(am->musicPhase(), MusicPhase::kTitle) << "no game flow: the title";
  ASSERT_NE(am->musicPlaying(), nullptr);
  EXPECT_EQ(am->musicPlaying()->name, "music.title");
  // A silent world makes no music; once made, the pieces differ and loop for a while before they
  // repeat, each exactly as long as play took it to be.
  for (const auto& clip : am->acMusic) EXPECT_FALSE(clip->ready()) << clip->name;
  std::vector<std::size_t> lengths;
  for (const auto& clip : am->acMusic) lengths.push_back(clip->frames());
  world.audio().RenderPendingClips();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(am->acMusic[i]->ready());
    EXPECT_EQ(am->acMusic[i]->samples.size(), lengths[i]) << am->acMusic[i]->name;
    EXPECT_GT(am->acMusic[i]->length(), 8.0f) << am->acMusic[i]->name;
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(am->acMusic[i]->samples, am->acMusic[j]->samples);
  }
  // Past its end it starts over, and it stays well under full scale.
  world.Run(int(am->acMusic[0]->length() * 60.0f) + 30);
  EXPECT_EQ(world.audio().activeVoices(), 1) << "the music ended instead of starting over";
  const float peak = Peak(world, 48000);
  EXPECT_GT(peak, 0.05f);
  EXPECT_LT(peak, 0.5f);
  am->MuteSE(true);
  EXPECT_EQ(Peak(world, 4800), 0.0f);
  am->MuteSE(false);
  EXPECT_GT(Peak(world, 48000), 0.05f);
}

}  // namespace
