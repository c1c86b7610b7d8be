#!/usr/bin/python3
"""The whole frame of the measuring tool over a dense drawing, in the window itself.

    pagetools_frames_bench.py PROGRAM PAGE.pdf [MOVES]

PROGRAM runs under ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's
CPU time up to the swap and the frame's wall time) with the one-page PDF, fitted whole.
"measure.perimeter" starts the tool and one click places the first vertex; then the
pointer is moved over the page MOVES times (default 600) over the control channel,
each move served in a frame of its own, first with "Snap to drawing" on (the setting's
default), then, after the checkbox is clicked, with it off. The frames of each sweep
are reported: count, CPU p50/p99/max, and the ratio of the p99s (aim <= 1.5).
"""
import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "apps", "zantorel", "e2e"))
import control_e2e  # noqa: E402
from pageview_bench import frames  # noqa: E402
from shell_bench import percentile  # noqa: E402
from measured import NotMeasured, run_bench  # noqa: E402


def sweep(client, stats, box, moves):
    """Moves the pointer row by row over the page; the frame records of the sweep."""
    x0, y0, x1, y1 = box
    width, height = x1 - x0, y1 - y0
    before = len(frames(stats))
    for i in range(moves):
        x = x0 + ((i * 7) % 97) / 97 * width
        y = y0 + ((i * 13) % 89) / 89 * height
        client.request("ui.move", {"x": x, "y": y})
    time.sleep(0.3)
    return frames(stats)[before:]


def figures(during):
    cpu = [f["cpu_ns"] / 1e6 for f in during]
    return len(cpu), percentile(cpu, 50), percentile(cpu, 99), max(cpu)


def main():
    program, pdf = sys.argv[1], sys.argv[2]
    moves = int(sys.argv[3]) if len(sys.argv) > 3 else 600
    root = tempfile.mkdtemp(prefix="zt_pagetools_frames_")
    stats = os.path.join(root, "frames.jsonl")
    os.environ["ZANTOREL_FRAME_STATS"] = stats
    proc, details, _ = control_e2e.start(program, root, [pdf])
    try:
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 1, timeout=120)
        c.request("ui.command", {"id": "view.fit_one_page"})
        c.steady_page()
        c.request("ui.command", {"id": "measure.perimeter"})
        # The page's place once the fit and the tool's panel, if any, have stopped moving it.
        box = c.steady_page()["active"]["pages_on_screen"][0]["rect"]
        x0, y0, x1, y1 = box
        first = {"x": x0 + (x1 - x0) * 0.75, "y": y0 + (y1 - y0) * 0.75}
        c.request("ui.move", first)
        c.click(**first)
        time.sleep(1.5)  # the page geometry is collected once, off the measured frames
        on = sweep(c, stats, box, moves)
        c.click(label="Snap to drawing")
        time.sleep(0.5)
        off = sweep(c, stats, box, moves)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    if not on or not off:
        raise NotMeasured(f"pagetools frames: no frames recorded with snapping {'on' if not on else 'off'}")
    n_on, p50_on, p99_on, max_on = figures(on)
    n_off, p50_off, p99_off, max_off = figures(off)
    print(f"pagetools frames: snapping on  {n_on} frames, CPU p50 {p50_on:.2f}, p99 {p99_on:.2f}, max {max_on:.2f} ms")
    print(f"pagetools frames: snapping off {n_off} frames, CPU p50 {p50_off:.2f}, p99 {p99_off:.2f}, max {max_off:.2f} ms")
    print(f"pagetools frames: whole-frame p99 ratio {p99_on / max(p99_off, 1e-3):.2f} (aim <= 1.5)")


if __name__ == "__main__":
    run_bench(main)
