#!/bin/sh
# The real window path: on a virtual X display the game opens its window with its GL context,
# loads the scene, draws and steps 120 frames, and closes cleanly. Skipped where there is no Xvfb.
set -u
game=$1
command -v Xvfb >/dev/null 2>&1 || { echo "no Xvfb here: skipped"; exit 77; }
dir=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
mkfifo "$dir/display"
# Xvfb picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1080x1920x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
# A virtual display that cannot start says nothing of the game: skipped, with Xvfb's words.
display=$(timeout 30 head -n 1 "$dir/display")
[ -n "$display" ] || { echo "Xvfb did not start: skipped"; cat "$dir/xvfb.log"; exit 77; }
# Leak checking stops at the GL and X libraries' own allocations, which are theirs to keep.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" DISPLAY=":$display" SDL_AUDIODRIVER=dummy \
  timeout 300 "$game" --frames 120 --save-dir "$dir/save" >"$dir/out" 2>&1
rc=$?
cat "$dir/out"
[ "$rc" -eq 0 ] || { echo "blazerun exited with $rc"; exit 1; }
grep -q "^blazerun: window 540 x 960, OpenGL" "$dir/out" || { echo "no window line"; exit 1; }
grep -q "^blazerun: closed after 120 frames" "$dir/out" || { echo "no closing line"; exit 1; }
grep -q '"status":"start"' "$dir/save/analytics.jsonl" || { echo "the level did not start"; exit 1; }
echo "window smoke: passed"
