#!/usr/bin/python3
"""Frames of the real window while a folder of 200 PDFs is added to Combine Files, under Xvfb.

    combine_frames_bench.py PROGRAM

200 PDFs of 1 to 5 pages are cut from pgfmanual with qpdf into one folder. PROGRAM runs
with ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's CPU time up to
the swap, the frame's wall time) and is driven over the control channel: "page.combine"
shows the empty view, the folder is dropped on the window from an X drag-and-drop
source, and the frames swapped from the drop until the list holds 200 files are taken,
the pointer moving over the window meanwhile. Printed: the frame count, the interface
thread's CPU p50, p99 and longest against the aim of a longest frame under 50 ms, and the
longest wall time.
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
from combine_e2e import drop  # noqa: E402
from ocr_frames_bench import figures  # noqa: E402
from pageview_bench import frames  # noqa: E402
from window_bench import end_program  # noqa: E402

MANUAL = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
FILES = 200
AIM_MS = 50


def make_folder(folder):
    os.mkdir(folder)
    for i in range(FILES):
        first = i * 6 + 1
        subprocess.run(["qpdf", "--empty", "--pages", MANUAL, f"{first}-{first + i % 5}", "--",
                        os.path.join(folder, f"file{i:03}.pdf")], check=True)


def main():
    program = os.path.abspath(sys.argv[1])
    root = tempfile.mkdtemp(prefix="zt_combine_frames_")
    proc = c = None
    try:
        folder = os.path.join(root, "files")
        make_folder(folder)
        stats = os.path.join(root, "frames.jsonl")
        os.environ["ZANTOREL_FRAME_STATS"] = stats
        proc, details, _ = control_e2e.start(program, root)
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0, timeout=60)
        c.request("ui.command", {"id": "page.combine"})
        c.wait_until(lambda s: s["combine"]["showing"], timeout=20)
        width, height = (int(v) for v in (c.state()["window"]["width"], c.state()["window"]["height"]))
        start = time.monotonic_ns()
        drop(proc, [folder])
        moves = 0
        while len(c.state()["combine"]["files"]) < FILES:
            control_e2e.check(time.monotonic_ns() - start < 300e9, "the folder was not listed within 300 s")
            c.request("ui.move", {"x": width // 3 + (moves % 40) * 8, "y": height // 2})
            moves += 1
            time.sleep(0.01)
        end = time.monotonic_ns()
        seen = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
        control_e2e.check(seen, "no frame was drawn while the folder was added")
        f = figures(seen)
        print(f"combine frames: {FILES} files added in {(end - start) / 1e9:.1f} s: {f['frames']} frames, interface "
              f"thread CPU p50 {f['p50']:.2f} ms, p99 {f['p99']:.2f} ms, longest {f['longest']:.2f} ms "
              f"(aim < {AIM_MS} ms); longest wall {f['wall_longest']:.1f} ms; load average {os.getloadavg()[0]:.1f}")
    finally:
        if proc is not None:
            end_program(proc, c)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
