#!/bin/sh
# The real window path: on a virtual X display the game opens its window with its GL context,
# loads the scene, draws and steps its frames, takes a mouse click on the terms' accept control
# from the X server (through SDL, the device input and the UI to the save store) and closes
# cleanly. Skipped where there is no Xvfb or xdotool.
set -u
game=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "no $tool here: skipped"; exit 77; }
done
dir=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
. "$(dirname "$0")/support/virtual_display.sh"
# A virtual display that cannot start says nothing of the game: skipped, with Xvfb's words.
start_virtual_display "$dir" || { echo "Xvfb did not start: skipped"; exit 77; }
# Leak checking stops at the GL and X libraries' own allocations, which are theirs to keep.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy \
  timeout 300 "$game" --frames 600 --save-dir "$dir/save" >"$dir/out" 2>&1 &
game_pid=$!
window=$(timeout 60 xdotool search --sync --name "Blaze Run" | head -n 1)
[ -n "$window" ] || { echo "the game's window did not appear"; cat "$dir/out"; exit 1; }
# The accept control of the first launch's terms panel: 140 pixels below the middle of the
# 540 x 960 window (its layout is scaled by a half from the 1080 x 1920 reference). A loaded scene
# has logged its level start; a click before the first frames may be lost on a busy machine, so
# it is repeated until the acceptance is saved.
accept_terms() {
  n=0
  until grep -q '"accept":{"type":"bool","value":true}' "$1/non.save" 2>/dev/null; do
    [ "$n" -ge 60 ] && return 1
    grep -q '"status":"start"' "$1/analytics.jsonl" 2>/dev/null &&
      xdotool mousemove --window "$window" 270 620 click 1
    sleep 0.5
    n=$((n + 1))
  done
}
accept_terms "$dir/save"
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
