// PubManager: reports level start, completion and failure to the analytics service, the
// 0-based level number as the progression name. The end of a level is reported once its save is
// on disk, so that a log entry always has its save; events keep their order, so a start that
// comes meanwhile waits behind it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/analytics.h"
#include "platform/scene.h"

class PubManager : public platform::Component {
 public:
  void EventStart(const std::string& name);
  void EventComplete(const std::string& name);
  void EventFail(const std::string& name);
  // The same, once the save store has the first `saveCount` saves on disk.
  void EventCompleteWhenSaved(const std::string& name, std::uint64_t saveCount);
  void EventFailWhenSaved(const std::string& name, std::uint64_t saveCount);

  // Sends the waiting events whose saves are on disk, in order; every frame.
  void FrameUpdate();

 protected:
  void OnCreated() override;  // initialises the analytics service
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;  // what still waits is committed and sent

 private:
  struct Waiting {
    platform::Analytics::Status status;
    std::string name;
    std::uint64_t saveCount;
  };
  void Send(platform::Analytics::Status status, const std::string& name, std::uint64_t saveCount);
  // More than a level's end and the next start never wait at once; beyond this the oldest is
  // committed and sent at once.
  static constexpr std::size_t kMaxWaiting = 4;
  std::array<Waiting, kMaxWaiting> waiting_{};
  std::size_t waitingCount_ = 0;
};
