// The save store: typed values by key in named files of the save folder.
//
// Implements:
//  - value types bool, uint8_t, uint16_t, int32_t; key exists, load (throwing or optional), save;
//  - plain files (JSON with a type per value) and sealed files (AES-256-GCM under a key derived
//    with PBKDF2-HMAC-SHA256 from the file's password and a random salt); a sealed file that the
//    password does not open is tried with the former passwords in turn, and is sealed with the
//    current one at its next commit;
//  - saves kept in memory and committed off the caller's thread: the store's committer writes
//    each changed file within kCommitDelay of its first unwritten change, all changes of that
//    time together; Commit() writes at once and waits; the destructor commits what is left;
//  - commits that are whole or absent: temporary file (named for this store and process, created
//    new, never through a link, removed when the write fails), fsync, one rename, fsync of the
//    folder; each commit is also
//    written whole as "<file>.save.bak", the last good copy;
//  - a file or backup that cannot be read, is not a save file of this game, fails its check or was
//    sealed with a password this build does not know is refused whole, moved aside to
//    "<file>.save.damaged-<time>[-n]" (never overwritten), and the last good copy is used; each
//    such event leaves a message naming the file; a backup is checked when its file is opened;
//  - rules for the keys a caller knows (their type, and a number's range): a copy holding a known
//    key of another type or out of its range is damaged too, set aside and replaced by the last
//    good copy, as one that fails its check; keys without a rule are kept as they are;
//  - a start-up check of the folder, and failed commits reported once, not at every write.
// The folder is created by the start-up check or the first commit; nothing touches the disk
// before the first call, and no thread runs before the first save.
//
// Threads: every call is made from one thread (the game's). The committer is the store's own
// worker (worker.h: a thread on the desktop, the frame's end in the browser); the message sink
// may be called from it. A save of a key the file already holds, CommitSoon, SaveCount and
// Settled never wait for the committer: not for its disk, nor for the lock it holds while it
// copies what it writes (such a save waits in the store until the lock is free, at the latest
// until CommitIfDue at the end of the frame).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/save_files.h"
#include "platform/worker.h"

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

// A load that cannot give the value asked for (missing key, other type), a save refused at once
// (a file name that is not valid, settings other than the file's own), or a file opened with
// settings other than its own. The text names file and key.
class SaveStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The kinds of value a save file holds.
enum class SaveType { Bool, U8, U16, I32 };

// What a caller writes at one key of a file: the type, and for numbers the range it keeps to.
struct SaveKeyRule {
  std::string key;
  SaveType type = SaveType::Bool;
  std::int64_t min = 0, max = 0;  // numbers only, both included

  static SaveKeyRule Bool(std::string key) { return {std::move(key), SaveType::Bool, 0, 1}; }
  static SaveKeyRule U8(std::string key, std::int64_t min = 0, std::int64_t max = 0xff) {
    return {std::move(key), SaveType::U8, min, max};
  }
  static SaveKeyRule U16(std::string key, std::int64_t min = 0, std::int64_t max = 0xffff) {
    return {std::move(key), SaveType::U16, min, max};
  }
  static SaveKeyRule I32(std::string key, std::int64_t min = INT32_MIN, std::int64_t max = INT32_MAX) {
    return {std::move(key), SaveType::I32, min, max};
  }
};

template <class T>
concept SaveValue = std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t> ||
    std::is_same_v<T, std::int32_t>;

// How a store commits, given when it is made.
struct SaveStoreOptions {
  // How long a change may wait in memory before the committer writes it: with the write itself,
  // every save is on disk within a second.
  static constexpr std::chrono::milliseconds kCommitDelay{750};
  // A delay for stores that commit only when asked (Commit, CommitSoon, the destructor).
  static constexpr std::chrono::milliseconds kOnlyWhenAsked = std::chrono::milliseconds::max();

