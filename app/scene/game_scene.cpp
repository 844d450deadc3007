#include "app/scene/game_scene.h"

#include <string>

#include "app/scene/feedback_display.h"
#include "app/scene/models.h"
#include "app/scene/scene_display.h"
#include "combat/assist_manager.h"
#include "combat/ball_manager.h"
#include "combat/boss_manager.h"
#include "combat/fire_balls.h"
#include "core/scene_contract.h"
#include "flow/audio_manager.h"
#include "flow/camera_adjuster_3d.h"
#include "flow/game_manager.h"
#include "flow/player_setting.h"
#include "flow/pub_manager.h"
#include "flow/settings_manager.h"
#include "flow/sound_bank.h"
#include "level/build_level.h"
#include "level/enemy_manager.h"
#include "level/fuel_manager.h"
#include "level/gate_manager.h"
#include "level/hazard_prop.h"
#include "level/level_data.h"
#include "level/obstacle_manager.h"
#include "level/stand_manager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/invariant.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/pool.h"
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
constexpr std::uint16_t kPropPool = 40;
// The drawn track: from kLongestTrack (and a little more, behind the camera) before the goal to
// 45 beyond it, under the boss arena.
constexpr float kTrackBack = -kLongestTrack - 15, kTrackFront = 45;
constexpr float kTrackLength = kTrackFront - kTrackBack, kTrackMiddle = (kTrackFront + kTrackBack) / 2;
constexpr float kProgressWidth = 360;  // the HUD's progress bar, in UI units
constexpr float kPromptBottom = 340;   // UI units below the top edge that the HUD and, in the boss fight,
                                       // "TAP TO SHOOT!" take (its pulse included)
// Points of the screen the HUD and the settings keep their distance from.
const Vec2 kTop{0.5f, 1.0f};
const Vec2 kTopLeft{0.0f, 1.0f};

// Builds the scene step by step. The steps run in a fixed order, since the order in which
// objects and components are made is the order in which the runtime starts them; each step
// leaves what later steps connect to in the fields below.
struct SceneBuilder {
  platform::World& world;
  platform::Scene& scene;
  GameScene& gs;

  // Made by the steps, in the order of the steps.
  platform::Camera* camera = nullptr;
  GameObject* effects = nullptr;  // parent of the effect sets
  GameObject* stage = nullptr;
  GameObject* bossStage = nullptr;
  GameObject* fireBalls = nullptr;
  FireBalls* fireBallPools = nullptr;  // their owner, on the same object
  GameObject* playerObject = nullptr;
  PlayerController* player = nullptr;
  GameObject* ui = nullptr;
  platform::Text* coins = nullptr;
  GameObject* titleObject = nullptr;
  platform::UiRect* finger = nullptr;
  platform::Text* hint = nullptr;     // the title's "hold to run" line
  platform::Button* sound = nullptr;  // the sound control in the settings panel
  GameObject* controller = nullptr;
  GameManager* gameManager = nullptr;
  PlayerSetting* setting = nullptr;
  platform::Button* skip = nullptr;
  BossParts bossParts{};
  platform::Text* levelText = nullptr;
  platform::UiRect* progressFill = nullptr;
  GameObject* arch = nullptr;      // the finish arch, out of the boss fight's view
  GameObject* holdHint = nullptr;  // the run's "hold to run" hint
  platform::UiRect* holdFinger = nullptr;

  // ---- helpers ----

  GameObject& Obj(const std::string& name, Transform* parent = nullptr, Vec3 localPos = Vec3(0), Vec3 euler = Vec3(0)) {
    GameObject& o = scene.CreateObject(name, parent);
    o.transform().SetLocalPosition(localPos);
    o.transform().SetLocalEulerAngles(euler);
    return o;
  }

  platform::Template& MakeTemplate(const std::string& name, std::function<GameObject&(platform::Scene&)> build) {
    auto t = std::make_unique<platform::Template>();
    t->name = name;
    t->build = std::move(build);
    gs.templates.push_back(std::move(t));
    return *gs.templates.back();
  }

  Pool& AddPool(GameObject& container, const platform::Template& prefab, std::uint16_t maxCount,
                std::uint16_t prepareCount = 5) {
    Pool& p = container.AddComponent<Pool>();
    p.prefab = &prefab;
    p.maxCount = maxCount;
    p.prepareCount = prepareCount;
    gs.allPools.push_back(&p);
    return p;
  }

  // A prop pool whose copies `make` builds; a hazard copy meets the game and the player as it is
  // made (the copies are made once the scene is built, when both exist).
  void PropPool(GameObject& container, const std::string& name, GameObject& (*make)(platform::Scene&)) {
    GameScene* built = &gs;
    AddPool(container,
            MakeTemplate(name,
                         [make, built](platform::Scene& s) -> GameObject& {
                           GameObject& copy = make(s);
                           if (auto* hazard = copy.GetComponent<HazardProp>())
                             hazard->Meet(built->gameManager, built->player);
                           return copy;
                         }),
            kPropPool);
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
    button.onClick.push_back(std::move(action));
    GameObject& text = Obj(name + " Label", &o.transform());
    text.AddComponent<platform::UiRect>().Stretch();
    auto& t = text.AddComponent<platform::Text>();
    t.SetText(label);
    t.fontSize = size.y * 0.45f;
    t.outline = 0.05f;
    return button;
  }

