#!/bin/sh
# A headless run of three levels with the endpoint set to a local store's HTTP interface: its
# events are in the store, one row per event, equal to the local log; the run plays and prints
# exactly as without an endpoint.
set -e
BLAZERUN="$1"
SOURCE="$2"
. "$SOURCE/tests/analytics/store_lib.sh"
start_store
"$BLAZERUN" --headless --levels 3 --save-dir "$work/plain" > "$work/plain.out"
"$BLAZERUN" --headless --levels 3 --save-dir "$work/sent" --analytics-url "$(insert_url)" > "$work/sent.out"
cmp "$work/plain.out" "$work/sent.out" || { echo "the run's lines changed with an endpoint set"; exit 1; }
log_rows "$work/sent/analytics.jsonl" > "$work/log.tsv"
store_rows > "$work/store.tsv"
[ -s "$work/log.tsv" ] || { echo "no records in the log"; exit 1; }
if ! cmp "$work/log.tsv" "$work/store.tsv"; then
  echo "the store's rows differ from the log:"; diff "$work/log.tsv" "$work/store.tsv" | head -20; exit 1
fi
echo "end to end: $(wc -l < "$work/log.tsv") events, one row each"
