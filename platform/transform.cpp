/*
 * Works out world placement on demand and turns world values back into local ones. A getter that
 * misses its cache runs its Compute method, which asks the parent first, stores the result in a
 * mutable member and sets its bit in cached_. Changes go the other way: Drop clears the bits from
 * the changed transform down its branch, so the next read computes anew. SetParent ties the two
 * together: it reads the world values, relinks, writes them back through the setters and then
 * tells the scene.
 */
#include "platform/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene.h"

namespace platform {

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  parent_ = nullptr;
  Invalidate();
}

void Transform::Drop(std::uint8_t mask) {
  if (!(cached_ & mask)) return;
  if (cached_ & mask & kRotation) ++turns_;
  cached_ &= ~mask;
  ++changes_;
  // A child that caches none of the mask ends its branch: tested here, which saves most calls.
  for (Transform* c : children_)
    if (c->cached_ & mask) c->Drop(mask);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // A transform cannot become its own descendant.
  if (newParent && newParent->IsChildOf(*this)) return;
  // Copies, not references: the getters return the cache members, which are computed anew once the
  // parent has changed.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();
  DetachFromParent();
  parent_ = newParent;
  Invalidate();
  if (newParent) newParent->children_.push_back(this);
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
    // Undoes the parent's scale per axis: a world scale of 6 under a parent scale of 2 gives a
    // local 3. A zero parent scale cannot be divided out, so the world value itself is stored.
    SetLocalScale(Vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x, ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                       ps.z != 0 ? worldScale.z / ps.z : worldScale.z));
  }
  owner_->scene().OnParentChanged(*owner_);
}

const glm::mat4& Transform::ComputeLocalToWorld() const {
  const glm::mat4 m = glm::translate(glm::mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1), localScale_);
  localToWorld_ = parent_ ? parent_->localToWorld() * m : m;
  cached_ |= kMatrix;
  return localToWorld_;
}

const glm::mat4& Transform::ComputeWorldToLocal() const {
  worldToLocal_ = glm::inverse(localToWorld());
  cached_ |= kInverse;
  return worldToLocal_;
}

Vec3 Transform::TransformPoint(const Vec3& local) const { return Vec3(localToWorld() * glm::vec4(local, 1)); }

Vec3 Transform::InverseTransformPoint(const Vec3& world) const { return Vec3(worldToLocal() * glm::vec4(world, 1)); }

const Vec3& Transform::ComputePosition() const {
  if (!parent_) {
    worldPosition_ = localPosition_;
  } else {
    // The parent first, which keeps the caching invariant.
    parent_->position();
    if (!(cached_ & kOffset)) {
      // Composed step by step rather than through matrices (the most read value of the
      // runtime), up to the root, whose own position is added last.
      Vec3 p = localPosition_;
      const Transform* t = parent_;
      // Under a root at (5, 0, 0) with scale 2 and no rotation, a child at local (1, 0, 0) gets
      // offset_ (2, 0, 0) and world position (7, 0, 0).
      for (; t->parent_; t = t->parent_) p = t->localPosition_ + t->localRotation_ * (t->localScale_ * p);
      offset_ = t->localRotation_ * (t->localScale_ * p);
      root_ = t;
      // After a mere move the root may cache nothing else. Without this bit a later turn of the
      // root would stop in Drop at once and leave stale offsets below.
      t->cached_ |= kBase;
      cached_ |= kOffset;
    }
    worldPosition_ = root_->localPosition_ + offset_;
  }
  cached_ |= kPosition;
  return worldPosition_;
}

void Transform::SetPosition(const Vec3& world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

const Quat& Transform::ComputeRotation() const {
  worldRotation_ = parent_ ? parent_->rotation() * localRotation_ : localRotation_;
  cached_ |= kRotation;
  return worldRotation_;
}

void Transform::SetRotation(const Quat& world) {
  SetLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world);
}

const Vec3& Transform::ComputeScale() const {
  worldScale_ = parent_ ? parent_->lossyScale() * localScale_ : localScale_;
  cached_ |= kScale;
  return worldScale_;
}

}  // namespace platform
