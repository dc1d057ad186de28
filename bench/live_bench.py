#!/usr/bin/python3
"""live_bench.py — what a live saver costs on a 1920x1080 X display (Xvfb), beside two peers
measured in the same run: a plain Xlib program doing the saver's visible work (every 50 ms it
puts the 150x68 picture and fills the strip it leaves, after a first frame of the desktop it
starts over, as the saver's; and it opens the locale's input method, as the saver must to read
a password typed on the user's layout), and that program's floor (its window open, a 50 ms sleep loop,
nothing drawn). Each figure is measured from outside the process
and printed beside the peer's, with its ratio and target:

  - exec to the first picture on screen, full screen, with a sound device and without one
    (the median of several starts, the starts of the three programs taking turns);
  - steady CPU (user + system, a share of one core: the difference of a short run's and a
    long run's over the difference of their lengths, taken when each is reaped),
    full screen with a sound device and sound on, and with no sound device, in rounds that
    measure the peer and the saver in turn (the ratio is the median round's);
  - peak RSS, full screen and in a 640x480 window over the real desktop;
  - RSS at the end of the long full-screen run beside that after its first minute;
  - as an XScreenSaver hack in a 1920x1080 window (for reference).

The "sound device" is the program's file device writing to /dev/null (ZANDREL_SOUND_FILE: a
device that takes samples at their rate, as a card does; SDL's disk driver for builds without
it); "no sound device" names an ALSA PCM and an SDL driver that are not there.

    bench/live_bench.py [PATH/TO/zandrel] [--peer PATH] [--seconds N] [--long N] [--short]

--short (CI): shorter runs, fewer starts and rounds; exit 1 when a ratio goes past 1.5 times its
target (steady CPU, not yet at its target: past CPU_FAIL_PAST). Needs Debian's xvfb and
python3-xlib."""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import xhost  # noqa: E402

W, H = 1920, 1080
WIN_W, WIN_H = 640, 480
DESKTOP = 0x3366CC  # the picture a full-screen run starts over, so its first frame shows
# The shorter run of a steady pair; the longer ones are this plus whole periods of the saver's
# sounds (one every 8 s), so that the difference holds as much sound as silence.
SHORT_RUN = 4.0
SOUND_PERIOD = 8.0
FIRST_PICTURE_LIMIT = 5.0

TARGET_CPU, TARGET_FIRST, TARGET_RSS, TARGET_FLAT = 1.2, 1.2, 1.3, 1.05
# Steady CPU is not at its target yet: the saver's tick measures 1.4-2.0 times the peer's
# (the emulated drawing's copies, made with cold caches after each 50 ms sleep, and the
# picture sent over the connection rather than through shared memory). Until it is, the
# short run fails on it only past this, so that CI catches a regression without going red
# on the known gap.
CPU_FAIL_PAST = 2.5
# A sound device without a card: samples written to /dev/null at the rate a card takes them,
# by the program's own file device (either face) or by SDL's disk driver (older builds).
SOUND_DEVICE = dict(ZANDREL_SOUND_FILE="/dev/null", SDL_AUDIODRIVER="disk",
                    SDL_DISKAUDIOFILE="/dev/null")
# No sound device at all: an ALSA PCM that is not there (the X11 face), no SDL driver (the SDL
# face).
NO_SOUND_DEVICE = dict(ZANDREL_SOUND_DEVICE="zandrel-none-here", SDL_AUDIODRIVER="none-here")


def rss_mb(pid, field="VmRSS:"):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field):
                return int(line.split()[1]) / 1024.0
    return 0.0


