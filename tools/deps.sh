#!/usr/bin/env bash
# deps.sh — makes sure the Debian packages the build needs are installed.
# Sourced by run.sh and test.sh. As root it installs what is missing; as any
# other user it names the one apt-get line to run and stops.
ZANDREL_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
                  libpng-dev libgif-dev libfreetype-dev fonts-liberation2 libsdl2-dev)

zandrel_missing_packages() {
    local p missing=()
    for p in "${ZANDREL_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    echo "${missing[@]}"
}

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

zandrel_ensure_packages() {
    local missing
    missing=$(zandrel_missing_packages)
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: $missing"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq $missing >/dev/null || {
            echo "apt-get could not install: $missing" >&2; return 1; }
    else
        echo "These Debian packages are missing. Install them with:" >&2
        echo "  sudo apt-get install -y ${ZANDREL_PACKAGES[*]}" >&2
        return 1
    fi
}
