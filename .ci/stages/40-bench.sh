#!/usr/bin/env bash
# The cost benchmark in its short mode: prints every figure beside its baseline and fails
# only when a figure goes past 1.5 times its target (a margin the machine's noise does not
# reach). About a minute; the release build of tools/test.sh is reused. The live bench
# (bench/live_bench.py, the program beside a plain Xlib peer on Xvfb) is run by hand: its
# peak memory in a window is still past that margin (the libraries' pages).
set -euo pipefail
source tools/deps.sh
zandrel_ensure_packages_list libbenchmark-dev
cmake --preset release >/dev/null
cmake --build --preset release --target zandrel_bench zandrel
build/release/bench/zandrel_bench --short --benchmark_color=false
