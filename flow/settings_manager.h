// SettingsManager: opens the privacy-policy and terms-of-service pages (configuration links).
#pragma once

#include "platform/scene.h"

class SettingsManager : public platform::Component {
 public:
  void OnPrivacy();
  void OnServices();
};
