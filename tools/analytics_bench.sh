#!/bin/sh
# The store benchmark: EVENTS records (10 million unless given) from simulated players whose
# sessions follow the balance report's win rates (at 6 taps a second, a human rate), put into a
# throwaway local ClickHouse in batches over its HTTP interface, as endpoints would, and the
# funnel report counted in the store against the same records read as JSON lines.
#   tools/analytics_bench.sh [EVENTS] [BLAZERUN]
# Prints events a second for the ingest and the seconds of each funnel; checks both funnels agree.
set -e
cd "$(dirname "$0")/.."
EVENTS="${1:-10000000}"
BLAZERUN="${2:-build/test/blazerun}"
work="$(mktemp -d)"
trap 'tools/clickhouse.sh stop "$work/store" >/dev/null 2>&1; rm -rf "$work"' EXIT INT TERM
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

"$BLAZERUN" --balance "$work/balance" --taps-per-second 6 --seeds 3 > /dev/null
mkdir -p "$work/logs"
t0="$(now)"
node tools/analytics_bench/generate.mjs "$work/balance.csv" "$EVENTS" "$work/logs" 20
echo "generated in $(since "$t0") s: $(du -sh "$work/logs" | cut -f1) of JSON lines"

base="$(tools/clickhouse.sh start "$work/store")"
insert="${base}?query=INSERT%20INTO%20blazerun.events%20FORMAT%20JSONEachRow"
# Four streams side by side, each posting its logs in batches of 100000 lines.
t0="$(now)"
ls "$work"/logs/*.jsonl | awk '{ print > ("'"$work"'/part" (NR % 4)) }'
for p in "$work"/part*; do
  (
    for f in $(cat "$p"); do
      split -l 100000 -d -a 4 "$f" "$f.batch-"
      for b in "$f".batch-*; do curl -sSf --data-binary @"$b" "$insert"; rm -f "$b"; done
    done
  ) &
done
wait
ingest="$(since "$t0")"
rows="$(printf 'SELECT count() FROM blazerun.events' | curl -sSf --data-binary @- "$base")"
echo "ingest: $rows events in $ingest s: $(awk -v n="$rows" -v s="$ingest" 'BEGIN { printf "%.0f", n / s }') events a second"

t0="$(now)"
"$BLAZERUN" --funnel "$base" "$work/store" > /dev/null
echo "funnel from the store: $(since "$t0") s"
t0="$(now)"
"$BLAZERUN" --funnel "$work"/logs/*.jsonl "$work/files" > /dev/null
echo "funnel from the JSON lines: $(since "$t0") s"
cmp "$work/store.csv" "$work/files.csv" && echo "both funnels agree"
