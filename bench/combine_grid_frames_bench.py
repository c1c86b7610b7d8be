#!/usr/bin/python3
"""Frames of the real window while the Combine Files grid of 500 cards scrolls, under Xvfb.

    combine_grid_frames_bench.py PROGRAM

Pages 1 to 500 of pgfmanual are cut into one file with qpdf. PROGRAM runs with
ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's CPU time up to the
swap, the frame's wall time) and is driven over the control channel: "page.combine"
shows the empty view, the file is dropped on the window from an X drag-and-drop source,
"Expand all" gives a card a page, and the wheel (xdotool) turns 150 notches down the grid
and 150 up while the pictures arrive. Printed: the frame count, the interface thread's
CPU p50, p99 and longest against the aim of a p99 under 16.7 ms, and the longest wall time.
"""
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
from combine_e2e import drop, press  # noqa: E402
from ocr_frames_bench import figures  # noqa: E402
from pageview_bench import frames  # noqa: E402
from window_bench import end_program  # noqa: E402

MANUAL = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
PAGES = 500
NOTCHES = 150
AIM_MS = 16.7


def wheel(window, at, notches, down):
    subprocess.run(["xdotool", "mousemove", "--window", window, str(at[0]), str(at[1])], check=True)
    for _ in range(notches):
        subprocess.run(["xdotool", "click", "5" if down else "4"], check=True)
        time.sleep(0.02)


def main():
    program = os.path.abspath(sys.argv[1])
    control_e2e.check(os.path.exists(MANUAL), f"{MANUAL} missing")
    root = tempfile.mkdtemp(prefix="zt_combine_grid_")
    proc = c = None
    try:
        cards = os.path.join(root, "cards.pdf")
        subprocess.run(["qpdf", "--empty", "--pages", MANUAL, f"1-{PAGES}", "--", cards], check=True)
        stats = os.path.join(root, "frames.jsonl")
        os.environ["ZANTOREL_FRAME_STATS"] = stats
        proc, details, _ = control_e2e.start(program, root)
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0, timeout=60)
        c.request("ui.command", {"id": "page.combine"})
        c.wait_until(lambda s: s["combine"]["showing"], timeout=20)
        drop(proc, [cards])
        c.wait_until(lambda s: s["combine"]["files"] == ["cards.pdf"], timeout=60)
        press(c, "Expand all")
        c.wait_until(lambda s: s["combine"]["expanded"] == ["cards.pdf"], timeout=60)
        found = subprocess.run(["xdotool", "search", "--sync", "--pid", str(proc.pid)], capture_output=True,
                               text=True, timeout=30).stdout.split()
        control_e2e.check(found, "no X window of the program")
        width, height = (int(v) for v in (c.state()["window"]["width"], c.state()["window"]["height"]))
        at = (width // 2, height // 2)
        start = time.monotonic_ns()
        wheel(found[-1], at, NOTCHES, True)
        wheel(found[-1], at, NOTCHES, False)
        end = time.monotonic_ns()
        seen = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
        control_e2e.check(len(seen) > NOTCHES, f"only {len(seen)} frames were drawn while the grid scrolled")
        f = figures(seen)
        print(f"combine grid frames: {PAGES} cards scrolled {NOTCHES} notches down and up in {(end - start) / 1e9:.1f} s: "
              f"{f['frames']} frames, interface thread CPU p50 {f['p50']:.2f} ms, p99 {f['p99']:.2f} ms, longest "
              f"{f['longest']:.2f} ms (aim p99 < {AIM_MS} ms); longest wall {f['wall_longest']:.1f} ms; "
              f"load average {os.getloadavg()[0]:.1f}")
    finally:
        if proc is not None:
            end_program(proc, c)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
