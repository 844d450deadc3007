#!/bin/sh
# The funnel report counted in the store equals the report from the same events as log files:
# several players (installs), sessions that complete, fail and stop at different levels, one
# batch stored twice (a copy counts once), and the same CSV both ways.
set -e
BLAZERUN="$1"
SOURCE="$2"
. "$SOURCE/tests/analytics/store_lib.sh"
start_store
url="$(insert_url)"
n=0
for run in "4 1 8" "2 2 0" "6 3 8" "3 4 3" "1 5 8"; do
  set -- $run
  n=$((n + 1))
  "$BLAZERUN" --headless --levels "$1" --seed "$2" --taps-per-second "$3" --save-dir "$work/p$((n % 3))" \
    --analytics-url "$url" > /dev/null
done
# A batch sent again, as after a kill between the answer and the cursor's write.
head -n 3 "$work/p1/analytics.jsonl" | curl -sSf --data-binary @- "$url" > /dev/null
"$BLAZERUN" --funnel "$work"/p*/analytics.jsonl "$work/files" > /dev/null
"$BLAZERUN" --funnel "$base" "$work/store" > "$work/store.out"
if ! cmp "$work/files.csv" "$work/store.csv"; then
  echo "from files:"; cat "$work/files.csv"; echo "from the store:"; cat "$work/store.csv"; exit 1
fi
[ -s "$work/store.png" ] || { echo "no picture from the store"; exit 1; }
awk -F, 'NR > 1 && $5 > 0 { f = 1 } END { exit !f }' "$work/files.csv" || { echo "no failed level in the fixture"; exit 1; }
echo "funnel from the store equals funnel from files: $(($(wc -l < "$work/files.csv") - 1)) levels"
