// Resources: the runtime's one loader of data assets, owned by the world. A resource path such
// as "LevelData/LevelDataA" names a file under the asset folder, with or without its extension
// (".json" is tried first). The asset folder is, in this order of precedence: the folder the
// world is given, the environment variable BLAZE_ASSETS, the build's own assets/ folder.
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

class Resources {
 public:
  // assetFolder: the asset folder; empty: BLAZE_ASSETS, else the build's own folder.
  explicit Resources(std::string assetFolder = {});

  // Loads a resource's text. A path that is empty, absolute or climbs out with ".." is refused.
  TextResource LoadText(std::string_view resourcePath) const;
  // The asset folder in use.
  const std::string& assetFolder() const { return folder_; }

 private:
  std::string folder_;
};

// Reads a file named on the command line (tools such as --check-levels). name = the path given.
TextResource ReadTextFile(const std::string& filePath);

}  // namespace platform
