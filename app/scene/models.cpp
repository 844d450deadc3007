#include "app/scene/models.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "combat/assist_manager.h"
#include "combat/ball_manager.h"
#include "combat/boss_manager.h"
#include "core/scene_contract.h"
#include "flow/player_setting.h"
#include "level/enemy_manager.h"
#include "level/fuel_manager.h"
#include "level/gate_manager.h"
#include "level/obstacle_manager.h"
#include "level/stand_manager.h"
#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace app {

using platform::AnimatorController;
using platform::GameObject;
using platform::Shape;
using platform::Vec2;
using platform::Vec3;

namespace {

GameObject& Part(platform::Scene& s, GameObject& parent, const char* name, Shape shape, Vec3 color, Vec3 size, Vec3 pos,
                 float glow = 0) {
  GameObject& o = s.CreateObject(name, &parent.transform());
  o.transform().SetLocalPosition(pos);
  o.AddComponent<platform::MeshRenderer>(shape, color, size, glow);
  return o;
}

// A world label `width` world units wide at most: longer text shrinks to fit it.
platform::Text& Label(platform::Scene& s, GameObject& owner, Vec3 pos, const std::string& text, float fontSize,
                      int rank, Vec3 color = Vec3(1), float width = 2.4f) {
  GameObject& canvas = s.CreateObject("Label Canvas", &owner.transform());
  canvas.transform().SetLocalPosition(pos);
  canvas.transform().SetLocalScale(Vec3(0.01f));
  canvas.AddComponent<platform::Canvas>();
  canvas.AddComponent<platform::UiRect>().size = Vec2(width * 100, 110);
  GameObject& label = s.CreateObject("Label", &canvas.transform());
  label.AddComponent<platform::UiRect>().size = Vec2(width * 100, 110);
  auto& t = label.AddComponent<platform::Text>();
  t.SetText(text);
  t.fontSize = fontSize;
  t.color = color;
  t.rank = rank;
  return t;
}

platform::ParticleEffect& Flame(GameObject& o, Vec3 color, float rate, float size) {
  auto& e = o.AddComponent<platform::ParticleEffect>();
  e.looping = true;
  e.duration = 1;
  e.emissionRate = rate;
  e.startSpeed = 0.6f;
  e.startLifetime = 0.45f;
  e.startSize = size;
  e.gravity = -1.5f;  // flames rise
  e.color = color;
  e.playOnEnable = true;
  return e;
}

using Transition = AnimatorController::Transition;
namespace param = anim_param;
namespace state = anim_state;

std::shared_ptr<const AnimatorController> CharacterController() {
  static const auto controller = [] {
    auto c = std::make_shared<AnimatorController>();
    c->states = {{state::kIdle, 1.2f, true},    {state::kRun, 0.5f, true},     {state::kSpin, 0.3f, false},
                 {state::kRushL, 0.35f, false}, {state::kRushR, 0.35f, false}, {state::kWin, 1.0f, true},
                 {state::kDeath, 1.0f, false}};
    c->triggers = {param::kIsRun, param::kIsRushL, param::kIsRushR, param::kIsWin, param::kIsDeath, param::kIsIdle};
    c->flags = {param::kIsIdle};
    c->transitions = {
        Transition{"", state::kDeath, param::kIsDeath, {}, false},
        Transition{"", state::kWin, param::kIsWin, {}, false},
        Transition{"", state::kRushL, param::kIsRushL, {}, false},
        Transition{"", state::kRushR, param::kIsRushR, {}, false},
        Transition{state::kIdle, state::kRun, param::kIsRun, {}, false},
        Transition{state::kSpin, state::kRun, param::kIsRun, {}, false},
        Transition{state::kRun, state::kIdle, "", {{param::kIsIdle, true}}, false},
        Transition{state::kSpin, state::kIdle, "", {}, true},
        Transition{state::kRushL, state::kIdle, "", {}, true},
        Transition{state::kRushR, state::kIdle, "", {}, true},
    };
    return c;
  }();
  return controller;
}

std::shared_ptr<const AnimatorController> AssistantController() {
  static const auto controller = [] {
    auto c = std::make_shared<AnimatorController>();
    c->states = {{state::kIdle, 1.2f, true}, {state::kRun, 0.5f, true}, {state::kRush, 0.6f, true}};
    c->triggers = {param::kIsIdle, param::kIsRun, param::kIsRush};
    c->transitions = {Transition{"", state::kIdle, param::kIsIdle, {}, false},
                      Transition{"", state::kRun, param::kIsRun, {}, false},
                      Transition{"", state::kRush, param::kIsRush, {}, false}};
    return c;
  }();
  return controller;
}

std::shared_ptr<const AnimatorController> BossController() {
  static const auto controller = [] {
    auto c = std::make_shared<AnimatorController>();
    c->states = {{state::kIdle, 1.5f, true}, {state::kJump, 1.0f, true}, {state::kCrush, 0.6f, false}};
    c->triggers = {param::kIsJump, param::kIsCrush};
    c->transitions = {Transition{"", state::kJump, param::kIsJump, {}, false},
                      Transition{"", state::kCrush, param::kIsCrush, {}, false}};
    return c;
  }();
  return controller;
}

std::shared_ptr<const AnimatorController> EnemyController() {
  static const auto controller = [] {
    auto c = std::make_shared<AnimatorController>();
    c->states = {{state::kIdle, 0.8f, true}, {state::kHit, 0.6f, true}};
    c->triggers = {param::kIsHit};
    c->transitions = {Transition{"", state::kHit, param::kIsHit, {}, false}};
    return c;
  }();
  return controller;
}

// A humanoid figure's joints, found once by name among the root's children: the body, head and
// hands at their contract slots, the limbs' pivots (shoulders and hips) under "Limbs".
struct FigureJoints {
  platform::Transform *body = nullptr, *head = nullptr, *handL = nullptr, *handR = nullptr;
  platform::Transform *armL = nullptr, *armR = nullptr, *legL = nullptr, *legR = nullptr;
  platform::Transform* extra = nullptr;  // the form's own pieces, which follow the torso
};

// The joints of a figure, found once its parts are built (they stay for its life), and the
// arms' spread turns with the angles they were made for: most poses hold the same spread frame
// after frame, and a turn kept is the same quaternion, bit for bit.
class FigureRig final : public platform::Component {
 public:
  FigureJoints joints;
  platform::Quat SpreadTurn(int side, float degrees) {
    Spread& k = spread_[side];
    if (!k.known || std::memcmp(&k.degrees, &degrees, sizeof degrees) != 0) {
      k.turn = platform::AxisTurn(degrees, 2);
      k.degrees = degrees;
      k.known = true;
    }
    return k.turn;
  }

