#!/usr/bin/env bash
# The layers: lists which platform folder includes which and which library needs which
# (declared by the build, and by the symbols the libraries leave undefined), and fails on
# a cycle, on a need the build does not declare, or on a module source that includes the
# platform's insides. Runs on the release tree the suite has built.
set -euo pipefail
source tools/deps.sh
zandrel_ensure_packages_list cmake binutils coreutils
[ -d build/release/platform ] || { cmake --preset release >/dev/null; cmake --build --preset release; }
bash tools/layers/module_includes.sh platform frame saver password arrow
bash tools/layers/folder_graph.sh platform
bash tools/layers/target_graph.sh build/release
