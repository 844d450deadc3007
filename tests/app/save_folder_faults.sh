#!/bin/sh
# Fifty levels headless on every kind of save folder that cannot keep the saves: the game plays
# them all, exits 0 and says once what it could not keep. Then two copies on one folder: the
# second says the folder is in use and saves nothing; the first loses nothing.
# Cases that need a mount (a read-only one, a small memory disk) run in a mount namespace of
# their own when the test may make one; otherwise they fall back or are skipped, with the reason.
set -u
game=$1
levels=50
. "$(dirname "$0")/../support/wait_for.sh"

# Re-entered inside a mount namespace: mount, then play (and, for "fill", fill the disk after the
# first completed level).
if [ "${2:-}" = "--in-mount" ]; then
  options=$3 folder=$4 out=$5 err=$6 fill=$7
  mount -t tmpfs -o "$options" tmpfs "$folder" || exit 97
  "$game" --headless --levels "$levels" --save-dir "$folder/saves" >"$out" 2>"$err" &
  pid=$!
  if [ "$fill" = fill ]; then
    wait_for '"complete"' "$folder/saves/analytics.jsonl" 600 0.05
    dd if=/dev/zero of="$folder/filler" bs=4096 2>/dev/null
  fi
  wait "$pid"
  exit $?
fi

dir=$(mktemp -d)
chmod 755 "$dir"  # an ordinary user reaches the folder of the permissions case
trap 'chmod -R u+w "$dir" 2>/dev/null; rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAIL $case: $*"; failed=1; }

# Checks one run: exit 0, every level played, and one message about what is not kept.
check() {
  [ "$rc" -eq 0 ] || { fail "exit status $rc: $(tail -n 5 "$dir/err")"; return; }
  played=$(grep -c '^level [0-9]*: ' "$dir/out")
  [ "$played" -eq "$levels" ] || fail "$played levels played, not $levels"
  grep -q "^summary: $levels levels played" "$dir/out" || fail "no summary: $(tail -n 2 "$dir/out")"
  said=$(grep -c 'progress is kept for this run only\|plays without saving' "$dir/err")
  [ "$said" -eq 1 ] || fail "said $said times what is not kept: $(cat "$dir/err")"
  dupes=$(sort "$dir/err" | uniq -d | head -n 1)
  [ -z "$dupes" ] || fail "a message is repeated: $dupes"
  [ "$failed" -eq 0 ] && { echo "$case: passed, saying:"; sed 's/^/  /' "$dir/err"; }
}

play() {
  "$game" --headless --levels "$levels" --save-dir "$1" >"$dir/out" 2>"$dir/err"
  rc=$?
}

can_mount=no
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && unshare -m sh -c "mount -t tmpfs -o size=16k tmpfs '$dir' && umount '$dir'" 2>/dev/null; then
  can_mount=yes
fi

# In a mount namespace of its own: a tmpfs with `options` over a fresh folder.
play_mounted() {
  mkdir -p "$dir/mnt-$case"
  unshare -m sh "$0" "$game" --in-mount "$1" "$dir/mnt-$case" "$dir/out" "$dir/err" "${2:-}"
  rc=$?
}

case="a folder under /proc"
play /proc/blazerun-save-test/saves
check

case="a file"
echo x >"$dir/a-file"
play "$dir/a-file"
check

case="a read-only mount"
if [ "$can_mount" = yes ]; then
  play_mounted ro,size=64k
  # The folder named is the mount's "saves", which a read-only mount cannot make.
  check
else
  echo "$case: skipped (no mount namespace for this user)"
fi

case="no write permission (chmod 555, an ordinary user)"
mkdir "$dir/r-x"
chmod 555 "$dir/r-x"
if [ "$(id -u)" -ne 0 ]; then
  play "$dir/r-x"
  check
elif command -v setpriv >/dev/null && setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$game" 2>/dev/null; then
  setpriv --reuid=65534 --regid=65534 --clear-groups "$game" --headless --levels "$levels" --save-dir "$dir/r-x" \
    >"$dir/out" 2>"$dir/err"
  rc=$?
  check
else
  echo "$case: skipped (run as root, and the game cannot be run as an ordinary user here)"
fi

case="a full disk"
if [ "$can_mount" = yes ]; then
  # A 16 KiB memory disk: the analytics log's first page, and no room for the saves beside it.
  play_mounted size=16k
else
  # A file-size limit of 0: every write fails, as on a full disk (SIGXFSZ ignored, as a full
  # disk sends none).
  (trap '' XFSZ; ulimit -f 0; exec "$game" --headless --levels "$levels" --save-dir "$dir/full" >"$dir/out" 2>"$dir/err")
  rc=$?
fi
check

case="a disk that fills during play"
if [ "$can_mount" = yes ]; then
  play_mounted size=256k fill
  check
  grep -q '"complete"' "$dir/mnt-$case/saves/analytics.jsonl" 2>/dev/null ||
    [ ! -d "$dir/mnt-$case/saves" ] || fail "nothing was written before the disk filled"
else
  # The limit leaves room for the saves but not for the growing log: the writes that fail are the
  # log's (the saves' own failure is the case above).
  (trap '' XFSZ; ulimit -f 2; exec "$game" --headless --levels "$levels" --save-dir "$dir/fills" >"$dir/out" 2>"$dir/err")
  rc=$?
  [ "$rc" -eq 0 ] && [ "$(grep -c '^level [0-9]*: ' "$dir/out")" -eq "$levels" ] && echo "$case (a file-size limit): passed" ||
    fail "exit status $rc: $(tail -n 5 "$dir/err")"
fi

# Two copies on one folder.
case="two copies on one folder"
shared="$dir/shared"
"$game" --headless --levels 100000 --save-dir "$shared" >"$dir/first.out" 2>"$dir/first.err" &
first=$!
wait_for '"complete"' "$shared/analytics.jsonl" 600 0.1
"$game" --headless --levels 3 --save-dir "$shared" >"$dir/second.out" 2>"$dir/second.err"
rc=$?
kill -TERM "$first"
wait "$first"
[ "$rc" -eq 0 ] || fail "the second copy's exit status $rc: $(cat "$dir/second.err")"
grep -q "save folder \"$shared\" is in use by another copy of the game; this copy plays without saving" "$dir/second.err" ||
  fail "the second copy did not say that the folder is in use: $(cat "$dir/second.err")"
[ "$(grep -c '^level [0-9]*: ' "$dir/second.out")" -eq 3 ] || fail "the second copy did not play: $(cat "$dir/second.out")"
# The first copy's progress is what is on disk: its next start is the level after its last line.
completed=$(grep -c '^level [0-9]*: ' "$dir/first.out")
"$game" --headless --levels 0 --save-dir "$shared" >/dev/null 2>"$dir/next.err"
next=$(grep '"status":"start"' "$shared/analytics.jsonl" | tail -n 1 | sed -n 's/.*"name":"\([0-9]*\)".*/\1/p')
[ "$completed" -le 29 ] || completed="random"  # past level 29 the order is random: count only
if [ "$completed" != random ]; then
  [ "$next" = "$completed" ] || fail "the first copy played $completed levels, the next start is level $next"
fi
grep -q "in use" "$dir/next.err" && fail "the folder is still held after both copies ended"
ls -a "$shared" | grep -q '\.tmp' && fail "a temporary file is left behind: $(ls -a "$shared")"
[ "$failed" -eq 0 ] && echo "$case: passed (the first copy played $(grep -c '^level' "$dir/first.out") levels)"

exit "$failed"