 private:
  struct Spread {
    float degrees = 0;
    platform::Quat turn{1, 0, 0, 0};
    bool known = false;
  };
  Spread spread_[2];
};

FigureJoints JointsOf(platform::Transform& root) {
  FigureJoints j;
  j.body = root.GetChild(child_slot::kBody);
  j.head = root.GetChild(1);
  if (platform::Transform* hands = root.GetChild(child_slot::kHands); hands && hands->childCount() >= 2) {
    j.handL = hands->GetChild(child_slot::kHandL);
    j.handR = hands->GetChild(child_slot::kHandR);
  }
  for (platform::Transform* c : root.children()) {
    const std::string_view n = c->gameObject().name();
    if (n == "Extra") j.extra = c;
    if (n != "Limbs" || c->childCount() < 4) continue;
    j.armL = c->GetChild(0), j.armR = c->GetChild(1), j.legL = c->GetChild(2), j.legR = c->GetChild(3);
  }
  return j;
}

// Rest layout of a figure at scale 1 (its root at the feet): hips, torso, head, shoulders.
constexpr float kHipY = 0.72f, kBodyY = 0.98f, kHeadY = 1.38f, kShoulderY = 1.18f, kShoulderX = 0.31f;
constexpr float kArmLength = 0.5f;

// A figure's procedural pose by state: run cycle, idle breathing, win, death, hit, the two
// throws (RushL / RushR) and the spin of a form change. The torso turns about the hips; arms
// swing from the shoulders (the hands at their ends), legs from the hips.
void PoseFigure(FigureRig& rig, const std::string& stateName, float t) {
  // Names compared as views: their lengths first, where most of them differ (every frame).
  const std::string_view state = stateName;
  const FigureJoints& j = rig.joints;
  if (!j.body) return;
  // Each sine once, and only where the state uses it.
  const float phase = t * 6.2831853f;
  auto once = [t] { return std::sin(std::min(t, 1.0f) * 3.14159f); };
  float bob = 0, lean = 0, tilt = 0, twist = 0;
  float armL = 0, armR = 0, sideL = 8, sideR = 8, legL = 0, legR = 0, spread = 0, headTurn = 0;
  if (state == anim_state::kRun || state == anim_state::kRush) {
    const float wave = std::sin(phase);
    bob = 0.06f * std::abs(wave);
    lean = 12;
    legL = 38 * wave, legR = -legL;
    armL = legL * 0.9f, armR = -armL;  // each arm against its own leg
  } else if (state == anim_state::kRushL || state == anim_state::kRushR) {
    // A throw: the arm winds back, then swings over the shoulder.
    const bool left = state == anim_state::kRushL;
    const float swing = t < 0.4f ? 60 * t / 0.4f : 60 - 230 * std::min(1.0f, (t - 0.4f) / 0.4f);
    (left ? armL : armR) = swing;
    const float o = once();
    twist = (left ? 1 : -1) * 20 * o;
    lean = 8 * o;
  } else if (state == anim_state::kWin) {
    bob = 0.2f * std::abs(std::sin(phase));
    sideL = sideR = 150 + 15 * std::sin(phase * 2);
  } else if (state == anim_state::kDeath) {
    // Knocked out: the blast lays the body on its back, so the figure stays straight in itself,
    // arms flung wide, legs apart, head to one side.
    const float k = std::min(1.0f, t * 3);
    lean = -8 * k;
    sideL = sideR = 105 * k;
    armL = armR = 20 * k;
    spread = 18 * k;
    headTurn = 30 * k;
  } else if (state == anim_state::kHit) {
    const float o = once();
    lean = -25 * o;
    sideL = sideR = 40 + 30 * o;
    armL = armR = -40 * o;
  } else if (state == anim_state::kSpin) {
    // A power-up: arms thrown up and out, standing tall (the player's tween turns the model).
    sideL = sideR = 140;
    bob = 0.08f;
  } else {
    const float wave = std::sin(phase);
    bob = 0.015f * wave;
    armL = 4 * wave, armR = -armL;
  }
  const platform::Quat q = platform::QuatFromEuler(Vec3(lean, twist, tilt));
  const Vec3 hip(0, kHipY + bob, 0);
  auto place = [&](platform::Transform* part, Vec3 rest, Vec3 euler) {
    if (!part) return;
    part->SetLocalPosition(hip + q * (rest - Vec3(0, kHipY, 0)));
    part->SetLocalRotation(q * platform::QuatFromEuler(euler));
  };
  place(j.body, Vec3(0, kBodyY, 0), Vec3(0));
  place(j.head, Vec3(0, kHeadY, 0), Vec3(0, headTurn, 0));
  place(j.extra, Vec3(0, kHipY, 0), Vec3(0));
  // The arms as place() would turn them by QuatFromEuler(-arm, 0, -+side), with the spread kept.
  auto arm = [&](platform::Transform* part, Vec3 rest, float swing, float side, int which) {
    if (!part) return;
    part->SetLocalPosition(hip + q * (rest - Vec3(0, kHipY, 0)));
    const platform::Quat turn = platform::AxisTurn(0, 1) * platform::AxisTurn(-swing, 0) * rig.SpreadTurn(which, side);
    part->SetLocalRotation(q * turn);
  };
  arm(j.armL, Vec3(-kShoulderX, kShoulderY, 0), armL, -sideL, 0);
  arm(j.armR, Vec3(kShoulderX, kShoulderY, 0), armR, sideR, 1);
  // The hands at the arms' ends.
  auto hand = [&](platform::Transform* h, platform::Transform* arm) {
    if (h && arm) h->SetLocalPosition(arm->localPosition() + arm->localRotation() * Vec3(0, -kArmLength, 0));
  };
  hand(j.handL, j.armL);
  hand(j.handR, j.armR);
  const bool fallen = state == anim_state::kDeath;
  auto leg = [&](platform::Transform* l, float x, float swing) {
    if (!l) return;
    if (fallen) {
      place(l, Vec3(x, kHipY, 0), Vec3(swing, 0, x < 0 ? -spread : spread));
    } else {
      l->SetLocalPosition(Vec3(x, kHipY + bob, 0));
      l->SetLocalRotation(platform::QuatFromEuler(Vec3(swing, 0, 0)));
    }
  };
  leg(j.legL, -0.13f, legL);
  leg(j.legR, 0.13f, legR);
}

// A built figure posed by PoseFigure, its joints found now: the rig is its own (a copy of a
// template builds its own figure, so its own rig).
void PoseAsFigure(GameObject& root, platform::Animator& animator) {
  FigureRig& rig = root.AddComponent<FigureRig>();
  rig.joints = JointsOf(root.transform());
  animator.pose = [&rig](platform::Animator&, const std::string& state, float t) { PoseFigure(rig, state, t); };
}

// The limbs of a humanoid under a "Limbs" object: two arms hanging from their shoulder pivots,
// two legs from their hip pivots, with feet; in the order FigureJoints reads them.
void MakeLimbs(platform::Scene& s, GameObject& root, Vec3 skin, Vec3 cloth, Vec3 shoe, float bulk = 1.0f) {
  GameObject& limbs = s.CreateObject("Limbs", &root.transform());
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -1.0f : 1.0f;
    GameObject& arm = s.CreateObject(side == 0 ? "Arm L" : "Arm R", &limbs.transform());
    arm.transform().SetLocalPosition(Vec3(kShoulderX * x, kShoulderY, 0));
    Part(s, arm, "Sleeve", Shape::Box, cloth, Vec3(0.13f, 0.26f, 0.13f) * bulk, Vec3(0, -0.12f, 0));
    Part(s, arm, "Forearm", Shape::Box, skin, Vec3(0.1f, 0.24f, 0.1f) * bulk, Vec3(0, -0.34f, 0));
  }
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -1.0f : 1.0f;
    GameObject& leg = s.CreateObject(side == 0 ? "Leg L" : "Leg R", &limbs.transform());
    leg.transform().SetLocalPosition(Vec3(0.13f * x, kHipY, 0));
    Part(s, leg, "Thigh", Shape::Box, cloth * 0.8f, Vec3(0.17f, 0.36f, 0.17f) * bulk, Vec3(0, -0.2f, 0));
    Part(s, leg, "Shin", Shape::Box, cloth * 0.65f, Vec3(0.14f, 0.3f, 0.14f) * bulk, Vec3(0, -0.5f, 0));
    Part(s, leg, "Foot", Shape::Box, shoe, Vec3(0.16f, 0.08f, 0.26f) * bulk, Vec3(0, -0.68f, 0.05f));
  }
}

