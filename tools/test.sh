#!/usr/bin/env bash
# test.sh — builds everything with the release preset and runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/tools/deps.sh"
zandrel_ensure_packages tests
cd "$here"
cmake --workflow --preset release
