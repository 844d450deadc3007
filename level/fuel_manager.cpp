#include "level/fuel_manager.h"

#include <string>

#include "platform/camera.h"
#include "platform/ui.h"

void FuelManager::Display(std::uint16_t v) {
  value = v;
  if (disp) disp->SetText("Lv" + std::to_string(v));
}

void FuelManager::OnSceneStart() {
  if (platform::Transform* child = transform().GetChild(0))
    if (auto* canvas = child->gameObject().GetComponent<platform::Canvas>()) canvas->worldCamera = scene().mainCamera();
}
