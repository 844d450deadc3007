#!/bin/sh
# The installed game runs wherever its install is moved, with the source and build trees out of
# reach: `cmake --install` into a temporary prefix, the prefix moved elsewhere, one level played
# headless from there. Where the system allows a private mount namespace, both trees are hidden
# under empty folders while the game runs; in any case a second run without the installed data
# must fail naming the install's own data folder, so the data cannot have come from elsewhere.
set -u
cmake=$1
build=$2
source=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "$*"; exit 1; }

"$cmake" --install "$build" --prefix "$dir/prefix" >"$dir/install.log" 2>&1 || { cat "$dir/install.log"; fail "install failed"; }
for f in bin/blazerun share/blazerun/LevelData/LevelDataA.json share/applications/blazerun.desktop \
         share/icons/hicolor/scalable/apps/blazerun.svg; do
  [ -f "$dir/prefix/$f" ] || fail "the install lacks $f"
done
grep -q '^Exec=blazerun$' "$dir/prefix/share/applications/blazerun.desktop" || fail "the desktop entry does not start blazerun"
mv "$dir/prefix" "$dir/moved"
game="$dir/moved/bin/blazerun"

# Runs the moved game from a folder of its own, with no asset setting and a fresh save folder.
play() {
  mkdir -p "$dir/run" && cd "$dir/run" || exit 1
  env -u BLAZE_ASSETS HOME="$dir/home" XDG_DATA_HOME="$dir/data" \
    "$game" --headless --levels 1 --seed 1 --save-dir "$dir/saves$1" >"$dir/out$1" 2>"$dir/err$1"
  echo $? >"$dir/rc$1"
}

hidden=no
if unshare -rm true 2>/dev/null; then
  hidden=yes
  export dir game source build
  unshare -rm sh -c '
    mount -t tmpfs none "$build" && mount -t tmpfs none "$source" || exit 1
    [ -e "$source/assets" ] && exit 1
    mkdir -p "$dir/run" && cd "$dir/run" &&
      env -u BLAZE_ASSETS HOME="$dir/home" XDG_DATA_HOME="$dir/data" \
        "$game" --headless --levels 1 --seed 1 --save-dir "$dir/saves1" >"$dir/out1" 2>"$dir/err1"
    echo $? >"$dir/rc1"' || fail "could not hide the source and build trees"
else
  echo "note: no private mount namespace here; the trees stay visible, the second run still proves the data's origin"
  play 1
fi
[ "$(cat "$dir/rc1")" = 0 ] || { cat "$dir/err1"; fail "the moved install did not run (exit $(cat "$dir/rc1"))"; }
grep -Eq '^level 0: (complete|fail), ' "$dir/out1" || { cat "$dir/out1"; fail "no level result"; }
grep -q '^summary: 1 levels played' "$dir/out1" || { cat "$dir/out1"; fail "no summary"; }

# Without its data the moved game stops at once and names where it looked.
rm -r "$dir/moved/share/blazerun"
play 2
[ "$(cat "$dir/rc2")" = 2 ] || { cat "$dir/out2" "$dir/err2"; fail "ran without its data (exit $(cat "$dir/rc2"))"; }
grep -q "$dir/moved/share/blazerun" "$dir/err2" || { cat "$dir/err2"; fail "the error does not name the install's data folder"; }
echo "installed game ran moved (source and build trees hidden: $hidden)"
