// Two Bullet worlds: a collision world for contacts (every taking-part collider, in the contact
// frame) and a dynamics world for dynamic bodies and the floor (in world space). Keeping them apart
// lets contacts be found after the step, on the poses the step produced, and keeps the many
// triggers out of the solver.
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "platform/world.h"

namespace platform {

namespace {

btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// A rigid placement with the scale it carries (shear is not modelled, as in Transform).
struct Pose {
  Vec3 p{0, 0, 0};
  Quat q{1, 0, 0, 0};
  Vec3 s{1, 1, 1};
};

Pose Compose(const Pose& parent, const Pose& local) {
  return Pose{parent.p + parent.q * (parent.s * local.p), parent.q * local.q, parent.s * local.s};
}

Pose LocalPose(const Transform& t) { return Pose{t.localPosition(), t.localRotation(), t.localScale()}; }

bool Same(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Same(const Quat& a, const Quat& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

float MaxAbs(const Vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// Shape of a collider at a given scale; dims: box half extents, sphere (r), capsule (r, half height).
Vec3 ScaledDims(const Collider& c, const Vec3& scale) {
  switch (c.shape()) {
    case Collider::Shape::kBox: {
      const Vec3 size = static_cast<const BoxCollider&>(c).size;
      return 0.5f * glm::abs(size * scale);
    }
    case Collider::Shape::kSphere:
      return Vec3(static_cast<const SphereCollider&>(c).radius * MaxAbs(scale), 0, 0);
    case Collider::Shape::kCapsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      const float r = cap.radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
      const float h = cap.height * std::fabs(scale.y);
      return Vec3(r, std::max(0.0f, 0.5f * h - r), 0);
    }
  }
  return Vec3(0);
}

std::unique_ptr<btCollisionShape> MakeShape(Collider::Shape shape, const Vec3& dims) {
  switch (shape) {
    case Collider::Shape::kBox: {
      const Vec3 half = glm::max(dims, Vec3(1e-4f));
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      // The default margin would eat thin boxes; the margin lies inside the given extents.
      box->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
      return box;
    }
    case Collider::Shape::kSphere:
      return std::make_unique<btSphereShape>(std::max(dims.x, 1e-4f));
    case Collider::Shape::kCapsule:
      return std::make_unique<btCapsuleShape>(std::max(dims.x, 1e-4f), 2.0f * dims.y);
  }
  return nullptr;
}

// Only pairs with a trigger, of layers that meet, reach the pair cache at all.
struct ContactFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    if (!oa->getUserIndex2() && !ob->getUserIndex2()) return false;
    return (a->m_collisionFilterGroup & b->m_collisionFilterMask) != 0 &&
           (b->m_collisionFilterGroup & a->m_collisionFilterMask) != 0;
  }
};

constexpr int kFloorGroup = 1;
constexpr int kBodyGroup = 2;

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
  return a < b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
}

}  // namespace

// ---- the two worlds ------------------------------------------------------------------------

struct Physics::Impl {
  struct Entry {
    Collider* collider = nullptr;  // nullptr: a free slot
    std::uint32_t serial = 0;
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btCollisionShape> shape;
    // Inputs of the last placement; unchanged inputs leave the object asleep and cost nothing.
    Vec3 position{0}, dims{-1};
    Quat rotation{1, 0, 0, 0};
    bool trigger = false;
    int layer = 0;
    int mask = -1;
  };
  struct NewPair {
    Handle<Collider> first, second;  // first: the earlier registered
  };
  struct Overlap {
    std::uint64_t key;
    int a, b;  // entries
  };

  // Contacts.
  btDefaultCollisionConfiguration contactConfig;
  btCollisionDispatcher contactDispatcher{&contactConfig};
  btDbvtBroadphase contactBroadphase;
  btCollisionWorld contacts{&contactDispatcher, &contactBroadphase, &contactConfig};
  ContactFilter filter;
  std::vector<Entry> entries;
  std::vector<int> freeEntries;
  std::uint32_t nextSerial = 1;
  int taking = 0;
  std::vector<std::uint64_t> previous;  // sorted keys of the pairs overlapping after the last step
  std::vector<std::uint64_t> currentKeys;
  std::vector<Overlap> current;
  std::vector<NewPair> pending;
  int layerMask[Collider::kLayerCount];
  bool masksChanged = false;
  ObjectHandle frame;

