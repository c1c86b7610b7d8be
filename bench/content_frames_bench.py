#!/usr/bin/python3
"""Frames of the real window while added items are hovered, dragged and added, under Xvfb.

    content_frames_bench.py PROGRAM ZTADD

A Letter page gets 200 added text items in a grid of 10 by 20 (ztadd). PROGRAM runs with
ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's CPU time up to the
swap, the frame's wall time) in the Edit mode, driven over the control channel and the
real pointer (xdotool):
- hovering: the pointer crosses the page over every row of items, 400 moves;
- a drag starts: an item pressed and moved 60 px while the page without it is made, and
  the second after;
- adding a picture: "edit.image" with a 6000 x 4000 PNG through the scripted dialog,
  until the document changed and half a second after.
Printed for each: frames, interface-thread CPU p50/p99 and the longest frame against the
aim of 16.7 ms, and the longest wall time. The scripted file dialog needs a build
configured with -DZT_TEST_HOOKS=ON.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "apps", "zantorel", "e2e"))
import control_e2e  # noqa: E402
from measured import run_bench  # noqa: E402
from ocr_frames_bench import figures  # noqa: E402
from pageview_bench import frames  # noqa: E402
from window_bench import end_program  # noqa: E402

AIM_MS = 16.7
COLUMNS, ROWS = 10, 20


def grid_pdf(root, ztadd):
    path = os.path.join(root, "items.pdf")
    control_e2e.write_pdf(path, ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                                 "<< /Length 0 >>\nstream\n\nendstream"])
    for n in range(COLUMNS * ROWS):
        x, y = 36 + 54 * (n % COLUMNS), 740 - 36 * (n // COLUMNS)
        out = os.path.join(root, "next.pdf")
        subprocess.run([ztadd, "text", path, "1", f"{x},{y},{x + 48},{y + 20}", f"Item {n}", out, "--size", "9"],
                       check=True, capture_output=True)
        os.replace(out, path)
    return path


def window_origin(pid):
    found = subprocess.run(["xdotool", "search", "--sync", "--pid", str(pid)], capture_output=True, text=True).stdout.split()
    control_e2e.check(found, "xdotool found no window")
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[-1]], capture_output=True, text=True).stdout
    values = dict(line.split("=") for line in geometry.split())
    return int(values["X"]), int(values["Y"])


def report(name, stats, start, end):
    seen = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
    control_e2e.check(seen, f"no frame was drawn while {name}")
    f = figures(seen)
    print(f"content frames: {name}: {f['frames']} frames, interface thread CPU p50 {f['p50']:.2f} ms, "
          f"p99 {f['p99']:.2f} ms, longest {f['longest']:.2f} ms (aim < {AIM_MS} ms); "
          f"longest wall {f['wall_longest']:.1f} ms")


def main():
    program, ztadd = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    root = tempfile.mkdtemp(prefix="zt_content_frames_")
    proc = c = None
    try:
        pdf = grid_pdf(root, ztadd)
        picture = os.path.join(root, "large.png")
        subprocess.run(["convert", "-size", "6000x4000", "plasma:", picture], check=True)
        script = os.path.join(root, "dialogs.jsonl")
        with open(script, "w") as f:
            f.write(json.dumps({"paths": [picture]}) + "\n")
        stats = os.path.join(root, "frames.jsonl")
        proc, details, _ = control_e2e.start(program, root, [pdf], extra_env={
            "ZANTOREL_FRAME_STATS": stats, "ZANTOREL_FILE_DIALOG": "script:" + script})
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: s["active"] is not None and s["active"]["pages_on_screen"], timeout=120)
        c.request("ui.command", {"id": "view.fit_one_page"})
        c.request("ui.set", {"key": "mode", "value": "edit"})
        # The page's place once the layout of the Edit mode stands still with the page fit.
        x0, y0, x1, y1 = c.steady_page(lambda s: s["mode"] == "Edit" and s["active"]["fit"] == "Page",
                                       timeout=60)["active"]["pages_on_screen"][0]["rect"]
        s = (x1 - x0) / 612

        def at(px, py):
            return x0 + px * s, y0 + (792 - py) * s

        start = time.monotonic_ns()
        for row in range(ROWS):
            for step in range(20):
                x, y = at(30 + 28 * step, 750 - 36 * row)
                c.request("ui.move", {"x": x, "y": y})
        report(f"hovering {COLUMNS * ROWS} items", stats, start, time.monotonic_ns())

        ox, oy = window_origin(proc.pid)
        px, py = at(60, 750)
        sx, sy = int(ox + px), int(oy + py)
        # Each pointer step once a frame has taken it.
        subprocess.run(["xdotool", "mousemove", "--sync", str(sx), str(sy)], check=True)
        c.drawn()
        subprocess.run(["xdotool", "click", "1"], check=True)  # selects the item
        c.drawn()
        # The press that starts the drag comes after the double-click interval (0.3 s): one
        # closer to the click would be its second click, which opens the item's text instead.
        time.sleep(0.6)
        start = time.monotonic_ns()
        subprocess.run(["xdotool", "mousedown", "1"], check=True)
        for step in range(1, 13):
            subprocess.run(["xdotool", "mousemove", str(sx + 5 * step), str(sy)], check=True)
            time.sleep(0.02)
        time.sleep(1.0)
        end = time.monotonic_ns()
        subprocess.run(["xdotool", "mouseup", "1"], check=True)
        report("a drag starting", stats, start, end)
        c.wait_until(lambda st: st["documents"][0]["dirty"], timeout=60)

        c.request("ui.command", {"id": "file.save"})
        c.wait_until(lambda st: not st["documents"][0]["dirty"], timeout=60)
        start = time.monotonic_ns()
        c.request("ui.command", {"id": "edit.image"})
        c.wait_until(lambda st: st["documents"][0]["dirty"], timeout=300)
        time.sleep(0.5)
        report("a 6000 x 4000 PNG added", stats, start, time.monotonic_ns())
        print(f"content frames: load average {os.getloadavg()[0]:.1f}")
    finally:
        if proc is not None:
            end_program(proc, c)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
