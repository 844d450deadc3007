// Contacts and bodies are kept apart. Dynamic bodies and the floor live in a Bullet dynamics
// world (world space). Contacts between colliders are found after each step, on the poses the step
// produced, by a sweep over the colliders' bounds in the contact frame followed by exact shape
// tests: Bullet's general collision pipeline measured 0.7 to 2.5 ms per step for a run's 900
// triggers, this one well under the 0.2 ms a step can spend.
#include "platform/physics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <btBulletDynamicsCommon.h>

#include "platform/physics_memory.h"
#include "platform/sweep_list.h"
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

template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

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
    case Collider::Shape::kSphere: return Vec3(static_cast<const SphereCollider&>(c).radius * MaxAbs(scale), 0, 0);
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
    case Collider::Shape::kSphere: return std::make_unique<btSphereShape>(std::max(dims.x, 1e-4f));
    case Collider::Shape::kCapsule: return std::make_unique<btCapsuleShape>(std::max(dims.x, 1e-4f), 2.0f * dims.y);
  }
  return nullptr;
}

constexpr int kFloorGroup = 1;
constexpr int kBodyGroup = 2;

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
  return a < b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
}

// ---- exact overlap tests (touching counts) ----

// A collider placed in the contact frame.
struct Placed {
  Collider::Shape shape = Collider::Shape::kSphere;
  Vec3 c{0};            // centre
  Vec3 axis[3];         // box: its axes
  Vec3 half{0};         // box: half extents
  Vec3 a{0}, b{0};      // capsule: the ends of its inner segment
  float r = 0;          // sphere and capsule radius
  Vec3 min{0}, max{0};  // bounds
};

float PointSegmentDist2(const Vec3& p, const Vec3& a, const Vec3& b) {
  const Vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  const Vec3 d = p - (a + t * ab);
  return glm::dot(d, d);
}

// Closest distance between two segments, squared (after Ericson, Real-Time Collision Detection 5.1.9).
float SegmentSegmentDist2(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2) {
  const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  constexpr float kEps = 1e-12f;
  float s = 0, t = 0;
  if (a <= kEps && e <= kEps) return glm::dot(r, r);
  if (a <= kEps) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= kEps) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2), denom = a * e - b * b;
      s = denom != 0 ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  const Vec3 d = (p1 + d1 * s) - (p2 + d2 * t);
  return glm::dot(d, d);
}

Vec3 ToBoxSpace(const Placed& box, const Vec3& p) {
  const Vec3 d = p - box.c;
  return Vec3(glm::dot(d, box.axis[0]), glm::dot(d, box.axis[1]), glm::dot(d, box.axis[2]));
}

float PointBoxDist2(const Placed& box, const Vec3& p) {
  const Vec3 l = ToBoxSpace(box, p);
  const Vec3 d = l - glm::clamp(l, -box.half, box.half);
  return glm::dot(d, d);
}

bool SphereBox(const Placed& s, const Placed& box) { return PointBoxDist2(box, s.c) <= s.r * s.r; }

bool CapsuleBox(const Placed& cap, const Placed& box) {
  // The distance from a point of the segment to the box is convex along the segment, so a
  // golden-section search finds its least value.
  const Vec3 p = ToBoxSpace(box, cap.a), q = ToBoxSpace(box, cap.b);
  auto dist2 = [&](float t) {
    const Vec3 l = p + (q - p) * t;
    const Vec3 d = l - glm::clamp(l, -box.half, box.half);
    return glm::dot(d, d);
  };
  const float r2 = cap.r * cap.r;
  if (dist2(0) <= r2 || dist2(1) <= r2) return true;
  constexpr float kGolden = 0.618034f;
  float lo = 0, hi = 1;
  float x1 = hi - kGolden * (hi - lo), x2 = lo + kGolden * (hi - lo);
  float f1 = dist2(x1), f2 = dist2(x2);
  for (int i = 0; i < 40 && std::min(f1, f2) > r2; ++i) {
    if (f1 < f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - kGolden * (hi - lo);
      f1 = dist2(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + kGolden * (hi - lo);
      f2 = dist2(x2);
    }
  }
  return std::min(f1, f2) <= r2;
}

// Separating-axis test of two oriented boxes (after Ericson 4.4.1).
bool BoxBox(const Placed& A, const Placed& B) {
  float R[3][3], AbsR[3][3];
  constexpr float kEps = 1e-6f;  // keeps near-parallel edge axes from giving false separations
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = glm::dot(A.axis[i], B.axis[j]);
      AbsR[i][j] = std::fabs(R[i][j]) + kEps;
    }
  const Vec3 tw = B.c - A.c;
  const float t[3] = {glm::dot(tw, A.axis[0]), glm::dot(tw, A.axis[1]), glm::dot(tw, A.axis[2])};
  const float* a = &A.half.x;
  const float* b = &B.half.x;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(t[i]) > a[i] + b[0] * AbsR[i][0] + b[1] * AbsR[i][1] + b[2] * AbsR[i][2]) return false;
  for (int j = 0; j < 3; ++j)
    if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) >
        a[0] * AbsR[0][j] + a[1] * AbsR[1][j] + a[2] * AbsR[2][j] + b[j])
      return false;
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = a[i1] * AbsR[i2][j] + a[i2] * AbsR[i1][j];
      const float rb = b[j1] * AbsR[i][j2] + b[j2] * AbsR[i][j1];
      if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
    }
  }
  return true;
}