  // Dynamic bodies.
  btDefaultCollisionConfiguration bodyConfig;
  btCollisionDispatcher bodyDispatcher{&bodyConfig};
  btDbvtBroadphase bodyBroadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld bodies{&bodyDispatcher, &bodyBroadphase, &solver, &bodyConfig};
  btStaticPlaneShape floorShape{btVector3(0, 1, 0), 0};
  btRigidBody floor{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &floorShape)};
  bool floorOn = false;
  float floorY = 0;
  std::vector<Rigidbody*> simulated;  // dynamic bodies in the dynamics world, in order of entry

  Impl() {
    // A fresh box-on-floor contact gets its full set of points in one step, so that a body
    // carried along by a moving parent (and so placed anew each step) stands steady.
    bodyConfig.setPlaneConvexMultipointIterations();
    std::fill(std::begin(layerMask), std::end(layerMask), -1);
    contacts.setForceUpdateAllAabbs(false);
    contactBroadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  }
  ~Impl() {
    for (Entry& e : entries)
      if (e.object && e.object->getBroadphaseHandle()) contacts.removeCollisionObject(e.object.get());
    if (floorOn) bodies.removeRigidBody(&floor);
  }

  void SetFloor(bool on, float y) {
    floorY = y;
    floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, y, 0)));
    if (on != floorOn) {
      if (on) bodies.addRigidBody(&floor, kFloorGroup, kBodyGroup);
      else bodies.removeRigidBody(&floor);
      floorOn = on;
      // Bodies resting on the floor sleep; they must notice that it came or went.
      for (int i = 0; i < bodies.getNumCollisionObjects(); ++i) bodies.getCollisionObjectArray()[i]->activate(true);
    }
  }

  void AddToWorld(Entry& e) {
    e.object->setUserIndex2(e.trigger ? 1 : 0);
    e.mask = layerMask[e.layer];
    contacts.addCollisionObject(e.object.get(), int(1u << e.layer), e.mask);
    e.object->forceActivationState(ACTIVE_TAG);
  }

  // Places every taking-part collider in the contact frame. Only what moved wakes up.
  void PlaceColliders() {
    const Transform* f = nullptr;
    Pose frameWorld;
    Vec3 frameScale{1, 1, 1};
    if (GameObject* o = frame.get()) {
      f = &o->transform();
      frameWorld = Pose{f->position(), f->rotation(), Vec3(1)};
      frameScale = f->lossyScale();
    }
    const Quat frameInv = glm::conjugate(frameWorld.q);
    for (Entry& e : entries) {
      Collider* c = e.collider;
      if (!c) continue;
      // Walk up to the frame, so that props standing still in it give bit-identical poses.
      const Transform* t = &c->transform();
      Pose pose = LocalPose(*t);
      for (t = t->parent(); t && t != f; t = t->parent()) pose = Compose(LocalPose(*t), pose);
      if (f && t == f) {
        pose = Compose(Pose{Vec3(0), Quat(1, 0, 0, 0), frameScale}, pose);
      } else if (f) {
        pose = Pose{frameInv * (pose.p - frameWorld.p), frameInv * pose.q, pose.s};
      }
      const Vec3 position = pose.p + pose.q * (pose.s * c->center);
      const Vec3 dims = ScaledDims(*c, pose.s);
      const int layer = std::clamp(c->layer, 0, Collider::kLayerCount - 1);
      const bool filterChanged = c->isTrigger != e.trigger || layer != e.layer || layerMask[layer] != e.mask;
      const bool moved = !Same(position, e.position) || !Same(pose.q, e.rotation) || !Same(dims, e.dims);
      if (filterChanged) {
        // Filters are read when pairs are made: the collider re-enters under its new filter.
        contacts.removeCollisionObject(e.object.get());
        e.trigger = c->isTrigger;
        e.layer = layer;
      }
      if (!Same(dims, e.dims)) {
        std::unique_ptr<btCollisionShape> old = std::move(e.shape);
        e.shape = MakeShape(c->shape(), dims);
        e.object->setCollisionShape(e.shape.get());
        if (!filterChanged && e.object->getBroadphaseHandle())
          contactBroadphase.getOverlappingPairCache()->cleanProxyFromPairs(e.object->getBroadphaseHandle(),
                                                                           &contactDispatcher);
        e.dims = dims;
      }
      if (moved) {
        e.position = position;
        e.rotation = pose.q;
        e.object->setWorldTransform(btTransform(ToBt(pose.q), ToBt(position)));
      }
      if (filterChanged) AddToWorld(e);
      else e.object->forceActivationState(moved ? ACTIVE_TAG : ISLAND_SLEEPING);
    }
  }

  // Points of a pair that moved are recomputed from scratch: a persistent manifold would keep
  // refreshed old points, which can lag the true overlap at its edge.
  void ClearMovedManifolds() {
    const int n = contactDispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = contactDispatcher.getManifoldByIndexInternal(i);
      if (m->getBody0()->isActive() || m->getBody1()->isActive()) m->clearManifold();
    }
  }

  // Overlapping pairs now; those not overlapping after the last step become pending contacts.
  void CollectNewPairs() {
    current.clear();
    const int n = contactDispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      const btPersistentManifold* m = contactDispatcher.getManifoldByIndexInternal(i);
      bool touching = false;
      for (int k = 0; k < m->getNumContacts() && !touching; ++k)
        touching = m->getContactPoint(k).getDistance() <= 0;  // a manifold keeps near points too
      if (!touching) continue;
      const int a = m->getBody0()->getUserIndex(), b = m->getBody1()->getUserIndex();
      current.push_back(Overlap{PairKey(entries[a].serial, entries[b].serial), a, b});
    }
    std::sort(current.begin(), current.end(), [](const Overlap& x, const Overlap& y) { return x.key < y.key; });
    pending.clear();
    currentKeys.clear();
    std::size_t j = 0;
    for (const Overlap& o : current) {
      if (!currentKeys.empty() && currentKeys.back() == o.key) continue;  // one manifold per pair, but be sure
      currentKeys.push_back(o.key);
      while (j < previous.size() && previous[j] < o.key) ++j;
      if (j < previous.size() && previous[j] == o.key) continue;
      Collider* ca = entries[o.a].collider;
      Collider* cb = entries[o.b].collider;
      if (entries[o.a].serial > entries[o.b].serial) std::swap(ca, cb);
      pending.push_back(NewPair{Handle<Collider>(ca), Handle<Collider>(cb)});
    }
    previous.swap(currentKeys);
  }

  // A collider that stops taking part forgets its overlaps, so coming back counts as new.
  void Forget(std::uint32_t serial) {
    previous.erase(std::remove_if(previous.begin(), previous.end(),
                                  [serial](std::uint64_t k) {
                                    return std::uint32_t(k >> 32) == serial || std::uint32_t(k) == serial;
                                  }),
                   previous.end());
  }
};

