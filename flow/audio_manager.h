// AudioManager: every sound of the game. Two general sources play one clip of a numbered bank
// at a time; three banks of sources (attack, throw, explosion) are used in turn so that rapid
// repeats overlap. Mute is the global listener volume.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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
  std::vector<Clip> acSE01;
  std::vector<Clip> acSE02;

  void PlaySE01(std::uint8_t i);
  void PlaySE02(std::uint8_t i);
  void PlayAttack();
  void PlayThrow();
  void PlayExplosion();
  void MuteSE(bool mute);

 protected:
  void OnSceneStart() override;  // one source per clip of each bank

 private:
  std::vector<platform::AudioSource*> attackSources_, throwSources_, explosionSources_;
  std::uint8_t attackTurn_ = 0, throwTurn_ = 0, explosionTurn_ = 0;
};
