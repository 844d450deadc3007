#include "flow/pub_manager.h"

#include "platform/analytics.h"
#include "platform/world.h"

void PubManager::OnCreated() { world().analytics().Initialise(); }

void PubManager::EventStart(const std::string& name) {
  world().analytics().Progression(platform::Analytics::Status::Start, name);
}

void PubManager::EventComplete(const std::string& name) {
  world().analytics().Progression(platform::Analytics::Status::Complete, name);
}

void PubManager::EventFail(const std::string& name) {
  world().analytics().Progression(platform::Analytics::Status::Fail, name);
}
