/*
 * Builds the game's figures, pickups, obstacles and shots from primitive shapes, as object trees
 * with their game components and trigger colliders attached. The factories share a few helpers
 * that add a mesh part, a text label, a flame or a trigger. Poses and gameplay code reach some
 * children by slot index, so the order in which a factory creates children is part of its result.
 * Animated figures pair a table of states with a pose function that moves their parts from the
 * state name and a time. Two small components at the end react to a panel being enabled and to the
 * scene starting.
 */
#include "app/models.h"

#include <cmath>
#include <memory>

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

// Adds one visible child to a figure. The size goes to the mesh and not to the transform's scale,
// so objects hung under a part are not stretched by it; the boss's hit-point bar relies on this.
GameObject& Part(platform::Scene& s, GameObject& parent, const char* name, Shape shape, Vec3 color, Vec3 size,
                 Vec3 pos, float glow = 0) {
  GameObject& o = s.CreateObject(name, &parent.transform());
  o.transform().SetLocalPosition(pos);
  o.AddComponent<platform::MeshRenderer>(shape, color, size, glow);
  return o;
}

// A world label `width` world units wide at most: longer text shrinks to fit it.
platform::Text& Label(platform::Scene& s, GameObject& owner, Vec3 pos, const std::string& text, float fontSize,
                      Vec3 color = Vec3(1), float width = 2.4f) {
  // The canvas is scaled to a hundredth, so its rectangles are measured in hundredths of a unit:
  // the default width 2.4 becomes 240, which the scale turns back into 2.4. The scale sits on the
  // canvas, so the owner's other children keep their size.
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
  return t;
}

// Sets up an endless flame that starts with its object. Roughly rate times lifetime particles are
// alive at once: 20 a second for 0.45 s is about 9. A higher rate therefore costs more particles,
// not just a denser look.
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

