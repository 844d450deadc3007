// Objects, components, generation-checked handles, templates and the scene that owns them.
//
// Life of a component (the notifications a component may answer):
//   OnCreated     once, the first time its object is active in the hierarchy (or at load)
//   OnEnabled     each time it becomes enabled on an object active in the hierarchy
//   OnSceneStart  once, at the beginning of the frame after its first enabling (at load: wave 3)
//   OnDisabled    each time it stops being enabled or its object stops being active
//   OnDestroyed   once, at the end of the frame in which its object was destroyed
//   OnContact     another collider entered one of its object's triggers (see physics.h)
// Loading runs three waves over every component of every object active in the hierarchy:
// all OnCreated, then OnEnabled for the enabled ones, then OnSceneStart for the same.
// Activating an object during play runs, parents before children in child order, for each
// component: OnCreated if it never ran, then OnEnabled; OnSceneStart follows at the next frame.
// Deactivating disables every enabled component below and stops the routines they started.
// Destroying is deferred to the end of the frame; afterwards every handle to the object or one
// of its components reports that it no longer exists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>
#include "platform/memory_resource.h"

#include "platform/invariant.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "platform/transform.h"

namespace platform {

class Collider;
class Component;
class GameObject;
class Scene;
class World;

// A reference that can tell whether its target still exists (Box2D-style id with a generation).
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target);  // NOLINT: a handle is made from a live target
  T* get() const;
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const {
    return scene_ == o.scene_ && slot_ == o.slot_ && generation_ == o.generation_;
  }
  void reset() { *this = Handle(); }

 private:
  template <class U>
  friend class Handle;
  Scene* scene_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

using ObjectHandle = Handle<GameObject>;

// Frees a component made by AddComponent: destroyed, its block back to the scene's store.
struct ComponentDeleter {
  void operator()(Component* c) const noexcept;
};
using ComponentPtr = std::unique_ptr<Component, ComponentDeleter>;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  World& world() const;
  Scene& scene() const;

  bool enabled() const { return enabled_; }
  // Switches the component's own flag; notifies OnEnabled / OnDisabled when it takes effect.
  void SetEnabled(bool on);
  // Enabled and on an object active in the hierarchy.
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;

  // Starts a routine owned by this component; it runs at once up to its first wait.
  void StartRoutine(Routine routine);
  // Stops every routine this component started.
  void StopAllRoutines();

 protected:
  // The component is on its object, before the caller of AddComponent sees it and before any
  // notification: a component that recycles storage through a world service takes it here.
  virtual void OnAttached() {}
  virtual void OnCreated() {}
  virtual void OnEnabled() {}
  virtual void OnSceneStart() {}
  virtual void OnDisabled() {}
  virtual void OnDestroyed() {}

 public:
  // Another collider entered a trigger of this object, or this trigger entered another collider.
  // A component without its own OnContact is marked at the first call, and physics calls it no more.
  virtual void OnContact(Collider& /*other*/) { ignoresContacts_ = true; }
  bool ignoresContacts() const { return ignoresContacts_; }

 private:
  friend class Scene;
  friend class GameObject;
  friend struct ComponentDeleter;
  template <class U>
  friend class Handle;
  GameObject* owner_ = nullptr;
  // The block that holds the whole component (its first byte, which need not be this base's).
  void* block_ = nullptr;
  std::uint32_t blockBytes_ = 0;
  std::uint32_t blockAlign_ = 0;
  std::uint32_t slot_ = 0;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool notifiedEnabled_ = false;  // OnEnabled ran and OnDisabled has not yet followed
  bool destroyed_ = false;
  bool ignoresContacts_ = false;
};

// Told when an object's own active flag changes (at once, before any notification) and when the
// object is destroyed. An object has at most one (the pool that made it).
class ObjectWatcher {
 public:
  virtual void OnActiveSelfChanged(GameObject& object) = 0;
  virtual void OnObjectDestroyed(GameObject& object) = 0;

 protected:
  ~ObjectWatcher() = default;
};

