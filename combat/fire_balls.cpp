#include "combat/fire_balls.h"

#include "core/scene_contract.h"
#include "platform/invariant.h"
#include "platform/pool.h"
#include "platform/update_scheduler.h"

void FireBalls::OnSceneStart() {
  pools_ = gameObject().GetComponents<Pool>();
  BLAZE_ASSERT(pools_.size() == fireball_pool::kCount, "does the fireball object carry the five pools?");
  // The fire rate, not the level data, decides how many fireballs fly at once: storage for full
  // pools is made before play, so a faster rate than ever before still allocates nothing.
  std::size_t fireballs = 0;
  for (Pool* pool : pools_) {
    pool->Warm(pool->maxCount);
    fireballs += pool->maxCount;
  }
  world().scheduler().ReserveUpdates(fireballs);  // each fireball in flight has its frame update
}

Pool& FireBalls::pool(std::size_t index) const {
  BLAZE_ASSERT(index < pools_.size(), "has the fireball object started, with the five pools?");
  return *pools_[index];
}

void FireBalls::Show(bool on) { gameObject().SetActive(on); }

void FireBalls::Recycle() {
  gameObject().SetActive(false);
  gameObject().SetActive(true);
}