// The table is built on the first call and shared by later ones. The static pointer keeps it alive
// until the program ends, so edits here reach the figures of every form.
std::shared_ptr<const AnimatorController> CharacterController() {
  static const auto controller = [] {
    auto c = std::make_shared<AnimatorController>();
    c->states = {{state::kIdle, 1.2f, true},   {state::kRun, 0.5f, true},   {state::kSpin, 0.3f, false},
                 {state::kRushL, 0.35f, false}, {state::kRushR, 0.35f, false}, {state::kWin, 1.0f, true},
                 {state::kDeath, 1.0f, false}};
    // kIsIdle is listed both as a trigger and as a flag. The run-to-idle row below tests it as a
    // condition with the value true, which needs the flag.
    c->triggers = {param::kIsRun, param::kIsRushL, param::kIsRushR, param::kIsWin, param::kIsDeath, param::kIsIdle};
    c->flags = {param::kIsIdle};
    // Rows with an empty source are not tied to one state, so death, win and the rushes can
    // interrupt whatever is playing. The last three rows have no trigger and no condition; their
    // final field alone brings the one-shot spin and rushes back to idle. Win and death have no
    // row of their own leading out.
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

// The rows here are all triggered and none is tied to a source state. No row ends a state by
// itself, so an assistant stays in idle, run or rush until another trigger is set.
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

// No row leads back to idle: once a jump or crush has begun, this table can only switch between
// those two. The crush is the one state that does not loop.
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

// The hit is a one-way change, as the table has no row back to idle. An enemy that is to be used
// again needs its animator returned to idle by other means.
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

// A figure's procedural pose: body bob and hand swing by state.
void PoseFigure(platform::Animator& a, const std::string& state, float t) {
  // One unit of t is one full sine cycle for running and idling, and half a cycle for the rushes,
  // which therefore start and end at zero. The pose depends on state and t alone, not on the
  // previous frame.
  platform::Transform& root = a.transform();
  platform::Transform* body = root.GetChild(child_slot::kBody);
  platform::Transform* hands = root.GetChild(child_slot::kHands);
  // A figure that lacks either child is left as it stands, since the lines below use both
  // pointers.
  if (!body || !hands) return;
  const float phase = t * 6.2831853f;
  float bob = 0, swing = 0, lean = 0;
  if (state == anim_state::kRun || state == anim_state::kRush) {
    bob = 0.06f * std::abs(std::sin(phase));
    swing = 0.25f * std::sin(phase);
    lean = 10;
  } else if (state == anim_state::kRushL || state == anim_state::kRushR) {
    // The sign makes the left and right rushes mirror images. The half sine peaks at t = 0.5, with
    // the hands 0.35 apart from rest and the body leaning 15 degrees, and is back at rest at t =
    // 1.
    swing = (state == anim_state::kRushL ? 1.0f : -1.0f) * 0.35f * std::sin(t * 3.14159f);
    lean = 15 * std::sin(t * 3.14159f);
  } else if (state == anim_state::kWin) {
    bob = 0.25f * std::abs(std::sin(phase));
  } else if (state == anim_state::kDeath) {
    // The fall takes the first half of the clip and then holds: t = 0.25 gives -40 degrees, t =
    // 0.5 gives -80, and the clamp keeps it there for any later t.
    lean = -80 * std::min(1.0f, t * 2);
  } else {
    bob = 0.02f * std::sin(phase);
  }
  // Just x and z are taken from the current position. The height is set afresh from 0.55, the
  // height at which the body is built; adding the bob to the current y would let the figure drift
  // a little further on each call.
  const Vec3 base = body->localPosition();
  body->SetLocalPosition(Vec3(base.x, 0.55f + bob, base.z));
  body->SetLocalEulerAngles(Vec3(lean, 0, 0));
  // The hands swing in opposite directions about z = 0.1. Running at t = 0.25 gives bob 0.06 and
  // swing 0.25, so both hands are at height 0.91, the left at z 0.35 and the right at z -0.15.
  // Enemy hands are built slightly closer in and lower, and move to these positions once posed.
  if (hands->childCount() >= 2) {
    hands->GetChild(child_slot::kHandL)->SetLocalPosition(Vec3(-0.38f, 0.85f + bob, 0.1f + swing));
    hands->GetChild(child_slot::kHandR)->SetLocalPosition(Vec3(0.38f, 0.85f + bob, 0.1f - swing));
  }
}

// Takes the full size, as the mesh parts do, and halves it where a radius is wanted. A sphere uses
// x alone and a capsule x and y, so their other components have no effect. Any other shape, a
// cylinder included, gets a box. The collider is returned so that the caller can set more on it.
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

// Indexed directly by the form number, so a form must be 0 to 4. A further form needs a colour
// here first.
const Vec3 kFormColor[5] = {{1.0f, 0.55f, 0.2f}, {1.0f, 0.38f, 0.12f}, {1.0f, 0.3f, 0.55f},
                            {0.65f, 0.45f, 1.0f}, {1.0f, 0.95f, 0.6f}};

}  // namespace

// Builds the player's figure for one form; higher forms are larger and glow more. Form 4 has scale
// 1 + 0.12 x 4 = 1.48 and glow 0.58. The scale is on the root, so the hands, flame and shot point
// grow outwards with the body.
GameObject& MakeCharacter(platform::Scene& s, int form) {
  GameObject& root = s.CreateObject("Form " + std::to_string(form));
  const float scale = 1.0f + 0.12f * float(form);
  root.transform().SetLocalScale(Vec3(scale));
  const Vec3 color = kFormColor[form];
  const float glow = 0.1f + 0.12f * float(form);
  auto& body = Part(s, root, "Body", Shape::Capsule, color, Vec3(0.55f, 1.1f, 0.45f), Vec3(0, 0.55f, 0), glow);
  body.GetComponent<platform::MeshRenderer>()->castsShadow = true;
  Part(s, root, "Head", Shape::Sphere, color * 1.1f, Vec3(0.42f), Vec3(0, 1.3f, 0), glow);
  // An empty group at the root's origin, so hand positions read as root coordinates. The pose
  // finds the group and both hands by slot: keep it after the head, and the left hand before the
  // right.
  GameObject& hands = s.CreateObject("Hands", &root.transform());
  GameObject& handL = Part(s, hands, "Hand L", Shape::Sphere, Vec3(1, 0.8f, 0.5f), Vec3(0.18f), Vec3(-0.38f, 0.85f, 0.1f), 0.3f);
  GameObject& handR = Part(s, hands, "Hand R", Shape::Sphere, Vec3(1, 0.8f, 0.5f), Vec3(0.18f), Vec3(0.38f, 0.85f, 0.1f), 0.3f);
  handL.SetTag(tag::kHand);
  handR.SetTag(tag::kHand);
  GameObject& flame = s.CreateObject("Flame", &root.transform());
  flame.transform().SetLocalPosition(Vec3(0, 1.55f, 0));
  Flame(flame, Vec3(1.0f, 0.5f + 0.1f * float(form), 0.15f), 20, 0.12f + 0.03f * float(form));
  // Hung under the flame, not the root, so the sparks sit at the flame's position and move with
  // it.
  GameObject& sparks = s.CreateObject("Sparks", &flame.transform());
  Flame(sparks, Vec3(1.0f, 0.9f, 0.4f), 8, 0.06f);
  GameObject& shot = s.CreateObject("Shot Point", &root.transform());
  shot.transform().SetLocalPosition(Vec3(0, 0.9f, 0.5f));
  auto& animator = root.AddComponent<platform::Animator>();
  animator.controller = *CharacterController();
  animator.pose = PoseFigure;
  return root;
}

// Slot 0 is blue and any other slot green. The body comes first because the pose below fetches it
// by slot; the launch point and the fires follow the visible parts.
GameObject& MakeAssistant(platform::Scene& s, int slot) {
  GameObject& root = s.CreateObject("Assistant " + std::to_string(slot));
  root.SetTag(tag::kAssist);
  root.transform().SetLocalScale(Vec3(0.75f));
  const Vec3 color = slot == 0 ? Vec3(0.3f, 0.8f, 1.0f) : Vec3(0.5f, 1.0f, 0.5f);
  auto& body = Part(s, root, "Body", Shape::Capsule, color, Vec3(0.5f, 1.0f, 0.4f), Vec3(0, 0.55f, 0), 0.15f);
  body.GetComponent<platform::MeshRenderer>()->castsShadow = true;
  Part(s, root, "Head", Shape::Sphere, color, Vec3(0.38f), Vec3(0, 1.25f, 0), 0.15f);
  GameObject& launch = s.CreateObject("Launch Point", &root.transform());
  launch.transform().SetLocalPosition(Vec3(0, 0.9f, 0.45f));
  auto& manager = root.AddComponent<AssistManager>();
  // One effect on either side, the left one first. The manager keeps plain pointers to them, so
  // they must stay on the figure while it uses them. Unlike in Flame, looping and playOnEnable are
  // left at their defaults.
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
  animator.controller = *AssistantController();
  // Moves the body alone, since an assistant has no hands group. The absolute sine gives two bobs
  // per unit of t, and the body does not sink below its rest height of 0.55.
  animator.pose = [](platform::Animator& a, const std::string& state, float t) {
    platform::Transform* body = a.transform().GetChild(child_slot::kBody);
    if (!body) return;
    const float bob = (state == anim_state::kIdle ? 0.02f : 0.06f) * std::abs(std::sin(t * 6.2831853f));
    body->SetLocalPosition(Vec3(0, 0.55f + bob, 0));
  };
  return root;
}

// Builds the boss facing -z, where the eyes, plates and aim points lie. Besides the object itself
// it fills the caller's parts with the hit-point bar's width and fill and the list of body meshes.
// The manager's armour and aim lists are filled in table order, so reordering either table changes
// what an index into it means.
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
  const Vec3 aims[14] = {{0, 3.4f, -0.7f},  {0, 2.4f, -0.8f},   {-1.2f, 2.8f, -0.5f}, {1.2f, 2.8f, -0.5f},
                         {0, 1.2f, -0.8f},  {-0.6f, 2.0f, -0.8f}, {0.6f, 2.0f, -0.8f}, {-1.4f, 1.4f, -0.6f},
                         {0, 1.8f, -0.8f},  {1.4f, 1.4f, -0.6f}, {-0.6f, 0.5f, -0.7f}, {0.6f, 0.5f, -0.7f},
                         {0, 3.9f, -0.5f},  {0, 0.9f, -0.8f}};
  // Aim points are empty children of the root, so they follow the boss as it moves. The count must
  // match the table above.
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
    // Mirrors one set of numbers to both sides: the legs stand at x -0.65 and 0.65, and the horns
    // tilt by 25 and -25 degrees.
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
         Vec3(0.6f * x, 6.8f, 0)).transform().SetLocalEulerAngles(Vec3(0, 0, -25.0f * x));
  }
  Part(s, root, "Mouth", Shape::Box, Vec3(0.15f, 0.05f, 0.1f), Vec3(0.7f, 0.14f, 0.1f), Vec3(0, 5.55f, -0.66f));
  // The hit-point bar above the head, facing the camera.
  parts.hpWidth = 3.4f;
  GameObject& bar = Part(s, root, "HP Bar", Shape::Box, Vec3(0.08f, 0.06f, 0.1f), Vec3(3.6f, 0.42f, 0.1f),
                         Vec3(0, 7.7f, 0), 1.0f);
  // The fill's pivot lies at the bar's left end, and the fill is one unit wide from that pivot, so
  // scaling x shortens it from the right. With width 3.4 the pivot is at -1.7: scale 3.4 fills
  // -1.7 to 1.7, and scale 1.7 ends at the middle. The bar behind is 3.6 wide, which leaves a 0.1
  // rim at either end.
  GameObject& fillRoot = s.CreateObject("HP Fill Root", &bar.transform());
  fillRoot.transform().SetLocalPosition(Vec3(-parts.hpWidth * 0.5f, 0, -0.07f));
  Part(s, fillRoot, "HP Fill", Shape::Box, Vec3(0.95f, 0.15f, 0.12f), Vec3(1.0f, 0.28f, 0.06f), Vec3(0.5f, 0, 0), 0.9f);
  parts.hpFill = &fillRoot.transform();
  // Starts full. The scale holds the width itself and not a fraction, so whoever sets it must
  // multiply the remaining share by hpWidth.
  fillRoot.transform().SetLocalScale(Vec3(parts.hpWidth, 1, 1));
  // Reaches from the ground to height 4.4, below the head. The aim points above all lie within
  // this box, so a shot that reaches one has entered it.
  Trigger(root, Shape::Box, Vec3(3.2f, 4.4f, 2.0f), Vec3(0, 2.2f, 0));
  // Gathers the body's meshes two levels deep, which is as far as the arms' pieces go. Children
  // whose names start with HP are skipped with everything below them, keeping the bar out of the
  // list. This must run after the last part is made, or later parts would be missed.
  for (platform::Transform* t : root.transform().children()) {
    if (t->gameObject().name().rfind("HP", 0) == 0) continue;
    if (auto* m = t->gameObject().GetComponent<platform::MeshRenderer>()) parts.meshes.push_back(m);
    for (platform::Transform* c : t->children())
      if (auto* m = c->gameObject().GetComponent<platform::MeshRenderer>()) parts.meshes.push_back(m);
  }
  auto& animator = root.AddComponent<platform::Animator>();
  animator.controller = *BossController();
  // The squash widens the torso as it flattens it: halfway through the crush it is 1.2 wide and
  // deep and 0.8 high. Scaling the body leaves the head and armour alone, as they are its
  // siblings.
  animator.pose = [](platform::Animator& a, const std::string& state, float t) {
    platform::Transform& r = a.transform();
    platform::Transform* body = r.GetChild(child_slot::kBody);
    if (!body) return;
    const bool crush = state == anim_state::kCrush;
    const float squash = crush ? 0.2f * std::sin(t * 3.14159f) : 0.03f * std::sin(t * 6.2831853f);
    body->SetLocalScale(Vec3(1 + squash, 1 - squash, 1 + squash));
    // Arms: a slow sway at rest, raised overhead and brought down on the crush, up in the jump.
    float lift = 6.0f * std::sin(t * 6.2831853f);
    // A half sine again: the arms are at 160 degrees when t = 0.5 and back down at t = 1.
    if (crush) lift = 160.0f * std::sin(t * 3.14159f);
    if (state == anim_state::kJump) lift = 40.0f;
    // The arms are found by name and not by slot, so renaming them in the builder would stop the
    // swing without any error.
    for (platform::Transform* c : r.children()) {
      const std::string& n = c->gameObject().name();
      if (n == "Arm L") c->SetLocalEulerAngles(Vec3(-lift, 0, -8));
      if (n == "Arm R") c->SetLocalEulerAngles(Vec3(-lift, 0, 8));
    }
  };
  return root;
}

