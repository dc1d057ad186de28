#!/usr/bin/env bash
# 60-deb.sh — the Debian package: tools/deb.sh builds it and lintian passes it (no error, no
# warning); apt installs it; XScreenSaver's settings tool shows its description (which it
# did not before) and the daemon runs the installed hack (tests/desktop/package_test.py,
# under Xvfb as a test user); apt purges it and nothing of it is left on the system.
set -euo pipefail
source tools/deps.sh
zandrel_ensure_packages
zandrel_ensure_packages_list debhelper dpkg-dev lintian xvfb xscreensaver x11-utils imagemagick \
    python3-xlib tesseract-ocr
export PYTHONDONTWRITEBYTECODE=1

# deb.sh's lines go to the log as they come (through fd 2 itself: opening /dev/stderr again
# would truncate a log file that CI's output is redirected to); its last line is the path.
deb=$(tools/deb.sh | { last=; while IFS= read -r line; do
    printf '%s\n' "$line" >&2
    last=$line
done; printf '%s\n' "$last"; })
user=zsaverdeb
id -u "$user" >/dev/null 2>&1 || useradd -m "$user"
if dpkg-query -W -f='${Status}' zandrel 2>/dev/null | grep -q "ok installed"; then
    echo "60-deb: zandrel is already installed; this stage needs a system without it" >&2
    exit 1
fi

# What the system holds before and after: every path under /usr and /etc, and dpkg's records.
snapshot() { find /usr /etc /var/lib/dpkg/info -xdev -print | LC_ALL=C sort; }
packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" {print $2}' | LC_ALL=C sort; }
scratch=$(mktemp -d /tmp/zandrel-deb.XXXXXX)
# The purge takes zandrel and whatever its install brought in, and nothing else.
purge() {
    packages >"$scratch/now"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq \
        $(LC_ALL=C comm -13 "$scratch/packages" "$scratch/now") >/dev/null
}
trap 'if dpkg-query -W zandrel >/dev/null 2>&1; then purge; fi; rm -rf "$scratch"' EXIT
packages >"$scratch/packages"
snapshot >"$scratch/before"

timeout 120 /usr/bin/python3 tests/desktop/package_test.py "$user" dist/zandrel.xml absent

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
for f in /usr/libexec/xscreensaver/zandrel /usr/libexec/xscreensaver/zandrel-live.so \
         /usr/libexec/xscreensaver/zandrel-sdl.so \
         /usr/share/xscreensaver/config/zandrel.xml /usr/share/applications/zandrel.desktop \
         /usr/share/man/man1/zandrel.1.gz /usr/share/icons/hicolor/{16x16,32x32,48x48}/apps/zandrel.png; do
    [ -f "$f" ] || { echo "60-deb: the package did not install $f" >&2; exit 1; }
done
[ "$(readlink /usr/bin/zandrel)" = ../libexec/xscreensaver/zandrel ] ||
    { echo "60-deb: /usr/bin/zandrel is not the link into the hack directory" >&2; exit 1; }
for f in /usr/libexec/xscreensaver/zandrel /usr/libexec/xscreensaver/zandrel-live.so \
         /usr/libexec/xscreensaver/zandrel-sdl.so; do
    if readelf -S "$f" | grep -q '\.symtab'; then echo "60-deb: $f is not stripped" >&2; exit 1; fi
done

# The package's own test (debian/tests, as autopkgtest runs it): the installed program runs.
mkdir "$scratch/autopkgtest"
AUTOPKGTEST_TMP="$scratch/autopkgtest" timeout 60 sh debian/tests/headless-run
timeout 180 /usr/bin/python3 tests/desktop/package_test.py "$user" \
    /usr/share/xscreensaver/config/zandrel.xml installed

purge
snapshot >"$scratch/after"
if ! diff -u "$scratch/before" "$scratch/after" >"$scratch/left"; then
    echo "60-deb: after apt purge the system differs from before the install:" >&2
    cat "$scratch/left" >&2
    exit 1
fi
echo "60-deb: built, lintian-clean, installed, shown by the settings tool, run by the daemon, purged without a trace"
