#include "platform/effects.h"

#include <gtest/gtest.h>

#include "platform/world.h"
#include "support/allocation_counter.h"

namespace {

using platform::ParticleEffect;
using platform::Trail;
using platform::Vec3;

class EffectTest : public ::testing::Test {
 protected:
  EffectTest() {
    effect = &world.scene().CreateObject("fx").AddComponent<ParticleEffect>();
    effect->duration = 1.0f;
    effect->emissionRate = 20;
    effect->startLifetime = 0.5f;
    effect->burstCount = 0;
    world.Load();
  }
  void Seconds(float s) { world.Run(int(s / 0.02f + 0.5f), 0.02f); }
  // Frames of 0.02 s until the effect stops playing (at most 10 s).
  int FramesUntilDone() {
    int n = 0;
    while (effect->IsPlaying() && n < 500) {
      world.Step(0.02f);
      ++n;
    }
    return n;
  }

  platform::World world;
  ParticleEffect* effect = nullptr;
};

TEST_F(EffectTest, IsPlayingThroughPlayPauseClearAndTheEndOfTheRun) {
  EXPECT_FALSE(effect->IsPlaying());
  effect->Play();
  EXPECT_TRUE(effect->IsPlaying());
  Seconds(0.2f);
  EXPECT_NEAR(effect->particleCount(), 4, 1);

  // Paused: frozen and not playing.
  effect->Pause();
  EXPECT_FALSE(effect->IsPlaying());
  const int count = effect->particleCount();
  const Vec3 first = effect->particles()[0].position;
  const float time = effect->time();
  Seconds(0.3f);
  EXPECT_EQ(effect->particleCount(), count);
  EXPECT_EQ(effect->particles()[0].position, first);
  EXPECT_EQ(effect->time(), time);

  // Play resumes where it stood.
  effect->Play();
  EXPECT_TRUE(effect->IsPlaying());
  Seconds(0.2f);
  EXPECT_NEAR(effect->time(), 0.4f, 1e-4f);

  // Clear: the particles vanish, the run goes on.
  effect->Clear();
  EXPECT_EQ(effect->particleCount(), 0);
  EXPECT_TRUE(effect->IsPlaying());
  Seconds(0.1f);
  EXPECT_GT(effect->particleCount(), 0);

  // The run ends at 1 s of its own time; the effect plays until its last particle has died.
  Seconds(0.6f);  // own time 1.1 s: no new particles since 1.0
  EXPECT_TRUE(effect->IsPlaying());
  EXPECT_GT(effect->particleCount(), 0);
  Seconds(0.45f);  // the last particle, born just before 1.0 s, lives 0.5 s
  EXPECT_FALSE(effect->IsPlaying());
  EXPECT_EQ(effect->particleCount(), 0);
}

TEST_F(EffectTest, SimulationSpeedShortensTheRun) {
  // A run of 1 s plus the last particles' 0.5 s, divided by the speed.
  const struct {
    float speed;
    int frames;
  } cases[] = {{1, 75}, {2, 38}, {5, 15}};
  for (const auto& c : cases) {
    effect->Stop();
    effect->Clear();
    effect->simulationSpeed = c.speed;
    effect->Play();
    EXPECT_NEAR(FramesUntilDone(), c.frames, 1) << "speed " << c.speed;
  }
}

TEST_F(EffectTest, EmitSpawnsNowWithinAFixedCapacity) {
  effect->Emit(5);
  EXPECT_EQ(effect->particleCount(), 5);
  EXPECT_FALSE(effect->IsPlaying()) << "emitting is not playing";
  const platform::Particle* storage = effect->particles();
  Seconds(0.3f);
  EXPECT_EQ(effect->particleCount(), 5) << "they live and move without a run";
  EXPECT_NE(effect->particles()[0].position, Vec3(0));
  Seconds(0.3f);
  EXPECT_EQ(effect->particleCount(), 0);

  effect->Emit(effect->maxParticles + 100);
  EXPECT_EQ(effect->particleCount(), effect->maxParticles);
  EXPECT_EQ(effect->particles(), storage) << "the array is made once";
}

TEST_F(EffectTest, EmissionRateOverTimeAndBurst) {
  effect->startLifetime = 10;
  effect->emissionRate = 50;
  effect->burstCount = 3;
  effect->Play();
  EXPECT_EQ(effect->particleCount(), 3) << "the burst comes with Play";
  Seconds(0.5f);
  EXPECT_NEAR(effect->particleCount(), 3 + 25, 1);
  effect->emissionRate = 10;  // the rate is read every frame, as the emission pulse needs
  Seconds(1.0f);
  EXPECT_NEAR(effect->particleCount(), 3 + 25 + 5, 1) << "only until the run's end at 1 s";
}

TEST_F(EffectTest, LoopingRunsUntilStoppedThenFadesOut) {
  effect->looping = true;
  effect->Play();
  Seconds(3.0f);
  EXPECT_TRUE(effect->IsPlaying());
  effect->Stop();
  EXPECT_TRUE(effect->IsPlaying()) << "its particles live on";
  Seconds(0.3f);
  EXPECT_TRUE(effect->IsPlaying());
  Seconds(0.25f);
  EXPECT_FALSE(effect->IsPlaying());
}

TEST_F(EffectTest, SwitchedOffItStopsAndClears) {
  effect->looping = true;
  effect->Play();
  Seconds(0.2f);
  effect->gameObject().SetActive(false);
  EXPECT_FALSE(effect->IsPlaying());
  EXPECT_EQ(effect->particleCount(), 0);
  effect->playOnEnable = true;
  effect->gameObject().SetActive(true);
  EXPECT_TRUE(effect->IsPlaying());
}

TEST(TrailTest, KeepsAShortRingOfRecentPlacesAndClearsWithoutAStreak) {
  platform::World world;
  Trail& trail = world.scene().CreateObject("ball").AddComponent<Trail>();
  trail.time = 0.3f;
  trail.startWidth = 0.2f;
  world.Load();
  platform::Transform& t = trail.transform();

  for (int i = 0; i < 10; ++i) {
    t.Translate(Vec3(0, 0, 0.1f));
    world.Step(0.02f);
  }
  EXPECT_EQ(trail.pointCount(), 10);
  EXPECT_EQ(trail.point(0).position, t.position()) << "newest first";
  EXPECT_FLOAT_EQ(trail.WidthAt(0), 0.2f);
  EXPECT_FLOAT_EQ(trail.WidthAt(0.15f), 0.1f);

  // Points older than `time` go; standing still adds none.
  world.Run(20, 0.02f);
  EXPECT_EQ(trail.pointCount(), 0);

  // A fast, long trail is capped by its ring.
  trail.time = 10;
  for (int i = 0; i < 100; ++i) {
    t.Translate(Vec3(0, 0, 0.1f));
    world.Step(0.02f);
  }
  EXPECT_EQ(trail.pointCount(), Trail::kMaxPoints);

  // Reused elsewhere after a clear: nothing joins the old place to the new one.
  trail.Clear();
  EXPECT_EQ(trail.pointCount(), 0);
  t.SetPosition(Vec3(5, 0, 0));
  world.Step(0.02f);
  ASSERT_EQ(trail.pointCount(), 1);
  EXPECT_EQ(trail.point(0).position, Vec3(5, 0, 0));
}

// An effect or a trail first switched on in play (a form's flame, a pooled prop's burst) finds
// its particles and its place in the lists made: at load, or, when added later, in the first
// frame after, before it can be switched on.
TEST(EffectStorageTest, EffectsAndTrailsFirstSwitchedOnInPlayAllocateNothing) {
  platform::World world;
  auto make = [&world](const char* name, int particles) {
    platform::GameObject& o = world.scene().CreateObject(name);
    auto& e = o.AddComponent<ParticleEffect>();
    e.maxParticles = particles;
    e.burstCount = 8;
    o.AddComponent<Trail>();
    o.SetActive(false);
    return &o;
  };
  std::vector<platform::GameObject*> atLoad;
  for (int i = 0; i < 40; ++i) atLoad.push_back(make("at load", 16 + i));
  world.Load();
  platform::GameObject* later = make("added in play", 64);
  world.Step(0.02f);

  allocation_counter::Scope scope;
  for (platform::GameObject* o : atLoad) {
    o->SetActive(true);
    o->GetComponent<ParticleEffect>()->Play();
    o->transform().SetLocalPosition(Vec3(1, 0, 0));
  }
  later->SetActive(true);
  later->GetComponent<ParticleEffect>()->Play();
  for (int i = 0; i < 5; ++i) world.Step(0.02f);
  EXPECT_EQ(scope.allocations(), 0);
  EXPECT_GT(later->GetComponent<ParticleEffect>()->particleCount(), 0);
  EXPECT_GT(atLoad.back()->GetComponent<Trail>()->pointCount(), 0);
}

}  // namespace
