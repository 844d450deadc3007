// Shot: how the player shoots, as one value. The shot parameters (a gate or a form change steps
// them), the form that sizes the fireballs and sets the boss's damage, and the flags by which the
// assistants shoot along. The player holds it and writes it; the assistants and the boss read it,
// and the assistants launch and size their fireballs by its rules.
#pragma once

#include <cstdint>

#include "platform/scene.h"

class BallManager;

struct Shot {
  // Run and boss-phase fireball scale by form; the boss-phase scale of forms 3 and 4 is smaller.
  static constexpr float kRunBallScale[5] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
  static constexpr float kRushBallScale[5] = {0.5f, 0.6f, 0.7f, 0.4f, 0.5f};

  // The starting values are these; the player's reset brings them back.
  float fireRate = 0.3f;   // seconds between volleys, [0.01, 1.5]
  float fireSpeed = 5.0f;  // straight fireball speed, [2, 10]
  float fireDis = 5.0f;    // straight fireball range (retire z), [3, 10]
  std::uint8_t type = 0;   // the form, 0 to 4
  bool isControl = false;  // input is taken
  bool isRush = false;     // the boss phase: taps throw at the boss
  bool isTriple = false;   // volleys have three fireballs

  // Sizes a fireball for the current form (rush: boss phase); writes only on a change of scale.
  void ScaleBall(platform::Transform& ball, bool rush) const;
  // Places a run fireball at `from`, sizes it and corrects its range, else its speed, to the
  // shot's; `remembered` receives its BallManager.
  void LaunchBall(platform::Transform& ball, const platform::Transform& from,
                  platform::Handle<BallManager>& remembered) const;
};
