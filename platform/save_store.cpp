#include "platform/save_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>
#include <variant>

#include "platform/crypto.h"
#include "platform/invariant.h"
#include "platform/save_folder.h"

namespace platform {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using Value = SaveStore::StoredValue;

// Plain files: {"format": kPlainFormat, "version": 1, "values": {key: {"type": t, "value": v}}}.
constexpr const char* kPlainFormat = "blazerun save";
constexpr int kPlainVersion = 1;

// Sealed files: magic(8) version(1) iterations(4, little endian) salt(16) nonce(12) | tag(16) |
// ciphertext of the plain form. The first 41 bytes are authenticated with the ciphertext.
constexpr unsigned char kMagic[8] = {'B', 'L', 'Z', 'S', 'E', 'A', 'L', 0};
constexpr unsigned char kSealVersion = 1;
constexpr std::size_t kSaltSize = 16, kNonceSize = 12, kTagSize = 16, kKeySize = 32;
constexpr std::size_t kHeaderSize = sizeof kMagic + 1 + 4 + kSaltSize + kNonceSize;
static_assert(SaveStore::kOldestKdfIterations <= SaveStore::kKdfIterations);
constexpr std::size_t kMaxFileSize = 1 << 20;

const char* TypeName(const Value& v) {
  static const char* names[] = {"bool", "u8", "u16", "i32"};
  return names[v.index()];
}

template <class T>
const char* TypeNameOf() {
  return TypeName(Value(T{}));
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::string ErrnoText(int err) { return std::strerror(err); }

// Only plain names: a file name can never reach outside the save folder.
bool IsValidFileName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
  return true;
}

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus ReadAll(SaveFiles& files, const fs::path& path, Bytes& out, std::string& reason) {
  int fd = files.OpenToRead(path.c_str());
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return ReadStatus::Missing;
    reason = "cannot be opened: " + ErrnoText(errno);
    return ReadStatus::Failed;
  }
  out.clear();
  unsigned char buf[8192];
  for (;;) {
    ssize_t n = files.Read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = "cannot be read: " + ErrnoText(errno);
      files.Close(fd);
      return ReadStatus::Failed;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
    if (out.size() > kMaxFileSize) {
      reason = "is larger than any save file (over 1 MiB)";
      files.Close(fd);
      return ReadStatus::Failed;
    }
  }
  files.Close(fd);
  return ReadStatus::Ok;
}

// A slow disk, played for benchmarks and tests (SaveStoreOptions::syncDelay).
void SlowSync(std::chrono::microseconds delay) {
  if (delay > std::chrono::microseconds::zero()) std::this_thread::sleep_for(delay);
}

// Writes the whole of `bytes` to `path` as a new file and syncs it to the disk. Whatever is at the
// name (a stale temporary file, or a planted link) is removed first, and the exclusive, no-follow
// open never writes through a link that appears meanwhile. Returns 0, or the errno of the step
// named in `step`; a file that was created is removed again on failure.
int WriteNewFile(SaveFiles& files, const fs::path& path, const Bytes& bytes, const char*& step,
                 std::chrono::microseconds syncDelay = std::chrono::microseconds::zero()) {
  files.Remove(path.c_str());  // a failure here (a folder at the name) makes the create below fail
  step = "create";
  int fd = files.CreateNew(path.c_str());
  if (fd < 0) return errno;
  auto fail = [&](const char* what) {
    int err = errno;
    step = what;
    files.Close(fd);
    files.Remove(path.c_str());
    return err;
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = files.Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("write");
    done += static_cast<std::size_t>(n);
  }
  if (files.Sync(fd) != 0) return fail("sync");
  SlowSync(syncDelay);
  if (files.Close(fd) != 0) {
    int err = errno;
    step = "close";
    files.Remove(path.c_str());
    return err;
  }
  return 0;
}

// Puts `bytes` at `target` whole or not at all: written and synced under `temp`, then renamed
// over it.
void ReplaceFile(SaveFiles& files, const fs::path& temp, const fs::path& target, const Bytes& bytes,
                 std::chrono::microseconds syncDelay) {
  const char* step = "";
  if (int err = WriteNewFile(files, temp, bytes, step, syncDelay))
    throw SaveStoreError(std::string("cannot ") + step + " " + Quote(temp.string()) + ": " + ErrnoText(err));
  if (files.Rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    files.Remove(temp.c_str());
    throw SaveStoreError("cannot replace " + Quote(target.string()) + ": " + ErrnoText(err));
  }
}

// Makes renames and links in `folder` durable.
void SyncFolder(SaveFiles& files, const fs::path& folder, std::chrono::microseconds syncDelay) {
  int fd = files.OpenFolder(folder.c_str());
  if (fd < 0) throw SaveStoreError("cannot open folder " + Quote(folder.string()) + ": " + ErrnoText(errno));
  int rc = files.Sync(fd);
  int err = errno;
  files.Close(fd);
  SlowSync(syncDelay);
  // Some file systems cannot sync a folder; the data itself was synced already.
  if (rc != 0 && err != EINVAL && err != EROFS)
    throw SaveStoreError("cannot sync folder " + Quote(folder.string()) + ": " + ErrnoText(err));
}

std::string TimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// Moves `path` to a new name beside it, never replacing an existing file. Returns the new path.
std::optional<fs::path> SetAside(SaveFiles& files, const fs::path& path, std::string& error) {
  const std::string base = path.string() + ".damaged-" + TimeStamp();
  for (int n = 1; n < 1000; ++n) {
    fs::path target = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
    // link() fails instead of replacing, so an earlier set-aside copy is never lost.
    if (files.Link(path.c_str(), target.c_str()) == 0) {
      if (files.Remove(path.c_str()) != 0) {
        error = "cannot remove it after copying: " + ErrnoText(errno);
        return std::nullopt;
      }
      return target;
    }
    if (errno == EEXIST) continue;
    // File systems without hard links: check, then rename (single-writer folder).
    std::error_code ec;
    if (fs::exists(target, ec)) continue;
    if (files.Rename(path.c_str(), target.c_str()) == 0) return target;
    error = ErrnoText(errno);
    return std::nullopt;
  }
  error = "too many set-aside copies";
  return std::nullopt;
}

