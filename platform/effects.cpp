#include "platform/effects.h"

#include <algorithm>
#include <cmath>

#include "platform/world.h"

namespace platform {

// ---- ParticleEffect ------------------------------------------------------------------------

void ParticleEffect::SizeStorage() {
  if (particles_.empty()) particles_.resize(static_cast<std::size_t>(std::max(maxParticles, 1)));
}

void ParticleEffect::EnsureCapacity() {
  SizeStorage();
  if (rng_ != 0) return;
  // Seeds follow the order in which effects are first used, so a run is repeatable.
  std::uint32_t seed = world().effects().nextSeed_++ * 0x9E3779B9u;
  rng_ = seed ? seed : 1u;
}

float ParticleEffect::NextRandom() {
  // xorshift32: small, fast and private to the effect.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleEffect::Spawn(int n) {
  if (n <= 0) return;
  EnsureCapacity();
  const Vec3 origin = transform().position();
  const int capacity = static_cast<int>(particles_.size());
  for (int k = 0; k < n && count_ < capacity; ++k) {
    Vec3 dir;
    do {
      dir = Vec3(NextRandom(), NextRandom(), NextRandom()) * 2.0f - 1.0f;
    } while (glm::dot(dir, dir) > 1.0f || glm::dot(dir, dir) < 1e-6f);
    Particle& p = particles_[count_++];
    p.position = origin;
    p.velocity = glm::normalize(dir) * startSpeed;
    p.age = 0;
    p.lifetime = startLifetime;
    p.size = startSize;
  }
}

void ParticleEffect::Play() {
  paused_ = false;
  if (running_) return;
  EnsureCapacity();
  running_ = true;
  playing_ = true;
  time_ = 0;
  emitDebt_ = 0;
  Spawn(burstCount);
}

void ParticleEffect::Pause() { paused_ = true; }

void ParticleEffect::Stop() {
  paused_ = false;
  running_ = false;
  emitDebt_ = 0;
  if (count_ == 0) playing_ = false;
}

void ParticleEffect::Clear() {
  count_ = 0;
  if (!running_) playing_ = false;
}

void ParticleEffect::Emit(int n) { Spawn(n); }

void ParticleEffect::Advance(float dt) {
  if (paused_) return;
  const float step = dt * simulationSpeed;

  // Age first, so that particles born in this frame start at age 0.
  for (int i = 0; i < count_;) {
    Particle& p = particles_[i];
    p.age += step;
    if (p.age >= p.lifetime) {
      p = particles_[--count_];  // order does not matter to the renderer
      continue;
    }
    p.velocity.y -= gravity * step;
    p.position += p.velocity * step;
    ++i;
  }

  if (running_) {
    float emitting = step;
    time_ += step;
    if (!looping && time_ >= duration) {
      emitting = std::max(0.0f, step - (time_ - duration));
      time_ = duration;
      running_ = false;
    }
    emitDebt_ += emissionRate * emitting;
    const int n = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(n);
    Spawn(n);
  }
  if (!running_ && count_ == 0) playing_ = false;
}

void ParticleEffect::OnAttached() { world().effects().Attached(*this); }

void ParticleEffect::OnEnabled() {
  EnsureCapacity();
  world().effects().effects_.Add(this);
  if (playOnEnable) Play();
}

void ParticleEffect::OnDisabled() {
  world().effects().effects_.Remove(this);
  // An effect switched off starts afresh when it is switched on again.
  Stop();
  Clear();
}

// ---- Trail ---------------------------------------------------------------------------------

void Trail::Clear() {
  count_ = 0;
  hasLast_ = false;
}

const TrailPoint& Trail::point(int i) const { return ring_[(head_ - i + kMaxPoints) % kMaxPoints]; }

float Trail::WidthAt(float age) const {
  const float f = time > 0 ? std::clamp(age / time, 0.0f, 1.0f) : 1.0f;
  return startWidth + (endWidth - startWidth) * f;
}

void Trail::Advance(float dt) {
  for (int i = 0; i < count_; ++i) ring_[(head_ - i + kMaxPoints) % kMaxPoints].age += dt;
  while (count_ > 0 && point(count_ - 1).age > time) --count_;
  if (!emitting) return;
  // A point only where the object has moved to: one standing still leaves no streak.
  const Vec3 p = transform().position();
  if (hasLast_ && glm::distance(last_, p) < minVertexDistance) return;
  head_ = (head_ + 1) % kMaxPoints;
  ring_[head_] = TrailPoint{p, 0};
  count_ = std::min(count_ + 1, kMaxPoints);
  last_ = p;
  hasLast_ = true;
}

void Trail::OnAttached() { world().effects().Attached(*this); }

void Trail::OnEnabled() { world().effects().trails_.Add(this); }

// The streak is kept while switched off, as a trail renderer does: its owner clears it.
void Trail::OnDisabled() { world().effects().trails_.Remove(this); }

// ---- Effects service -----------------------------------------------------------------------

void Effects::Attached(ParticleEffect& e) {
  attachedEffects_.push_back(Handle<ParticleEffect>(&e));
  unprepared_ = true;
}

void Effects::Attached(Trail& t) {
  attachedTrails_.push_back(Handle<Trail>(&t));
  unprepared_ = true;
}

namespace {
// Forgets the destroyed, and keeps room in `list` for every one left: any may be switched on.
template <class T, class List>
void KeepRoomForAll(std::vector<Handle<T>>& attached, List& list) {
  attached.erase(std::remove_if(attached.begin(), attached.end(), [](const Handle<T>& h) { return !h.get(); }),
                 attached.end());
  if (attached.size() > list.capacity()) list.Reserve(std::max(attached.size(), list.capacity() * 2));
}
}  // namespace

void Effects::PrepareStorage() {
  unprepared_ = false;
  KeepRoomForAll(attachedEffects_, effects_);
  KeepRoomForAll(attachedTrails_, trails_);
  for (const Handle<ParticleEffect>& h : attachedEffects_) h.get()->SizeStorage();
}

void Effects::Advance(float dt) {
  if (unprepared_) PrepareStorage();
  effects_.Walk([dt](ParticleEffect* e) { e->Advance(dt); });
  trails_.Walk([dt](Trail* t) { t->Advance(dt); });
}

}  // namespace platform
