// Physics: colliders, rigid bodies and trigger contacts, on Bullet (only physics.cpp includes it).
//
// Implements:
//   - BoxCollider, SphereCollider, CapsuleCollider: each with a trigger flag; the component's
//     enabled flag is the collider's. A collider takes part only while it is enabled and its
//     object is active in the hierarchy.
//   - Rigidbody: kinematic flag, gravity flag, mass; an explosion impulse and a torque impulse.
//     Kinematic bodies and plain colliders follow their transforms (copied in before each fixed
//     step); a dynamic body is moved by the world and its pose written back after each step.
//   - Contacts: after each step, every pair of taking-part colliders that overlaps now and did
//     not after the previous step, with at least one trigger, gets one call on each side
//     (Component::OnContact with the other side's collider), in a fixed order. A call whose
//     receiving object is no longer active in the hierarchy is dropped. A collider switched off
//     and on again while overlapping counts as a new pair.
//   - A static floor at y = 0 for thrown bodies.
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
  ~Collider() override;
  bool isTrigger = false;
  Vec3 center{0, 0, 0};  // in the object's local space

  // The body on the same object, if any.
  Rigidbody* attachedRigidbody() const;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class Physics;
  std::uint32_t proxy_ = 0;       // the physics world's handle of this collider; 0: none
  std::uint32_t generation_ = 0;  // bumped each time it stops taking part
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
};

// A capsule along the local y axis; height includes both caps.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
};

class Rigidbody : public Component {
 public:
  ~Rigidbody() override;
  float mass = 1.0f;

  bool isKinematic() const { return kinematic_; }
  // Switching kinematic off keeps the body where it is, at rest; impulses then move it.
  void SetKinematic(bool on);
  bool useGravity() const { return gravity_; }
  void SetUseGravity(bool on);

  Vec3 velocity() const;
  Vec3 angularVelocity() const;
  void SetVelocity(Vec3 v);

  // An impulse away from centre - (0, upwardsModifier, 0): size force * (1 - d / radius), with d
  // the distance from centre to the body; nothing when d > radius. Velocity changes by size / mass.
  void AddExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier);
  // An angular impulse: angular velocity changes by the inverse inertia times the torque.
  void AddTorque(Vec3 torque);

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class Physics;
  bool kinematic_ = true;
  bool gravity_ = false;
  Vec3 velocity_{0, 0, 0};
  Vec3 angularVelocity_{0, 0, 0};
  std::uint32_t body_ = 0;
};

class Physics {
 public:
  explicit Physics(World& world);
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;
  ~Physics();

  // One fixed step: transforms copied in, the world advanced, dynamic poses written back.
  void Simulate(float step);
  // Delivers the contacts of the new overlaps found by the last step.
  void DeliverContacts();

  // The static floor (a plane at height y).
  void SetFloor(bool on, float y = 0.0f);
  Vec3 gravity{0, -9.81f, 0};

  // Counters for tests and benchmarks.
  int contactCallsDelivered() const { return contactCalls_; }
  int overlappingPairs() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  World* world_;
  int contactCalls_ = 0;
};

}  // namespace platform
