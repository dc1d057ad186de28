#!/usr/bin/python3
"""package_test.py — the Debian package as a user meets it, under a real X server (Xvfb):
XScreenSaver's settings tool shows the saver's description, and the daemon runs the hack
from XScreenSaver's own directory when `programs:` names it as `zandrel /s`.

    tests/desktop/package_test.py TEST_USER DESCRIPTION_XML installed|absent

`installed`: the package is installed; both checks must pass. `absent`: it is not; the
settings tool must then show no description, which shows that the check can tell. The
description's words come from DESCRIPTION_XML; the screen is read back by OCR (tesseract).
TEST_USER is a user other than root (the daemon starts no hacks as root).
Ends with `N passed, N failed`."""
import os
import re
import signal
import subprocess
import sys
import time

from harness import Failure, check, run_tests, terminate, wait_for

USER, XML, PHASE = sys.argv[1], sys.argv[2], sys.argv[3]
HOME = f"/home/{USER}"
HACK = "/usr/libexec/xscreensaver/zandrel"
W, H = 1280, 1024
WHITE, YELLOW = 0xFFFFFF, 0xFFFF00


def words(text):
    return " ".join(re.findall(r"[a-z0-9]+", text.lower()))


def description_words(count=10):
    """The first words of the description the settings tool is to show."""
    with open(XML, encoding="iso-8859-1") as f:
        m = re.search(r"<_description>(.*?)</_description>", f.read(), re.S)
    check(m, f"{XML} has no description")
    return " ".join(words(m.group(1)).split()[:count])


def screen_text(x, tmp):
    shot = os.path.join(tmp, "screen.png")
    subprocess.run(["import", "-display", x.name, "-window", "root", shot], check=True)
    r = subprocess.run(["tesseract", shot, "-"], capture_output=True, text=True, check=True)
    return words(r.stdout)


def user_pids():
    r = subprocess.run(["pgrep", "-u", USER], capture_output=True, text=True)
    return [int(p) for p in r.stdout.split()]


def end_user_processes():
    """Ends what this test started as the test user (the settings tool's preview among it)."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in user_pids():
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        if not user_pids():
            return
        time.sleep(0.5)


def write_prefs():
    """The lines that make XScreenSaver run this saver alone, by its name on PATH."""
    path = f"{HOME}/.xscreensaver"
    with open(path, "w") as f:
        f.write("mode: one\nselected: 0\nlock: False\nsplash: False\nfade: False\n"
                "unfade: False\nprograms: zandrel /s\n")
    subprocess.run(["chown", USER, path], check=True)


def as_user(x):
    # setpriv runs the command itself (no process in between), so it gets the signals sent.
    return ["setpriv", f"--reuid={USER}", f"--regid={USER}", "--init-groups", "env", "-i",
            f"DISPLAY={x.name}", f"HOME={HOME}", f"USER={USER}",
            "PATH=/usr/local/bin:/usr/bin:/bin"]


def test_settings_tool_shows_the_description_only_when_installed(x, tmp):
    write_prefs()
    want = description_words()
    err = open(os.path.join(tmp, "settings.log"), "w")
    tool = subprocess.Popen(as_user(x) + ["xscreensaver-settings", "--debug"],
                            stdout=subprocess.DEVNULL, stderr=err)
    try:
        seen = ""

        def listed():
            nonlocal seen
            seen = screen_text(x, tmp)
            return "zandrel" in seen and (PHASE == "absent" or want in seen)
        wait_for(listed, 30, "the settings tool did not list Zandrel with its description", 0.2)
        if PHASE == "absent":
            time.sleep(2)  # time enough for a description to be drawn, were there one
            seen = screen_text(x, tmp)
            check(want not in seen, "the settings tool shows a description without the package")
        print(f"    (the screen reads: ...{seen[seen.find('zandrel'):][:100]}...)")
    finally:
        terminate(tool)
        end_user_processes()
        err.close()


def hack_pids():
    """The test user's processes that run the installed hack."""
    found = []
    for pid in user_pids():
        try:
            if os.readlink(f"/proc/{pid}/exe") == HACK:
                found.append(pid)
        except OSError:
            pass
    return found


def shows_saver(x):
    px = x.pixels(0, 0, W, 68)
    return sum(p == WHITE for p in px) > len(px) // 20 and YELLOW in px


def test_daemon_runs_the_installed_hack(x, tmp):
    write_prefs()
    daemon = subprocess.Popen(as_user(x) + ["xscreensaver", "-no-splash"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def command(what):
        return subprocess.run(as_user(x) + ["xscreensaver-command", what],
                              capture_output=True, timeout=10).returncode == 0
    try:
        wait_for(lambda: command("-version"), 15, "the XScreenSaver daemon did not answer")
        check(command("-activate"), "xscreensaver-command -activate failed")
        wait_for(hack_pids, 10, f"XScreenSaver did not start {HACK}")
        wait_for(lambda: shows_saver(x), 10, "no white band with the bulldozer under XScreenSaver")
        check(command("-deactivate"), "xscreensaver-command -deactivate failed")
        # That it ends is the point here, not how soon (the desktop test times it); the
        # bound is wide enough for a loaded machine.
        wait_for(lambda: not hack_pids(), 10, "the hack still runs after -deactivate")
    finally:
        terminate(daemon)
        end_user_processes()


def main():
    tests = [test_settings_tool_shows_the_description_only_when_installed]
    if PHASE == "installed":
        tests.append(test_daemon_runs_the_installed_hack)
    return run_tests(tests, W, H, PHASE)


if __name__ == "__main__":
    sys.exit(main())