// Two eyes and a mouth on the +z side of a head (figures face +z).
void MakeFace(platform::Scene& s, GameObject& head, Vec3 eye, bool frown) {
  Part(s, head, "Eye L", Shape::Box, eye, Vec3(0.07f, 0.09f, 0.03f), Vec3(-0.09f, 0.03f, 0.19f), 0.3f);
  Part(s, head, "Eye R", Shape::Box, eye, Vec3(0.07f, 0.09f, 0.03f), Vec3(0.09f, 0.03f, 0.19f), 0.3f);
  Part(s, head, "Mouth", Shape::Box, Vec3(0.3f, 0.1f, 0.1f), Vec3(frown ? 0.14f : 0.1f, 0.025f, 0.03f),
       Vec3(0, -0.09f, 0.185f));
}

platform::Collider& Trigger(GameObject& o, Shape shape, Vec3 size, Vec3 center) {
  platform::Collider* c = nullptr;
  if (shape == Shape::Sphere) {
    auto& s = o.AddComponent<platform::SphereCollider>();
    s.radius = size.x * 0.5f;
    c = &s;
  } else if (shape == Shape::Capsule) {
    auto& s = o.AddComponent<platform::CapsuleCollider>();
    s.radius = size.x * 0.5f;
    s.height = size.y;
    c = &s;
  } else {
    auto& s = o.AddComponent<platform::BoxCollider>();
    s.size = size;
    c = &s;
  }
  c->isTrigger = true;
  c->center = center;
  return *c;
}

const Vec3 kFormColor[5] = {
    {1.0f, 0.55f, 0.2f}, {1.0f, 0.38f, 0.12f}, {1.0f, 0.3f, 0.55f}, {0.65f, 0.45f, 1.0f}, {1.0f, 0.95f, 0.6f}};

}  // namespace