// The width is shared by panel, posts, trigger and label so that they stay in step. A gate of
// width 2 has its posts at -1 and 1, a trigger 2 wide, and text limited to 1.75.
GameObject& MakeGate(platform::Scene& s, const std::string& name, GateType type, Vec3 color, float width,
                     const std::string& label) {
  GameObject& root = s.CreateObject(name);
  root.SetTag(tag::kGate);
  // Child 0 carries the label's canvas, its child 0 the text.
  // The label keeps a margin inside the posts.
  Label(s, root, Vec3(0, 1.2f, -0.08f), label, 80, Vec3(1), width - 0.25f);
  Part(s, root, "Panel", Shape::Box, color, Vec3(width, 1.8f, 0.06f), Vec3(0, 0.9f, 0), 0.35f);
  Part(s, root, "Post L", Shape::Box, color * 0.6f, Vec3(0.1f, 2.0f, 0.1f), Vec3(-width * 0.5f, 1.0f, 0));
  Part(s, root, "Post R", Shape::Box, color * 0.6f, Vec3(0.1f, 2.0f, 0.1f), Vec3(width * 0.5f, 1.0f, 0));
  root.AddComponent<GateManager>().type = type;
  Trigger(root, Shape::Box, Vec3(width, 2.0f, 0.2f), Vec3(0, 1.0f, 0));
  return root;
}

