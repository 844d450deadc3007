// UpdateScheduler: the registry through which components get their per-frame call. Each world
// has its own (World::scheduler()), made at its first use there and gone with the world, so two
// worlds never share a registration.
//
// Three phases (update, physics, after-update), each with two chains: the pre chain for orders
// below 0 and the post chain for orders 0 and above. Two hook components on the hidden object
// "OrderedUpdate" carry the chains into the frame loop. Within a chain lower orders run first;
// within one order the most recently registered callback runs first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene.h"
#include "platform/world.h"

// A parameterless callback bound to a method of an object. Two callbacks are equal when they
// name the same method of the same object. Holds two pointers; never allocates.
class UpdateCallback {
 public:
  UpdateCallback() = default;
  UpdateCallback(std::nullptr_t) {}

  // UpdateCallback::Of<&Player::FrameUpdate>(this)
  template <auto Method, class T>
  static UpdateCallback Of(T* object) {
    UpdateCallback c;
    c.object_ = object;
    c.invoke_ = &Invoke<Method, T>;
    return c;
  }

  void operator()() const { invoke_(object_); }
  bool empty() const { return invoke_ == nullptr; }
  explicit operator bool() const { return invoke_ != nullptr; }
  bool operator==(const UpdateCallback& o) const { return object_ == o.object_ && invoke_ == o.invoke_; }

 private:
  template <auto Method, class T>
  static void Invoke(void* object) {
    (static_cast<T*>(object)->*Method)();
  }
  void* object_ = nullptr;
  void (*invoke_)(void*) = nullptr;
};

// One node per distinct order present in a chain.
struct OrderNode {
  std::int32_t order = 0;
  std::vector<UpdateCallback> callbacks;  // registration order; may hold duplicates
  OrderNode* next = nullptr;              // the node with the next higher order
};

class UpdateScheduler;
struct UpdateSchedulerState;

// The two hook components share one shape: three slots, each empty or holding the dispatcher
// of one chain.
class OrderedUpdateHook : public platform::Component, public platform::FrameHook {
 public:
  UpdateCallback OnUpdate;
  UpdateCallback OnPhysicsUpdate;
  UpdateCallback OnAfterUpdate;

  void OnFrameUpdate() override {
    if (OnUpdate) OnUpdate();
  }
  void OnFramePhysicsUpdate() override {
    if (OnPhysicsUpdate) OnPhysicsUpdate();
  }
  void OnFrameAfterUpdate() override {
    if (OnAfterUpdate) OnAfterUpdate();
  }

 protected:
  explicit OrderedUpdateHook(int priority) : priority_(priority) {}
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  friend struct UpdateSchedulerState;
  int priority_;
  UpdateSchedulerState* scheduler_ = nullptr;  // the scheduler that made it, which outlives it
};

// Runs the pre chains, before the per-frame work of other components.
class OrderedUpdatePreCallback : public OrderedUpdateHook {
 public:
  OrderedUpdatePreCallback() : OrderedUpdateHook(-1) {}
};

// Runs the post chains, after the per-frame work of other components.
class OrderedUpdatePostCallback : public OrderedUpdateHook {
 public:
  OrderedUpdatePostCallback() : OrderedUpdateHook(1) {}
};

class UpdateScheduler {
 public:
  static constexpr int NodePoolCapacity = 8;

  ~UpdateScheduler();
  UpdateScheduler(const UpdateScheduler&) = delete;
  UpdateScheduler& operator=(const UpdateScheduler&) = delete;

  void AddUpdate(UpdateCallback c) { AddOrderedUpdate(c, 0); }
  void RemoveUpdate(UpdateCallback c) { RemoveOrderedUpdate(c, 0); }
  void AddPreUpdate(UpdateCallback c) { AddOrderedUpdate(c, -2000); }
  void RemovePreUpdate(UpdateCallback c) { RemoveOrderedUpdate(c, -2000); }
  void AddPhysicsUpdate(UpdateCallback c) { AddOrderedPhysicsUpdate(c, 0); }
  void RemovePhysicsUpdate(UpdateCallback c) { RemoveOrderedPhysicsUpdate(c, 0); }
  void AddAfterUpdate(UpdateCallback c) { AddOrderedAfterUpdate(c, 0); }
  void RemoveAfterUpdate(UpdateCallback c) { RemoveOrderedAfterUpdate(c, 0); }

  // Room for n more frame updates at the default order (AddUpdate) than are registered now, kept
  // while the scheduler lives: a crowd that registers later (fireballs) grows no list in a frame.
  void ReserveUpdates(std::size_t n);

  void AddOrderedUpdate(UpdateCallback c, std::int32_t order);
  void RemoveOrderedUpdate(UpdateCallback c, std::int32_t order);
  void AddOrderedPhysicsUpdate(UpdateCallback c, std::int32_t order);
  void RemoveOrderedPhysicsUpdate(UpdateCallback c, std::int32_t order);
  void AddOrderedAfterUpdate(UpdateCallback c, std::int32_t order);
  void RemoveOrderedAfterUpdate(UpdateCallback c, std::int32_t order);

  // Its state, read only: the spare nodes it holds and its two hook components.
  int nodePoolCount();
  OrderedUpdatePreCallback* preHook();
  OrderedUpdatePostCallback* postHook();

 private:
  friend class platform::World;
  // Only the world makes its scheduler, at the first call of World::scheduler(); `scene` is the
  // world's, where the hidden object goes (null once the world has begun to end).
  explicit UpdateScheduler(platform::Scene* scene);
  std::unique_ptr<UpdateSchedulerState> state_;
};
