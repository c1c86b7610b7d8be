#!/usr/bin/python3
"""The search panel's share of a frame, in the window itself.

    search_panel_bench.py PROGRAM MANUAL.pdf [MOVES]

PROGRAM runs under ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's
CPU time up to the swap) with the manual, fitted whole. The pointer is moved MOVES times
(default 600) over the right side panel's place, each move served in a frame of its own:
first with the search panel closed, then with the panel open on "the", once every page
was searched (thousands of matches, 2000 result lines). The frames of each sweep are
reported: count, CPU p50/p99/max, the ratio of the p99s (aim <= 1.5), and the number of
result lines drawn in the last frame (at most 2000 are laid out); so are the frames from
the typing to the end of the search, in which the result lines are laid out again.
"""
import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "apps", "zantorel", "e2e"))
import control_e2e  # noqa: E402
from measure_e2e import status_count  # noqa: E402
from pageview_bench import frames  # noqa: E402
from pagetools_frames_bench import figures, sweep  # noqa: E402
from measured import NotMeasured, run_bench  # noqa: E402


def inspect(client, query):
    return client.request("ui.inspect", {"query": query, "limit": 5000})["widgets"]


def focused_field(c):
    """The text field that has the keyboard, or None: text typed before the find bar's field has
    it (in the frame the bar opens) can be lost."""
    return next((w for w in c.request("ui.inspect", {"limit": 2000})["widgets"]
                 if w.get("role") == "TextInput" and w.get("focused")), None)


def stop_program(proc):
    if proc.poll() is None:
        proc.kill()
        proc.wait()


def main():
    program, pdf = sys.argv[1], sys.argv[2]
    moves = int(sys.argv[3]) if len(sys.argv) > 3 else 600
    root = tempfile.mkdtemp(prefix="zt_search_panel_")
    stats = os.path.join(root, "frames.jsonl")
    os.environ["ZANTOREL_FRAME_STATS"] = stats
    proc, details, _ = control_e2e.start(program, root, [pdf])
    try:
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 1 and s["active"] and s["active"]["pages_on_screen"], timeout=120)
        c.request("ui.command", {"id": "view.fit_one_page"})
        window = c.steady_page()["window"]
        divider = [w for w in inspect(c, "Resize panels") if w["rect"][0] > window["width"] / 2]
        left = max(w["rect"][2] for w in divider) + 12 if divider else window["width"] * 0.75
        box = [left, 130, window["width"] - 12, window["height"] - 12]
        closed = sweep(c, stats, box, moves)
        c.request("ui.command", {"id": "edit.advanced_search"})
        c.wait_until(lambda s: focused_field(c) is not None, timeout=30)
        typed_at = len(frames(stats))
        c.type("the")
        end = time.monotonic() + 600
        count = None
        while count is None and time.monotonic() < end:
            time.sleep(1)
            count = status_count(c)
        if count is None:
            raise NotMeasured("search panel frames: the search did not finish within 600 s")
        searching = frames(stats)[typed_at:]
        time.sleep(1)
        shown = sweep(c, stats, box, moves)
        lines = [w for w in inspect(c, "\u2026") if w["role"] == "Button" and (w.get("label") or "").startswith("\u2026")]
    finally:
        stop_program(proc)
        shutil.rmtree(root, ignore_errors=True)
    if not closed or not shown or not searching:
        raise NotMeasured("search panel frames: no frames recorded with the panel "
                          f"{'closed' if not closed else 'open' if not shown else 'searching'}")
    p99 = {}
    for name, during in (("closed", closed), (f"open on \"the\" ({count} instances)", shown)):
        n, p50, p99[name], most = figures(during)
        print(f"search panel frames: {name} {n} frames, CPU p50 {p50:.2f}, p99 {p99[name]:.2f}, max {most:.2f} ms")
    n, p50, p99_searching, most = figures(searching)
    print(f"search panel frames: while the text is typed and every page searched {n} frames, CPU p50 {p50:.2f}, "
          f"p99 {p99_searching:.2f}, max {most:.2f} ms")
    print(f"search panel frames: result lines drawn in the last frame {len(lines)} (at most 2000 laid out)")
    ratio = list(p99.values())[1] / max(p99["closed"], 1e-3)
    print(f"search panel frames: whole-frame p99 ratio {ratio:.2f} (aim <= 1.5)")


if __name__ == "__main__":
    run_bench(main)
