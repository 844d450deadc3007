#!/bin/sh
# Builds the browser version and runs its test in headless Chromium, after the test that a save
# folder goes on between the native build and the node one. The browser test's driver is
# installed from npm into build/web-test, pinned by tests/web/package.json, and reused; the
# recordings the browser makes are played back by the node build and the native one. Then the
# page's analytics events, through the web server, into a local store (tests/web/events_test.mjs).
set -e
cd "$(dirname "$0")/../.."
./tools/build_web.sh
# The native side: the test build's blazerun (./test has just built it; brought up to date here).
[ -f build/test/CMakeCache.txt ] || cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test --target blazerun -j"$(nproc)" >/dev/null
sh tests/web/cross_save.sh build/test/blazerun build/web-node/blazerun.js
mkdir -p build/web-test
if ! cmp -s tests/web/package.json build/web-test/package.json || [ ! -d build/web-test/node_modules/puppeteer-core ]; then
  cp tests/web/package.json build/web-test/package.json
  (cd build/web-test && npm install --no-package-lock --no-audit --no-fund --loglevel=error)
fi
cp tests/web/page_server.mjs tests/web/first_draw.mjs tests/web/browser_test.mjs tests/web/events_test.mjs tests/web/person_test.mjs build/web-test/
cd build/web-test
node browser_test.mjs ../web ../../tools/serve_web.mjs ../web-node/blazerun.js ../test/blazerun
# The page's analytics through the server's /events into a local store.
node events_test.mjs ../web ../../tools/serve_web.mjs ../../tools/clickhouse.sh
# The first level played as the average person, by touch.
exec node person_test.mjs ../web ../../tools/serve_web.mjs ../test/blazerun ../../tests/support/person_plan.py
