/*
 * Every level event goes through Send, which passes it to analytics at once or appends it to
 * waiting_, a queue whose first waitingCount_ entries are live, oldest at index 0. SendSettled
 * drains the queue from the front, both each frame while the component is enabled and at the start
 * of each Send. It stops at the first entry whose save is not settled, so that entry holds back
 * those behind it.
 */
#include "flow/pub_manager.h"

#include "platform/invariant.h"
#include "platform/save_store.h"
#include "platform/update_scheduler.h"
#include "platform/world.h"

using platform::Analytics;

void PubManager::OnCreated() { world().analytics().Initialise(); }

void PubManager::OnEnabled() { world().scheduler().AddUpdate(UpdateCallback::Of<&PubManager::FrameUpdate>(this)); }

void PubManager::OnDisabled() { world().scheduler().RemoveUpdate(UpdateCallback::Of<&PubManager::FrameUpdate>(this)); }

// Commits first so that the saves go ahead of the events that report them, then sends without
// asking Settled, as no later frame will retry.
void PubManager::OnDestroyed() {
  if (waitingCount_ == 0) return;
  world().saveStore().Commit();
  for (std::size_t i = 0; i < waitingCount_; ++i) world().analytics().Progression(waiting_[i].status, waiting_[i].name);
  waitingCount_ = 0;
}

void PubManager::EventStart(const std::string& name) { Send(Analytics::Status::Start, name, 0); }

void PubManager::EventComplete(const std::string& name) { Send(Analytics::Status::Complete, name, 0); }

void PubManager::EventFail(const std::string& name) { Send(Analytics::Status::Fail, name, 0); }

void PubManager::EventCompleteWhenSaved(const std::string& name, std::uint64_t saveCount) {
  Send(Analytics::Status::Complete, name, saveCount);
}

void PubManager::EventFailWhenSaved(const std::string& name, std::uint64_t saveCount) {
  Send(Analytics::Status::Fail, name, saveCount);
}

void PubManager::Send(Analytics::Status status, const std::string& name, std::uint64_t saveCount) {
  SendSettled();
  // The queue must be empty too: a start with save count 0 would otherwise overtake a completion
  // still waiting for its save.
  if (waitingCount_ == 0 && world().saveStore().Settled(saveCount)) {
    world().analytics().Progression(status, name);
    return;
  }
  if (waitingCount_ == kMaxWaiting) {
    // A commit has been under way for many levels: the oldest goes out now rather than the frame
    // waiting for the disk (see kMaxWaiting).
    world().analytics().Progression(waiting_[0].status, waiting_[0].name);
    // Entries 1 to 31 move to 0 to 30, which frees the last slot.
    for (std::size_t i = 1; i < waitingCount_; ++i) waiting_[i - 1] = std::move(waiting_[i]);
    --waitingCount_;
  }
  BLAZE_ASSERT(waitingCount_ < kMaxWaiting, "does PubManager make room before it adds an event?");
  Waiting& w = waiting_[waitingCount_++];
  w.status = status;
  w.name = name;  // a level number: within the string's own buffer
  w.saveCount = saveCount;
}

void PubManager::FrameUpdate() { SendSettled(); }

// Sends the waiting events whose saves are settled, oldest first; returns how many.
std::size_t PubManager::SendSettled() {
  std::size_t sent = 0;
  while (sent < waitingCount_ && world().saveStore().Settled(waiting_[sent].saveCount)) {
    world().analytics().Progression(waiting_[sent].status, waiting_[sent].name);
    ++sent;
  }
  if (sent == 0) return 0;
  // With 5 waiting and 2 sent, entries 2 to 4 move to 0 to 2 and the count becomes 3.
  for (std::size_t i = sent; i < waitingCount_; ++i) waiting_[i - sent] = std::move(waiting_[i]);
  waitingCount_ -= sent;
  return sent;
}
