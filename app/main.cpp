// blazerun: until the scene exists, runs the headless frame loop on an empty scene.
#include <cstdio>

#include "platform/world.h"

int main() {
  platform::World world;
  world.Load();
  world.Run(600);
  std::printf("blazerun: the game scene is not assembled yet; ran %llu headless frames on an empty scene\n",
              static_cast<unsigned long long>(world.frameCount()));
  return 0;
}