GameObject& MakeCharacter(platform::Scene& s, int form) {
  GameObject& root = s.CreateObject("Form " + std::to_string(form));
  const float scale = 1.0f + 0.12f * float(form);
  root.transform().SetLocalScale(Vec3(scale));
  const Vec3 color = kFormColor[form];
  const Vec3 skin{1.0f, 0.82f, 0.62f};
  const float glow = 0.08f + 0.08f * float(form);
  // Child 0: the torso, wider at the top for the stronger forms.
  const float chest = 0.46f + 0.05f * float(form);
  auto& body = Part(s, root, "Body", Shape::Box, color, Vec3(chest, 0.56f, 0.28f), Vec3(0, kBodyY, 0), glow);
  body.GetComponent<platform::MeshRenderer>()->castsShadow = true;
  GameObject& head = Part(s, root, "Head", Shape::Sphere, skin, Vec3(0.38f, 0.4f, 0.38f), Vec3(0, kHeadY, 0), 0.1f);
  MakeFace(s, head, Vec3(0.1f, 0.1f, 0.15f), false);
  GameObject& hands = s.CreateObject("Hands", &root.transform());
  GameObject& handL =
      Part(s, hands, "Hand L", Shape::Sphere, skin, Vec3(0.13f), Vec3(-kShoulderX, kShoulderY - kArmLength, 0), 0.3f);
  GameObject& handR =
      Part(s, hands, "Hand R", Shape::Sphere, skin, Vec3(0.13f), Vec3(kShoulderX, kShoulderY - kArmLength, 0), 0.3f);
  handL.SetTag(tag::kHand);
  handR.SetTag(tag::kHand);
  GameObject& flame = s.CreateObject("Flame", &root.transform());
  flame.transform().SetLocalPosition(Vec3(0, 1.62f, 0));
  Flame(flame, Vec3(1.0f, 0.5f + 0.1f * float(form), 0.15f), 20, 0.12f + 0.03f * float(form));
  GameObject& sparks = s.CreateObject("Sparks", &flame.transform());
  Flame(sparks, Vec3(1.0f, 0.9f, 0.4f), 8, 0.06f);
  GameObject& shot = s.CreateObject("Shot Point", &root.transform());
  shot.transform().SetLocalPosition(Vec3(0, 0.9f, 0.5f));
  // After the contract's slots: limbs, then what makes each form's silhouette its own.
  MakeLimbs(s, root, skin, color * 0.75f, Vec3(0.25f, 0.2f, 0.2f), 1.0f + 0.08f * float(form));
  GameObject& extra = s.CreateObject("Extra", &root.transform());
  extra.transform().SetLocalPosition(Vec3(0, kHipY, 0));
  const float top = kHeadY - kHipY;  // the head's centre above the hips
  const Vec3 trim = Vec3(1.0f, 0.9f, 0.5f);
  switch (form) {
    case 0:  // a plain runner with a headband
      Part(s, extra, "Headband", Shape::Box, Vec3(0.9f, 0.2f, 0.15f), Vec3(0.4f, 0.07f, 0.4f), Vec3(0, top + 0.08f, 0));
      break;
    case 1:  // shoulder pads
      for (float x : {-1.0f, 1.0f})
        Part(s, extra, "Pad", Shape::Box, trim, Vec3(0.2f, 0.12f, 0.26f), Vec3(x * 0.3f, 0.5f, 0), glow);
      break;
    case 2:  // a spiked crest of hair
      for (int i = 0; i < 3; ++i)
        Part(s, extra, "Spike", Shape::Box, color * 1.1f, Vec3(0.08f, 0.3f, 0.08f),
             Vec3((float(i) - 1) * 0.11f, top + 0.28f, -0.03f), glow)
            .transform()
            .SetLocalEulerAngles(Vec3(-15, 0, (1.0f - float(i)) * 22));
      break;
    case 3:  // a horned helmet and a cape
      Part(s, extra, "Helmet", Shape::Box, trim * 0.8f, Vec3(0.42f, 0.16f, 0.42f), Vec3(0, top + 0.15f, 0), glow);
      for (float x : {-1.0f, 1.0f})
        Part(s, extra, "Horn", Shape::Box, Vec3(1, 1, 0.9f), Vec3(0.07f, 0.28f, 0.07f), Vec3(x * 0.22f, top + 0.3f, 0))
            .transform()
            .SetLocalEulerAngles(Vec3(0, 0, -x * 30));
      Part(s, extra, "Cape", Shape::Box, color * 0.55f, Vec3(0.5f, 0.7f, 0.04f), Vec3(0, 0.15f, -0.2f))
          .transform()
          .SetLocalEulerAngles(Vec3(-12, 0, 0));
      break;
    default:  // a crown and wings of fire
      for (int i = 0; i < 5; ++i)
        Part(s, extra, "Crown", Shape::Box, trim, Vec3(0.06f, 0.14f, 0.06f),
             Vec3(0.16f * std::cos(float(i) * 1.2566f), top + 0.24f, 0.16f * std::sin(float(i) * 1.2566f)), 0.6f);
      for (float x : {-1.0f, 1.0f})
        Part(s, extra, "Wing", Shape::Box, Vec3(1.0f, 0.6f, 0.2f), Vec3(0.55f, 0.32f, 0.04f),
             Vec3(x * 0.38f, 0.45f, -0.2f), 0.7f)
            .transform()
            .SetLocalEulerAngles(Vec3(0, x * 25, x * 25));
      break;
  }
  auto& animator = root.AddComponent<platform::Animator>();
  animator.controller = CharacterController();
  PoseAsFigure(root, animator);
  return root;
}

