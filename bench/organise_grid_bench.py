#!/usr/bin/python3
"""The organise grid scrolled from top to bottom by wheel notches, under Xvfb.

    organise_grid_bench.py HOST PDF

HOST is zt_pageview_host with --organize, run with ZANTOREL_FRAME_STATS (one JSON line a
frame, see pageview_bench.py). For card zoom 1 and 0.5: frame CPU p50/p95/p99/max while
scrolling, frames that rendered inline, and the raster memory after the scroll with its
thumbnail budget.
"""
import os
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
from pageview_bench import MIB, frames
from shell_bench import Launch, environment, frame_cpu_text, wheel_down
from measured import NotMeasured, page_count, run_bench

THUMBNAIL_BUDGET = 24 * MIB


def notches_for(pages, zoom):
    """Enough wheel notches (40 points each) to pass every row of cards on a 1600-point window."""
    card_w, card_h = 146 * zoom + 44, 194 * zoom + 88
    columns = max(1, int((1600 - 40) // card_w))
    rows = -(-pages // columns)
    return int(rows * card_h / 40) + 50


def scroll_run(host, pdf, root, zoom, pages):
    label = f"grid zoom {zoom:g}"
    stats = os.path.join(root, f"grid-{zoom:g}.jsonl")
    env = environment(root)
    env["ZANTOREL_FRAME_STATS"] = stats
    ours = Launch([host, "--organize", f"--grid-zoom={zoom}", pdf], env)
    try:
        ours.wait_mapped()
        time.sleep(3)
        start = len(frames(stats))
        window = ours.window
        g = window.get_geometry()
        wheel_down(window, g.width // 2, g.height // 2, notches_for(pages, zoom), 0.02)
        time.sleep(3)
    finally:
        ours.stop()
    seen = frames(stats)[start:]
    cpu = [f["cpu_ns"] / 1e6 for f in seen]
    inline = sum(f["inline_renders"] for f in seen)
    if not cpu:
        raise NotMeasured(f"organise grid: {label}: no frames recorded during the scroll")
    print(f"organise grid: {label}: {len(seen)} frames, {frame_cpu_text(cpu)}; inline renders {inline} (aim 0)")
    memory = seen[-1].get("raster_memory") or {}
    thumbs = memory.get("thumbnail_bytes")
    if thumbs is not None:
        print(f"organise grid: {label}: thumbnail memory after the scroll {thumbs / MIB:.1f} MiB "
              f"(budget {THUMBNAIL_BUDGET / MIB:.0f} MiB){'' if thumbs <= THUMBNAIL_BUDGET else ' OVER BUDGET'}")
    else:
        print(f"organise grid: {label}: raster memory after the scroll {memory}")


def main():
    host, pdf = sys.argv[1], sys.argv[2]
    pages = page_count(pdf)
    with tempfile.TemporaryDirectory() as root:
        for zoom in (1.0, 0.5):
            scroll_run(host, pdf, root, zoom, pages)


if __name__ == "__main__":
    run_bench(main)
