#include "platform/output_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace platform {

void WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (out) out.close();
  if (!out) {
    const int err = errno;
    // A cut-off file (a full disk, the file-size limit) would pass for a whole one.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    throw std::runtime_error(path + ": cannot write the file (" + std::strerror(err) +
                             "; check that its folder exists and is writable)");
  }
}

void MakeFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) throw std::runtime_error(path + ": cannot make the folder (" + ec.message() + ")");
}

void PrepareOutputFile(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) throw std::runtime_error("an output file needs a name");
  const std::string folder = FolderOf(path);
  std::error_code ec;
  if (!folder.empty() && !fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) throw std::runtime_error(path + ": cannot make its folder " + folder + " (" + ec.message() + ")");
  }
  if (fs::is_directory(path, ec)) throw std::runtime_error(path + ": cannot write the file (it is a folder)");
  // A file there already is opened without truncating it; a new one is made and taken away again.
  // Non-blocking: a pipe with no reader yet is told, not waited on.
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  const bool existed = fd >= 0;
  if (!existed && errno == ENOENT) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error(path + ": cannot write the file (" + std::strerror(errno) + ")");
  ::close(fd);
  if (!existed) ::unlink(path.c_str());
}

void PrepareOutputFolder(const std::string& path) {
  MakeFolder(path);
  PrepareOutputFile((std::filesystem::path(path) / ".blazerun-write-check").string());
}

std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

}  // namespace platform
