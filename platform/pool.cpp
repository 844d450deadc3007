#include "platform/pool.h"

#include <algorithm>
#include <bit>

#include "platform/invariant.h"

Pool::~Pool() {
  // Copies may outlive the pool (at scene teardown): they must not tell it anything.
  for (auto& h : pooledObjectList)
    if (platform::GameObject* o = h.get(); o && o->watcher() == this) o->SetWatcher(nullptr);
}

platform::GameObject* Pool::GetInstance() { return GetInstance(&transform()); }

platform::GameObject* Pool::GetInstance(platform::Transform* parent) {
  // 1. Drop entries whose object no longer exists.
  MakeRoom();
  if (goneCopies_ != 0) {
    pooledObjectList.erase(std::remove_if(pooledObjectList.begin(), pooledObjectList.end(), *isGone_),
                           pooledObjectList.end());
    Reindex();
  }
  // 2. The oldest free copy, which keeps its parent, position and rotation.
  if (const std::int64_t i = FirstFree(); i >= 0) {
    platform::GameObject* o = pooledObjectList[std::size_t(i)].get();
    o->SetActive(true);
    return o;
  }
  // 3. Full: nothing is made.
  BLAZE_ASSERT(prefab || pooledObjectList.size() >= maxCount, "is the pool's template set in the scene?");
  if (pooledObjectList.size() >= maxCount || !prefab) {
    ++emptyHandOuts;
    return nullptr;
  }
  // 4. A new copy at the template's own place, attached under parent keeping its placement. One
  // built aside is told now, as a new copy is when it is made.
  platform::GameObject* ready = TakeReady();
  platform::GameObject& copy = ready ? *ready : scene().Instantiate(*prefab);
  MakeSceneRoom(copy);
  copy.SetActive(true);
  copy.transform().SetParent(parent, true);
  Adopt(copy);
  return &copy;
}

void Pool::Prepare(std::size_t count) {
  if (!prefab) return;
  MakeRoom();
  const bool looping = readyTarget_ != 0;  // the ready loop runs while the pool is enabled
  const std::size_t before = ready_.size();
  readyTarget_ = std::min(count, std::size_t(maxCount));
  if (ready_.capacity() < readyTarget_) ready_.reserve(readyTarget_);
  while (ShortOfReady()) {
    platform::GameObject& copy = scene().InstantiateInactive(*prefab);
    ready_.push_back(copy.handle());
    MakeSceneRoom(copy);
  }
  // The most copies there can be at once: a full list beside a full set aside. The storage for the
  // second half is made now and kept by the scene and the services once these go at the end of
  // the frame, so building copies aside again during play takes storage that is already there.
  for (std::size_t i = before; i < readyTarget_; ++i) scene().Destroy(scene().InstantiateInactive(*prefab));
  if (!looping && readyTarget_ != 0) StartRoutine(ReadyLoop());  // nothing when the pool is inactive
}

void Pool::Warm(std::size_t count) {
  if (!prefab) return;
  MakeRoom();
  count = std::min(count, std::size_t(maxCount));
  std::vector<platform::GameObject*> copies;
  copies.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    copies.push_back(&scene().InstantiateInactive(*prefab));
    MakeSceneRoom(*copies.back());
  }
  // Newest first: each leaves the end of the scene's root list, so letting them go stays cheap.
  for (std::size_t i = count; i-- > 0;) scene().Destroy(*copies[i]);
}

bool Pool::ShortOfReady() const { return ready_.size() < readyTarget_; }

platform::GameObject* Pool::TakeReady() {
  while (!ready_.empty()) {
    platform::GameObject* o = ready_.back().get();
    ready_.pop_back();
    if (o) return o;
  }
  return nullptr;
}

platform::Routine Pool::ReadyLoop() {
  // One copy a frame, after the hand-outs that took them: ready again long before the next level.
  for (;;) {
    co_await platform::NextFrame{};
    if (ShortOfReady()) ready_.push_back(scene().InstantiateInactive(*prefab).handle());
  }
}

void Pool::MakeRoom() {
  if (isGone_) return;
  isGone_ = std::make_unique<IsGone>();
  // Room for the most copies the pool may hold: regrowing after a trim allocates nothing here.
  pooledObjectList.reserve(maxCount);
  freeBits_.reserve((std::size_t(maxCount) + 63) / 64);
  freeWords_.reserve((std::size_t(maxCount) + 4095) / 4096);
  // New copies go under the pool: its list of children has room for them all.
  transform().ReserveChildren(maxCount);
}

