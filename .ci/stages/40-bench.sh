#!/usr/bin/env bash
# The cost benchmarks in their short mode: each prints every figure beside its baseline and
# fails only when a ratio goes past 1.5 times its target. The headless one (the step, hours
# of saver, start-up) reuses the release build of tools/test.sh; the live one runs the
# program beside a plain Xlib peer on an Xvfb display of its own. A few minutes in all.
set -euo pipefail
source tools/deps.sh
zandrel_ensure_packages_list libbenchmark-dev xvfb python3-xlib
cmake --preset release >/dev/null
cmake --build --preset release --target zandrel_bench zandrel zandrel-live zandrel_xlib_peer
build/release/bench/zandrel_bench --short --benchmark_color=false
/usr/bin/python3 bench/live_bench.py --short
