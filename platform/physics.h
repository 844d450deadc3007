// Physics: colliders, rigid bodies and trigger contacts, on Bullet (only physics.cpp includes it).
//
// Implements:
//   - BoxCollider, SphereCollider, CapsuleCollider: each with a trigger flag; the component's
//     enabled flag is the collider's. A collider takes part only while it is enabled and its
//     object is active in the hierarchy.
//   - Rigidbody: kinematic flag, gravity flag, mass; an explosion impulse and a torque impulse.
//     Kinematic bodies and plain colliders follow their transforms (copied in before each fixed
//     step); a dynamic body is moved by the world and its pose written back after each step.
//     A dynamic body meets the floor only (bodies pass through each other); its shape is its
//     object's first collider, trigger or not (a 0.5 sphere when it has none).
//   - Contacts: after each step, every pair of taking-part colliders that overlaps now and did
//     not after the previous step, with at least one trigger, gets one call on each side
//     (Component::OnContact with the other side's collider, on every component of the side's
//     object). Pairs go in a fixed order: by the order in which their colliders first took part,
//     the earlier side called first. A call whose receiving object is no longer active in the
//     hierarchy is dropped. A collider switched off and on again while overlapping counts as a
//     new pair. Contacts are enter-only: there are no stay or exit calls.
//   - Swept spheres (SphereCollider::swept): a sphere that moved since the last step also
//     overlaps what its path from there touched, the motion taken relative to the other side's.
//   - A static floor at y = 0 for thrown bodies.
// Bodies and the floor are simulated by Bullet. Contacts are found by a sweep over the colliders'
// bounds and exact shape tests of our own, on the poses after the step.
//   - Contacts may be found in the frame of a moving root (SetContactFrame, the track root): the
//     results are the same, but colliders that stand still in that frame cost nothing per step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

class World;
class Rigidbody;

class Collider : public Component {
 public:
  enum class Shape : std::uint8_t { kBox, kSphere, kCapsule };
  static constexpr int kLayerCount = 32;

  ~Collider() override;
  bool isTrigger = false;
  Vec3 center{0, 0, 0};  // in the object's local space
  int layer = 0;         // 0..31; Physics::SetLayerCollision decides which layers meet

  Shape shape() const { return shape_; }
  // The body on the same object, if any.
  Rigidbody* attachedRigidbody() const;
  // Registered with the physics world now (enabled, on an object active in the hierarchy).
  bool takingPart() const { return entry_ >= 0; }

 protected:
  explicit Collider(Shape shape) : shape_(shape) {}
  void OnAttached() override;
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class Physics;
  Shape shape_;
  int entry_ = -1;            // index in the physics world's collider table; -1: not taking part
  bool counted_ = false;      // among the colliders the physics world has room for
  std::uint32_t serial_ = 0;  // order of first registration, kept for life; 0: never registered
};

class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(Shape::kBox) {}
  Vec3 size{1, 1, 1};  // full edge lengths, scaled with the object
};

class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(Shape::kSphere) {}
  float radius = 0.5f;  // scaled by the largest axis of the object's scale
  // Also meets what lies on the way it moved since the last step, relative to the other side,
  // so that a fast sphere (a fireball on a slow device) cannot pass through a thin collider
  // between two steps.
  bool swept = false;
};

// A capsule along the local y axis; height includes both caps.
class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() : Collider(Shape::kCapsule) {}
  float radius = 0.5f;
  float height = 2.0f;
};

class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;
  float mass = 1.0f;  // kilograms; read at every step

  bool isKinematic() const { return kinematic_; }
  // Switching kinematic off keeps the body where it is, at rest; impulses then move it.
  void SetKinematic(bool on);
  bool useGravity() const { return gravity_; }
  void SetUseGravity(bool on);

  Vec3 velocity() const;         // units per second; zero while kinematic
  Vec3 angularVelocity() const;  // radians per second; zero while kinematic
  void SetVelocity(Vec3 v);      // dynamic bodies only
  // The object's position plus its first collider's centre, in world space.
  Vec3 worldCenterOfMass() const;

  // An impulse away from centre - (0, upwardsModifier, 0): size force * (1 - d / radius), with d
  // the distance from centre to the body; nothing when d > radius. Velocity changes by size / mass.
  // Dynamic bodies only.
  void AddExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier);
  // An angular impulse: angular velocity changes by the inverse inertia times the torque.
  // Dynamic bodies only.
  void AddTorque(Vec3 torque);

 protected:
  void OnAttached() override;
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class Physics;
  struct Body;
  Body& EnsureBody();
  void UpdateMembership();      // in the simulation exactly while dynamic and active
  void SyncFromTransform();     // places the body at its transform, keeping its velocity
  void PrepareStep();           // before a step: follow a transform moved from outside, mass, gravity
  void WriteBack();             // after a step: the body's pose to the transform
  std::unique_ptr<Body> body_;  // the simulated body, made on first need
  bool kinematic_ = true;
  bool gravity_ = false;
  bool live_ = false;     // set by OnEnabled, cleared by OnDisabled
  bool counted_ = false;  // among the rigidbodies the physics world has bodies for
};

class Physics {
 public:
  explicit Physics(World& world);
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;
  ~Physics();

  // One fixed step (0.02 s): transforms copied in, the world advanced, dynamic poses written
  // back, then the new overlaps collected.
  void Simulate(float step);
  // Delivers the contacts of the new overlaps found by the last step.
  void DeliverContacts();

  // The static floor (an endless plane at height y that dynamic bodies land on). On at y = 0.
  void SetFloor(bool on, float y = 0.0f);
  bool floorOn() const;
  float floorY() const;
  Vec3 gravity{0, -9.81f, 0};  // units per second squared; read at every step

  // Contacts are found in this transform's frame (its world position and rotation); nullptr,
  // or a destroyed object: the world.
  void SetContactFrame(Transform* frame);
  // Whether colliders of layers a and b meet (both ways). All layers meet at first.
  void SetLayerCollision(int a, int b, bool collide);
  bool LayersCollide(int a, int b) const;

  // Counters for tests and benchmarks.
  int contactCallsDelivered() const { return contactCalls_; }
  int overlappingPairs() const;
  int collidersTakingPart() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  struct Impl;
  // Room for every collider and body that exists, made as they are attached (while their
  // objects are built, before play for the pools' copies) so that enabling them never grows a list.
  void ColliderAttached();
  void BodyAttached();
  void Register(Collider& c);
  void Unregister(Collider& c);
  std::unique_ptr<Impl> impl_;
  int contactCalls_ = 0;
};

}  // namespace platform