class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  World& world() const;
  ObjectHandle handle() { return ObjectHandle(this); }
  // Marked objects survive scene changes.
  void MarkPersistent() { persistent_ = true; }
  bool persistent() const { return persistent_; }
  bool destroyPending() const { return destroyPending_; }
  // The watcher and a number of its own (a pool's index of the copy); nullptr: none.
  void SetWatcher(ObjectWatcher* watcher, std::uint32_t key = 0) {
    watcher_ = watcher;
    watchKey_ = key;
  }
  ObjectWatcher* watcher() const { return watcher_; }
  std::uint32_t watchKey() const { return watchKey_; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  // The first component of type T, or nullptr.
  template <class T>
  T* GetComponent() const;
  // All components of type T, in the order they were added.
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren() const;
  const pmr::vector<ComponentPtr>& components() const { return components_; }

 private:
  friend class Scene;
  friend class Transform;
  template <class U>
  friend class Handle;
  GameObject(Scene& scene, std::string name);
  void AttachComponent(ComponentPtr c);

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  Transform transform_;
  pmr::vector<ComponentPtr> components_;  // storage from the scene's block store
  std::uint32_t slot_ = 0;
  ObjectWatcher* watcher_ = nullptr;
  std::uint32_t watchKey_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  // What this object's components were last told: active in the hierarchy or not. It trails
  // activeInHierarchy_ only while a notification walk is under way.
  bool notifiedActive_ = false;
  bool persistent_ = false;
  bool destroyPending_ = false;
};

// A blueprint of an object tree: a function that builds the tree, and the template's own
// position and rotation. Every copy is a new, independent tree.
struct Template {
  std::string name;
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  // Builds the tree's root (with its children and components) in the given scene.
  std::function<GameObject&(Scene&)> build;
};

class Camera;

class Scene {
 public:
  explicit Scene(World& world);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  World& world() const { return *world_; }

  // A new object at the scene root (or under parent), active, with no notifications until it
  // has components and the scene is loaded.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  // Builds a copy of the template at its own position and rotation, then notifies it.
  GameObject& Instantiate(const Template& t);
  // The same, but the copy's root is made inactive and nothing is notified: its components hear
  // of it (created, then enabled) when it is first activated, as a new copy would at once.
  GameObject& InstantiateInactive(const Template& t);
  // Deferred to the end of the frame (FlushDestroys).
  void Destroy(GameObject& object);

  // Runs the three load waves over the objects active in the hierarchy.
  void Load();
  bool loaded() const { return loaded_; }
  // True while the scene destroys everything at its end: nothing new may be made then.
  bool tearingDown() const { return tearingDown_; }
  // Destroys every object not marked persistent (a scene change); the next Load starts anew.
  void Unload();

  GameObject* FindWithTag(std::string_view tag) const;
  // Every active object with the tag, in scene order. The list is the scene's own, reused: it
  // holds until the next call.
  const std::vector<GameObject*>& FindAllWithTag(std::string_view tag) const;
  GameObject* Find(std::string_view name) const;
  // Every component of type T on objects active in the hierarchy, in scene order.
  template <class T>
  std::vector<T*> FindComponents() const;
  Camera* mainCamera() const;
  void SetMainCamera(Camera* camera);

  // Frame step 1: scene start for components enabled since the previous frame.
  void RunPendingStarts();
  // Frame step 9: carries out the deferred destroys.
  void FlushDestroys();
  // Objects at the scene root, in creation order.
  const std::vector<GameObject*>& roots() const { return roots_; }
  // Walks every object in scene order (roots in creation order, then children, depth first).
  void ForEachObject(const std::function<void(GameObject&)>& f) const;
  // The same walk over the objects active in the hierarchy only: an inactive object's subtree
  // (a pool's spare copies) is passed over whole.
  void ForEachActiveObject(const std::function<void(GameObject&)>& f) const;

  // Where objects, components and the lists inside objects take their storage. Freed blocks
  // are kept by size for the next object, so rebuilding what was destroyed allocates nothing.
  pmr::memory_resource& store() { return store_; }

  // Makes room for n more objects and components than exist now, so that making them allocates
  // no registry entries (their own storage comes from the store).
  void ReserveSlots(std::size_t n);
  // Objects and components in the tree under (and including) root.
  static std::size_t CountSlots(const GameObject& root);

