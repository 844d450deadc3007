/*
 * Builds the scene for the player's tests and gives the tests their means of driving it. The
 * constructor creates objects and wires them by raw pointer while nothing is loaded yet, so a test
 * can still change fields before Start loads the world. After that, the input helpers each append
 * scripted frames and step the world once per frame, so the script and the world's frames advance
 * together. Contacts bypass physics: the prop makers place objects far away, and Touch hands their
 * collider straight to the player.
 */
#include "tests/support/player_fixture.h"

#include "combat/assist_manager.h"
#include "combat/ball_manager.h"
#include "combat/boss_manager.h"
#include "combat/fire_balls.h"
#include "core/scene_contract.h"
#include "flow/audio_manager.h"
#include "flow/game_manager.h"
#include "flow/player_setting.h"
#include "flow/pub_manager.h"
#include "level/fuel_manager.h"
#include "level/gate_manager.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/physics.h"
#include "platform/pool.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "player/player_controller.h"

using platform::GameObject;
using platform::Scene;
using platform::Transform;
using platform::Vec3;

namespace {

GameObject& Child(Scene& s, const std::string& name, Transform& parent) { return s.CreateObject(name, &parent); }

// A null parent puts the effect at the scene root; the caller sets whatever differs from the
// component's defaults.
platform::ParticleEffect& Effect(Scene& s, const std::string& name, Transform* parent) {
  GameObject& o = s.CreateObject(name, parent);
  return o.AddComponent<platform::ParticleEffect>();
}

// The states, triggers and flag of a form model.
platform::AnimatorController ModelController() {
  platform::AnimatorController c;
  // Spin, RushL and RushR each have a row below that leads back to Idle; Win and Death have none,
  // so a test that fires one of those finds the model still there afterwards.
  c.states = {{"Idle", 1.0f, true},   {"Run", 0.6f, true},  {"Spin", 0.3f, false}, {"RushL", 0.4f, false},
              {"RushR", 0.4f, false}, {"Win", 1.0f, false}, {"Death", 1.0f, false}};
  c.triggers = {"isRun", "isRushL", "isRushR", "isWin", "isDeath"};
  c.flags = {"isIdle"};
  c.transitions = {{"", "Run", "isRun", {}, false},     {"", "RushL", "isRushL", {}, false},
                   {"", "RushR", "isRushR", {}, false}, {"", "Win", "isWin", {}, false},
                   {"", "Death", "isDeath", {}, false}, {"Spin", "Idle", "", {}, true},
                   {"RushL", "Idle", "", {}, true},     {"RushR", "Idle", "", {}, true}};
  return c;
}

// The controller of an assistant slot: one trigger for each state, and no row that returns to Idle
// without its trigger, unlike the form models.
platform::AnimatorController AssistantController() {
  platform::AnimatorController c;
  c.states = {{"Idle", 1.0f, true}, {"Run", 0.6f, true}, {"Rush", 0.4f, true}};
  c.triggers = {"isIdle", "isRun", "isRush"};
  c.transitions = {
      {"", "Idle", "isIdle", {}, false}, {"", "Run", "isRun", {}, false}, {"", "Rush", "isRush", {}, false}};
  return c;
}

// The panel starts inactive, so a test that finds it active knows that something has shown it
// since.
GameObject& Panel(Scene& s, const std::string& name) {
  GameObject& o = s.CreateObject(name);
  o.SetActive(false);
  return o;
}

}  // namespace

