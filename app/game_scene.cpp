/*
 * Builds the whole game scene in code: camera, track, pools of props and fireballs, boss, player,
 * screen UI and game controller. BuildGameScene runs from top to bottom and uses SceneBuilder's
 * helpers to create objects, controls, effects and pools. The objects belong to the world's scene,
 * while the returned GameScene owns the pool templates and keeps pointers to what other code
 * needs. The order of steps matters in places: pools are found by their position on an object,
 * later UI children lie above earlier ones, and components are linked once both ends exist.
 */
#include "app/game_scene.h"

#include <string>

#include "app/models.h"
#include "combat/assist_manager.h"
#include "combat/ball_manager.h"
#include "combat/boss_manager.h"
#include "core/pool.h"
#include "flow/audio_manager.h"
#include "flow/camera_adjuster_3d.h"
#include "flow/game_manager.h"
#include "flow/player_setting.h"
#include "flow/pub_manager.h"
#include "flow/settings_manager.h"
#include "flow/sound_bank.h"
#include "flow/text_manager.h"
#include "level/build_level.h"
#include "level/enemy_manager.h"
#include "level/fuel_manager.h"
#include "level/gate_manager.h"
#include "level/level_data.h"
#include "level/obstacle_manager.h"
#include "level/stand_manager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/renderer.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "player/player_controller.h"

namespace app {

using platform::GameObject;
using platform::Shape;
using platform::Transform;
using platform::Vec2;
using platform::Vec3;

// Sums over allPools, which AddPool fills; a pool added to an object in some other way would not
// be counted.
int GameScene::EmptyHandOuts() const {
  int n = 0;
  for (const Pool* p : allPools) n += p->emptyHandOuts;
  return n;
}

namespace {

// Colours that read at a glance: green helps, red hurts.
const Vec3 kGood{0.25f, 0.85f, 0.35f};
const Vec3 kBad{0.9f, 0.25f, 0.25f};
const Vec3 kBlue{0.3f, 0.55f, 0.95f};
const Vec3 kPurple{0.65f, 0.35f, 0.95f};
const Vec3 kGold{1.0f, 0.8f, 0.2f};
const Vec3 kSteel{0.6f, 0.62f, 0.68f};

// Pool sizes. Fireballs: at the fastest fire rate a volley leaves every frame from the player and
// both assistants, three fireballs each with the triple shot, and a slow fireball lives up to
// 10 / 2 = 5 s; the headless run reports any empty hand-out.
constexpr std::uint16_t kRunBallPool = 1000;
constexpr std::uint16_t kSideBallPool = 1000;
constexpr std::uint16_t kRushBallPool = 200;
// The limit for each kind of prop and not for all together: 8 gate, 4 item and 5 obstacle pools
// allow 17 * 40 = 680 props.
constexpr std::uint16_t kPropPool = 40;

// Holds references only and lives no longer than BuildGameScene, so nothing that runs later may
// keep a pointer to it.
struct SceneBuilder {
  platform::World& world;
  platform::Scene& scene;
  GameScene& gs;

  // Position and angles are relative to the parent; without one they are world values.
  GameObject& Obj(const std::string& name, Transform* parent = nullptr, Vec3 localPos = Vec3(0), Vec3 euler = Vec3(0)) {
    GameObject& o = scene.CreateObject(name, parent);
    o.transform().SetLocalPosition(localPos);
    o.transform().SetLocalEulerAngles(euler);
    return o;
  }

  platform::Template& MakeTemplate(const std::string& name, std::function<GameObject&(platform::Scene&)> build) {
    // Each template has its own allocation, so its address stays the same while gs.templates
    // grows. Pools keep that address in prefab.
    auto t = std::make_unique<platform::Template>();
    t->name = name;
    // The build function is stored and called later with the scene it is given, so it must not
    // capture locals of BuildGameScene by reference.
    t->build = std::move(build);
    gs.templates.push_back(std::move(t));
    return *gs.templates.back();
  }