GameObject& MakeAssistant(platform::Scene& s, int slot) {
  GameObject& root = s.CreateObject("Assistant " + std::to_string(slot));
  root.SetTag(tag::kAssist);
  root.transform().SetLocalScale(Vec3(0.75f));
  const Vec3 color = slot == 0 ? Vec3(0.3f, 0.8f, 1.0f) : Vec3(0.5f, 1.0f, 0.5f);
  // A small hovering helper: a round body, a visor of one eye and two stubby arms, nothing
  // like the runner.
  auto& body = Part(s, root, "Body", Shape::Sphere, color, Vec3(0.7f, 0.65f, 0.6f), Vec3(0, 0.75f, 0), 0.15f);
  body.GetComponent<platform::MeshRenderer>()->castsShadow = true;
  GameObject& head =
      Part(s, root, "Head", Shape::Box, color * 0.7f, Vec3(0.42f, 0.3f, 0.36f), Vec3(0, 1.25f, 0), 0.15f);
  Part(s, head, "Visor", Shape::Box, Vec3(0.1f, 0.1f, 0.15f), Vec3(0.34f, 0.12f, 0.05f), Vec3(0, 0, 0.18f));
  Part(s, head, "Eye", Shape::Sphere, Vec3(1.0f, 1.0f, 0.8f), Vec3(0.1f), Vec3(0, 0, 0.2f), 1.0f);
  Part(s, head, "Antenna", Shape::Cylinder, Vec3(0.8f), Vec3(0.03f, 0.25f, 0.03f), Vec3(0, 0.25f, 0));
  GameObject& launch = s.CreateObject("Launch Point", &root.transform());
  launch.transform().SetLocalPosition(Vec3(0, 0.9f, 0.45f));
  auto& manager = root.AddComponent<AssistManager>();
  for (int i = 0; i < 2; ++i) {
    GameObject& f = s.CreateObject("Fire", &root.transform());
    f.transform().SetLocalPosition(Vec3(i == 0 ? -0.3f : 0.3f, 0.9f, 0.1f));
    auto& e = f.AddComponent<platform::ParticleEffect>();
    e.color = Vec3(0.6f, 0.9f, 1.0f);
    e.startLifetime = 0.6f;
    e.startSize = 0.25f;
    manager.fire.push_back(&e);
  }
  Trigger(root, Shape::Capsule, Vec3(0.6f, 1.4f, 0.6f), Vec3(0, 0.7f, 0));
  auto& animator = root.AddComponent<platform::Animator>();
  animator.controller = AssistantController();
  animator.pose = [](platform::Animator& a, const std::string& state, float t) {
    platform::Transform* body = a.transform().GetChild(child_slot::kBody);
    platform::Transform* head = a.transform().GetChild(1);
    if (!body || !head) return;
    const float bob = (state == anim_state::kIdle ? 0.03f : 0.08f) * std::sin(t * 6.2831853f);
    body->SetLocalPosition(Vec3(0, 0.75f + bob, 0));
    head->SetLocalPosition(Vec3(0, 1.25f + bob * 1.3f, 0));
    head->SetLocalEulerAngles(Vec3(0, 0, 6 * std::sin(t * 6.2831853f)));
  };
  return root;
}

