// Resources: the runtime's one loader of data assets. A resource path such as
// "LevelData/LevelDataA" names a file under the asset folder, with or without its extension
// (".json" is tried first). The asset folder is, in this order of precedence: the folder given to
// SetAssetDirectory, the environment variable BLAZE_ASSETS, the build's own assets/ folder.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct TextResource {
  std::string name;   // the resource path with the extension found ("LevelData/LevelDataA.json")
  std::string text;   // the whole file
  std::string error;  // empty on success; otherwise says which path failed and why
  bool ok() const { return error.empty(); }
};

// Loads a resource's text. A path that is empty, absolute or climbs out with ".." is refused.
TextResource LoadTextResource(std::string_view resourcePath);

// Reads a file named on the command line (tools such as --check-levels). name = the path given.
TextResource ReadTextFile(const std::string& filePath);

// The asset folder now in use.
std::string AssetDirectory();
// Overrides the asset folder; an empty string goes back to BLAZE_ASSETS or the build's folder.
void SetAssetDirectory(std::string directory);

}  // namespace platform
