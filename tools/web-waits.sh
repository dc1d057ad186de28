#!/usr/bin/env bash
# web-waits.sh — remakes cmake/web_waits.txt, the functions that can stand above an indirect
# call on the call stack while the web program waits for the browser (cmake/web.cmake). It
# builds the program with every function rewritten for Asyncify and the functions' names
# kept (the web-stacks preset, build/web-stacks/), runs the web test on it, which notes the
# functions of every waiting call stack, and writes them to the list. Run it when the web
# stage's tests on the program that checks its waits stop with "unreachable" after a change
# to a path that waits; then look at the list's difference before committing it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/tools/deps.sh"
zandrel_ensure_packages_list emscripten chromium python3
cd "$here"
[ -x build/release/zandrel ] || { cmake --preset release >/dev/null; cmake --build --preset release; }
cmake --preset web-stacks >/dev/null
cmake --build --preset web-stacks
(cd tests/web && npm ci --no-audit --no-fund)
ZANDREL_WEB_SITE="$here/build/web-stacks/site" ZANDREL_WEB_WAITS="$here/cmake/web_waits.txt" \
  timeout 900 node tests/web/web_test.mjs
git --no-pager diff --stat -- cmake/web_waits.txt
