// The save store: typed values by key in named files of the save folder.
//
// Implements:
//  - value types bool, uint8_t, uint16_t, int32_t; key exists, load (throwing or optional), save;
//  - plain files (JSON with a type per value) and sealed files (AES-256-GCM under a key derived
//    with PBKDF2-HMAC-SHA256 from the file's password and a random salt); a sealed file that the
//    password does not open is tried with the former passwords in turn, and is sealed with the
//    current one at its next save;
//  - saves that are on disk when the call returns: temporary file (created new, never through a
//    link, removed when the write fails), fsync, one rename, fsync of the folder; each save is also
//    written whole as "<file>.save.bak", the last good copy;
//  - a file or backup that cannot be read, is not a save file of this game, fails its check or was
//    sealed with a password this build does not know is refused whole, moved aside to
//    "<file>.save.damaged-<time>[-n]" (never overwritten), and the last good copy is used; each
//    such event leaves a message naming the file; a backup is checked when its file is opened;
//  - a start-up check of the folder, and failed saves reported once, not at every write.
// The folder is created by the start-up check or the first save; nothing touches the disk before
// the first call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

// How a file is kept: plain, or sealed with a password.
struct SaveSettings {
  bool encrypted = false;
  std::string password;  // used only when encrypted; never logged or written out
  // Passwords of earlier builds, tried in turn when `password` does not open a sealed file; a file
  // opened with one is sealed with `password` at its next save.
  std::vector<std::string> formerPasswords;
  static SaveSettings Aes(std::string password, std::vector<std::string> formerPasswords = {}) {
    return SaveSettings{true, std::move(password), std::move(formerPasswords)};
  }
};

// A load that cannot give the value asked for (missing key, other type), a save that could not
// reach the disk, or a file opened with settings other than its own. The text names file and key.
class SaveStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class T>
concept SaveValue = std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t> ||
                    std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::int32_t>;

class SaveStore {
 public:
  explicit SaveStore(std::string folder);
  ~SaveStore();
  SaveStore(const SaveStore&) = delete;
  SaveStore& operator=(const SaveStore&) = delete;

  const std::string& folder() const { return folder_; }

  // True when `file` holds `key` (of any type). A missing file holds no keys.
  bool KeyExists(const std::string& key, const std::string& file, const SaveSettings& settings = {});
  // The value of `key`; throws SaveStoreError when the key is missing or holds another type.
  template <SaveValue T>
  T Load(const std::string& key, const std::string& file, const SaveSettings& settings = {});
  // The value of `key`, or nothing when it is missing or holds another type.
  template <SaveValue T>
  std::optional<T> TryLoad(const std::string& key, const std::string& file, const SaveSettings& settings = {});
  // Stores `value` as `key` (replacing any value and type) and writes the file to disk before
  // returning. Throws SaveStoreError when the file cannot be written; the file on disk and the
  // values in memory then stay as they were. The store has then said so itself (once; see
  // BeginStartUp): the caller need not report it again.
  template <SaveValue T>
  void Save(const std::string& key, const T& value, const std::string& file, const SaveSettings& settings = {});

  // The start-up step: checks that the folder can be written (creating it when missing) and, when
  // it cannot, says so once, naming the folder and the reason. Saves that fail before EndStartUp()
  // are covered by that message. Otherwise only the first failed save is reported, and again the
  // first one after a save has succeeded.
  void BeginStartUp();
  void EndStartUp();

  // Messages about damaged files set aside and failed writes, oldest first. Each is also sent to
  // the sink, or to stderr when none is set.
  const std::vector<std::string>& messages() const { return messages_; }
  void SetMessageSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }

  // PBKDF2 iterations for newly sealed files (recorded in each file, so older files still open).
  static constexpr std::uint32_t kKdfIterations = 100000;
  // The lowest count any build has written; a header outside [kOldestKdfIterations,
  // kKdfIterations] is damaged and refused before any key derivation.
  static constexpr std::uint32_t kOldestKdfIterations = 100000;

  // Test hook: when set, the next save stops after the temporary file is written and synced, as if
  // the game died before the rename, and throws SaveStoreError. Cleared once it fires.
  bool crashBeforeRenameForTest = false;

 private:
  struct File;
  struct Copy;
  struct KeyCache;
  enum class Decode;
  File& Open(const std::string& file, const SaveSettings& settings);
  Decode DecodeCopy(const std::vector<unsigned char>& bytes, const SaveSettings& settings, Copy& out, std::string& reason);
  Decode DecodeSealed(const std::vector<unsigned char>& bytes, const SaveSettings& settings, Copy& out, std::string& reason);
  void CheckBackup(File& f, const std::vector<unsigned char>& mainBytes);
  void Write(File& f, const std::string& file);
  void SayFailedSave(const std::string& key, const std::string& file, const char* what);
  void Note(std::string message);

  std::string folder_;
  std::map<std::string, std::unique_ptr<File>> files_;  // read once per run, then kept in memory
  std::unique_ptr<KeyCache> keys_;                      // derived keys by password and salt
  std::vector<std::string> messages_;
  std::function<void(const std::string&)> sink_;
  bool inStartUp_ = false;        // between BeginStartUp and EndStartUp
  bool folderFaultSaid_ = false;  // the start-up check said the folder cannot be used
  bool saveFailureSaid_ = false;  // a failed save was reported (or covered) since the last good one
  bool backupFailureSaid_ = false;
  bool folderSyncFailureSaid_ = false;
};

extern template bool SaveStore::Load<bool>(const std::string&, const std::string&, const SaveSettings&);
extern template std::uint8_t SaveStore::Load<std::uint8_t>(const std::string&, const std::string&, const SaveSettings&);
extern template std::uint16_t SaveStore::Load<std::uint16_t>(const std::string&, const std::string&, const SaveSettings&);
extern template std::int32_t SaveStore::Load<std::int32_t>(const std::string&, const std::string&, const SaveSettings&);
extern template std::optional<bool> SaveStore::TryLoad<bool>(const std::string&, const std::string&, const SaveSettings&);
extern template std::optional<std::uint8_t> SaveStore::TryLoad<std::uint8_t>(const std::string&, const std::string&, const SaveSettings&);
extern template std::optional<std::uint16_t> SaveStore::TryLoad<std::uint16_t>(const std::string&, const std::string&, const SaveSettings&);
extern template std::optional<std::int32_t> SaveStore::TryLoad<std::int32_t>(const std::string&, const std::string&, const SaveSettings&);
extern template void SaveStore::Save<bool>(const std::string&, const bool&, const std::string&, const SaveSettings&);
extern template void SaveStore::Save<std::uint8_t>(const std::string&, const std::uint8_t&, const std::string&, const SaveSettings&);
extern template void SaveStore::Save<std::uint16_t>(const std::string&, const std::uint16_t&, const std::string&, const SaveSettings&);
extern template void SaveStore::Save<std::int32_t>(const std::string&, const std::int32_t&, const std::string&, const SaveSettings&);

}  // namespace platform
