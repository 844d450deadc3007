// Fireball templates and pools for the combat tests: a world, pools at the origin, and helpers
// that step the world and read a fireball's place.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>

#include "combat/ball_manager.h"
#include "core/scene_contract.h"
#include "platform/effects.h"
#include "platform/math.h"
#include "platform/pool.h"
#include "world_fixture.h"

class CombatTest : public WorldTest {
 protected:
  // A fireball template: tag::kFireBall, a BallManager with `angle`, optionally a trail.
  const platform::Template& FireballTemplate(std::uint8_t angle, bool withTrail = false,
                                             platform::Quat rotation = platform::Quat(1, 0, 0, 0)) {
    platform::Template& t = templates_.emplace_back();
    t.name = "fireball";
    t.rotation = rotation;
    t.build = [angle, withTrail](platform::Scene& s) -> platform::GameObject& {
      platform::GameObject& o = s.CreateObject("fireball");
      o.SetTag(tag::kFireBall);
      BallManager& b = o.AddComponent<BallManager>();
      b.angle = angle;
      if (withTrail) o.AddComponent<platform::Trail>();
      return o;
    };
    return t;
  }

  // A pool at the world origin, unrotated and unscaled, as the scene provides.
  Pool& MakePool(const platform::Template& prefab, std::uint16_t maxCount = 30, const std::string& name = "pool") {
    platform::GameObject& o = scene().CreateObject(name);
    Pool& p = o.AddComponent<Pool>();
    p.prefab = &prefab;
    p.maxCount = maxCount;
    p.interval = 0;
    return p;
  }

  BallManager& Take(Pool& pool) {
    platform::GameObject* o = pool.GetInstance();
    EXPECT_NE(o, nullptr);
    return *o->GetComponent<BallManager>();
  }

  platform::Transform& Point(const std::string& name, platform::Vec3 at) {
    platform::GameObject& o = scene().CreateObject(name);
    o.transform().SetPosition(at);
    return o.transform();
  }

  static float Distance(platform::Vec3 a, platform::Vec3 b) { return glm::length(a - b); }

  static constexpr float kDt = platform::World::kDefaultFrameTime;

 private:
  std::deque<platform::Template> templates_;  // deque: pools keep pointers to them
};
