#!/usr/bin/python3
"""Frames of the real window while "Find text and redact" marks every "the" of pgfmanual, under Xvfb.

    redact_frames_bench.py PROGRAM

PROGRAM runs with ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's
CPU time up to the swap, the frame's wall time) on pgfmanual.pdf and is driven over the
control channel: "redact.search" opens the dialog, "the" is typed into its field, and
the frames swapped from Enter until the dialog reports the marked matches are taken, the
pointer moving over the window meanwhile. The frames of the next second, while the
marks are first drawn, are taken as well. Printed: the match count, the time from Enter
until the count shows, the frame count and the interface thread's CPU p50, p99 and
longest against the aim of a p99 and a longest frame under 16.7 ms, and the longest wall
time.
"""
import os
import re
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "apps", "zantorel", "e2e"))
import control_e2e  # noqa: E402
from measured import run_bench  # noqa: E402
from content_e2e import centre, run, widgets  # noqa: E402
from ocr_frames_bench import figures  # noqa: E402
from pageview_bench import frames  # noqa: E402
from redact_e2e import field_after  # noqa: E402
from window_bench import end_program  # noqa: E402

MANUAL = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
AIM_MS = 16.7
COUNT = re.compile(r"^(\d+) match\(es\) marked for redaction\.$")


def marked(c):
    for w in widgets(c):
        m = COUNT.match(w.get("label") or "")
        if m:
            return int(m.group(1))
    return None


def main():
    program = os.path.abspath(sys.argv[1])
    control_e2e.check(os.path.exists(MANUAL), f"{MANUAL} missing")
    root = tempfile.mkdtemp(prefix="zt_redact_frames_")
    proc = c = None
    try:
        stats = os.path.join(root, "frames.jsonl")
        os.environ["ZANTOREL_FRAME_STATS"] = stats
        proc, details, _ = control_e2e.start(program, root, [MANUAL])
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 1 and s["active"] and s["active"]["pages_on_screen"],
                     timeout=120)
        run(c, "redact.search")
        c.wait_until(lambda s: s["dialog"] == "RedactSearch" and field_after(c, "Single word or phrase"), timeout=60)
        # The dialog is placed in the frame after its first: a click where the first frame drew the field misses.
        c.click(**centre(c.placed(lambda: field_after(c, "Single word or phrase"))))
        # Text typed before the field has the keyboard is lost, and Enter before it is in searches for less.
        c.wait_until(lambda s: (field_after(c, "Single word or phrase") or {}).get("focused"), timeout=30)
        c.type("the")
        c.wait_until(lambda s: (field_after(c, "Single word or phrase") or {}).get("value") == "the", timeout=30)
        width, height = (int(v) for v in (c.state()["window"]["width"], c.state()["window"]["height"]))
        start = time.monotonic_ns()
        c.key("Enter")
        moves = 0
        count = None
        while count is None:
            control_e2e.check(time.monotonic_ns() - start < 600e9, "the matches were not marked within 600 s")
            c.request("ui.move", {"x": width // 3 + (moves % 40) * 8, "y": height // 2})
            moves += 1
            count = marked(c)
        shown = time.monotonic_ns()
        deadline = shown + 1e9
        while time.monotonic_ns() < deadline:
            c.request("ui.move", {"x": width // 3 + (moves % 40) * 8, "y": height // 2})
            moves += 1
            time.sleep(0.01)
        end = time.monotonic_ns()
        seen = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
        control_e2e.check(seen, "no frame was drawn while the matches were marked")
        f = figures(seen)
        print(f"redact frames: {count} matches of \"the\" marked {(shown - start) / 1e9:.2f} s after Enter: "
              f"{f['frames']} frames, interface thread CPU p50 {f['p50']:.2f} ms, p99 {f['p99']:.2f} ms, "
              f"longest {f['longest']:.2f} ms (aim < {AIM_MS} ms); longest wall {f['wall_longest']:.1f} ms; "
              f"load average {os.getloadavg()[0]:.1f}")
    finally:
        if proc is not None:
            end_program(proc, c)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
