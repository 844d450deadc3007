#include "combat/shot.h"

#include <algorithm>

#include "combat/ball_manager.h"
#include "platform/effects.h"

void Shot::LaunchBall(platform::Transform& ball, const platform::Transform& from,
                      platform::Handle<BallManager>& remembered) const {
  ball.SetPosition(from.position());
  ScaleBall(ball, false);
  BallManager* launched = ball.gameObject().GetComponent<BallManager>();
  remembered = launched;
  if (!launched) return;
  // At most one correction per launch, the range first.
  if (launched->dis != fireDis) launched->dis = fireDis;
  else if (launched->speed != fireSpeed) launched->speed = fireSpeed;
}

void Shot::ScaleBall(platform::Transform& ball, bool rush) const {
  const std::uint8_t form = std::min<std::uint8_t>(type, 4);
  const float s = rush ? kRushBallScale[form] : kRunBallScale[form];
  if (ball.localScale().x == s) return;
  ball.SetLocalScale(platform::Vec3(s, s, s));
  // The trail width goes only with a change of scale, and only for boss-phase forms 1 and 2.
  if (rush && (form == 1 || form == 2))
    if (auto* trail = ball.gameObject().GetComponentInChildren<platform::Trail>())
      trail->startWidth = form == 1 ? 0.18f : 0.22f;
}
