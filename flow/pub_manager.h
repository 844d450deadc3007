// PubManager: reports level start, completion and failure to the analytics service, the
// 0-based level number as the progression name.
#pragma once

#include <string>

#include "platform/scene.h"

class PubManager : public platform::Component {
 public:
  void EventStart(const std::string& name);
  void EventComplete(const std::string& name);
  void EventFail(const std::string& name);

 protected:
  void OnCreated() override;  // initialises the analytics service
};
