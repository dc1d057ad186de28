#!/usr/bin/env bash
# deb.sh — builds the Debian package from debian/ with debhelper and checks it with lintian:
# build/deb/zandrel_<version>_<arch>.deb (and the source package and debug symbols beside
# it). The build runs on a copy of the tree under build/deb/, so the checkout stays clean.
# The tests are left out (DEB_BUILD_OPTIONS=nocheck) unless DEB_BUILD_OPTIONS is set:
# tools/test.sh runs them. Prints the package's path last.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/tools/deps.sh"
zandrel_ensure_packages
zandrel_ensure_packages_list debhelper dpkg-dev lintian libxext-dev
cd "$here"

# One version: the project's, which the package's changelog must carry.
version=$(sed -n 's/^project(zandrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
packaged=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ -z "$version" ] || [ "$version" != "$packaged" ]; then
    echo "deb.sh: CMakeLists.txt has version '${version}' but debian/changelog has '${packaged}'" >&2
    exit 1
fi
arch=$(dpkg-architecture -q DEB_HOST_ARCH)

out="$here/build/deb"
src="$out/zandrel-$version"
rm -rf "$out"
mkdir -p "$src"
# The tree as git knows it (committed or not, ignored files left out), else all but build/.
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
        tar -c --null -T - | tar -x -C "$src"
else
    tar -c --exclude=./build --exclude=./out . | tar -x -C "$src"
fi

export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-nocheck parallel=${CMAKE_BUILD_PARALLEL_LEVEL:-6}}"
(cd "$src" && dpkg-buildpackage -us -uc) >"$out/build.log" 2>&1 || {
    tail -n 40 "$out/build.log" >&2
    echo "deb.sh: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
    exit 1
}
deb="$out/zandrel_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "deb.sh: dpkg-buildpackage made no $deb" >&2; exit 1; }

# Lintian on the source and the binary packages: no error and no warning.
lintian --fail-on error,warning --info "$out/zandrel_${version}_${arch}.changes"
echo "$deb"
