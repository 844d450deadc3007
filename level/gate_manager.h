// GateManager: a value gate on the track (tag::kGate). Its number shows on the text of its
// label (child_slot::kLabelCanvas, then child_slot::kLabelText).
#pragma once

#include <cstdint>

#include "core/scene_contract.h"
#include "platform/scene.h"

class GateManager final : public platform::Component {
 public:
  GateType type = GateType::kRateUp;
  std::int8_t value = 0;  // the gate's number

  // 0 keeps the previous number and text; otherwise "+v" for the rate and range up gates, "-v"
  // for the others.
  void Display(std::int8_t v);

 protected:
  void OnSceneStart() override;
};