nlohmann::json ToJson(const std::map<std::string, Value>& values) {
  nlohmann::json vals = nlohmann::json::object();
  for (const auto& [key, v] : values) {
    nlohmann::json entry;
    entry["type"] = TypeName(v);
    std::visit(
        [&](auto x) {
          if constexpr (std::is_same_v<decltype(x), bool>) entry["value"] = x;
          else entry["value"] = static_cast<std::int64_t>(x);
        },
        v);
    vals[key] = std::move(entry);
  }
  return {{"format", kPlainFormat}, {"version", kPlainVersion}, {"values", std::move(vals)}};
}

// Reads the parsed plain form into `out`; false with `reason` at the first fault.
bool ReadValues(const nlohmann::json& doc, std::map<std::string, Value>& out, std::string& reason) {
  if (!doc.is_object()) {
    reason = "is not a save file (not a JSON object)";
    return false;
  }
  const auto format = doc.find("format");
  if (format == doc.end() || !format->is_string() || format->get<std::string>() != kPlainFormat) {
    reason = "is not a save file (\"format\" is missing or not " + Quote(kPlainFormat) + ")";
    return false;
  }
  const auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_integer()) {
    reason = "is not a save file (\"version\" is missing or not a whole number)";
    return false;
  }
  if (!version->is_number_unsigned() || version->get<std::uint64_t>() != kPlainVersion) {
    reason = "has version " + version->dump() + ", this game reads version " + std::to_string(kPlainVersion);
    return false;
  }
  const auto entries = doc.find("values");
  if (entries == doc.end() || !entries->is_object()) {
    reason = "is not a save file (\"values\" is missing or not an object)";
    return false;
  }
  std::map<std::string, Value> values;
  for (const auto& [key, entry] : entries->items()) {
    const std::string where = "key " + Quote(key);
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string() || !entry.contains("value")) {
      reason = "has a malformed entry at " + where;
      return false;
    }
    const std::string type = entry["type"].get<std::string>();
    const nlohmann::json& v = entry["value"];
    if (type == "bool") {
      if (!v.is_boolean()) {
        reason = "has a non-boolean value at " + where;
        return false;
      }
      values[key] = v.get<bool>();
      continue;
    }
    std::int64_t lo, hi;
    if (type == "u8") lo = 0, hi = 0xff;
    else if (type == "u16") lo = 0, hi = 0xffff;
    else if (type == "i32") lo = INT32_MIN, hi = INT32_MAX;
    else {
      reason = "has unknown type " + Quote(type) + " at " + where;
      return false;
    }
    const bool inRange = v.is_number_unsigned()  ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi)
                         : v.is_number_integer() ? v.get<std::int64_t>() >= lo && v.get<std::int64_t>() <= hi
                                                 : false;
    if (!inRange) {
      reason = "has a value out of range for " + type + " at " + where;
      return false;
    }
    std::int64_t n = v.get<std::int64_t>();
    if (type == "u8") values[key] = static_cast<std::uint8_t>(n);
    else if (type == "u16") values[key] = static_cast<std::uint16_t>(n);
    else values[key] = static_cast<std::int32_t>(n);
  }
  out = std::move(values);
  return true;
}

// Reads the plain form; any fault refuses the whole file (never half-read), and none escapes as a
// library error.
bool FromJson(const Bytes& bytes, std::map<std::string, Value>& out, std::string& reason) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(bytes.begin(), bytes.end());
  } catch (const nlohmann::json::parse_error& e) {
    reason = "is not valid JSON (at byte " + std::to_string(e.byte) + ")";
    return false;
  } catch (const nlohmann::json::exception&) {
    // The parser refuses numbers beyond a double's range (such as 1e400) this way.
    reason = "holds a number too large to read";
    return false;
  }
  try {
    return ReadValues(doc, out, reason);
  } catch (const nlohmann::json::exception&) {
    reason = "is not a save file of this game";
    return false;
  }
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

bool LooksSealed(const Bytes& b) {
  return b.size() >= sizeof kMagic && std::memcmp(b.data(), kMagic, sizeof kMagic) == 0;
}

void Wipe(std::string& secret) { crypto::Wipe(secret.data(), secret.size()); }

// Former passwords serve only to open a file: none is kept in the clear once it is open.
void WipeFormerPasswords(SaveSettings& settings) {
  for (std::string& former : settings.formerPasswords) Wipe(former);
  settings.formerPasswords.clear();
}

}  // namespace

// One file: its values in memory, what is waiting to be written, and its state on disk.
struct SaveStore::File {
  SaveSettings settings;  // the former passwords are dropped once the file is open
  // Under mutex_ once the file is open (written by Save, read by a commit).
  std::map<std::string, Value> values;
  bool changed = false;                  // values holds changes not yet written
  const std::string* lastKey = nullptr;  // the key saved last, a key of `values`: named in messages
  // Under commitMutex_ once the file is open.
  bool mainGood = false;       // the file on disk holds what was last read or written
  bool blocked = false;        // a damaged copy could not be set aside: never write over it
  bool backupBlocked = false;  // the same, for a damaged backup beside a good file
  Bytes salt;                  // sealed files: kept for the run, so the key is derived once;
                               // empty until the next commit picks a new one
  std::uint32_t iterations = kKdfIterations;
  fs::path main, backup, temp, backupTemp;
  std::vector<SaveKeyRule> rules;  // the caller's rules for its keys, as at the file's opening

  ~File() {
    Wipe(settings.password);
    WipeFormerPasswords(settings);
  }
};

// One copy (the file or its backup) as decoded.
struct SaveStore::Copy {
  std::map<std::string, Value> values;
  Bytes salt;
  std::uint32_t iterations = kKdfIterations;
  bool formerPassword = false;  // opened with one of the settings' former passwords
};

enum class SaveStore::Decode { Ok, Damaged, OtherKind };

