#!/bin/sh
# ./run builds in the repository but runs the game in the caller's folder, so that relative paths
# on its command line mean what they say there. Tried on a copy of the script beside stand-ins
# for the set-up, the build and the game (nothing is built).
set -u
script=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "run script: $*"; exit 1; }
mkdir -p "$dir/repo/tools" "$dir/repo/build/release" "$dir/bin" "$dir/caller/sub"
cp "$script" "$dir/repo/run"
printf '#!/bin/sh\nexit 0\n' >"$dir/repo/tools/setup.sh"
printf '#!/bin/sh\nexit 0\n' >"$dir/bin/cmake"
# The stand-in game says where it runs and what it was given.
printf '#!/bin/sh\npwd >"%s/where"\necho "$@" >"%s/args"\n' "$dir" "$dir" >"$dir/repo/build/release/blazerun"
chmod +x "$dir/repo/run" "$dir/repo/tools/setup.sh" "$dir/bin/cmake" "$dir/repo/build/release/blazerun"
(cd "$dir/caller/sub" && PATH="$dir/bin:$PATH" ../../repo/run --level-map 1 "lm 1.png") || fail "the script failed"
[ "$(cat "$dir/where")" = "$(cd "$dir/caller/sub" && pwd)" ] || fail "the game ran in $(cat "$dir/where"), not the caller's folder"
[ "$(cat "$dir/args")" = "--level-map 1 lm 1.png" ] || fail "the arguments came through as: $(cat "$dir/args")"
echo "run script: the game runs in the caller's folder"
