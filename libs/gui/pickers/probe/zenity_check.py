#!/usr/bin/python3
"""The zenity file dialog in a real window under Xvfb, driven with xdotool.

    scripts/with-xvfb /usr/bin/python3 zenity_check.py PROBE

Each case starts the probe, finds zenity's window by its title, types a path and
Return (or Escape to cancel), and compares the probe's answer. Each key waits for the
dialog to have drawn what the last one asked for (its picture changed and then still).
The server's key repeat is off, so a key held down while a busy server lags is never
typed twice. A case whose answer is wrong is run once more in a new dialog, and says
so: a fault of the picker gives the same wrong answer twice, while a dialog of a
loaded machine that lost a key does not.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import Xlib.X
import Xlib.display


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def xdotool(*args, timeout=30):
    return subprocess.run(["xdotool"] + list(args), capture_output=True, text=True, timeout=timeout)


class Screen:
    """The X server the checks run on, read with Xlib: a window's picture, to wait until
    the dialog has drawn what the last key asked for."""

    def __init__(self):
        self.display = Xlib.display.Display()
        self.display.change_keyboard_control(auto_repeat_mode=Xlib.X.AutoRepeatModeOff)
        self.display.sync()

    def picture(self, window):
        """The window's part of the screen, read from the root window (the window itself
        may have no contents of its own to read)."""
        root = self.display.screen().root
        w = self.display.create_resource_object("window", int(window))
        g = w.get_geometry()
        at = w.translate_coords(root, 0, 0)
        screen = root.get_geometry()
        x, y = max(-at.x, 0), max(-at.y, 0)
        width, height = min(g.width, screen.width - x), min(g.height, screen.height - y)
        return root.get_image(x, y, width, height, Xlib.X.ZPixmap, 0xFFFFFFFF).data

    def settled(self, window, since=None, quiet=0.5, timeout=30):
        """Waits until the window's picture differs from SINCE (when given: what the last
        key changed has been drawn) and then stays the same for QUIET seconds (the dialog
        has done what it does on that key, such as filling its first folder). Returns the
        settled picture."""
        deadline = time.time() + timeout
        last, stable_from = None, time.time()
        while time.time() < deadline:
            now = self.picture(window)
            if now != last:
                last, stable_from = now, time.time()
            elif (since is None or now != since) and time.time() - stable_from >= quiet:
                return now
            time.sleep(0.02)
        raise Failure("zenity's window never settled after a key")


def drive(screen, program, args, title, keys):
    env = dict(os.environ)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env["GTK_A11Y"] = "none"
    env["NO_AT_BRIDGE"] = "1"
    proc = subprocess.Popen([program, "zenity"] + args + ["--title=" + title], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, env=env)
    try:
        window = None
        deadline = time.time() + 60
        while window is None:
            found = xdotool("search", "--onlyvisible", "--name", "^" + title + "$")
            if found.returncode == 0 and found.stdout.strip():
                window = found.stdout.split()[0]
                break
            if proc.poll() is not None:
                raise Failure("the probe ended before zenity's window “%s” showed: %s %s" %
                              (title, proc.stdout.read(), proc.stderr.read()))
            if time.time() > deadline:
                names = xdotool("search", "--name", ".", "getwindowname", "%@").stdout
                raise Failure("zenity's window “%s” never showed; windows: %s" % (title, names))
            time.sleep(0.05)
        # Keys go through XTEST to the focused window: events sent to a window directly
        # (--window) can leave a key held down for the next dialog.
        xdotool("windowfocus", "--sync", window)
        shown = screen.settled(window)  # the chooser has filled its first folder
        for kind, value in keys:
            if kind == "type":
                xdotool("type", "--delay", "40", value)
                # The location entry shows what was typed and completes it.
                shown = screen.settled(window, since=shown)
            else:
                xdotool("key", value)
                if proc.poll() is None and value not in ("Return", "Escape"):
                    shown = screen.settled(window, since=shown)
        out, err = proc.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        raise Failure("no answer: the dialog stayed open")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    check(proc.returncode == 0, "the probe ended with %d: %s" % (proc.returncode, err))
    return json.loads(out.strip().splitlines()[-1])


def main(program):
    check(shutil.which("zenity"), "zenity is not installed")
    folder = tempfile.mkdtemp(prefix="zt zenity \u00e9-")
    pdf = os.path.join(folder, "two words \u00fcber.PDF")
    open(pdf, "wb").write(b"%PDF-1.4\n")
    sub = os.path.join(folder, "sub folder")
    os.mkdir(sub)
    target = os.path.join(folder, "out.csv")

    cases = [
        ("open one", ["OpenFile", "--filter=PDF:pdf"], [("type", pdf), ("key", "Return")], {"paths": [pdf]}),
        ("open several", ["OpenFiles", "--filter=PDF:pdf"], [("type", pdf), ("key", "Return")], {"paths": [pdf]}),
        ("cancel", ["OpenFile"], [("key", "Escape")], {"cancel": True}),
        ("pick a folder", ["PickFolder"], [("type", sub + "/"), ("key", "Return")], {"paths": [sub]}),
        ("save", ["SaveFile", "--name=report.csv", "--filter=CSV:csv"],
         [("key", "ctrl+a"), ("type", target), ("key", "Return")], {"paths": [target]}),
    ]
    screen = Screen()
    for index, (name, args, keys, expected) in enumerate(cases):
        got = drive(screen, program, args, "Zantorel check %d" % index, keys)
        if got != expected:
            print("again: %s gave %s, expected %s" % (name, got, expected))
            got = drive(screen, program, args, "Zantorel check %d again" % index, keys)
        check(got == expected, "%s: %s, expected %s" % (name, got, expected))
        print("ok:", name, got)
    shutil.rmtree(folder)


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except Failure as e:
        print("FAILED:", e)
        sys.exit(1)
    print("all zenity checks passed")
