#!/usr/bin/env bash
# deps.sh — makes sure the Debian packages the build needs are installed.
# Sourced by run.sh (the program's packages) and test.sh (those of the tests too).
# As root it installs what is missing; as any other user it names the one apt-get
# line to run and stops.
# What the program needs to build and run (tools/run.sh) ...
ZANDREL_PACKAGES=(cmake ninja-build g++ pkg-config
                  libpng-dev libgif-dev libfreetype-dev fonts-liberation2 libsdl2-dev libx11-dev
                  libasound2-dev)
# ... and what the tests and benchmarks need besides (tools/test.sh).
ZANDREL_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev)

# Installs (as root) or names (otherwise) any of the given packages that are missing.
zandrel_ensure_packages_list() {
    local p missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null || {
            echo "apt-get could not install: ${missing[*]}" >&2; return 1; }
    else
        echo "These Debian packages are missing. Install them with:" >&2
        echo "  sudo apt-get install -y $*" >&2
        return 1
    fi
}

# The packages of the program; with the argument "tests", those of the tests too.
zandrel_ensure_packages() {
    if [ "${1:-}" = tests ]; then
        zandrel_ensure_packages_list "${ZANDREL_PACKAGES[@]}" "${ZANDREL_TEST_PACKAGES[@]}"
    else
        zandrel_ensure_packages_list "${ZANDREL_PACKAGES[@]}"
    fi
}
