#include "platform/update_scheduler.h"

#include <algorithm>

namespace {

enum Phase { kUpdate = 0, kPhysics = 1, kAfter = 2 };

struct Chain {
  UpdateSchedulerState* state = nullptr;
  OrderNode* head = nullptr;
  void Dispatch();
};

}  // namespace

// One world's scheduler state, made with its scheduler.
struct UpdateSchedulerState {
  explicit UpdateSchedulerState(platform::Scene* s) : scene(s) {
    for (Chain* c : {&preUpdateHead, &postUpdateHead, &prePhysicsHead, &postPhysicsHead, &preAfterHead, &postAfterHead})
      c->state = this;
  }
  // The hooks clear their handles here when they are destroyed.
  void Own(OrderedUpdateHook& hook) { hook.scheduler_ = this; }
  platform::Scene* scene;  // where the hidden object goes; null: nowhere
  // Pre chains hold the orders below 0, post chains the rest.
  Chain preUpdateHead, postUpdateHead, prePhysicsHead, postPhysicsHead, preAfterHead, postAfterHead;
  OrderNode* nodePool[UpdateScheduler::NodePoolCapacity] = {};
  int nodePoolCount = 0;
  platform::Handle<OrderedUpdatePreCallback> preHook;
  platform::Handle<OrderedUpdatePostCallback> postHook;
  // The node whose list a dispatch is walking, so that recycling it mid-walk stays safe.
  OrderNode* walking = nullptr;
  bool walkingRecycled = false;
  bool walkingDeleteLater = false;
  std::size_t updateRoom = 0;  // callbacks the default-order update node has room for
};

namespace {

using State = UpdateSchedulerState;

Chain& ChainOf(State& s, int phase, int post) {
  Chain* const chains[3][2] = {{&s.preUpdateHead, &s.postUpdateHead},
                               {&s.prePhysicsHead, &s.postPhysicsHead},
                               {&s.preAfterHead, &s.postAfterHead}};
  return *chains[phase][post];
}

UpdateCallback& HookSlot(OrderedUpdateHook& hook, int phase) {
  return phase == kUpdate ? hook.OnUpdate : phase == kPhysics ? hook.OnPhysicsUpdate : hook.OnAfterUpdate;
}

OrderedUpdateHook* HookOf(State& s, int pre) {
  return pre ? static_cast<OrderedUpdateHook*>(s.postHook.get()) : static_cast<OrderedUpdateHook*>(s.preHook.get());
}

void InstallDispatchers(State& s) {
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < 2; ++k)
      if (OrderedUpdateHook* h = HookOf(s, k))
        HookSlot(*h, p) =
            ChainOf(s, p, k).head ? UpdateCallback::Of<&Chain::Dispatch>(&ChainOf(s, p, k)) : UpdateCallback();
}

// The hidden "OrderedUpdate" object with its two hooks, made at the scheduler's first use (not
// while the scene is torn down). Made again, with the chains kept, if something destroyed it.
State& Use(State& s) {
  if (!s.preHook || !s.postHook) {
    if (s.scene && !s.scene->tearingDown()) {
      platform::GameObject& o = s.scene->CreateObject("OrderedUpdate");
      OrderedUpdatePreCallback& pre = o.AddComponent<OrderedUpdatePreCallback>();
      OrderedUpdatePostCallback& post = o.AddComponent<OrderedUpdatePostCallback>();
      s.Own(pre);
      s.Own(post);
      s.preHook = &pre;
      s.postHook = &post;
      o.MarkPersistent();
      InstallDispatchers(s);
    }
  }
  return s;
}

OrderNode* TakeNode(State& s, std::int32_t order, UpdateCallback c, OrderNode* next) {
  OrderNode* n;
  if (s.nodePoolCount > 0) {
    --s.nodePoolCount;
    n = s.nodePool[s.nodePoolCount];
    s.nodePool[s.nodePoolCount] = nullptr;
  } else {
    n = new OrderNode();
  }
  n->order = order;
  n->callbacks.clear();  // a fresh list; the capacity is kept so that refills do not allocate
  if (order == 0 && s.updateRoom > n->callbacks.capacity()) n->callbacks.reserve(s.updateRoom);
  n->callbacks.push_back(c);
  n->next = next;
  return n;
}