  // Ties a rect to a point of its parent (the screen's top edge, say), so that it keeps its place
  // from that edge at every aspect ratio; `pos` is from that point.
  static void Anchor(platform::Component& c, Vec2 anchor, Vec2 pos) {
    auto* rect = c.GetComponent<platform::UiRect>();
    rect->anchorMin = rect->anchorMax = anchor;
    rect->anchoredPosition = pos;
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

  platform::ParticleEffect& Effect(GameObject& o, Vec3 color, float duration, bool looping, float rate, int burst = 0) {
    auto& e = o.AddComponent<platform::ParticleEffect>();
    e.color = color;
    e.duration = duration;
    e.looping = looping;
    e.emissionRate = rate;
    e.burstCount = burst;
    return e;
  }

  // A one-shot effect of its own under the Effects object.
  platform::ParticleEffect& OneShot(const std::string& name, Vec3 color, float duration, int burst) {
    return Effect(Obj(name, &effects->transform()), color, duration, false, 0, burst);
  }

  // An effect set of GameManager: `count` one-shot bursts under the Effects object.
  std::vector<platform::ParticleEffect*> EffectSet(const std::string& name, int count, Vec3 color, int burst) {
    std::vector<platform::ParticleEffect*> set;
    for (int i = 0; i < count; ++i) set.push_back(&OneShot(name + " " + std::to_string(i), color, 0.6f, burst));
    return set;
  }

  // A result panel with its heading, hidden until the level ends: a dark plate with a ribbon of
  // the result's colour across its top, the heading in white on it.
  GameObject& Panel(const std::string& name, const std::string& heading, Vec3 color) {
    GameObject& p = Obj(name, &ui->transform());
    auto& r = p.AddComponent<platform::UiRect>();
    r.size = Vec2(860, 700);
    p.AddComponent<platform::UiImage>(Vec3(0.1f, 0.11f, 0.15f), 0.94f);
    GameObject& ribbon = Obj(name + " Ribbon", &p.transform());
    auto& ribbonRect = ribbon.AddComponent<platform::UiRect>();
    ribbonRect.anchoredPosition = Vec2(0, 200);
    ribbonRect.size = Vec2(900, 170);
    ribbon.AddComponent<platform::UiImage>(color * 0.6f, 1.0f);  // dark enough for white text
    auto& title = MakeText(p.transform(), name + " Heading", heading, Vec2(0, 200), Vec2(820, 160), 92);
    title.outline = 0.06f;
    p.SetActive(false);
    return p;
  }

  // ---- the steps ----

  void MakeCamera() {
    GameObject& cameraObject = Obj("Main Camera", nullptr, kCameraRestPosition, kCameraRestEuler);
    camera = &cameraObject.AddComponent<platform::Camera>();
    camera->fieldOfView = 60.0f;
    scene.SetMainCamera(camera);
    cameraObject.AddComponent<CameraAdjuster3D>();
  }

  // The parent of every effect of the game flow and the boss.
  void MakeEffectsHolder() { effects = &Obj("Effects"); }

  // The track root with the prop containers, the goal and the boss stage.
  void MakeTrack() {
    stage = &Obj("Stage");
    gs.stage = &stage->transform();
    gs.gateContainer = &Obj("Gates", &stage->transform());
    gs.obstacleContainer = &Obj("Obstacles", &stage->transform());
    gs.itemContainer = &Obj("Items", &stage->transform());
    // Props lie between local z -kLongestTrack and 0 (the goal); the boss arena beyond it.
    GameObject& track = Obj("Track", &stage->transform(), Vec3(0, -0.05f, kTrackMiddle));
    track.AddComponent<platform::MeshRenderer>(Shape::Box, Vec3(0.42f, 0.45f, 0.52f),
                                               Vec3(2 * kTrackHalfWidth, 0.1f, kTrackLength));
    GameObject& goal = Obj("Goal", &stage->transform());
    goal.SetTag(tag::kGoal);
    auto& goalBox = goal.AddComponent<platform::BoxCollider>();
    goalBox.isTrigger = true;
    goalBox.size = Vec3(5, 3, 0.4f);
    GameObject& goalLine = Obj("Goal Line", &goal.transform(), Vec3(0, 0.01f, 0));
    goalLine.AddComponent<platform::MeshRenderer>(Shape::Box, Vec3(1, 1, 1), Vec3(2 * kTrackHalfWidth, 0.02f, 0.4f),
                                                  0.6f);
    bossStage = &Obj("Boss Stage", &stage->transform(), Vec3(0, 0, 30));
    GameObject& arena = Obj("Arena", &bossStage->transform(), Vec3(0, -0.05f, -12));
    arena.AddComponent<platform::MeshRenderer>(Shape::Cylinder, Vec3(0.35f, 0.3f, 0.4f), Vec3(14, 0.08f, 30));
  }

  // The gate, item and obstacle pools in the order of the code table, and the one triple gate.
  void MakePropPools() {
    struct GateLook {
      const char* name;
      Vec3 color;
      const char* fixedLabel;  // gates without a number show their own text
    };
    const GateLook looks[kGatePools] = {
        {"Rate Up Gate", kGood, nullptr},     {"Range Up Gate", kBlue, nullptr},     {"Rate Down Gate", kBad, nullptr},
        {"Range Down Gate", kBad, nullptr},   {"Wide Rate Gate", kGood, nullptr},    {"Assist Gate", kGold, "+1 ALLY"},
        {"Form Up Gate", kPurple, "FORM UP"}, {"Form Down Gate", kBad, "FORM DOWN"},
    };
    for (std::size_t pool = 0; pool < kGatePools; ++pool) {
      const GateLook k = looks[pool];
      const GateType type = kGatePoolType[pool];
      const float width = pool == kWideGatePool ? 3.6f : 1.6f;
      platform::Template& t = MakeTemplate(k.name, [k, type, width](platform::Scene& s) -> GameObject& {
        return MakeGate(s, k.name, type, k.color, width, k.fixedLabel ? k.fixedLabel : "+0");
      });
      AddPool(*gs.gateContainer, t, kPropPool);
    }
    GameObject& triple = MakeGate(scene, "Triple Gate", GateType::kTriple, Vec3(0.95f, 0.55f, 0.15f), 1.6f, "TRIPLE");
    triple.transform().SetParent(&stage->transform(), false);
    triple.SetActive(false);
    gs.gateTriple = &triple.transform();

    // In item_pool order, then in obstacle_pool order.
    PropPool(*gs.itemContainer, "Stand", MakeStand);
    PropPool(*gs.itemContainer, "Fuel", MakeFuel);
    PropPool(*gs.itemContainer, "Coins 3", [](platform::Scene& s) -> GameObject& { return MakeCoins(s, 3); });
    PropPool(*gs.itemContainer, "Coins 5", [](platform::Scene& s) -> GameObject& { return MakeCoins(s, 5); });
    PropPool(*gs.obstacleContainer, "Spike", MakeSpike);
    PropPool(*gs.obstacleContainer, "Saw", MakeSaw);
    PropPool(*gs.obstacleContainer, "Fan", MakeFan);
    PropPool(*gs.obstacleContainer, "Enemy", MakeEnemy);
    PropPool(*gs.obstacleContainer, "Wall", MakeWall);
  }

  // Five pools on one object at the world origin, unrotated and unscaled.
  void MakeFireBallPools() {
    fireBalls = &Obj("FireBalls");
    const std::uint16_t sizes[fireball_pool::kCount] = {kRunBallPool, kSideBallPool, kSideBallPool, kRushBallPool,
                                                        kRushBallPool};
    for (std::size_t i = 0; i < fireball_pool::kCount; ++i) {
      const std::uint8_t angle = fireball_pool::kAngle[i];
      const bool rush = angle == 0;
      platform::Template& t =
          MakeTemplate("FireBall " + std::to_string(i), [angle, rush](platform::Scene& s) -> GameObject& {
            return MakeFireBall(s, angle, rush ? Vec3(1.0f, 0.45f, 0.1f) : Vec3(1.0f, 0.6f, 0.15f), true);
          });
      AddPool(*fireBalls, t, sizes[i], std::uint16_t(sizes[i] / 4));
    }
    fireBallPools = &fireBalls->AddComponent<FireBalls>();
  }

  void MakeBossOnStage() {
    GameObject& bossObject = MakeBoss(scene, bossParts);
    bossObject.transform().SetParent(&bossStage->transform(), false);
    auto& boss = *bossObject.GetComponent<BossManager>();
    gs.boss = &boss;
    boss.fireBallRush = fireBalls->GetComponents<Pool>()[fireball_pool::kBossLargeForms];
    boss.explosionRock = &OneShot("Explosion Rock", Vec3(0.55f, 0.45f, 0.35f), 1.2f, 60);
    boss.explosionDeath = &OneShot("Explosion Death", Vec3(1.0f, 0.7f, 0.2f), 1.5f, 90);
  }

  // The character: trigger capsule, kinematic body and PlayerController, then what it carries.
  void MakePlayer() {
    GameObject& avatar = Obj("Avatar");
    avatar.SetActive(false);  // keeps the models of the forms not in use out of sight
    playerObject = &Obj("Player");
    playerObject->SetTag(tag::kPlayer);
    auto& playerCollider = playerObject->AddComponent<platform::CapsuleCollider>();
    playerCollider.isTrigger = true;
    playerCollider.radius = 0.3f;
    playerCollider.height = kCharacterHeight;
    playerCollider.center = Vec3(0, kCharacterHeight / 2, 0);
    auto& body = playerObject->AddComponent<platform::Rigidbody>();
    body.SetKinematic(true);
    body.SetUseGravity(false);
    player = &playerObject->AddComponent<PlayerController>();
    gs.player = player;
    player->stage = &stage->transform();
    player->avatar = &avatar.transform();
    player->fireBalls = fireBallPools;
    player->Boss = gs.boss;
    gs.boss->shot = player;
    for (int form = 0; form < 5; ++form) {
      GameObject& model = MakeCharacter(scene, form);
      model.transform().SetParent(form == 0 ? &playerObject->transform() : &avatar.transform(), false);
      player->anim.push_back(model.GetComponent<platform::Animator>());
      player->shotPoint.push_back(model.transform().GetChild(child_slot::kFormShotPoint));
      BLAZE_ASSERT(player->shotPoint.back() != nullptr, "does MakeCharacter keep the contract's child slots?");
    }
    GameObject& assist = Obj("Assist", &playerObject->transform());
    player->assist = &assist.transform();
    for (int i = 0; i < int(child_slot::kAssistSlots); ++i) {
      GameObject& a = MakeAssistant(scene, i);
      auto* assistant = a.GetComponent<AssistManager>();
      assistant->shot = player;
      assistant->fireBalls = fireBallPools;
      assistant->boss = gs.boss;
      a.transform().SetParent(&assist.transform(), false);
      a.transform().SetLocalPosition(Vec3(i == 0 ? 0.5f : -0.5f, 0, -0.5f));
      a.SetActive(false);
    }
    MakePlayerEffects();
    MakeLevelLabel();
  }

  // The level-up burst and the two hand flames, parked under FX while not in use.
  void MakePlayerEffects() {
    GameObject& fx = Obj("FX", &playerObject->transform());
    player->fx = &fx.transform();
    player->fxLvUp = &Effect(Obj("FX Level Up", &fx.transform()), Vec3(1.0f, 0.95f, 0.4f), 0.8f, false, 0, 40);
    player->fxHandL = &Effect(Obj("FX Hand L", &fx.transform()), Vec3(1.0f, 0.5f, 0.1f), 1.0f, true, 30);
    player->fxHandR = &Effect(Obj("FX Hand R", &fx.transform()), Vec3(1.0f, 0.5f, 0.1f), 1.0f, true, 30);
  }

  // The level label: a world-space canvas above the character with "Lv." and the loss indicator.
  void MakeLevelLabel() {
    GameObject& levelCanvas = Obj("Level Canvas", &playerObject->transform(), Vec3(0, 1.85f, 0));
    levelCanvas.transform().SetLocalScale(Vec3(0.006f));
    levelCanvas.AddComponent<platform::Canvas>().worldCamera = camera;
    levelCanvas.AddComponent<platform::UiRect>().size = Vec2(300, 120);
    GameObject& lvLabel = Obj("Lv", &levelCanvas.transform());
    auto& lvRect = lvLabel.AddComponent<platform::UiRect>();
    lvRect.anchoredPosition = Vec2(0, 1.2f);
    lvRect.size = Vec2(300, 90);
    auto& lvText = lvLabel.AddComponent<platform::Text>();
    lvText.SetText("Lv.1");
    lvText.fontSize = 40;
    lvText.rank = label_rank::kRunner;
    player->lvNum = &lvText;
    GameObject& lvDown = Obj("Level Down", &levelCanvas.transform());
    lvDown.AddComponent<platform::UiRect>().size = Vec2(220, 80);
    auto& lvDownGroup = lvDown.AddComponent<platform::FadingGroup>();
    lvDownGroup.alpha = 0;  // hidden until a loss fades it in
    GameObject& lvDownText = Obj("Level Down Text", &lvDown.transform());
    lvDownText.AddComponent<platform::UiRect>().Stretch();
    auto& lvDownLabel = lvDownText.AddComponent<platform::Text>();
    // Words, not a number: the loss is 10 only above 10, and the feedback's pop-up shows the
    // exact change beside it.
    lvDownLabel.SetText("OUCH!");
    lvDownLabel.fontSize = 56;
    lvDownLabel.color = kBad;
    lvDownLabel.rank = label_rank::kRunner;
    player->lvDown = &lvDownGroup;
  }

  // The screen canvas: the coin counter, the title, the boss-phase prompt and the result panels.
  void MakeScreenUi() {
    ui = &Obj("UI");
    ui->AddComponent<platform::Canvas>();
    ui->AddComponent<platform::UiRect>().Stretch();
    coins = &MakeText(ui->transform(), "Coins", "0", Vec2(0), Vec2(280, 90), 60, kGold);
    Anchor(*coins, kTop, Vec2(380, -100));
    MakeHud();
    MakeTitle();
    MakeHoldHint();
    // Under the HUD, in the band that the boss fight's framing keeps clear of the boss.
    GameObject& tapShoot = Obj("Tap Shoot", &ui->transform());
    Anchor(tapShoot.AddComponent<platform::UiRect>(), kTop, Vec2(0, -255));
    MakeText(tapShoot.transform(), "Tap Shoot Text", "TAP TO SHOOT!", Vec2(0, 0), Vec2(800, 120), 80,
             Vec3(1, 0.8f, 0.3f))
        .outline = 0.06f;
    tapShoot.SetActive(false);
    player->tapShoot = &tapShoot.transform();
    gs.completePanel = &Panel("Complete", "LEVEL COMPLETE", kGood);
    gs.failPanel = &Panel("Fail", "LEVEL FAILED", kBad);
  }

  // The coin icon by the counter, the level number and the progress bar to the goal.
  void MakeHud() {
    GameObject& coinIcon = Obj("Coin Icon", &ui->transform());
    auto& iconRect = coinIcon.AddComponent<platform::UiRect>();
    iconRect.size = Vec2(62, 62);
    Anchor(iconRect, kTop, Vec2(270, -100));
    coinIcon.AddComponent<platform::UiImage>(kGold, 1.0f, platform::UiImage::Style::Circle);
    GameObject& coinMark = Obj("Coin Icon Mark", &coinIcon.transform());
    auto& markRect = coinMark.AddComponent<platform::UiRect>();
    markRect.size = Vec2(34, 34);
    coinMark.AddComponent<platform::UiImage>(Vec3(0.85f, 0.6f, 0.1f), 1.0f, platform::UiImage::Style::Circle);
    levelText = &MakeText(ui->transform(), "Level Number", "LEVEL 1", Vec2(0), Vec2(400, 70), 52);
    Anchor(*levelText, kTop, Vec2(0, -80));
    GameObject& bar = Obj("Progress Bar", &ui->transform());
    auto& barRect = bar.AddComponent<platform::UiRect>();
    barRect.size = Vec2(kProgressWidth + 12, 34);
    Anchor(barRect, kTop, Vec2(0, -145));
    bar.AddComponent<platform::UiImage>(Vec3(0.1f, 0.1f, 0.14f), 0.6f);
    GameObject& fill = Obj("Progress Fill", &bar.transform());
    progressFill = &fill.AddComponent<platform::UiRect>();
    // Grows from the bar's left end.
    progressFill->anchorMin = progressFill->anchorMax = Vec2(0, 0.5f);
    progressFill->pivot = Vec2(0, 0.5f);
    progressFill->anchoredPosition = Vec2(6, 0);
    progressFill->size = Vec2(0, 22);
    fill.AddComponent<platform::UiImage>(Vec3(1.0f, 0.6f, 0.15f), 1.0f);
  }

  // What lies around the track: water to the horizon, grass banks with trees and rocks along
  // both sides, the track's kerbs and a finish arch just before the goal. All of it is plain
  // boxes, drawn in the batches of their shape, with no colliders; the banks move with the track.
  void MakeScenery() {
    GameObject& water = Obj("Water", nullptr, Vec3(0, -0.6f, 120));
    water.AddComponent<platform::MeshRenderer>(Shape::Box, Vec3(0.2f, 0.55f, 0.78f), Vec3(160, 0.1f, 420), 0.05f);
    GameObject& scenery = Obj("Scenery", &stage->transform());
    const float from = -kLongestTrack - 20, to = 60;
    for (float side : {-1.0f, 1.0f}) {
      Obj("Bank", &scenery.transform(), Vec3(side * 5.6f, -0.3f, (from + to) * 0.5f))
          .AddComponent<platform::MeshRenderer>(Shape::Box, Vec3(0.45f, 0.72f, 0.38f), Vec3(6.8f, 0.5f, to - from));
      const float kerbX = side * (kTrackHalfWidth + 0.08f);
      Obj("Kerb", &scenery.transform(), Vec3(kerbX, 0.05f, kTrackMiddle))
          .AddComponent<platform::MeshRenderer>(Shape::Box, Vec3(0.95f, 0.95f, 0.98f), Vec3(0.16f, 0.2f, kTrackLength),
                                                0.1f);
      Obj("Kerb Stripe", &scenery.transform(), Vec3(kerbX, 0.16f, kTrackMiddle))
          .AddComponent<platform::MeshRenderer>(Shape::Box, Vec3(0.95f, 0.35f, 0.2f), Vec3(0.17f, 0.03f, kTrackLength),
                                                0.1f);
      // Trees and rocks at steps that vary a little, never in the same pattern on both sides.
      int i = side < 0 ? 0 : 3;
      for (float z = from; z < to; z += 6.5f, ++i) {
        const float jitter = float((i * 37) % 11) / 11.0f;
        const float x = side * (3.6f + 3.0f * jitter);
        if (i % 3 == 2) {
          GameObject& rock = Obj("Rock", &scenery.transform(), Vec3(x, 0.1f, z + 2 * jitter), Vec3(0, 40 * jitter, 0));
          rock.AddComponent<platform::MeshRenderer>(Shape::Box, Vec3(0.55f, 0.55f, 0.58f), Vec3(0.9f, 0.6f, 0.8f));
          continue;
        }
        const float h = 1.4f + 1.2f * jitter;
        GameObject& tree = Obj("Tree", &scenery.transform(), Vec3(x, -0.05f, z + 2 * jitter), Vec3(0, 45 * jitter, 0));
        Obj("Trunk", &tree.transform(), Vec3(0, h * 0.3f, 0))
            .AddComponent<platform::MeshRenderer>(Shape::Box, Vec3(0.5f, 0.34f, 0.2f), Vec3(0.25f, h * 0.6f, 0.25f));
        Obj("Crown", &tree.transform(), Vec3(0, h * 0.75f, 0), Vec3(0, 45, 0))
            .AddComponent<platform::MeshRenderer>(Shape::Box, Vec3(0.25f, 0.6f + 0.2f * jitter, 0.3f),
                                                  Vec3(1.1f, h * 0.7f, 1.1f));
      }
    }
    // The arch stands tall enough to frame the boss from the boss-phase camera.
    GameObject& arch = Obj("Finish Arch", &stage->transform(), Vec3(0, 0, -2.0f));
    this->arch = &arch;
    for (float side : {-1.0f, 1.0f})
      Obj("Arch Post", &arch.transform(), Vec3(side * 2.7f, 3.0f, 0))
          .AddComponent<platform::MeshRenderer>(Shape::Box, Vec3(0.9f, 0.3f, 0.2f), Vec3(0.3f, 6.0f, 0.3f), 0.2f);
    Obj("Arch Beam", &arch.transform(), Vec3(0, 6.0f, 0))
        .AddComponent<platform::MeshRenderer>(Shape::Box, Vec3(0.95f, 0.95f, 0.95f), Vec3(5.7f, 0.6f, 0.3f), 0.2f);
    for (int k = 0; k < 8; ++k)
      Obj("Arch Check", &arch.transform(), Vec3(-2.45f + 0.7f * float(k), 6.0f + (k % 2 ? 0.15f : -0.15f), -0.16f))
          .AddComponent<platform::MeshRenderer>(Shape::Box, Vec3(0.08f), Vec3(0.35f, 0.3f, 0.02f));
  }

  // The display of the game's state: made last, it runs after everything else of a frame.
  void MakeDisplay() {
    GameObject& o = Obj("Display");
    auto& d = o.AddComponent<SceneDisplay>();
    d.setting = setting;
    d.stage = &stage->transform();
    d.levelText = levelText;
    d.completePanel = gs.completePanel;
    d.failPanel = gs.failPanel;
    d.progressFill = progressFill;
    d.progressWidth = kProgressWidth;
    d.boss = gs.boss;
    d.hpFill = bossParts.hpFill;
    d.hpWidth = bossParts.hpWidth;
    d.bossMeshes = bossParts.meshes;
    d.player = player;
    d.hpBar = bossParts.hpFill->parent();
    d.finger = finger;
    d.hint = &hint->transform();
    d.soundText = sound->gameObject().GetComponentInChildren<platform::Text>();
    d.soundPlate = sound->GetComponent<platform::UiImage>();
    d.camera = camera;
    d.hudBottom = kPromptBottom;
    CollectMeshes(arch->transform(), d.archMeshes);
    d.holdHint = holdHint;
    d.holdFinger = holdFinger;
    d.MakeLooks(scene);
    gs.display = &d;
  }

  // The effects that answer play (pop-up numbers, flying coins, hit flashes, shakes, confetti,
  // the boss's end): made after the display, so they run after it and draw over the HUD.
  void MakeFeedback() {
    GameObject& o = Obj("Feedback");
    auto& f = o.AddComponent<FeedbackDisplay>();
    f.player = player;
    f.setting = setting;
    f.boss = gs.boss;
    f.title = gs.title;
    f.completePanel = gs.completePanel;
    f.camera = &camera->transform();
    if (GameObject* icon = scene.Find("Coin Icon")) f.coinTarget = icon->GetComponent<platform::UiRect>();
    f.coinCounter = &coins->transform();
    f.palette = {kGood, kBad, kBlue, Vec3(0.95f, 0.55f, 0.15f), kGold};
    f.gates = {&gs.gateContainer->transform(), gs.gateTriple};
    f.labelledProps = {&gs.itemContainer->transform()};
    if (player->lvNum) f.runnerLabel = player->lvNum->GetComponent<platform::UiRect>();
    f.bossMeshes.assign(bossParts.meshes.begin(), bossParts.meshes.end());
    f.MakeLooks(scene);
    gameManager->propHitListener = &f;
  }

  static void CollectMeshes(Transform& t, std::vector<platform::MeshRenderer*>& out) {
    if (auto* m = t.gameObject().GetComponent<platform::MeshRenderer>()) out.push_back(m);
    for (Transform* c : t.children()) CollectMeshes(*c, out);
  }

  // The title: the logo on a backing of its own up top, and the texts and the finger below the
  // character, clear of its body.
  void MakeTitle() {
    titleObject = &Obj("Title", &ui->transform());
    gs.title = &titleObject->AddComponent<platform::Canvas>();
    titleObject->AddComponent<platform::UiRect>().Stretch();
    Transform& title = titleObject->transform();
    // Kept below the title's controls at the top, whatever the screen's shape.
    GameObject& logo = Obj("Logo", &title);
    auto& logoRect = logo.AddComponent<platform::UiRect>();
    logoRect.size = Vec2(860, 210);
    Anchor(logoRect, kTop, Vec2(0, -450));
    logo.AddComponent<platform::UiImage>(Vec3(0.1f, 0.11f, 0.16f), 0.8f);
    MakeText(logo.transform(), "Title Text", "BLAZE RUN", Vec2(0), Vec2(840, 200), 130, Vec3(1, 0.6f, 0.2f)).outline =
        0.04f;
    hint = &MakeText(title, "Hint Text", "HOLD TO RUN, DRAG TO STEER", Vec2(0, -700), Vec2(1000, 100), 50);
    hint->outline = 0.06f;
    GameObject& fingerObject = Obj("Finger", &title);
    finger = &fingerObject.AddComponent<platform::UiRect>();
    finger->anchoredPosition = Vec2(0, -820);
    finger->size = Vec2(110, 110);
    fingerObject.AddComponent<platform::UiImage>(Vec3(1, 0.9f, 0.8f), 0.95f, platform::UiImage::Style::Circle);
    // The full-screen tap control: the last child, so it lies on top of the title's texts.
    GameObject& tapArea = Obj("Tap To Start", &title);
    tapArea.AddComponent<platform::UiRect>().Stretch();
    gs.tapToStart = &tapArea.AddComponent<platform::Button>();
    MakeText(tapArea.transform(), "Tap Text", "TAP TO START", Vec2(0, -585), Vec2(800, 110), 76).outline = 0.06f;
  }

  // The run's hint after the start tap, until the finger holds (SceneDisplay shows it).
  void MakeHoldHint() {
    holdHint = &Obj("Hold Hint", &ui->transform());
    holdHint->AddComponent<platform::UiRect>().anchoredPosition = Vec2(0, -640);
    MakeText(holdHint->transform(), "Hold Hint Text", "HOLD TO RUN", Vec2(0, 0), Vec2(800, 110), 76).outline = 0.06f;
    GameObject& fingerObject = Obj("Hold Finger", &holdHint->transform());
    holdFinger = &fingerObject.AddComponent<platform::UiRect>();
    holdFinger->anchoredPosition = Vec2(0, -150);
    holdFinger->size = Vec2(110, 110);
    fingerObject.AddComponent<platform::UiImage>(Vec3(1, 0.9f, 0.8f), 0.95f, platform::UiImage::Style::Circle);
    holdHint->SetActive(false);
  }

  // The object tagged GameController with the flow components and the two general sound sources.
  void MakeGameController() {
    controller = &Obj("GameController");
    controller->SetTag(tag::kGameController);
    gameManager = &controller->AddComponent<GameManager>();
    setting = &controller->AddComponent<PlayerSetting>();
    controller->AddComponent<PubManager>();
    auto& audio = controller->AddComponent<AudioManager>();
    gs.buildLevel = &controller->AddComponent<BuildLevel>();
    controller->AddComponent<SettingsManager>();
    gs.gameManager = gameManager;
    gs.playerSetting = setting;
    gs.audioManager = &audio;
    audio.SE01 = &controller->AddComponent<platform::AudioSource>();
    audio.SE02 = &controller->AddComponent<platform::AudioSource>();
    FillSoundBanks(audio);
    // Every control clicks; the sound setting mutes it with the rest.
    world.ui().onAnyClick = [&audio] { audio.PlayClick(); };
    ShowSavedCoins(coins->gameObject(), *setting);
  }

  // The result panels' controls and the skip control offered with the fail panel.
  void MakeResultControls() {
    GameManager& gm = *gameManager;
    gs.restartOnComplete = &MakeButton(gs.completePanel->transform(), "Next", "NEXT", Vec2(0, -150), Vec2(460, 150),
                                       kGood, [&gm] { gm.LevelRestart(); });
    // A failed level is behind the player too (the failure advances the saved level), so the
    // fail panel's control goes on to the next one, as the complete panel's does; the skip
    // control below it passes over one more.
    gs.restartOnFail = &MakeButton(gs.failPanel->transform(), "Retry", "NEXT", Vec2(0, -90), Vec2(460, 150), kBlue,
                                   [&gm] { gm.LevelRestart(); });
    skip = &MakeButton(gs.failPanel->transform(), "Skip", "SKIP A LEVEL", Vec2(0, -255), Vec2(420, 100), kSteel,
                       [&gm] { gm.LevelSkip(); });
    skip->gameObject().SetActive(false);
    gs.skipButton = skip;
    ShowWithPanel(*gs.failPanel, skip->gameObject());
  }

  // The settings button in the top left corner, and the panel it opens with the sound control and
  // the two legal pages. While the panel is open a backdrop over the screen takes every tap that
  // misses it and closes it, so none reaches the title or the run behind it; the button, the
  // backdrop and the panel's controls capture their presses, which never steer, run or throw.
  void MakeSettingsControls() {
    PlayerSetting& ps = *setting;
    auto& settingsManager = *controller->GetComponent<SettingsManager>();
    GameObject& menu = Obj("Settings Menu", &ui->transform());
    menu.AddComponent<platform::UiRect>().Stretch();
    menu.AddComponent<platform::UiImage>(Vec3(0, 0, 0), 0.3f, platform::UiImage::Style::Rect);
    auto& backdrop = menu.AddComponent<platform::Button>();
    backdrop.onClick.push_back([&settingsManager] { settingsManager.ClosePanel(); });
    backdrop.capturesPointer = true;
    GameObject& panel = Obj("Settings Panel", &menu.transform());
    auto& panelRect = panel.AddComponent<platform::UiRect>();
    panelRect.pivot = Vec2(0, 1);
    panelRect.size = Vec2(320, 370);
    Anchor(panelRect, kTopLeft, Vec2(30, -180));
    panel.AddComponent<platform::UiImage>(Vec3(0.12f, 0.12f, 0.16f), 0.94f);
    // Taps between the panel's controls land on the panel itself: they do nothing.
    panel.AddComponent<platform::Button>().capturesPointer = true;
    sound =
        &MakeButton(panel.transform(), "Mute", "SOUND ON", Vec2(0, 110), Vec2(260, 90), kGood, [&ps] { ps.SaveSE(); });
    auto& privacy = MakeButton(panel.transform(), "Privacy", "PRIVACY", Vec2(0, 0), Vec2(260, 80), kSteel,
                               [&settingsManager] { settingsManager.OnPrivacy(); });
    auto& terms = MakeButton(panel.transform(), "Terms Link", "TERMS", Vec2(0, -110), Vec2(260, 80), kSteel,
                             [&settingsManager] { settingsManager.OnServices(); });
    for (platform::Button* b : {sound, &privacy, &terms}) b->capturesPointer = true;
    menu.SetActive(false);
    settingsManager.panel = &menu;
    MakeSettingsButton(settingsManager);
  }

  // A gear drawn with plates: a dark round badge, eight teeth around a disc and a hole in it.
  void MakeSettingsButton(SettingsManager& settingsManager) {
    GameObject& o = Obj("Settings", &ui->transform());
    auto& rect = o.AddComponent<platform::UiRect>();
    rect.size = Vec2(120, 120);
    Anchor(rect, kTopLeft, Vec2(95, -100));
    o.AddComponent<platform::UiImage>(Vec3(0.1f, 0.11f, 0.15f), 0.6f, platform::UiImage::Style::Circle);
    auto& button = o.AddComponent<platform::Button>();
    button.onClick.push_back([&settingsManager] { settingsManager.TogglePanel(); });
    button.capturesPointer = true;
    const Vec3 metal{0.88f, 0.9f, 0.94f};
    auto plate = [&](const char* name, Vec2 pos, Vec2 size, Vec3 color, platform::UiImage::Style style) {
      GameObject& part = Obj(name, &o.transform());
      auto& r = part.AddComponent<platform::UiRect>();
      r.anchoredPosition = pos;
      r.size = size;
      part.AddComponent<platform::UiImage>(color, 1.0f, style);
    };
    plate("Gear Teeth Across", Vec2(0), Vec2(86, 22), metal, platform::UiImage::Style::Rect);
    plate("Gear Teeth Down", Vec2(0), Vec2(22, 86), metal, platform::UiImage::Style::Rect);
    for (Vec2 d : {Vec2(1, 1), Vec2(-1, 1), Vec2(1, -1), Vec2(-1, -1)})
      plate("Gear Tooth", d * 27.0f, Vec2(22, 22), metal, platform::UiImage::Style::Rounded);
    plate("Gear Disc", Vec2(0), Vec2(62, 62), metal, platform::UiImage::Style::Circle);
    plate("Gear Hole", Vec2(0), Vec2(26, 26), Vec3(0.1f, 0.11f, 0.15f), platform::UiImage::Style::Circle);
  }

  // The terms lie over the whole screen: their backdrop takes every tap that misses the accept
  // control, so none reaches the title's tap control or the settings behind it. The game cannot
  // start before the terms are accepted.
  void MakeTerms() {
    PlayerSetting& ps = *setting;
    GameObject& terms = Obj("Terms", &ui->transform());
    terms.AddComponent<platform::UiRect>().Stretch();
    terms.AddComponent<platform::UiImage>(Vec3(0, 0, 0), 0.55f, platform::UiImage::Style::Rect);
    terms.AddComponent<platform::Button>();
    GameObject& termsPanel = Obj("Terms Panel", &terms.transform());
    termsPanel.AddComponent<platform::UiRect>().size = Vec2(940, 900);
    termsPanel.AddComponent<platform::UiImage>(Vec3(0.12f, 0.12f, 0.16f), 0.96f);
    MakeText(termsPanel.transform(), "Terms Heading", "TERMS OF SERVICE", Vec2(0, 320), Vec2(880, 120), 72);
    MakeText(termsPanel.transform(), "Terms Body", "PLEASE ACCEPT THE TERMS TO PLAY", Vec2(0, 120), Vec2(880, 100), 46);
    gs.acceptTerms = platform::Handle<platform::Button>(&MakeButton(
        termsPanel.transform(), "Accept", "ACCEPT", Vec2(0, -280), Vec2(460, 150), kGood, [&ps] { ps.CloseTerms(); }));
    setting->terms = terms.handle();
  }

  // The title's tap control starts the run; above it, a store link that shows the next app at
  // each press, and the language (the game ships one).
  void MakeTitleControls() {
    GameManager& gm = *gameManager;
    PlayerSetting& ps = *setting;
    gs.tapToStart->onClick.push_back([&gm] { gm.TapToStart(); });
    gs.moreGames = &MakeButton(titleObject->transform(), "More Games", "MORE GAMES", Vec2(0), Vec2(280, 80), kSteel,
                               [&ps] { ps.AppURL(); });
    Anchor(*gs.moreGames, kTop, Vec2(380, -200));
    gs.moreGames->onClick.push_back([&ps] { ps.NextAppAds(); });
    gs.language = &MakeButton(titleObject->transform(), "Language", "ENGLISH", Vec2(0), Vec2(280, 80), kSteel,
                              [&ps] { ps.SaveLanguage(0); });
    Anchor(*gs.language, kTop, Vec2(380, -290));
    ps.playerLv = 1;
  }

  // GameManager's scene references, with its effect sets.
  void ConnectGameManager() {
    GameManager& gm = *gameManager;
    gm.complete = gs.completePanel;
    gm.fail = gs.failPanel;
    gm.skip = &skip->gameObject();
    gm.ownCoins = coins;
    gm.title = gs.title;
    gm.finger = finger;
    gm.PC = player;
    gm.explosion = EffectSet("Explosion", 10, Vec3(1.0f, 0.55f, 0.15f), 24);
    gm.blast = EffectSet("Blast", 8, Vec3(1.0f, 0.35f, 0.1f), 30);
    gm.vanishStand = EffectSet("Vanish Stand", 4, Vec3(0.9f, 0.9f, 1.0f), 30);
    gm.getCoin = EffectSet("Get Coin", 4, kGold, 16);
    gm.vanishAssist = &OneShot("Vanish Assist", Vec3(0.7f, 0.8f, 1.0f), 0.8f, 30);
    gm.AM = gs.audioManager;
    // The components below the flow reach it through its port.
    player->gameManager = &gm;
    gs.boss->game = &gm;
  }

  void ConnectBuildLevel() {
    BuildLevel& build = *gs.buildLevel;
    build.levels = &stage->transform();
    build.bossStage = &bossStage->transform();
    build.gateTriple = gs.gateTriple;
    build.gate = gs.gateContainer;
    build.obstacle = gs.obstacleContainer;
    build.item = gs.itemContainer;
    build.boss = gs.boss;
    build.fireBalls = fireBallPools;
    build.game = gameManager;
  }
};

}  // namespace

std::unique_ptr<GameScene> BuildGameScene(platform::World& world) {
  auto owned = std::make_unique<GameScene>();
  SceneBuilder b{world, world.scene(), *owned, {}};
  world.physics().SetFloor(true, 0.0f);
  BallManager::SetUpCollisionLayer(world.physics());
  b.MakeCamera();
  b.MakeEffectsHolder();
  b.MakeTrack();
  b.MakePropPools();
  b.MakeFireBallPools();
  b.MakeBossOnStage();
  b.MakePlayer();
  b.MakeScreenUi();
  b.MakeGameController();
  b.MakeResultControls();
  b.MakeSettingsControls();
  b.MakeTerms();
  b.MakeTitleControls();
  b.ConnectGameManager();
  b.ConnectBuildLevel();
  b.MakeScenery();
  b.MakeDisplay();
  b.MakeFeedback();
  return owned;
}

}  // namespace app