  std::chrono::milliseconds commitDelay = kCommitDelay;
  // Plays a slow disk: each sync of a commit takes this much longer, on the thread that commits
  // (the committer's, never the caller's but for Commit). Zero: the disk's own pace. The frame
  // benchmark's --slow-sync and the headless run's BLAZE_SAVE_SYNC_DELAY_MS set it.
  std::chrono::microseconds syncDelay{0};
  // The file operations that reads and commits go through; null: the system's. It must outlive
  // the store.
  SaveFiles* files = nullptr;
};

class SaveStore {
 public:
  using StoredValue = std::variant<bool, std::uint8_t, std::uint16_t, std::int32_t>;
  static constexpr std::chrono::milliseconds kCommitDelay = SaveStoreOptions::kCommitDelay;
  static constexpr std::chrono::milliseconds kOnlyWhenAsked = SaveStoreOptions::kOnlyWhenAsked;

  explicit SaveStore(std::string folder, SaveStoreOptions options = {});
  // Commits what is not yet on disk, on the calling thread, then stops the committer.
  ~SaveStore();
  SaveStore(const SaveStore&) = delete;
  SaveStore& operator=(const SaveStore&) = delete;

  const std::string& folder() const { return folder_; }

  // The rules of `file`'s known keys, checked on every copy of it read from disk (the file and its
  // backup). Given before the file's first use in the run; later rules replace earlier ones.
  void ExpectKeys(const std::string& file, std::vector<SaveKeyRule> rules);

  // True when `file` holds `key` (of any type). A missing file holds no keys.
  bool KeyExists(const std::string& key, const std::string& file, const SaveSettings& settings = {});
  // The value of `key`; throws SaveStoreError when the key is missing or holds another type.
  template <SaveValue T>
  T Load(const std::string& key, const std::string& file, const SaveSettings& settings = {});
  // The value of `key`, or nothing when it is missing or holds another type.
  template <SaveValue T>
  std::optional<T> TryLoad(const std::string& key, const std::string& file, const SaveSettings& settings = {});
  // Stores `value` as `key` (replacing any value and type) in memory; the committer writes the
  // file later (see kCommitDelay). Allocates nothing once the key exists and the file was opened.
  // Throws SaveStoreError, changing nothing, when the file name is not valid or the settings are
  // not the file's own; the store has then said so itself (once; see BeginStartUp).
  template <SaveValue T>
  void Save(const std::string& key, const T& value, const std::string& file, const SaveSettings& settings = {});

  // Writes every file with unwritten changes now, on the calling thread (after a commit already
  // under way), and returns once they are on disk: true, or false when one could not be written.
  // A failure is reported (once, as for any failed commit); its changes stay in memory, and the
  // next commit tries again.
  bool Commit();
  // Asks the committer to write every unwritten change now, without waiting for it.
  void CommitSoon();
  // The number of saves made so far, and whether the first `count` of them are all on disk: a
  // caller that must not report a save before it lasts (the end of a level) waits for this
  // instead of committing on the frame.
  std::uint64_t SaveCount() const;
  // Both hand over saves that found the committer's lock taken, when it is free now: a caller
  // that polls them (and nothing else) still sees its saves land.
  bool Committed(std::uint64_t count) {
    TryApplyPending();
    return committedCount_.load() >= count;
  }
  // Whether the first `count` saves are settled: on disk, or their commit failed and the store
  // has said what is not kept (see BeginStartUp). A caller that reports a save once it lasts
  // waits for this: a folder that can never be written settles each save at its first try.
  bool Settled(std::uint64_t count) {
    TryApplyPending();
    return settledCount_.load() >= count;
  }
  // False once the start-up step found the folder held by another copy of the game: this store
  // then writes nothing, moves nothing aside, and keeps its saves in memory.
  bool saving() const { return saving_; }
  // The world calls this at the end of each frame: saves that found the committer's lock taken
  // are handed over (when it is free now). Where the committer has no thread of its own (the
  // browser), it also does the committer's work on the frame when a commit is due or asked for,
  // never on the first frame: that one is on screen before a sealed file's first key is derived
  // (a few hundred ms).
  void CommitIfDue();

