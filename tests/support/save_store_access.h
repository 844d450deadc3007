// The save store's crash tests reach its hook through this friend, which only tests include.
#pragma once

#include "platform/save_store.h"

namespace platform {

struct SaveStoreTestAccess {
  // The next commit of a file stops after its temporary file is written and synced, as if the
  // game died before the rename.
  static void DieBeforeNextRename(SaveStore& store) { store.dieBeforeRename_ = true; }
};

}  // namespace platform
