// The save store's file operations with a disk's faults played on them: the system's calls, but
// for a death between two steps of a commit, a disk that stops answering, a name that cannot be
// created, and a record of the commits made (which file, on which thread). Given to a store
// through SaveStoreOptions::files (or WorldOptions::saveFiles); it outlives the store.
// Header-only: only tests include it.
#pragma once

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/save_files.h"

class FailingSaveFiles : public platform::SaveFiles {
 public:
  // Where a held commit stalls: before it creates its temporary file (nothing written yet), or
  // before it renames the written and synced file over the old one.
  enum class Step { Create, Rename };

  // The next rename of a save over its file ("<file>.save") fails, and so does every operation
  // after it, touching nothing, until Revive: what a game killed before the rename leaves (the
  // temporary file written and synced, the old file whole).
  void DieAtNextRename() { dieArmed_ = true; }
  void Revive() { dead_ = false; }
  bool dead() const { return dead_; }
  // While held, every operation at `step` stalls, as on a disk that has stopped answering.
  void Hold(Step step, bool hold) { (step == Step::Create ? holdCreate_ : holdRename_) = hold; }
  // Creating a file whose name starts with `prefix` fails with `error` (empty: none fails).
  void FailCreate(std::string prefix, int error = EACCES) {
    std::lock_guard lock(mutex_);
    failPrefix_ = std::move(prefix);
    failError_ = error;
  }
  // Called before each operation that changes the folder ("create", "rename", "link",
  // "remove") with the path it names, on the thread that makes it. Set before the store is used.
  std::function<void(const char* op, const std::string& path)> before;

  struct Commit {
    std::string file;  // "pass" for "pass.save"
    std::thread::id thread;
    bool stopSignalsBlocked = false;  // SIGTERM and SIGINT cannot reach that thread
  };
  // Each save renamed over its file so far, in order (backups not counted).
  std::vector<Commit> commits() const {
    std::lock_guard lock(mutex_);
    return commits_;
  }
  // Waits (a bounded time, not a measured one) for `count` commits.
  bool WaitForCommits(std::size_t count) const {
    for (int i = 0; i < 2000 && commits().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return commits().size() >= count;
  }

  int OpenToRead(const char* path) override { return System().OpenToRead(path); }
  int CreateNew(const char* path) override {
    Before("create", path);
    Stall(holdCreate_);
    if (Dead()) return -1;
    {
      std::lock_guard lock(mutex_);
      if (!failPrefix_.empty() && std::filesystem::path(path).filename().string().rfind(failPrefix_, 0) == 0) {
        errno = failError_;
        return -1;
      }
    }
    return System().CreateNew(path);
  }
  int OpenFolder(const char* path) override { return Dead() ? -1 : System().OpenFolder(path); }
  ssize_t Read(int fd, void* buffer, std::size_t size) override { return System().Read(fd, buffer, size); }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    return Dead() ? -1 : System().Write(fd, data, size);
  }
  int Sync(int fd) override { return Dead() ? -1 : System().Sync(fd); }
  int Close(int fd) override { return System().Close(fd); }
  int Rename(const char* from, const char* to) override {
    Before("rename", to);
    const std::string name = std::filesystem::path(to).filename().string();
    const bool save = name.size() > 5 && name.compare(name.size() - 5, 5, ".save") == 0;
    if (save) Stall(holdRename_);
    if (save && dieArmed_.exchange(false)) dead_ = true;
    if (Dead()) return -1;
    const int rc = System().Rename(from, to);
    if (rc == 0 && save) Record(name.substr(0, name.size() - 5));
    return rc;
  }
  int Link(const char* from, const char* to) override {
    Before("link", to);
    return Dead() ? -1 : System().Link(from, to);
  }
  int Remove(const char* path) override {
    Before("remove", path);
    return Dead() ? -1 : System().Remove(path);
  }

 private:
  static platform::SaveFiles& System() { return platform::SystemSaveFiles(); }
  void Before(const char* op, const char* path) {
    if (before) before(op, path);
  }
  bool Dead() {
    if (!dead_) return false;
    errno = EIO;
    return true;
  }
  static void Stall(const std::atomic<bool>& hold) {
    while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Record(std::string file) {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    std::lock_guard lock(mutex_);
    commits_.push_back({std::move(file), std::this_thread::get_id(),
                        sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1});
  }

  std::atomic<bool> dieArmed_{false}, dead_{false}, holdCreate_{false}, holdRename_{false};
  mutable std::mutex mutex_;
  std::string failPrefix_;
  int failError_ = EACCES;
  std::vector<Commit> commits_;
};
