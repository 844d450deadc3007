/*
 * Builds options for a silent, seeded world over a test's save folder, and reads its analytics log
 * back as (status, name) pairs, one JSON object per line.
 */
#include "tests/support/flow_fixture.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "platform/analytics.h"

namespace flow_test {

platform::WorldOptions OptionsFor(const TempSaveFolder& folder, std::uint64_t seed, platform::SaveFiles* saveFiles) {
  platform::WorldOptions options;
  options.saveFiles = saveFiles;
  options.seed = seed;
  options.saveFolder = folder.path();
  options.silentAudio = true;
  return options;
}

std::vector<std::pair<std::string, std::string>> ReadProgression(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> events;
  // If the log does not exist the loop never runs and the result is empty; a malformed line
  // throws.
  std::ifstream in(platform::Analytics(folder).path());
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    auto event = nlohmann::json::parse(line);
    events.emplace_back(event.at("status").get<std::string>(), event.at("name").get<std::string>());
  }
  return events;
}

std::vector<std::pair<std::string, std::string>> ReadProgression(platform::World& world) {
  world.analytics().Flush();
  // The log's parent is the folder the other overload expects.
  return ReadProgression(std::filesystem::path(world.analytics().path()).parent_path().string());
}

}  // namespace flow_test