  // The start-up step: checks that the folder can be written (creating it when missing) and, when
  // it cannot, says so once, naming the folder and the reason. It then takes the folder for this
  // store while it lives (an advisory lock, ".lock"): when another copy of the game holds it, it
  // says that the folder is in use, naming it, and the store plays without saving. EndStartUp has
  // the saves made since committed, together (no timed commit lands between the two, so a file
  // is never found with only some of the start-up's keys): at once, off the caller's thread, when
  // the folder passed the check; there and then when it did not, the failures covered by that
  // message. Otherwise only
  // the first failed commit is reported, and again the first one after a commit has succeeded.
  void BeginStartUp();
  void EndStartUp();

  // Messages about damaged files set aside and failed writes, oldest first. Each is also sent to
  // the sink, or to stderr when none is set. Messages of the committer reach the sink from its
  // thread; calls of the sink never overlap.
  std::vector<std::string> messages() const;
  void SetMessageSink(std::function<void(const std::string&)> sink);

  // Has the crypto backend derive, beside the caller where it can (the browser, whose own PBKDF2
  // answers later), the keys that opening the sealed `file` in `folder` will ask for: those of the
  // salts in the headers of its copies, with the settings' current password. Reads the headers
  // only and changes nothing; a copy that is missing, plain or damaged is passed over (its opening
  // says so). Returns how many derivations were started.
  static int DeriveKeysAhead(const std::string& folder, const std::string& file, const SaveSettings& settings);

  // PBKDF2 iterations for newly sealed files (recorded in each file, so older files still open).
  static constexpr std::uint32_t kKdfIterations = 100000;
  // The lowest count any build has written; a header outside [kOldestKdfIterations,
  // kKdfIterations] is damaged and refused before any key derivation.
  static constexpr std::uint32_t kOldestKdfIterations = 100000;