// The stand's number is drawn by a label whose text is handed to the manager; the "0" is what
// shows until something sets it. The trigger stands on the ground and is 1.2 high, so it covers
// the pedestal and the cage.
GameObject& MakeStand(platform::Scene& s) {
  GameObject& root = s.CreateObject("Stand");
  auto& text = Label(s, root, Vec3(0, 1.25f, -0.35f), "0", 90);
  Part(s, root, "Pedestal", Shape::Box, Vec3(0.55f, 0.4f, 0.3f), Vec3(1.0f, 0.5f, 0.6f), Vec3(0, 0.25f, 0))
      .GetComponent<platform::MeshRenderer>()->castsShadow = true;
  Part(s, root, "Cage", Shape::Box, Vec3(0.75f, 0.6f, 0.4f), Vec3(0.9f, 0.06f, 0.5f), Vec3(0, 1.0f, 0));
  root.AddComponent<StandManager>().disp = &text;
  Trigger(root, Shape::Box, Vec3(1.0f, 1.2f, 0.6f), Vec3(0, 0.6f, 0));
  return root;
}

// The trigger sphere is 0.9 across while the canister is 0.4, so the pickup is reached before the
// shapes touch. The text goes to the manager, which needs the label to live as long as it does.
GameObject& MakeFuel(platform::Scene& s) {
  GameObject& root = s.CreateObject("Fuel");
  root.SetTag(tag::kFuel);
  auto& text = Label(s, root, Vec3(0, 0.95f, -0.2f), "Lv0", 70, Vec3(1, 0.95f, 0.5f));
  Part(s, root, "Canister", Shape::Cylinder, Vec3(1.0f, 0.45f, 0.1f), Vec3(0.4f, 0.6f, 0.4f), Vec3(0, 0.35f, 0), 0.6f)
      .GetComponent<platform::MeshRenderer>()->castsShadow = true;
  root.AddComponent<FuelManager>().disp = &text;
  Trigger(root, Shape::Sphere, Vec3(0.9f), Vec3(0, 0.4f, 0));
  return root;
}

