#!/bin/sh
# Power cuts: RUNS runs (100 unless given), ten installs side by side, each run killed with
# kill -9 at a random moment while it plays and delivers; between some rounds the store is
# stopped and started again, and one round plays with it away. After a last run of each install
# that drains its queue, every event of every local log is in the store: none missing, and
# count(DISTINCT id) equals the events logged. Prints runs, events, missing and duplicates
# before and after de-duplication.
set -e
BLAZERUN="$1"
SOURCE="$2"
RUNS="${3:-100}"
. "$SOURCE/tests/analytics/store_lib.sh"
start_store
port="$(cat "$store/http_port")"
url="$(insert_url)"
installs=10
rounds=$(( (RUNS + installs - 1) / installs ))
seed=1
runs=0
killed=0
round=1
while [ $round -le $rounds ]; do
  case $round in
    4) stop_store ;;                  # this round plays with the store away
    5) start_store "$port" ;;
    7) stop_store; start_store "$port" ;;
  esac
  pids=""
  i=1
  while [ $i -le $installs ] && [ $runs -lt "$RUNS" ]; do
    "$BLAZERUN" --headless --levels 12 --seed $seed --save-dir "$work/install$i" --analytics-url "$url" \
      >/dev/null 2>>"$work/runs.err" &
    pids="$pids $!"
    seed=$((seed + 1))
    runs=$((runs + 1))
    i=$((i + 1))
  done
  # A random moment for each: from the start-up (the last run's queue goes out) to the end of
  # play and its last try to send.
  for pid in $pids; do
    delay="$(awk -v s="$seed$pid" 'BEGIN { srand(s); printf "%.2f", 0.05 + rand() * 1.6 }')"
    ( sleep "$delay"; kill -9 "$pid" 2>/dev/null && echo killed >> "$work/killed" ) &
  done
  wait
  round=$((round + 1))
done
killed="$(wc -l < "$work/killed" 2>/dev/null || echo 0)"
i=1
while [ $i -le $installs ]; do
  "$BLAZERUN" --headless --levels 0 --save-dir "$work/install$i" --analytics-url "$url" >/dev/null 2>>"$work/runs.err" &
  i=$((i + 1))
done
wait
log_rows "$work"/install*/analytics*.jsonl > "$work/log.tsv"
events="$(wc -l < "$work/log.tsv")"
distinct="$(cut -f1 "$work/log.tsv" | sort -u | wc -l)"
[ "$events" -eq "$distinct" ] || { echo "the logs hold $events events but only $distinct ids"; exit 1; }
rows="$(query 'SELECT count() FROM blazerun.events')"
stored="$(query 'SELECT count(DISTINCT id) FROM blazerun.events')"
store_rows FINAL > "$work/store.tsv"
cut -f1 "$work/log.tsv" > "$work/log.ids"
cut -f1 "$work/store.tsv" > "$work/store.ids"
missing="$(comm -23 "$work/log.ids" "$work/store.ids" | wc -l)"
extra="$(comm -13 "$work/log.ids" "$work/store.ids" | wc -l)"
after="$(( $(wc -l < "$work/store.tsv") - stored ))"
echo "power cuts: $runs runs ($killed killed by kill -9), $events events logged, $stored distinct ids stored," \
  "$missing missing, $((rows - stored)) duplicates before de-duplication, $after after"
[ "$missing" -eq 0 ] && [ "$extra" -eq 0 ] && [ "$stored" -eq "$events" ] && [ "$after" -eq 0 ] || {
  echo "the store does not hold exactly the logged events"; head -5 "$work/runs.err"; exit 1; }
cmp -s "$work/log.tsv" "$work/store.tsv" || { echo "a stored row differs from its logged event"; exit 1; }
