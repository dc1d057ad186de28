#!/usr/bin/env bash
# run.sh — builds the release program and runs the saver module.
# Every argument goes to the module as its command line ("/s" runs the saver,
# "/c" configures). Host options are ZANDREL_* environment variables (README).
# Without a display the run is headless: it writes a recording (an animated
# GIF) and a trace, and says where they are.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/tools/deps.sh"
zandrel_ensure_packages
cd "$here"
cmake --preset release >/dev/null
cmake --build --preset release --target zandrel
mkdir -p "$here/out"
export ZANDREL_BACKEND="${ZANDREL_BACKEND:-headless}"
export ZANDREL_RECORD="${ZANDREL_RECORD:-$here/out/zandrel.gif}"
export ZANDREL_TRACE="${ZANDREL_TRACE:-$here/out/trace.txt}"
# Long enough for the first band to be wiped and the picture to turn.
export ZANDREL_SECONDS="${ZANDREL_SECONDS:-20}"
set +e
"$here/build/release/zandrel" "$@"
code=$?
set -e
echo "trace written to $ZANDREL_TRACE"
echo "exit code $code"
exit $code
