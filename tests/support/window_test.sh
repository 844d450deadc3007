# Sourced by the window tests: the virtual X display and the steps every window test takes.

# window_tools_present: true where Xvfb and xdotool are at hand; otherwise says which is not.
window_tools_present() {
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "no $tool here"; return 1; }
  done
}

# start_virtual_display DIR starts a virtual X display (Xvfb picks a free display number and
# writes it to fd 3), exports DISPLAY and sets xvfb to its process id for the caller's clean-up;
# it returns 1, with Xvfb's words, when the display does not start.
start_virtual_display() {
  mkfifo "$1/display"
  Xvfb -displayfd 3 -screen 0 1080x1920x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
  xvfb=$!
  display=$(timeout 30 head -n 1 "$1/display")
  [ -n "$display" ] || { cat "$1/xvfb.log"; return 1; }
  export DISPLAY=":$display"
}

# find_game_window sets window to the game's window once it has appeared; returns 1 if it does
# not within a minute.
find_game_window() {
  window=$(timeout 60 xdotool search --sync --name "Blaze Run" | head -n 1)
  [ -n "$window" ]
}

# accept_terms SAVE_DIR clicks the first launch's accept control until the acceptance is saved:
# 140 pixels below the middle of the 540 x 960 window (its layout is scaled by a half from the
# 1080 x 1920 reference). A loaded scene has logged its level start; a click before the first
# frames may be lost on a busy machine, so it is repeated. Returns 1 after 30 s without it.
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

# begin_window_test: the start of a test that needs a window and nothing else; it skips (exit
# 77) where the tools or the display are missing, and sets dir to a folder removed at exit with
# the display. A display that cannot start says nothing of the game: skipped, with Xvfb's words.
begin_window_test() {
  window_tools_present || { echo "skipped"; exit 77; }
  dir=$(mktemp -d)
  xvfb=""
  trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
  start_virtual_display "$dir" || { echo "Xvfb did not start: skipped"; exit 77; }
}
