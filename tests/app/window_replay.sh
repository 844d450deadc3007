#!/bin/sh
# A person's run in a real window, recorded: on a virtual X display the game takes clicks and a
# drag from the X server at the machine's own frame times; the recording then plays back
# headless and in a window with every state digest the same and the same analytics events.
# Skipped where there is no Xvfb or xdotool.
set -u
game=$1
. "$(dirname "$0")/../support/window_test.sh"
begin_window_test
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy
timeout 300 "$game" --frames 900 --save-dir "$dir/save" --record "$dir/run.rec" >"$dir/out" 2>&1 &
game_pid=$!
find_game_window || { echo "the game's window did not appear"; cat "$dir/out"; exit 1; }
# The terms' accept control, then the title tapped and a drag across the track while the run
# lasts.
accept_terms "$dir/save" || { echo "the terms were not accepted"; exit 1; }
xdotool mousemove --window "$window" 270 700 click 1
sleep 0.3
xdotool mousemove --window "$window" 270 800 mousedown 1
for x in 150 400 200 380 270; do
  xdotool mousemove --window "$window" "$x" 800
  sleep 0.4
done
xdotool mouseup 1
wait "$game_pid"
rc=$?
cat "$dir/out"
[ "$rc" -eq 0 ] || { echo "blazerun exited with $rc"; exit 1; }
grep -q "^blazerun: recorded 900 frames into" "$dir/out" || { echo "no recording line"; exit 1; }
# Frames of a window differ in length: the recording keeps each one's.
[ "$(grep '^f ' "$dir/run.rec" | cut -d' ' -f2 | sort -u | wc -l)" -gt 1 ] ||
  { echo "every frame recorded with one time"; exit 1; }
events() { sed 's/.*"name":"\([^"]*\)".*"status":"\([a-z]*\)".*/\2 \1/' "$1/analytics.jsonl"; }
for how in headless window; do
  if [ "$how" = window ]; then flag=--window; else flag=""; fi
  "$game" --replay "$dir/run.rec" $flag --save-dir "$dir/$how" >"$dir/$how.out" 2>&1 ||
    { echo "the $how replay failed"; cat "$dir/$how.out"; exit 1; }
  [ "$(events "$dir/save")" = "$(events "$dir/$how")" ] ||
    { echo "the $how replay's events differ"; events "$dir/save"; echo ---; events "$dir/$how"; exit 1; }
done
cat "$dir/headless.out"
echo "window replay: passed"