void RecycleNode(State& s, OrderNode* n) {
  if (n == s.walking) s.walkingRecycled = true;
  if (s.nodePoolCount > UpdateScheduler::NodePoolCapacity - 1) {
    if (n == s.walking) s.walkingDeleteLater = true;
    else delete n;
    return;
  }
  n->next = nullptr;
  s.nodePool[s.nodePoolCount++] = n;
}

void Register(State& state, int phase, UpdateCallback c, std::int32_t k) {
  State& s = Use(state);
  const int post = k >= 0 ? 1 : 0;
  Chain& chain = ChainOf(s, phase, post);
  if (!chain.head) {
    chain.head = TakeNode(s, k, c, nullptr);
    if (OrderedUpdateHook* h = HookOf(s, post)) HookSlot(*h, phase) = UpdateCallback::Of<&Chain::Dispatch>(&chain);
    return;
  }
  OrderNode* head = chain.head;
  if (head->order > k) {
    chain.head = TakeNode(s, k, c, head);
  } else if (head->order == k) {
    head->callbacks.push_back(c);
  } else {
    OrderNode* n = head;
    while (n->next && n->next->order <= k) n = n->next;
    if (n->order == k) n->callbacks.push_back(c);
    else n->next = TakeNode(s, k, c, n->next);
  }
}

bool RemoveFirst(std::vector<UpdateCallback>& list, const UpdateCallback& c) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == c) {
      list.erase(list.begin() + std::ptrdiff_t(i));
      return true;
    }
  return false;
}

void Unregister(State& state, int phase, UpdateCallback c, std::int32_t k) {
  State& s = Use(state);
  const int post = k >= 0 ? 1 : 0;
  Chain& chain = ChainOf(s, phase, post);
  OrderNode* head = chain.head;
  if (head && head->order == k) {
    if (RemoveFirst(head->callbacks, c) && head->callbacks.empty()) {
      chain.head = head->next;
      RecycleNode(s, head);
    }
  } else if (head && head->order < k) {
    OrderNode* prev = head;
    while (prev->next && prev->next->order < k) prev = prev->next;
    OrderNode* n = prev->next;
    if (n && n->order == k && RemoveFirst(n->callbacks, c) && n->callbacks.empty()) {
      prev->next = n->next;
      RecycleNode(s, n);
    }
  }
  if (!chain.head)
    if (OrderedUpdateHook* h = HookOf(s, post)) HookSlot(*h, phase) = UpdateCallback();
}

bool Linked(const Chain& chain, const OrderNode* node) {
  for (const OrderNode* n = chain.head; n; n = n->next)
    if (n == node) return true;
  return false;
}

}  // namespace

namespace {

// The walk of one node: marks it as walked, and gives the outer walk's marks back when it ends,
// also when a callback throws (a node recycled into a full pool meanwhile is freed then).
class NodeWalk {
 public:
  NodeWalk(State& s, OrderNode* node)
      : s_(s),
        node_(node),
        outerWalking_(s.walking),
        outerRecycled_(s.walkingRecycled),
        outerDelete_(s.walkingDeleteLater) {
    s.walking = node;
    s.walkingRecycled = false;
    s.walkingDeleteLater = false;
  }
  NodeWalk(const NodeWalk&) = delete;
  NodeWalk& operator=(const NodeWalk&) = delete;
  ~NodeWalk() {
    if (ended_) return;
    End();
    if (deleteLater) delete node_;
  }
  void End() {
    recycled = s_.walkingRecycled;
    deleteLater = s_.walkingDeleteLater;
    s_.walking = outerWalking_;
    s_.walkingRecycled = outerRecycled_;
    s_.walkingDeleteLater = outerDelete_;
    ended_ = true;
  }
  bool recycled = false;
  bool deleteLater = false;

 private:
  State& s_;
  OrderNode* node_;
  OrderNode* outerWalking_;
  bool outerRecycled_, outerDelete_;
  bool ended_ = false;
};

}  // namespace

