#!/bin/sh
# Ten levels played with the store stopped: the run plays and prints as without an endpoint, the
# queue (the log) stays within its cap and nothing is acknowledged. When the store is back, the
# next start sends everything.
set -e
BLAZERUN="$1"
SOURCE="$2"
. "$SOURCE/tests/analytics/store_lib.sh"
start_store
port="$(cat "$store/http_port")"
url="$(insert_url)"
stop_store
"$BLAZERUN" --headless --levels 10 --save-dir "$work/plain" > "$work/plain.out"
"$BLAZERUN" --headless --levels 10 --save-dir "$work/saves" --analytics-url "$url" > "$work/down.out" 2> "$work/down.err"
cmp "$work/plain.out" "$work/down.out" || { echo "the run's lines changed with the store away"; exit 1; }
grep -q "events stay in the log" "$work/down.err" || { echo "the outage was not told:"; cat "$work/down.err"; exit 1; }
[ "$(cat "$work/saves/analytics.cursor" 2>/dev/null || echo 0)" = 0 ] || { echo "a cursor moved with the store away"; exit 1; }
for f in "$work/saves"/analytics*.jsonl; do
  [ "$(wc -c < "$f")" -le 1048576 ] || { echo "$f is past the log's cap"; exit 1; }
done
events="$(log_rows "$work/saves"/analytics*.jsonl | wc -l)"
expected="$(log_rows "$work/plain/analytics.jsonl" | wc -l)"
[ "$events" -eq "$expected" ] && [ "$events" -gt 0 ] || { echo "expected $expected events in the log, found $events"; exit 1; }
start_store "$port"
"$BLAZERUN" --headless --levels 0 --save-dir "$work/saves" --analytics-url "$url" > /dev/null
log_rows "$work/saves"/analytics*.jsonl > "$work/log.tsv"
store_rows > "$work/store.tsv"
cmp "$work/log.tsv" "$work/store.tsv" || { echo "not everything was sent on return"; diff "$work/log.tsv" "$work/store.tsv" | head; exit 1; }
echo "server down: $events events queued, all sent on return"
