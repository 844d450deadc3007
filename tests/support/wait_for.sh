# Sourced by the shell tests that watch a running game through the files it writes.

# wait_for PATTERN FILE TRIES PAUSE waits until a line of FILE matches PATTERN (grep's basic
# regular expression), looking TRIES times PAUSE seconds apart; returns 1 if none ever does (the
# file may not exist yet).
wait_for() {
  n=0
  until grep -q "$1" "$2" 2>/dev/null; do
    [ "$n" -ge "$3" ] && return 1
    sleep "$4"
    n=$((n + 1))
  done
}
