/*
 * Keeps a pickup's number and its label text in step, and at scene start gives the label's canvas
 * the main camera.
 */
#include "level/fuel_manager.h"

#include <string>

#include "core/scene_contract.h"
#include "platform/camera.h"
#include "platform/ui.h"

void FuelManager::Display(std::uint16_t v) {
  value = v;
  if (disp) disp->SetText("Lv" + std::to_string(v));
}

void FuelManager::OnSceneStart() {
  if (platform::Transform* child = transform().GetChild(child_slot::kLabelCanvas))
    if (auto* canvas = child->gameObject().GetComponent<platform::Canvas>()) canvas->worldCamera = scene().mainCamera();
}
