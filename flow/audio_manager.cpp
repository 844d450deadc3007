#include "flow/audio_manager.h"

#include "platform/audio.h"
#include "platform/world.h"

namespace {

// Stops the clip playing on `source` (if any) and plays bank[i] once on it.
void PlayOnGeneral(platform::AudioSource* source, const std::vector<AudioManager::Clip>& bank,
                   std::uint8_t i) {
  if (!source || i >= bank.size()) return;
  if (source->IsPlaying()) source->Stop();
  source->PlayOneShot(bank[i]);
}

// Plays the bank's source of this turn, stopping it first, and moves the turn on.
void PlayInTurn(const std::vector<platform::AudioSource*>& sources, std::uint8_t& turn) {
  if (sources.empty()) return;
  if (turn >= sources.size()) turn = 0;
  platform::AudioSource* source = sources[turn];
  turn = std::uint8_t((turn + 1) % sources.size());
  if (source->IsPlaying()) source->Stop();
  source->Play();
}

}  // namespace

void AudioManager::OnSceneStart() {
  auto addBank = [this](const std::vector<Clip>& clips, std::vector<platform::AudioSource*>& out) {
    out.clear();
    for (const Clip& clip : clips) {
      auto& source = gameObject().AddComponent<platform::AudioSource>();
      source.clip = clip;
      source.playOnAwake = false;
      source.volume = 0.5f;
      out.push_back(&source);
    }
  };
  addBank(acAttack, attackSources_);
  addBank(acThrow, throwSources_);
  addBank(acExplosion, explosionSources_);
  if (acClick) {
    click_ = &scene().CreateObject("Click", &transform()).AddComponent<platform::AudioSource>();
    click_->volume = 0.6f;
  }
  if (acMusic) {
    // On an object of its own, beside the banks' sources.
    music_ = &scene().CreateObject("Music", &transform()).AddComponent<platform::AudioSource>();
    music_->clip = acMusic;
    music_->loop = true;
    music_->volume = kMusicVolume;
    music_->Play();
  }
}

void AudioManager::PlaySE01(Se01Cue cue) { PlayOnGeneral(SE01, acSE01, std::uint8_t(cue)); }

void AudioManager::PlaySE02(Se02Cue cue) { PlayOnGeneral(SE02, acSE02, std::uint8_t(cue)); }

void AudioManager::PlayAttack() { PlayInTurn(attackSources_, attackTurn_); }

void AudioManager::PlayThrow() { PlayInTurn(throwSources_, throwTurn_); }

void AudioManager::PlayExplosion() { PlayInTurn(explosionSources_, explosionTurn_); }

void AudioManager::PlayClick() {
  if (click_) click_->PlayOneShot(acClick);
}

void AudioManager::MuteSE(bool mute) { world().audio().SetListenerVolume(mute ? 0.0f : 1.0f); }
