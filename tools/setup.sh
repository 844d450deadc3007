#!/bin/sh
# Installs the Debian packages the project needs; does nothing when they are all present.
set -e
PACKAGES="cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
libsdl2-dev libepoxy-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri \
libstb-dev libcairo2-dev fonts-dejavu-core libbullet-dev libssl-dev nlohmann-json3-dev libglm-dev libtweeny-dev \
xvfb xauth xdotool clang libclang-rt-14-dev clang-format \
libcurl4-openssl-dev curl clickhouse-server clickhouse-client nodejs python3"
# libcurl delivers the analytics events; the tests run a throwaway ClickHouse of their own
# (tools/clickhouse.sh), never the system's service that the package may start; their scripts
# read JSON lines with node. clang-format (14, Debian's) checks the code's layout (tools/check_format.sh).
# The browser build and its test: emscripten, Debian's source packages of the third-party
# libraries (dpkg-dev unpacks them), Chromium, and npm for the test's driver (unless a Node.js
# that brings its own npm is installed already); binaryen (wasm-opt) and fonttools (pyftsubset)
# make the download smaller.
WEB_PACKAGES="emscripten dpkg-dev chromium binaryen fonttools"
if [ "$1" = "--web" ]; then
  PACKAGES="$PACKAGES $WEB_PACKAGES"
  command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"
fi
missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
# Source packages come from the same archives as the binary ones: a deb-src twin of each
# deb822 source list.
if [ "$1" = "--web" ] && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types: deb$/Types: deb-src/' "$f" | $SUDO tee "/etc/apt/sources.list.d/blazerun-src-$(basename "$f")" >/dev/null
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/blazerun-src.list >/dev/null
  fi
  $SUDO apt-get update -q
fi
if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
fi
