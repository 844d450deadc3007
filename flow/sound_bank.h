// The game's sounds, synthesised at start-up: one recognisable clip for every bank slot that the
// game plays (the game ships no sound files).
#pragma once

class AudioManager;

// Fills acSE01 (kSe01Slots slots, by Se01Cue), acSE02 (kSe02Slots, by Se02Cue), acAttack (3
// clips), acThrow (2) and acExplosion (2) of `audio`. Call before the scene starts: AudioManager makes its bank sources then.
void FillSoundBanks(AudioManager& audio);