// The order here follows the wiring: an object must exist before another takes its address, which
// is why the player's own fields are filled in last.
PlayerTest::PlayerTest() {
  Scene& s = scene();
  world.input().SetSource(&input);

  // The game controller with what GameManager shows and counts, the camera, the boss with one
  // aim point, and the track root.
  complete = &Panel(s, "Complete");
  fail = &Panel(s, "Fail");
  GameObject& skip = Panel(s, "Skip");
  GameObject& titleObject = s.CreateObject("Title");
  auto* title = &titleObject.AddComponent<platform::Canvas>();
  auto* finger = &s.CreateObject("Finger", &titleObject.transform()).AddComponent<platform::UiRect>();
  coinLabel = &s.CreateObject("Coins").AddComponent<platform::Text>();
  gameController = &s.CreateObject("GameController");
  gameController->SetTag(tag::kGameController);
  gameManager = &gameController->AddComponent<GameManager>();
  setting = &gameController->AddComponent<PlayerSetting>();
  gameController->AddComponent<PubManager>();
  audioManager = &gameController->AddComponent<AudioManager>();
  gameManager->AM = audioManager;
  gameManager->complete = complete;
  gameManager->fail = fail;
  gameManager->skip = &skip;
  gameManager->title = title;
  gameManager->finger = finger;
  gameManager->ownCoins = coinLabel;
  // Iterates over the addresses of the four sets, so that push_back fills the manager's own
  // vectors and not copies of them. Each set gets a single effect.
  for (auto* set : {&gameManager->explosion, &gameManager->blast, &gameManager->vanishStand, &gameManager->getCoin})
    set->push_back(&Effect(s, "SetEffect", nullptr));
  gameManager->vanishAssist = &Effect(s, "VanishAssist", nullptr);
  GameObject& cam = s.CreateObject("Main Camera");
  s.SetMainCamera(&cam.AddComponent<platform::Camera>());
  cam.transform().SetPosition(Vec3(0, 5, -6));
  camera = &cam.transform();
  GameObject& bossObject = s.CreateObject("Boss");
  bossObject.SetTag(tag::kBoss);
  bossObject.transform().SetPosition(Vec3(0, 0, 30));
  boss = &bossObject.AddComponent<BossManager>();
  bossTarget = &Child(s, "aim", bossObject.transform()).transform();
  // All fourteen entries are the same aim point, so whichever entry is picked, the shot's target
  // is bossTarget and a test can compare against that alone.
  for (int i = 0; i < 14; ++i) boss->targets.push_back(bossTarget);
  boss->target = bossTarget;
  boss->explosionRock = &Effect(s, "ExplosionRock", nullptr);
  boss->explosionDeath = &Effect(s, "ExplosionDeath", nullptr);
  boss->game = gameManager;
  stage = &s.CreateObject("Stage").transform();
  stage->SetPosition(Vec3(0, 0, 20));

  // The character.
  playerObject = &s.CreateObject("Player");
  playerObject->SetTag(tag::kPlayer);
  Transform& pt = playerObject->transform();
  auto& trigger = playerObject->AddComponent<platform::CapsuleCollider>();
  trigger.isTrigger = true;
  body = &playerObject->AddComponent<platform::Rigidbody>();
  // Kinematic and without gravity, so the character stays where code puts it and does not fall
  // during the frames a test steps.
  body->SetKinematic(true);
  body->SetUseGravity(false);
  player = &playerObject->AddComponent<PlayerController>();
  gameManager->PC = player;

  avatar = &s.CreateObject("Avatar").transform();
  // Models parked under this inactive parent are hidden without changing their own active flag;
  // moving one under the player is enough to show it.
  avatar->gameObject().SetActive(false);

  // Five form models: hands (children 0, 1), launch point (2), flame (3) with its inner effect.
  for (int f = 0; f < 5; ++f) {
    // Form 0 starts under the player, the other four under the avatar parking. SetForm relies on
    // this split.
    GameObject& model = s.CreateObject("Form" + std::to_string(f), f == 0 ? &pt : avatar);
    models[f] = &model.AddComponent<platform::Animator>();
    models[f]->controller = ModelController();
    // Creation order decides the child index, so the hands, Shot and Flame must be created in this
    // order to land at 0 and 1, 2 and 3.
    for (const char* hand : {"HandL", "HandR"}) Child(s, hand, model.transform()).SetTag(tag::kHand);
    shotPoints[f] = &Child(s, "Shot", model.transform()).transform();
    // The sideways offset differs per form, so a launch position tells which form fired: form 0
    // has x = 0, form 3 has x = 0.3.
    shotPoints[f]->SetLocalPosition(Vec3(0.1f * float(f), 1.0f, 0.5f));
    flames[f] = &Effect(s, "Flame", &model.transform());
    // The outer and inner flames get different rates, 10 and 4, so that a change to one can be
    // told from a change to the other.
    flames[f]->emissionRate = 10;
    innerFlames[f] = &Effect(s, "Inner", &flames[f]->transform());
    innerFlames[f]->emissionRate = 4;
  }

  // Assistant slots, hidden until a gate shows them; child 2 is the launch point.
  assist = &Child(s, "Assist", pt).transform();
  for (int i = 0; i < 2; ++i) {
    GameObject& slot = Child(s, "Slot" + std::to_string(i), *assist);
    slot.SetTag(tag::kAssist);
    assistantAnimators[i] = &slot.AddComponent<platform::Animator>();
    assistantAnimators[i]->controller = AssistantController();
    // The children a and b only take up indices 0 and 1, so that Launch becomes child 2.
    for (const char* name : {"a", "b", "Launch"}) Child(s, name, slot.transform());
    assistants[i] = &slot.AddComponent<AssistManager>();
    assistants[i]->shot = player;
    assistants[i]->boss = boss;
    // Hidden only after its components and children are in place.
    slot.SetActive(false);
  }

  // Effect parking and the effects parked there.
  fx = &Child(s, "Fx", pt).transform();
  fxLvUp = &Effect(s, "LvUp", fx);
  fxHandL = &Effect(s, "HandFlameL", fx);
  fxHandR = &Effect(s, "HandFlameR", fx);
  // The hand flames burn until they are parked.
  for (platform::ParticleEffect* e : {fxHandL, fxHandR}) e->looping = true;

  // The level label on a world-space canvas, and the level-loss indicator.
  GameObject& canvas = Child(s, "LevelCanvas", pt);
  levelCanvas = &canvas.AddComponent<platform::Canvas>();
  GameObject& label = Child(s, "lvNum", canvas.transform());
  lvRect = &label.AddComponent<platform::UiRect>();
  lvRect->anchoredPosition = {0, 1.2f};
  lvNum = &label.AddComponent<platform::Text>();
  lvNum->SetText("Lv.1");
  GameObject& down = Child(s, "lvDown", canvas.transform());
  lvDown = &down.AddComponent<platform::FadingGroup>();
  lvDown->alpha = 0;

  GameObject& tap = s.CreateObject("TapShoot");
  tapShoot = &tap.transform();
  tap.SetActive(false);

  // The fireball pools at the world origin.
  fireBall = &s.CreateObject("FireBalls");
  for (int i = 0; i < 5; ++i) {
    auto t = std::make_unique<platform::Template>();
    t->name = "ball" + std::to_string(i);
    const std::uint8_t angle = kPoolAngles[i];
    // The angle is captured by value because the pool may call build long after this loop's
    // variables are gone. Pool 1, for example, builds balls with angle 60.
    t->build = [angle](Scene& sc) -> GameObject& {
      GameObject& b = sc.CreateObject("ball");
      b.SetTag(tag::kFireBall);
      b.AddComponent<platform::SphereCollider>().isTrigger = true;
      b.AddComponent<platform::Trail>();
      auto& m = b.AddComponent<BallManager>();
      m.angle = angle;
      return b;
    };
    pools[i] = &fireBall->AddComponent<Pool>();
    // The pool holds a plain pointer while the templates vector owns the object. Moving the
    // unique_ptr below, or growing the vector, leaves the template's address unchanged.
    pools[i]->prefab = t.get();
    pools[i]->interval = 0;
    templates.push_back(std::move(t));
  }
  fireBalls = &fireBall->AddComponent<FireBalls>();
  // The assistants were made before the pools' owner existed, so they receive it here.
  for (AssistManager* a : assistants) a->fireBalls = fireBalls;

  player->lvNum = lvNum;
  player->stage = stage;
  player->avatar = avatar;
  player->assist = assist;
  player->fx = fx;
  player->tapShoot = tapShoot;
  player->fxHandL = fxHandL;
  player->fxHandR = fxHandR;
  player->fxLvUp = fxLvUp;
  // Copied in index order, so entry i of anim and of shotPoint belongs to form i, the same number
  // that player->type holds.
  player->anim.assign(models.begin(), models.end());
  player->shotPoint.assign(shotPoints.begin(), shotPoints.end());
  player->lvDown = lvDown;
  player->fireBalls = fireBalls;
  player->gameManager = gameManager;
  player->Boss = boss;
  boss->shot = player;
}

