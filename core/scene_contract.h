// The scene contract: every name and number that the scene assembly (app/) and the game's
// components agree on, stated once. The scene builds its objects with these tags, child slots,
// animator parameters, sound clips and pools; the components find them by the same names. A
// component's own tuning stays with the component; what is here is read on both sides.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/math.h"

// ---- tags: contacts and look-ups are decided by the other object's tag ----------------------
namespace tag {
inline constexpr char kPlayer[] = "Player";      // the character
inline constexpr char kFireBall[] = "FireBall";  // every fireball copy
inline constexpr char kAssist[] = "Assist";      // each assistant
inline constexpr char kGate[] = "Gate";          // every value gate
inline constexpr char kFuel[] = "Fuel";
inline constexpr char kCoin[] = "Coin";  // a coin group
inline constexpr char kGoal[] = "Goal";  // the goal trigger
inline constexpr char kBoss[] = "Boss";
inline constexpr char kHand[] = "Hand";                      // the hands of every form model
inline constexpr char kGameController[] = "GameController";  // GameManager and its peers
}  // namespace tag

// ---- animators: parameters and states addressed by name -------------------------------------
namespace anim_param {
inline constexpr char kIsRun[] = "isRun";
inline constexpr char kIsRush[] = "isRush";
inline constexpr char kIsRushL[] = "isRushL";
inline constexpr char kIsRushR[] = "isRushR";
inline constexpr char kIsWin[] = "isWin";
inline constexpr char kIsDeath[] = "isDeath";
inline constexpr char kIsHit[] = "isHit";
inline constexpr char kIsJump[] = "isJump";
inline constexpr char kIsCrush[] = "isCrush";
inline constexpr char kIsIdle[] = "isIdle";  // a trigger, and on the character also a flag
}  // namespace anim_param

namespace anim_state {
inline constexpr char kIdle[] = "Idle";  // the default state of every controller
inline constexpr char kRun[] = "Run";
inline constexpr char kSpin[] = "Spin";  // a form change
inline constexpr char kRush[] = "Rush";  // an assistant in the boss phase
inline constexpr char kRushL[] = "RushL";
inline constexpr char kRushR[] = "RushR";
inline constexpr char kWin[] = "Win";
inline constexpr char kDeath[] = "Death";
inline constexpr char kJump[] = "Jump";
inline constexpr char kCrush[] = "Crush";
inline constexpr char kHit[] = "Hit";
}  // namespace anim_state

// ---- child slots: children that components find by index ------------------------------------
namespace child_slot {
// A prop's world label (gate, stand, fuel): the prop's child 0 carries the canvas, the canvas's
// child 0 the text.
inline constexpr std::size_t kLabelCanvas = 0;
inline constexpr std::size_t kLabelText = 0;
// A figure (character form, assistant, enemy, boss): child 0 is the body the pose moves.
inline constexpr std::size_t kBody = 0;
// A character form or an enemy: child 2 holds the two hands, left (0) then right (1).
inline constexpr std::size_t kHands = 2;
inline constexpr std::size_t kHandL = 0;
inline constexpr std::size_t kHandR = 1;
// A character form: child 3 is the flame (its own child 0 a second effect), child 4 the launch
// point of the fireballs.
inline constexpr std::size_t kFormFlame = 3;
inline constexpr std::size_t kFlameInner = 0;
inline constexpr std::size_t kFormShotPoint = 4;
// An assistant: child 2 is its launch point.
inline constexpr std::size_t kAssistLaunchPoint = 2;
// The player's `assist` object: the two assistant slots.
inline constexpr std::size_t kAssistSlots = 2;
}  // namespace child_slot

// ---- fireball pools: the five pools on the player's `fireBall` object, in this order ---------
namespace fireball_pool {
inline constexpr std::size_t kRun = 0;    // straight ahead
inline constexpr std::size_t kSideA = 1;  // the triple shot's two sides
inline constexpr std::size_t kSideB = 2;
inline constexpr std::size_t kBossSmallForms = 3;  // boss-phase throws of forms 0 to 2
inline constexpr std::size_t kBossLargeForms = 4;  // boss-phase throws of forms 3 and 4
inline constexpr std::size_t kCount = 5;
// Straight flight direction of each pool in degrees; 0: the curved boss-phase flight.
inline constexpr std::uint8_t kAngle[kCount] = {90, 78, 102, 0, 0};
}  // namespace fireball_pool

// ---- sounds: the slots of AudioManager's two numbered banks -----------------------------------
enum class Se01Cue : std::uint8_t {
  kSkip = 0,      // a level skipped
  kComplete = 3,  // a level complete
  kRestart = 4,
  kStandVanish = 5,
  kMinusGate = 6,  // "-" gates
  kFormLost = 6,   // the same clip
  kFormGained = 7,
};
inline constexpr std::size_t kSe01Slots = 8;  // slots 1 and 2 are played by no cue

enum class Se02Cue : std::uint8_t {
  kPlusGate = 0,  // "+" gates, the assistant gate, the triple-shot gate
  kAssistVanish = 1,
  kCoin = 2,       // coins
  kPowerLost = 2,  // a power level lost: the same clip
  kFuel = 3,
  kFormGained = 4,
  kStandHit = 5,
  kFormDownGate = 6,
};
inline constexpr std::size_t kSe02Slots = 7;

// ---- gates -------------------------------------------------------------------------------------
// GateManager's type: what a gate does to the character.
enum class GateType : std::uint8_t {
  kRateUp = 0,     // "+v": faster volleys and fireballs
  kRangeUp = 1,    // "+v": longer range
  kRateDown = 2,   // "-v"
  kRangeDown = 3,  // "-v"
  kAssist = 4,     // an assistant joins
  kTriple = 5,     // the triple shot
  kFormUp = 6,
  kFormDown = 7,
};

