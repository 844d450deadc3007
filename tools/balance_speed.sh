#!/bin/sh
# The balance report's speed-up from parallel processes: the full report (30 levels x 3 tap
# rates x 3 seeds) with one process, then with N (default: one per processor), and the ratio.
# Usage: tools/balance_speed.sh [BLAZERUN [N]]
set -e
cd "$(dirname "$0")/.."
game=${1:-build/test/blazerun}
jobs=${2:-$(nproc)}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
seconds() { sed -n 's/^balance: .* in \([0-9.]*\) s with .*/\1/p'; }
one=$("$game" --balance "$out/one" --seeds 3 --jobs 1 | seconds)
many=$("$game" --balance "$out/many" --seeds 3 --jobs "$jobs" | seconds)
cmp -s "$out/one.csv" "$out/many.csv" || { echo "balance_speed: the two reports differ" >&2; exit 1; }
echo "balance report, 270 runs: $one s with 1 process, $many s with $jobs processes: $(echo "$one $many" | awk '{printf "%.1f", $1 / $2}') times faster"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
