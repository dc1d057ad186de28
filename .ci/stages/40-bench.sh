#!/usr/bin/env bash
# The cost benchmarks in their short mode, each printing every figure beside its baseline
# measured in the same run, and failing only when a figure goes past 1.5 times its target (a
# margin the machine's noise does not reach):
#   - bench/zandrel_bench: the step, hours of the saver with and without recordings, peak
#     memory, the huge screen and start-up (about a minute; the release build of tools/test.sh
#     is reused);
#   - bench/live_bench.py: the live saver on Xvfb beside a plain Xlib program doing the same
#     visible work and that program's floor (exec to first picture, steady CPU, peak RSS full
#     screen and in a window, memory flat over the run; about four minutes).
set -euo pipefail
source tools/deps.sh
zandrel_ensure_packages_list libbenchmark-dev xvfb python3-xlib
cmake --preset release >/dev/null
cmake --build --preset release --target zandrel_bench zandrel zandrel_xlib_peer
build/release/bench/zandrel_bench --short --benchmark_color=false
/usr/bin/python3 bench/live_bench.py --short
