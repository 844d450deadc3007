// Cost of one durable save (temporary file, fsync, rename, folder fsync) for a plain and a sealed
// file once the sealed file's key is derived, of opening a sealed file in a new run (one PBKDF2
// derivation at SaveStore::kKdfIterations), and of opening one sealed with a former password
// after a rotation (one more derivation for each password tried before it).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/save_store.h"
#include "tests/support/temp_folder.h"

namespace {

const char* kPassword = "BenchPassword0000001";

void BM_SavePlain(benchmark::State& state) {
  TempFolder dir;
  platform::SaveStore store(dir.str());
  std::int32_t coin = 0;
  for (auto _ : state) store.Save("coin", ++coin, "non");
}
BENCHMARK(BM_SavePlain)->Unit(benchmark::kMicrosecond);

void BM_SaveSealed(benchmark::State& state) {
  TempFolder dir;
  platform::SaveStore store(dir.str());
  const auto pass = platform::SaveSettings::Aes(kPassword);
  store.Save("level", std::uint16_t{0}, "pass", pass);  // derives the key once
  std::int32_t coin = 0;
  for (auto _ : state) store.Save("coin", ++coin, "pass", pass);
}
BENCHMARK(BM_SaveSealed)->Unit(benchmark::kMicrosecond);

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