void Chain::Dispatch() {
  State& s = *state;
  OrderNode* node = head;
  while (node) {
    // Kept before the callbacks run, in case they unlink and recycle this node.
    OrderNode* savedNext = node->next;
    NodeWalk walk(s, node);
    for (std::ptrdiff_t i = std::ptrdiff_t(node->callbacks.size()) - 1; i >= 0; --i) {
      if (s.walkingRecycled) break;
      auto& list = node->callbacks;
      // A list that shrank by more than the entry just called: go on from its new end.
      if (i >= std::ptrdiff_t(list.size())) {
        i = std::ptrdiff_t(list.size());
        continue;
      }
      if (list[std::size_t(i)].empty()) {
        list.erase(list.begin() + i);
        continue;
      }
      const UpdateCallback c = list[std::size_t(i)];
      c();
    }
    walk.End();
    OrderNode* next;
    if (!walk.recycled && Linked(*this, node)) {
      next = node->next;  // reaches a node inserted just after this one during the walk
    } else {
      next = Linked(*this, savedNext) ? savedNext : nullptr;
    }
    if (walk.deleteLater) delete node;
    node = next;
  }
}

void OrderedUpdateHook::OnCreated() { world().AddFrameHook(this, this, priority_); }
void OrderedUpdateHook::OnDestroyed() {
  world().RemoveFrameHook(this);
  // A hook destroyed with its scene still there is made again at the scheduler's next use.
  if (scheduler_) {
    if (scheduler_->preHook.get() == this) scheduler_->preHook.reset();
    if (scheduler_->postHook.get() == this) scheduler_->postHook.reset();
  }
}

UpdateScheduler::UpdateScheduler(platform::Scene* scene) : state_(std::make_unique<State>(scene)) { Use(*state_); }

UpdateScheduler::~UpdateScheduler() {
  // The world's scene, and the hooks with it, are gone by now: only the nodes are left to free.
  State& s = *state_;
  for (int phase = 0; phase < 3; ++phase)
    for (int post = 0; post < 2; ++post)
      for (Chain& c = ChainOf(s, phase, post); c.head;) {
        OrderNode* n = c.head;
        c.head = n->next;
        delete n;
      }
  for (int i = 0; i < s.nodePoolCount; ++i) delete s.nodePool[i];
}

void UpdateScheduler::AddOrderedUpdate(UpdateCallback c, std::int32_t order) { Register(*state_, kUpdate, c, order); }
void UpdateScheduler::RemoveOrderedUpdate(UpdateCallback c, std::int32_t order) {
  Unregister(*state_, kUpdate, c, order);
}
void UpdateScheduler::AddOrderedPhysicsUpdate(UpdateCallback c, std::int32_t order) {
  Register(*state_, kPhysics, c, order);
}
void UpdateScheduler::RemoveOrderedPhysicsUpdate(UpdateCallback c, std::int32_t order) {
  Unregister(*state_, kPhysics, c, order);
}
void UpdateScheduler::AddOrderedAfterUpdate(UpdateCallback c, std::int32_t order) {
  Register(*state_, kAfter, c, order);
}
void UpdateScheduler::RemoveOrderedAfterUpdate(UpdateCallback c, std::int32_t order) {
  Unregister(*state_, kAfter, c, order);
}

void UpdateScheduler::ReserveUpdates(std::size_t n) {
  State& s = Use(*state_);
  OrderNode* node = ChainOf(s, kUpdate, 1).head;
  while (node && node->order < 0) node = node->next;
  const std::size_t registered = node && node->order == 0 ? node->callbacks.size() : 0;
  s.updateRoom = std::max(s.updateRoom, registered + n);
  if (node && node->order == 0 && node->callbacks.capacity() < s.updateRoom) node->callbacks.reserve(s.updateRoom);
}

int UpdateScheduler::nodePoolCount() { return Use(*state_).nodePoolCount; }
OrderedUpdatePreCallback* UpdateScheduler::preHook() { return Use(*state_).preHook.get(); }
OrderedUpdatePostCallback* UpdateScheduler::postHook() { return Use(*state_).postHook.get(); }
