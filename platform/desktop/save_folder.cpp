#include "platform/save_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// The save store syncs each file and the folder itself: nothing is left to do.
void PersistSaveFolder(const std::string&) {}

// An advisory lock on ".lock" (a name no save file can have), which the kernel drops with the
// process, so a power cut or a kill leaves no stale lock. A file system without locks is used
// unlocked.
FolderLock LockSaveFolder(const std::string& folder, int& lock) {
  lock = -1;
  const std::string path = folder + "/.lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return FolderLock::kUnlocked;  // a planted link or the like: the write check passed, so save on
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? FolderLock::kInUse : FolderLock::kUnlocked;
  }
  lock = fd;
  return FolderLock::kTaken;
}

void UnlockSaveFolder(int& lock) {
  if (lock >= 0) ::close(lock);
  lock = -1;
}

}  // namespace platform
