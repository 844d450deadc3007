// FuelManager: a fuel pickup (tag::kFuel) worth `value` power levels, shown as "Lv" and the value.
#pragma once

#include <cstdint>

#include "platform/scene.h"

namespace platform {
class Text;
}

class FuelManager final : public platform::Component {
 public:
  std::uint16_t value = 0;
  platform::Text* disp = nullptr;

  void Display(std::uint16_t v);

 protected:
  void OnSceneStart() override;
};