bool Overlap(const Placed& x, const Placed& y) {
  using S = Collider::Shape;
  if (x.shape > y.shape) return Overlap(y, x);  // order: box, sphere, capsule
  const float rr = x.r + y.r;
  switch (x.shape) {
    case S::kBox:
      if (y.shape == S::kBox) return BoxBox(x, y);
      if (y.shape == S::kSphere) return SphereBox(y, x);
      return CapsuleBox(y, x);
    case S::kSphere:
      if (y.shape == S::kSphere) return glm::dot(x.c - y.c, x.c - y.c) <= rr * rr;
      return PointSegmentDist2(x.c, y.a, y.b) <= rr * rr;
    case S::kCapsule: return SegmentSegmentDist2(x.a, x.b, y.a, y.b) <= rr * rr;
  }
  return false;
}

}  // namespace

// ---- contacts and bodies ---------------------------------------------------------------------

// The simulated side of a rigidbody. A rigidbody that goes leaves it to the physics service,
// whose next rigidbody takes it over: the body is made afresh in the same storage, and the shape
// is kept when it has the same kind and size.
struct Rigidbody::Body {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btRigidBody> body;
  Collider::Shape shapeKind = Collider::Shape::kSphere;
  Vec3 shapeDims{-1};
  Vec3 comOffset{0, 0, 0};  // centre of mass in the object's axes (scaled)
  Vec3 writtenPosition{NAN};
  Quat writtenRotation{1, 0, 0, 0};
  float massSet = -1;
  bool inWorld = false;
  std::unique_ptr<Body> nextSpare;  // while it waits for a new rigidbody
};

struct Physics::Impl {
  struct Entry {
    Collider* collider = nullptr;  // nullptr: a free slot, or one left since the last step
    std::uint32_t serial = 0;
    std::uint64_t since = 0;  // the collection count when it registered: older pairs are not its
    Placed placed;
    // Inputs of the last placement: a collider whose inputs did not change has not moved.
    Vec3 position{0}, dims{-1};
    Quat rotation{1, 0, 0, 0};
    // The pose of the collider's transform in the frame, and its transform's change and turn
    // counts then: a chain that has not changed gives the same pose again without walking it,
    // and one that only moved (in the world's frame) keeps the rotation and scale.
    Pose pose;
    std::uint32_t poseChanges = 0, poseTurns = 0;
    bool poseKnown = false;
    // Parts of the last placement that depend on the rotation and the shape only: the centre's
    // offset from the transform (with its centre then), and the box's extent or the capsule's
    // half segment.
    Vec3 centerOffset{0}, center{NAN}, reach{0};
    Vec3 motion{0};  // centre moved by the last placement; zero when it did not move or was new
    bool moved = true;
    bool swept = false;  // a sphere that also meets what lies on its path
    bool trigger = false;
    std::uint32_t layerBit = 1, layerMask = ~0u;
  };
  struct NewPair {
    Handle<Collider> first, second;  // first: the earlier registered
  };
  struct SweepItem {
    float lo, hi, lo1, hi1, lo2, hi2;  // bounds: along the sweep axis, then the other two
    std::uint32_t layerBit, layerMask, serial;
    int entry;
    bool trigger, moved;
  };
  struct Found {
    std::uint64_t key;
    int a, b;  // entries
  };

