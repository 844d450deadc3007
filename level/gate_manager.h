// GateManager: a value gate on the track (tag "Gate"). Its number shows on the text of child 0
// of child 0; child 0 carries the label's canvas.
#pragma once

#include <cstdint>

#include "platform/scene.h"

class GateManager : public platform::Component {
 public:
  // 0 fire rate up, 1 range up, 2 fire rate down, 3 range down, 4 assistant, 5 triple shot,
  // 6 form up, 7 form down.
  std::uint8_t type = 0;
  std::int8_t value = 0;  // the gate's number

  // 0 keeps the previous number and text; otherwise "+v" for types 0 and 1, "-v" for others.
  void Display(std::int8_t v);

 protected:
  void OnSceneStart() override;
};