// Longer than most: the giant is one parts list, read top to bottom beside its picture, with its
// trigger, aim points and animator next to the parts they belong to.
GameObject& MakeBoss(platform::Scene& s, BossParts& parts) {
  GameObject& root = s.CreateObject("Boss");
  root.SetTag(tag::kBoss);
  const Vec3 skin{0.45f, 0.3f, 0.55f};
  const Vec3 dark{0.28f, 0.18f, 0.36f};
  const Vec3 armour{0.55f, 0.58f, 0.65f};
  // Child 0, the torso the pose squashes.
  auto& body = Part(s, root, "Body", Shape::Box, skin, Vec3(2.8f, 2.4f, 1.6f), Vec3(0, 3.9f, 0));
  body.GetComponent<platform::MeshRenderer>()->castsShadow = true;
  Part(s, root, "Head", Shape::Sphere, skin, Vec3(1.5f, 1.4f, 1.4f), Vec3(0, 5.85f, 0));
  Part(s, root, "Eye L", Shape::Sphere, Vec3(1, 0.9f, 0.2f), Vec3(0.3f, 0.22f, 0.2f), Vec3(-0.32f, 6.0f, -0.62f), 1.0f);
  Part(s, root, "Eye R", Shape::Sphere, Vec3(1, 0.9f, 0.2f), Vec3(0.3f, 0.22f, 0.2f), Vec3(0.32f, 6.0f, -0.62f), 1.0f);
  auto& manager = root.AddComponent<BossManager>();
  // Armour that breaks away piece by piece as the boss loses hit points.
  const struct {
    const char* name;
    Shape shape;
    Vec3 size, pos;
  } armourParts[] = {
      {"Helmet", Shape::Box, {1.6f, 0.6f, 1.6f}, {0, 6.5f, 0}},
      {"Shoulder L", Shape::Sphere, {1.3f, 1.1f, 1.3f}, {-1.9f, 5.0f, 0}},
      {"Shoulder R", Shape::Sphere, {1.3f, 1.1f, 1.3f}, {1.9f, 5.0f, 0}},
      {"Chest Plate", Shape::Box, {2.3f, 1.2f, 0.3f}, {0, 4.3f, -0.85f}},
      {"Belly Plate", Shape::Box, {1.9f, 0.9f, 0.3f}, {0, 3.1f, -0.85f}},
      {"Gauntlet L", Shape::Box, {0.95f, 1.0f, 0.95f}, {-2.1f, 2.6f, -0.1f}},
      {"Gauntlet R", Shape::Box, {0.95f, 1.0f, 0.95f}, {2.1f, 2.6f, -0.1f}},
      {"Knee L", Shape::Box, {0.9f, 0.6f, 0.4f}, {-0.65f, 1.3f, -0.55f}},
      {"Knee R", Shape::Box, {0.9f, 0.6f, 0.4f}, {0.65f, 1.3f, -0.55f}},
  };
  for (const auto& p : armourParts) manager.parts.push_back(&Part(s, root, p.name, p.shape, armour, p.size, p.pos));
  // Aim points on the front of the boss, from the head down; the table of broken parts picks one.
  const Vec3 aims[14] = {{0, 3.4f, -0.7f}, {0, 2.4f, -0.8f},     {-1.2f, 2.8f, -0.5f}, {1.2f, 2.8f, -0.5f},
                         {0, 1.2f, -0.8f}, {-0.6f, 2.0f, -0.8f}, {0.6f, 2.0f, -0.8f},  {-1.4f, 1.4f, -0.6f},
                         {0, 1.8f, -0.8f}, {1.4f, 1.4f, -0.6f},  {-0.6f, 0.5f, -0.7f}, {0.6f, 0.5f, -0.7f},
                         {0, 3.9f, -0.5f}, {0, 0.9f, -0.8f}};
  for (int i = 0; i < 14; ++i) {
    GameObject& aim = s.CreateObject("Aim " + std::to_string(i), &root.transform());
    aim.transform().SetLocalPosition(aims[i]);
    manager.targets.push_back(&aim.transform());
  }
  manager.target = manager.targets[0];
  // The limbs, after the parts the game reads: the arms hang from the shoulders so that the pose
  // can swing them.
  Part(s, root, "Pelvis", Shape::Box, dark, Vec3(2.3f, 0.7f, 1.4f), Vec3(0, 2.5f, 0));
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -1.0f : 1.0f;
    Part(s, root, side == 0 ? "Leg L" : "Leg R", Shape::Box, dark, Vec3(0.95f, 2.3f, 0.95f), Vec3(0.65f * x, 1.2f, 0));
    Part(s, root, side == 0 ? "Boot L" : "Boot R", Shape::Box, armour * 0.7f, Vec3(1.1f, 0.35f, 1.4f),
         Vec3(0.65f * x, 0.18f, -0.15f));
    GameObject& arm = s.CreateObject(side == 0 ? "Arm L" : "Arm R", &root.transform());
    arm.transform().SetLocalPosition(Vec3(1.9f * x, 4.9f, 0));
    Part(s, arm, "Upper Arm", Shape::Box, skin, Vec3(0.8f, 1.7f, 0.8f), Vec3(0.1f * x, -0.9f, 0));
    Part(s, arm, "Forearm", Shape::Box, skin, Vec3(0.75f, 1.5f, 0.75f), Vec3(0.2f * x, -2.3f, -0.1f));
    Part(s, arm, "Fist", Shape::Sphere, dark, Vec3(0.95f), Vec3(0.2f * x, -3.2f, -0.15f));
    Part(s, root, side == 0 ? "Horn L" : "Horn R", Shape::Cylinder, Vec3(0.95f, 0.9f, 0.8f), Vec3(0.22f, 0.9f, 0.22f),
         Vec3(0.6f * x, 6.8f, 0))
        .transform()
        .SetLocalEulerAngles(Vec3(0, 0, -25.0f * x));
  }
  Part(s, root, "Mouth", Shape::Box, Vec3(0.15f, 0.05f, 0.1f), Vec3(0.7f, 0.14f, 0.1f), Vec3(0, 5.55f, -0.66f));
  // The hit-point bar above the head, facing the camera: long and thick enough to read from the
  // far end of the arena, a bright fill in a dark frame.
  parts.hpWidth = 4.3f;
  GameObject& bar =
      Part(s, root, "HP Bar", Shape::Box, Vec3(0.05f, 0.04f, 0.07f), Vec3(4.6f, 0.72f, 0.1f), Vec3(0, 7.75f, 0), 1.0f);
  GameObject& fillRoot = s.CreateObject("HP Fill Root", &bar.transform());
  fillRoot.transform().SetLocalPosition(Vec3(-parts.hpWidth * 0.5f, 0, -0.07f));
  Part(s, fillRoot, "HP Fill", Shape::Box, Vec3(1.0f, 0.2f, 0.15f), Vec3(1.0f, 0.5f, 0.06f), Vec3(0.5f, 0, 0), 0.9f);
  parts.hpFill = &fillRoot.transform();
  fillRoot.transform().SetLocalScale(Vec3(parts.hpWidth, 1, 1));
  Trigger(root, Shape::Box, Vec3(3.2f, 4.4f, 2.0f), Vec3(0, 2.2f, 0));
  for (platform::Transform* t : root.transform().children()) {
    if (t->gameObject().name().rfind("HP", 0) == 0) continue;
    if (auto* m = t->gameObject().GetComponent<platform::MeshRenderer>()) parts.meshes.push_back(m);
    for (platform::Transform* c : t->children())
      if (auto* m = c->gameObject().GetComponent<platform::MeshRenderer>()) parts.meshes.push_back(m);
  }
  auto& animator = root.AddComponent<platform::Animator>();
  animator.controller = BossController();
  animator.pose = [](platform::Animator& a, const std::string& stateName, float t) {
    const std::string_view state = stateName;
    platform::Transform& r = a.transform();
    platform::Transform* body = r.GetChild(child_slot::kBody);
    if (!body) return;
    const bool crush = state == anim_state::kCrush;
    const float squash = crush ? 0.2f * std::sin(t * 3.14159f) : 0.03f * std::sin(t * 6.2831853f);
    body->SetLocalScale(Vec3(1 + squash, 1 - squash, 1 + squash));
    // Arms: a slow sway at rest, raised overhead and brought down on the crush, up in the jump.
    float lift = 6.0f * std::sin(t * 6.2831853f);
    if (crush) lift = 160.0f * std::sin(t * 3.14159f);
    if (state == anim_state::kJump) lift = 40.0f;
    for (platform::Transform* c : r.children()) {
      const std::string_view n = c->gameObject().name();
      if (n == "Arm L") c->SetLocalEulerAngles(Vec3(-lift, 0, -8));
      if (n == "Arm R") c->SetLocalEulerAngles(Vec3(-lift, 0, 8));
    }
  };
  return root;
}

