// One frame of 10,000 float tweens through a setter: ours beside the tweeny library, same run.
// Reports ns per tween and allocations per frame once warmed up. Both write each value through
// a callback, with the same out-quad ease and a 1/60 s frame.
#include <benchmark/benchmark.h>
#include <tweeny/tweeny.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "platform/tween.h"
#include "platform/world.h"

#include "support/allocation_counter.h"

namespace {
// Benchmarks count every allocation.
const bool gCountAll = (allocation_counter::counting = true);
}  // namespace

namespace {

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60;

void Report(benchmark::State& state, long allocations) {
  state.counters["ns_per_tween"] =
      benchmark::Counter(kTweens, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_TweensAdvance(benchmark::State& state) {
  platform::World world;
  std::vector<float> values(kTweens);
  for (int i = 0; i < kTweens; ++i) {
    // Long, endless tweens: none ends while the benchmark runs; the default ease (out-quad).
    world.tweens().Float(0, 1, 1000 + 0.001f * i, [v = &values[i]](float x) { *v = x; }).SetLoops(-1);
  }
  for (int i = 0; i < 10; ++i) world.tweens().Advance(kFrame, kFrame);
  const long before = allocation_counter::count;
  for (auto _ : state) {
    world.tweens().Advance(kFrame, kFrame);
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  Report(state, allocation_counter::count - before);
}
BENCHMARK(BM_TweensAdvance)->Unit(benchmark::kMicrosecond);

void BM_TweenyStep(benchmark::State& state) {
  std::vector<float> values(kTweens);
  std::vector<tweeny::tween<float>> tweens;
  tweens.reserve(kTweens);
  for (int i = 0; i < kTweens; ++i) {
    auto t = tweeny::from(0.0f).to(1.0f).during(1000000 + i).via(tweeny::easing::quadraticOut);
    t.onStep([v = &values[i]](float x) {
      *v = x;
      return false;
    });
    tweens.push_back(std::move(t));
  }
  for (int i = 0; i < 10; ++i)
    for (auto& t : tweens) t.step(16);
  const long before = allocation_counter::count;
  for (auto _ : state) {
    for (auto& t : tweens) t.step(16);  // milliseconds, as one 1/60 s frame
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  Report(state, allocation_counter::count - before);
}
BENCHMARK(BM_TweenyStep)->Unit(benchmark::kMicrosecond);

}  // namespace

// The two run interleaved in random order, six times each, so neither pays alone for a machine
// that is busy or still warming up; flags given on the command line override these.
int main(int argc, char** argv) {
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char repetitions[] = "--benchmark_repetitions=6";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, {interleave, repetitions, aggregates});
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
