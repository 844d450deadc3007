#include "platform/scene.h"

#include <algorithm>
#include <stdexcept>

#include "platform/camera.h"
#include "platform/invariant.h"
#include "platform/world.h"

namespace platform {

// ---- Component -------------------------------------------------------------------------------

void Component::SetEnabled(bool on) {
  if (enabled_ == on || destroyed_) return;
  enabled_ = on;
  Scene& s = scene();
  if (!s.loaded_ || s.building_ || !owner_->activeInHierarchy()) return;
  if (on) {
    s.ActivateComponent(*this);
  } else if (notifiedEnabled_) {
    notifiedEnabled_ = false;
    OnDisabled();
  }
}

void Component::StartRoutine(Routine routine) {
  // Like every routine owner, an inactive object runs none.
  if (destroyed_ || !owner_->activeInHierarchy()) return;
  world().routines().Start(this, std::move(routine));
}

void Component::StopAllRoutines() { world().routines().StopOwnedBy(this); }

void ComponentDeleter::operator()(Component* c) const noexcept {
  if (!c->block_) {
    delete c;
    return;
  }
  pmr::memory_resource& store = c->owner_->scene().store();
  void* block = c->block_;
  const std::size_t bytes = c->blockBytes_, align = c->blockAlign_;
  c->~Component();
  store.deallocate(block, bytes, align);
}

// ---- GameObject ------------------------------------------------------------------------------

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this, scene.store()), components_(&scene.store()) {
  slot_ = scene.AllocateSlot(this);
}

GameObject::~GameObject() = default;

void GameObject::AttachComponent(ComponentPtr c) {
  c->owner_ = this;
  c->slot_ = scene_->AllocateSlot(c.get());
  Component& ref = *c;
  components_.push_back(std::move(c));
  ref.OnAttached();
  scene_->ComponentAdded(ref);
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on || destroyPending_) return;
  activeSelf_ = on;
  if (watcher_) watcher_->OnActiveSelfChanged(*this);
  const Transform* p = transform_.parent();
  scene_->RefreshActive(*this, p ? p->gameObject().activeInHierarchy() : true);
}

// ---- Scene -----------------------------------------------------------------------------------

namespace {
// Blocks up to this size are kept by size for reuse; larger ones go back to the heap at once.
constexpr std::size_t kLargestKeptBlock = std::size_t(1) << 16;
}  // namespace

Scene::Scene(World& world) : store_(pmr::pool_options{0, kLargestKeptBlock}), world_(&world) { ReserveForSlots(1024); }

void Scene::ReserveForSlots(std::size_t n) {
  // Each list below holds at most one entry per slot, so with room for every slot the frames that
  // free slots, queue starts or defer destroys never allocate.
  slots_.reserve(n);
  freeSlots_.reserve(n);
  pendingStarts_.reserve(n);
  pendingDestroys_.reserve(n);
}

void Scene::ReserveSlots(std::size_t n) {
  const std::size_t needed = slots_.size() - freeSlots_.size() + n;
  if (needed > slots_.capacity()) ReserveForSlots(std::max(needed, 2 * slots_.capacity()));
}

std::size_t Scene::CountSlots(const GameObject& root) {
  std::size_t n = 1 + root.components_.size();
  for (const Transform* c : root.transform_.children_) n += CountSlots(c->gameObject());
  return n;
}

Scene::~Scene() {
  loaded_ = false;
  tearingDown_ = true;
  while (!roots_.empty()) DestroyNow(*roots_.back());
}

std::uint32_t Scene::AllocateSlot(void* target) {
  if (!freeSlots_.empty()) {
    const std::uint32_t s = freeSlots_.back();
    freeSlots_.pop_back();
    slots_[s].target = target;
    return s;
  }
  if (slots_.size() == slots_.capacity()) ReserveForSlots(slots_.capacity() * 2);
  slots_.push_back(Slot{target, 1});
  return std::uint32_t(slots_.size() - 1);
}

void Scene::FreeSlot(std::uint32_t slot) {
  slots_[slot].target = nullptr;
  ++slots_[slot].generation;  // every handle to the old target is now stale
  freeSlots_.push_back(slot);
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
  void* block = store_.allocate(sizeof(GameObject), alignof(GameObject));
  GameObject* o;
  try {
    o = new (block) GameObject(*this, std::move(name));
  } catch (...) {
    store_.deallocate(block, sizeof(GameObject), alignof(GameObject));
    throw;
  }
  roots_.push_back(o);
  if (parent) o->transform().SetParent(parent, false);
  return *o;
}

GameObject& Scene::Instantiate(const Template& t) { return Build(t, true); }

GameObject& Scene::InstantiateInactive(const Template& t) { return Build(t, false); }

