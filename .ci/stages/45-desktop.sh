#!/usr/bin/env bash
# 45-desktop.sh — the live face on a real X server: `cmake --install` into a scratch prefix,
# then tests/desktop/desktop_test.py under Xvfb with real pointer and keys (xdotool), grabs
# checked by a second client (python3-xlib), and the installed program run by the real
# XScreenSaver daemon and its settings tool as a test user (the daemon starts no hacks as
# root), over pictures from its image helper. The test user is ZANDREL_TEST_USER, else zsaver.
set -euo pipefail
source tools/deps.sh
zandrel_ensure_packages
zandrel_ensure_packages_list xvfb xdotool xscreensaver xscreensaver-data x11-utils x11-apps imagemagick \
    python3-xlib valgrind

cmake --preset release >/dev/null
cmake --build --preset release --target zandrel zandrel-live zandrel-sdl zandrel_icon_png
user="${ZANDREL_TEST_USER:-zsaver}"
id -u "$user" >/dev/null 2>&1 || useradd -m "$user"
prefix=$(mktemp -d "${TMPDIR:-/tmp}/zandrel-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install build/release --prefix "$prefix" >/dev/null
chmod -R a+rX "$prefix"
for f in libexec/xscreensaver/zandrel libexec/xscreensaver/zandrel-live.so \
         libexec/xscreensaver/zandrel-sdl.so bin/zandrel share/xscreensaver/config/zandrel.xml \
         share/man/man1/zandrel.1 share/applications/zandrel.desktop \
         share/icons/hicolor/{16x16,32x32,48x48}/apps/zandrel.png; do
    [ -e "$prefix/$f" ] || { echo "cmake --install did not install $f" >&2; exit 1; }
done
timeout 600 /usr/bin/python3 tests/desktop/desktop_test.py "$PWD/build/release/zandrel" \
    "$prefix/bin/zandrel" "$user"

# Typing on the user's own layout: tests/desktop/keyboard_test.py sets German and French
# layouts (setxkbmap) and types a password with an umlaut and an AltGr character.
zandrel_ensure_packages_list x11-xkb-utils
timeout 300 /usr/bin/python3 tests/desktop/keyboard_test.py "$PWD/build/release/zandrel"