void Pool::MakeSceneRoom(const platform::GameObject& copy) {
  // Once the size of a copy is known: the scene's registry gets room for a full list and a full
  // set aside, so a new peak of copies (fireballs at a higher fire rate) finds it there.
  const std::size_t copies = std::size_t(maxCount) + readyTarget_;
  if (copies <= roomForCopies_) return;
  scene().ReserveSlots((copies - roomForCopies_) * platform::Scene::CountSlots(copy));
  roomForCopies_ = copies;
}

void Pool::Adopt(platform::GameObject& copy) {
  const std::size_t index = pooledObjectList.size();
  pooledObjectList.push_back(copy.handle());
  copy.SetWatcher(this, std::uint32_t(index));
  SetFree(index, !copy.activeSelf());
}

void Pool::RemoveObject(std::int32_t keep) {
  if (std::int64_t(pooledObjectList.size()) <= keep) return;
  std::int64_t surplus = std::int64_t(pooledObjectList.size()) - keep;
  // One pass from the front: free copies go until the surplus is used up, the rest close up in
  // order. Destroying is deferred, so nothing changes the list during the pass.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pooledObjectList.size(); ++i) {
    platform::ObjectHandle h = pooledObjectList[i];
    platform::GameObject* o = h.get();
    if (surplus > 0 && o && !o->activeSelf()) {
      o->SetWatcher(nullptr);
      scene().Destroy(*o);
      --surplus;
      continue;
    }
    pooledObjectList[kept++] = h;
  }
  pooledObjectList.resize(kept);
  Reindex();
}

void Pool::OnActiveSelfChanged(platform::GameObject& copy) {
  const std::size_t i = copy.watchKey();
  if (i < pooledObjectList.size()) SetFree(i, !copy.activeSelf());
}

void Pool::OnObjectDestroyed(platform::GameObject& copy) {
  const std::size_t i = copy.watchKey();
  if (i < pooledObjectList.size()) SetFree(i, false);
  ++goneCopies_;
}

void Pool::SetFree(std::size_t index, bool free) {
  const std::size_t word = index / 64;
  if (word >= freeBits_.size()) freeBits_.resize(word + 1, 0);
  if (word / 64 >= freeWords_.size()) freeWords_.resize(word / 64 + 1, 0);
  const std::uint64_t bit = std::uint64_t(1) << (index % 64);
  if (free) freeBits_[word] |= bit;
  else freeBits_[word] &= ~bit;
  const std::uint64_t summary = std::uint64_t(1) << (word % 64);
  if (freeBits_[word] != 0) freeWords_[word / 64] |= summary;
  else freeWords_[word / 64] &= ~summary;
}

std::int64_t Pool::FirstFree() const {
  // At most 16 summary words for the largest pool (65535 copies).
  for (std::size_t s = 0; s < freeWords_.size(); ++s) {
    if (freeWords_[s] == 0) continue;
    const std::size_t word = s * 64 + std::size_t(std::countr_zero(freeWords_[s]));
    return std::int64_t(word * 64 + std::size_t(std::countr_zero(freeBits_[word])));
  }
  return -1;
}

void Pool::Reindex() {
  std::fill(freeBits_.begin(), freeBits_.end(), 0);
  std::fill(freeWords_.begin(), freeWords_.end(), 0);
  goneCopies_ = 0;
  for (std::size_t i = 0; i < pooledObjectList.size(); ++i) {
    platform::GameObject* o = pooledObjectList[i].get();
    if (!o) {
      ++goneCopies_;  // still to be dropped by the next hand-out
      continue;
    }
    o->SetWatcher(this, std::uint32_t(i));
    if (!o->activeSelf()) SetFree(i, true);
  }
}

void Pool::Interval(std::uint8_t value) {
  if (value == interval) return;
  interval = value;
  StopAllRoutines();
  if (interval != 0) StartRoutine(TrimLoop());
  if (readyTarget_ != 0) StartRoutine(ReadyLoop());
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
  MakeRoom();  // at its first enabling (at load for most pools) rather than at a first hand-out
  if (interval != 0) StartRoutine(TrimLoop());
  if (readyTarget_ != 0) StartRoutine(ReadyLoop());
}

void Pool::OnSceneStart() { trimWait_ = std::make_unique<platform::WaitForSeconds>(float(interval)); }

void Pool::OnDisabled() {
  StopAllRoutines();
  for (std::size_t i = 0; i < pooledObjectList.size(); ++i)
    if (platform::GameObject* o = pooledObjectList[i].get(); o && o->activeSelf()) o->SetActive(false);
}

void Pool::OnDestroyed() {
  for (auto& h : ready_)
    if (platform::GameObject* o = h.get()) scene().Destroy(*o);
  ready_.clear();
  readyTarget_ = 0;
  for (auto& h : pooledObjectList)
    if (platform::GameObject* o = h.get()) {
      o->SetWatcher(nullptr);
      scene().Destroy(*o);
    }
  pooledObjectList.clear();
  Reindex();
}
