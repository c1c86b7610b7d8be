#!/usr/bin/python3
"""Frames of the real window while two 1,000-page documents are compared, under Xvfb.

    compare_frames_bench.py PROGRAM [PAGES]

compare_inputs.py makes two versions of a ReportLab document (2% of the words changed).
PROGRAM opens both with ZANTOREL_FRAME_STATS (one JSON line a frame: the interface
thread's CPU time up to the swap, the frame's wall time) and is driven over the control
channel: "doc.compare" shows the Compare Files dialog, Compare starts both comparisons
off the frame, and the frames swapped from the click until the count is toasted are
taken, the pointer moving over the window meanwhile so that frames keep coming. Printed:
the frame count, the interface thread's CPU p50, p99 and longest against the aim of a
p99 under 16.7 ms, and the longest wall time.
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
from ocr_frames_bench import figures  # noqa: E402
from pageview_bench import frames  # noqa: E402
from panels_e2e import centre, widget  # noqa: E402
from window_bench import end_program  # noqa: E402

AIM_MS = 16.7


def compare_inputs(root, pages):
    """The two versions compare_inputs.py makes, in ROOT: the old one's path and the new one's."""
    old, new = os.path.join(root, "old.pdf"), os.path.join(root, "new.pdf")
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "compare_inputs.py"), old, new, pages], check=True)
    return old, new


def settled_centre(c, label, timeout=30):
    """The centre of the widget once the dialog has stopped moving in (its rectangle the
    same in two reads a frame apart): a click read while it opens can land on Cancel."""
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        rect = widget(c, label)["rect"]
        if rect == last:
            return centre(widget(c, label))
        last = rect
        time.sleep(0.1)
    raise control_e2e.Failure(f"{label!r} kept moving")


def compare_in_window(program, root, old, new):
    """Opens OLD and NEW in PROGRAM (fresh settings in ROOT, frame statistics in ROOT),
    clicks Compare in the Compare Files dialog and waits for the count's toast, moving the
    pointer meanwhile so that frames keep coming. Gives the seconds from the click to the
    toast, the toast's text and the frames swapped in between."""
    proc = c = None
    try:
        stats = os.path.join(root, "frames.jsonl")
        if os.path.exists(stats):
            os.remove(stats)
        proc, details, _ = control_e2e.start(program, root, [old, new], extra_env={"ZANTOREL_FRAME_STATS": stats})
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0 and len(s["documents"]) == 2 and
                     any(d["active"] and d["name"] == os.path.basename(new) for d in s["documents"]), timeout=120)
        c.request("ui.command", {"id": "doc.compare"})
        c.wait_until(lambda s: s["dialog"] == "CompareFiles", timeout=30)
        x, y = settled_centre(c, "Compare")
        width, height = (int(v) for v in (c.state()["window"]["width"], c.state()["window"]["height"]))
        start = time.monotonic_ns()
        c.click(x=x, y=y)
        c.wait_until(lambda s: (s["notice"] or "").startswith("Comparing") or
                     (s["notice"] or "").endswith("differences found"), timeout=30)
        moves = 0
        while not (c.state()["notice"] or "").endswith("differences found"):
            control_e2e.check(time.monotonic_ns() - start < 600e9, "the comparison did not end within 600 s")
            c.request("ui.move", {"x": width // 3 + (moves % 40) * 8, "y": height // 2})
            moves += 1
            time.sleep(0.01)
        end = time.monotonic_ns()
        notice = c.state()["notice"]
        seen = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
        control_e2e.check(seen, "no frame was drawn while the documents were compared")
        return (end - start) / 1e9, notice, seen
    finally:
        if proc is not None:
            end_program(proc, c)


def main():
    program = os.path.abspath(sys.argv[1])
    pages = sys.argv[2] if len(sys.argv) > 2 else "1000"
    root = tempfile.mkdtemp(prefix="zt_compare_frames_")
    try:
        old, new = compare_inputs(root, pages)
        took, notice, seen = compare_in_window(program, root, old, new)
        f = figures(seen)
        print(f"compare frames: {pages} pages, \"{notice}\" after {took:.1f} s: {f['frames']} frames, "
              f"interface thread CPU p50 {f['p50']:.2f} ms, p99 {f['p99']:.2f} ms, longest {f['longest']:.2f} ms "
              f"(aim p99 < {AIM_MS} ms); longest wall {f['wall_longest']:.1f} ms; load average {os.getloadavg()[0]:.1f}")
    finally:
        shutil.rmtree(root, ignore_errors=True)

if __name__ == "__main__":
    run_bench(main)
