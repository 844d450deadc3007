// The file operations under the save store's reads and commits: the system's calls, each as
// POSIX has it (a descriptor or 0 on success, -1 with errno set on failure). The store takes
// them through this seam so that a disk's faults (a failed rename, a stalled write, a death
// between two steps) can be played against it; SystemSaveFiles() is the real one.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform {

class SaveFiles {
 public:
  virtual ~SaveFiles() = default;
  // Opens a file to read.
  virtual int OpenToRead(const char* path) = 0;
  // Creates a new file to write, owner-only: never an existing one, never through a link.
  virtual int CreateNew(const char* path) = 0;
  // Opens a folder, to sync what was renamed or linked in it.
  virtual int OpenFolder(const char* path) = 0;
  virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
  virtual ssize_t Write(int fd, const void* data, std::size_t size) = 0;
  virtual int Sync(int fd) = 0;
  virtual int Close(int fd) = 0;
  // Replaces `to` with `from` in one step.
  virtual int Rename(const char* from, const char* to) = 0;
  // Gives the file at `from` the second name `to`; fails when `to` exists.
  virtual int Link(const char* from, const char* to) = 0;
  virtual int Remove(const char* path) = 0;
};

// The system's file operations: shared, stateless, for every store.
SaveFiles& SystemSaveFiles();

}  // namespace platform
