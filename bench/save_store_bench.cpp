// Cost on the frame of a save that the committer writes later (time and allocations), of one
// durable save made at once (Save and Commit: temporary file, fsync, rename, folder fsync, the
// backup; what a level's end waits for) for a plain and a sealed file once the sealed file's key
// is derived, of opening a sealed file in a new run (one PBKDF2 derivation at
// SaveStore::kKdfIterations), and of opening one sealed with a former password after a rotation
// (one more derivation for each password tried before it).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/save_store.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/temp_folder.h"

namespace {

// This thread's allocations are counted; the committer's, off the frame, are not.
const bool gCountAll = (allocation_counter::counting = true);

const char* kPassword = "BenchPassword0000001";

// A store whose sealed file is written and its key derived, as the game's is once it runs.
struct SealedStore {
  TempFolder dir;
  platform::SaveStore store{dir.str()};
  const platform::SaveSettings pass = platform::SaveSettings::Aes(kPassword);
  SealedStore() {
    store.Save("level", std::uint16_t{0}, "pass", pass);
    store.Commit();  // derives the key once
  }
};

// Allocations on this thread per iteration since `before`.
double AllocationsPer(const benchmark::State& state, long before) {
  return double(allocation_counter::count - before) / double(state.iterations());
}

// A coin pickup's save, as the game makes it, with the committer writing the sealed file
// alongside as often as it does in play.
void BM_SaveDeferred(benchmark::State& state) {
  SealedStore s;
  std::int32_t coin = 0;
  const long before = allocation_counter::count;
  for (auto _ : state) s.store.Save("coin", ++coin, "pass", s.pass);
  state.counters["allocs_per_save"] = AllocationsPer(state, before);
}
BENCHMARK(BM_SaveDeferred)->Unit(benchmark::kNanosecond);

void BM_SaveAndCommitPlain(benchmark::State& state) {
  TempFolder dir;
  platform::SaveStore store(dir.str());
  std::int32_t coin = 0;
  const long before = allocation_counter::count;
  for (auto _ : state) {
    store.Save("coin", ++coin, "non");
    store.Commit();
  }
  state.counters["allocs_per_commit"] = AllocationsPer(state, before);
}
BENCHMARK(BM_SaveAndCommitPlain)->Unit(benchmark::kMicrosecond);

void BM_SaveAndCommitSealed(benchmark::State& state) {
  SealedStore s;
  std::int32_t coin = 0;
  const long before = allocation_counter::count;
  for (auto _ : state) {
    s.store.Save("coin", ++coin, "pass", s.pass);
    s.store.Commit();
  }
  state.counters["allocs_per_commit"] = AllocationsPer(state, before);
}
BENCHMARK(BM_SaveAndCommitSealed)->Unit(benchmark::kMicrosecond);

void BM_OpenSealedInANewRun(benchmark::State& state) {
  TempFolder dir;
  const auto pass = platform::SaveSettings::Aes(kPassword);
  { platform::SaveStore(dir.str()).Save("level", std::uint16_t{3}, "pass", pass); }
  for (auto _ : state) {
    platform::SaveStore store(dir.str());
    benchmark::DoNotOptimize(store.Load<std::uint16_t>("level", "pass", pass));
  }
}
BENCHMARK(BM_OpenSealedInANewRun)->Unit(benchmark::kMillisecond);

void BM_OpenSealedWithAFormerPassword(benchmark::State& state) {
  TempFolder dir;
  { platform::SaveStore(dir.str()).Save("level", std::uint16_t{3}, "pass", platform::SaveSettings::Aes(kPassword)); }
  const auto rotated = platform::SaveSettings::Aes("BenchPassword0000002", {kPassword});
  for (auto _ : state) {
    platform::SaveStore store(dir.str());
    store.SetMessageSink([](const std::string&) {});  // the rotation note, every iteration
    benchmark::DoNotOptimize(store.Load<std::uint16_t>("level", "pass", rotated));
  }
}
BENCHMARK(BM_OpenSealedWithAFormerPassword)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
