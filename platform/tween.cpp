// Tweens: the implementation lands in the next commit; this keeps the frame loop linking.
#include "platform/tween.h"

namespace platform {

struct Tweens::Slot {};

Tweens::Tweens(World& world) : world_(&world) {}
Tweens::~Tweens() = default;
void Tweens::Advance(float, float) {}

}  // namespace platform