  // Contacts.
  std::vector<Entry> entries;
  std::vector<int> freeEntries;
  // Taking-part entries, sorted by their bounds' low end on sweepAxis; entries left since the last
  // step stay in it (collider nullptr) until the next step sweeps them out, so leaving is O(1).
  std::vector<int> order;
  int left = 0;  // entries of `order` left since the last step
  int sweepAxis = 2;
  std::uint32_t nextSerial = 1;
  std::uint64_t collections = 0;  // steps whose pairs were collected
  // The pairs overlapping after the last step, sorted by key: keys alone for the lookups of the
  // sweep, and with their entries to tell a pair whose side has left or come back since.
  std::vector<std::uint64_t> previous;
  std::vector<Found> previousPairs;
  std::vector<std::uint64_t> currentKeys;
  std::vector<Found> current;
  static constexpr int kMixedGroup = Collider::kLayerCount;
  std::vector<SweepItem> groups[kMixedGroup + 1];  // by self-ignoring layer, then the rest
  std::vector<NewPair> pending;
  std::uint32_t layerMask[Collider::kLayerCount];
  ObjectHandle frame;
  Pose lastFrame;  // the frame's pose at the last placement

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
  SweepList<Rigidbody*> simulated;               // dynamic bodies in the dynamics world, in order of entry
  std::unique_ptr<Rigidbody::Body> spareBodies;  // left by rigidbodies that went, newest first

  // Colliders and rigidbodies that exist, the room the lists have for them, and bodies made.
  std::size_t colliders = 0, colliderRoom = 0;
  std::size_t rigidbodies = 0, bodyRoom = 0, bodiesMade = 0;
  // Overlapping pairs the pair lists have room for, per collider: a trigger meets few at a time.
  static constexpr std::size_t kPairsPerCollider = 4;

  void ReserveForColliders(std::size_t n) {
    // A collider that leaves and another that comes in the same step hold two entries.
    entries.reserve(2 * n);
    freeEntries.reserve(2 * n);
    order.reserve(2 * n);
    for (int g = 0; g <= kMixedGroup; ++g)
      if (g == kMixedGroup || !(layerMask[g] >> g & 1u)) groups[g].reserve(2 * n);
    for (auto* keys : {&previous, &currentKeys}) keys->reserve(kPairsPerCollider * n);
    for (auto* pairs : {&previousPairs, &current}) pairs->reserve(kPairsPerCollider * n);
    pending.reserve(kPairsPerCollider * n);
  }

  Impl() {
    // A fresh box-on-floor contact gets its full set of points in one step, so that a body
    // carried along by a moving parent (and so placed anew each step) stands steady.
    bodyConfig.setPlaneConvexMultipointIterations();
    std::fill(std::begin(layerMask), std::end(layerMask), ~0u);
  }
  ~Impl() {
    if (floorOn) bodies.removeRigidBody(&floor);
  }

