#!/bin/sh
# Builds the browser build's third-party libraries from Debian's source packages with emscripten:
# Bullet (physics) and mbedtls (the save store's crypto). Each is pinned by version, unpacked and
# built under build/web-deps/, installed into build/web-deps/prefix, and reused when present.
# Bullet is built a second time for the node build, for speed, into build/web-deps/prefix-node.
set -e
cd "$(dirname "$0")/.."
BULLET_VERSION="3.24+dfsg-2"
MBEDTLS_VERSION="2.28.3-1"
DEPS="$PWD/build/web-deps"
PREFIX="$DEPS/prefix"
PREFIX_NODE="$DEPS/prefix-node"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
mkdir -p "$DEPS/src"

# Fetches and unpacks one source package (once); prints the unpacked folder.
fetch() {
  pkg="$1"; version="$2"
  upstream="${version%-*}"; upstream="${upstream%+*}"
  dir="$DEPS/src/$pkg-$version"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get source --download-only "$pkg=$version" >&2 &&
      dpkg-source --no-check -x ./*.dsc tree >&2)
    touch "$dir/.unpacked"
  fi
  echo "$dir/tree"
}

# Builds and installs one library into a prefix (once for the same options: the stamp holds them).
build() {
  name="$1"; prefix="$2"; src="$3"; shift 3
  stamp="$prefix/.$name-built"
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$*" ] && return 0
  echo "web-deps: building $name with emscripten" >&2
  rm -rf "$DEPS/build-$name"
  emcmake cmake -S "$src" -B "$DEPS/build-$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$DEPS/build-$name.log"
  cmake --build "$DEPS/build-$name" -j"$(nproc)" >>"$DEPS/build-$name.log"
  cmake --install "$DEPS/build-$name" >>"$DEPS/build-$name.log"
  echo "$*" >"$stamp"
}

BULLET_OPTIONS="-DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF
  -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
  -DBUILD_SHARED_LIBS=OFF -DINSTALL_LIBS=ON -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF"
BULLET_SRC="$(fetch bullet "$BULLET_VERSION")"
# Bullet for size in the page: it moves a few thrown bodies, and its collision algorithms are most
# of its code.
# shellcheck disable=SC2086
build bullet "$PREFIX" "$BULLET_SRC" -DCMAKE_CXX_FLAGS_RELEASE="-Os -DNDEBUG" $BULLET_OPTIONS
# Bullet for speed in the node build: optimised, with the node build's instruction sets
# (web/web.cmake), and as bitcode, so that the link optimises it with the game (calls between
# them inline).
# shellcheck disable=SC2086
build bullet-node "$PREFIX_NODE" "$BULLET_SRC" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O3 -DNDEBUG -flto -msimd128 -mbulk-memory -mnontrapping-fptoint" $BULLET_OPTIONS
build mbedtls "$PREFIX" "$(fetch mbedtls "$MBEDTLS_VERSION")" \
  -DENABLE_TESTING=OFF -DENABLE_PROGRAMS=OFF -DUSE_SHARED_MBEDTLS_LIBRARY=OFF -DUSE_STATIC_MBEDTLS_LIBRARY=ON
