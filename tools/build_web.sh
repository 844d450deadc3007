#!/bin/sh
# Builds the browser version into build/web, and the headless run under node into build/web-node:
# the third-party libraries first (once), then the game with emscripten, once for each.
set -e
cd "$(dirname "$0")/.."
./tools/setup.sh --web
# Debian's emscripten finds its JavaScript dependencies among Debian's node modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
./tools/web_deps.sh
emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release -DBLAZE_WEB_DEPS="$PWD/build/web-deps/prefix" >/dev/null
cmake --build build/web -j"$(nproc)"
# The headless run under node, in a folder of its own (build/web-node): the same sources, built
# for speed instead of the page's download.
emcmake cmake -S . -B build/web-node -DCMAKE_BUILD_TYPE=Release -DBLAZE_WEB_DEPS="$PWD/build/web-deps/prefix" \
  -DBLAZE_WEB_BULLET="$PWD/build/web-deps/prefix-node" -DBLAZE_WEB_NODE_ONLY=ON >/dev/null
cmake --build build/web-node -j"$(nproc)" --target blazerun_node
