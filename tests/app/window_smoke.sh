#!/bin/sh
# The real window path: on a virtual X display the game opens its window with its GL context,
# loads the scene, draws and steps its frames, takes a mouse click on the terms' accept control
# from the X server (through SDL, the device input and the UI to the save store) and closes
# cleanly. Skipped where there is no Xvfb or xdotool.
set -u
game=$1
. "$(dirname "$0")/../support/window_test.sh"
begin_window_test
# Leak checking stops at the GL and X libraries' own allocations, which are theirs to keep.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy \
  timeout 300 "$game" --frames 600 --save-dir "$dir/save" >"$dir/out" 2>&1 &
game_pid=$!
find_game_window || { echo "the game's window did not appear"; cat "$dir/out"; exit 1; }
accept_terms "$dir/save" || { echo "the click on the accept control never reached the game"; cat "$dir/out"; exit 1; }
wait "$game_pid"
rc=$?
cat "$dir/out"
[ "$rc" -eq 0 ] || { echo "blazerun exited with $rc"; exit 1; }
grep -q "^blazerun: window 540 x 960, OpenGL" "$dir/out" || { echo "no window line"; exit 1; }
grep -q "^blazerun: closed after 600 frames" "$dir/out" || { echo "no closing line"; exit 1; }
grep -q '"status":"start"' "$dir/save/analytics.jsonl" || { echo "the level did not start"; exit 1; }
grep -q '"accept":{"type":"bool","value":true}' "$dir/save/non.save" ||
  { echo "the click on the accept control did not reach the game"; cat "$dir/save/non.save"; exit 1; }
echo "window smoke: passed"
