#!/usr/bin/python3
"""The zenity file dialog in a real window under Xvfb, driven with xdotool.

    scripts/with-xvfb /usr/bin/python3 zenity_check.py PROBE

Each case starts the probe, finds zenity's window by its title, types a path and
Return (or Escape to cancel), and compares the probe's answer.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def xdotool(*args, timeout=30):
    return subprocess.run(["xdotool"] + list(args), capture_output=True, text=True, timeout=timeout)


def drive(program, args, title, keys, patience=1):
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
            time.sleep(0.2)
        time.sleep(1.0 * patience)  # the chooser fills its first folder
        # Keys go through XTEST to the focused window: events sent to a window directly
        # (--window) can leave a key held down for the next dialog.
        xdotool("windowfocus", "--sync", window)
        for kind, value in keys:
            if kind == "type":
                xdotool("type", "--delay", "40", value)
                time.sleep(0.6 * patience)  # the location entry completes what was typed
            else:
                xdotool("key", value)
                time.sleep(0.4 * patience)
        out, err = proc.communicate(timeout=60)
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
    for index, (name, args, keys, expected) in enumerate(cases):
        # Keys typed through XTEST into a busy server can arrive before the chooser takes
        # them; such a run is tried again, waiting longer between keys each time, and a
        # case fails only when every try does.
        for attempt in range(3):
            title = "Zantorel check %d.%d" % (index, attempt)
            try:
                got = drive(program, args, title, keys, patience=1 + 2 * attempt)
            except subprocess.TimeoutExpired:
                got = "no answer: the dialog stayed open"
            if got == expected:
                break
            print("again:", name, got)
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
