// The game's sounds, synthesised at start-up: one recognisable clip for every bank slot that the
// game plays (the game ships no sound files).
#pragma once

class AudioManager;

// Fills acSE01 (slots 0 to 7), acSE02 (0 to 6), acAttack (3 clips), acThrow (2) and acExplosion
// (2) of `audio`. Call before the scene starts: AudioManager makes its bank sources then.
void FillSoundBanks(AudioManager& audio);
