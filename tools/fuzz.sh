#!/bin/sh
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer) in
# build/fuzz and runs each for SECONDS (default 30), starting from its seeds and regressions in
# tests/fuzz/<target>/. The corpus each run grows is kept in build/fuzz/corpus/<target>.
# An input that makes a target fail is left in build/fuzz/crashes/<target>/; copy it into
# tests/fuzz/<target>/regressions once it passes (or pending/ until its fix lands), and the
# ordinary tests replay it. Exits 1 when any target failed.
set -e
cd "$(dirname "$0")/.."
seconds="${1:-30}"
targets="options level_data save_store script"
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DBLAZE_FUZZ=ON >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)

# Inputs may write only under this folder (the save store target makes its save folder here).
tmp="$PWD/build/fuzz/tmp"
failed=""
for t in $targets; do
  corpus="build/fuzz/corpus/$t"
  crashes="build/fuzz/crashes/$t"
  log="build/fuzz/$t.log"
  rm -rf "$tmp"
  mkdir -p "$corpus" "$crashes" "$tmp"
  asan="detect_leaks=1"
  leaks=1
  if [ "$t" = save_store ]; then
    # The key derivation allocates in each of its 100000 rounds: recording a stack for each would
    # slow this target tenfold (the replay test gives full stacks). Its store lives across inputs
    # to reuse derived keys, so only the leak check at exit applies.
    asan="$asan:malloc_context_size=0:quarantine_size_mb=16"
    leaks=0
  fi
  echo "fuzz: $t for ${seconds} s"
  if TMPDIR="$tmp" ASAN_OPTIONS="$asan" UBSAN_OPTIONS=print_stacktrace=1 \
      "build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -detect_leaks="$leaks" -print_final_stats=1 -artifact_prefix="$crashes/" \
      "$corpus" "tests/fuzz/$t/seed" "tests/fuzz/$t/regressions" >"$log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$log" | tr '\n' ' ' || true; echo
  else
    echo "fuzz: $t FAILED; the log is $log, the input in $crashes/:"
    grep -E '^==[0-9]+==ERROR|runtime error|^ *#[0-9] |^SUMMARY|Test unit written' "$log" | head -20
    failed="$failed $t"
  fi
done
rm -rf "$tmp"
if [ -n "$failed" ]; then
  echo "fuzz: failed:$failed"
  exit 1
fi
echo "fuzz: no fault in$(printf ' %s' $targets)"
