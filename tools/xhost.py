"""xhost.py — an X server of our own (Xvfb) and what the desktop tests and benchmarks
ask of it: pixels of the screen, windows to hand out, and a look at a process from outside.

Needs Debian's xvfb and python3-xlib (run with /usr/bin/python3)."""
import os
import signal
import struct
import subprocess
import time
import zlib

from Xlib import X, display as xdisplay


def free_display(first=90):
    n = first
    while os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
        n += 1
    return n


class Xvfb:
    """Xvfb on a free display number; -ac lets another user (the XScreenSaver test user) in.
    noreset keeps what a client set (a keyboard layout, the root's colour) after it leaves."""

    def __init__(self, width=1920, height=1080, noreset=False):
        self.number = free_display()
        self.name = f":{self.number}"
        self.proc = subprocess.Popen(
            ["Xvfb", self.name, "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp", "-ac"]
            + (["-noreset"] if noreset else []),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while True:
            try:
                self.dpy = xdisplay.Display(self.name)
                break
            except Exception:
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("Xvfb did not start")
                time.sleep(0.05)
        self.root = self.dpy.screen().root
        self.width, self.height = width, height

    def env(self, **extra):
        e = {k: v for k, v in os.environ.items() if not k.startswith("ZANDREL_")}
        e.pop("WAYLAND_DISPLAY", None)
        e["DISPLAY"] = self.name
        e.update({k: str(v) for k, v in extra.items()})
        return e

    def pixel(self, x, y):
        img = self.root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF)
        b, g, r = img.data[0], img.data[1], img.data[2]
        return (r << 16) | (g << 8) | b

    def pixels(self, x, y, w, h):
        """0xRRGGBB values, row-major."""
        img = self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
        d = img.data
        return [(d[i + 2] << 16) | (d[i + 1] << 8) | d[i] for i in range(0, len(d), 4)][: w * h]

    def set_root_colour(self, rgb):
        self.root.change_attributes(background_pixel=rgb)
        self.root.clear_area(0, 0, 0, 0)
        self.dpy.sync()

    def set_root_halves(self, left, right):
        """A picture on the root window: its left half one colour, its right half another."""
        pm = self.root.create_pixmap(self.width, self.height, self.dpy.screen().root_depth)
        gc = pm.create_gc(foreground=left)
        pm.fill_rectangle(gc, 0, 0, self.width // 2, self.height)
        gc.change(foreground=right)
        pm.fill_rectangle(gc, self.width // 2, 0, self.width - self.width // 2, self.height)
        self.root.change_attributes(background_pixmap=pm)
        self.root.clear_area(0, 0, 0, 0)
        gc.free()
        pm.free()
        self.dpy.sync()

    def window(self, x, y, w, h, rgb=0):
        """A plain mapped window, as a screen-saver daemon hands its hacks."""
        win = self.root.create_window(x, y, w, h, 0, X.CopyFromParent, X.InputOutput,
                                      X.CopyFromParent, background_pixel=rgb,
                                      override_redirect=True)
        win.map()
        self.dpy.sync()
        return win

    def close(self):
        try:
            self.dpy.close()
        except Exception:
            pass
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def cpu_seconds(pid):
    """User plus system CPU time of a process (all its threads) so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def solid_png(path, w, h, rgb):
    """A one-colour RGB PNG, without any imaging library."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    row = b"\x00" + bytes([(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255]) * w
    raw = zlib.compress(row * h, 9)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", raw) + chunk(b"IEND", b""))
