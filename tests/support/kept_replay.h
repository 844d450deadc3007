// A failing end-to-end test keeps its run's recording for the bug report: with the environment
// variable BLAZE_KEEP_REPLAYS naming a folder, a test that failed copies the recording there as
// "<suite>.<test>.rec" and says where; `blazerun --replay` plays it back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

class KeptReplay {
 public:
  explicit KeptReplay(std::filesystem::path recording) : recording_(std::move(recording)) {}
  KeptReplay(const KeptReplay&) = delete;
  KeptReplay& operator=(const KeptReplay&) = delete;
  ~KeptReplay() {
    const char* folder = std::getenv("BLAZE_KEEP_REPLAYS");
    if (!folder || !*folder || !::testing::Test::HasFailure()) return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + ".rec";
    for (char& c : name)
      if (c == '/') c = '_';  // parameterised tests
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path kept = std::filesystem::path(folder) / name;
    std::filesystem::copy_file(recording_, kept, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) std::cerr << "could not keep the replay " << recording_ << " as " << kept << ": " << ec.message() << "\n";
    else std::cerr << "the failed run's replay: " << kept << " (blazerun --replay " << kept.string() << ")\n";
  }
  const std::filesystem::path& path() const { return recording_; }

 private:
  std::filesystem::path recording_;
};
