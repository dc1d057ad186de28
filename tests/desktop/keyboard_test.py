#!/usr/bin/python3
"""keyboard_test.py — typing on the user's own keyboard layout, under a real X server (Xvfb,
-noreset so that the layout stays): with `setxkbmap de` and `fr`, a password with an umlaut
(typed with the layout's own keys, a dead key on the French one) and an AltGr character is
set in the change-password dialog and accepted at the saver's password prompt; the same
password without its umlaut, or without its AltGr character, is refused.

    tests/desktop/keyboard_test.py BUILD_ZANDREL

Ends with `N passed, N failed`."""
import os
import subprocess
import sys
import time

from harness import check, run_tests, wait_for

BUILD = sys.argv[1]
W, H = 1024, 768
DIALOG_OPEN = "dialog open"

# Each layout's keys for the password "grün@" (as X key names, pressed where that layout
# places them: AltGr for @ on both), and for the same without the umlaut and without the @,
# which must be refused: a key whose character got lost would make them the same.
LAYOUTS = [
    ("de", ["g", "r", "udiaeresis", "n", "at"],
     [["g", "r", "n", "at"], ["g", "r", "udiaeresis", "n"]]),
    ("fr", ["g", "r", "dead_diaeresis", "u", "n", "at"],
     [["g", "r", "n", "at"], ["g", "r", "dead_diaeresis", "u", "n"]]),
]


class Run:
    """The program with a trace, so that the test waits for each dialog to be up."""

    def __init__(self, x, tmp, cmd, **env):
        self.x = x
        self.trace = os.path.join(tmp, f"trace{cmd[1]}.txt")
        self.proc = subprocess.Popen(
            [BUILD, cmd], env=x.env(ZANDREL_SETTINGS_DIR=tmp, ZANDREL_TRACE=self.trace, **env),
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def lines(self, what):
        try:
            with open(self.trace) as f:
                return [l for l in f if what in l]
        except FileNotFoundError:
            return []

    def wait_dialogs(self, count, what):
        wait_for(lambda: len(self.lines(DIALOG_OPEN)) >= count, 5, what)
        time.sleep(0.2)

    def keys(self, *names):
        subprocess.run(["xdotool", "key", "--delay", "40", *names], env=self.x.env(),
                       check=True)

    def ended(self, seconds):
        try:
            return self.proc.wait(seconds)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def layout(x, name):
    subprocess.run(["setxkbmap", "-display", x.name, name], check=True)


def set_password(x, tmp, keys):
    with open(os.path.join(tmp, "control.ini"), "w") as f:
        f.write("[ScreenSaver.Zandrel]\nPWProtected=1\n")
    run = Run(x, tmp, "/c")
    try:
        run.wait_dialogs(1, "the configuration dialog did not open")
        run.keys("alt+s")  # Set Password...
        run.wait_dialogs(2, "Alt+S did not open the change-password dialog")
        # New password, then Tab and the same again; Enter is OK, and OK of the
        # configuration dialog saves it.
        run.keys(*keys, "Tab", *keys, "Return")
        wait_for(lambda: run.lines("dialog end"), 3, "the change-password dialog did not end")
        time.sleep(0.2)
        run.keys("Return")
        code = run.ended(5)
        check(code == 1, f"the configuration ended with {code}, not 1")
    finally:
        run.stop()
    with open(os.path.join(tmp, "control.ini"), encoding="latin-1") as f:
        check("Password=" in f.read(), "control.ini holds no password after OK")


def prompt(x, tmp, keys):
    """Starts the protected saver, moves the pointer to bring up the prompt, types keys and
    Enter: "accepted" when the saver then ends with 0, "refused" when the incorrect-password
    box comes up instead."""
    run = Run(x, tmp, "/s", ZANDREL_FULLSCREEN=1)
    try:
        wait_for(lambda: run.lines("timer"), 5, "the saver did not start")
        time.sleep(0.5)
        subprocess.run(["xdotool", "mousemove", "300", "300", "sleep", "0.1", "mousemove", "500",
                        "500"], env=x.env(), check=True)
        run.wait_dialogs(1, "moving the pointer brought up no password prompt")
        run.keys(*keys, "Return")
        outcome = []

        def decided():
            if run.proc.poll() is not None:
                code = run.proc.returncode
                outcome.append("accepted" if code == 0 else f"ended with {code}")
            elif len(run.lines(DIALOG_OPEN)) >= 2:  # the prompt, then the box
                outcome.append("refused")
            return bool(outcome)
        wait_for(decided, 10, "the prompt neither accepted nor refused the password")
        return outcome[0]
    finally:
        run.stop()


def make_test(name, right, wrongs):
    def test(x, tmp):
        layout(x, name)
        try:
            set_password(x, tmp, right)
            for wrong in wrongs:
                got = prompt(x, tmp, wrong)
                check(got == "refused", f"a password typed as {' '.join(wrong)}: {got}")
            got = prompt(x, tmp, right)
            check(got == "accepted", f"the password typed as it was set: {got}")
        finally:
            layout(x, "us")
    test.__name__ = f"test_{name}_password_with_umlaut_and_altgr_set_and_accepted"
    return test


def main():
    return run_tests([make_test(*l) for l in LAYOUTS], W, H, noreset=True)


if __name__ == "__main__":
    sys.exit(main())
