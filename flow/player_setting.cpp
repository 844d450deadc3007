#include "flow/player_setting.h"

#include <cstdio>
#include <string>
#include <vector>

#include "build_config.h"
#include "platform/audio.h"
#include "platform/world.h"

namespace {

using platform::SaveSettings;
using platform::SaveStore;
using platform::SaveStoreError;

constexpr const char* kSealedFile = "pass";
constexpr const char* kPlainFile = "non";
constexpr int kLevelCount = 30;                  // levels 0 to 29
constexpr std::int32_t kCoinBound = 2140000000;  // additions stop once the total is above this
constexpr std::int32_t kMaxPlayerLv = 36;

// Reads `key` into `value` when `file` holds it and says whether it does. A copy holding another
// type or a value out of range never gets here: the store sets it aside and uses the last good
// copy (ExpectKeys below). A file that cannot be read at all counts as present: `value` keeps what
// it had and nothing is written over the saved data. The store has named it in its messages.
template <class T>
bool LoadInto(SaveStore& store, const char* key, const char* file, const SaveSettings& settings, T& value) {
  try {
    if (!store.KeyExists(key, file, settings)) return false;
    if (auto saved = store.TryLoad<T>(key, file, settings)) {
      value = *saved;
    } else {
      std::fprintf(stderr, "blazerun: save file \"%s\", key \"%s\": the value has another type; keeping %d\n", file,
                   key, int(value));
    }
  } catch (const SaveStoreError& e) {
    std::fprintf(stderr, "blazerun: save file \"%s\", key \"%s\" not read: %s\n", file, key, e.what());
  }
  return true;
}

// The value goes to the store's memory at once and to disk with its next commit (within a
// second). A save refused or a commit that fails is reported by the store (once, not at every
// write) and the game plays on.
template <class T>
void Write(SaveStore& store, const char* key, T value, const char* file, const SaveSettings& settings = {}) {
  try {
    store.Save<T>(key, value, file, settings);
  } catch (const SaveStoreError&) {
  }
}

// A write committed at once, off the frame: the player's choices on the title screen, made once
// in a while. (A commit on the frame would wait for a key derivation under way.)
template <class T>
void WriteNow(SaveStore& store, const char* key, T value, const char* file, const SaveSettings& settings = {}) {
  Write(store, key, value, file, settings);
  store.CommitSoon();
}

// What this game writes at each key it reads or writes, so that the store takes a copy holding
// anything else (another type, a level past the last, a coin total below zero) as damaged and
// falls back to the last good copy. "language" keeps to its type alone: SaveLanguage takes any
// value.
void ExpectKeys(SaveStore& store) {
  using platform::SaveKeyRule;
  store.ExpectKeys(kSealedFile, {SaveKeyRule::U16("level", 0, kLevelCount - 1), SaveKeyRule::I32("coin", 0)});
  store.ExpectKeys(
      kPlainFile, {SaveKeyRule::Bool("random"), SaveKeyRule::Bool("accept"), SaveKeyRule::U8("language"),
                   SaveKeyRule::U8("appAds", 0, 2), SaveKeyRule::U8("lv", 1, kMaxPlayerLv), SaveKeyRule::Bool("Mute")});
}

// The build's former passwords of "pass", tried when the current one does not open it.
std::vector<std::string> FormerPasswords() {
  const auto& former = platform::build_config::kFormerSavePasswords;
  return std::vector<std::string>(former.begin(), former.end());
}

}  // namespace

int PlayerSetting::DeriveKeysAhead(const std::string& folder) {
  return SaveStore::DeriveKeysAhead(folder, kSealedFile, SaveSettings::Aes(platform::build_config::kSavePassword));
}