// ---- Collider ------------------------------------------------------------------------------

Collider::~Collider() {
  // Disabling always precedes destruction; this only guards a collider torn down unusually.
  if (entry_ >= 0) world().physics().Unregister(*this);
}

Rigidbody* Collider::attachedRigidbody() const { return GetComponent<Rigidbody>(); }

void Collider::OnEnabled() { world().physics().Register(*this); }
void Collider::OnDisabled() { world().physics().Unregister(*this); }

void Physics::Register(Collider& c) {
  if (c.entry_ >= 0) return;
  Impl& m = *impl_;
  if (c.serial_ == 0) c.serial_ = m.nextSerial++;
  int index;
  if (!m.freeEntries.empty()) {
    index = m.freeEntries.back();
    m.freeEntries.pop_back();
  } else {
    index = static_cast<int>(m.entries.size());
    m.entries.emplace_back();
  }
  Impl::Entry& e = m.entries[index];
  e.collider = &c;
  e.serial = c.serial_;
  e.trigger = c.isTrigger;
  e.layer = std::clamp(c.layer, 0, Collider::kLayerCount - 1);
  if (!e.object) e.object = std::make_unique<btCollisionObject>();
  e.object->setUserIndex(index);
  // Placed at once, so that overlaps are known even before the next step places it again.
  e.dims = ScaledDims(c, c.transform().lossyScale());
  e.shape = MakeShape(c.shape(), e.dims);
  e.object->setCollisionShape(e.shape.get());
  e.position = Vec3(NAN);  // the next placement always counts as a move
  e.object->setWorldTransform(btTransform::getIdentity());
  m.AddToWorld(e);
  c.entry_ = index;
  ++m.taking;
}

void Physics::Unregister(Collider& c) {
  if (c.entry_ < 0) return;
  Impl& m = *impl_;
  Impl::Entry& e = m.entries[c.entry_];
  m.contacts.removeCollisionObject(e.object.get());
  m.Forget(e.serial);
  e.collider = nullptr;
  m.freeEntries.push_back(c.entry_);
  c.entry_ = -1;
  --m.taking;
}

// ---- Rigidbody -----------------------------------------------------------------------------

struct Rigidbody::Body {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btRigidBody> body;
  Vec3 comOffset{0, 0, 0};  // centre of mass in the object's axes (scaled)
  Vec3 writtenPosition{NAN};
  Quat writtenRotation{1, 0, 0, 0};
  float massSet = -1;
  bool inWorld = false;
};

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
  if (body_ && body_->inWorld) {
    Physics::Impl& m = *world().physics().impl_;
    m.bodies.removeRigidBody(body_->body.get());
    m.simulated.erase(std::find(m.simulated.begin(), m.simulated.end(), this));
  }
}

