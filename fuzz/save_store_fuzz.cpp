// The save store's reader: an input becomes the two files of one save in an emptied folder, which
// a store then opens and reads, plain or sealed.
//
// The first byte chooses (written as an ASCII digit, seeds stay readable):
//   bit 0     sealed settings (password kPassword) instead of plain;
//   bits 1-2  0: the rest is the main file; 1: the rest is the backup only; 2 or 3: the first
//             half of the rest is the main file, the second half its backup.
// A store refuses a damaged file by setting it aside and reporting it; the one exception it may
// throw from a read is SaveStoreError. Anything else that escapes is a fault, and so is a value
// read that breaks its key's rule (the game's rules for four keys are given to every file).
//
// One store reads kInputsPerStore inputs in turn, each under a file name of its own, so that its
// cache of derived keys spares most sealed inputs the key derivation (a tenth of a second each).
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_target.h"
#include "platform/save_store.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "FuzzPassword00000000";
constexpr int kInputsPerStore = 64;

// One folder under the temporary directory for the whole process, emptied before each input.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "blazerun-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror(pattern.c_str());
      std::abort();
    }
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Fresh() {
    for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
    return path_;
  }

 private:
  fs::path path_;
};

void Write(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static Folder folder;
  static std::unique_ptr<platform::SaveStore> store;
  static int inputs = 0;
  const fs::path& dir = folder.Fresh();
  if (!store || inputs == kInputsPerStore) {
    store = std::make_unique<platform::SaveStore>(dir.string());
    inputs = 0;
  }
  std::string file = "f";
  file += std::to_string(inputs++);
  const bool sealed = data[0] & 1;
  const int layout = (data[0] >> 1) & 3;
  const std::uint8_t* rest = data + 1;
  const std::size_t restSize = size - 1;
  const fs::path main = dir / (file + ".save");
  const fs::path backup = dir / (file + ".save.bak");
  if (layout == 0) {
    Write(main, rest, restSize);
  } else if (layout == 1) {
    Write(backup, rest, restSize);
  } else {
    Write(main, rest, restSize / 2);
    Write(backup, rest + restSize / 2, restSize - restSize / 2);
  }

  const platform::SaveSettings settings = sealed ? platform::SaveSettings::Aes(kPassword) : platform::SaveSettings{};
  // Rules of the game's kind for four of the keys: whatever the input, no value read breaks one.
  using platform::SaveKeyRule;
  store->ExpectKeys(file, {SaveKeyRule::U16("level", 0, 29), SaveKeyRule::I32("coin", 0), SaveKeyRule::Bool("accept"),
                           SaveKeyRule::U8("lv", 1, 36)});
  auto breach = [](const char* what) {
    std::fprintf(stderr, "a value that breaks its key's rule was read: %s\n", what);
    std::abort();
  };
  try {
    for (const char* key : {"level", "coin", "accept", "lv"}) {
      const std::string k = key;
      store->KeyExists(key, file, settings);
      if (store->TryLoad<bool>(key, file, settings) && k != "accept") breach(key);
      if (auto v = store->TryLoad<std::uint8_t>(key, file, settings); v && (k != "lv" || *v < 1 || *v > 36))
        breach(key);
      if (auto v = store->TryLoad<std::uint16_t>(key, file, settings); v && (k != "level" || *v > 29)) breach(key);
      if (auto v = store->TryLoad<std::int32_t>(key, file, settings); v && (k != "coin" || *v < 0)) breach(key);
    }
  } catch (const platform::SaveStoreError&) {
    // A file of the other kind (plain opened as sealed, or the reverse) is refused and left alone.
  }
  return 0;
}