// Keys derived by PBKDF2, found by a digest of password, salt and iteration count, so that
// neither the password nor the salt is kept; the keys are wiped when the store goes. Used by both
// threads: by the reads of Open and by commits.
struct SaveStore::KeyCache {
  using Id = std::array<unsigned char, 32>;
  using Key = std::array<unsigned char, kKeySize>;
  std::mutex mutex;
  std::map<Id, Key> keys;  // a map: a key handed out stays where it is while others are added

  ~KeyCache() {
    for (auto& [id, key] : keys) crypto::Wipe(key.data(), key.size());
  }
  static Id Digest(const std::string& password, const Bytes& salt, std::uint32_t iterations) {
    const unsigned char separator = 0;
    unsigned char count[4];
    for (int i = 0; i < 4; ++i) count[i] = static_cast<unsigned char>(iterations >> (8 * i));
    Id id{};
    const crypto::Part parts[] = {
        {password.data(), password.size()}, {&separator, 1}, {salt.data(), salt.size()}, {count, sizeof count}};
    if (!crypto::Sha256(parts, std::size(parts), id.data())) throw SaveStoreError("key derivation failed (digest)");
    return id;
  }
  const Key& Get(const std::string& password, const Bytes& salt, std::uint32_t iterations) {
    const Id id = Digest(password, salt, iterations);
    std::lock_guard lock(mutex);
    auto it = keys.find(id);
    if (it != keys.end()) return it->second;
    Key key{};
    if (!crypto::DeriveKey(password, salt.data(), salt.size(), iterations, key.data(), kKeySize))
      throw SaveStoreError("key derivation failed");
    it = keys.emplace(id, key).first;
    crypto::Wipe(key.data(), key.size());
    return it->second;
  }
};

namespace {

// Opens the ciphertext of a sealed file whose header was checked; false when the key does not
// open it (damage, or another password: GCM cannot tell the two apart).
bool Unseal(const Bytes& bytes, const std::array<unsigned char, kKeySize>& key, Bytes& plain) {
  const unsigned char* nonce = bytes.data() + sizeof kMagic + 1 + 4 + kSaltSize;
  const unsigned char* tag = bytes.data() + kHeaderSize;
  const unsigned char* ct = tag + kTagSize;
  const std::size_t ctLen = bytes.size() - kHeaderSize - kTagSize;
  plain.assign(ctLen, 0);
  if (!crypto::OpenAesGcm(key.data(), nonce, kNonceSize, bytes.data(), kHeaderSize, ct, ctLen, tag, plain.data())) {
    crypto::Wipe(plain.data(), plain.size());
    return false;
  }
  return true;
}

// The sealed form of `text`: header (with `salt` and `iterations`), tag, ciphertext.
Bytes Seal(const std::string& text, const std::array<unsigned char, kKeySize>& key, const Bytes& salt,
           std::uint32_t iterations, const std::string& file) {
  unsigned char nonce[kNonceSize];
  // A fresh nonce for every write: GCM must never reuse one under the same key.
  if (!crypto::RandomBytes(nonce, kNonceSize)) throw SaveStoreError("no random nonce available for " + Quote(file));
  Bytes out(kHeaderSize + kTagSize + text.size());
  unsigned char* header = out.data();
  std::memcpy(header, kMagic, sizeof kMagic);
  header[sizeof kMagic] = kSealVersion;
  for (int i = 0; i < 4; ++i) header[sizeof kMagic + 1 + i] = static_cast<unsigned char>(iterations >> (8 * i));
  std::memcpy(header + sizeof kMagic + 1 + 4, salt.data(), kSaltSize);
  std::memcpy(header + sizeof kMagic + 1 + 4 + kSaltSize, nonce, kNonceSize);
  unsigned char* tag = out.data() + kHeaderSize;
  unsigned char* ct = tag + kTagSize;
  const bool ok = crypto::SealAesGcm(key.data(), nonce, kNonceSize, out.data(), kHeaderSize,
                                     reinterpret_cast<const unsigned char*>(text.data()), text.size(), ct, tag);
  if (!ok) throw SaveStoreError("sealing " + Quote(file) + " failed");
  return out;
}

const char* TypeName(SaveType type) {
  static const char* names[] = {"bool", "u8", "u16", "i32"};
  return names[static_cast<int>(type)];
}

// The first value of `values` that breaks its key's rule, told in `reason`; false when all keep
// to them. A value of another type than the caller writes, or beyond the range it keeps to, is
// damage like a failed check: using it would start the game from something it never saved.
bool BreaksRules(const std::map<std::string, Value>& values, const std::vector<SaveKeyRule>& rules,
                 std::string& reason) {
  for (const SaveKeyRule& rule : rules) {
    auto it = values.find(rule.key);
    if (it == values.end()) continue;
    const Value& v = it->second;
    // "an i32", "a u16".
    auto named = [](const char* type) { return std::string(type[0] == 'i' ? "an " : "a ") + type; };
    std::string kept = named(TypeName(rule.type));
    if (rule.type != SaveType::Bool) kept += " from " + std::to_string(rule.min) + " to " + std::to_string(rule.max);
    if (static_cast<int>(v.index()) != static_cast<int>(rule.type)) {
      reason = "holds " + named(TypeName(v)) + " at key " + Quote(rule.key) + ", where this game keeps " + kept;
      return true;
    }
    if (rule.type == SaveType::Bool) continue;
    const std::int64_t n = std::visit([](auto x) { return static_cast<std::int64_t>(x); }, v);
    if (n < rule.min || n > rule.max) {
      reason = "holds " + std::to_string(n) + " at key " + Quote(rule.key) + ", where this game keeps " + kept;
      return true;
    }
  }
  return false;
}

}  // namespace

SaveStore::SaveStore(std::string folder, SaveStoreOptions options)
    : folder_(std::move(folder)),
      commitDelay_(options.commitDelay),
      syncDelay_(options.syncDelay),
      files_(options.files ? *options.files : SystemSaveFiles()),
      keys_(std::make_unique<KeyCache>()) {
  static std::atomic<unsigned> stores{0};
  tempTag_ = std::to_string(::getpid()) + "-" + std::to_string(stores.fetch_add(1));
}

