// Effects: CPU particle effects and trails, advanced once per frame, drawn later by a renderer.
//
// Implements:
//   - particle effects: play (a run of `duration` seconds; looping runs until stopped), pause
//     (frozen, not playing), stop (ends the run; live particles fade out), clear (particles
//     vanish at once; a running effect keeps running), emit n (now, playing or not), is-playing
//     (from play until the run has ended and the last particle has died), a constant emission
//     rate over time and a simulation speed (a multiplier on the effect's own time)
//   - trails: a streak behind a moving object, kept as a short fixed ring of past positions;
//     clear, start and end width, lifetime of a point
// Particles live in a fixed-capacity array per effect, made once, when the scene loads or at the
// start of the frame after the effect was added: a frame allocates nothing.
// Particles are in world space; each effect draws its randomness from its own seeded generator,
// so effects never change the game's random sequence.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/sweep_list.h"

namespace platform {

class World;

struct Particle {
  Vec3 position{0, 0, 0};  // world space
  Vec3 velocity{0, 0, 0};  // units per second
  float age = 0;           // seconds of the effect's own time
  float lifetime = 1;
  float size = 0.1f;
};

class ParticleEffect final : public Component {
 public:
  float duration = 1.0f;  // seconds of one run
  bool looping = false;
  float emissionRate = 0;        // particles per second while running (rate over time)
  int burstCount = 10;           // particles emitted at the start of each run
  float simulationSpeed = 1.0f;  // multiplier on the effect's own time
  float startLifetime = 0.5f;    // seconds
  float startSpeed = 2.0f;       // units per second, in a random direction
  float startSize = 0.2f;
  float gravity = 0;  // units per second squared, towards -y
  Vec3 color{1, 1, 1};
  bool playOnEnable = false;
  int maxParticles = 256;  // capacity, fixed when the array is first made

  // Starts a run at its beginning; resumes a paused effect; nothing while already playing.
  void Play();
  void Pause();
  void Stop();
  void Clear();
  void Emit(int n);
  bool IsPlaying() const { return playing_ && !paused_; }
  bool IsPaused() const { return paused_; }
  // Seconds of the effect's own time since its run began.
  float time() const { return time_; }

  int particleCount() const { return count_; }
  const Particle* particles() const { return particles_.data(); }

  // Moves the effect on by dt seconds of frame time (times simulationSpeed).
  void Advance(float dt);

 protected:
  void OnAttached() override;
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class Effects;
  void SizeStorage();     // the particle array, at its capacity
  void EnsureCapacity();  // the array and, at first use, the effect's seed
  float NextRandom();     // in [0, 1)
  void Spawn(int n);

  std::vector<Particle> particles_;  // size fixed when made; the first count_ are alive
  int count_ = 0;
  float time_ = 0;
  float emitDebt_ = 0;    // fraction of a particle owed by the emission rate
  bool running_ = false;  // inside a run: emitting over time
  bool playing_ = false;  // from Play until the run has ended and the last particle died
  bool paused_ = false;
  std::uint32_t rng_ = 0;  // 0 until first used
};

struct TrailPoint {
  Vec3 position{0, 0, 0};
  float age = 0;  // seconds
};

class Trail final : public Component {
 public:
  static constexpr int kMaxPoints = 32;

  float startWidth = 0.1f;          // width at the object
  float endWidth = 0;               // width at the tail
  float time = 0.3f;                // seconds a point lives
  float minVertexDistance = 0.05f;  // a new point only after moving this far
  bool emitting = true;

  // The streak vanishes; it starts again from the object's current place.
  void Clear();
  int pointCount() const { return count_; }
  // Point i, 0 the newest; i < pointCount().
  const TrailPoint& point(int i) const;
  // Width at a point of the given age.
  float WidthAt(float age) const;

  void Advance(float dt);

 protected:
  void OnAttached() override;
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  std::array<TrailPoint, kMaxPoints> ring_{};
  int head_ = 0;  // index of the newest point
  int count_ = 0;
  Vec3 last_{0, 0, 0};  // where the newest point was laid, even after it expired
  bool hasLast_ = false;
};

class Effects {
 public:
  explicit Effects(World& world) : world_(&world) {}
  // Frame step 6: advances every enabled effect and trail on an active object.
  void Advance(float dt);
  // Makes the storage of every effect and trail added since the last call, whether or not it is
  // switched on yet: the world calls it when the scene loads, and each frame before advancing,
  // so that an effect first switched on in play (a form's flame, a pooled prop's burst) finds
  // its particles and its place in the lists made.
  void PrepareStorage();
  World& world() const { return *world_; }

 private:
  friend class ParticleEffect;
  friend class Trail;
  World* world_;
  void Attached(ParticleEffect& e);
  void Attached(Trail& t);

  SweepList<ParticleEffect*> effects_;
  SweepList<Trail*> trails_;
  // Every effect and trail added, until seen destroyed.
  std::vector<Handle<ParticleEffect>> attachedEffects_;
  std::vector<Handle<Trail>> attachedTrails_;
  bool unprepared_ = false;
  std::uint32_t nextSeed_ = 1;
};

}  // namespace platform
