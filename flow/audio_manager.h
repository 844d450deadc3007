// AudioManager: every sound of the game. Two general sources play one clip of a numbered bank
// at a time (the slots are named by Se01Cue and Se02Cue); three banks of sources (attack, throw, explosion) are used in turn so that rapid
// repeats overlap. Mute is the global listener volume.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/scene_contract.h"
#include "platform/scene.h"

namespace platform {
class AudioSource;
struct AudioClip;
}  // namespace platform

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
  Clip acClick;  // a UI control's click
  Clip acMusic;  // the music loop, played from scene start; the sound setting mutes it with the rest
  static constexpr float kMusicVolume = 0.35f;

  // Stops what SE01 plays and plays the cue's clip once on it; a slot beyond the bank: nothing.
  void PlaySE01(Se01Cue cue);
  void PlaySE02(Se02Cue cue);
  void PlayAttack();
  void PlayThrow();
  void PlayExplosion();
  void MuteSE(bool mute);
  void PlayClick();

 protected:
  void OnSceneStart() override;  // one source per clip of each bank

 private:
  std::vector<platform::AudioSource*> attackSources_, throwSources_, explosionSources_;
  platform::AudioSource* music_ = nullptr;
  platform::AudioSource* click_ = nullptr;
  std::uint8_t attackTurn_ = 0, throwTurn_ = 0, explosionTurn_ = 0;
};
