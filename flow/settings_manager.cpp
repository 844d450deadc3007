#include "flow/settings_manager.h"

#include "build_config.h"
#include "platform/world.h"

void SettingsManager::OnPrivacy() { world().host().OpenLink(platform::build_config::kPrivacyUrl); }

void SettingsManager::OnServices() { world().host().OpenLink(platform::build_config::kTermsUrl); }
