// Contact detection per fixed step on a run's worth of triggers: 700 fireballs (spheres) flying
// over 200 props (boxes) that stand on the moving track root, with the game's own set-up: the
// fireballs' layer that ignores itself, swept spheres. Measured with contacts found in the world
// frame and in the track root's frame, where the props stand still.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "combat/ball_manager.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/world.h"

namespace {

using platform::Vec3;

constexpr int kFireballs = 700;
constexpr int kProps = 200;
constexpr int kFireballLayer = BallManager::kCollisionLayer;
constexpr float kStep = 0.02f;

struct RunScene {
  platform::World world;
  platform::Transform* track = nullptr;
  std::vector<platform::Transform*> balls;

  // fireballLayer false: the fireballs on the default layer, meeting one another (the old set-up).
  explicit RunScene(bool trackFrame, bool fireballLayer = true, int fireballs = kFireballs) {
    platform::Scene& s = world.scene();
    platform::Random random(3);
    track = &s.CreateObject("track").transform();
    // Props in five lanes, 2.5 apart along the track.
    for (int i = 0; i < kProps; ++i) {
      platform::GameObject& prop = s.CreateObject("prop", track);
      prop.transform().SetLocalPosition(Vec3(float(i % 5) - 2.0f, 0, 5.0f + 2.5f * float(i / 5)));
      auto& box = prop.AddComponent<platform::BoxCollider>();
      box.isTrigger = true;
      box.center = Vec3(0, 0.5f, 0);
    }
    // Fireballs in flight between the character and 30 units ahead; as in the game, they never
    // meet each other.
    platform::Transform* pool = &s.CreateObject("fireBall").transform();
    for (int i = 0; i < fireballs; ++i) {
      platform::GameObject& ball = s.CreateObject("ball", pool);
      ball.transform().SetLocalPosition(Vec3(random.Range(-2.5f, 2.5f), 0.5f, random.Range(0, 30)));
      auto& sphere = ball.AddComponent<platform::SphereCollider>();
      sphere.isTrigger = true;
      sphere.radius = 0.15f;
      sphere.layer = fireballLayer ? kFireballLayer : 0;
      sphere.swept = true;
      balls.push_back(&ball.transform());
    }
    BallManager::SetUpCollisionLayer(world.physics());
    if (trackFrame) world.physics().SetContactFrame(track);
    world.Load();
  }

  // What a frame's updates do before a step: the track runs at 3 units/s, fireballs fly at 5.
  void Move() {
    Vec3 t = track->localPosition();
    t.z -= 3.0f * kStep;
    if (t.z < -75.0f) t.z += 75.0f;
    track->SetLocalPosition(t);
    for (platform::Transform* b : balls) {
      Vec3 p = b->localPosition();
      p.z += 5.0f * kStep;
      if (p.z > 30.0f) p.z -= 30.0f;
      b->SetLocalPosition(p);
    }
  }

  void Step() {
    world.physics().Simulate(kStep);
    world.physics().DeliverContacts();
  }
};

// Steps the scene while the benchmark runs, after 50 steps that settle the broadphase, and
// counts the overlaps and contact calls per step.
void MeasureSteps(benchmark::State& state, RunScene& scene) {
  for (int i = 0; i < 50; ++i) {
    scene.Move();
    scene.Step();
  }
  const int callsBefore = scene.world.physics().contactCallsDelivered();
  double overlaps = 0;
  for (auto _ : state) {
    scene.Move();
    scene.Step();
    overlaps += scene.world.physics().overlappingPairs();
  }
  state.counters["overlaps/step"] = overlaps / double(state.iterations());
  state.counters["calls/step"] =
      double(scene.world.physics().contactCallsDelivered() - callsBefore) / double(state.iterations());
}

void BM_ContactStep(benchmark::State& state) {
  RunScene scene(state.range(0) != 0);
  MeasureSteps(state, scene);
}
BENCHMARK(BM_ContactStep)->ArgName("trackFrame")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same step with the fireballs on the default layer, where every pair of them is tested.
void BM_ContactStepFireballsMeeting(benchmark::State& state) {
  RunScene scene(true, false);
  MeasureSteps(state, scene);
}
BENCHMARK(BM_ContactStepFireballsMeeting)->Unit(benchmark::kMicrosecond);

// The goal of the busiest run: every fireball in flight (about 2,700) leaves at once, then the
// next step. Each removal is O(1); the step sweeps the slots out.
void BM_RemoveEveryFireball(benchmark::State& state) {
  RunScene scene(true, true, int(state.range(0)));
  scene.Step();
  for (auto _ : state) {
    for (platform::Transform* b : scene.balls) b->gameObject().SetActive(false);
    scene.Step();
    state.PauseTiming();
    for (platform::Transform* b : scene.balls) b->gameObject().SetActive(true);
    scene.Step();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RemoveEveryFireball)->Arg(2700)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
