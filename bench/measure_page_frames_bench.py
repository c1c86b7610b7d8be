#!/usr/bin/python3
"""The frames of edits with the Measure page of the Tools panel shown, in the window itself.

    measure_page_frames_bench.py PROGRAM LARGE_PDF [EDITS]

PROGRAM runs under ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's
CPU time up to the swap) with LARGE_PDF (pgfmanual.pdf). EDITS times (default 40) page 1 is
turned clockwise and back ("page.rotate", "page.rotate_ccw"), each edit waited for over the
control channel until the page is drawn turned; every edit makes a new revision, whose saved
measurements the Measure page lists. The figure of one edit is its costliest frame from the
command to 0.5 s after the page is drawn turned. Printed: the edits' p50, max and p95 with
the Measure page shown (aim <= 16.7 ms, a frame at 60 Hz), and the same edits with the
Export a PDF page shown instead, for comparison.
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


def first_page_lies(state):
    """Whether page 1 is drawn wider than high (turned by a quarter)."""
    drawn = [d["rect"] for d in state["active"]["pages_on_screen"] if d["page"] == 1]
    return bool(drawn) and drawn[0][2] - drawn[0][0] > drawn[0][3] - drawn[0][1]


def edit_costs(client, stats, edits):
    """The costliest frame (CPU, ms) of each edit."""
    costs = []
    for i in range(edits):
        turn = i % 2 == 0
        before = len(frames(stats))
        client.request("ui.command", {"id": "page.rotate" if turn else "page.rotate_ccw"})
        client.wait_until(lambda s: first_page_lies(s) == turn, timeout=120)
        time.sleep(0.5)
        during = frames(stats)[before:]
        if during:
            costs.append(max(f["cpu_ns"] for f in during) / 1e6)
    return costs


def main():
    program, pdf = sys.argv[1], sys.argv[2]
    edits = int(sys.argv[3]) if len(sys.argv) > 3 else 40
    root = tempfile.mkdtemp(prefix="zt_measure_page_frames_")
    stats = os.path.join(root, "frames.jsonl")
    os.environ["ZANTOREL_FRAME_STATS"] = stats
    proc, details, _ = control_e2e.start(program, root, [pdf])
    try:
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 1 and s["active"] and s["active"]["pages_on_screen"],
                     timeout=300)
        c.request("ui.set", {"key": "tool", "value": "measure"})
        c.wait_until(lambda s: s["left_panel"] == 'Tool("measure")', timeout=60)
        time.sleep(3)  # the first list of the document is read before the measured edits
        shown = edit_costs(c, stats, edits)
        # The catalogue in place of the Measure page: the same edits for comparison.
        c.request("ui.set", {"key": "tool", "value": "export"})
        c.wait_until(lambda s: s["left_panel"] == 'Tool("export")', timeout=60)
        time.sleep(1)
        hidden = edit_costs(c, stats, edits)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    if not shown or not hidden:
        print("measure page frames: not measured: no frames logged")
        sys.exit(1)
    print(f"measure page frames: {len(hidden)} edits, Export page shown, costliest frame CPU p50 "
          f"{percentile(hidden, 50):.2f} ms, p95 {percentile(hidden, 95):.2f} ms")
    print(f"measure page frames: {len(shown)} edits, Measure page shown, costliest frame CPU p50 "
          f"{percentile(shown, 50):.2f} ms, max {max(shown):.2f} ms, p95 {percentile(shown, 95):.2f} ms (aim <= 16.7)")


if __name__ == "__main__":
    main()