GameObject& MakeGate(platform::Scene& s, const std::string& name, GateType type, Vec3 color, float width,
                     const std::string& label) {
  GameObject& root = s.CreateObject(name);
  root.SetTag(tag::kGate);
  // Child 0 carries the label's canvas, its child 0 the text.
  // The label keeps a margin inside the posts.
  Label(s, root, Vec3(0, 1.2f, -0.08f), label, 80, label_rank::kGate, Vec3(1), width - 0.25f);
  Part(s, root, "Panel", Shape::Box, color, Vec3(width, 1.8f, 0.06f), Vec3(0, 0.9f, 0), 0.35f);
  Part(s, root, "Post L", Shape::Box, color * 0.6f, Vec3(0.1f, 2.0f, 0.1f), Vec3(-width * 0.5f, 1.0f, 0));
  Part(s, root, "Post R", Shape::Box, color * 0.6f, Vec3(0.1f, 2.0f, 0.1f), Vec3(width * 0.5f, 1.0f, 0));
  root.AddComponent<GateManager>().type = type;
  Trigger(root, Shape::Box, Vec3(width, 2.0f, 0.2f), Vec3(0, 1.0f, 0));
  return root;
}

GameObject& MakeStand(platform::Scene& s) {
  GameObject& root = s.CreateObject("Stand");
  auto& text = Label(s, root, Vec3(0, 1.25f, -0.35f), "0", 90, label_rank::kProp);
  Part(s, root, "Pedestal", Shape::Box, Vec3(0.55f, 0.4f, 0.3f), Vec3(1.0f, 0.5f, 0.6f), Vec3(0, 0.25f, 0))
      .GetComponent<platform::MeshRenderer>()
      ->castsShadow = true;
  Part(s, root, "Cage", Shape::Box, Vec3(0.75f, 0.6f, 0.4f), Vec3(0.9f, 0.06f, 0.5f), Vec3(0, 1.0f, 0));
  root.AddComponent<StandManager>().disp = &text;
  Trigger(root, Shape::Box, Vec3(1.0f, 1.2f, 0.6f), Vec3(0, 0.6f, 0));
  return root;
}

GameObject& MakeFuel(platform::Scene& s) {
  GameObject& root = s.CreateObject("Fuel");
  root.SetTag(tag::kFuel);
  auto& text = Label(s, root, Vec3(0, 0.95f, -0.2f), "Lv0", 70, label_rank::kProp, Vec3(1, 0.95f, 0.5f));
  Part(s, root, "Canister", Shape::Cylinder, Vec3(1.0f, 0.45f, 0.1f), Vec3(0.4f, 0.6f, 0.4f), Vec3(0, 0.35f, 0), 0.6f)
      .GetComponent<platform::MeshRenderer>()
      ->castsShadow = true;
  root.AddComponent<FuelManager>().disp = &text;
  Trigger(root, Shape::Sphere, Vec3(0.9f), Vec3(0, 0.4f, 0));
  return root;
}

GameObject& MakeCoins(platform::Scene& s, int coins) {
  GameObject& root = s.CreateObject("Coins " + std::to_string(coins));
  root.SetTag(tag::kCoin);
  // Only coins are children: the pickup counts its children.
  for (int i = 0; i < coins; ++i) {
    const float x = (float(i) - float(coins - 1) * 0.5f) * 0.22f;
    GameObject& coin = Part(s, root, "Coin", Shape::Cylinder, Vec3(1.0f, 0.82f, 0.2f), Vec3(0.3f, 0.05f, 0.3f),
                            Vec3(x, 0.4f + 0.05f * float(i % 2), 0), 0.4f);
    coin.transform().SetLocalEulerAngles(Vec3(90, 0, 0));
  }
  Trigger(root, Shape::Sphere, Vec3(1.0f), Vec3(0, 0.4f, 0));
  return root;
}

GameObject& MakeSpike(platform::Scene& s) {
  GameObject& root = s.CreateObject("Spike");
  Part(s, root, "Base", Shape::Cylinder, Vec3(0.5f, 0.5f, 0.55f), Vec3(0.7f, 0.2f, 0.7f), Vec3(0, 0.1f, 0))
      .GetComponent<platform::MeshRenderer>()
      ->castsShadow = true;
  for (int i = 0; i < 4; ++i) {
    const float a = float(i) * 1.5707963f;
    Part(s, root, "Spike", Shape::Box, Vec3(0.85f, 0.85f, 0.9f), Vec3(0.12f, 0.8f, 0.12f),
         Vec3(0.22f * std::cos(a), 0.5f, 0.22f * std::sin(a)));
  }
  root.AddComponent<ObstacleManager>();
  Trigger(root, Shape::Capsule, Vec3(0.7f, 1.0f, 0.7f), Vec3(0, 0.5f, 0));
  return root;
}

GameObject& MakeSaw(platform::Scene& s) {
  // The blade turns about its own centre, the root: it stands half sunk in the track.
  GameObject& root = s.CreateObject("Saw");
  GameObject& disc = Part(s, root, "Disc", Shape::Cylinder, Vec3(0.75f, 0.75f, 0.8f), Vec3(1.0f, 0.08f, 1.0f), Vec3(0));
  disc.transform().SetLocalEulerAngles(Vec3(90, 0, 0));  // the blade stands in the x-y plane
  Part(s, root, "Tooth", Shape::Box, Vec3(0.9f, 0.2f, 0.2f), Vec3(0.14f, 0.14f, 0.1f), Vec3(0, 0.5f, 0));
  Part(s, root, "Tooth", Shape::Box, Vec3(0.9f, 0.2f, 0.2f), Vec3(0.14f, 0.14f, 0.1f), Vec3(0.5f, 0, 0));
  Part(s, root, "Tooth", Shape::Box, Vec3(0.9f, 0.2f, 0.2f), Vec3(0.14f, 0.14f, 0.1f), Vec3(-0.5f, 0, 0));
  root.AddComponent<ObstacleManager>();
  Trigger(root, Shape::Sphere, Vec3(1.0f), Vec3(0));
  return root;
}

