#!/usr/bin/python3
"""desktop_test.py — the live face on a real X server (Xvfb), driven as a person would
(real pointer and keys through xdotool), and under the real XScreenSaver daemon, its settings
tool and its image helper (xscreensaver-getimage).

    tests/desktop/desktop_test.py BUILD_ZANDREL INSTALLED_ZANDREL [TEST_USER]

BUILD_ZANDREL runs the saver on its own; INSTALLED_ZANDREL (from `cmake --install`) is the
one XScreenSaver starts. The XScreenSaver case needs a user other than root (TEST_USER,
default zsaver) who may run it; the daemon starts no hacks as root.
Ends with `N passed, N failed`."""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import xhost  # noqa: E402
from harness import Failure, check, run_tests, wait_for  # noqa: E402
from Xlib import X, display as xdisplay  # noqa: E402

WHITE, YELLOW = 0xFFFFFF, 0xFFFF00
ROOT = 0x224466  # what the screen shows before the saver starts
TEAL = 0x008080  # the drawn desktop's colour
# Colours a GIF recording keeps as they are (its palette has the 6x6x6 cube): the halves of a
# picture on the root window, the one picture in an image folder, a ZANDREL_DESKTOP picture.
LEFT, RIGHT, PICTURE, DESKTOP_FILE = 0x336699, 0x996633, 0x33CC66, 0x993300
W, H = 1024, 768
BAND = 68  # the height of the picture, and so of one wiped band

BUILD, INSTALLED = sys.argv[1], sys.argv[2]
USER = sys.argv[3] if len(sys.argv) > 3 else "zsaver"


def xdotool(x, *args):
    subprocess.run(["xdotool", *map(str, args)], env=x.env(), check=True,
                   stdout=subprocess.DEVNULL)


def start(x, cmd, settings, *args, **env):
    return subprocess.Popen([BUILD, cmd, *args], env=x.env(ZANDREL_SETTINGS_DIR=settings, **env),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def stop(proc):
    if proc.poll() is None:
        proc.kill()
        proc.wait()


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


def share(px, colour):
    return sum(p == colour for p in px) / len(px)


def xscreensaver_file(home, *lines):
    """~/.xscreensaver for home: no fading, no locking, no splash, and the given lines."""
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(home, ".xscreensaver"), "w") as f:
        f.write("lock: False\nsplash: False\nfade: False\nunfade: False\n" +
                "".join(line + "\n" for line in lines))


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


def mapped_files(pid):
    """The files mapped into a process (its program and libraries), by name."""
    with open(f"/proc/{pid}/maps") as f:
        return {line.split()[-1] for line in f if len(line.split()) >= 6}