SaveStore::~SaveStore() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (committer_) committer_->Stop();
  ApplyPendingNow();
  CommitChanged();
  UnlockSaveFolder(lockFd_);  // the folder is free for the next copy
}

void SaveStore::Note(std::string message) {
  std::lock_guard lock(notesMutex_);
  if (sink_) sink_(message);
  else std::fprintf(stderr, "blazerun: %s\n", message.c_str());
  messages_.push_back(std::move(message));
}

std::vector<std::string> SaveStore::messages() const {
  std::lock_guard lock(notesMutex_);
  return messages_;
}

void SaveStore::SetMessageSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(notesMutex_);
  sink_ = std::move(sink);
}

void SaveStore::BeginStartUp() {
  {
    std::lock_guard lock(notesMutex_);
    inStartUp_ = true;
  }
  {
    // The start-up's saves go to disk together: a timed commit part-way would leave a file
    // with only some of its keys (a level without its coins) for a kill to find.
    std::lock_guard lock(mutex_);
    startUpHeld_ = true;
  }
  std::string reason;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    reason = "it cannot be created (" + ec.message() + ")";
  } else if (!fs::is_directory(folder_, ec)) {
    reason = "it is not a folder";
  } else {
    // Only a real write shows whether the folder takes files (read-only mounts, permissions).
    // The name starts with '.', which no save file's name may.
    const fs::path probe = fs::path(folder_) / ".write-check.tmp";
    const char* step = "";
    if (int err = WriteNewFile(files_, probe, {}, step))
      reason = std::string("no file can be written in it (") + ErrnoText(err) + ")";
    else files_.Remove(probe.c_str());
  }
  if (reason.empty()) {
    if (LockFolder()) return;
    // Another copy of the game plays on this folder: its saves are left as they are, and this
    // copy keeps its own progress in memory only.
    saving_ = false;
    {
      std::lock_guard lock(notesMutex_);
      folderFaultSaid_ = true;
    }
    Note("save folder " + Quote(folder_) + " is in use by another copy of the game; this copy plays without saving");
    return;
  }
  {
    std::lock_guard lock(notesMutex_);
    folderFaultSaid_ = true;
  }
  Note("save folder " + Quote(folder_) + " cannot be used: " + reason + "; progress is kept for this run only");
}

// Takes the folder for this store for as long as it lives: an advisory lock on ".lock" (a name no
// save file can have), which the kernel drops with the process, so a power cut or a kill leaves no
// stale lock. False only when another process (or another store) holds it; a file system without
// locks is used unlocked. Once the folder is this store's, temporary files left by a copy that died
// mid-write are removed.
bool SaveStore::LockFolder() {
  switch (LockSaveFolder(folder_, lockFd_)) {
    case FolderLock::kInUse: return false;
    case FolderLock::kUnlocked: return true;
    case FolderLock::kTaken: break;
  }
  RemoveStaleTemporaryFiles();
  return true;
}

namespace {

// A save file's or backup's temporary name: "<file>.save[.bak].tmp", then "-<pid>-<n>" (or
// nothing, as older builds named them).
bool IsTemporaryName(const std::string& name) {
  for (const char* suffix : {".save.tmp", ".save.bak.tmp"}) {
    const std::size_t at = name.rfind(suffix);
    if (at == std::string::npos || at == 0) continue;
    const std::string tag = name.substr(at + std::strlen(suffix));
    if (tag.empty()) return true;
    int dashes = 0;
    bool digits = tag[0] == '-' && tag.back() != '-';
    for (char c : tag) dashes += c == '-', digits = digits && (c == '-' || std::isdigit(static_cast<unsigned char>(c)));
    if (digits && dashes == 2) return true;
  }
  return false;
}

}  // namespace

void SaveStore::RemoveStaleTemporaryFiles() {
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (name[0] != '.' && IsTemporaryName(name) && it->symlink_status(typeError).type() != fs::file_type::directory)
      ::unlink(it->path().c_str());
  }
}

std::optional<fs::path> SaveStore::MoveAside(const fs::path& path, std::string& error) {
  if (!saving_) {
    error = "another copy of the game uses the folder";
    return std::nullopt;
  }
  return SetAside(files_, path, error);
}

// The first launch's values go to disk with the start, still covered by the folder's message.
void SaveStore::EndStartUp() {
  bool folderFault = false;
  {
    std::lock_guard lock(notesMutex_);
    folderFault = folderFaultSaid_;
  }
  // A folder that took the start-up check's file gets the start-up saves off the first frame (a
  // sealed file's key derivation is most of a start); one that did not is tried now, its
  // failures covered by the start-up message.
  {
    std::lock_guard lock(mutex_);
    startUpHeld_ = false;
  }
  if (committer_) committer_->Wake();  // a timed commit held back is due now
  if (folderFault) Commit();
  else CommitSoon();
  std::lock_guard lock(notesMutex_);
  inStartUp_ = false;
}

// The key derivation's inputs in a sealed file's header, whose size and version were checked.
bool SaveStore::ReadKdfHeader(const Bytes& bytes, Bytes& salt, std::uint32_t& iterations, std::string& reason) {
  const unsigned char* p = bytes.data() + sizeof kMagic + 1;
  iterations = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  // Only counts the game writes: a damaged count must not cost seconds of key derivation.
  if (iterations < kOldestKdfIterations || iterations > kKdfIterations) {
    reason = "has a damaged header (iteration count " + std::to_string(iterations) + ")";
    return false;
  }
  salt.assign(p + 4, p + 4 + kSaltSize);
  return true;
}

