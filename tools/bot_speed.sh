#!/bin/sh
# Prints how fast the headless bot plays the 30 levels natively and as WebAssembly under node,
# and the ratio of the two. Builds both first: the native release build (build/release, as ./run
# does) and the node build (build/web-node, by tools/build_web.sh).
#   tools/bot_speed.sh [RUNS]   each build plays RUNS times (5 unless given); medians are shown
# Node runs without NODE_EXTRA_CA_CERTS (see below); where it is set, the ratio with it is shown too.
# Each run starts from an empty save folder, with the same seed. The two builds may end levels
# with other figures (their floating-point maths differs), so only the times are compared.
set -e
cd "$(dirname "$0")/.."
runs="${1:-5}"
case "$runs" in ''|*[!0-9]*|0) echo "bot_speed: RUNS must be a whole number above 0, not '$runs'" >&2; exit 2 ;; esac

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "bot_speed: building the native release build and the node build" >&2
{ ./tools/setup.sh &&
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBLAZE_BENCH=OFF &&
  cmake --build build/release --target blazerun -j"$(nproc)" &&
  ./tools/build_web.sh; } >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }

# Wall time in microseconds of one run of the command given, in a fresh save folder.
timed() {
  levels="$1"; shift
  rm -rf "$work/save"
  start=$(date +%s%N)
  "$@" --headless --levels "$levels" --seed 1 --save-dir "$work/save" >"$work/out" 2>&1 ||
    { cat "$work/out" >&2; echo "bot_speed: '$*' failed" >&2; exit 1; }
  end=$(date +%s%N)
  grep -q '^summary: ' "$work/out" || { cat "$work/out" >&2; echo "bot_speed: '$*' gave no summary" >&2; exit 1; }
  echo $(( (end - start) / 1000 ))
}

# The median of a file of times, in seconds.
median() {
  sort -n "$1" | awk '{ t[NR] = $1 } END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.3f\n", m / 1e6 }'
}

# Node loads the certificates that NODE_EXTRA_CA_CERTS names as it boots, before any of the game's
# code runs (30-40 ms on a machine that sets it for a proxy's certificate); the headless run opens
# no connection, so node runs without it here, as on a machine that does not set it.
node_env=""
if [ -n "${NODE_EXTRA_CA_CERTS:-}" ]; then
  node_env="-u NODE_EXTRA_CA_CERTS"
  echo "bot_speed: NODE_EXTRA_CA_CERTS is set; the node runs go without it (the run opens no connection)" >&2
fi

# The two builds take turns, so that a change in the machine's load falls on both alike. Start-up
# alone is a run of no level (node's includes compiling the WebAssembly).
i=0
while [ "$i" -lt "$runs" ]; do
  timed 30 ./build/release/blazerun >>"$work/native_run"
  timed 30 env $node_env node build/web-node/blazerun.js >>"$work/wasm_run"
  timed 0 ./build/release/blazerun >>"$work/native_start"
  timed 0 env $node_env node build/web-node/blazerun.js >>"$work/wasm_start"
  # And as the machine's setting has it, for the comparison.
  if [ -n "$node_env" ]; then timed 30 node build/web-node/blazerun.js >>"$work/wasm_run_set"; fi
  i=$((i + 1))
done
native_run=$(median "$work/native_run")
wasm_run=$(median "$work/wasm_run")
native_start=$(median "$work/native_start")
wasm_start=$(median "$work/wasm_start")

awk -v n="$native_run" -v w="$wasm_run" -v ns="$native_start" -v ws="$wasm_start" -v runs="$runs" 'BEGIN {
  printf "headless bot, 30 levels, median of %d runs:\n", runs
  printf "  native:             %7.3f s  (start-up %.3f s)\n", n, ns
  printf "  wasm under node:    %7.3f s  (start-up %.3f s)\n", w, ws
  printf "  ratio wasm/native:  %7.2fx  (goal: within 1.5x)\n", w / n
  if (n - ns > 0) printf "  play alone:         %7.2fx  (start-up taken off both)\n", (w - ws) / (n - ns)
}'
if [ -n "$node_env" ]; then
  awk -v n="$native_run" -v w="$(median "$work/wasm_run_set")" 'BEGIN {
    printf "  with NODE_EXTRA_CA_CERTS as set: %.3f s, %.2fx\n", w, w / n }'
fi
echo "  machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1); node $(node --version); emscripten $(emcc --version 2>/dev/null | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')"
