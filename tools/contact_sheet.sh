#!/bin/sh
# Writes the contact sheet of the game's key moments as PNG files into OUT (contact_sheet unless
# given): the title, the settings panel with sound on and off, the hold hint after the start
# tap, a gate, a stand, enemies, the boss phase, the complete and the fail panel, then the
# feedback's pop-up, flying coins, boss's end and confetti, drawn offscreen by the render probe
# that checks them, from the test build (build/test).
#   tools/contact_sheet.sh [OUT]
set -e
cd "$(dirname "$0")/.."
out="${1:-contact_sheet}"
mkdir -p "$out"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test --target render_test -j"$(nproc)" >/dev/null
out="$(cd "$out" && pwd)"
(cd build/test && BLAZE_RENDER_OUT="$out" ./render_test --gtest_filter='GameSceneRenderTest.KeyMoments*' >/dev/null) || {
  echo "contact_sheet: the key-moment probe failed; run build/test/render_test to see why" >&2
  exit 1
}
ls "$out"/sheet_*.png
