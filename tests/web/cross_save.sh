#!/bin/sh
# A save folder written by one build goes on in the other: the native build plays two levels, the
# node build (WebAssembly, mbedtls) starts from that folder and finds the level and coins in the
# sealed file; then it plays a level and the native build (OpenSSL) finds what it saved. What a
# build finds is what its run's trace shows at the start (BLAZE_TRACE); the level lines may differ
# between the two builds, so only the saved figures are compared.
#   cross_save.sh NATIVE_BLAZERUN NODE_BLAZERUN_JS
set -e
native_bin="$1"
wasm_js="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "cross-save: $*" >&2; exit 1; }

native() { "$native_bin" --headless "$@"; }
wasm() { node "$wasm_js" --headless "$@"; }

# What the build $1 finds in the folder $2 at start-up ("level=N coin=C"); it then plays a level
# there. Any message of the store (a file it could not open, a damaged file) is a failure.
found() {
  build="$1"; dir="$2"
  BLAZE_TRACE=1 "$build" --levels 1 --save-dir "$dir" >"$work/out" 2>"$work/err" ||
    fail "$build run in $dir failed: $(cat "$work/err" "$work/out")"
  if grep '^blazerun:' "$work/err" >&2; then fail "$build complained about the folder written by the other build"; fi
  sed -n '1s/^t=0 \(level=[0-9]* coin=-*[0-9]*\) .*/\1/p' "$work/err"
}

# Compares what the other build finds in $1 with what the writer finds in a copy of it.
check() {
  writer="$1"; reader="$2"; dir="$3"; expect_level="$4"
  rm -rf "$work/copy" && cp -r "$dir" "$work/copy"
  own="$(found "$writer" "$work/copy")"
  other="$(found "$reader" "$dir")"
  [ -n "$own" ] || fail "no start-up trace from $writer"
  case "$own" in "level=$expect_level "*) ;; *) fail "$writer's own folder holds $own, not level $expect_level" ;; esac
  [ "$other" = "$own" ] || fail "$reader found '$other' in the folder $writer wrote, which holds '$own'"
  echo "cross-save: $reader found $other, as $writer saved it"
}

# Native seals the folder; the node build reads it and plays level 2 there, sealing it again.
native --levels 2 --save-dir "$work/save" >/dev/null || fail "the native run failed"
check native wasm "$work/save" 2
# The node build's seal; the native build reads it.
check wasm native "$work/save" 3
# A folder the node build seals from empty, with a salt of its own drawn at the start and the key
# derived on node's worker thread meanwhile; the native build reads it.
wasm --levels 1 --save-dir "$work/fresh" >/dev/null || fail "the node run in an empty folder failed"
check wasm native "$work/fresh" 1
