#!/bin/sh
# The files a command line names: outputs go into folders made as needed, an output that cannot
# be written is refused before the work (exit 1, nothing played or drawn), and the exit statuses
# keep to the one rule that --help states.
set -u
game=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "output paths: $*"; exit 1; }
cd "$dir" || fail "no scratch folder"
export HOME="$dir/home" XDG_DATA_HOME="$dir/data"
: >plain-file  # a file where a folder is wanted: nothing can be written under it, root or not

run() {  # run NAME ARGS...: the exit status in $rc, the output in NAME.out and NAME.err
  out=$1
  shift
  "$game" "$@" >"$out.out" 2>"$out.err"
  rc=$?
}

# Missing folders are made, as the README's examples need on a fresh checkout.
run rec --headless --levels 1 --save-dir saves --record recs/deep/run.rec
[ "$rc" = 0 ] || fail "--record into a new folder: exit $rc: $(cat rec.err)"
[ -s recs/deep/run.rec ] || fail "--record wrote no recording into the new folder"
run funnel --funnel saves/analytics.jsonl reports/funnel
[ "$rc" = 0 ] || fail "--funnel into a new folder: exit $rc: $(cat funnel.err)"
[ -s reports/funnel.csv ] && [ -s reports/funnel.png ] || fail "--funnel wrote no report into reports/"
run map --level-map 1-2 maps/new/lm.png
[ "$rc" = 0 ] || fail "--level-map into a new folder: exit $rc: $(cat map.err)"
[ -s maps/new/lm-1.png ] && [ -s maps/new/lm-2.png ] || fail "--level-map wrote no maps into maps/new/"
run path --replay recs/deep/run.rec --level-map 0 paths/p.png
[ "$rc" = 0 ] || fail "--replay --level-map into a new folder: exit $rc: $(cat path.err)"
[ -s paths/p.png ] || fail "--replay --level-map wrote no map"

# An output that cannot be written: refused at once, with exit 1, naming the file.
for case in "record:--headless --levels 1 --save-dir saves2 --record plain-file/run.rec" \
            "screenshot:--screenshot plain-file/s.png --frames 2 --save-dir saves3" \
            "balance:--balance plain-file/b --levels 0-0 --seeds 1 --taps-per-second 8" \
            "funnel:--funnel saves/analytics.jsonl plain-file/f" \
            "map:--level-map 1 plain-file/lm.png" \
            "range:--level-map 1-3 plain-file/lm.png" \
            "path:--replay recs/deep/run.rec --level-map 0 plain-file/p.png" \
            "folder:--check-levels $(dirname "$game")/assets/LevelData/LevelDataA.json --maps plain-file/maps"; do
  name="bad-${case%%:*}"
  # shellcheck disable=SC2086
  run "$name" ${case#*:}
  [ "$rc" = 1 ] || fail "$name: an output that cannot be written gave exit $rc, not 1: $(cat "$name.err")"
  grep -q "plain-file/" "$name.err" || fail "$name: the message does not name the file: $(cat "$name.err")"
  grep -q "^level [0-9]*: \(complete\|fail\)" "$name.out" && fail "$name: it played before refusing the output"
  grep -q "^balance:" "$name.out" && fail "$name: it played the balance runs before refusing the output"
done
[ -e saves2/pass.save ] && fail "record: the run started before its output was refused"

# Bad usage is 2; a damaged recording and a bad pointer script, files at fault, are 1.
run usage --balance --levels 0-1
[ "$rc" = 2 ] || fail "bad usage gave exit $rc, not 2"
grep -q "blazerun: --balance needs an output path" usage.err || fail "bad usage: $(head -n 1 usage.err)"
head -c 200 recs/deep/run.rec >cut.rec
run damaged --replay cut.rec
[ "$rc" = 1 ] || fail "a damaged recording gave exit $rc, not 1: $(cat damaged.err)"
echo "hold 1e30 0 5" >bad.script
run script --headless --levels 1 --save-dir saves4 --script bad.script
[ "$rc" = 1 ] || fail "a bad pointer script gave exit $rc, not 1: $(cat script.err)"
grep -q "bad.script:1: 'hold': X" script.err || fail "the script's fault is not named: $(cat script.err)"
echo "output paths: made, refused before the work, and exit statuses as stated"
