#!/usr/bin/python3
"""Screenshots of one fixed session, for comparing two builds pixel by pixel.

    session_shots.py PROGRAM OUT_FOLDER

Run it under a private Xvfb (scripts/with-xvfb). It starts the program with the control
channel in a fresh temporary home and saves, each once the window has settled (two
screenshots in a row alike):

  start.png     the window as it starts, without documents
  open.png      pgfmanual.pdf open
  menus.png     the main menu open with its File submenu
  palette.png   the command palette on the query "rot"
  tabs.png      a second document open beside the first
  prompt.png    the password card of an encrypted document

Two builds are compared with `compare -metric AE a/start.png b/start.png null:` per shot.
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from control_e2e import Client, Failure, check, start  # noqa: E402

MANUAL = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
SECOND = "/usr/share/doc/texlive-doc/latex/adigraph/adigraph_working_test.pdf"


def settled_shot(c, path, timeout=60):
    """Saves the screenshot once no toast is up and two taken half a second apart are the same."""
    end = time.monotonic() + timeout
    c.wait_until(lambda s: s["notice"] is None, timeout=timeout)
    previous = None
    while time.monotonic() < end:
        shot = c.request("ui.screenshot")
        png = base64.b64decode(shot["png_base64"], validate=True)
        if png == previous:
            with open(path, "wb") as f:
                f.write(png)
            return
        previous = png
        time.sleep(0.5)
    raise Failure(f"{os.path.basename(path)}: the window did not settle")


def hand_over(program, root, path):
    """Opens a document the way a second launch does: it hands the path to the running one."""
    env = dict(os.environ)
    for name, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "run")):
        env[name] = os.path.join(root, sub)
    env.pop("WAYLAND_DISPLAY", None)
    code = subprocess.run([program, path], env=env, capture_output=True, timeout=60).returncode
    check(code == 0, f"the hand-over of {path} ended with {code}")


def main():
    program, out = sys.argv[1], sys.argv[2]
    for path in (MANUAL, SECOND):
        check(os.path.exists(path), f"{path} is missing")
    os.makedirs(out, exist_ok=True)
    root = tempfile.mkdtemp(prefix="zt_shots_")
    locked = os.path.join(root, "locked.pdf")
    subprocess.run(["qpdf", "--encrypt", "user", "owner", "256", "--", SECOND, locked], check=True)
    proc, details, _ = start(program, root)
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0)
        time.sleep(1)
        settled_shot(c, os.path.join(out, "start.png"))

        hand_over(program, root, MANUAL)
        c.wait_until(lambda s: len(s["documents"]) == 1, timeout=60)
        time.sleep(2)
        settled_shot(c, os.path.join(out, "open.png"))

        c.click(label="Menu")
        time.sleep(0.5)
        c.click(x=40, y=97)  # "File", the first entry of the main menu
        time.sleep(1.5)
        settled_shot(c, os.path.join(out, "menus.png"))
        c.key("Escape")
        c.key("Escape")
        time.sleep(0.5)

        c.key("K", ["ctrl"])
        c.wait_until(lambda s: s["palette_open"], timeout=30)
        c.type("rot")
        time.sleep(1.5)
        settled_shot(c, os.path.join(out, "palette.png"))
        c.key("Escape")
        c.wait_until(lambda s: not s["palette_open"], timeout=30)

        hand_over(program, root, SECOND)
        c.wait_until(lambda s: len(s["documents"]) == 2, timeout=60)
        time.sleep(2)
        settled_shot(c, os.path.join(out, "tabs.png"))

        hand_over(program, root, locked)
        c.wait_until(lambda s: not s["pending_opens"], timeout=30)
        time.sleep(1.5)
        settled_shot(c, os.path.join(out, "prompt.png"))

        c.request("ui.quit")
        proc.wait(timeout=180)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    print(f"session shots: saved in {out}")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)
