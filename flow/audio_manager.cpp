/*
 * Plays the cues other code asks for, and works out the music by itself from the state of the
 * panels, the title and the player. Scene start builds the sources, looks up the game and enters
 * the first phase, in that order, because entering a phase may use the loop sources. While the
 * component is enabled, the phase is worked out again after each frame's updates, and a change
 * sets the effects level, swaps loops and starts or stops the sting. Phase entry gives the loops
 * target volumes; the per-frame step moves the real volumes there.
 */
#include "flow/audio_manager.h"

#include <algorithm>

#include "combat/boss_manager.h"
#include "flow/game_manager.h"
#include "platform/audio.h"
#include "platform/ui.h"
#include "platform/update_scheduler.h"
#include "platform/world.h"
#include "player/player_controller.h"

namespace {

// Stops the clip playing on `source` (if any) and plays bank[i] once on it.
void PlayOnGeneral(platform::AudioSource* source, const std::vector<AudioManager::Clip>& bank, std::uint8_t i) {
  if (!source || i >= bank.size()) return;
  if (source->IsPlaying()) source->Stop();
  source->PlayOneShot(bank[i]);
}

// Plays the bank's source of this turn, stopping it first, and moves the turn on.
void PlayInTurn(const std::vector<platform::AudioSource*>& sources, std::uint8_t& turn) {
  if (sources.empty()) return;
  if (turn >= sources.size()) turn = 0;
  platform::AudioSource* source = sources[turn];
  // With two sources the turn runs 0, 1, 0, so a third quick repeat cuts off the first one.
  turn = std::uint8_t((turn + 1) % sources.size());
  if (source->IsPlaying()) source->Stop();
  source->Play();
}

}  // namespace

void AudioManager::OnEnabled() {
  world().scheduler().AddOrderedAfterUpdate(UpdateCallback::Of<&AudioManager::AfterUpdate>(this), kAfterUpdateOrder);
}

void AudioManager::OnDisabled() {
  world().scheduler().RemoveOrderedAfterUpdate(UpdateCallback::Of<&AudioManager::AfterUpdate>(this), kAfterUpdateOrder);
}

void AudioManager::OnDestroyed() {
  world().scheduler().RemoveOrderedAfterUpdate(UpdateCallback::Of<&AudioManager::AfterUpdate>(this), kAfterUpdateOrder);
}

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
  // Each source takes its clip here, and PlayInTurn reads only the sources, so a later change to
  // these banks is not heard.
  addBank(acAttack, attackSources_);
  addBank(acThrow, throwSources_);
  addBank(acExplosion, explosionSources_);
  platform::Audio& audio = world().audio();
  if (acClick) {
    click_ = &scene().CreateObject("Click", &transform()).AddComponent<platform::AudioSource>();
    click_->volume = 0.6f;
    click_->bus = platform::AudioBus::kControls;
  }
  audio.SetBusGain(platform::AudioBus::kControls, kControlsBusGain);
  // The music on an object of its own, beside the banks' sources.
  platform::GameObject& music = scene().CreateObject("Music", &transform());
  for (auto*& loop : loops_) {
    loop = &music.AddComponent<platform::AudioSource>();
    loop->loop = true;
    loop->bus = platform::AudioBus::kMusic;
    loop->volume = 0.0f;
  }
  sting_ = &music.AddComponent<platform::AudioSource>();
  sting_->bus = platform::AudioBus::kMusic;
  sting_->volume = kStingVolume;
  game_ = GetComponent<GameManager>();
  phase_ = WatchPhase();
  EnterPhase(phase_);
  // The first loop comes in at once, not faded.
  if (loops_[std::size_t(loopTurn_)]->IsPlaying())
    loops_[std::size_t(loopTurn_)]->volume = loopTarget_[std::size_t(loopTurn_)];
}

