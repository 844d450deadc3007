#!/bin/sh
# The include check on small trees: a clean one passes; each kind of offence fails, named by its
# file and line.
set -u
check="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
failures=0

# Writes a file of the tree; the rest of the arguments are its lines.
put() {
  f="$tree/$1"; shift
  mkdir -p "$(dirname "$f")"
  printf '%s\n' "$@" >"$f"
}

# expect STATUS PATTERN: runs the check and wants that exit status and, when given, a line that
# matches PATTERN.
expect() {
  out="$(python3 "$check" "$tree" 2>&1)"
  status=$?
  if [ "$status" -ne "$1" ] || { [ -n "$2" ] && ! printf '%s\n' "$out" | grep -qE "$2"; }; then
    echo "FAIL: wanted status $1 and /$2/, got $status:"
    printf '%s\n' "$out"
    failures=$((failures + 1))
  fi
}

put platform/scene.h '#pragma once' '#include <vector>'
put platform/desktop/sdl_window.cpp '#include "platform/scene.h"' '#include <SDL.h>' '#include "platform/headless/offscreen.h"'
put platform/headless/offscreen.h '#pragma once'
put platform/web/html5_window.cpp '#include <emscripten/html5.h>' '#include "../scene.h"'
put core/contract.h '#include "platform/scene.h"'
put level/gate.cpp '#include "level/gate.h"' '#include "core/contract.h"' '#include "build_config.h"'
put level/gate.h '#pragma once'
put app/main.cpp '#include "level/gate.h"' '#include "app/reports/map.h"'
put app/reports/map.h '#include "app/modes/run.h"'
put app/modes/run.h '#pragma once' '#include "app/scene/scene.h"'
put app/scene/scene.h '#pragma once'
expect 0 ''

# Inside app/: scene < modes < reports < app/ itself.
put app/scene/scene.h '#pragma once' '#include "app/modes/run.h"'
expect 1 '^app/scene/scene\.h:2: app/scene -> app/modes: "app/modes/run\.h" \(a subfolder above its own\)'
put app/scene/scene.h '#pragma once'
put app/modes/run.h '#pragma once' '#include "app/main.h"'
expect 1 '^app/modes/run\.h:2: app/modes -> app'
put app/modes/run.h '#pragma once' '#include "app/scene/scene.h"'

put core/contract.h '#include "platform/scene.h"' '  #  include "level/gate.h"'
expect 1 '^core/contract\.h:2: core -> level: "level/gate\.h"'
put core/contract.h '#include "platform/scene.h"'

put level/gate.h '#pragma once' '#include "app/main.h"'
expect 1 '^level/gate\.h:2: level -> app'
put level/gate.h '#pragma once'

put app/run.cpp '#include <emscripten.h>'
expect 1 '^app/run\.cpp:1: app -> platform/web: <emscripten\.h>'
put app/run.cpp '#include "platform/desktop/sdl_window.h"'
expect 1 '^app/run\.cpp:1: app -> platform/desktop'
rm "$tree/app/run.cpp"

put platform/audio.cpp '#include <SDL.h>'
expect 1 '^platform/audio\.cpp:1: platform -> platform/desktop: <SDL\.h>'
rm "$tree/platform/audio.cpp"
put platform/web/save.cpp '#include "platform/desktop/save.h"'
expect 1 '^platform/web/save\.cpp:1: platform/web -> platform/desktop'
rm "$tree/platform/web/save.cpp"

# A circle is named with each of its arrows.
put flow/game.h '#pragma once' '#include "level/gate.h"'
put level/gate.h '#pragma once' '#include "flow/game.h"'
expect 1 '^circle between flow, level: flow -> level \(flow/game\.h:2\); level -> flow \(level/gate\.h:2\)'
put level/gate.h '#pragma once'

# A header included beside the file, by its own name, is found as the compiler finds it.
put combat/ball.cpp '#include "../player/run.h"'
put player/run.h '#pragma once'
expect 1 '^combat/ball\.cpp:1: combat -> player'
rm "$tree/combat/ball.cpp"

expect 0 ''
if [ "$failures" -ne 0 ]; then exit 1; fi
echo "check_includes: all cases as expected"