int SaveStore::DeriveKeysAhead(const std::string& folder, const std::string& file, const SaveSettings& settings) {
  if (!settings.encrypted || !IsValidFileName(file)) return 0;
  const fs::path main = fs::path(folder) / (file + ".save");
  std::vector<Bytes> salts;
  int started = 0;
  for (const fs::path& copy : {main, fs::path(main.string() + ".bak")}) {
    Bytes bytes, salt;
    std::uint32_t iterations = 0;
    std::string reason;
    if (ReadAll(SystemSaveFiles(), copy, bytes, reason) != ReadStatus::Ok || !LooksSealed(bytes) ||
        bytes.size() < kHeaderSize + kTagSize || bytes[sizeof kMagic] != kSealVersion ||
        !ReadKdfHeader(bytes, salt, iterations, reason))
      continue;
    // A backup written with its file shares the file's salt: one key serves both.
    if (std::find(salts.begin(), salts.end(), salt) != salts.end()) continue;
    if (crypto::DeriveKeyAhead(settings.password, salt.data(), salt.size(), iterations, kKeySize)) ++started;
    salts.push_back(std::move(salt));
  }
  return started;
}

SaveStore::Decode SaveStore::DecodeSealed(const Bytes& bytes, const SaveSettings& settings, Copy& out,
                                          std::string& reason) {
  // Header fields, then the authenticated plaintext.
  if (bytes.size() < kHeaderSize + kTagSize) {
    reason = "is truncated (" + std::to_string(bytes.size()) + " bytes)";
    return Decode::Damaged;
  }
  if (bytes[sizeof kMagic] != kSealVersion) {
    reason = "has sealed-file version " + std::to_string(bytes[sizeof kMagic]) + ", this game reads version " +
             std::to_string(kSealVersion);
    return Decode::Damaged;
  }
  Bytes salt;
  std::uint32_t iterations = 0;
  if (!ReadKdfHeader(bytes, salt, iterations, reason)) return Decode::Damaged;
  std::vector<const std::string*> passwords{&settings.password};
  for (const std::string& former : settings.formerPasswords)
    if (std::none_of(passwords.begin(), passwords.end(), [&](const std::string* pw) { return *pw == former; }))
      passwords.push_back(&former);
  for (std::size_t i = 0; i < passwords.size(); ++i) {
    Bytes plain;
    if (!Unseal(bytes, keys_->Get(*passwords[i], salt, iterations), plain)) continue;
    const bool read = FromJson(plain, out.values, reason);
    crypto::Wipe(plain.data(), plain.size());
    if (!read) return Decode::Damaged;
    out.salt = std::move(salt);
    out.iterations = iterations;
    out.formerPassword = i > 0;
    return Decode::Ok;
  }
  reason = passwords.size() > 1
               ? "failed its authenticity check with every password this build knows (damaged, or sealed with another)"
               : "failed its authenticity check (damaged, or sealed with another password)";
  return Decode::Damaged;
}

SaveStore::Decode SaveStore::DecodeCopy(const File& f, const Bytes& bytes, Copy& out, std::string& reason) {
  const SaveSettings& settings = f.settings;
  if (settings.encrypted && !LooksSealed(bytes)) {
    std::map<std::string, Value> probe;
    std::string ignored;
    if (FromJson(bytes, probe, ignored)) return Decode::OtherKind;
    reason = "is not a sealed save file (bad header)";
    return Decode::Damaged;
  }
  if (!settings.encrypted && LooksSealed(bytes)) return Decode::OtherKind;
  const Decode d = !settings.encrypted ? (FromJson(bytes, out.values, reason) ? Decode::Ok : Decode::Damaged)
                                       : DecodeSealed(bytes, settings, out, reason);
  if (d == Decode::Ok && BreaksRules(out.values, f.rules, reason)) return Decode::Damaged;
  return d;
}

// With the file itself good, its backup is checked now rather than on the day it is needed.
void SaveStore::CheckBackup(File& f, const Bytes& mainBytes) {
  Bytes bytes;
  std::string reason;
  const ReadStatus rs = ReadAll(files_, f.backup, bytes, reason);
  if (rs == ReadStatus::Missing) return;
  if (rs == ReadStatus::Ok) {
    if (bytes == mainBytes) return;  // the usual case: a copy of the last save
    Copy copy;
    const Decode d = DecodeCopy(f, bytes, copy, reason);
    if (d == Decode::Ok) return;  // an older good copy (the last backup write failed)
    if (d == Decode::OtherKind)
      reason = std::string("is ") + (f.settings.encrypted ? "plain" : "sealed") + ", unlike its file";
  }
  std::string error;
  if (auto aside = MoveAside(f.backup, error)) {
    Note("backup copy " + Quote(f.backup.string()) + " " + reason + "; set aside as " + Quote(aside->string()) +
         "; the next save writes a new one");
  } else {
    f.backupBlocked = true;
    Note("backup copy " + Quote(f.backup.string()) + " " + reason + "; it could not be set aside (" + error +
         "), so it will not be written over");
  }
}

SaveStore::File& SaveStore::Open(const std::string& file, const SaveSettings& settings) {
  if (!IsValidFileName(file))
    throw SaveStoreError("save file name " + Quote(file) + " is not valid: use letters, digits, '_', '-' or '.'");
  // Only this thread adds files, so looking one up needs no lock.
  if (auto it = open_.find(file); it != open_.end()) {
    CheckSameSettings(file, *it->second, settings);
    return *it->second;
  }
  return OpenNew(file, settings);
}

void SaveStore::CheckSameSettings(const std::string& file, const File& open, const SaveSettings& settings) const {
  const SaveSettings& own = open.settings;
  if (own.encrypted != settings.encrypted)
    throw SaveStoreError("save file " + Quote(file) + " is " + (own.encrypted ? "sealed" : "plain") +
                         " in this run; it was opened with other settings");
  if (own.encrypted && own.password != settings.password)
    throw SaveStoreError("save file " + Quote(file) + " refused: the password differs from the one it was opened with");
}