def test_a_run_on_x11_loads_the_xlib_face_and_no_sdl(x, tmp):
    # The face on X11 is Xlib's alone: SDL, and everything Debian's SDL brings with it, stays
    # out of the process, in a window and full screen, and also once a sound has played (the
    # first comes 3.3 s in; it goes to a file, as a sound card would take it).
    sound = os.path.join(tmp, "sound.raw")
    for env in ({}, {"ZANDREL_FULLSCREEN": "1"}):
        proc = start(x, "/s", tmp, ZANDREL_SOUND_FILE=sound, **env)
        try:
            wait_for(lambda: any(p == WHITE for p in x.pixels(0, 0, W, H // 2)), 5,
                     f"the saver did not start ({env})")
            wait_for(lambda: os.path.exists(sound) and os.path.getsize(sound) > 0, 8,
                     f"no sound was played ({env})")
            files = mapped_files(proc.pid)
            check(any(f.endswith("/zandrel-live.so") for f in files),
                  f"the X11 face is not loaded ({env}): {sorted(files)}")
            sdl = [f for f in files if "SDL" in f or f.endswith("/zandrel-sdl.so")]
            check(not sdl, f"an X11 run ({env}) loaded {sdl}")
        finally:
            stop(proc)
            if os.path.exists(sound):
                os.remove(sound)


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
    check(code == 1, f"exit code {code} after Cancel; its stderr: {proc.stderr.read().decode(errors='replace')!r}")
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


def test_a_handed_window_that_is_no_window_exits_2_in_one_line_without_bad_reads(x, tmp):
    # valgrind: the size of a window that is not there was once read from nothing. The live
    # module calls the program's own copy of the C++ library, so what one allocates the
    # other may free: valgrind's mismatched-free check stays on.
    for how in ({"XSCREENSAVER_WINDOW": "0x7fffff"}, {"args": ["--window-id", "0x7fffff"]}):
        args = how.pop("args", [])
        r = subprocess.run(["valgrind", "-q", "--error-exitcode=9", BUILD, "/s", *args],
                           env=x.env(ZANDREL_SETTINGS_DIR=tmp, **how),
                           capture_output=True, text=True, timeout=60)
        lines = r.stderr.splitlines()
        check(r.returncode == 2, f"exit code {r.returncode} for a window that is not there "
              f"({args or how}): {r.stderr}")
        check(len(lines) == 1 and "no window 0x7fffff" in lines[0],
              f"not one line naming the window: {r.stderr!r}")


def test_a_missing_sound_card_is_one_line_and_the_run_goes_on(x, tmp):
    """On X11 the sound goes to ALSA. A card that is not there is one line at the first sound
    (3.3 s in), and the run goes on past the second (8 s) to its end; with sound off nothing
    is said."""
    for sound in (1, 0):
        settings = os.path.join(tmp, f"sound-{sound}")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "control.ini"), "w") as f:
            f.write(f"[ScreenSaver.Zandrel]\nSound={sound}\n")
        proc = start(x, "/s", settings, ZANDREL_SOUND_DEVICE="hw:99", ZANDREL_SECONDS="9")
        try:
            code = ended(proc, 20)
        finally:
            stop(proc)
        err = proc.stderr.read().decode(errors="replace")
        check(code == 0, f"exit code {code} (Sound={sound}): {err!r}")
        lines = [line for line in err.splitlines() if "sound" in line]
        if sound:
            check(len(lines) == 1 and lines[0].startswith("zandrel: no sound device (ALSA hw:99: ")
                  and lines[0].endswith("); playing silently") and err.count("ALSA") == 1,
                  f"not the one line for a missing card: {err!r}")
        else:
            check(lines == [], f"a word of sound with sound off: {err!r}")


def test_the_saver_ends_within_a_second_of_its_handed_window(x, tmp):
    win = x.window(0, 0, 320, 200, 0)
    proc = start(x, "/s", tmp, "--window-id", hex(win.id))
    try:
        wait_for(lambda: any(p == YELLOW for p in x.pixels(0, 0, 320, 200)), 5,
                 "no bulldozer in the handed window")
        win.destroy()
        x.dpy.sync()
        code = ended(proc, 1)
        check(code == 0, f"exit code {code} after the window went")
    finally:
        stop(proc)


def pane_shows_saver(x, left, top, width):
    band = x.pixels(left, top, width, BAND)
    return share(band, WHITE) > 0.05 and YELLOW in band


def first_picture_row(gif, y):
    """Row y of the first frame of a GIF recording, as 0xRRGGBB values (through ImageMagick)."""
    raw = subprocess.run(["convert", f"{gif}[0]", "-crop", f"{W}x1+0+{y}", "+repage", "-depth",
                          "8", "rgb:-"], capture_output=True, check=True).stdout
    return [(raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2] for i in range(0, 3 * W, 3)]


def handed_run(x, tmp, home, **env):
    """Runs the saver in a window as large as the screen, with HOME=home (whose .xscreensaver
    the image helper reads), until the first band shows; returns a row near the bottom of its
    first picture (which no band has reached yet) and what the saver said on stderr."""
    win = x.window(0, 0, W, H, 0)
    gif = os.path.join(tmp, "first.gif")
    proc = start(x, "/s", tmp, HOME=home, XSCREENSAVER_WINDOW=hex(win.id), ZANDREL_RECORD=gif,
                 **env)
    try:
        wait_for(lambda: shows_saver(x), 8, "the saver did not start in the handed window")
        proc.send_signal(signal.SIGTERM)
        ended(proc, 3)
    finally:
        stop(proc)
        win.destroy()
        x.dpy.sync()
    return first_picture_row(gif, H - 40), proc.stderr.read().decode()


