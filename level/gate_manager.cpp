#include "level/gate_manager.h"

#include <string>

#include "platform/camera.h"
#include "platform/ui.h"

void GateManager::Display(std::int8_t v) {
  if (v == 0) return;
  value = v;
  platform::Transform* canvas = transform().GetChild(0);
  platform::Transform* label = canvas ? canvas->GetChild(0) : nullptr;
  if (auto* text = label ? label->gameObject().GetComponent<platform::Text>() : nullptr)
    text->SetText((type <= 1 ? "+" : "-") + std::to_string(int(v)));
}

void GateManager::OnSceneStart() {
  if (platform::Transform* child = transform().GetChild(0))
    if (auto* canvas = child->gameObject().GetComponent<platform::Canvas>()) canvas->worldCamera = scene().mainCamera();
}