// The first use of a file in this run: the file itself, or else its backup, with each damaged
// copy set aside on the way.
SaveStore::File& SaveStore::OpenNew(const std::string& file, const SaveSettings& settings) {
  auto f = std::make_unique<File>();
  f->settings = settings;
  if (auto rules = rules_.find(file); rules != rules_.end()) f->rules = rules->second;
  f->main = fs::path(folder_) / (file + ".save");
  f->backup = f->main.string() + ".bak";
  // Names of this store's own: two stores on one folder never write the same temporary file.
  f->temp = f->main.string() + ".tmp-" + tempTag_;
  f->backupTemp = f->backup.string() + ".tmp-" + tempTag_;

  bool damagedSeen = false;
  for (const fs::path* copy : {&f->main, &f->backup})
    if (UseCopy(*f, file, *copy, damagedSeen)) break;
  if (damagedSeen && f->values.empty() && !f->mainGood)
    Note("save file " + Quote(file) + ": no good copy left, starting with no saved values");

  // Only the current password seals the file from now on.
  WipeFormerPasswords(f->settings);
  // A file to be sealed anew gets its salt now rather than at its first commit, so that its key
  // can be derived while the game starts (where the backend can: one without threads would
  // otherwise derive it on the frame that commits). With no random bytes now, the commit asks again.
  if (f->settings.encrypted && f->salt.empty()) {
    Bytes salt(kSaltSize);
    if (crypto::RandomBytes(salt.data(), kSaltSize)) {
      f->salt = std::move(salt);
      f->iterations = kKdfIterations;
      // A salt just drawn is in no key yet.
      crypto::DeriveKeyAhead(f->settings.password, f->salt.data(), f->salt.size(), f->iterations, kKeySize);
    }
  }
  std::lock_guard lock(mutex_);
  return *open_.emplace(file, std::move(f)).first->second;
}

// Reads one copy (the file or its backup) into `f`; true when it was good and is used. A missing
// copy changes nothing; a damaged one is set aside and sets `damagedSeen`; a copy of the other
// kind (plain opened as sealed, or the reverse) is refused, leaving every file as it was.
bool SaveStore::UseCopy(File& f, const std::string& file, const fs::path& copy, bool& damagedSeen) {
  Bytes bytes;
  std::string reason;
  const ReadStatus rs = ReadAll(files_, copy, bytes, reason);
  if (rs == ReadStatus::Missing) return false;
  Copy decoded;
  const Decode d = rs == ReadStatus::Ok ? DecodeCopy(f, bytes, decoded, reason) : Decode::Damaged;
  if (d == Decode::OtherKind)
    throw SaveStoreError("save file " + Quote(copy.string()) + " is " + (f.settings.encrypted ? "plain" : "sealed") +
                         " but was opened as " + (f.settings.encrypted ? "sealed" : "plain") +
                         "; it was left untouched");
  if (d == Decode::Damaged) {
    damagedSeen = true;
    SetAsideDamaged(f, copy, reason);
    return false;
  }
  f.values = std::move(decoded.values);
  f.salt = std::move(decoded.salt);
  f.iterations = decoded.iterations;
  f.mainGood = &copy == &f.main;
  if (damagedSeen) Note("save file " + Quote(file) + ": using the last good copy " + Quote(copy.string()));
  if (decoded.formerPassword) {
    // A new salt at the next commit, and with it a key from the current password.
    f.salt.clear();
    Note("save file " + Quote(copy.string()) +
         " was sealed with a former password; its next save seals it with the current one");
  }
  if (f.mainGood) CheckBackup(f, bytes);
  return true;
}

void SaveStore::SetAsideDamaged(File& f, const fs::path& copy, const std::string& reason) {
  std::string error;
  if (auto aside = MoveAside(copy, error)) {
    Note("save file " + Quote(copy.string()) + " " + reason + "; set aside as " + Quote(aside->string()));
    return;
  }
  f.blocked = true;
  Note("save file " + Quote(copy.string()) + " " + reason + "; it could not be set aside (" + error +
       "), so it will not be written over");
}

// What a commit writes: the plain form, sealed when the file is.
Bytes SaveStore::Encode(File& f, const std::string& file, const std::string& text) {
  if (!f.settings.encrypted) return ToBytes(text);
  if (f.salt.empty()) {
    f.salt.resize(kSaltSize);
    if (!crypto::RandomBytes(f.salt.data(), kSaltSize)) {
      f.salt.clear();
      throw SaveStoreError("no random salt available for " + Quote(file));
    }
    f.iterations = kKdfIterations;
  }
  return Seal(text, keys_->Get(f.settings.password, f.salt, f.iterations), f.salt, f.iterations, file);
}

void SaveStore::Write(File& f, const Bytes& bytes) {
  if (f.blocked)
    throw SaveStoreError("save file " + Quote(f.main.string()) +
                         " is damaged and could not be set aside; not writing over it");
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) throw SaveStoreError("cannot create the save folder " + Quote(folder_) + ": " + ec.message());

  ReplaceFile(files_, f.temp, f.main, bytes, syncDelay_);
  f.mainGood = true;
  // The new file, now whole and in place, is also written as the backup (its own copy, not a
  // link: damage to one must not reach the other). A file damaged later on then falls back to
  // exactly the last commit, losing no progress.
  // The commit itself has succeeded by now, so a backup that cannot be written is reported, not
  // thrown: a throw would have the commit tried again, and a file whose backup keeps failing
  // would be written over and over.
  if (!f.backupBlocked) {
    try {
      ReplaceFile(files_, f.backupTemp, f.backup, bytes, syncDelay_);
      backupFailureSaid_ = false;
    } catch (const SaveStoreError& e) {
      if (!backupFailureSaid_)
        Note(std::string("backup copy not updated: ") + e.what() +
             "; later failures are not reported until one succeeds");
      backupFailureSaid_ = true;
    }
  }
  // The new file is complete and in place; if the folder cannot be synced only the rename's
  // durability is in doubt (a power cut would leave the old, whole file), so this is reported,
  // not thrown.
  try {
    SyncFolder(files_, folder_, syncDelay_);
    folderSyncFailureSaid_ = false;
  } catch (const SaveStoreError& e) {
    if (!folderSyncFailureSaid_) Note(std::string(e.what()) + "; later failures are not reported until one succeeds");
    folderSyncFailureSaid_ = true;
  }
}

