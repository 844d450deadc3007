// Transform: parent, ordered children, local position, rotation and scale of one object.
//
// World placement follows the parent chain; setting a world value computes the local one.
// World values are cached per transform and recomputed only after a change of the object's own
// local values or of any transform up its parent chain. A transform below a root also keeps its
// offset from the root's origin (the root's rotation and scale applied), so that a root that only
// moves (the stage, every frame) costs its descendants one addition each, with the same floats.
// Parent and child links are raw pointers: a child is destroyed with its parent and unlinks
// itself when destroyed alone, so the links never dangle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "platform/memory_resource.h"

#include "platform/math.h"

namespace platform {

class GameObject;

class Transform {
 public:
  // store: where the list of children takes its storage (the scene's block store).
  Transform(GameObject& owner, pmr::memory_resource& store) : owner_(&owner), children_(&store) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  Transform* parent() const { return parent_; }
  // Re-parents; keeps the world placement unless worldPositionStays is false. nullptr: scene root.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  std::size_t childCount() const { return children_.size(); }
  // Child number i in child order; nullptr when i is out of range.
  Transform* GetChild(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  const pmr::vector<Transform*>& children() const { return children_; }
  // Room for `more` children besides the ones it has, so that adopting them allocates nothing.
  void ReserveChildren(std::size_t more) { children_.reserve(children_.size() + more); }
  bool IsChildOf(const Transform& ancestor) const;

  const Vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vec3& p) {
    const bool same = SameBits(localPosition_, p);
    localPosition_ = p;
    // A root's move leaves its descendants' offsets from it as they were; another's does not.
    if (!same) Drop(parent_ ? kMoved : kRootMoved);
  }
  const Quat& localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quat& q) {
    const bool same = SameBits(localRotation_, q);
    localRotation_ = q;
    if (!same) Invalidate();
  }
  Vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalScale(const Vec3& s) {
    const bool same = SameBits(localScale_, s);
    localScale_ = s;
    if (!same) Invalidate();
  }

  // World values are returned from the cache: a reference stays valid until the next change on
  // the parent chain, so copy it to keep it. A cached one is read in place, without a call.
  const Vec3& position() const { return (cached_ & kPosition) ? worldPosition_ : ComputePosition(); }
  void SetPosition(const Vec3& world);
  const Quat& rotation() const { return (cached_ & kRotation) ? worldRotation_ : ComputeRotation(); }
  void SetRotation(const Quat& world);
  Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
  void SetEulerAngles(const Vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }
  // Product of the scales along the parent chain (no shear is modelled).
  const Vec3& lossyScale() const { return (cached_ & kScale) ? worldScale_ : ComputeScale(); }

  // The rotated (0, 0, 1).
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  // Moves by v in the object's own axes: position += rotation * v.
  void Translate(const Vec3& v) { SetPosition(position() + rotation() * v); }

  // Counts the times this transform's cached world values were dropped. While it caches a world
  // value, any change of its own local values or of one up its chain drops it, so a count read
  // while it caches one and the same count later mean nothing on its chain has changed since.
  std::uint32_t changes() const { return changes_; }
  // Counts the times this transform's cached world rotation was dropped. While it caches one
  // (rotation() was read), a change of a rotation, a scale or a parent on its chain drops it and
  // a move does not, so the same count later means only positions may have changed since.
  std::uint32_t turns() const { return turns_; }

  // Local-to-world matrix and its inverse.
  const glm::mat4& localToWorld() const { return (cached_ & kMatrix) ? localToWorld_ : ComputeLocalToWorld(); }
  const glm::mat4& worldToLocal() const { return (cached_ & kInverse) ? worldToLocal_ : ComputeWorldToLocal(); }
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;

 private:
  friend class Scene;
  void DetachFromParent();
  // Compute and cache the world values that the getters above find not cached.
  const Vec3& ComputePosition() const;
  const Quat& ComputeRotation() const;
  const Vec3& ComputeScale() const;
  const glm::mat4& ComputeLocalToWorld() const;
  const glm::mat4& ComputeWorldToLocal() const;
  // Drops the cached world values of this transform and of every transform below it.
  void Invalidate() { Drop(kAll); }
  // Drops the cached values of `mask` of this transform and of every transform below it.
  void Drop(std::uint8_t mask);
  // A value set again bit for bit leaves every cached world value as it would be computed anew
  // (a pose set each frame mostly is), so its caches stay. Bits, not ==: -0 and 0 differ.
  template <typename T>
  static bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  }

  // Which world values are cached. kOffset: offset_ and root_ (below a root only); kBase: on a
  // root, some descendant keeps an offset made with its rotation and scale.
  // Invariant, for each drop mask below: a transform caches a value of the mask only while its
  // parent caches one too (each value is computed after the parent's, an offset after the
  // parent's position), so a drop stops at a transform that caches none of it.
  enum : std::uint8_t {
    kPosition = 1,
    kRotation = 2,
    kScale = 4,
    kMatrix = 8,
    kInverse = 16,
    kOffset = 32,
    kBase = 64,
  };
  static constexpr std::uint8_t kRootMoved = kPosition | kMatrix | kInverse;  // a root moved
  static constexpr std::uint8_t kMoved = kRootMoved | kOffset;                // a transform below one moved
  static constexpr std::uint8_t kAll = 0x7f;                                  // anything else changed
  mutable std::uint8_t cached_ = 0;
  std::uint32_t changes_ = 0;
  std::uint32_t turns_ = 0;
  mutable Vec3 worldPosition_{0, 0, 0};
  // The root's rotation and scale applied to the position in the root's space: the world position
  // is the root's local position plus this, as the whole chain composed would give it.
  mutable Vec3 offset_{0, 0, 0};
  mutable const Transform* root_ = nullptr;
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable Vec3 worldScale_{1, 1, 1};
  mutable glm::mat4 localToWorld_{1};
  mutable glm::mat4 worldToLocal_{1};

  GameObject* owner_;
  Transform* parent_ = nullptr;
  pmr::vector<Transform*> children_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
};

}  // namespace platform
