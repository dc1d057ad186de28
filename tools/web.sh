#!/usr/bin/env bash
# web.sh — builds the web face (cmake --workflow --preset web: a page, its script, its
# service worker, its pictures and its WebAssembly under build/web/site/) and serves it on a
# local port with Python's http.server, printing the address. Port: the first argument, else 8080. Ctrl+C stops the server.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/tools/deps.sh"
# emscripten for the page; the native compiler, libpng, giflib, FreeType and the fonts for the
# build-time tools (resources, baked fonts).
zandrel_ensure_packages_list cmake ninja-build g++ pkg-config libpng-dev libgif-dev \
    libfreetype-dev fonts-liberation2 emscripten python3
cd "$here"
cmake --workflow --preset web
port="${1:-8080}"
echo "Zandrel in the browser: http://127.0.0.1:$port/index.html (Test runs the saver, Setup configures it, Full screen runs it over the display)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$here/build/web/site"