// ---- prop codes of the level data, and the pools the scene offers for them -------------------
//
//   gate pools (codes 30-34 -> pool code-30, numbered; codes 36-49 -> pool code-31, no number)
//     code  pool  GateType   gate
//     30    0     kRateUp    fire-rate up, shows "+v"
//     31    1     kRangeUp   range up, "+v"
//     32    2     kRateDown  fire-rate down, "-v"
//     33    3     kRangeDown range down, "-v"
//     34    4     kRateUp    fire-rate up, wide (spans the whole track)
//     35    -     kTriple    the one triple-shot gate object (not pooled)
//     36    5     kAssist    assistant
//     37    6     kFormUp    form up
//     38    7     kFormDown  form down
//   item pools (codes 50-99 -> pool code-50)
//     50    0     stand (value = hit count; holds the item placed most recently before it)
//     51    1     fuel (value = power levels given, shown "Lv" + value)
//     52    2     coin group of 3 coins
//     53    3     coin group of 5 coins
//   obstacle pools (codes 100-255 -> pool code-100; low 8 bits of value = ObstacleMove)
//     100   0     spike       (kMoveSpike or kMoveSpikeMove)
//     101   1     saw         (kMoveSaw or kMoveSawMove)
//     102   2     fan         (kMoveFanR or kMoveFanL)
//     103   3     enemy       (kMoveNone)
//     104   4     wall block  (kMoveNone)
namespace prop_code {
inline constexpr int kFirstPlaced = 30;  // codes below place nothing: skipped in play
inline constexpr int kNumberedGateLast = 34;
inline constexpr int kTripleGate = 35;
inline constexpr int kPlainGateFirst = 36;  // gates without a number
inline constexpr int kPlainGateLast = 49;
inline constexpr int kStand = 50;  // also the first item code
inline constexpr int kItemLast = 99;
inline constexpr int kObstacleFirst = 100;
}  // namespace prop_code

// Where a prop code takes its object from.
enum class PropKind : std::uint8_t { kSkipped, kNumberedGate, kTripleGate, kPlainGate, kItem, kObstacle };

struct PropSource {
  PropKind kind;
  int pool;  // index within the gate, item or obstacle pools; -1 for skipped and the triple gate
};

// The one decoding of a prop code.
constexpr PropSource DecodeProp(std::uint8_t code) {
  using namespace prop_code;
  if (code < kFirstPlaced) return {PropKind::kSkipped, -1};
  if (code <= kNumberedGateLast) return {PropKind::kNumberedGate, code - kFirstPlaced};
  if (code == kTripleGate) return {PropKind::kTripleGate, -1};
  // The triple gate takes no pool, so the plain gates follow the numbered ones directly.
  if (code <= kPlainGateLast) return {PropKind::kPlainGate, code - kFirstPlaced - 1};
  if (code <= kItemLast) return {PropKind::kItem, code - kStand};
  return {PropKind::kObstacle, code - kObstacleFirst};
}

// The gate pools in pool order, as the scene builds them.
inline constexpr std::size_t kGatePools = 8;
inline constexpr std::size_t kWideGatePool = 4;
inline constexpr GateType kGatePoolType[kGatePools] = {
    GateType::kRateUp, GateType::kRangeUp, GateType::kRateDown, GateType::kRangeDown,
    GateType::kRateUp, GateType::kAssist,  GateType::kFormUp,   GateType::kFormDown,
};

// The item pools in pool order.
namespace item_pool {
inline constexpr int kStand = 0;
inline constexpr int kFuel = 1;
inline constexpr int kCoins3 = 2;
inline constexpr int kCoins5 = 3;
inline constexpr int kCount = 4;
}  // namespace item_pool

// The obstacle pools in pool order.
namespace obstacle_pool {
inline constexpr int kSpike = 0;
inline constexpr int kSaw = 1;
inline constexpr int kFan = 2;
inline constexpr int kEnemy = 3;
inline constexpr int kWall = 4;
inline constexpr int kCount = 5;
}  // namespace obstacle_pool

// Movement types of obstacles (low 8 bits of an obstacle prop's value; ObstacleManager's type).
enum ObstacleMove : std::uint8_t {
  kMoveNone = 0,
  kMoveSpike = 1,
  kMoveSpikeMove = 2,
  kMoveSaw = 3,
  kMoveSawMove = 4,
  kMoveFanR = 5,
  kMoveFanL = 6,
};

// ---- tuning read on both sides -----------------------------------------------------------------
// The character's x stays within +-kSideLimit; the levels' clear lanes are laid out within it.
inline constexpr float kSideLimit = 1.7f;
// The track the scene lays out and the levels place their props on: kTrackHalfWidth either side
// of the middle, and drawn kLongestTrack behind the goal line (the longest run to the goal a
// level may have: 100 s at the run's 3 units a second, well within what a headless run waits
// for a level to end).
inline constexpr float kTrackHalfWidth = 2.2f;
inline constexpr float kLongestTrack = 300.0f;
// The character's height: a prop placed higher is out of its reach.
inline constexpr float kCharacterHeight = 1.6f;
// Where a sliding obstacle heads (it yoyos between its own x and this, on the far side of 0);
// the levels' clear lanes allow for it.
inline constexpr float kSpikeSlideX = 2.0f;
inline constexpr float kSawSlideX = 1.5f;
// The camera at rest (the title and the run); the player puts it back there at every reset.
inline constexpr platform::Vec3 kCameraRestPosition{0, 4, -4};
inline constexpr platform::Vec3 kCameraRestEuler{30, 0, 0};
