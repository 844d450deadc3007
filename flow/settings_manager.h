// SettingsManager: opens the privacy-policy and terms-of-service pages (configuration links), and
// opens and closes the settings panel that holds them with the sound control.
#pragma once

#include "platform/scene.h"

class SettingsManager : public platform::Component {
 public:
  platform::GameObject* panel = nullptr;  // the settings panel with its backdrop; scene, hidden at start

  void OnPrivacy();
  void OnServices();
  // The settings button: opens the panel, or closes it when it is open.
  void TogglePanel();
  // A tap beside the panel.
  void ClosePanel();
  bool panelOpen() const;
};