GameObject& Scene::Build(const Template& t, bool active) {
  // A copy made inside another template's build would never be notified: only the outer
  // root's tree is, once it is placed.
  if (building_) throw std::logic_error("a template's build cannot instantiate another template");
  GameObject* root = nullptr;
  {
    struct Building {
      bool& flag;
      explicit Building(bool& f) : flag(f) { flag = true; }
      ~Building() { flag = false; }
    } building(building_);
    root = &t.build(*this);
    root->transform().SetParent(nullptr, false);
    root->transform().SetLocalPosition(t.position);
    root->transform().SetLocalRotation(t.rotation);
    // While building, only the flags change: nothing below has been told anything yet.
    if (!active) root->SetActive(false);
  }
  // Notify the whole new tree now that it is placed.
  if (loaded_ && root->activeInHierarchy()) NotifyActive(*root);
  return *root;
}

void Scene::Destroy(GameObject& object) {
  if (object.destroyPending_) return;
  object.destroyPending_ = true;
  pendingDestroys_.push_back(object.handle());
}

void Scene::FlushDestroys() {
  for (std::size_t i = 0; i < pendingDestroys_.size(); ++i)
    if (GameObject* o = pendingDestroys_[i].get()) DestroyNow(*o);
  pendingDestroys_.clear();
}

void Scene::DestroyNow(GameObject& o) {
  while (!o.transform_.children_.empty()) DestroyNow(o.transform_.children_.back()->gameObject());
  // By index: a notification may add a component to this object and move the list.
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    if (c->destroyed_) continue;
    if (c->notifiedEnabled_) {
      c->notifiedEnabled_ = false;
      c->OnDisabled();
    }
    world_->routines().StopOwnedBy(c);
    if (c->created_) c->OnDestroyed();
    c->destroyed_ = true;
    // Again: a routine started from OnDestroyed must not outlive the component.
    world_->routines().StopOwnedBy(c);
    FreeSlot(c->slot_);
  }
  if (mainCamera_.get() && &mainCamera_->gameObject() == &o) mainCamera_.reset();
  if (o.transform_.parent_) {
    o.transform_.DetachFromParent();
  } else {
    // From the back: the roots that go are most often the newest (copies let go after warming).
    if (auto it = std::find(roots_.rbegin(), roots_.rend(), &o); it != roots_.rend())
      roots_.erase(std::next(it).base());
  }
  FreeSlot(o.slot_);
  // Last, when every handle to the object already reports it gone.
  if (ObjectWatcher* w = o.watcher_) {
    o.watcher_ = nullptr;
    w->OnObjectDestroyed(o);
  }
  // Components first, while their object is whole; then the object's own block.
  o.components_.clear();
  o.~GameObject();
  store_.deallocate(&o, sizeof(GameObject), alignof(GameObject));
}

void Scene::OnParentChanged(GameObject& o) {
  const bool isRoot = o.transform_.parent_ == nullptr;
  auto it = std::find(roots_.begin(), roots_.end(), &o);
  if (isRoot && it == roots_.end()) roots_.push_back(&o);
  if (!isRoot && it != roots_.end()) roots_.erase(it);
  const Transform* p = o.transform_.parent_;
  RefreshActive(o, p ? p->gameObject().activeInHierarchy() : true);
}

void Scene::RefreshActive(GameObject& o, bool parentActive) {
  const bool now = parentActive && o.activeSelf_;
  // The flags may already be right while the notifications are not: an object switched off from
  // inside the walk that switches off its parent (a pool freeing its copies) still has to hear it.
  if (now == o.activeInHierarchy_ && now == o.notifiedActive_) return;
  // Flags first, for the whole subtree, so that every notification sees the final state.
  struct Flags {
    static void Set(GameObject& g, bool v) {
      g.activeInHierarchy_ = v;
      for (Transform* c : g.transform_.children_)
        if (c->gameObject().activeSelf_) Set(c->gameObject(), v);
    }
  };
  Flags::Set(o, now);
  if (!loaded_ || building_) return;
  NotifyActive(o);
}

void Scene::NotifyActive(GameObject& g) {
  // Parents before children, in child order. Each object is told only where its state differs
  // from what it was told last, so a walk started by a notification and the walk it interrupts
  // never tell one object twice.
  const bool v = g.activeInHierarchy_;
  if (g.notifiedActive_ != v) {
    g.notifiedActive_ = v;
    for (std::size_t i = 0; i < g.components_.size(); ++i) {
      if (g.activeInHierarchy_ != v) return;  // changed again by a notification, which told the rest
      Component& c = *g.components_[i];
      if (v) ActivateComponent(c);
      else DeactivateComponent(c);
    }
  }
  for (std::size_t i = 0; i < g.transform_.children_.size(); ++i) {
    GameObject& child = g.transform_.children_[i]->gameObject();
    if (child.activeInHierarchy_ || child.notifiedActive_) NotifyActive(child);
  }
}

void Scene::ActivateComponent(Component& c) {
  if (c.destroyed_ || !c.owner_->activeInHierarchy_) return;
  c.owner_->notifiedActive_ = true;  // a component added to an active object tells it too
  if (!c.created_) {
    c.created_ = true;
    c.OnCreated();
  }
  if (c.enabled_ && !c.notifiedEnabled_ && c.owner_->activeInHierarchy_) {
    c.notifiedEnabled_ = true;
    c.OnEnabled();
    QueueStart(c);
  }
}

