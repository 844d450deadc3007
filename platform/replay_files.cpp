/*
 * Copies a save folder's files into memory whole and writes such a list back into a folder, as raw
 * bytes both ways. ScratchFolder makes an empty temporary folder whose path can serve as the
 * target, and its destructor removes it. Failures surface as exceptions, except during that
 * removal, which ignores them.
 */
#include "platform/replay_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

std::vector<NamedFile> ReadSaveFiles(const std::string& folder) {
  std::vector<NamedFile> files;
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    // The logs are the run's output, not its starting state; names beginning with '.' are the
    // store's own (its lock), never a save.
    if (name.rfind("analytics", 0) == 0 || name[0] == '.') continue;
    std::ifstream in(entry.path(), std::ios::binary);
    NamedFile f{name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
    if (in.bad() || !in.is_open()) throw std::runtime_error(entry.path().string() + ": cannot read the save file");
    files.push_back(std::move(f));
  }
  if (ec) throw std::runtime_error(folder + ": cannot list the save folder (" + ec.message() + ")");
  // Directory iteration has no specified order; sorting gives the same list for the same files on
  // every machine.
  std::sort(files.begin(), files.end(), [](const NamedFile& a, const NamedFile& b) { return a.name < b.name; });
  return files;
}

void WriteSaveFiles(const std::string& folder, const std::vector<NamedFile>& files) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw std::runtime_error(folder + ": cannot make the save folder (" + ec.message() + ")");
  for (const NamedFile& f : files) {
    // Taking the last path component must leave the name unchanged: "a/b" becomes "b" and is
    // refused. "." and ".." survive that test, so they are named separately.
    if (f.name.empty() || fs::path(f.name).filename().string() != f.name || f.name == "." || f.name == "..")
      throw std::runtime_error("save file name '" + f.name + "' is not a plain file name");
    const fs::path p = fs::path(folder) / f.name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    // Closing flushes the buffered bytes, so a write that fails only then, as on a full disk,
    // still reaches the check below.
    if (out) out.close();
    if (!out) throw std::runtime_error(p.string() + ": cannot write the save file (" + std::strerror(errno) + ")");
  }
}

ScratchFolder::ScratchFolder() {
  std::random_device device;
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) throw std::runtime_error("no temporary folder for the replay's saves (" + ec.message() + ")");
  for (int attempt = 0; attempt < 16; ++attempt) {
    const fs::path p = base / ("blazerun-replay-" + std::to_string(device()));
    // This returns false for a folder that already exists, so one left by another run is never
    // adopted; the next random name is tried instead.
    if (fs::create_directory(p, ec)) {
      path_ = p.string();
      return;
    }
  }
  throw std::runtime_error(base.string() + ": cannot make a folder for the replay's saves");
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

}  // namespace platform