  void SetFloor(bool on, float y) {
    floorY = y;
    floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, y, 0)));
    if (on != floorOn) {
      if (on) bodies.addRigidBody(&floor, kFloorGroup, kBodyGroup);
      else bodies.removeRigidBody(&floor);
      floorOn = on;
    }
    // Bodies resting on the floor sleep; they must notice that it came, went or moved.
    for (int i = 0; i < bodies.getNumCollisionObjects(); ++i) bodies.getCollisionObjectArray()[i]->activate(true);
  }

  // The parts of a placement that do not depend on where the collider is.
  static void Shape(Entry& e, const Quat& q, const Vec3& dims) {
    Placed& p = e.placed;
    p.shape = e.collider->shape();
    switch (p.shape) {
      case Collider::Shape::kBox: {
        p.half = dims;
        Vec3 extent(0);
        for (int k = 0; k < 3; ++k) {
          Vec3 unit(0);
          unit[k] = 1;
          p.axis[k] = q * unit;
          extent += glm::abs(p.axis[k]) * dims[k];
        }
        e.reach = extent;
        break;
      }
      case Collider::Shape::kSphere:
        p.r = dims.x;
        e.reach = Vec3(p.r);
        break;
      case Collider::Shape::kCapsule:
        p.r = dims.x;
        e.reach = q * Vec3(0, dims.y, 0);
        break;
    }
  }

  // The placement at a centre, with the parts Shape gave.
  static void Locate(Entry& e, const Vec3& position) {
    Placed& p = e.placed;
    p.c = position;
    if (p.shape == Collider::Shape::kCapsule) {
      p.a = position + e.reach;
      p.b = position - e.reach;
      p.min = glm::min(p.a, p.b) - Vec3(p.r);
      p.max = glm::max(p.a, p.b) + Vec3(p.r);
    } else {
      p.min = position - e.reach;
      p.max = position + e.reach;
    }
  }

  // Drops the entries that left since the last step from the sweep order and frees their slots.
  void SweepOutLeft() {
    if (left == 0) return;
    std::size_t kept = 0;
    for (int index : order) {
      if (entries[index].collider) order[kept++] = index;
      else freeEntries.push_back(index);
    }
    order.resize(kept);
    left = 0;
  }

  // Both sides of a pair from the last step still take part, without a break since then.
  bool StillTogether(const Found& f) const {
    const Entry& a = entries[f.a];
    const Entry& b = entries[f.b];
    return a.collider && b.collider && a.since < collections && b.since < collections &&
           PairKey(a.serial, b.serial) == f.key;
  }

  // Places every taking-part collider in the contact frame and notes which ones moved.
  void PlaceColliders() {
    SweepOutLeft();
    const Transform* f = nullptr;
    Pose frameWorld;
    Vec3 frameScale{1, 1, 1};
    if (GameObject* o = frame.get()) {
      f = &o->transform();
      frameWorld = Pose{f->position(), f->rotation(), Vec3(1)};
      frameScale = f->lossyScale();
    }
    const Quat frameInv = glm::conjugate(frameWorld.q);
    // Poses outside the frame depend on where the frame is.
    const bool frameSame =
        SameBits(frameWorld.p, lastFrame.p) && SameBits(frameWorld.q, lastFrame.q) && SameBits(frameScale, lastFrame.s);
    lastFrame = Pose{frameWorld.p, frameWorld.q, frameScale};
    for (int index : order) {
      Entry& e = entries[index];
      const Collider& c = *e.collider;
      const Transform& own = c.transform();
      bool turned = false;  // the pose's rotation or scale may differ from the last placement's
      if (!e.poseKnown || !frameSame || e.poseChanges != own.changes()) {
        if (!f && e.poseKnown && e.poseTurns == own.turns()) {
          // Only positions changed on the chain: the chain composed from the collider up, as
          // below, gives the world position that the transform composes the same way.
          e.pose.p = own.position();
        } else {
          // Walk up to the frame, so that colliders standing still in it give bit-identical poses.
          const Transform* t = &own;
          Pose pose = LocalPose(*t);
          for (t = t->parent(); t && t != f; t = t->parent()) pose = Compose(LocalPose(*t), pose);
          if (f && t == f) {
            pose = Compose(Pose{Vec3(0), Quat(1, 0, 0, 0), frameScale}, pose);
          } else if (f) {
            pose = Pose{frameInv * (pose.p - frameWorld.p), frameInv * pose.q, pose.s};
          }
          e.pose = pose;
          turned = true;
          // Cached, so that any later change up its chain counts, and any turn or scaling too.
          own.rotation();
          e.poseTurns = own.turns();
        }
        own.position();
        e.poseChanges = own.changes();
        e.poseKnown = true;
      }
      const Pose& pose = e.pose;
      if (turned || !SameBits(c.center, e.center)) {
        e.centerOffset = pose.q * (pose.s * c.center);
        e.center = c.center;
      }
      const Vec3 position = pose.p + e.centerOffset;
      const Vec3 dims = ScaledDims(c, pose.s);
      const int layer = std::clamp(c.layer, 0, Collider::kLayerCount - 1);
      // A changed filter counts as a move too: the pair's last answer may not have been asked.
      const bool refiltered =
          e.trigger != c.isTrigger || e.layerBit != (1u << layer) || e.layerMask != layerMask[layer];
      e.trigger = c.isTrigger;
      e.layerBit = 1u << layer;
      e.layerMask = layerMask[layer];
      e.moved = refiltered || !Same(position, e.position) || !Same(pose.q, e.rotation) || !Same(dims, e.dims);
      if (!e.moved) {
        e.motion = Vec3(0);
        continue;
      }
      // A collider placed for the first time (position NaN) has not come from anywhere.
      e.motion = std::isnan(e.position.x) ? Vec3(0) : position - e.position;
      e.swept = c.shape() == Collider::Shape::kSphere && static_cast<const SphereCollider&>(c).swept;
      // Shape's parts are those of e.rotation and e.dims, bit for bit.
      if (!SameBits(pose.q, e.rotation) || !SameBits(dims, e.dims)) Shape(e, pose.q, dims);
      e.position = position;
      e.rotation = pose.q;
      e.dims = dims;
      Locate(e, position);
      // Bounds over the whole move: two colliders that met on the way had overlapping bounds.
      e.placed.min = glm::min(e.placed.min, e.placed.min - e.motion);
      e.placed.max = glm::max(e.placed.max, e.placed.max - e.motion);
    }
  }

  // Overlap now, or, for a swept sphere, anywhere on its way here: the path relative to the
  // other side (both taken to move in straight lines) is a capsule against the other's pose now.
  static bool Touching(const Entry& x, const Entry& y) {
    if (Overlap(x.placed, y.placed)) return true;
    const Entry* sphere = x.swept ? &x : (y.swept ? &y : nullptr);
    if (!sphere) return false;
    const Entry& other = sphere == &x ? y : x;
    const Vec3 relative = sphere->motion - other.motion;
    if (relative == Vec3(0)) return false;
    Placed path;
    path.shape = Collider::Shape::kCapsule;
    path.r = sphere->placed.r;
    path.a = sphere->placed.c - relative;
    path.b = sphere->placed.c;
    return Overlap(path, other.placed);
  }

  // Sweep and prune: the colliders sorted along one axis, each compared with those whose bounds
  // start before its own end. The order barely changes between steps, so insertion sort keeps it.
  void FindOverlaps() {
    Vec3 lo(INFINITY), hi(-INFINITY);
    for (int index : order) {
      const Placed& p = entries[index].placed;
      lo = glm::min(lo, p.c);
      hi = glm::max(hi, p.c);
    }
    const Vec3 spread = hi - lo;
    const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
    auto key = [&](int index) { return entries[index].placed.min[sweepAxis]; };
    if (axis != sweepAxis) {
      sweepAxis = axis;
      std::sort(order.begin(), order.end(), [&](int x, int y) { return key(x) < key(y); });
    } else {
      for (std::size_t i = 1; i < order.size(); ++i) {
        const int v = order[i];
        const float k = key(v);
        std::size_t j = i;
        for (; j > 0 && key(order[j - 1]) > k; --j) order[j] = order[j - 1];
        order[j] = v;
      }
    }

    // The sweep reads a compact copy of what it needs, in sweep order, in groups: one for each
    // layer that ignores itself (fireballs), whose members are never compared with one another,
    // and one for the rest.
    const int o1 = (sweepAxis + 1) % 3, o2 = (sweepAxis + 2) % 3;
    for (std::vector<SweepItem>& g : groups) g.clear();
    for (int index : order) {
      const Entry& e = entries[index];
      const Placed& p = e.placed;
      const int layer = std::countr_zero(e.layerBit);
      const int group = (e.layerMask & e.layerBit) ? kMixedGroup : layer;
      groups[group].push_back(SweepItem{p.min[sweepAxis], p.max[sweepAxis], p.min[o1], p.max[o1], p.min[o2], p.max[o2],
                                        e.layerBit, e.layerMask, e.serial, index, e.trigger, e.moved});
    }
    current.clear();
    const std::vector<SweepItem>& mixed = groups[kMixedGroup];
    for (std::size_t i = 0; i < mixed.size(); ++i)
      for (std::size_t j = i + 1; j < mixed.size() && mixed[j].lo <= mixed[i].hi; ++j) Test(mixed[i], mixed[j]);
    for (int g = 0; g < kMixedGroup; ++g) {
      if (groups[g].empty()) continue;
      SweepAcross(groups[g], mixed);
      for (int h = g + 1; h < kMixedGroup; ++h)
        if (!groups[h].empty() && (layerMask[g] >> h & 1u)) SweepAcross(groups[g], groups[h]);
    }
  }

  // One candidate pair of the sweep: the filters, the other two axes, then the exact test.
  void Test(const SweepItem& a, const SweepItem& b) {
    if (!a.trigger && !b.trigger) return;
    if (!(a.layerBit & b.layerMask) || !(b.layerBit & a.layerMask)) return;
    if (a.lo1 > b.hi1 || b.lo1 > a.hi1 || a.lo2 > b.hi2 || b.lo2 > a.hi2) return;
    const std::uint64_t k = PairKey(a.serial, b.serial);
    // Two colliders that did not move keep the answer of the last step.
    const bool touching = a.moved || b.moved ? Touching(entries[a.entry], entries[b.entry])
                                             : std::binary_search(previous.begin(), previous.end(), k);
    if (touching) current.push_back(Found{k, a.entry, b.entry});
  }

  // Every pair of one item of x and one of y whose bounds meet along the sweep axis: the two
  // sorted lists walked together, each item compared with the other list's items that start
  // within it.
  void SweepAcross(const std::vector<SweepItem>& x, const std::vector<SweepItem>& y) {
    std::size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
      if (x[i].lo <= y[j].lo) {
        for (std::size_t k = j; k < y.size() && y[k].lo <= x[i].hi; ++k) Test(x[i], y[k]);
        ++i;
      } else {
        for (std::size_t k = i; k < x.size() && x[k].lo <= y[j].hi; ++k) Test(y[j], x[k]);
        ++j;
      }
    }
  }

  // Pairs overlapping now that did not after the last step become pending contacts, in key order.
  // A collider that stopped taking part since then (even if it is back) forgets its overlaps, so
  // coming back counts as new.
  void CollectNewPairs() {
    std::sort(current.begin(), current.end(), [](const Found& x, const Found& y) { return x.key < y.key; });
    pending.clear();
    currentKeys.clear();
    std::size_t j = 0;
    for (const Found& o : current) {
      currentKeys.push_back(o.key);
      while (j < previousPairs.size() && previousPairs[j].key < o.key) ++j;
      if (j < previousPairs.size() && previousPairs[j].key == o.key && StillTogether(previousPairs[j])) continue;
      Collider* ca = entries[o.a].collider;
      Collider* cb = entries[o.b].collider;
      if (entries[o.a].serial > entries[o.b].serial) std::swap(ca, cb);
      pending.push_back(NewPair{Handle<Collider>(ca), Handle<Collider>(cb)});
    }
    previous.swap(currentKeys);
    previousPairs.swap(current);
    ++collections;
  }
};

