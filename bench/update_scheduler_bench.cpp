// Dispatch cost of the ordered update scheduler against two baselines: a plain loop over
// function pointers (the floor) and a vector of std::function (the usual alternative).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "platform/update_scheduler.h"
#include "platform/world.h"

#include "support/allocation_counter.h"

namespace {
// Benchmarks count every allocation.
const bool gCountAll = (allocation_counter::counting = true);
}  // namespace

namespace {

// Each callback does a single increment, so nearly all the measured time is the cost of reaching
// it.
struct Counter {
  int n = 0;
  void Tick() { ++n; }
};

int gSink = 0;
void FreeTick(Counter* c) { ++c->n; }

void BM_SchedulerDispatch(benchmark::State& state) {
  const auto count = std::size_t(state.range(0));
  platform::World world;
  std::vector<Counter> counters(count);
  // The scheduler is given the address of each element, so the vector must keep its size from here
  // on.
  for (auto& c : counters) world.scheduler().AddUpdate(UpdateCallback::Of<&Counter::Tick>(&c));
  OrderedUpdatePostCallback* hook = world.scheduler().postHook();
  // Run before the allocation count is read, so anything allocated only by the first dispatch
  // stays out of allocs_per_dispatch.
  hook->OnUpdate();  // warm-up
  const long before = allocation_counter::count;
  for (auto _ : state) {
    hook->OnUpdate();
    // Makes the compiler assume memory is read here, so the increments must be stored on each pass
    // and cannot be merged across iterations.
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_dispatch"] = double(allocation_counter::count - before) / double(state.iterations());
  // Callbacks run divided by elapsed time, then inverted, gives seconds per callback: 100
  // callbacks over 1000 iterations in 0.0002 s is 5e8 per second, inverted 2e-9, or 2 ns.
  state.counters["ns_per_callback"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FunctionPointerFloor(benchmark::State& state) {
  const auto count = std::size_t(state.range(0));
  std::vector<Counter> counters(count);
  struct Entry {
    void (*fn)(Counter*);
    Counter* target;
  };
  std::vector<Entry> entries;
  for (auto& c : counters) entries.push_back({&FreeTick, &c});
  for (auto _ : state) {
    // The test comes before the decrement, so three entries run as 2, 1, 0 and the unsigned index
    // never wraps inside the body.
    for (std::size_t i = entries.size(); i-- > 0;) entries[i].fn(entries[i].target);
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_callback"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  gSink += counters[0].n;
}

void BM_StdFunctionVector(benchmark::State& state) {
  const auto count = std::size_t(state.range(0));
  std::vector<Counter> counters(count);
  std::vector<std::function<void()>> fns;
  for (auto& c : counters) fns.emplace_back([&c] { c.Tick(); });
  for (auto _ : state) {
    for (std::size_t i = fns.size(); i-- > 0;) fns[i]();
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_callback"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// Each Arg arrives as state.range(0). With 1 the fixed cost of a dispatch falls on a single
// callback; with 10000 it is spread thin.
BENCHMARK(BM_SchedulerDispatch)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(BM_FunctionPointerFloor)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(BM_StdFunctionVector)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK_MAIN();
