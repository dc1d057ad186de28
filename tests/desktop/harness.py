"""harness.py — what the desktop tests share: a failure that names what went wrong, waiting
for a condition, ending a process, and running test functions against one Xvfb, each in a
scratch folder of its own, ending with `N passed, N failed`."""
import os
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import xhost  # noqa: E402


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def wait_for(pred, seconds, what, every=0.05):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if pred():
            return
        time.sleep(every)
    raise Failure(f"{what} (waited {seconds} s)")


def terminate(proc, seconds=5):
    """SIGTERM, then SIGKILL after `seconds`; waits for the process either way."""
    if proc.poll() is not None:
        return
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(seconds)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def run_tests(tests, width, height, label="", **xvfb):
    """Runs each test(x, tmp) on one Xvfb of width x height; the process's exit code."""
    passed = failed = 0
    x = xhost.Xvfb(width, height, **xvfb)
    try:
        for fn in tests:
            with tempfile.TemporaryDirectory() as tmp:
                os.chmod(tmp, 0o755)
                t = time.monotonic()
                name = fn.__name__ + (f" [{label}]" if label else "")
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
