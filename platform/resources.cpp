// Resources: resolves resource paths under the asset folder and reads whole text files.
#include "platform/resources.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// The data folder relative to the executable's in an install; the build sets it from its
// install layout.
#ifndef BLAZE_DATA_FROM_BIN
#define BLAZE_DATA_FROM_BIN "../share/blazerun"
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

// Resource paths are relative and stay inside the asset folder.
bool IsContainedPath(const fs::path& path) {
  // A root name is tested separately because a Windows path such as "C:levels" has a drive yet is
  // not absolute, and joining it could leave the asset folder.
  if (path.empty() || path.is_absolute() || path.has_root_name()) return false;
  for (const auto& part : path) {
    if (part == "..") return false;
  }
  return true;
}

// Fills `text` only on success and `why` only on failure. Binary mode keeps the bytes as stored.
// An empty file counts as success: inserting nothing sets the fail bit on `buffer`, but only the
// bad bit of `in` is checked.
bool ReadWhole(const fs::path& file, std::string& text, std::string& why) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    why = "read error";
    return false;
  }
  text = std::move(buffer).str();
  return true;
}

}  // namespace

std::vector<std::string> AssetFoldersBeside(const std::string& executableFolder) {
  const fs::path bin(executableFolder);
  // The ".." is folded by text alone, without touching the disk: "/opt/game/bin" gives
  // "/opt/game/share/blazerun", which also reads better in error messages.
  return {(bin / "assets").string(), (bin / BLAZE_DATA_FROM_BIN).lexically_normal().string()};
}

std::string ResolveAssetFolder(const std::string& given, const char* environment,
                               const std::vector<std::string>& beside) {
  // A folder given explicitly or by the environment is taken without checking that it exists, so a
  // mistyped one shows up as a load error instead of being silently replaced by another folder.
  if (!given.empty()) return given;
  if (environment != nullptr && *environment != '\0') return environment;
  for (const std::string& folder : beside) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return folder;
  }
  // When none exists, the first candidate is still returned, so the caller has a definite path to
  // use.
  return beside.empty() ? std::string("assets") : beside.front();
}

Resources::Resources(std::string assetFolder) : folder_(std::move(assetFolder)) {
  if (!folder_.empty()) return;
  const char* environment = std::getenv("BLAZE_ASSETS");
  const std::string exe = ExecutableFolder();
  const std::vector<std::string> beside = exe.empty() ? std::vector<std::string>{} : AssetFoldersBeside(exe);
  folder_ = ResolveAssetFolder({}, environment, beside);
  // `searched_` stays empty when the environment chose the folder; LoadText then names that folder
  // in its error instead of the places beside the executable.
  if (environment == nullptr || *environment == '\0') {
    for (const std::string& folder : beside) searched_ += (searched_.empty() ? "" : " and ") + folder;
  }
}

// Failures are returned in `error`, never as an empty text alone, so callers must test ok() before
// using the text.
TextResource Resources::LoadText(std::string_view resourcePath) const {
  TextResource result;
  result.name = std::string(resourcePath);
  const fs::path relative(result.name);
  if (!IsContainedPath(relative)) {
    result.error = "resource \"" + result.name + "\" is not a relative path inside the asset folder";
    return result;
  }
  const fs::path base = fs::path(folder_) / relative;
  // The extension is optional in resource paths; data assets are JSON.
  for (const char* extension : {".json", ""}) {
    fs::path candidate = base;
    // Appends to the file name without a separator. "LevelData/LevelDataA" finds "LevelDataA.json"
    // at the first try; a path already ending in ".json" misses there and matches at the second,
    // with nothing added.
    candidate += extension;
    std::error_code ec;
    if (!fs::is_regular_file(candidate, ec)) continue;
    std::string why;
    if (!ReadWhole(candidate, result.text, why)) {
      result.error = "resource \"" + result.name + "\": cannot read " + candidate.string() + ": " + why;
      return result;
    }
    result.name += extension;
    return result;
  }
  std::error_code ec;
  // Tells a missing asset folder from a missing file, as the first means a wrong set-up and the
  // second a wrong resource path.
  const std::string where = !searched_.empty() && !fs::is_directory(folder_, ec) ? "no asset folder at " + searched_
                                                                                 : "asset folder " + folder_;
  result.error = "resource \"" + result.name + "\" not found: no file " + base.string() + ".json (" + where +
                 "; set BLAZE_ASSETS to the folder that holds the game's assets)";
  return result;
}

// Takes any path as given, with no containment check and no extension added. Existence and file
// type are tested first so that a folder gets its own message.
TextResource ReadTextFile(const std::string& filePath) {
  TextResource result;
  result.name = filePath;
  std::error_code ec;
  if (!fs::exists(filePath, ec)) {
    result.error = filePath + ": no such file";
    return result;
  }
  if (!fs::is_regular_file(filePath, ec)) {
    result.error = filePath + ": not a regular file";
    return result;
  }
  std::string why;
  if (!ReadWhole(filePath, result.text, why)) result.error = filePath + ": cannot read: " + why;
  return result;
}

}  // namespace platform
