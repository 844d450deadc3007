#!/bin/sh
# Played as a person in a real window: the bot plays the first level headless as the average
# player model, and its moves, turned into real time (tests/support/person_plan.py), are played
# on a virtual X display by xdotool: a drag to steer with the finger lifted now and then, then
# taps at about 5 to 6 a second, some of them a press and release inside one frame. The level is
# won. Skipped where there is no Xvfb, xdotool or python3.
set -u
game=$1
here=$(dirname "$0")
. "$here/../support/window_test.sh"
. "$here/../support/wait_for.sh"
command -v python3 >/dev/null 2>&1 || { echo "no python3 here: skipped"; exit 77; }
begin_window_test
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy
"$game" --headless --player average --levels 1 --seed 1 --save-dir "$dir/plan" --record "$dir/plan.rec" >"$dir/plan.out" 2>&1 ||
  { echo "the headless plan failed"; cat "$dir/plan.out"; exit 1; }
grep -q "^level 0: complete" "$dir/plan.out" || { echo "the average player lost level 0 headless"; cat "$dir/plan.out"; exit 1; }
python3 "$here/../support/person_plan.py" "$dir/plan.rec" 540 960 >"$dir/plan.txt" || exit 1
grep -q '^tap ' "$dir/plan.txt" || { echo "no press and release inside one frame in the plan"; exit 1; }

timeout 300 "$game" --save-dir "$dir/save" --seed 1 >"$dir/out" 2>&1 &
game_pid=$!
find_game_window || { echo "the game's window did not appear"; cat "$dir/out"; exit 1; }
accept_terms "$dir/save" || { echo "the terms were not accepted"; exit 1; }
xdotool mousemove --window "$window" 270 700 click 1
# The moves as one xdotool chain, so that its sleeps keep the plan's time.
set -- $(awk -v w="$window" '
  $1 == "wait" { printf "sleep %s ", $2 }
  $1 == "down" { printf "mousemove --window %s %s %s mousedown 1 ", w, $2, $3 }
  $1 == "move" { printf "mousemove --window %s %s %s ", w, $2, $3 }
  $1 == "up"   { printf "mouseup 1 " }
  $1 == "tap"  { printf "mousemove --window %s %s %s click 1 ", w, $2, $3 }' "$dir/plan.txt")
sleep 0.35
xdotool "$@"
wait_for '"status":"\(complete\|fail\)"' "$dir/save/analytics.jsonl" 40 0.5
kill -TERM "$game_pid"
wait "$game_pid"
cat "$dir/out"
grep '"status"' "$dir/save/analytics.jsonl"
grep -q '"name":"0".*"status":"complete"\|"status":"complete".*"name":"0"' "$dir/save/analytics.jsonl" ||
  { echo "level 0 was not won in the window"; exit 1; }
echo "window person: passed"