void Scene::DeactivateComponent(Component& c) {
  if (c.destroyed_) return;
  if (c.notifiedEnabled_) {
    c.notifiedEnabled_ = false;
    c.OnDisabled();
  }
  world_->routines().StopOwnedBy(&c);
}

void Scene::QueueStart(Component& c) {
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  pendingStarts_.push_back(Handle<Component>(&c));
}

void Scene::ComponentAdded(Component& c) {
  if (loaded_ && !building_ && c.owner_->activeInHierarchy_) ActivateComponent(c);
}

void Scene::RunPendingStarts() {
  for (std::size_t i = 0; i < pendingStarts_.size(); ++i) {
    Component* c = pendingStarts_[i].get();
    if (!c) continue;
    c->startQueued_ = false;
    if (c->started_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    c->OnSceneStart();
  }
  pendingStarts_.clear();
}

void Scene::Load() {
  if (loaded_) return;
  loaded_ = true;
  std::vector<ObjectHandle> objects;
  ForEachObject([&](GameObject& o) {
    if (!o.activeInHierarchy_) return;
    o.notifiedActive_ = true;
    objects.push_back(o.handle());
  });
  std::vector<Handle<Component>> comps;
  for (auto& h : objects)
    if (GameObject* o = h.get())
      for (auto& c : o->components_) comps.push_back(Handle<Component>(c.get()));
  for (auto& h : comps)  // wave 1: created
    if (Component* c = h.get(); c && !c->created_ && c->owner_->activeInHierarchy_) {
      c->created_ = true;
      c->OnCreated();
    }
  for (auto& h : comps)  // wave 2: enabled
    if (Component* c = h.get(); c && c->enabled_ && !c->notifiedEnabled_ && c->owner_->activeInHierarchy_) {
      c->notifiedEnabled_ = true;
      c->OnEnabled();
    }
  for (auto& h : comps)  // wave 3: scene start
    if (Component* c = h.get(); c && c->notifiedEnabled_ && !c->started_) {
      c->started_ = true;
      c->OnSceneStart();
    }
}

void Scene::Unload() {
  for (std::size_t i = roots_.size(); i-- > 0;)
    if (i < roots_.size() && !roots_[i]->persistent_) DestroyNow(*roots_[i]);
  // What stays (persistent objects) must not keep flags that point at the cleared queues: a
  // queued start would never be queued again, and a requested destroy would never happen.
  for (const Handle<Component>& h : pendingStarts_)
    if (Component* c = h.get()) c->startQueued_ = false;
  pendingStarts_.clear();
  FlushDestroys();
  loaded_ = false;
}

namespace {
void Walk(GameObject& o, const std::function<void(GameObject&)>& f) {
  f(o);
  const auto& kids = o.transform().children();
  for (std::size_t i = 0; i < kids.size(); ++i) Walk(kids[i]->gameObject(), f);
}
// An object inactive in the hierarchy has no descendant that is active.
void WalkActive(GameObject& o, const std::function<void(GameObject&)>& f) {
  if (!o.activeInHierarchy()) return;
  f(o);
  const auto& kids = o.transform().children();
  for (std::size_t i = 0; i < kids.size(); ++i) WalkActive(kids[i]->gameObject(), f);
}
GameObject* FindTag(GameObject& o, std::string_view tag) {
  if (!o.activeInHierarchy()) return nullptr;
  if (o.CompareTag(tag) && !o.destroyPending()) return &o;
  for (Transform* c : o.transform().children())
    if (GameObject* g = FindTag(c->gameObject(), tag)) return g;
  return nullptr;
}
}  // namespace

void Scene::ForEachObject(const std::function<void(GameObject&)>& f) const {
  for (std::size_t i = 0; i < roots_.size(); ++i) Walk(*roots_[i], f);
}

void Scene::ForEachActiveObject(const std::function<void(GameObject&)>& f) const {
  for (std::size_t i = 0; i < roots_.size(); ++i) WalkActive(*roots_[i], f);
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  for (GameObject* r : roots_)
    if (GameObject* g = FindTag(*r, tag)) return g;
  return nullptr;
}

const std::vector<GameObject*>& Scene::FindAllWithTag(std::string_view tag) const {
  found_.clear();
  ForEachActiveObject([&](GameObject& o) {
    if (o.CompareTag(tag) && !o.destroyPending()) found_.push_back(&o);
  });
  return found_;
}

GameObject* Scene::Find(std::string_view name) const {
  GameObject* found = nullptr;
  ForEachObject([&](GameObject& o) {
    if (!found && o.name() == name) found = &o;
  });
  return found;
}

Camera* Scene::mainCamera() const { return mainCamera_.get(); }

void Scene::SetMainCamera(Camera* camera) { mainCamera_ = Handle<Camera>(camera); }

}  // namespace platform
