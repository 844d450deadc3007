#include "level/gate_manager.h"

#include <charconv>
#include <string>

#include "platform/camera.h"
#include "platform/ui.h"

void GateManager::Display(std::int8_t v) {
  if (v == 0) return;
  value = v;
  platform::Transform* canvas = transform().GetChild(child_slot::kLabelCanvas);
  platform::Transform* label = canvas ? canvas->GetChild(child_slot::kLabelText) : nullptr;
  auto* text = label ? label->gameObject().GetComponent<platform::Text>() : nullptr;
  if (text) {
    // The sign of the gate's kind, then the number as it stands (a sign and at most four chars).
    char chars[8];
    chars[0] = type == GateType::kRateUp || type == GateType::kRangeUp ? '+' : '-';
    char* end = std::to_chars(chars + 1, chars + sizeof chars, int(v)).ptr;
    text->SetText(std::string(chars, end));
  }
}

void GateManager::OnSceneStart() {
  if (platform::Transform* child = transform().GetChild(child_slot::kLabelCanvas))
    if (auto* canvas = child->gameObject().GetComponent<platform::Canvas>()) canvas->worldCamera = scene().mainCamera();
}