// ---- Collider ------------------------------------------------------------------------------

Collider::~Collider() {
  // Disabling always precedes destruction; this only guards a collider torn down unusually.
  if (entry_ >= 0) world().physics().Unregister(*this);
  if (counted_) --world().physics().impl_->colliders;
}

void Collider::OnAttached() {
  counted_ = true;
  world().physics().ColliderAttached();
}

void Physics::ColliderAttached() {
  Impl& m = *impl_;
  if (++m.colliders <= m.colliderRoom) return;
  m.colliderRoom = std::max(m.colliders, 2 * m.colliderRoom);
  m.ReserveForColliders(m.colliderRoom);
}

void Physics::BodyAttached() {
  Impl& m = *impl_;
  if (++m.rigidbodies > m.bodyRoom) {
    m.bodyRoom = std::max(m.rigidbodies, 2 * m.bodyRoom);
    m.simulated.Reserve(m.bodyRoom);
  }
  // A body for each rigidbody, waiting among the spares until it is first needed.
  for (; m.bodiesMade < m.rigidbodies; ++m.bodiesMade) {
    auto b = std::make_unique<Rigidbody::Body>();
    b->nextSpare = std::move(m.spareBodies);
    m.spareBodies = std::move(b);
  }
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
  e = Impl::Entry{};
  e.collider = &c;
  e.serial = c.serial_;
  e.since = m.collections;
  e.position = Vec3(NAN);    // the next placement counts as a move
  m.order.push_back(index);  // the next sweep sorts it into place
  c.entry_ = index;
}