def test_the_desktop_is_the_one_the_image_helper_grabs(x, tmp):
    x.set_root_halves(LEFT, RIGHT)
    home = os.path.join(tmp, "grab")
    xscreensaver_file(home, "grabDesktopImages: True", "chooseRandomImages: False")
    row, err = handed_run(x, tmp, home)
    check(share(row[:W // 2], LEFT) > 0.95 and share(row[W // 2:], RIGHT) > 0.95,
          f"the first picture is not the grabbed desktop ({row[0]:06x}, {row[-1]:06x}; {err})")


def test_the_desktop_is_the_picture_the_image_helper_chooses(x, tmp):
    x.set_root_colour(ROOT)
    home, pictures = os.path.join(tmp, "choose"), os.path.join(tmp, "pictures")
    os.makedirs(pictures)
    xhost.solid_png(os.path.join(pictures, "one.png"), 400, 300, PICTURE)
    xscreensaver_file(home, "grabDesktopImages: False", "chooseRandomImages: True",
                      f"imageDirectory: {pictures}")
    row, err = handed_run(x, tmp, home)
    check(share(row, PICTURE) > 0.9, f"the first picture is not the chosen one ({err})")


def test_a_helper_that_gives_nothing_or_hangs_leaves_the_drawn_desktop(x, tmp):
    x.set_root_colour(ROOT)
    home = os.path.join(tmp, "none")
    xscreensaver_file(home, "grabDesktopImages: False", "chooseRandomImages: False")
    # No picture allowed: the helper's colour bars are nobody's desktop.
    row, err = handed_run(x, tmp, home)
    check(share(row, TEAL) > 0.5, "no drawn desktop where the helper paints colour bars")
    check(err.count("getimage") == 0, f"a complaint where the user allows no picture: {err}")
    # A helper that hangs is given its time, then the drawn desktop is used.
    bin_dir = os.path.join(tmp, "bin")
    os.makedirs(bin_dir)
    hang = os.path.join(bin_dir, "xscreensaver-getimage")
    with open(hang, "w") as f:
        f.write("#!/bin/sh\nexec sleep 60\n")
    os.chmod(hang, 0o755)
    row, err = handed_run(x, tmp, home, PATH=f"{bin_dir}:{os.environ['PATH']}")
    check(share(row, TEAL) > 0.5, "no drawn desktop after a helper that hangs")
    check("gave no picture within 3 s" in err, f"no word of the helper that hung: {err}")
    # SIGTERM while the helper still paints (the daemon deactivating at once) ends the run at
    # once, the helper with it.
    win = x.window(0, 0, W, H, 0)
    proc = start(x, "/s", tmp, HOME=home, XSCREENSAVER_WINDOW=hex(win.id),
                 PATH=f"{bin_dir}:{os.environ['PATH']}")
    try:
        time.sleep(0.5)
        proc.send_signal(signal.SIGTERM)
        ended(proc, 1)
    finally:
        stop(proc)
        win.destroy()
        x.dpy.sync()
    # ZANDREL_DESKTOP still decides, where the helper would grab the desktop.
    grab = os.path.join(tmp, "grab")
    xscreensaver_file(grab, "grabDesktopImages: True")
    png = os.path.join(tmp, "desk.png")
    xhost.solid_png(png, W, H, DESKTOP_FILE)
    row, err = handed_run(x, tmp, grab, ZANDREL_DESKTOP=png)
    check(share(row, DESKTOP_FILE) > 0.9, f"ZANDREL_DESKTOP was not the desktop ({err})")


# ------------------------------------------------------------------ under XScreenSaver

def as_user():
    return ["runuser", "-u", USER, "--", "env", f"HOME=/home/{USER}"]


def ours(*also):
    """The installed saver's processes of the test user, as words of their command lines."""
    r = subprocess.run(["pgrep", "-u", USER, "-af", INSTALLED], capture_output=True, text=True)
    return [line.split() for line in r.stdout.splitlines() if all(a in line for a in also)]


def end_host(proc):
    """Ends the daemon or the settings tool as a session would, by SIGTERM."""
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def kill_ours():
    """Ends what is left of the installed saver's runs, so that none is seen by the next test
    (a preview the settings tool had started while it was being ended, say)."""
    end = time.monotonic() + 5
    while time.monotonic() < end:
        left = ours()
        if not left:
            return
        for words in left:
            try:
                os.kill(int(words[0]), signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.1)


def test_the_settings_tools_preview_shows_the_bulldozer_and_its_band(x, tmp):
    home = f"/home/{USER}"
    xscreensaver_file(home, "mode: one", "selected: 0", "grabDesktopImages: False",
                      "chooseRandomImages: False", f"programs: {INSTALLED} /s")
    subprocess.run(["chown", "-R", USER, home], check=True)
    tool = subprocess.Popen(as_user() + [f"DISPLAY={x.name}", "xscreensaver-settings"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    found = []

    def preview():
        found[:] = ours("--window-id")
        return bool(found)
    try:
        wait_for(preview, 15, "the settings tool did not start zandrel in its preview")
        words = found[0]
        # The tool appends its pane's window to the programs: line, and nothing else.
        check(words[2:] == ["/s", "--window-id", words[-1]], f"the preview runs {words[1:]}")
        pane = x.dpy.create_resource_object("window", int(words[-1], 16))
        geo = pane.get_geometry()
        at = pane.translate_coords(x.root, 0, 0)
        left, top = -at.x, -at.y
        wait_for(lambda: pane_shows_saver(x, left, top, geo.width), 8,
                 f"no white band with the bulldozer in the {geo.width}x{geo.height} preview pane")
    finally:
        end_host(tool)
        kill_ours()


def test_xscreensaver_runs_the_installed_hack_over_the_grabbed_desktop_and_deactivate_ends_it(
        x, tmp):
    home = f"/home/{USER}"
    # The README's lines, and the desktop grabbed for the hacks that work on its image.
    xscreensaver_file(home, "mode: one", "selected: 0", "grabDesktopImages: True",
                      f"programs: {INSTALLED} /s")
    subprocess.run(["chown", USER, f"{home}/.xscreensaver"], check=True)
    x.set_root_halves(LEFT, RIGHT)
    check(not ours(), f"a saver of an earlier test still runs: {ours()}")
    run_as = ["runuser", "-u", USER, "--", "env", f"DISPLAY={x.name}", f"HOME={home}"]
    daemon = subprocess.Popen(run_as + ["xscreensaver", "-no-splash"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        def command(what):
            return subprocess.run(run_as + ["xscreensaver-command", what],
                                  capture_output=True, timeout=10).returncode == 0
        wait_for(lambda: command("-version"), 10, "the XScreenSaver daemon did not answer")
        check(command("-activate"), "xscreensaver-command -activate failed")
        wait_for(lambda: ours(), 10, "XScreenSaver did not start zandrel")
        wait_for(lambda: shows_saver(x), 8, "no white band with the bulldozer under XScreenSaver")
        row = x.pixels(0, H - 40, W, 1)
        check(share(row[:W // 2], LEFT) > 0.95 and share(row[W // 2:], RIGHT) > 0.95,
              f"the saver did not start over the desktop XScreenSaver grabbed ({row[0]:06x}, "
              f"{row[-1]:06x})")
        check(command("-deactivate"), "xscreensaver-command -deactivate failed")
        t = time.monotonic()
        # It ends in well under a second (the time is printed); the wait allows for a loaded
        # machine, and what is left is named when it does not end.
        try:
            wait_for(lambda: not ours(), 5, "zandrel still runs after -deactivate")
        except Failure as e:
            raise Failure(f"{e}: {[' '.join(words[1:]) for words in ours()]}")
        print(f"    (ended {1000 * (time.monotonic() - t):.0f} ms after -deactivate)")
    finally:
        end_host(daemon)
        kill_ours()


def main():
    tests = [f for n, f in globals().items() if n.startswith("test_")]
    return run_tests(tests, W, H)


if __name__ == "__main__":
    sys.exit(main())