// Called with mutex_ held.
void SaveStore::MarkChanged(File& f, const std::string* key) {
  if (key) f.lastKey = key;
  if (f.changed) return;
  f.changed = true;
  if (changedFiles_++ > 0) return;
  // The first change waiting: the committer writes it, and all that follow, once it is due.
  commitDue_ = commitDelay_ == kOnlyWhenAsked ? std::chrono::steady_clock::time_point::max()
                                              : std::chrono::steady_clock::now() + commitDelay_;
  if (committer_) committer_->Wake();
}

bool SaveStore::CommitChanged() {
  if (!saving_) return false;  // another copy of the game keeps this folder
  std::lock_guard commit(commitMutex_);
  std::vector<std::pair<const std::string*, File*>> changed;
  std::uint64_t through = 0;  // the saves this commit covers, at the least
  {
    std::lock_guard lock(mutex_);
    through = appliedCount_;
    for (auto& [name, f] : open_)
      if (f->changed) changed.emplace_back(&name, f.get());
  }
  bool ok = true;
  for (auto [name, f] : changed) ok = CommitFile(*name, *f) && ok;
  if (ok && committedCount_.load() < through) committedCount_.store(through);
  // A failed commit has said what is not kept: whoever waits on these saves goes on.
  if (settledCount_.load() < through) settledCount_.store(through);
  return ok;
}

// Writes what `file` holds now; called with commitMutex_ held. The values are copied so that
// saves go on while the file is written; a save made meanwhile marks the file changed again.
bool SaveStore::CommitFile(const std::string& file, File& f) {
  std::map<std::string, Value> values;
  std::string key;
  {
    std::lock_guard lock(mutex_);
    values = f.values;
    if (f.lastKey) key = *f.lastKey;
    f.changed = false;
    --changedFiles_;
  }
  try {
    Write(f, Encode(f, file, ToJson(values).dump()));
  } catch (const std::exception& e) {
    {
      // Kept in memory and tried again: by the committer once due, or by the next Commit().
      std::lock_guard lock(mutex_);
      MarkChanged(f, nullptr);
    }
    SayFailedSave(key, file, e.what());
    return false;
  }
  {
    std::lock_guard lock(notesMutex_);
    saveFailureSaid_ = false;
  }
  // Where the folder lives in memory (the browser), the target copies it to lasting storage.
  PersistSaveFolder(folder_);
  return true;
}

bool SaveStore::Commit() {
  ApplyPendingNow();
  return CommitChanged();
}

void SaveStore::CommitSoon() {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) {
    // The committer is at work: asked once the lock is free (CommitIfDue, the next save).
    commitSoonPending_ = true;
    return;
  }
  ApplyPending();
  if (changedFiles_ == 0) return;
  commitAsked_ = true;
  if (committer_) committer_->Wake();
}

void SaveStore::TryApplyPending() {
  if (pendingCount_ == 0 && !commitSoonPending_) return;
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (lock.owns_lock()) ApplyPending();
}

void SaveStore::CommitIfDue() {
  TryApplyPending();
  // The first frame is on screen before any commit is made on it (where commits are made there).
  if (!framesSeen_) {
    framesSeen_ = true;
    return;
  }
  if (committer_) committer_->RunIfDue();
}

void SaveStore::StartCommitter() {
  if (committer_) return;
  try {
    committer_ = StartWorker([this] { return CommitterJob(); });
  } catch (const std::system_error& e) {
    throw SaveStoreError(std::string("the save store's committer could not start: ") + e.what());
  }
}

// The committer's round: a commit when one is due or asked for, else the time the next is due.
// A changed sealed file whose key the crypto backend is deriving beside the game and will have
// soon (the browser's own PBKDF2, which answers later).
bool SaveStore::KeyComing() {
  std::lock_guard commit(commitMutex_);
  std::lock_guard lock(mutex_);
  for (auto& [name, f] : open_)
    if (f->changed && f->settings.encrypted && !f->salt.empty() &&
        crypto::KeyAheadComing(f->settings.password, f->salt.data(), f->salt.size(), f->iterations, kKeySize))
      return true;
  return false;
}

Worker::Clock::time_point SaveStore::CommitterJob() {
  // Rather than derive the key itself on this frame (the WebAssembly's PBKDF2, hundreds of
  // milliseconds), a commit waits the frame or two until it comes; the request stays.
  if (KeyComing()) return Worker::Clock::now() + std::chrono::milliseconds(1);
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || !saving_) return Worker::kWhenWoken;
    if (changedFiles_ == 0) {
      commitAsked_ = false;
      // A save made while a commit was under way, to a file it had listed already, went to disk
      // with it but beyond the count it had taken: with nothing left to write, a round with no
      // file to write counts it.
      if (committedCount_.load() >= appliedCount_ && settledCount_.load() >= appliedCount_) return Worker::kWhenWoken;
    } else if (!commitAsked_ && (startUpHeld_ || commitDue_ == std::chrono::steady_clock::time_point::max())) {
      return Worker::kWhenWoken;
    } else if (!commitAsked_ && std::chrono::steady_clock::now() < commitDue_) {
      return commitDue_;
    } else {
      commitAsked_ = false;
    }
  }
  CommitChanged();
  return Worker::Clock::time_point::min();  // look again: saves made meanwhile may be due
}

void SaveStore::ExpectKeys(const std::string& file, std::vector<SaveKeyRule> rules) {
  BLAZE_ASSERT(open_.count(file) == 0, "are the rules of a save file's keys given before its first use?");
  rules_[file] = std::move(rules);
}

bool SaveStore::KeyExists(const std::string& key, const std::string& file, const SaveSettings& settings) {
  ApplyPendingNow();
  return Open(file, settings).values.count(key) != 0;
}

template <SaveValue T>
std::optional<T> SaveStore::TryLoad(const std::string& key, const std::string& file, const SaveSettings& settings) {
  ApplyPendingNow();
  File& f = Open(file, settings);
  auto it = f.values.find(key);
  if (it == f.values.end() || !std::holds_alternative<T>(it->second)) return std::nullopt;
  return std::get<T>(it->second);
}