void Physics::Unregister(Collider& c) {
  if (c.entry_ < 0) return;
  Impl& m = *impl_;
  // The slot leaves the sweep order, and is free again, at the next step.
  m.entries[c.entry_].collider = nullptr;
  ++m.left;
  c.entry_ = -1;
}

// ---- Rigidbody -----------------------------------------------------------------------------

Rigidbody::Rigidbody() = default;

void Rigidbody::OnAttached() {
  counted_ = true;
  world().physics().BodyAttached();
}

Rigidbody::~Rigidbody() {
  Physics::Impl& m = *world().physics().impl_;
  if (counted_) --m.rigidbodies;
  if (!body_) return;
  if (body_->inWorld) {
    m.bodies.removeRigidBody(body_->body.get());
    m.simulated.Remove(this);
  }
  body_->nextSpare = std::move(m.spareBodies);
  m.spareBodies = std::move(body_);
}

Rigidbody::Body& Rigidbody::EnsureBody() {
  if (body_) return *body_;
  Physics::Impl& m = *world().physics().impl_;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btRigidBody> rigid;
  Collider::Shape shapeKind{};
  Vec3 shapeDims{-1};
  if (m.spareBodies) {
    body_ = std::move(m.spareBodies);
    m.spareBodies = std::move(body_->nextSpare);
    shape = std::move(body_->shape);
    rigid = std::move(body_->body);
    shapeKind = body_->shapeKind;
    shapeDims = body_->shapeDims;
    *body_ = Body{};  // every other field as in a new body
  } else {
    body_ = std::make_unique<Body>();
    ++m.bodiesMade;
  }
  const Collider* c = GetComponent<Collider>();
  const Vec3 scale = transform().lossyScale();
  const Collider::Shape kind = c ? c->shape() : Collider::Shape::kSphere;
  const Vec3 dims = c ? ScaledDims(*c, scale) : Vec3(0.5f * MaxAbs(scale), 0, 0);
  if (c) body_->comOffset = scale * c->center;
  if (!shape || shapeKind != kind || shapeDims != dims) shape = MakeShape(kind, dims);
  body_->shape = std::move(shape);
  body_->shapeKind = kind;
  body_->shapeDims = dims;
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, body_->shape.get());
  if (rigid) {
    rigid->~btRigidBody();
    new (rigid.get()) btRigidBody(info);
    body_->body = std::move(rigid);
  } else {
    body_->body = std::make_unique<btRigidBody>(info);
  }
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
    m.simulated.Add(this);
  } else {
    m.bodies.removeRigidBody(b.body.get());
    m.simulated.Remove(this);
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

Vec3 Rigidbody::velocity() const { return kinematic_ || !body_ ? Vec3(0) : FromBt(body_->body->getLinearVelocity()); }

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

// The library's heap hooks go in before the world makes its first Bullet object.
Physics::Physics(World&) : impl_((physics_memory::Install(), std::make_unique<Impl>())) { impl_->SetFloor(true, 0); }

Physics::~Physics() {
  // One by one: the chain would otherwise be freed by recursion as deep as it is long.
  while (impl_->spareBodies) impl_->spareBodies = std::move(impl_->spareBodies->nextSpare);
}

void Physics::Simulate(float step) {
  Impl& m = *impl_;
  // Dynamic bodies: transforms in, one step, poses out.
  if (m.simulated.size() > 0) {
    m.simulated.Walk([](Rigidbody* rb) { rb->PrepareStep(); });
    m.bodies.stepSimulation(step, 0);
    m.simulated.Walk([](Rigidbody* rb) { rb->WriteBack(); });
  }
  // Contacts on the poses after the step.
  m.PlaceColliders();
  m.FindOverlaps();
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
      if (components[i]->ignoresContacts()) continue;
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
  // Places in the old frame say nothing of a way moved in the new one.
  for (Impl::Entry& e : impl_->entries) {
    e.position = Vec3(NAN);
    e.poseKnown = false;
  }
}

void Physics::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || b < 0 || a >= Collider::kLayerCount || b >= Collider::kLayerCount) return;
  std::uint32_t* mask = impl_->layerMask;
  if (collide) {
    mask[a] |= 1u << b;
    mask[b] |= 1u << a;
  } else {
    mask[a] &= ~(1u << b);
    mask[b] &= ~(1u << a);
  }
}

bool Physics::LayersCollide(int a, int b) const {
  if (a < 0 || b < 0 || a >= Collider::kLayerCount || b >= Collider::kLayerCount) return false;
  return (impl_->layerMask[a] >> b) & 1u;
}

int Physics::overlappingPairs() const {
  const Impl& m = *impl_;
  return static_cast<int>(std::count_if(m.previousPairs.begin(), m.previousPairs.end(),
                                        [&m](const Impl::Found& f) { return m.StillTogether(f); }));
}
int Physics::collidersTakingPart() const { return static_cast<int>(impl_->order.size()) - impl_->left; }

}  // namespace platform
