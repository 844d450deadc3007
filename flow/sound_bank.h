// The game's sounds, synthesised at start-up (where they can be heard, the effects once the first
// frame is shown and the music later still): one recognisable clip for every bank slot that the
// game plays, the music of each phase and the result stings (the game ships no sound files).
#pragma once

class AudioManager;

// Fills acSE01 (kSe01Slots slots, by Se01Cue), acSE02 (kSe02Slots, by Se02Cue), acAttack (3
// clips), acThrow (2), acExplosion (2), acClick, acMusic (the title's, the run's and the boss's
// loops), acWin and acFail of `audio`. Call before the scene starts: AudioManager makes its
// sources then.
void FillSoundBanks(AudioManager& audio);
