/*
 * Opens the configured links through the host and keeps the panel's open state solely in its
 * active flag; without a panel, toggling and closing do nothing and panelOpen is false.
 */
#include "flow/settings_manager.h"

#include "build_config.h"
#include "platform/world.h"

void SettingsManager::OnPrivacy() { world().host().OpenLink(platform::build_config::kPrivacyUrl); }

void SettingsManager::OnServices() { world().host().OpenLink(platform::build_config::kTermsUrl); }

void SettingsManager::TogglePanel() {
  if (panel) panel->SetActive(!panel->activeSelf());
}

void SettingsManager::ClosePanel() {
  if (panel) panel->SetActive(false);
}

bool SettingsManager::panelOpen() const { return panel && panel->activeSelf(); }
