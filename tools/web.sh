#!/usr/bin/env bash
# web.sh — builds the web face (cmake --workflow --preset web: a page, its script, its
# service worker, its pictures and its WebAssembly under build/web/site/) and serves it on a
# local port with Python's http.server, printing the address. Port: the first argument, else
# 8080. Ctrl+C stops the server.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
port="${1:-8080}"
# A port that is no number, or one a server already listens on, is said in one line before
# anything is installed or built, not as Python's traceback after the build.
if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "tools/web.sh: the port must be a number from 1 to 65535, not '$port'" >&2
    exit 2
fi
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "tools/web.sh: port $port is in use; give another: tools/web.sh PORT" >&2
    exit 1
fi
source "$here/tools/deps.sh"
# emscripten for the page; the native compiler, libpng, giflib, FreeType and the fonts for the
# build-time tools (resources, baked fonts).
zandrel_ensure_packages_list cmake ninja-build g++ pkg-config libpng-dev libgif-dev \
    libfreetype-dev fonts-liberation2 emscripten python3
cd "$here"
cmake --workflow --preset web
echo "Zandrel in the browser: http://127.0.0.1:$port/index.html (Test runs the saver, Setup configures it, Full screen runs it over the display)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$here/build/web/site"
