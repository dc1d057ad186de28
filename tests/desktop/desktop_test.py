#!/usr/bin/python3
"""desktop_test.py — the live face on a real X server (Xvfb), driven as a person would
(real pointer and keys through xdotool), and under the real XScreenSaver daemon.

    tests/desktop/desktop_test.py BUILD_ZANDREL INSTALLED_ZANDREL [TEST_USER]

BUILD_ZANDREL runs the saver on its own; INSTALLED_ZANDREL (from `cmake --install`) is the
one XScreenSaver starts. The XScreenSaver case needs a user other than root (TEST_USER,
default zsaver) who may run it; the daemon starts no hacks as root.
Ends with `N passed, N failed`."""
import os
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import xhost  # noqa: E402
from Xlib import X, display as xdisplay  # noqa: E402

WHITE, YELLOW = 0xFFFFFF, 0xFFFF00
ROOT = 0x224466  # what the screen shows before the saver starts
W, H = 1024, 768
BAND = 68  # the height of the picture, and so of one wiped band

BUILD, INSTALLED = sys.argv[1], sys.argv[2]
USER = sys.argv[3] if len(sys.argv) > 3 else "zsaver"


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def wait_for(pred, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if pred():
            return
        time.sleep(0.05)
    raise Failure(f"{what} (waited {seconds} s)")


def xdotool(x, *args):
    subprocess.run(["xdotool", *map(str, args)], env=x.env(), check=True,
                   stdout=subprocess.DEVNULL)


def start(x, cmd, settings, **env):
    return subprocess.Popen([BUILD, cmd], env=x.env(ZANDREL_SETTINGS_DIR=settings, **env),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def ended(proc, seconds):
    try:
        return proc.wait(seconds)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise Failure(f"the saver did not end within {seconds} s")


def top_band(x):
    """The top band of the screen: its share of white, and whether the bulldozer's yellow is
    in its left half."""
    px = x.pixels(0, 0, W, BAND)
    white = sum(p == WHITE for p in px) / len(px)
    yellow = any(px[r * W + c] == YELLOW for r in range(BAND) for c in range(W // 2))
    return white, yellow


def shows_saver(x):
    white, yellow = top_band(x)
    return white > 0.05 and yellow


# ------------------------------------------------------------------ the saver on its own

def test_full_screen_wipes_the_real_desktop_and_a_pointer_movement_ends_it(x, tmp):
    x.set_root_colour(ROOT)
    xdotool(x, "mousemove", 500, 500)
    proc = start(x, "/s", tmp, ZANDREL_FULLSCREEN=1)
    wait_for(lambda: shows_saver(x), 5, "no white band with the bulldozer's yellow at the top left")
    # Below the first band, the screen is still what it showed before the saver started.
    below = x.pixels(0, H - 40, W, 1)
    check(sum(p == ROOT for p in below) > 0.9 * W,
          f"the desktop the saver started over is not the screen's own ({below[0]:06x})")
    time.sleep(0.3)
    xdotool(x, "mousemove", 700, 300)
    code = ended(proc, 3)
    check(code == 0, f"exit code {code} after a pointer movement")


def test_configure_cancel_by_click_exits_1_and_keeps_control_ini(x, tmp):
    ini = os.path.join(tmp, "control.ini")
    text = "[ScreenSaver.Zandrel]\nxVelocity=7\nSound=0\nPWProtected=0\n"
    with open(ini, "w") as f:
        f.write(text)
    # Where the dialog's Cancel button (id 2) lies on a 640x480 screen, as the platform lays
    # it out: a headless run's click-item says.
    script = os.path.join(tmp, "probe.txt")
    with open(script, "w") as f:
        f.write("wait 100\nclick-item 2\n")
    trace = os.path.join(tmp, "probe-trace.txt")
    probe = subprocess.run([BUILD, "/c"], env=x.env(ZANDREL_BACKEND="headless",
                                                     ZANDREL_SCRIPT=script, ZANDREL_TRACE=trace,
                                                     ZANDREL_SETTINGS_DIR=tmp),
                           capture_output=True, timeout=30)
    check(probe.returncode == 1, f"the headless probe ended with {probe.returncode}")
    line = next(l for l in open(trace) if "click-item 2 at" in l)
    cx, cy = map(int, line.rsplit(" ", 1)[1].split(","))

    proc = start(x, "/c", tmp)
    out = []

    def window():
        r = subprocess.run(["xdotool", "search", "--name", "^Zandrel$"], env=x.env(),
                           capture_output=True, text=True)
        out[:] = r.stdout.split()
        return bool(out)
    wait_for(window, 5, "no window named Zandrel")
    geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", out[0]], env=x.env(),
                         capture_output=True, text=True).stdout
    g = dict(l.split("=", 1) for l in geo.split())
    time.sleep(0.5)
    xdotool(x, "mousemove", int(g["X"]) + cx, int(g["Y"]) + cy)
    xdotool(x, "click", 1)
    code = ended(proc, 5)
    check(code == 1, f"exit code {code} after Cancel")
    check(open(ini).read() == text, "control.ini changed after Cancel")


def test_protected_full_screen_holds_keyboard_so_no_other_client_can_grab_it(x, tmp):
    with open(os.path.join(tmp, "control.ini"), "w") as f:
        f.write("[ScreenSaver.Zandrel]\nPWProtected=1\n")
    xdotool(x, "mousemove", 500, 500)
    proc = start(x, "/s", tmp, ZANDREL_FULLSCREEN=1)
    try:
        wait_for(lambda: shows_saver(x), 5, "the saver did not start")
        xdotool(x, "mousemove", 600, 300)  # brings up the password prompt
        time.sleep(0.8)
        check(proc.poll() is None, "the saver ended without asking for the password")
        other = xdisplay.Display(x.name)
        try:
            kb = other.screen().root.grab_keyboard(False, X.GrabModeAsync, X.GrabModeAsync,
                                                   X.CurrentTime)
            ptr = other.screen().root.grab_pointer(False, 0, X.GrabModeAsync, X.GrabModeAsync,
                                                   X.NONE, X.NONE, X.CurrentTime)
            other.ungrab_keyboard(X.CurrentTime)
            other.ungrab_pointer(X.CurrentTime)
            other.sync()
        finally:
            other.close()
        check(kb == X.AlreadyGrabbed, f"another client grabbed the keyboard (status {kb})")
        check(ptr == X.AlreadyGrabbed, f"another client grabbed the pointer (status {ptr})")
        # The prompt has the keys: an empty password is the right one here.
        xdotool(x, "key", "Return")
        code = ended(proc, 3)
        check(code == 0, f"exit code {code} after the password")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def test_sigterm_in_a_handed_window_ends_at_once_with_recordings(x, tmp):
    win = x.window(0, 0, 150, 100, 0)
    gif = os.path.join(tmp, "run.gif")
    proc = start(x, "/s", tmp, XSCREENSAVER_WINDOW=str(win.id), ZANDREL_RECORD=gif)
    # The picture is scaled down into a window smaller than the smallest screen.
    wait_for(lambda: any(p == YELLOW for p in x.pixels(0, 0, 150, 100)), 5,
             "no bulldozer in the handed window")
    proc.send_signal(signal.SIGTERM)
    code = ended(proc, 1)
    out = proc.stdout.read().decode()
    # Everything written, the program dies of the signal, as XScreenSaver's hacks do.
    check(code == -signal.SIGTERM, f"exit code {code} after SIGTERM, not the signal")
    check(os.path.getsize(gif) > 0 and "recording written" in out, "no recording after SIGTERM")
    win.destroy()
    x.dpy.sync()


# ------------------------------------------------------------------ under XScreenSaver

def test_xscreensaver_runs_the_installed_hack_and_deactivate_ends_it(x, tmp):
    home = f"/home/{USER}"
    with open(f"{home}/.xscreensaver", "w") as f:
        f.write("mode: one\nselected: 0\nlock: False\nsplash: False\nfade: False\n"
                f"unfade: False\nprograms: {INSTALLED} /s\n")
    subprocess.run(["chown", USER, f"{home}/.xscreensaver"], check=True)
    as_user = ["runuser", "-u", USER, "--", "env", f"DISPLAY={x.name}", f"HOME={home}"]
    daemon = subprocess.Popen(as_user + ["xscreensaver", "-no-splash"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def ours():
        r = subprocess.run(["pgrep", "-u", USER, "-f", INSTALLED], capture_output=True,
                           text=True)
        return r.stdout.split()
    try:
        def command(what):
            return subprocess.run(as_user + ["xscreensaver-command", what],
                                  capture_output=True, timeout=10).returncode == 0
        wait_for(lambda: command("-version"), 10, "the XScreenSaver daemon did not answer")
        check(command("-activate"), "xscreensaver-command -activate failed")
        wait_for(lambda: ours(), 10, "XScreenSaver did not start zandrel")
        wait_for(lambda: shows_saver(x), 5, "no white band with the bulldozer under XScreenSaver")
        check(command("-deactivate"), "xscreensaver-command -deactivate failed")
        t = time.monotonic()
        wait_for(lambda: not ours(), 1, "zandrel still runs after -deactivate")
        print(f"    (ended {1000 * (time.monotonic() - t):.0f} ms after -deactivate)")
    finally:
        daemon.send_signal(signal.SIGTERM)
        try:
            daemon.wait(5)
        except subprocess.TimeoutExpired:
            daemon.kill()
            daemon.wait()
        for pid in ours():
            os.kill(int(pid), signal.SIGKILL)


def main():
    tests = [(n, f) for n, f in globals().items() if n.startswith("test_")]
    passed = failed = 0
    x = xhost.Xvfb(W, H)
    try:
        for name, fn in tests:
            with tempfile.TemporaryDirectory() as tmp:
                os.chmod(tmp, 0o755)
                t = time.monotonic()
                try:
                    fn(x, tmp)
                    passed += 1
                    print(f"PASS {name} ({time.monotonic() - t:.1f} s)")
                except Failure as e:
                    failed += 1
                    print(f"FAIL {name}: {e}")
                except Exception:
                    failed += 1
                    print(f"FAIL {name}:")
                    traceback.print_exc(file=sys.stdout)
    finally:
        x.close()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
