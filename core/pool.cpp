#include "core/pool.h"

#include <algorithm>

platform::GameObject* Pool::GetInstance() { return GetInstance(&transform()); }

platform::GameObject* Pool::GetInstance(platform::Transform* parent) {
  // 1. Drop entries whose object no longer exists.
  if (!isGone_) isGone_ = std::make_unique<IsGone>();
  pooledObjectList.erase(std::remove_if(pooledObjectList.begin(), pooledObjectList.end(), *isGone_),
                         pooledObjectList.end());
  // 2. The oldest free copy, which keeps its parent, position and rotation.
  for (auto& h : pooledObjectList) {
    platform::GameObject* o = h.get();
    if (!o->activeSelf()) {
      o->SetActive(true);
      return o;
    }
  }
  // 3. Full: nothing is made.
  if (pooledObjectList.size() >= maxCount || !prefab) {
    ++emptyHandOuts;
    return nullptr;
  }
  // 4. A new copy at the template's own place, attached under parent keeping its placement.
  platform::GameObject& copy = scene().Instantiate(*prefab);
  copy.SetActive(true);
  copy.transform().SetParent(parent, true);
  pooledObjectList.push_back(copy.handle());
  return &copy;
}

void Pool::RemoveObject(std::int32_t keep) {
  if (std::int64_t(pooledObjectList.size()) <= keep) return;
  std::int64_t surplus = std::int64_t(pooledObjectList.size()) - keep;
  snapshot_ = pooledObjectList;
  for (auto& h : snapshot_) {
    if (surplus <= 0) break;
    platform::GameObject* o = h.get();
    if (!o || o->activeSelf()) continue;
    pooledObjectList.erase(std::find(pooledObjectList.begin(), pooledObjectList.end(), h));
    scene().Destroy(*o);
    --surplus;
  }
  snapshot_.clear();
}

void Pool::Interval(std::uint8_t value) {
  if (value == interval) return;
  interval = value;
  StopAllRoutines();
  if (interval != 0) StartRoutine(TrimLoop());
}

platform::Routine Pool::TrimLoop() {
  for (;;) {
    if (!pooledObjectList.empty()) RemoveObject(prepareCount);
    // Before start-up the wait does not exist yet: that one pause lasts a single frame.
    if (trimWait_) co_await *trimWait_;
    else co_await platform::NextFrame{};
  }
}

void Pool::OnEnabled() {
  if (interval != 0) StartRoutine(TrimLoop());
}

void Pool::OnSceneStart() { trimWait_ = std::make_unique<platform::WaitForSeconds>(float(interval)); }

void Pool::OnDisabled() {
  StopAllRoutines();
  for (std::size_t i = 0; i < pooledObjectList.size(); ++i)
    if (platform::GameObject* o = pooledObjectList[i].get(); o && o->activeSelf()) o->SetActive(false);
}

void Pool::OnDestroyed() {
  for (auto& h : pooledObjectList)
    if (platform::GameObject* o = h.get()) scene().Destroy(*o);
  pooledObjectList.clear();
}
