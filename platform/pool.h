// Pool: hands out reusable copies of one template. A copy is free while its own active flag is
// off; its user returns it by deactivating it. A trim pass destroys surplus free copies.
//
// The pool watches its copies' own active flags and keeps a two-level bit set of the free ones
// by list index, so a hand-out finds the oldest free copy without walking the list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/routine.h"
#include "platform/scene.h"

class Pool : public platform::Component, private platform::ObjectWatcher {
 public:
  Pool() = default;
  ~Pool() override;

  const platform::Template* prefab = nullptr;
  std::uint16_t maxCount = 30;     // most copies held at one time, free and in use together
  std::uint16_t prepareCount = 5;  // copies the trim pass keeps
  std::uint8_t interval = 10;      // seconds between trim passes; 0 turns trimming off
  // Every copy made and not yet destroyed, oldest first. Other components read it.
  std::vector<platform::ObjectHandle> pooledObjectList;

  // An active copy under the pool's own transform, or nullptr when the pool is full.
  platform::GameObject* GetInstance();
  // An active copy; a new copy is attached under parent (a reused one keeps its place).
  platform::GameObject* GetInstance(platform::Transform* parent);
  // Builds, before play, `count` copies (at most maxCount) that wait aside, inactive and not in
  // the list, so that hand-outs during play build nothing: one that would build a copy takes one
  // of these instead, which then joins exactly as a new copy does (told it is created and
  // enabled, then placed). Those taken are built again aside, one a frame.
  void Prepare(std::size_t count);
  // Makes the storage for `count` copies (at most maxCount) by building them and destroying them at
  // the end of the frame: a pool that grows during play builds its copies in storage already there.
  void Warm(std::size_t count);
  // Trims towards keep copies by destroying free ones.
  void RemoveObject(std::int32_t keep);

  std::uint8_t Interval() const { return interval; }
  void Interval(std::uint8_t value);

  // Hand-outs refused because the pool was full (counted for the headless run's report).
  int emptyHandOuts = 0;

 protected:
  void OnEnabled() override;
  void OnSceneStart() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  // The dead-entry test: one predicate object, made the first time it is needed and kept.
  struct IsGone {
    bool operator()(const platform::ObjectHandle& h) const { return !h; }
  };
  platform::Routine TrimLoop();
  platform::Routine ReadyLoop();
  // Fewer copies aside than Prepare asked for.
  bool ShortOfReady() const;

  void OnActiveSelfChanged(platform::GameObject& copy) override;
  void OnObjectDestroyed(platform::GameObject& copy) override;
  void SetFree(std::size_t index, bool free);
  // The list's room and the dead-entry test, made at the first copy.
  void MakeRoom();
  // A copy waiting aside, or nullptr.
  platform::GameObject* TakeReady();
  void MakeSceneRoom(const platform::GameObject& copy);
  // Adds a new copy to the list and watches it.
  void Adopt(platform::GameObject& copy);
  // List index of the oldest free copy, or -1.
  std::int64_t FirstFree() const;
  // Watch keys and free bits again after entries left the list.
  void Reindex();

  std::unique_ptr<IsGone> isGone_;
  std::unique_ptr<platform::WaitForSeconds> trimWait_;
  // Bit i of freeBits_: copy i is free. Bit j of freeWords_: freeBits_[j] is not 0.
  std::vector<std::uint64_t> freeBits_;
  std::vector<std::uint64_t> freeWords_;
  std::size_t goneCopies_ = 0;                 // copies destroyed by other means, still in the list
  std::vector<platform::ObjectHandle> ready_;  // built aside, inactive, newest last
  std::size_t readyTarget_ = 0;                // copies aside that Prepare asked for
  std::size_t roomForCopies_ = 0;              // copies the scene's registry has room for
};