template <SaveValue T>
T SaveStore::Load(const std::string& key, const std::string& file, const SaveSettings& settings) {
  ApplyPendingNow();
  File& f = Open(file, settings);
  auto it = f.values.find(key);
  if (it == f.values.end())
    throw SaveStoreError("save file " + Quote(file) + " has no key " + Quote(key) + " (test with KeyExists first)");
  if (!std::holds_alternative<T>(it->second))
    throw SaveStoreError("save file " + Quote(file) + ": key " + Quote(key) + " holds a " + TypeName(it->second) +
                         ", not a " + TypeNameOf<T>());
  return std::get<T>(it->second);
}

// Said once per spell of failures: the same cause would otherwise repeat at every write. At
// start-up the folder check has already named it.
void SaveStore::SayFailedSave(const std::string& key, const std::string& file, const char* what) {
  bool say = false;
  {
    std::lock_guard lock(notesMutex_);
    say = !saveFailureSaid_ && !(inStartUp_ && folderFaultSaid_);
    saveFailureSaid_ = true;
  }
  if (say)
    Note("save of key " + Quote(key) + " in " + Quote(file) + " failed: " + what +
         "; progress is kept for this run only, and later failed saves are not reported until one succeeds");
}

template <SaveValue T>
void SaveStore::Save(const std::string& key, const T& value, const std::string& file, const SaveSettings& settings) {
  File* opened = nullptr;
  try {
    opened = &Open(file, settings);
    if (saving_) StartCommitter();
  } catch (const SaveStoreError& e) {
    SayFailedSave(key, file, e.what());
    throw;
  }
  // Only this thread changes the files' keys, so finding one needs no lock.
  const auto existing = opened->values.find(key);
  if (existing != opened->values.end()) {
    // An existing key's value is replaced where it is: nothing is allocated. While the committer
    // holds the lock (copying what it writes) the save waits in the pending list instead of the
    // caller waiting for it: a frame never waits on the committer. The list is applied whole, so
    // a key's later save replaces its pending one: it never holds more than the keys in use.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
      std::size_t i = 0;
      while (i < pendingCount_ && pending_[i].key != &existing->first) ++i;
      if (i < kPendingSaves) {
        if (i == pendingCount_) pending_[pendingCount_++] = Pending{opened, &existing->first, Value(value)};
        else pending_[i].value = Value(value);
        saveCount_.store(saveCount_.load() + 1);
        return;
      }
      lock.lock();  // more keys waiting than the list holds (no store of the game has as many)
    }
    ApplyPending();
    Apply(*opened, existing->first, Value(value));
    return;
  }
  // A new key (the start-up's, each once per run): this waits for the lock.
  std::lock_guard lock(mutex_);
  ApplyPending();
  auto [it, added] = opened->values.try_emplace(key, value);
  Apply(*opened, it->first, Value(value));
}

// Called with mutex_ held.
void SaveStore::Apply(File& f, const std::string& key, const Value& value) {
  f.values.find(key)->second = value;
  saveCount_.store(saveCount_.load() + 1);
  appliedCount_ = saveCount_.load() - pendingCount_;
  if (!saving_) {
    // Kept for this run only, as said at start-up: nothing waits for a commit that never comes.
    settledCount_.store(appliedCount_);
    return;
  }
  MarkChanged(f, &key);
}

// Called with mutex_ held, on the caller's thread: the saves that waited for the lock, in order.
void SaveStore::ApplyPending() {
  if (pendingCount_ == 0 && !commitSoonPending_) return;
  for (std::size_t i = 0; i < pendingCount_; ++i) {
    Pending& p = pending_[i];
    p.file->values.find(*p.key)->second = p.value;
    if (saving_) MarkChanged(*p.file, p.key);
  }
  pendingCount_ = 0;
  appliedCount_ = saveCount_.load();
  if (!saving_) settledCount_.store(appliedCount_);
  if (commitSoonPending_) {
    commitSoonPending_ = false;
    if (changedFiles_ > 0) {
      commitAsked_ = true;
      if (committer_) committer_->Wake();
    }
  }
}

void SaveStore::ApplyPendingNow() {
  if (pendingCount_ == 0 && !commitSoonPending_) return;
  std::lock_guard lock(mutex_);
  ApplyPending();
}

std::uint64_t SaveStore::SaveCount() const { return saveCount_.load(); }

template bool SaveStore::Load<bool>(const std::string&, const std::string&, const SaveSettings&);
template std::uint8_t SaveStore::Load<std::uint8_t>(const std::string&, const std::string&, const SaveSettings&);
template std::uint16_t SaveStore::Load<std::uint16_t>(const std::string&, const std::string&, const SaveSettings&);
template std::int32_t SaveStore::Load<std::int32_t>(const std::string&, const std::string&, const SaveSettings&);
template std::optional<bool> SaveStore::TryLoad<bool>(const std::string&, const std::string&, const SaveSettings&);
template std::optional<std::uint8_t> SaveStore::TryLoad<std::uint8_t>(const std::string&, const std::string&,
                                                                      const SaveSettings&);
template std::optional<std::uint16_t> SaveStore::TryLoad<std::uint16_t>(const std::string&, const std::string&,
                                                                        const SaveSettings&);
template std::optional<std::int32_t> SaveStore::TryLoad<std::int32_t>(const std::string&, const std::string&,
                                                                      const SaveSettings&);
template void SaveStore::Save<bool>(const std::string&, const bool&, const std::string&, const SaveSettings&);
template void SaveStore::Save<std::uint8_t>(const std::string&, const std::uint8_t&, const std::string&,
                                            const SaveSettings&);
template void SaveStore::Save<std::uint16_t>(const std::string&, const std::uint16_t&, const std::string&,
                                             const SaveSettings&);
template void SaveStore::Save<std::int32_t>(const std::string&, const std::int32_t&, const std::string&,
                                            const SaveSettings&);

}  // namespace platform
