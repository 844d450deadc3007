// The game's models, built from simple shapes, with their colliders, components and animator
// controllers. Every model keeps the child layout its component expects (child_slot in
// core/scene_contract.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/scene_contract.h"
#include "platform/scene.h"

namespace platform {
class MeshRenderer;
}

class PlayerSetting;

namespace app {

// The ranks of labels where they meet on screen (platform::Text::rank): a choice the player must
// read comes first, then what the player aims at, then the character's own level, then pop-ups.
namespace label_rank {
constexpr int kGate = 4;
constexpr int kProp = 3;  // stands and fuel
constexpr int kRunner = 2;
constexpr int kPopUp = 1;
}  // namespace label_rank

// One form of the character (0 to 4): children 0 body, 1 head, 2 hands (tagged tag::kHand),
// 3 flame (its child 0 a second effect), 4 launch point.
platform::GameObject& MakeCharacter(platform::Scene& scene, int form);
// An assistant slot: children 0 body, 1 head, 2 launch point, then its two flames.
platform::GameObject& MakeAssistant(platform::Scene& scene, int slot);
// What the boss's display needs: the hit-point bar's fill (scaled along x from its left end) and
// every mesh of the boss, for the white flash of a hit.
struct BossParts {
  platform::Transform* hpFill = nullptr;
  float hpWidth = 0;  // the fill's full length
  std::vector<platform::MeshRenderer*> meshes;
};
// A giant humanoid, about four and a half times the character's height; its trigger and aim
// points stay within its lower body.
platform::GameObject& MakeBoss(platform::Scene& scene, BossParts& parts);

platform::GameObject& MakeGate(platform::Scene& scene, const std::string& name, GateType type, platform::Vec3 color,
                               float width, const std::string& label);
platform::GameObject& MakeStand(platform::Scene& scene);
platform::GameObject& MakeFuel(platform::Scene& scene);
platform::GameObject& MakeCoins(platform::Scene& scene, int coins);
platform::GameObject& MakeSpike(platform::Scene& scene);
platform::GameObject& MakeSaw(platform::Scene& scene);
platform::GameObject& MakeFan(platform::Scene& scene);
platform::GameObject& MakeEnemy(platform::Scene& scene);
platform::GameObject& MakeWall(platform::Scene& scene);
platform::GameObject& MakeFireBall(platform::Scene& scene, std::uint8_t angle, platform::Vec3 color, bool trail);

// Shows the saved coin total on the coin label when the scene starts (until the first pickup
// runs the counter).
void ShowSavedCoins(platform::GameObject& label, const PlayerSetting& setting);

// Shows `companion` whenever `panel` becomes active (the skip control comes with the fail panel).
void ShowWithPanel(platform::GameObject& panel, platform::GameObject& companion);

}  // namespace app
