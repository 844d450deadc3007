// PLACEHOLDER: the save store; its owner replaces this file.
#pragma once

#include <string>

namespace platform {

class SaveStore {
 public:
  explicit SaveStore(std::string folder) : folder_(std::move(folder)) {}
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace platform
