#include "platform/output_files.h"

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

std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

}  // namespace platform