Rigidbody::Body& Rigidbody::EnsureBody() {
  if (body_) return *body_;
  body_ = std::make_unique<Body>();
  const Collider* c = GetComponent<Collider>();
  const Vec3 scale = transform().lossyScale();
  if (c) {
    body_->shape = MakeShape(c->shape(), ScaledDims(*c, scale));
    body_->comOffset = scale * c->center;
  } else {
    body_->shape = MakeShape(Collider::Shape::kSphere, Vec3(0.5f * MaxAbs(scale), 0, 0));
  }
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, body_->shape.get());
  body_->body = std::make_unique<btRigidBody>(info);
  body_->body->setFlags(body_->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  SyncFromTransform();
  return *body_;
}

void Rigidbody::SyncFromTransform() {
  Body& b = EnsureBody();
  const Vec3 p = transform().position();
  const Quat q = transform().rotation();
  const btTransform t(ToBt(q), ToBt(p + q * b.comOffset));
  b.body->setWorldTransform(t);
  b.body->setInterpolationWorldTransform(t);
  b.writtenPosition = p;
  b.writtenRotation = q;
  if (b.massSet != mass) {
    btVector3 inertia(0, 0, 0);
    const float m = std::max(mass, 1e-6f);
    b.shape->calculateLocalInertia(m, inertia);
    b.body->setMassProps(m, inertia);
    b.massSet = mass;
  }
  b.body->updateInertiaTensor();
  b.body->activate(true);
}

void Rigidbody::UpdateMembership() {
  const bool wanted = !kinematic_ && live_;
  const bool now = body_ && body_->inWorld;
  if (wanted == now) return;
  Physics::Impl& m = *world().physics().impl_;
  Body& b = EnsureBody();
  if (wanted) {
    SyncFromTransform();
    m.bodies.addRigidBody(b.body.get(), kBodyGroup, kFloorGroup);
    b.body->setGravity(gravity_ ? ToBt(world().physics().gravity) : btVector3(0, 0, 0));
    m.simulated.push_back(this);
  } else {
    m.bodies.removeRigidBody(b.body.get());
    m.simulated.erase(std::find(m.simulated.begin(), m.simulated.end(), this));
  }
  b.inWorld = wanted;
}

void Rigidbody::SetKinematic(bool on) {
  if (on == kinematic_) return;
  kinematic_ = on;
  if (!on) {
    // The body starts where its transform is, at rest.
    Body& b = EnsureBody();
    SyncFromTransform();
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
  }
  UpdateMembership();
}

void Rigidbody::SetUseGravity(bool on) {
  gravity_ = on;
  if (body_ && body_->inWorld) {
    body_->body->setGravity(on ? ToBt(world().physics().gravity) : btVector3(0, 0, 0));
    body_->body->activate(true);
  }
}

Vec3 Rigidbody::velocity() const {
  return kinematic_ || !body_ ? Vec3(0) : FromBt(body_->body->getLinearVelocity());
}

Vec3 Rigidbody::angularVelocity() const {
  return kinematic_ || !body_ ? Vec3(0) : FromBt(body_->body->getAngularVelocity());
}

void Rigidbody::SetVelocity(Vec3 v) {
  if (kinematic_) return;
  Body& b = EnsureBody();
  b.body->setLinearVelocity(ToBt(v));
  b.body->activate(true);
}

Vec3 Rigidbody::worldCenterOfMass() const {
  const Collider* c = GetComponent<Collider>();
  const Transform& t = transform();
  return c ? t.position() + t.rotation() * (t.lossyScale() * c->center) : t.position();
}

void Rigidbody::AddExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier) {
  if (kinematic_ || radius <= 0) return;
  const Vec3 com = worldCenterOfMass();
  const float d = glm::distance(com, centre);
  if (d > radius) return;
  const Vec3 away = com - (centre - Vec3(0, upwardsModifier, 0));
  const float length = glm::length(away);
  if (length < 1e-6f) return;  // no direction to push in
  const float size = force * (1.0f - d / radius);
  Body& b = EnsureBody();
  const Vec3 v = FromBt(b.body->getLinearVelocity()) + away / length * (size / std::max(mass, 1e-6f));
  b.body->setLinearVelocity(ToBt(v));
  b.body->activate(true);  // a sleeping body would ignore the change
}

