/*
 * Forwards each save-file operation straight to one POSIX call, with no retry or state of its own,
 * so short counts, EINTR and errno reach the caller as they are.
 */
#include "platform/save_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

namespace {

class SystemFiles final : public SaveFiles {
 public:
  int OpenToRead(const char* path) override { return ::open(path, O_RDONLY | O_CLOEXEC); }
  int CreateNew(const char* path) override {
    // With O_EXCL a leftover file at the name fails with EEXIST, which is why WriteNewFile removes
    // the name first.
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  int OpenFolder(const char* path) override { return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }
  ssize_t Read(int fd, void* buffer, std::size_t size) override { return ::read(fd, buffer, size); }
  ssize_t Write(int fd, const void* data, std::size_t size) override { return ::write(fd, data, size); }
  int Sync(int fd) override { return ::fsync(fd); }
  int Close(int fd) override { return ::close(fd); }
  int Rename(const char* from, const char* to) override { return ::rename(from, to); }
  // SetAside relies on EEXIST here to try its next numbered name.
  int Link(const char* from, const char* to) override { return ::link(from, to); }
  int Remove(const char* path) override { return ::unlink(path); }
};

}  // namespace

SaveFiles& SystemSaveFiles() {
  // Built once, on the first call, even when threads race to it.
  static SystemFiles files;
  return files;
}

}  // namespace platform
