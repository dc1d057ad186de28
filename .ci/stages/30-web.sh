#!/usr/bin/env bash
# The web face: the web build from clean, then the page in headless Chromium against a local
# server (tests/web/web_test.mjs): the saver and a real mouse movement ending it, a password
# set in Setup and asked for after a reload, a dropped desktop, the same frames as a headless
# native run through the turns and random heights, the sounds cut off and stopped in Web Audio
# as in the native trace; the page for people (its paragraph, share card and icon, the page
# and focus back after a run, full screen, a phone with touch, the idle start, an offline
# reload, opened as a file); no console errors; then its benchmarks (step time against native,
# navigation to the first picture against a bare canvas page, the first download against its
# budget, CPU beside the browser's floor), failing past 1.5 times a target (navigation to the
# first picture, met on no machine yet, is said with the figures that show why); then the tests of
# every way the module waits on the program that checks its waits (cmake/web.cmake). Needs
# the release build the suite has made (the native program and its benchmark).
set -euo pipefail
source tools/deps.sh
zandrel_ensure_packages_list emscripten chromium python3 libbenchmark-dev
# Node and npm from Debian, unless the machine has its own already.
command -v node >/dev/null || zandrel_ensure_packages_list nodejs
command -v npm >/dev/null || zandrel_ensure_packages_list npm
[ -x build/release/zandrel ] || { cmake --preset release >/dev/null; cmake --build --preset release; }
[ -x build/release/bench/zandrel_bench ] || cmake --build --preset release --target zandrel_bench
rm -rf build/web
cmake --workflow --preset web
# Pinned by tests/web/package-lock.json; puppeteer-core downloads no browser.
(cd tests/web && npm ci --no-audit --no-fund)
timeout 600 node tests/web/web_test.mjs
# The tests that drive every way the module waits (the saver, Setup, the change-password
# dialog, the password prompt and its box, the message boxes, the help viewer), again on the
# program that checks its waits: a wait on a path missing from cmake/web_waits.txt stops it.
ZANDREL_WEB_SITE=build/web/site-checked ZANDREL_WEB_NO_BENCH=1 \
  ZANDREL_WEB_ONLY=AMovementEndsIt,PasswordSetInSetup,MessageBoxesAndHelp \
  timeout 300 node tests/web/web_test.mjs