void Rigidbody::AddTorque(Vec3 torque) {
  if (kinematic_) return;
  Body& b = EnsureBody();
  // The inverse inertia must match the current orientation and mass.
  const Vec3 p = transform().position();
  const Quat q = transform().rotation();
  if (!Same(p, b.writtenPosition) || !Same(q, b.writtenRotation) || b.massSet != mass) SyncFromTransform();
  b.body->applyTorqueImpulse(ToBt(torque));
  b.body->activate(true);
}

void Rigidbody::OnEnabled() {
  live_ = true;
  UpdateMembership();
}

void Rigidbody::OnDisabled() {
  live_ = false;
  UpdateMembership();
  if (body_) {
    body_->body->setLinearVelocity(btVector3(0, 0, 0));
    body_->body->setAngularVelocity(btVector3(0, 0, 0));
  }
}

void Rigidbody::PrepareStep() {
  Body& b = *body_;
  // A transform moved from outside (or by its moving parent) carries the body along.
  if (!Same(transform().position(), b.writtenPosition) || !Same(transform().rotation(), b.writtenRotation) ||
      b.massSet != mass) {
    SyncFromTransform();
    // Contact points cached from the old place would make a body resting on the floor jitter.
    Physics::Impl& m = *world().physics().impl_;
    if (btBroadphaseProxy* proxy = b.body->getBroadphaseHandle())
      m.bodies.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(proxy, m.bodies.getDispatcher());
  }
  b.body->setGravity(gravity_ ? ToBt(world().physics().gravity) : btVector3(0, 0, 0));
}

void Rigidbody::WriteBack() {
  Body& b = *body_;
  const btTransform& t = b.body->getWorldTransform();
  const Quat q = FromBt(t.getRotation());
  transform().SetRotation(q);
  transform().SetPosition(FromBt(t.getOrigin()) - q * b.comOffset);
  b.writtenPosition = transform().position();
  b.writtenRotation = transform().rotation();
}

// ---- Physics -------------------------------------------------------------------------------

Physics::Physics(World& world) : impl_(std::make_unique<Impl>()), world_(&world) { impl_->SetFloor(true, 0); }

Physics::~Physics() = default;

void Physics::Simulate(float step) {
  Impl& m = *impl_;
  // Dynamic bodies: transforms in, one step, poses out.
  if (!m.simulated.empty()) {
    for (Rigidbody* rb : m.simulated) rb->PrepareStep();
    m.bodies.stepSimulation(step, 0);
    for (Rigidbody* rb : m.simulated) rb->WriteBack();
  }
  // Contacts on the poses after the step.
  m.PlaceColliders();
  m.ClearMovedManifolds();
  m.contacts.performDiscreteCollisionDetection();
  m.CollectNewPairs();
}

void Physics::DeliverContacts() {
  Impl& m = *impl_;
  auto deliver = [this](Collider& receiver, Collider& other) {
    GameObject& o = receiver.gameObject();
    const auto& components = o.components();
    const std::size_t n = components.size();
    for (std::size_t i = 0; i < n; ++i) {
      // An earlier call of this step may have switched the receiver's object off.
      if (!o.activeInHierarchy()) return;
      components[i]->OnContact(other);
      ++contactCalls_;
    }
  };
  for (std::size_t i = 0; i < m.pending.size(); ++i) {
    Collider* a = m.pending[i].first.get();
    Collider* b = m.pending[i].second.get();
    if (!a || !b) continue;
    deliver(*a, *b);
    deliver(*b, *a);
  }
  m.pending.clear();
}

void Physics::SetFloor(bool on, float y) { impl_->SetFloor(on, y); }
bool Physics::floorOn() const { return impl_->floorOn; }
float Physics::floorY() const { return impl_->floorY; }

void Physics::SetContactFrame(Transform* frame) {
  impl_->frame = frame ? ObjectHandle(&frame->gameObject()) : ObjectHandle();
}

void Physics::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || b < 0 || a >= Collider::kLayerCount || b >= Collider::kLayerCount) return;
  int* mask = impl_->layerMask;
  if (collide) {
    mask[a] = int(unsigned(mask[a]) | (1u << b));
    mask[b] = int(unsigned(mask[b]) | (1u << a));
  } else {
    mask[a] = int(unsigned(mask[a]) & ~(1u << b));
    mask[b] = int(unsigned(mask[b]) & ~(1u << a));
  }
}

bool Physics::LayersCollide(int a, int b) const {
  if (a < 0 || b < 0 || a >= Collider::kLayerCount || b >= Collider::kLayerCount) return false;
  return (unsigned(impl_->layerMask[a]) >> b) & 1u;
}

int Physics::overlappingPairs() const { return static_cast<int>(impl_->previous.size()); }
int Physics::collidersTakingPart() const { return impl_->taking; }

}  // namespace platform