void PlayerTest::Start() { world.Load(); }

// The frame is appended before the step, so that the step has it to read; one call is exactly one
// frame with the pointer down.
void PlayerTest::Press(float x, float y) {
  input.AppendFrame(true, {x, y});
  world.Step();
}
// Continues a press: Press and then Hold with 3 frames keeps the pointer down for four frames.
// Zero frames does nothing.
void PlayerTest::Hold(float x, float y, int frames) {
  for (int i = 0; i < frames; ++i) {
    input.AppendFrame(true, {x, y});
    world.Step();
  }
}
void PlayerTest::Release(float x, float y) {
  input.AppendFrame(false, {x, y});
  world.Step();
}
void PlayerTest::Idle(int frames) {
  for (int i = 0; i < frames; ++i) {
    input.AppendFrame(false, {0, 0});
    world.Step();
  }
}
// The key is in this one frame only, with the pointer up; the next appended frame no longer has
// it.
void PlayerTest::Key(int key) {
  input.AppendFrame(false, {0, 0}, {key});
  world.Step();
}
// Rounds to the nearest frame at 60 per second, since plain truncation could lose a frame when the
// product falls just below a whole number. 1.6 s gives 96 frames; 0.005 s gives none.
void PlayerTest::Wait(float seconds) { Idle(int(seconds * 60.0f + 0.5f)); }

