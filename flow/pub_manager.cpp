#include "flow/pub_manager.h"

#include "core/update_scheduler.h"
#include "platform/save_store.h"
#include "platform/world.h"

using platform::Analytics;

void PubManager::OnCreated() { world().analytics().Initialise(); }

void PubManager::OnEnabled() { UpdateScheduler::AddUpdate(UpdateCallback::Of<&PubManager::FrameUpdate>(this)); }

void PubManager::OnDisabled() {
  UpdateScheduler::RemoveUpdate(UpdateCallback::Of<&PubManager::FrameUpdate>(this));
}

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
  FrameUpdate();
  if (waitingCount_ == 0 && world().saveStore().Committed(saveCount)) {
    world().analytics().Progression(status, name);
    return;
  }
  if (waitingCount_ == kMaxWaiting) {
    // Cannot happen in play; rather than drop an event, wait for the disk here.
    world().saveStore().Commit();
    FrameUpdate();
  }
  Waiting& w = waiting_[waitingCount_++];
  w.status = status;
  w.name = name;  // a level number: within the string's own buffer
  w.saveCount = saveCount;
}

void PubManager::FrameUpdate() {
  std::size_t sent = 0;
  while (sent < waitingCount_ && world().saveStore().Committed(waiting_[sent].saveCount)) {
    world().analytics().Progression(waiting_[sent].status, waiting_[sent].name);
    ++sent;
  }
  if (sent == 0) return;
  for (std::size_t i = sent; i < waitingCount_; ++i) waiting_[i - sent] = std::move(waiting_[i]);
  waitingCount_ -= sent;
}