// The order of the tests decides: an open result panel outranks the title, and the title outranks
// the run and the boss fight.
MusicPhase AudioManager::WatchPhase() {
  if (!game_) return MusicPhase::kTitle;
  if (game_->complete && game_->complete->activeSelf()) return MusicPhase::kWin;
  if (game_->fail && game_->fail->activeSelf()) return MusicPhase::kFail;
  if (game_->title && game_->title->enabled()) {
    // Re-armed for the next level; if it stayed set, the next approach to the goal would count as
    // a loss at once.
    bossControlSeen_ = false;
    return MusicPhase::kTitle;
  }
  const PlayerController* pc = game_->PC;
  if (!pc || !pc->isGoal) return MusicPhase::kRun;
  // At the goal: the fight's music plays from the approach on; its end decides the sting.
  if (phase_ == MusicPhase::kWin || phase_ == MusicPhase::kFail) return phase_;
  // Tested before the control flag, so that a win that also takes control away is not read as a
  // loss.
  if (pc->Boss && pc->Boss->defeated) return MusicPhase::kWin;
  // Missing control means a loss only once control has been seen at the goal; until then it is
  // still the approach.
  if (pc->isControl) bossControlSeen_ = true;
  else if (bossControlSeen_) return MusicPhase::kFail;
  return MusicPhase::kBoss;
}

// Called on a change of phase only, so a result panel opening after its own sting does not start
// the sting again.
void AudioManager::EnterPhase(MusicPhase phase) {
  phase_ = phase;
  world().audio().SetBusGain(platform::AudioBus::kEffects, kEffectsBusGain[std::size_t(phase)]);
  const std::size_t loop = std::size_t(phase);
  // With three loops in acMusic, kWin (3) and kFail (4) lie past its end, so they only fade the
  // music out.
  const bool looped = loop < acMusic.size() && acMusic[loop];
  // Whatever plays fades out; a loop phase fades its own loop in on the other source.
  loopTarget_ = {0.0f, 0.0f};
  if (looped) {
    loopTurn_ = 1 - loopTurn_;
    platform::AudioSource& next = *loops_[std::size_t(loopTurn_)];
    next.Stop();
    next.clip = acMusic[loop];
    next.volume = 0.0f;
    next.Play();
    loopTarget_[std::size_t(loopTurn_)] = kMusicVolume[loop];
  }
  if (phase == MusicPhase::kWin || phase == MusicPhase::kFail) {
    const Clip& sting = phase == MusicPhase::kWin ? acWin : acFail;
    if (sting && sting_) {
      sting_->Stop();
      sting_->PlayOneShot(sting);
      // Kept because the one-shot does not go through sting_->clip; musicPlaying reports this one
      // instead.
      stingClip_ = sting;
    }
  } else if (sting_) {
    sting_->Stop();
  }
}

void AudioManager::AfterUpdate() {
  if (!loops_[0]) return;  // before scene start
  const MusicPhase now = WatchPhase();
  if (now != phase_) EnterPhase(now);
  // Each loop glides towards its target (the loudest loop's level in one fade time); a silent
  // one stops.
  const float delta = world().unscaledDeltaTime() / kMusicFadeSeconds * kMusicVolume.back();
  for (std::size_t i = 0; i < loops_.size(); ++i) {
    platform::AudioSource& loop = *loops_[i];
    if (!loop.IsPlaying()) continue;
    const float target = loopTarget_[i];
    // The clamp lands exactly on the target, so a fading loop does reach 0 and is stopped below.
    loop.volume = loop.volume < target ? std::min(target, loop.volume + delta) : std::max(target, loop.volume - delta);
    if (loop.volume <= 0.0f && target <= 0.0f) loop.Stop();
  }
}

const platform::AudioClip* AudioManager::musicPlaying() const {
  const platform::AudioClip* loudest = nullptr;
  float level = 0.0f;
  for (const platform::AudioSource* source : {loops_[0], loops_[1], sting_}) {
    // Level starts at 0, so a source playing at volume 0 counts as silence.
    if (!source || !source->IsPlaying() || source->volume <= level) continue;
    level = source->volume;
    loudest = source == sting_ ? stingClip_.get() : source->clip.get();
  }
  return loudest;
}

void AudioManager::PlaySE01(Se01Cue cue) { PlayOnGeneral(SE01, acSE01, std::uint8_t(cue)); }

void AudioManager::PlaySE02(Se02Cue cue) { PlayOnGeneral(SE02, acSE02, std::uint8_t(cue)); }

void AudioManager::PlayAttack() { PlayInTurn(attackSources_, attackTurn_); }

void AudioManager::PlayThrow() { PlayInTurn(throwSources_, throwTurn_); }

void AudioManager::PlayExplosion() { PlayInTurn(explosionSources_, explosionTurn_); }

void AudioManager::PlayClick() {
  if (click_) click_->PlayOneShot(acClick);
}

// Phases and fades go on while muted, so unmuting joins the current phase's music.
void AudioManager::MuteSE(bool mute) { world().audio().SetListenerVolume(mute ? 0.0f : 1.0f); }
