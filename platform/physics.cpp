#include "platform/physics.h"

#include "platform/world.h"

namespace platform {

// Interim: the Bullet world follows; until then nothing overlaps and nothing moves.
struct Physics::Impl {
  bool floorOn = true;
  float floorY = 0;
};
struct Rigidbody::Body {};

Collider::~Collider() = default;
Rigidbody* Collider::attachedRigidbody() const { return GetComponent<Rigidbody>(); }
void Collider::OnEnabled() {}
void Collider::OnDisabled() {}

Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;
void Rigidbody::SetKinematic(bool on) { kinematic_ = on; }
void Rigidbody::SetUseGravity(bool on) { gravity_ = on; }
Vec3 Rigidbody::velocity() const { return Vec3(0); }
Vec3 Rigidbody::angularVelocity() const { return Vec3(0); }
void Rigidbody::SetVelocity(Vec3) {}
Vec3 Rigidbody::worldCenterOfMass() const { return transform().position(); }
void Rigidbody::AddExplosionForce(float, Vec3, float, float) {}
void Rigidbody::AddTorque(Vec3) {}
void Rigidbody::OnEnabled() {}
void Rigidbody::OnDisabled() {}

Physics::Physics(World& world) : impl_(std::make_unique<Impl>()), world_(&world) {}
Physics::~Physics() = default;
void Physics::Simulate(float) {}
void Physics::DeliverContacts() {}
void Physics::SetFloor(bool on, float y) { impl_->floorOn = on; impl_->floorY = y; }
bool Physics::floorOn() const { return impl_->floorOn; }
float Physics::floorY() const { return impl_->floorY; }
void Physics::SetContactFrame(Transform*) {}
void Physics::SetLayerCollision(int, int, bool) {}
bool Physics::LayersCollide(int, int) const { return true; }
int Physics::overlappingPairs() const { return 0; }
int Physics::collidersTakingPart() const { return 0; }
void Physics::Register(Collider&) {}
void Physics::Unregister(Collider&) {}

}  // namespace platform