// The trigger is the same size for any number of coins. With zero coins the object still has its
// tag and trigger, but no children.
GameObject& MakeCoins(platform::Scene& s, int coins) {
  GameObject& root = s.CreateObject("Coins " + std::to_string(coins));
  root.SetTag(tag::kCoin);
  // Only coins are children: the pickup counts its children.
  for (int i = 0; i < coins; ++i) {
    // Centres the row on the root with 0.22 between coins: three coins stand at -0.22, 0 and 0.22,
    // four at -0.33 to 0.33. Odd-numbered coins sit 0.05 higher.
    const float x = (float(i) - float(coins - 1) * 0.5f) * 0.22f;
    GameObject& coin = Part(s, root, "Coin", Shape::Cylinder, Vec3(1.0f, 0.82f, 0.2f), Vec3(0.3f, 0.05f, 0.3f),
                            Vec3(x, 0.4f + 0.05f * float(i % 2), 0), 0.4f);
    // A cylinder this thin lies flat like a plate; the quarter turn stands it on edge, with its
    // face along z.
    coin.transform().SetLocalEulerAngles(Vec3(90, 0, 0));
  }
  Trigger(root, Shape::Sphere, Vec3(1.0f), Vec3(0, 0.4f, 0));
  return root;
}

GameObject& MakeSpike(platform::Scene& s) {
  GameObject& root = s.CreateObject("Spike");
  Part(s, root, "Base", Shape::Cylinder, Vec3(0.5f, 0.5f, 0.55f), Vec3(0.7f, 0.2f, 0.7f), Vec3(0, 0.1f, 0))
      .GetComponent<platform::MeshRenderer>()->castsShadow = true;
  for (int i = 0; i < 4; ++i) {
    // Quarter turns in radians: the four spikes stand at 0, 90, 180 and 270 degrees on a circle of
    // radius 0.22, inside the 0.35 radius of the base.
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
  // Teeth sit on the rim at the top, right and left, centred at the disc's radius of 0.5 so that
  // they show beyond its edge.
  Part(s, root, "Tooth", Shape::Box, Vec3(0.9f, 0.2f, 0.2f), Vec3(0.14f, 0.14f, 0.1f), Vec3(0, 0.5f, 0));
  Part(s, root, "Tooth", Shape::Box, Vec3(0.9f, 0.2f, 0.2f), Vec3(0.14f, 0.14f, 0.1f), Vec3(0.5f, 0, 0));
  Part(s, root, "Tooth", Shape::Box, Vec3(0.9f, 0.2f, 0.2f), Vec3(0.14f, 0.14f, 0.1f), Vec3(-0.5f, 0, 0));
  root.AddComponent<ObstacleManager>();
  // Centred on the axis, so turning the root does not move the trigger. Its radius of 0.5 matches
  // the disc and leaves out the tips of the teeth.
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
  // Covers nearly the whole circle the blades sweep, radius 0.85 against tips at 0.9. The gaps
  // between the blades count as contact too, whatever the angle.
  Trigger(root, Shape::Sphere, Vec3(1.7f), Vec3(0));
  return root;
}

// Shares PoseFigure with the player's figure, so body, head and hands must be created in the same
// order as there.
GameObject& MakeEnemy(platform::Scene& s) {
  GameObject& root = s.CreateObject("Enemy");
  auto& body = Part(s, root, "Body", Shape::Capsule, Vec3(0.85f, 0.2f, 0.25f), Vec3(0.6f, 1.0f, 0.5f), Vec3(0, 0.55f, 0), 0.1f);
  body.GetComponent<platform::MeshRenderer>()->castsShadow = true;
  Part(s, root, "Head", Shape::Sphere, Vec3(0.9f, 0.3f, 0.3f), Vec3(0.4f), Vec3(0, 1.25f, 0));
  GameObject& hands = s.CreateObject("Hands", &root.transform());
  Part(s, hands, "Hand L", Shape::Sphere, Vec3(0.6f, 0.15f, 0.15f), Vec3(0.16f), Vec3(-0.35f, 0.8f, 0.1f));
  Part(s, hands, "Hand R", Shape::Sphere, Vec3(0.6f, 0.15f, 0.15f), Vec3(0.16f), Vec3(0.35f, 0.8f, 0.1f));
  root.AddComponent<EnemyManager>();
  Trigger(root, Shape::Capsule, Vec3(0.7f, 1.4f, 0.7f), Vec3(0, 0.7f, 0));
  auto& rb = root.AddComponent<platform::Rigidbody>();
  rb.mass = 1.0f;
  // Starts kinematic, placed by code and not by forces. Gravity is already switched on for the
  // time when kinematic is cleared.
  rb.SetKinematic(true);
  rb.SetUseGravity(true);
  auto& animator = root.AddComponent<platform::Animator>();
  animator.controller = *EnemyController();
  animator.pose = PoseFigure;
  return root;
}

// The trigger has the same size and centre as the block, so contact matches what is seen. The
// block's base is at the root's height.
GameObject& MakeWall(platform::Scene& s) {
  GameObject& root = s.CreateObject("Wall");
  Part(s, root, "Block", Shape::Box, Vec3(0.55f, 0.5f, 0.45f), Vec3(1.0f, 1.0f, 0.4f), Vec3(0, 0.5f, 0))
      .GetComponent<platform::MeshRenderer>()->castsShadow = true;
  root.AddComponent<ObstacleManager>();
  Trigger(root, Shape::Box, Vec3(1.0f, 1.0f, 0.4f), Vec3(0, 0.5f, 0));
  return root;
}

// The mesh and collider sit on the root itself, both 0.5 across, so a ball is a single object
// without children. Note that the manager's flag is the opposite of the trail argument.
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

// Works one way: enabling the panel shows the companion, but disabling the panel does not hide it
// again. It keeps a plain pointer, so the companion must live as long as the panel can be enabled.
class ShowOnEnable : public platform::Component {
 public:
  explicit ShowOnEnable(platform::GameObject& companion) : companion_(&companion) {}

 protected:
  void OnEnabled() override { companion_->SetActive(true); }

 private:
  platform::GameObject* companion_;
};

// Reads the coin count at scene start and not when it is attached. StartGame builds the scene
// before it calls world.Load(), so a number copied during building would predate the saved one.
// The label is written once per scene start and does not follow later changes; on an object
// without a Text it does nothing.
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

// Lets scene code link the two objects without seeing the component class, which is private to
// these sources.
void ShowWithPanel(platform::GameObject& panel, platform::GameObject& companion) {
  panel.AddComponent<ShowOnEnable>(companion);
}

// The setting is kept by address, so it must outlive the label.
void ShowSavedCoins(platform::GameObject& label, const PlayerSetting& setting) {
  label.AddComponent<SavedCoins>(setting);
}

}  // namespace app
