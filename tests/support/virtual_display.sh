# Sourced by the window tests. start_virtual_display DIR starts a virtual X display (Xvfb picks
# a free display number and writes it to fd 3), exports DISPLAY and sets xvfb to its process id
# for the caller's clean-up; it returns 1, with Xvfb's words, when the display does not start.
start_virtual_display() {
  mkfifo "$1/display"
  Xvfb -displayfd 3 -screen 0 1080x1920x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
  xvfb=$!
  display=$(timeout 30 head -n 1 "$1/display")
  [ -n "$display" ] || { cat "$1/xvfb.log"; return 1; }
  export DISPLAY=":$display"
}