GameObject& MakeFan(platform::Scene& s) {
  // The blades turn about the hub, the root, which sits on the track.
  GameObject& root = s.CreateObject("Fan");
  Part(s, root, "Hub", Shape::Sphere, Vec3(0.3f, 0.3f, 0.35f), Vec3(0.3f), Vec3(0));
  Part(s, root, "Blade A", Shape::Box, Vec3(0.9f, 0.4f, 0.1f), Vec3(1.8f, 0.22f, 0.06f), Vec3(0));
  Part(s, root, "Blade B", Shape::Box, Vec3(0.9f, 0.4f, 0.1f), Vec3(0.22f, 1.8f, 0.06f), Vec3(0));
  root.AddComponent<ObstacleManager>();
  Trigger(root, Shape::Sphere, Vec3(1.7f), Vec3(0));
  return root;
}

GameObject& MakeEnemy(platform::Scene& s) {
  GameObject& root = s.CreateObject("Enemy");
  // A brute in dark armour with a red visor and spiked shoulders: never mistaken for the runner.
  const Vec3 armour{0.22f, 0.2f, 0.26f};
  const Vec3 red{0.85f, 0.15f, 0.15f};
  auto& body = Part(s, root, "Body", Shape::Box, armour, Vec3(0.62f, 0.6f, 0.36f), Vec3(0, kBodyY, 0), 0.05f);
  body.GetComponent<platform::MeshRenderer>()->castsShadow = true;
  GameObject& head = Part(s, root, "Head", Shape::Box, armour * 1.3f, Vec3(0.38f, 0.36f, 0.38f), Vec3(0, kHeadY, 0));
  Part(s, head, "Visor", Shape::Box, red, Vec3(0.3f, 0.08f, 0.05f), Vec3(0, 0.03f, 0.19f), 0.9f);
  for (float x : {-1.0f, 1.0f})
    Part(s, head, "Horn", Shape::Box, Vec3(0.85f, 0.8f, 0.7f), Vec3(0.06f, 0.2f, 0.06f), Vec3(x * 0.16f, 0.24f, 0))
        .transform()
        .SetLocalEulerAngles(Vec3(0, 0, -x * 25));
  GameObject& hands = s.CreateObject("Hands", &root.transform());
  Part(s, hands, "Hand L", Shape::Box, red * 0.7f, Vec3(0.16f), Vec3(-kShoulderX, kShoulderY - kArmLength, 0));
  Part(s, hands, "Hand R", Shape::Box, red * 0.7f, Vec3(0.16f), Vec3(kShoulderX, kShoulderY - kArmLength, 0));
  MakeLimbs(s, root, armour * 1.4f, armour * 1.5f, Vec3(0.15f), 1.25f);
  GameObject& extra = s.CreateObject("Extra", &root.transform());
  extra.transform().SetLocalPosition(Vec3(0, kHipY, 0));
  for (float x : {-1.0f, 1.0f})
    Part(s, extra, "Spiked Pad", Shape::Box, red, Vec3(0.24f, 0.14f, 0.3f), Vec3(x * 0.36f, 0.5f, 0), 0.2f);
  root.AddComponent<EnemyManager>();
  Trigger(root, Shape::Capsule, Vec3(0.7f, 1.4f, 0.7f), Vec3(0, 0.7f, 0));
  auto& rb = root.AddComponent<platform::Rigidbody>();
  rb.mass = 1.0f;
  rb.SetKinematic(true);
  rb.SetUseGravity(true);
  auto& animator = root.AddComponent<platform::Animator>();
  animator.controller = EnemyController();
  PoseAsFigure(root, animator);
  return root;
}

GameObject& MakeWall(platform::Scene& s) {
  GameObject& root = s.CreateObject("Wall");
  Part(s, root, "Block", Shape::Box, Vec3(0.55f, 0.5f, 0.45f), Vec3(1.0f, 1.0f, 0.4f), Vec3(0, 0.5f, 0))
      .GetComponent<platform::MeshRenderer>()
      ->castsShadow = true;
  root.AddComponent<ObstacleManager>();
  Trigger(root, Shape::Box, Vec3(1.0f, 1.0f, 0.4f), Vec3(0, 0.5f, 0));
  return root;
}

GameObject& MakeFireBall(platform::Scene& s, std::uint8_t angle, Vec3 color, bool trail) {
  GameObject& root = s.CreateObject("FireBall");
  root.SetTag(tag::kFireBall);
  root.AddComponent<platform::MeshRenderer>(Shape::Sphere, color, Vec3(0.5f), 1.0f);
  auto& ball = root.AddComponent<BallManager>();
  ball.angle = angle;
  ball.isNoTrail = !trail;
  if (trail) {
    auto& t = root.AddComponent<platform::Trail>();
    t.startWidth = 0.15f;
    t.time = 0.25f;
  }
  // Fast enough to pass a stand between two steps on a slow device.
  auto& sphere = static_cast<platform::SphereCollider&>(Trigger(root, Shape::Sphere, Vec3(0.5f), Vec3(0)));
  sphere.swept = true;
  sphere.layer = BallManager::kCollisionLayer;
  return root;
}

namespace {

class ShowOnEnable : public platform::Component {
 public:
  explicit ShowOnEnable(platform::GameObject& companion) : companion_(&companion) {}

 protected:
  void OnEnabled() override { companion_->SetActive(true); }

 private:
  platform::GameObject* companion_;
};

class SavedCoins : public platform::Component {
 public:
  explicit SavedCoins(const PlayerSetting& setting) : setting_(&setting) {}

 protected:
  void OnSceneStart() override {
    if (auto* text = GetComponent<platform::Text>()) text->SetText(std::to_string(setting_->coin));
  }

 private:
  const PlayerSetting* setting_;
};

}  // namespace

void ShowWithPanel(platform::GameObject& panel, platform::GameObject& companion) {
  panel.AddComponent<ShowOnEnable>(companion);
}

void ShowSavedCoins(platform::GameObject& label, const PlayerSetting& setting) {
  label.AddComponent<SavedCoins>(setting);
}

}  // namespace app