int PlayerTest::Fired(int form, const std::string& trigger) const { return triggers.Count(models[form], trigger); }

std::vector<GameObject*> PlayerTest::ActiveBalls(int pool) const {
  std::vector<GameObject*> out;
  // Handles that yield no object are skipped. The test is on the ball's own active flag, not on
  // that of its parents.
  for (const platform::ObjectHandle& h : pools[pool]->pooledObjectList)
    if (GameObject* o = h.get(); o && o->activeSelf()) out.push_back(o);
  return out;
}

GameObject& PlayerTest::Prop(const std::string& tag) {
  GameObject& o = scene().CreateObject(tag);
  o.SetTag(tag);
  // Far from the character: only Touch makes the contact.
  o.transform().SetPosition(Vec3(100, 0, 100));
  o.AddComponent<platform::BoxCollider>().isTrigger = true;
  return o;
}

// The object must have a collider, as those made by Prop do; the result is dereferenced unchecked.
platform::Collider& PlayerTest::ColliderOf(GameObject& o) const { return *o.GetComponent<platform::Collider>(); }

// The contact is handled within this call, with no frame stepped; effects that take time need Wait
// or Idle afterwards.
void PlayerTest::Touch(GameObject& o) { player->OnContact(ColliderOf(o)); }

GameObject& PlayerTest::Gate(GateType type, std::int8_t value) {
  GameObject& o = Prop(tag::kGate);
  auto& g = o.AddComponent<GateManager>();
  g.type = type;
  g.value = value;
  return o;
}

GameObject& PlayerTest::Fuel(std::uint16_t value) {
  GameObject& o = Prop(tag::kFuel);
  o.AddComponent<FuelManager>().value = value;
  return o;
}

// The count is represented by child objects, one per coin, and not by a field; 0 gives a coin prop
// without children.
GameObject& PlayerTest::Coins(int count) {
  GameObject& o = Prop(tag::kCoin);
  for (int i = 0; i < count; ++i) scene().CreateObject("coin", &o.transform());
  return o;
}

void PlayerTest::SetForm(std::uint8_t form, std::uint16_t level) {
  // The old model must be parked before type is overwritten, because type is what finds it. Going
  // from form 0 to 3 parks models[0], then brings models[3] under the player. Asking for the
  // current form parks it and takes it back. The form must be 0 to 4.
  models[player->type]->transform().SetParent(avatar);
  models[form]->transform().SetParent(&playerObject->transform());
  models[form]->transform().SetLocalPosition(Vec3(0, 0, 0));
  player->type = form;
  player->powerLevel = level;
}

void PlayerTest::ReachBossPhase() {
  GameObject& goal = Prop(tag::kGoal);
  Touch(goal);
  // 1.6 s is 96 frames, six more than the 90 of the approach, so the phase after it has begun on
  // return. The pointer stays up throughout.
  Wait(1.6f);
}
