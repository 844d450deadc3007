// Helpers for the flow tests: a save folder of each test's own, and the analytics log read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/world.h"
#include "tests/support/temp_folder.h"

namespace flow_test {

// A save folder of the test's own, as the text the world options take.
class TempSaveFolder {
 public:
  const std::string& path() const { return path_; }

 private:
  TempFolder folder_;
  std::string path_ = folder_.str();
};

// World options for a headless run over `folder`, with a fixed seed.
platform::WorldOptions OptionsFor(const TempSaveFolder& folder, std::uint64_t seed = 1,
                                  platform::SaveFiles* saveFiles = nullptr);

// The progression events written to the analytics log of `folder`, as (status, name), in order.
std::vector<std::pair<std::string, std::string>> ReadProgression(const std::string& folder);
// The same for a world that still runs: what it has handed over to its log is written first.
std::vector<std::pair<std::string, std::string>> ReadProgression(platform::World& world);

}  // namespace flow_test
