#!/usr/bin/python3
"""The Pages panel's thumbnails scrolled from the first page to the last, under Xvfb.

    thumbnails_bench.py PROGRAM PDF

PROGRAM is the program itself, started with the Pages panel open ("--panel=pages") and
ZANTOREL_FRAME_STATS (one JSON line a frame, see pageview_bench.py). The pointer rests
over the panel and the wheel turns until the last thumbnail has passed: the interface
thread's CPU per frame p50/p95/p99/max (aim p99 < 16.7 ms) and the frames that rendered
inline (aim 0).
"""
import os
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
from pageview_bench import frames
from shell_bench import Launch, environment, frame_cpu_text, wheel_down
from measured import NotMeasured, page_count, run_bench


def main():
    program, pdf = sys.argv[1], sys.argv[2]
    pages = page_count(pdf)
    with tempfile.TemporaryDirectory() as root:
        stats = os.path.join(root, "thumbnails.jsonl")
        env = environment(root)
        env["ZANTOREL_FRAME_STATS"] = stats
        ours = Launch([program, "--panel=pages", pdf], env)
        try:
            ours.wait_mapped()
            time.sleep(5)
            start = len(frames(stats))
            window = ours.window
            g = window.get_geometry()
            # The Inspector is the dock's right column: the pointer rests on its thumbnails.
            x, y = g.width - 150, g.height // 2
            # A thumbnail with its caption is about 250 points high; a notch scrolls about 40.
            wheel_down(window, x, y, pages * 250 // 40 + 50, 0.01)
            time.sleep(3)
        finally:
            ours.stop()
        seen = frames(stats)[start:]
    cpu = [f["cpu_ns"] / 1e6 for f in seen]
    if not cpu:
        raise NotMeasured("thumbnails: no frames recorded during the scroll")
    inline = sum(f.get("inline_renders", 0) for f in seen)
    print(f"thumbnails: {pages} pages, {len(seen)} frames, {frame_cpu_text(cpu)}; inline renders {inline} (aim 0)")


if __name__ == "__main__":
    run_bench(main)
