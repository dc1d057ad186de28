#!/usr/bin/python3
"""live_bench.py — what a live saver costs on a 1920x1080 X display (Xvfb), measured from
outside the process: CPU as a fraction of one core over a whole run, peak RSS, and the time
from exec to the first frame on screen. Two runs of `zandrel /s`: full screen on its own, and
as an XScreenSaver hack drawing into a 1920x1080 window it is handed (XSCREENSAVER_WINDOW).
Each figure is printed beside its target.

    bench/live_bench.py [PATH/TO/zandrel] [--seconds N]     (default build/release/zandrel, 30)

Needs Debian's xvfb and python3-xlib."""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import xhost  # noqa: E402

W, H = 1920, 1080
DESKTOP = 0x3366CC  # the picture a full-screen run starts over, so its first frame shows
TARGET_CPU, TARGET_RSS, TARGET_FIRST = 1.0, 30.0, 100.0


def run(x, binary, seconds, env, probe, before):
    """Starts the saver, times its first frame (the probe pixel leaving `before`), lets it run
    `seconds` from exec, then reads its CPU and peak RSS and ends it with SIGTERM."""
    server_cpu0 = xhost.cpu_seconds(x.proc.pid)
    t0 = time.monotonic()
    proc = subprocess.Popen([binary, "/s"], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    first = None
    while time.monotonic() - t0 < 5 and proc.poll() is None:
        if x.pixel(*probe) != before:
            first = (time.monotonic() - t0) * 1000
            break
    while time.monotonic() - t0 < seconds and proc.poll() is None:
        time.sleep(0.1)
    wall = time.monotonic() - t0
    if proc.poll() is not None:
        raise RuntimeError(f"zandrel ended early ({proc.returncode}): "
                           f"{proc.stderr.read().decode(errors='replace')}")
    cpu = xhost.cpu_seconds(proc.pid) / wall * 100
    rss = xhost.peak_rss_mb(proc.pid)
    server = (xhost.cpu_seconds(x.proc.pid) - server_cpu0) / wall * 100
    proc.send_signal(signal.SIGTERM)
    try:
        code = proc.wait(2)
    except subprocess.TimeoutExpired:
        proc.kill()
        code = proc.wait()
    return dict(cpu=cpu, server=server, rss=rss, first=first, code=code)


def row(what, value, unit, target, ok):
    if value is None:
        shown = "none seen"
    elif isinstance(value, int):
        shown = f"{value:5d}    "
    else:
        shown = f"{value:8.2f} {unit}"
    verdict = "" if target is None else ("ok" if ok else "MISSED")
    print(f"  {what:<34} {shown:>14}   {target or '':<22} {verdict}")


def report(title, r):
    print(title)
    row("CPU of zandrel (share of a core)", r["cpu"], "%", f"target < {TARGET_CPU:g} %",
        r["cpu"] < TARGET_CPU)
    row("CPU of the X server meanwhile", r["server"], "%", "(for reference)", True)
    row("peak RSS", r["rss"], "MB", f"target < {TARGET_RSS:g} MB", r["rss"] < TARGET_RSS)
    row("exec to first frame", r["first"], "ms", f"target < {TARGET_FIRST:g} ms",
        r["first"] is not None and r["first"] < TARGET_FIRST)
    row("exit code after SIGTERM", r["code"], "", "expected 0", r["code"] == 0)
    return (r["cpu"] < TARGET_CPU and r["rss"] < TARGET_RSS and r["first"] is not None
            and r["first"] < TARGET_FIRST)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=os.path.join(here, "..", "build", "release",
                                                               "zandrel"))
    ap.add_argument("--seconds", type=float, default=30)
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "desktop.png")
        xhost.solid_png(png, W, H, DESKTOP)
        x = xhost.Xvfb(W, H)
        try:
            print(f"zandrel /s on Xvfb {W}x{H}, {a.seconds:g} s a run, measured from outside "
                  f"({binary})")
            x.set_root_colour(0)
            full = run(x, binary, a.seconds,
                       x.env(ZANDREL_FULLSCREEN=1, ZANDREL_DESKTOP=png,
                             ZANDREL_SETTINGS_DIR=tmp),
                       (W // 2, H // 2), 0)
            ok = report("full screen (ZANDREL_FULLSCREEN=1, a desktop picture given):", full)
            time.sleep(0.5)
            win = x.window(0, 0, W, H, 0)
            hack = run(x, binary, a.seconds,
                       x.env(XSCREENSAVER_WINDOW=hex(win.id), ZANDREL_SETTINGS_DIR=tmp),
                       (W - 4, H // 2), 0)
            ok = report("as an XScreenSaver hack in a 1920x1080 window (drawn desktop):",
                        hack) and ok
        finally:
            x.close()
    print("all targets met" if ok else "some targets missed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