void PlayerSetting::OnCreated() {
  SaveStore& store = world().saveStore();
  ExpectKeys(store);
  // The folder is checked once here; saves failing during these steps are covered by its message.
  store.BeginStartUp();
  // 1. The sealed file's settings, with the build's password (and the former ones, so that files
  //    of earlier builds still open).
  pass = SaveSettings::Aes(platform::build_config::kSavePassword, FormerPasswords());
  // 2. The level: saved, or the scene's written.
  if (!LoadInto(store, "level", kSealedFile, pass, levelNum)) Write(store, "level", levelNum, kSealedFile, pass);
  // 3. The level order.
  if (!LoadInto(store, "random", kPlainFile, {}, isRandom)) {
    isRandom = false;
    Write(store, "random", false, kPlainFile);
  }
  // 4. The terms.
  if (!LoadInto(store, "accept", kPlainFile, {}, isAccept)) {
    isAccept = false;
    Write(store, "accept", false, kPlainFile);
  }
  // 5. Accepted: the panel goes for good; otherwise it shows.
  if (platform::GameObject* panel = terms.get()) {
    if (isAccept) {
      scene().Destroy(*panel);
    } else {
      panel->SetActive(true);
    }
  }
  // 6. The coin total.
  if (!LoadInto(store, "coin", kSealedFile, pass, coin)) Write(store, "coin", coin, kSealedFile, pass);
  store.EndStartUp();
}

void PlayerSetting::SaveLevel() {
  auto& random = world().random();
  const std::uint16_t old = levelNum;
  if (isRandom) {
    // Random order: any level but the one just played.
    do {
      levelNum = std::uint16_t(random.RangeInt(0, kLevelCount));
    } while (levelNum == old);
  } else if (old <= kLevelCount - 2) {
    levelNum = std::uint16_t(old + 1);
  } else {
    // Past the last level: random from now on; this first draw may repeat the level.
    levelNum = std::uint16_t(random.RangeInt(0, kLevelCount));
    isRandom = true;
    Write<bool>(world().saveStore(), "random", true, kPlainFile);
  }
  // Committed at once, with the coins so far, but off the frame: the level's end is reported once
  // LevelOnDisk says it lasts.
  SaveStore& store = world().saveStore();
  Write<std::uint16_t>(store, "level", levelNum, kSealedFile, pass);
  levelSaveCount_ = store.SaveCount();
  store.CommitSoon();
}

bool PlayerSetting::LevelOnDisk() const { return world().saveStore().Committed(levelSaveCount_); }

void PlayerSetting::SaveCoin(std::int32_t amount) {
  if (coin > kCoinBound) return;
  // Wraps past the 32-bit limit rather than overflowing: the bound only guards small additions.
  coin = std::int32_t(std::uint32_t(coin) + std::uint32_t(amount));
  // Coins come many a second during play: the frame only hands the total to the store.
  Write<std::int32_t>(world().saveStore(), "coin", coin, kSealedFile, pass);
}

void PlayerSetting::SavePlayerLv(std::int32_t delta) {
  const std::int32_t v = std::int32_t(std::uint32_t(playerLv) + std::uint32_t(delta));
  playerLv = std::uint8_t(v <= 0 ? 1 : v < kMaxPlayerLv ? v : kMaxPlayerLv);
  Write<std::uint8_t>(world().saveStore(), "lv", playerLv, kPlainFile);
}

void PlayerSetting::SaveLanguage(std::uint8_t value) {
  languageNum = value;
  WriteNow<std::uint8_t>(world().saveStore(), "language", languageNum, kPlainFile);
}

void PlayerSetting::SaveSE() {
  isMute = !isMute;
  // The same switch as AudioManager::MuteSE.
  world().audio().SetListenerVolume(isMute ? 0.0f : 1.0f);
  WriteNow<bool>(world().saveStore(), "Mute", isMute, kPlainFile);
}

void PlayerSetting::NextAppAds() {
  appAds = appAds < 2 ? std::uint8_t(appAds + 1) : std::uint8_t(0);
  WriteNow<std::uint8_t>(world().saveStore(), "appAds", appAds, kPlainFile);
}

void PlayerSetting::AppURL() {
  if (appAds > 2) return;
  world().host().OpenLink(platform::build_config::kStoreLinks[appAds]);
}

void PlayerSetting::CloseTerms() {
  if (platform::GameObject* panel = terms.get()) scene().Destroy(*panel);
  isAccept = true;
  WriteNow<bool>(world().saveStore(), "accept", true, kPlainFile);
}
