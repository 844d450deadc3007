// PubManager: reports level start, completion and failure to the analytics service, the
// 0-based level number as the progression name. The end of a level is reported once its save is
// settled: on disk, so that a log entry always has its save, or told lost by the save store (a
// folder that cannot be written). Events keep their order, so a start that comes meanwhile waits
// behind it. No frame waits for the disk: the events wait here instead.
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
  // The same, once the save store has settled the first `saveCount` saves (SaveStore::Settled).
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
  // The bound of the waiting list. An event waits only while the store's committer writes its
  // save; each commit takes every save made before it, so what waits is what came during one or
  // two commits: a level's end and the start after it, or at many times real time a few levels'
  // worth. Should a stalled disk hold one commit for 16 levels, the oldest event goes out ahead of
  // its save to make room: the frame never waits for the disk, and no event is lost.
  static constexpr std::size_t kMaxWaiting = 32;
  std::size_t SendSettled();
  std::array<Waiting, kMaxWaiting> waiting_{};
  std::size_t waitingCount_ = 0;
};
