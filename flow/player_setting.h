// PlayerSetting: the player's progress and settings in memory, kept in the save store's files
// "pass" (sealed: "level", "coin") and "non" ("random", "accept", "language", "appAds", "lv",
// "Mute"). Lives on the object tagged "GameController". Coins reach the disk with the store's next
// commit (within a second); the level is committed at once off the frame (LevelOnDisk tells when
// it is there, so that its end is reported only then); the title screen's choices are committed
// at once off the frame too.
#pragma once

#include <cstdint>
#include <string>

#include "platform/save_store.h"
#include "platform/scene.h"

class PlayerSetting : public platform::Component {
 public:
  std::uint8_t playerLv = 0;   // kept within 1 to 36 by SavePlayerLv
  std::uint16_t levelNum = 0;  // the current level, 0-based
  std::int32_t coin = 0;       // the coin total
  std::uint8_t languageNum = 0;
  std::uint8_t appAds = 0;  // which store-page link AppURL opens next, 0 to 2
  bool isMute = false;
  bool isRandom = false;         // the level order went past level 29: random from now on
  bool isAccept = false;         // the terms were accepted
  platform::ObjectHandle terms;  // the terms panel (destroyed once accepted)
  platform::SaveSettings pass;   // settings of the sealed file "pass", made at start-up

  // Starts deriving the key of the sealed file in the save folder `folder` (see
  // SaveStore::DeriveKeysAhead), before the game is built: the browser's derivation answers later,
  // and the start-up step then finds the key there. Returns how many derivations were started.
  static int DeriveKeysAhead(const std::string& folder);

  void SaveLevel();
  // The level saved by the last SaveLevel is on disk (true before any).
  bool LevelOnDisk() const;
  // The save count that puts it there (see SaveStore::Committed).
  std::uint64_t levelSaveCount() const { return levelSaveCount_; }
  void SaveCoin(std::int32_t amount);
  void SavePlayerLv(std::int32_t delta);
  void SaveLanguage(std::uint8_t value);
  void SaveSE();
  void NextAppAds();
  void AppURL();
  void CloseTerms();

 protected:
  void OnCreated() override;  // the start-up step

 private:
  std::uint64_t levelSaveCount_ = 0;
};