  Pool& AddPool(GameObject& container, const platform::Template& prefab, std::uint16_t maxCount,
                std::uint16_t prepareCount = 5) {
    // Several pools may sit on one object, and the order of the AddPool calls is their order
    // there. The boss's fireball pool is picked by that position, so calls must not be swapped or
    // inserted carelessly.
    Pool& p = container.AddComponent<Pool>();
    // Only a pointer to the template is kept: the GameScene that owns it has to outlive the pools'
    // use of it.
    p.prefab = &prefab;
    p.maxCount = maxCount;
    p.prepareCount = prepareCount;
    gs.allPools.push_back(&p);
    return p;
  }

  // A screen control: a plate with a label, calling `action` on a tap.
  platform::Button& MakeButton(Transform& parent, const std::string& name, const std::string& label, Vec2 pos,
                               Vec2 size, Vec3 color, std::function<void()> action) {
    GameObject& o = Obj(name, &parent);
    auto& rect = o.AddComponent<platform::UiRect>();
    rect.anchoredPosition = pos;
    rect.size = size;
    o.AddComponent<platform::UiImage>(color, 1.0f);
    auto& button = o.AddComponent<platform::Button>();
    // onClick is a list, so callers can add further actions to the returned button, as the
    // more-games control does.
    button.onClick.push_back(std::move(action));
    GameObject& text = Obj(name + " Label", &o.transform());
    text.AddComponent<platform::UiRect>().Stretch();
    auto& t = text.AddComponent<platform::Text>();
    t.SetText(label);
    // The label grows with the plate: a button 150 units high gets a font size of 67.5.
    t.fontSize = size.y * 0.45f;
    return button;
  }

  platform::Text& MakeText(Transform& parent, const std::string& name, const std::string& s, Vec2 pos, Vec2 size,
                           float fontSize, Vec3 color = Vec3(1)) {
    GameObject& o = Obj(name, &parent);
    auto& rect = o.AddComponent<platform::UiRect>();
    rect.anchoredPosition = pos;
    rect.size = size;
    auto& t = o.AddComponent<platform::Text>();
    t.SetText(s);
    t.fontSize = fontSize;
    t.color = color;
    return t;
  }

  // A label in the 3D scene: child 0 carries the canvas, its child 0 the text.
  platform::Text& WorldLabel(GameObject& owner, Vec3 localPos, const std::string& s, float fontSize = 60) {
    GameObject& canvas = Obj("Label Canvas", &owner.transform(), localPos);
    canvas.transform().SetLocalScale(Vec3(0.01f));
    canvas.AddComponent<platform::Canvas>();  // its world camera is set at scene start
    auto& root = canvas.AddComponent<platform::UiRect>();
    root.size = Vec2(200, 100);
    GameObject& text = Obj("Label", &canvas.transform());
    auto& rect = text.AddComponent<platform::UiRect>();
    rect.size = Vec2(200, 100);
    auto& t = text.AddComponent<platform::Text>();
    t.SetText(s);
    t.fontSize = fontSize;
    return t;
  }

