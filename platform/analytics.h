// PLACEHOLDER: the analytics service; its owner replaces this file.
#pragma once

#include <string>

namespace platform {

class Analytics {
 public:
  explicit Analytics(std::string folder) : folder_(std::move(folder)) {}

 private:
  std::string folder_;
};

}  // namespace platform