  // Registry used by handles (inline: every handle's read comes here).
  void* Lookup(std::uint32_t slot, std::uint32_t generation) const {
    // A gone target is a handle's normal answer; a slot or generation this scene never gave out is not.
    BLAZE_ASSERT(slot < slots_.size() && generation <= slots_[slot].generation, "is the handle from this scene?");
    if (slot >= slots_.size() || slots_[slot].generation != generation) return nullptr;
    return slots_[slot].target;
  }
  std::uint32_t GenerationOf(std::uint32_t slot) const { return slots_[slot].generation; }

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  struct Slot {
    void* target = nullptr;
    std::uint32_t generation = 1;
  };
  std::uint32_t AllocateSlot(void* target);
  void ReserveForSlots(std::size_t n);
  void FreeSlot(std::uint32_t slot);
  void OnParentChanged(GameObject& object);
  void RefreshActive(GameObject& object, bool parentActive);
  void NotifyActive(GameObject& object);
  void ActivateComponent(Component& c);
  void DeactivateComponent(Component& c);
  void QueueStart(Component& c);
  void DestroyNow(GameObject& object);
  void ComponentAdded(Component& c);
  GameObject& Build(const Template& t, bool active);

  // First: every object and component is given back to it before it goes.
  pmr::unsynchronized_pool_resource store_;
  World* world_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<GameObject*> roots_;
  std::vector<Handle<Component>> pendingStarts_;
  std::vector<ObjectHandle> pendingDestroys_;
  Handle<Camera> mainCamera_;
  mutable std::vector<GameObject*> found_;  // FindAllWithTag's answer
  bool building_ = false;                   // while a template builds: notifications wait until it is placed
  bool loaded_ = false;
  bool tearingDown_ = false;
};

// ---- the accessors read in every frame, inline ------------------------------------------

inline Transform& Component::transform() const { return owner_->transform(); }
inline Scene& Component::scene() const { return owner_->scene(); }
inline World& GameObject::world() const { return scene_->world(); }
inline World& Component::world() const { return owner_->scene().world(); }
inline bool Component::isActiveAndEnabled() const { return enabled_ && !destroyed_ && owner_->activeInHierarchy(); }

// ---- templates ---------------------------------------------------------------------------

template <class T>
Handle<T>::Handle(T* target) {
  if (!target) return;
  if constexpr (std::is_same_v<T, GameObject>) {
    scene_ = &target->scene();
    slot_ = target->slot_;
  } else {
    const Component* c = target;
    scene_ = &c->scene();
    slot_ = c->slot_;
  }
  generation_ = scene_->GenerationOf(slot_);
}

template <class T>
T* Handle<T>::get() const {
  if (!scene_) return nullptr;
  void* p = scene_->Lookup(slot_, generation_);
  if (!p) return nullptr;
  if constexpr (std::is_same_v<T, GameObject>) {
    return static_cast<GameObject*>(p);
  } else {
    return static_cast<T*>(static_cast<Component*>(p));
  }
}

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
  pmr::memory_resource& store = scene_->store();
  void* block = store.allocate(sizeof(T), alignof(T));
  T* made;
  try {
    made = new (block) T(std::forward<Args>(args)...);
  } catch (...) {
    store.deallocate(block, sizeof(T), alignof(T));
    throw;
  }
  Component* base = made;
  base->block_ = block;
  base->blockBytes_ = sizeof(T);
  base->blockAlign_ = alignof(T);
  AttachComponent(ComponentPtr(base));
  return *made;
}

// A component as T, or nullptr. A final class is the component's own type or not at all, which
// one comparison of types answers: a search of the class tree (dynamic_cast) costs far more, in
// lookups made every frame.
template <class T>
T* ComponentCast(Component* c) {
  if constexpr (std::is_final_v<T>) {
    // By address: the components live in one program, which holds one type_info per type
    // (comparing the objects compares their names when the addresses differ).
    return &typeid(*c) == &typeid(T) ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_)
    if (c->destroyed_ == false)
      if (auto* t = ComponentCast<T>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren() const {
  if (auto* t = GetComponent<T>()) return t;
  for (Transform* child : transform_.children())
    if (auto* t = child->gameObject().GetComponentInChildren<T>()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Scene::FindComponents() const {
  std::vector<T*> out;
  ForEachActiveObject([&](GameObject& o) {
    for (const auto& c : o.components())
      if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
  });
  return out;
}

}  // namespace platform