  // Used in two ways here: a single burst with a rate of 0, or a looping stream with a rate and no
  // burst.
  platform::ParticleEffect& Effect(GameObject& o, Vec3 color, float duration, bool looping, float rate, int burst = 0) {
    auto& e = o.AddComponent<platform::ParticleEffect>();
    e.color = color;
    e.duration = duration;
    e.looping = looping;
    e.emissionRate = rate;
    e.burstCount = burst;
    return e;
  }
};

}  // namespace

// Expects a world whose scene and physics are ready to be filled. The result has to be kept for as
// long as the scene is played, since destroying it frees the templates behind the pools.
std::unique_ptr<GameScene> BuildGameScene(platform::World& world) {
  auto owned = std::make_unique<GameScene>();
  GameScene& gs = *owned;
  platform::Scene& scene = world.scene();
  SceneBuilder b{world, scene, gs};
  // The floor lies at height 0, the level on which the track's upper face and the character's feet
  // are placed.
  world.physics().SetFloor(true, 0.0f);
  BallManager::SetUpCollisionLayer(world.physics());

  // ---- camera ----
  GameObject& cameraObject = b.Obj("Main Camera", nullptr, Vec3(0, 4, -4), Vec3(30, 0, 0));
  auto& camera = cameraObject.AddComponent<platform::Camera>();
  camera.fieldOfView = 60.0f;
  scene.SetMainCamera(&camera);
  cameraObject.AddComponent<CameraAdjuster3D>();

  // ---- effects of the game flow ----
  GameObject& effects = b.Obj("Effects");
  auto effectSet = [&](const std::string& name, int count, Vec3 color, int burst) {
    std::vector<platform::ParticleEffect*> set;
    for (int i = 0; i < count; ++i) {
      // These hang under the root object for effects and not under the stage, so moving the stage
      // does not carry them along.
      GameObject& e = b.Obj(name + " " + std::to_string(i), &effects.transform());
      set.push_back(&b.Effect(e, color, 0.6f, false, 0, burst));
    }
    return set;
  };

  // ---- the track ----
  GameObject& stage = b.Obj("Stage");
  gs.stage = &stage.transform();
  GameObject& gateContainer = b.Obj("Gates", &stage.transform());
  GameObject& obstacleContainer = b.Obj("Obstacles", &stage.transform());
  GameObject& itemContainer = b.Obj("Items", &stage.transform());
  gs.gateContainer = &gateContainer;
  gs.obstacleContainer = &obstacleContainer;
  gs.itemContainer = &itemContainer;
  // Props lie between local z -180 and 0 (the goal); the boss arena beyond it.
  GameObject& track = b.Obj("Track", &stage.transform(), Vec3(0, -0.05f, -75));
  // The box is 0.1 thick with its centre at -0.05, so its top is at height 0. Its length of 240
  // around z -75 reaches from -195 to 45, past both ends of the stretch that holds props.
  track.AddComponent<platform::MeshRenderer>(Shape::Box, Vec3(0.42f, 0.45f, 0.52f), Vec3(4.4f, 0.1f, 240));
  GameObject& goal = b.Obj("Goal", &stage.transform());
  goal.SetTag("Goal");
  auto& goalBox = goal.AddComponent<platform::BoxCollider>();
  // A trigger reports the contact without stopping the character.
  goalBox.isTrigger = true;
  // Wider than the 4.4 of the track, so the character cannot pass the goal at its side.
  goalBox.size = Vec3(5, 3, 0.4f);
  GameObject& goalLine = b.Obj("Goal Line", &goal.transform(), Vec3(0, 0.01f, 0));
  // The strip is 0.02 high around a height of 0.01: it rests on the track and stands out just
  // enough not to flicker against it. Its depth matches the trigger's.
  goalLine.AddComponent<platform::MeshRenderer>(Shape::Box, Vec3(1, 1, 1), Vec3(4.4f, 0.02f, 0.4f), 0.6f);
  GameObject& bossStage = b.Obj("Boss Stage", &stage.transform(), Vec3(0, 0, 30));
  // Measured from the boss stage at z 30, so the middle of the arena is at z 18 of the stage.
  GameObject& arena = b.Obj("Arena", &bossStage.transform(), Vec3(0, -0.05f, -12));
  arena.AddComponent<platform::MeshRenderer>(Shape::Cylinder, Vec3(0.35f, 0.3f, 0.4f), Vec3(14, 0.08f, 30));

  // Gate pools, in the order of the level data's code table.
  struct GateKind {
    const char* name;
    // Type 5 does not occur in the table: it is the triple-shot gate, made singly further down.
    // Two rows share type 0 and differ in width and name.
    std::uint8_t type;
    Vec3 color;
    // Two gates of 1.6 fit side by side on the 4.4 wide track; the one of 3.6 fills most of it.
    float width;
    const char* fixedLabel;  // gates without a number show their own text
  };
  const GateKind gateKinds[] = {
      {"Rate Up Gate", 0, kGood, 1.6f, nullptr},     {"Range Up Gate", 1, kBlue, 1.6f, nullptr},
      {"Rate Down Gate", 2, kBad, 1.6f, nullptr},    {"Range Down Gate", 3, kBad, 1.6f, nullptr},
      {"Wide Rate Gate", 0, kGood, 3.6f, nullptr},   {"Assist Gate", 4, kGold, 1.6f, "+1 ALLY"},
      {"Form Up Gate", 6, kPurple, 1.6f, "FORM UP"}, {"Form Down Gate", 7, kBad, 1.6f, "FORM DOWN"},
  };
  for (const GateKind& k : gateKinds) {
    // k is captured by value, because the function runs whenever the pool needs a new gate, long
    // after this loop. The names and labels it points to are string literals, which last as long
    // as the program.
    platform::Template& t = b.MakeTemplate(k.name, [k](platform::Scene& s) -> GameObject& {

      // Gates without a fixed label are given a number text to start with.
      return MakeGate(s, k.name, k.type, k.color, k.width, k.fixedLabel ? k.fixedLabel : "+0");
    });
    b.AddPool(gateContainer, t, kPropPool);
  }
  // The one triple-shot gate.
  GameObject& triple = MakeGate(scene, "Triple Gate", 5, Vec3(0.95f, 0.55f, 0.15f), 1.6f, "TRIPLE");
  triple.transform().SetParent(&stage.transform(), false);
  // Made once, outside the pools, and kept out of play until it is switched on. BuildLevel gets
  // the same transform below.
  triple.SetActive(false);
  gs.gateTriple = &triple.transform();

  // Item pools: stands, fuel, coin groups of 3 and 5.
  b.AddPool(itemContainer, b.MakeTemplate("Stand", [](platform::Scene& s) -> GameObject& { return MakeStand(s); }), kPropPool);
  // The calls fix the places on the item container: stands are pool 0, fuel 1, groups of three
  // coins 2 and groups of five 3.
  b.AddPool(itemContainer, b.MakeTemplate("Fuel", [](platform::Scene& s) -> GameObject& { return MakeFuel(s); }), kPropPool);
  b.AddPool(itemContainer, b.MakeTemplate("Coins 3", [](platform::Scene& s) -> GameObject& { return MakeCoins(s, 3); }), kPropPool);
  b.AddPool(itemContainer, b.MakeTemplate("Coins 5", [](platform::Scene& s) -> GameObject& { return MakeCoins(s, 5); }), kPropPool);
  // Obstacle pools: spike, saw, fan, enemy, wall.
  b.AddPool(obstacleContainer, b.MakeTemplate("Spike", [](platform::Scene& s) -> GameObject& { return MakeSpike(s); }), kPropPool);
  // As with the items, the order is the position on the container: spike 0, saw 1, fan 2, enemy 3,
  // wall 4.
  b.AddPool(obstacleContainer, b.MakeTemplate("Saw", [](platform::Scene& s) -> GameObject& { return MakeSaw(s); }), kPropPool);
  b.AddPool(obstacleContainer, b.MakeTemplate("Fan", [](platform::Scene& s) -> GameObject& { return MakeFan(s); }), kPropPool);
  b.AddPool(obstacleContainer, b.MakeTemplate("Enemy", [](platform::Scene& s) -> GameObject& { return MakeEnemy(s); }), kPropPool);
  b.AddPool(obstacleContainer, b.MakeTemplate("Wall", [](platform::Scene& s) -> GameObject& { return MakeWall(s); }), kPropPool);

  // ---- fireballs: five pools on one object at the world origin ----
  GameObject& fireBallObject = b.Obj("FireBalls");
  // The first three are straight ahead at 90 and 12 degrees to either side of it. The two entries
  // of 0 select the rush kind, which has its own colour and smaller pools.
  const std::uint8_t angles[5] = {90, 78, 102, 0, 0};
  const std::uint16_t sizes[5] = {kRunBallPool, kSideBallPool, kSideBallPool, kRushBallPool, kRushBallPool};
  for (int i = 0; i < 5; ++i) {
    // Copied into locals so that the build function can capture them by value; the arrays are gone
    // when it runs later.
    const std::uint8_t angle = angles[i];
    const bool rush = angle == 0;
    platform::Template& t = b.MakeTemplate("FireBall " + std::to_string(i), [angle, rush](platform::Scene& s) -> GameObject& {
      return MakeFireBall(s, angle, rush ? Vec3(1.0f, 0.45f, 0.1f) : Vec3(1.0f, 0.6f, 0.15f), true);
    });
    // A quarter is prepared ahead in place of the default 5: 250 of 1000, and 50 of 200 for the
    // rush pools.
    b.AddPool(fireBallObject, t, sizes[i], std::uint16_t(sizes[i] / 4));
  }

  // ---- the boss ----
  BossParts bossParts;
  GameObject& bossObject = MakeBoss(scene, bossParts);
  bossObject.transform().SetParent(&bossStage.transform(), false);
  // Dereferenced without a test, so MakeBoss must put the BossManager on the very object it
  // returns, not on a child.
  auto& boss = *bossObject.GetComponent<BossManager>();
  gs.boss = &boss;
  // The fifth pool on the object, the second of the two rush pools. This relies on the five
  // AddPool calls above having run, in that order.
  boss.fireBallRush = fireBallObject.GetComponents<Pool>()[4];
  GameObject& rock = b.Obj("Explosion Rock", &effects.transform());
  boss.explosionRock = &b.Effect(rock, Vec3(0.55f, 0.45f, 0.35f), 1.2f, false, 0, 60);
  GameObject& death = b.Obj("Explosion Death", &effects.transform());
  // FeedbackDisplay slows this effect together with its own explosions when the boss is defeated.
  boss.explosionDeath = &b.Effect(death, Vec3(1.0f, 0.7f, 0.2f), 1.5f, false, 0, 90);

  // ---- the player ----
  GameObject& avatar = b.Obj("Avatar");
  avatar.SetActive(false);  // keeps the models of the forms not in use out of sight
  GameObject& playerObject = b.Obj("Player");
  playerObject.SetTag("Player");
  auto& playerCollider = playerObject.AddComponent<platform::CapsuleCollider>();
  // The collider only reports overlaps, so props and the goal are noticed but never block the way.
  playerCollider.isTrigger = true;
  playerCollider.radius = 0.3f;
  playerCollider.height = 1.6f;
  // With a height of 1.6 the capsule reaches from 0 to 1.6, so the object's origin is at the
  // character's feet.
  playerCollider.center = Vec3(0, 0.8f, 0);
  auto& body = playerObject.AddComponent<platform::Rigidbody>();
  // Kinematic and without gravity: the physics neither pushes nor drops the character, whose place
  // is set by code alone.
  body.SetKinematic(true);
  body.SetUseGravity(false);
  auto& player = playerObject.AddComponent<PlayerController>();
  gs.player = &player;
  player.stage = &stage.transform();
  player.avatar = &avatar.transform();
  player.fireBall = &fireBallObject;
  for (int form = 0; form < 5; ++form) {
    GameObject& model = MakeCharacter(scene, form);
    // Form 0 starts under the player and is visible; the other four wait under the inactive avatar
    // object.
    model.transform().SetParent(form == 0 ? &playerObject.transform() : &avatar.transform(), false);
    // Both lists are filled in the same pass, so one index, the form's number, finds the animator
    // and the shot point that belong together.
    player.anim.push_back(model.GetComponent<platform::Animator>());
    // The shot point is taken by position, so every model from MakeCharacter must have it as its
    // fifth child. Adding a part before it there would move the place fireballs come from.
    player.shotPoint.push_back(model.transform().GetChild(4));
  }
  GameObject& assist = b.Obj("Assist", &playerObject.transform());
  player.assist = &assist.transform();
  for (int i = 0; i < 2; ++i) {
    GameObject& a = MakeAssistant(scene, i);
    // FeedbackDisplay counts the active children of this object as allies, so anything else placed
    // here would be counted too.
    a.transform().SetParent(&assist.transform(), false);
    // One on each side, half a unit out and half a unit behind the character.
    a.transform().SetLocalPosition(Vec3(i == 0 ? 0.5f : -0.5f, 0, -0.5f));
    // Both exist from the start and are switched on when won, so gaining an ally creates nothing.
    a.SetActive(false);
  }
  GameObject& fx = b.Obj("FX", &playerObject.transform());
  player.fx = &fx.transform();
  GameObject& lvUp = b.Obj("FX Level Up", &fx.transform());
  player.fxLvUp = &b.Effect(lvUp, Vec3(1.0f, 0.95f, 0.4f), 0.8f, false, 0, 40);
  GameObject& handL = b.Obj("FX Hand L", &fx.transform());
  player.fxHandL = &b.Effect(handL, Vec3(1.0f, 0.5f, 0.1f), 1.0f, true, 30);
  GameObject& handR = b.Obj("FX Hand R", &fx.transform());
  player.fxHandR = &b.Effect(handR, Vec3(1.0f, 0.5f, 0.1f), 1.0f, true, 30);
  // The level label: a world-space canvas above the character.
  GameObject& levelCanvas = b.Obj("Level Canvas", &playerObject.transform(), Vec3(0, 2.1f, 0));
  // The canvas is laid out in large units and scaled down: 300 by 120 become 1.8 by 0.72 world
  // units.
  levelCanvas.transform().SetLocalScale(Vec3(0.006f));
  levelCanvas.AddComponent<platform::Canvas>().worldCamera = &camera;
  levelCanvas.AddComponent<platform::UiRect>().size = Vec2(300, 120);
  GameObject& lvLabel = b.Obj("Lv", &levelCanvas.transform());
  auto& lvRect = lvLabel.AddComponent<platform::UiRect>();
  lvRect.anchoredPosition = Vec2(0, 1.2f);
  lvRect.size = Vec2(300, 90);
  auto& lvText = lvLabel.AddComponent<platform::Text>();
  lvText.SetText("Lv.1");
  lvText.fontSize = 40;
  player.lvNum = &lvText;
  GameObject& lvDown = b.Obj("Level Down", &levelCanvas.transform());
  lvDown.AddComponent<platform::UiRect>().size = Vec2(220, 80);
  auto& lvDownGroup = lvDown.AddComponent<platform::FadingGroup>();
  lvDownGroup.alpha = 0;  // hidden until a loss fades it in
  GameObject& lvDownText = b.Obj("Level Down Text", &lvDown.transform());
  lvDownText.AddComponent<platform::UiRect>().Stretch();
  auto& lvDownLabel = lvDownText.AddComponent<platform::Text>();
  lvDownLabel.SetText("-10");
  lvDownLabel.fontSize = 64;
  lvDownLabel.color = kBad;
  player.lvDown = &lvDownGroup;

  // ---- the screen UI ----
  GameObject& ui = b.Obj("UI");
  ui.AddComponent<platform::Canvas>();
  ui.AddComponent<platform::UiRect>().Stretch();
  // Positions count from the middle of the screen. On a 1080 by 1920 layout this box ends at 380 +
  // 140 = 520 to the right and 860 + 45 = 905 at the top, inside the edges at 540 and 960.
  auto& coins = b.MakeText(ui.transform(), "Coins", "0", Vec2(380, 860), Vec2(280, 90), 60, kGold);
  coins.gameObject().AddComponent<TextManager>();

  GameObject& titleObject = b.Obj("Title", &ui.transform());
  // A canvas of its own lets the title be switched off as a whole, with its texts and controls,
  // while the coins and settings stay.
  auto& titleCanvas = titleObject.AddComponent<platform::Canvas>();
  titleObject.AddComponent<platform::UiRect>().Stretch();
  gs.title = &titleCanvas;
  b.MakeText(titleObject.transform(), "Title Text", "BLAZE RUN", Vec2(0, 420), Vec2(900, 200), 130, Vec3(1, 0.6f, 0.2f));
  b.MakeText(titleObject.transform(), "Hint Text", "HOLD TO RUN, DRAG TO STEER", Vec2(0, -420), Vec2(1000, 100), 52);
  GameObject& finger = b.Obj("Finger", &titleObject.transform());
  auto& fingerRect = finger.AddComponent<platform::UiRect>();
  fingerRect.anchoredPosition = Vec2(0, -600);
  fingerRect.size = Vec2(110, 110);
  finger.AddComponent<platform::UiImage>(Vec3(1, 0.9f, 0.8f), 0.95f, platform::UiImage::Style::Circle);
  // The full-screen tap control: the last child, so it lies on top of the title's texts.
  GameObject& tapArea = b.Obj("Tap To Start", &titleObject.transform());
  tapArea.AddComponent<platform::UiRect>().Stretch();
  // Gets its action further down, because the game manager it calls has not been created yet.
  auto& tapButton = tapArea.AddComponent<platform::Button>();
  b.MakeText(tapArea.transform(), "Tap Text", "TAP TO START", Vec2(0, -250), Vec2(800, 110), 72);
  gs.tapToStart = &tapButton;

  GameObject& tapShoot = b.Obj("Tap Shoot", &ui.transform());
  tapShoot.AddComponent<platform::UiRect>().anchoredPosition = Vec2(0, -520);
  b.MakeText(tapShoot.transform(), "Tap Shoot Text", "TAP TO SHOOT!", Vec2(0, 0), Vec2(800, 120), 80, Vec3(1, 0.8f, 0.3f));
  tapShoot.SetActive(false);
  player.tapShoot = &tapShoot.transform();

  auto panel = [&](const std::string& name, const std::string& heading, Vec3 color) -> GameObject& {
    GameObject& p = b.Obj(name, &ui.transform());
    auto& r = p.AddComponent<platform::UiRect>();
    r.size = Vec2(860, 700);
    // The plate is a dark shade of the heading's colour, so the full colour stays readable on top
    // of it.
    p.AddComponent<platform::UiImage>(color * 0.35f, 0.92f);
    b.MakeText(p.transform(), name + " Heading", heading, Vec2(0, 180), Vec2(800, 160), 96, color);
    // Must start hidden: FeedbackDisplay takes an active complete panel for a win and would throw
    // confetti.
    p.SetActive(false);
    return p;
  };
  GameObject& completePanel = panel("Complete", "LEVEL COMPLETE", kGood);
  GameObject& failPanel = panel("Fail", "LEVEL FAILED", kBad);
  gs.completePanel = &completePanel;
  gs.failPanel = &failPanel;

  // ---- the game controller ----
  GameObject& controller = b.Obj("GameController");
  controller.SetTag("GameController");
  // The managers share one object, so each can be fetched from the controller with GetComponent,
  // as is done for the settings below.
  auto& gameManager = controller.AddComponent<GameManager>();
  auto& setting = controller.AddComponent<PlayerSetting>();
  controller.AddComponent<PubManager>();
  auto& audio = controller.AddComponent<AudioManager>();
  auto& build = controller.AddComponent<BuildLevel>();
  controller.AddComponent<SettingsManager>();
  gs.gameManager = &gameManager;
  gs.playerSetting = &setting;
  gs.buildLevel = &build;
  gs.audioManager = &audio;
  audio.SE01 = &controller.AddComponent<platform::AudioSource>();
  audio.SE02 = &controller.AddComponent<platform::AudioSource>();
  FillSoundBanks(audio);
  ShowSavedCoins(coins.gameObject(), setting);

  // gameManager is itself a reference, so the action refers to the component and not to a local of
  // this function. It stays valid after the return, as long as the controller exists.
  gs.restartOnComplete = &b.MakeButton(completePanel.transform(), "Next", "NEXT", Vec2(0, -150), Vec2(460, 150), kGood,
                                       [&gameManager] { gameManager.LevelRestart(); });
  gs.restartOnFail = &b.MakeButton(failPanel.transform(), "Retry", "NEXT", Vec2(0, -150), Vec2(460, 150), kBlue,
                                   [&gameManager] { gameManager.LevelRestart(); });
  // The skip control is offered with the fail panel.
  platform::Button& skip = b.MakeButton(ui.transform(), "Skip", "SKIP", Vec2(0, -560), Vec2(300, 110), kSteel,
                                        [&gameManager] { gameManager.LevelSkip(); });
  skip.gameObject().SetActive(false);
  // Skip hangs under the UI and not under the fail panel, so it does not follow the panel's state
  // by itself; ShowWithPanel is handed both to tie them together.
  gs.skipButton = &skip;
  ShowWithPanel(failPanel, skip.gameObject());

  // Settings: mute and the two legal pages.
  auto& settingsManager = *controller.GetComponent<SettingsManager>();
  b.MakeButton(ui.transform(), "Mute", "SOUND", Vec2(-400, 860), Vec2(220, 90), kSteel, [&setting] { setting.SaveSE(); });
  b.MakeButton(ui.transform(), "Privacy", "PRIVACY", Vec2(-400, 760), Vec2(220, 80), kSteel,
               [&settingsManager] { settingsManager.OnPrivacy(); });
  b.MakeButton(ui.transform(), "Terms Link", "TERMS", Vec2(-400, 670), Vec2(220, 80), kSteel,
               [&settingsManager] { settingsManager.OnServices(); });

  // The terms lie over the whole screen: their backdrop takes every tap that misses the accept
  // control, so none reaches the title's tap control or the settings behind it. The game cannot
  // start before the terms are accepted.
  GameObject& terms = b.Obj("Terms", &ui.transform());
  terms.AddComponent<platform::UiRect>().Stretch();
  terms.AddComponent<platform::UiImage>(Vec3(0, 0, 0), 0.55f, platform::UiImage::Style::Rect);
  // A button without an action: taking the tap is all it has to do. It covers the controls made
  // before it because later children lie on top.
  terms.AddComponent<platform::Button>();
  GameObject& termsPanel = b.Obj("Terms Panel", &terms.transform());
  termsPanel.AddComponent<platform::UiRect>().size = Vec2(940, 900);
  termsPanel.AddComponent<platform::UiImage>(Vec3(0.12f, 0.12f, 0.16f), 0.96f);
  b.MakeText(termsPanel.transform(), "Terms Heading", "TERMS OF SERVICE", Vec2(0, 320), Vec2(880, 120), 72);
  b.MakeText(termsPanel.transform(), "Terms Body", "PLEASE ACCEPT THE TERMS TO PLAY", Vec2(0, 120), Vec2(880, 100), 46);
  // Kept as a handle, unlike the other buttons, so that it reads as null once the terms are gone,
  // where a plain pointer would be left dangling.
  gs.acceptTerms = platform::Handle<platform::Button>(&b.MakeButton(termsPanel.transform(), "Accept", "ACCEPT", Vec2(0, -280), Vec2(460, 150), kGood,
                                 [&setting] { setting.CloseTerms(); }));
  setting.terms = terms.handle();

  // The title's tap control was made before the game manager, so the two can only be joined here.
  tapButton.onClick.push_back([&gameManager] { gameManager.TapToStart(); });
  // On the title, above its tap control: a store link that shows the next app at each press, and
  // the language (the game ships one).
  gs.moreGames = &b.MakeButton(titleObject.transform(), "More Games", "MORE GAMES", Vec2(380, 760), Vec2(280, 80),
                               kSteel, [&setting] { setting.AppURL(); });
  // A second action on the same button, listed after AppURL, so a press opens the app on show
  // before the next one takes its place.
  gs.moreGames->onClick.push_back([&setting] { setting.NextAppAds(); });
  gs.language = &b.MakeButton(titleObject.transform(), "Language", "ENGLISH", Vec2(380, 670), Vec2(280, 80), kSteel,
                              [&setting] { setting.SaveLanguage(0); });
  setting.playerLv = 1;

  // ---- references between the components ----
  gameManager.complete = &completePanel;
  // From here on the components get plain pointers to objects made above. They own none of them,
  // so nothing listed here may be destroyed while its user still runs.
  gameManager.fail = &failPanel;
  gameManager.skip = &skip.gameObject();
  gameManager.ownCoins = &coins;
  gameManager.title = &titleCanvas;
  gameManager.finger = &fingerRect;
  gameManager.PC = &player;
  // If a whole set plays at once it throws count times burst particles: 10 * 24 = 240 here, and 8
  // * 30 = 240 for the blasts.
  gameManager.explosion = effectSet("Explosion", 10, Vec3(1.0f, 0.55f, 0.15f), 24);
  gameManager.blast = effectSet("Blast", 8, Vec3(1.0f, 0.35f, 0.1f), 30);
  gameManager.vanishStand = effectSet("Vanish Stand", 4, Vec3(0.9f, 0.9f, 1.0f), 30);
  gameManager.getCoin = effectSet("Get Coin", 4, kGold, 16);
  GameObject& vanishAssist = b.Obj("Vanish Assist", &effects.transform());
  gameManager.vanishAssist = &b.Effect(vanishAssist, Vec3(0.7f, 0.8f, 1.0f), 0.8f, false, 0, 30);
  gameManager.AM = &audio;

  build.player = &playerObject.transform();
  build.levels = &stage.transform();
  build.bossStage = &bossStage.transform();
  build.gateTriple = &triple.transform();
  // The containers are handed over and not single pools. Each carries its pools in the order they
  // were added: 8 for gates, 5 for obstacles, 4 for items.
  build.gate = &gateContainer;
  build.obstacle = &obstacleContainer;
  build.item = &itemContainer;
  return owned;
}

}  // namespace app
