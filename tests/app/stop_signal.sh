#!/bin/sh
# A stop from outside (SIGTERM, SIGINT) ends the game promptly and keeps what it saved: headless,
# and in a real window on a virtual X display where Xvfb and xdotool are at hand.
set -u
game=$1
dir=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "$*"; exit 1; }
. "$(dirname "$0")/../support/wait_for.sh"
# The bound is generous: the game takes a few milliseconds, a slow sanitizer build well under it.
bound_tenths=15

# Waits for the process to end within the bound and sets rc to its exit status, or to "still
# running". A process that has ended stays a zombie until waited for, so it is waited for here.
ended_within_bound() {
  n=0
  while [ "$(ps -o stat= -p "$1" 2>/dev/null | cut -c1)" != "Z" ] && kill -0 "$1" 2>/dev/null; do
    [ "$n" -ge "$bound_tenths" ] && { kill -KILL "$1"; wait "$1"; rc="still running"; return; }
    sleep 0.1
    n=$((n + 1))
  done
  wait "$1"
  rc=$?
}

# The level the next start begins with, from its own start event.
next_start_level() {
  "$game" --headless --levels 0 --save-dir "$1" >/dev/null 2>"$dir/next.err" || fail "the next start failed: $(cat "$dir/next.err")"
  grep -q "set aside\|damaged" "$dir/next.err" && fail "the next start found damage: $(cat "$dir/next.err")"
  tail -n 1 "$1/analytics.jsonl" | grep '"status":"start"' | sed -n 's/.*"name":"\([0-9]*\)".*/\1/p'
}

for entry in TERM:15 INT:2; do
  sig=${entry%:*}
  signo=${entry#*:}
  save="$dir/headless-$sig"
  "$game" --headless --levels 100000 --save-dir "$save" >"$dir/out" 2>"$dir/err" &
  pid=$!
  wait_for '"complete"' "$save/analytics.jsonl" 600 0.1 || fail "headless: no level completed within a minute"
  kill -"$sig" "$pid"
  ended_within_bound "$pid"
  [ "$rc" = "still running" ] && fail "headless: still running $bound_tenths tenths of a second after SIG$sig"
  grep -q "^blazerun: stopped by SIG$sig after [0-9]* levels" "$dir/err" || fail "headless: no stop message: $(cat "$dir/err")"
  [ "$rc" -eq $((128 + signo)) ] || fail "headless: exit status $rc after SIG$sig"
  completed=$(grep -c '^level [0-9]*: ' "$dir/out")
  [ "$(next_start_level "$save")" = "$completed" ] || fail "headless: $completed levels played, the next start is not level $completed"
  ls "$save" | grep -q '\.tmp' && fail "headless: a temporary file is left behind"
done
echo "headless stop: passed"

. "$(dirname "$0")/../support/window_test.sh"
window_tools_present || { echo "the window case is skipped"; exit 0; }
start_virtual_display "$dir" || { echo "Xvfb did not start: the window case is skipped"; exit 0; }
save="$dir/window"
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy "$game" --save-dir "$save" >"$dir/out" 2>&1 &
pid=$!
find_game_window || fail "the game's window did not appear: $(cat "$dir/out")"
# The terms' accept control, clicked until the acceptance is saved, then a moment of play.
accept_terms "$save" || fail "window: the click on the accept control never reached the game"
sleep 0.5
kill -TERM "$pid"
ended_within_bound "$pid"
[ "$rc" = "still running" ] && fail "window: still running $bound_tenths tenths of a second after SIGTERM"
[ "$rc" -eq 0 ] || fail "window: exit status $rc: $(cat "$dir/out")"
grep -q "^blazerun: closed by SIGTERM" "$dir/out" || fail "window: no closing line: $(cat "$dir/out")"
grep -q '"accept":{"type":"bool","value":true}' "$save/non.save" || fail "window: the accepted terms were not kept: $(ls -la "$save"; cat "$save/non.save"; cat "$dir/out")"
echo "window stop: passed"
