#!/bin/sh
# Builds the browser version into build/web, and the headless run under node into build/web-node:
# the third-party libraries first (once), then the game with emscripten.
set -e
cd "$(dirname "$0")/.."
./tools/setup.sh --web
# Debian's emscripten finds its JavaScript dependencies among Debian's node modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
./tools/web_deps.sh
emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release -DBLAZE_WEB_DEPS="$PWD/build/web-deps/prefix" >/dev/null
cmake --build build/web -j"$(nproc)"
# The headless run under node, from the same objects (into build/web-node).
cmake --build build/web -j"$(nproc)" --target blazerun_node