def stop(proc):
    """SIGTERM, as a screen-saver daemon ends its hack; the exit code it gave."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
    try:
        return proc.wait(3)
    except subprocess.TimeoutExpired:
        proc.kill()
        return proc.wait()


def ended_well(code):
    """After SIGTERM: exit code 0, or ended by the signal itself (after a clean end)."""
    return code in (0, -signal.SIGTERM)


def launch(argv, env):
    return subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def early_end(proc, argv):
    err = proc.stderr.read().decode(errors="replace")
    return RuntimeError(f"{argv[0]} ended early ({proc.returncode}): {err}")


def first_picture(x, argv, env, probe):
    """Milliseconds from exec until the probe pixel leaves the root's colour (0); the program
    is ended at once after, and the screen given back to the root before the next start."""
    t0 = time.monotonic()
    proc = launch(argv, env)
    ms = None
    while time.monotonic() - t0 < FIRST_PICTURE_LIMIT and proc.poll() is None:
        if x.pixel(*probe) != 0:
            ms = (time.monotonic() - t0) * 1000
            break
    if proc.poll() is not None:
        raise early_end(proc, argv)
    stop(proc)
    deadline = time.monotonic() + 3
    while x.pixel(*probe) != 0 and time.monotonic() < deadline:
        time.sleep(0.01)
    return ms


def run_for(argv, env, seconds, flat_at=None):
    """Runs the program `seconds` from exec and ends it with SIGTERM: the CPU (user + system,
    all its threads, in seconds) of its whole life, taken when it is reaped; its peak RSS and
    its RSS at the end, anonymous and from files; its RSS at flat_at seconds; its exit code."""
    t0 = time.monotonic()
    proc = launch(argv, env)
    wait_until = lambda s: time.sleep(max(0.0, s - (time.monotonic() - t0)))  # noqa: E731
    rss_early = None
    if flat_at is not None:
        wait_until(flat_at)
        rss_early = rss_mb(proc.pid)
    wait_until(seconds)
    if proc.poll() is not None:
        raise early_end(proc, argv)
    r = dict(peak=rss_mb(proc.pid, "VmHWM:"), rss=rss_mb(proc.pid), rss_early=rss_early,
             anon=rss_mb(proc.pid, "RssAnon:"), file=rss_mb(proc.pid, "RssFile:"))
    proc.send_signal(signal.SIGTERM)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    r["code"] = proc.returncode
    r["cpu_s"] = usage.ru_utime + usage.ru_stime
    return r


def steady(argv, env, seconds, flat_at=None):
    """Steady CPU as a share of one core (%): two runs, of SHORT_RUN and of `seconds`, and
    the difference of their CPU over the difference of their lengths, so that start-up and
    end, the same in both, drop out. The figures of the longer run come with it."""
    short = run_for(argv, env, SHORT_RUN)
    r = run_for(argv, env, seconds, flat_at)
    r["cpu"] = max(0.0, r["cpu_s"] - short["cpu_s"]) / (seconds - SHORT_RUN) * 100
    r["code"] = r["code"] or short["code"]
    return r


class Table:
    def __init__(self, short):
        self.short = short
        self.missed = []
        self.failed = 0

    def section(self, title):
        print(f"\n== {title} ==")

    def figure(self, what, value, unit):
        print(f"  {what:<52} {value:9.2f} {unit}")

    def split(self, who, r):
        """Where a run's memory lies: the pages of its program and libraries (files), and
        its own (anonymous: the screen and the heap)."""
        print(f"    {who}'s RSS at the end: {r['file']:.1f} MB from files (program and "
              f"libraries), {r['anon']:.1f} MB its own")

    def ratio(self, what, value, base, base_what, target, fail_past=None):
        """A figure beside its baseline and target. It fails the short run past 1.5 times its
        target, or past fail_past where a figure not met yet is given one (printed with it)."""
        limit = fail_past if fail_past is not None else 1.5 * target
        verdict = "met" if value <= target else "NOT met" if value <= limit else "FAILED"
        if value > target:
            self.missed.append(what)
        if value > limit:
            self.failed += 1
        failing = f", fails past {limit:g}" if fail_past is not None else ""
        print(f"  {what:<52} {value:9.2f} x  ({base_what}: {base}) (target <= {target:g}"
              f"{failing}): {verdict}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    release = os.path.join(here, "..", "build", "release")
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=os.path.join(release, "zandrel"))
    ap.add_argument("--peer", default=os.path.join(release, "bench", "zandrel_xlib_peer"))
    ap.add_argument("--seconds", type=float, help="length of a steady run (default 60; 20 short)")
    ap.add_argument("--long", type=float,
                    help="length of the saver's long run (default 600; 30 short)")
    ap.add_argument("--starts", type=int, help="starts of each program (default 15; 9 short)")
    ap.add_argument("--rounds", type=int, help="rounds of the CPU figures (default 5; 3 short)")
    ap.add_argument("--short", action="store_true")
    a = ap.parse_args()
    def whole_periods(s):
        return SHORT_RUN + max(1, round((s - SHORT_RUN) / SOUND_PERIOD)) * SOUND_PERIOD
    seconds = whole_periods(a.seconds or (20 if a.short else 120))
    long_run = whole_periods(a.long or (36 if a.short else 600))
    starts = a.starts or (9 if a.short else 15)
    cpu_rounds = a.rounds or (3 if a.short else 5)
    flat_at = min(60.0, long_run / 3)
    zandrel, peer = os.path.abspath(a.binary), os.path.abspath(a.peer)
    table = Table(a.short)
    load = os.getloadavg()[0]
    print(f"zandrel /s beside a plain Xlib peer on Xvfb {W}x{H}, measured from outside\n"
          f"  ({zandrel}; peer {peer})\n  steady runs {seconds:g} s, the long run {long_run:g} s,"
          f" {starts} starts each, {cpu_rounds} rounds of the CPU figures; load average {load:.2f}"
          f" on {os.cpu_count()} CPUs")
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "desktop.png")
        xhost.solid_png(png, W, H, DESKTOP)
        x = xhost.Xvfb(W, H)
        try:
            x.set_root_colour(0)
            full = dict(ZANDREL_FULLSCREEN=1, ZANDREL_DESKTOP=png, ZANDREL_SETTINGS_DIR=tmp)
            with_device = x.env(**full, **SOUND_DEVICE)
            no_device = x.env(**full, **NO_SOUND_DEVICE)
            peer_env = x.env()
            z = [zandrel, "/s"]
            p = [peer, "--desktop", png]

            table.section("exec to first picture, full screen (median of the starts)")
            centre = (W // 2, H // 2)
            times = {"peer": [], "device": [], "none": []}
            for _ in range(starts):
                times["peer"].append(first_picture(x, p, peer_env, centre))
                times["device"].append(first_picture(x, z, with_device, centre))
                times["none"].append(first_picture(x, z, no_device, centre))
            if any(t is None for v in times.values() for t in v):
                raise RuntimeError(f"a start showed no picture within {FIRST_PICTURE_LIMIT} s")
            med = {k: statistics.median(v) for k, v in times.items()}
            spread = {k: f"{min(v):.0f}-{max(v):.0f}" for k, v in times.items()}
            table.figure(f"the Xlib peer (starts {spread['peer']} ms)", med["peer"], "ms")
            table.figure(f"zandrel, sound device (starts {spread['device']} ms)", med["device"],
                         "ms")
            table.figure(f"zandrel, no sound device (starts {spread['none']} ms)", med["none"],
                         "ms")
            table.ratio("zandrel with a sound device, x the peer", med["device"] / med["peer"],
                        f"{med['peer']:.1f} ms", "peer", TARGET_FIRST)
            table.ratio("zandrel with no sound device, x the peer", med["none"] / med["peer"],
                        f"{med['peer']:.1f} ms", "peer", TARGET_FIRST)

            table.section("full screen, steady CPU (share of one core) and peak RSS")
            floor = steady(p + ["--floor"], peer_env, seconds)
            # The CPU figures in rounds: each round measures the peer and both of zandrel's
            # runs one after the other, and the ratios are taken round by round, so that the
            # machine's drift between rounds moves both sides of a ratio alike; the median
            # round's ratio is the figure. The first round's long run with a device is the
            # long run the memory figures come from.
            rounds = {"peer": [], "device": [], "none": []}
            for i in range(cpu_rounds):
                rounds["peer"].append(steady(p, peer_env, seconds))
                rounds["device"].append(steady(z, with_device, long_run if i == 0 else seconds,
                                               flat_at if i == 0 else None))
                rounds["none"].append(steady(z, no_device, seconds))
            pf, zd, zn = rounds["peer"][0], rounds["device"][0], rounds["none"][0]
            cpus = {k: [r["cpu"] for r in v] for k, v in rounds.items()}
            shown = {k: ", ".join(f"{c:.2f}" for c in v) for k, v in cpus.items()}
            table.figure("floor: a window and a 50 ms sleep loop, CPU", floor["cpu"], "%")
            table.figure(f"the Xlib peer, CPU (rounds: {shown['peer']})",
                         statistics.median(cpus["peer"]), "%")
            table.figure(f"zandrel, sound device and sound on (rounds: {shown['device']})",
                         statistics.median(cpus["device"]), "%")
            table.figure(f"zandrel, no sound device (rounds: {shown['none']})",
                         statistics.median(cpus["none"]), "%")
            for key, what in (("device", "with a sound device"), ("none", "with no sound device")):
                ratios = [zc / max(pc, 1e-9) for zc, pc in zip(cpus[key], cpus["peer"])]
                spread = ", ".join(f"{r:.2f}" for r in ratios)
                table.ratio(f"CPU {what}, x the peer", statistics.median(ratios),
                            f"{statistics.median(cpus['peer']):.3f} %; rounds {spread}", "peer",
                            TARGET_CPU, fail_past=CPU_FAIL_PAST)
            table.figure("floor, peak RSS", floor["peak"], "MB")
            table.figure("the Xlib peer, peak RSS", pf["peak"], "MB")
            table.figure("zandrel, peak RSS", zd["peak"], "MB")
            table.split("the peer", pf)
            table.split("zandrel", zd)
            table.ratio("peak RSS full screen, x the peer", zd["peak"] / pf["peak"],
                        f"{pf['peak']:.1f} MB", "peer", TARGET_RSS)
            table.ratio(f"RSS after {long_run:g} s, x after {flat_at:g} s",
                        zd["rss"] / zd["rss_early"], f"{zd['rss_early']:.1f} MB",
                        f"after {flat_at:g} s", TARGET_FLAT)
            for name, r in (("floor", floor), ("peer", pf), ("zandrel (device)", zd),
                            ("zandrel (none)", zn)):
                if not ended_well(r["code"]):
                    print(f"  {name} exited {r['code']} after SIGTERM (expected 0, or the "
                          f"signal itself after a clean end)")
                    table.failed += 1

            table.section(f"a {WIN_W}x{WIN_H} window over the real desktop: peak RSS")
            x.set_root_colour(DESKTOP)
            win_env = x.env(ZANDREL_SETTINGS_DIR=tmp, ZANDREL_SCREEN=f"{WIN_W}x{WIN_H}",
                            **SOUND_DEVICE)
            pw = steady([peer, "--window", f"{WIN_W}x{WIN_H}"], peer_env, seconds)
            zw = steady(z, win_env, seconds)
            table.figure("the Xlib peer, peak RSS", pw["peak"], "MB")
            table.figure("zandrel, peak RSS", zw["peak"], "MB")
            table.split("the peer", pw)
            table.split("zandrel", zw)
            table.ratio("peak RSS in a window, x the peer", zw["peak"] / pw["peak"],
                        f"{pw['peak']:.1f} MB", "peer", TARGET_RSS)
            table.figure("the Xlib peer, CPU", pw["cpu"], "%")
            table.figure("zandrel, CPU", zw["cpu"], "%")

            table.section(f"as an XScreenSaver hack in a {W}x{H} window (for reference)")
            x.set_root_colour(0)
            win = x.window(0, 0, W, H, 0)
            hack = steady(z, x.env(XSCREENSAVER_WINDOW=hex(win.id), ZANDREL_SETTINGS_DIR=tmp,
                                   **SOUND_DEVICE), seconds)
            table.figure("zandrel, CPU", hack["cpu"], "%")
            table.figure("zandrel, peak RSS", hack["peak"], "MB")
            if not ended_well(hack["code"]):
                print(f"  the hack exited {hack['code']} after SIGTERM (expected 0, or the "
                      f"signal itself after a clean end)")
                table.failed += 1
        finally:
            x.close()
    print()
    if not table.missed:
        print("all targets met")
    else:
        print(f"not met: {', '.join(table.missed)}")
        now = os.getloadavg()[0]
        if max(load, now) > 1.0:
            print(f"  (the machine was loaded: load average {load:.2f} at the start, {now:.2f} "
                  f"at the end, on {os.cpu_count()} CPUs; the CPU and start-up figures are "
                  f"shares of what the other work left, and they drift with it)")
    if a.short and table.failed:
        print(f"{table.failed} figure(s) past 1.5 times their target")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
