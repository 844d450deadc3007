// AudioManager: every sound of the game. Two general sources play one clip of a numbered bank
// at a time (the slots are named by Se01Cue and Se02Cue); three banks of sources (attack, throw,
// explosion) are used in turn so that rapid repeats overlap. Mute is the global listener volume.
//
// Beside the effects it plays the music by the game's phase, which it watches after every
// frame's updates (it only listens: nothing of the game depends on it): a loop for the title,
// one for the run and one for the boss fight, crossfaded at each change, and a sting for a win
// (when the boss falls) and for a loss (when its jump lands); the result panels stay quiet
// after their sting. Effects, music and the controls' clicks play on buses of their own; in the
// boss fight the effects bus is turned down so that the throws and hits sit under the music.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/scene_contract.h"
#include "platform/scene.h"

namespace platform {
class AudioSource;
struct AudioClip;
}  // namespace platform

class GameManager;

// What the music plays for.
enum class MusicPhase : std::uint8_t { kTitle = 0, kRun = 1, kBoss = 2, kWin = 3, kFail = 4 };

class AudioManager : public platform::Component {
 public:
  using Clip = std::shared_ptr<const platform::AudioClip>;

  platform::AudioSource* SE01 = nullptr;
  platform::AudioSource* SE02 = nullptr;
  std::vector<Clip> acAttack = std::vector<Clip>(2);
  std::vector<Clip> acThrow = std::vector<Clip>(2);
  std::vector<Clip> acExplosion = std::vector<Clip>(2);
  std::vector<Clip> acSE01;  // indexed by Se01Cue
  std::vector<Clip> acSE02;  // indexed by Se02Cue
  Clip acClick;              // a UI control's click
  // The loops of the title, the run and the boss fight, by MusicPhase (empty: no music), and
  // the stings of a win and a loss. The sound setting mutes them with the rest.
  std::vector<Clip> acMusic;
  Clip acWin, acFail;

  // Loudness of each loop (by MusicPhase) and of the stings on the music bus.
  static constexpr std::array<float, 3> kMusicVolume = {0.5f, 0.56f, 0.62f};
  static constexpr float kStingVolume = 0.75f;
  static constexpr float kMusicFadeSeconds = 0.8f;
  // The effects bus by phase: full in the run, lower in the boss fight (many throws and hits
  // every second), and the controls' bus.
  static constexpr std::array<float, 5> kEffectsBusGain = {1.5f, 1.5f, 0.6f, 1.2f, 1.2f};
  static constexpr float kControlsBusGain = 0.8f;

  // Stops what SE01 plays and plays the cue's clip once on it; a slot beyond the bank: nothing.
  void PlaySE01(Se01Cue cue);
  void PlaySE02(Se02Cue cue);
  void PlayAttack();
  void PlayThrow();
  void PlayExplosion();
  void MuteSE(bool mute);
  void PlayClick();

  MusicPhase musicPhase() const { return phase_; }
  // The music clip sounding loudest now (a loop or a sting); nullptr in silence.
  const platform::AudioClip* musicPlaying() const;

  static constexpr std::int32_t kAfterUpdateOrder = 9000;  // after the game, with the displays

 protected:
  void OnSceneStart() override;  // one source per clip of each bank, and the music's
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  void AfterUpdate();
  MusicPhase WatchPhase();
  void EnterPhase(MusicPhase phase);

  std::vector<platform::AudioSource*> attackSources_, throwSources_, explosionSources_;
  // Two loop sources take turns, so that one fades out while the other fades in.
  std::array<platform::AudioSource*, 2> loops_{};
  std::array<float, 2> loopTarget_{};
  int loopTurn_ = 0;
  platform::AudioSource* sting_ = nullptr;
  Clip stingClip_;  // what sting_ plays
  platform::AudioSource* click_ = nullptr;
  GameManager* game_ = nullptr;
  MusicPhase phase_ = MusicPhase::kTitle;
  bool bossControlSeen_ = false;  // the boss fight has begun (the character's control is back)
  bool musicStarted_ = false;
  std::uint8_t attackTurn_ = 0, throwTurn_ = 0, explosionTurn_ = 0;
};
