// Resources: resolves resource paths under the asset folder and reads whole text files.
#include "platform/resources.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef BLAZE_ASSET_DIR
#define BLAZE_ASSET_DIR "assets"
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

// Resource paths are relative and stay inside the asset folder.
bool IsContainedPath(const fs::path& path) {
  if (path.empty() || path.is_absolute() || path.has_root_name()) return false;
  for (const auto& part : path) {
    if (part == "..") return false;
  }
  return true;
}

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

Resources::Resources(std::string assetFolder) : folder_(std::move(assetFolder)) {
  if (!folder_.empty()) return;
  if (const char* env = std::getenv("BLAZE_ASSETS"); env != nullptr && *env != '\0') folder_ = env;
  else folder_ = BLAZE_ASSET_DIR;
}

TextResource Resources::LoadText(std::string_view resourcePath) const {
  TextResource result;
  result.name = std::string(resourcePath);
  const fs::path relative(result.name);
  if (!IsContainedPath(relative)) {
    result.error = "resource \"" + result.name +
                   "\" is not a relative path inside the asset folder";
    return result;
  }
  const fs::path base = fs::path(folder_) / relative;
  // The extension is optional in resource paths; data assets are JSON.
  for (const char* extension : {".json", ""}) {
    fs::path candidate = base;
    candidate += extension;
    std::error_code ec;
    if (!fs::is_regular_file(candidate, ec)) continue;
    std::string why;
    if (!ReadWhole(candidate, result.text, why)) {
      result.error = "resource \"" + result.name + "\": cannot read " + candidate.string() +
                     ": " + why;
      return result;
    }
    result.name += extension;
    return result;
  }
  result.error = "resource \"" + result.name + "\" not found: no file " + base.string() +
                 ".json (asset folder " + folder_ +
                 "; set BLAZE_ASSETS to the folder that holds the game's assets)";
  return result;
}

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
