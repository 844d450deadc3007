// The save store's crash tests reach its hook through this friend, which only tests include.
#pragma once

#include <mutex>
#include <string>

#include "platform/save_store.h"

namespace platform {

struct SaveStoreTestAccess {
  // The next commit of a file stops after its temporary file is written and synced, as if the
  // game died before the rename.
  static void DieBeforeNextRename(SaveStore& store) { store.dieBeforeRename_ = true; }
  // The lock the committer holds while it copies what it writes.
  static std::mutex& ValuesLock(SaveStore& store) { return store.mutex_; }
  // While held, every commit stalls before it writes, as on a disk that has stopped answering.
  static void HoldCommits(SaveStore& store, bool hold) { store.holdCommits_ = hold; }
  // The temporary name under which `store` writes `file`'s save ("pass" gives "pass.save...")
  // or its backup.
  static std::string TempName(const SaveStore& store, const std::string& file) {
    return file + ".save.tmp-" + store.tempTag_;
  }
  static std::string BackupTempName(const SaveStore& store, const std::string& file) {
    return file + ".save.bak.tmp-" + store.tempTag_;
  }
};

}  // namespace platform
