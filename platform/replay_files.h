// The files a replay carries and makes: the save folder as a run found it, and a scratch folder
// for a replay that must not touch a player's own saves.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct NamedFile {
  std::string name;  // a plain file name, no folder
  std::vector<unsigned char> bytes;
};

// The save files of a folder (not the analytics logs), sorted by name; none when the folder is
// missing. Throws std::runtime_error naming a file that cannot be read.
std::vector<NamedFile> ReadSaveFiles(const std::string& folder);
// Writes the files into `folder` (made if missing). A name with a folder part is refused. Throws
// std::runtime_error naming the file that cannot be written.
void WriteSaveFiles(const std::string& folder, const std::vector<NamedFile>& files);

// A fresh, empty folder under the system's temporary folder, removed with its contents when the
// value goes. Throws std::runtime_error when none can be made.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace platform