 private:
  struct File;
  struct Copy;
  struct KeyCache;
  enum class Decode;
  File& Open(const std::string& file, const SaveSettings& settings);
  File& OpenNew(const std::string& file, const SaveSettings& settings);
  bool KeyComing();
  static bool ReadKdfHeader(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& salt,
                            std::uint32_t& iterations, std::string& reason);
  void CheckSameSettings(const std::string& file, const File& open, const SaveSettings& settings) const;
  bool UseCopy(File& f, const std::string& file, const std::filesystem::path& copy, bool& damagedSeen);
  void SetAsideDamaged(File& f, const std::filesystem::path& copy, const std::string& reason);
  Decode DecodeCopy(const File& f, const std::vector<unsigned char>& bytes, Copy& out, std::string& reason);
  Decode DecodeSealed(const std::vector<unsigned char>& bytes, const SaveSettings& settings, Copy& out,
                      std::string& reason);
  void CheckBackup(File& f, const std::vector<unsigned char>& mainBytes);
  void MarkChanged(File& f, const std::string* key);
  bool CommitChanged();
  bool CommitFile(const std::string& file, File& f);
  std::vector<unsigned char> Encode(File& f, const std::string& file, const std::string& text);
  void Write(File& f, const std::vector<unsigned char>& bytes);
  bool LockFolder();
  // A save made while the committer held the lock: applied, in order, once the lock is free.
  struct Pending {
    File* file = nullptr;
    const std::string* key = nullptr;  // a key of the file's values
    StoredValue value;
  };
  static constexpr std::size_t kPendingSaves = 64;  // keys, not saves: one entry per key
  void Apply(File& f, const std::string& key, const StoredValue& value);
  void ApplyPending();
  void ApplyPendingNow();
  void TryApplyPending();
  void RemoveStaleTemporaryFiles();
  std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path, std::string& error);
  void StartCommitter();
  Worker::Clock::time_point CommitterJob();
  void SayFailedSave(const std::string& key, const std::string& file, const char* what);
  void Note(std::string message);

  std::string folder_;
  std::chrono::milliseconds commitDelay_;
  std::chrono::microseconds syncDelay_;
  SaveFiles& files_;
  std::map<std::string, std::unique_ptr<File>> open_;      // read once per run, then kept in memory
  std::unique_ptr<KeyCache> keys_;                         // derived keys by password and salt
  std::map<std::string, std::vector<SaveKeyRule>> rules_;  // by file name; the caller's thread only

  // Guards the files' values and what is waiting to be written. Held briefly by both threads:
  // never across a disk write.
  mutable std::mutex mutex_;
  int changedFiles_ = 0;  // files with changes not yet written
  // Saves made (by the caller's thread; read by it without a lock), and those whose values are in
  // the files (under mutex_): the difference waits in pending_.
  std::atomic<std::uint64_t> saveCount_{0};
  std::uint64_t appliedCount_ = 0;
  // The caller's thread's own: saves and a commit request that found the committer holding the lock.
  std::array<Pending, kPendingSaves> pending_{};
  std::size_t pendingCount_ = 0;
  bool commitSoonPending_ = false;
  std::atomic<std::uint64_t> committedCount_{0};  // every save up to this count is on disk
  std::atomic<std::uint64_t> settledCount_{0};    // every save up to this count is on disk or told lost
  std::atomic<bool> saving_{true};                // false: another copy holds the folder
  std::string tempTag_;                           // "<pid>-<n>": this store's temporary names
  int lockFd_ = -1;                               // the folder's lock, held while the store lives
  std::chrono::steady_clock::time_point commitDue_;
  bool commitAsked_ = false;
  bool framesSeen_ = false;   // CommitIfDue has been called: the first frame's end commits nothing
  bool startUpHeld_ = false;  // no timed commit between BeginStartUp and EndStartUp
  bool stopping_ = false;
  std::unique_ptr<Worker> committer_;  // started by the first save

  // One commit at a time, by the committer or a caller of Commit(); guards what only a commit
  // touches (the files' salts and disk state, the write-failure flags below).
  std::mutex commitMutex_;
  bool backupFailureSaid_ = false;
  bool folderSyncFailureSaid_ = false;

  // Guards the messages, the sink and the reporting state.
  mutable std::mutex notesMutex_;
  std::vector<std::string> messages_;
  std::function<void(const std::string&)> sink_;
  bool inStartUp_ = false;        // between BeginStartUp and the end of EndStartUp
  bool folderFaultSaid_ = false;  // the start-up check said the folder cannot be used
  bool saveFailureSaid_ = false;  // a failed save was reported (or covered) since the last good one
};

extern template bool SaveStore::Load<bool>(const std::string&, const std::string&, const SaveSettings&);
extern template std::uint8_t SaveStore::Load<std::uint8_t>(const std::string&, const std::string&, const SaveSettings&);
extern template std::uint16_t SaveStore::Load<std::uint16_t>(const std::string&, const std::string&,
                                                             const SaveSettings&);
extern template std::int32_t SaveStore::Load<std::int32_t>(const std::string&, const std::string&, const SaveSettings&);
extern template std::optional<bool> SaveStore::TryLoad<bool>(const std::string&, const std::string&,
                                                             const SaveSettings&);
extern template std::optional<std::uint8_t> SaveStore::TryLoad<std::uint8_t>(const std::string&, const std::string&,
                                                                             const SaveSettings&);
extern template std::optional<std::uint16_t> SaveStore::TryLoad<std::uint16_t>(const std::string&, const std::string&,
                                                                               const SaveSettings&);
extern template std::optional<std::int32_t> SaveStore::TryLoad<std::int32_t>(const std::string&, const std::string&,
                                                                             const SaveSettings&);
extern template void SaveStore::Save<bool>(const std::string&, const bool&, const std::string&, const SaveSettings&);
extern template void SaveStore::Save<std::uint8_t>(const std::string&, const std::uint8_t&, const std::string&,
                                                   const SaveSettings&);
extern template void SaveStore::Save<std::uint16_t>(const std::string&, const std::uint16_t&, const std::string&,
                                                    const SaveSettings&);
extern template void SaveStore::Save<std::int32_t>(const std::string&, const std::int32_t&, const std::string&,
                                                   const SaveSettings&);

}  // namespace platform
