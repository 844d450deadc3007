#!/bin/sh
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer) in
# build/fuzz and runs each for SECONDS (default 30), as many at once as there are cores, starting
# from its seeds and regressions in tests/fuzz/<target>/. The corpus each run grows is kept in
# build/fuzz/corpus/<target>. An input that makes a target fail is left in
# build/fuzz/crashes/<target>/; copy it into tests/fuzz/<target>/regressions once it passes (or
# pending/ until its fix lands), and the ordinary tests replay it. Exits 1 when a target failed.
set -e
cd "$(dirname "$0")/.."
seconds="${1:-30}"
targets="options level_data save_store script"
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DBLAZE_FUZZ=ON >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done) >/dev/null

# Inputs may write only under this folder (the save store target makes its save folders here).
tmp="$PWD/build/fuzz/tmp"
rm -rf "$tmp"

run() {
  t="$1"
  mkdir -p "build/fuzz/corpus/$t" "build/fuzz/crashes/$t" "$tmp/$t"
  asan="detect_leaks=1"
  leaks=1
  if [ "$t" = save_store ]; then
    # The key derivation allocates in each of its 100000 rounds: recording a stack for each would
    # slow this target tenfold (the replay test gives full stacks). Its store lives across inputs
    # to reuse derived keys, so only the leak check at exit applies.
    asan="$asan:malloc_context_size=0:quarantine_size_mb=16"
    leaks=0
  fi
  if TMPDIR="$tmp/$t" ASAN_OPTIONS="$asan" UBSAN_OPTIONS=print_stacktrace=1 \
      "build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -detect_leaks="$leaks" -print_final_stats=1 -artifact_prefix="build/fuzz/crashes/$t/" \
      "build/fuzz/corpus/$t" "tests/fuzz/$t/seed" "tests/fuzz/$t/regressions" >"build/fuzz/$t.log" 2>&1; then
    echo 0 >"build/fuzz/$t.status"
  else
    echo 1 >"build/fuzz/$t.status"
  fi
}

jobs="$(nproc)"
running=0
for t in $targets; do
  echo "fuzz: $t for $seconds s"
  run "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait
    running=0
  fi
done
wait
rm -rf "$tmp"

failed=""
for t in $targets; do
  log="build/fuzz/$t.log"
  if [ "$(cat "build/fuzz/$t.status")" = 0 ]; then
    echo "fuzz: $t: $(grep -E '^stat::number_of_executed_units' "$log" | tr -s ' ' | cut -d' ' -f2) inputs, no fault"
  else
    failed="$failed $t"
    echo "fuzz: $t FAILED (log: $log)"
    grep -E '^==[0-9]+== ?ERROR|runtime error|what\(\)|^SUMMARY|Test unit written' "$log" | head -6
    # The first frames in the project's own code.
    grep -E '^ +#[0-9]+ .* in (platform|app|level|LLVMFuzzerTestOneInput|ParseLevelData|[A-Z][A-Za-z]+\()' "$log" |
      head -6 | sed -E 's/ 0x[0-9a-f]+ in / /'
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz: failed:$failed"
  exit 1
fi
