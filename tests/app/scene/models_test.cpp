// The procedural models: a figure's pose is a function of its state and the time in it.
#include "app/scene/models.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/scene_contract.h"
#include "platform/animation.h"
#include "support/world_fixture.h"

namespace {

using platform::GameObject;
using platform::Transform;

// Every transform under root, depth first, with its local values.
void ExpectSamePose(const Transform& a, const Transform& b, const std::string& where) {
  ASSERT_EQ(a.childCount(), b.childCount()) << where;
  EXPECT_EQ(0, std::memcmp(&a.localPosition(), &b.localPosition(), sizeof(platform::Vec3))) << where;
  EXPECT_EQ(0, std::memcmp(&a.localRotation(), &b.localRotation(), sizeof(platform::Quat))) << where;
  for (std::size_t i = 0; i < a.childCount(); ++i)
    ExpectSamePose(*a.GetChild(i), *b.GetChild(i), where + "/" + a.GetChild(i)->gameObject().name());
}

class ModelsTest : public WorldTest {};

// A figure posed through other states first ends, bit for bit, as a new one posed there at once:
// nothing an earlier pose kept (the arms' spread, the joints) shows through.
TEST_F(ModelsTest, AFiguresPoseDependsOnItsStateAndTimeAlone) {
  using Path = std::vector<std::pair<const char*, float>>;
  struct Figure {
    const char* what;
    GameObject& (*make)(platform::Scene&);
    Path path;  // states whose arms spread differently, and back
  };
  const Figure figures[] = {
      {"enemy", [](platform::Scene& s) -> GameObject& { return app::MakeEnemy(s); },
       Path{{anim_state::kIdle, 0.25f}, {anim_state::kHit, 0.3f}, {anim_state::kIdle, 0.5f}, {anim_state::kHit, 0.7f}}},
      {"runner", [](platform::Scene& s) -> GameObject& { return app::MakeCharacter(s, 3); },
       Path{{anim_state::kRun, 0.25f}, {anim_state::kWin, 0.3f}, {anim_state::kDeath, 0.2f}, {anim_state::kRun, 0.5f}}},
  };
  for (const Figure& f : figures) {
    GameObject& walked = f.make(scene());
    auto* animator = walked.GetComponent<platform::Animator>();
    ASSERT_NE(animator, nullptr) << f.what;
    for (const auto& [state, t] : f.path) {
      animator->Play(state, 0, t);
      GameObject& fresh = f.make(scene());
      fresh.GetComponent<platform::Animator>()->Play(state, 0, t);
      ExpectSamePose(walked.transform(), fresh.transform(), std::string(f.what) + " " + state);
      scene().Destroy(fresh);
    }
  }
}

}  // namespace
