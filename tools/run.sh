#!/usr/bin/env bash
# run.sh — builds the release program (without tests) and runs the saver module.
# Every argument goes to the module as its command line ("/s" runs the saver,
# "/c" configures). Host options are ZANDREL_* environment variables (README).
# Without a display the run is headless: it writes a recording (an animated
# GIF) and a trace, and says where they are.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/tools/deps.sh"
zandrel_ensure_packages
cd "$here"
# The run preset: release, without the tests and benchmarks (no GoogleTest needed).
cmake --preset run >/dev/null
cmake --build --preset run --target zandrel
mkdir -p "$here/out"
# On a desktop the saver opens a window (the live face); elsewhere it runs
# headless and leaves a recording.
mode="${ZANDREL_BACKEND:-}"
if [ -z "$mode" ]; then
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${ZANDREL_SCRIPT:-}" ]; then
        mode=live
    else
        mode=headless
    fi
fi
export ZANDREL_TRACE="${ZANDREL_TRACE:-$here/out/trace.txt}"
if [ "$mode" = headless ]; then
    export ZANDREL_RECORD="${ZANDREL_RECORD:-$here/out/zandrel.gif}"
    # Long enough for the first band to be wiped and the picture to turn.
    export ZANDREL_SECONDS="${ZANDREL_SECONDS:-20}"
fi
set +e
"$here/build/run/zandrel" "$@"
code=$?
set -e
echo "trace written to $ZANDREL_TRACE"
# Say what the code means: 1 after the configuration dialog is its normal end, not a failure.
case "$code" in
    0) meaning="the saver ran and ended" ;;
    1) meaning="the configuration dialog ran and was closed (OK or Cancel)" ;;
    2) meaning="a bad host setting or script, or a file that could not be read or written" ;;
    3) meaning="the platform stopped a module that did not end in time" ;;
    *) meaning="the module's own exit code" ;;
esac
echo "exit code $code: $meaning"
exit $code
