// The record a test reads of what the game asked the machine: a world keeps a recording host
// unless a window run gives it one that acts.
#pragma once

#include <stdexcept>

#include "platform/recording_host.h"
#include "platform/world.h"

inline platform::RecordingHost& HostRecord(platform::World& world) {
  auto* record = dynamic_cast<platform::RecordingHost*>(&world.host());
  if (!record) throw std::logic_error("the world's host keeps no record (a window run's host acts instead)");
  return *record;
}
