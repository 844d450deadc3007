/*
 * Finds the running program's folder through /proc/self/exe, or returns an empty string on
 * failure.
 */
#include <filesystem>

#include "platform/resources.h"

namespace platform {

std::string ExecutableFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace platform
