// Resources: the runtime's one loader of data assets, owned by the world. A resource path such
// as "LevelData/LevelDataA" names a file under the asset folder, with or without its extension
// (".json" is tried first). The asset folder is, in this order of precedence: the folder the
// world is given, the environment variable BLAZE_ASSETS, then the first that exists of assets/
// beside the executable (a build tree, which copies them there) and ../share/blazerun beside it
// (an installed game). Nothing names a folder of the machine the game was built on, so a build
// or an install runs wherever it is moved.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct TextResource {
  std::string name;   // the resource path with the extension found ("LevelData/LevelDataA.json")
  std::string text;   // the whole file
  std::string error;  // empty on success; otherwise says which path failed and why
  bool ok() const { return error.empty(); }
};

// The asset folders beside an executable in `executableFolder`, in the order they are tried.
std::vector<std::string> AssetFoldersBeside(const std::string& executableFolder);
// The folder of the running executable; empty when the system does not tell. The backend's
// (platform/desktop, platform/web).
std::string ExecutableFolder();

// Where the assets are: `given`, else `environment` (BLAZE_ASSETS; null or empty: unset), else
// the first of `beside` that is a folder, else the first of `beside` (none: "assets").
std::string ResolveAssetFolder(const std::string& given, const char* environment,
                               const std::vector<std::string>& beside);

class Resources {
 public:
  // assetFolder: the asset folder; empty: BLAZE_ASSETS, else a folder beside the executable.
  explicit Resources(std::string assetFolder = {});

  // Loads a resource's text. A path that is empty, absolute or climbs out with ".." is refused.
  TextResource LoadText(std::string_view resourcePath) const;
  // The asset folder in use.
  const std::string& assetFolder() const { return folder_; }

 private:
  std::string folder_;
  std::string searched_;  // where a folder beside the executable was looked for, when none was given
};

// Reads a file named on the command line (tools such as --check-levels). name = the path given.
TextResource ReadTextFile(const std::string& filePath);

}  // namespace platform
