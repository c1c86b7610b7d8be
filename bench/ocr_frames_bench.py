#!/usr/bin/python3
"""Frames of the real window while text is recognised in a six-page scan, under Xvfb.

    ocr_frames_bench.py PROGRAM [ROUNDS]

Six scanned pages are made as the end-to-end run makes them (reportlab lines of known
words, pdftoppm's 300 dpi picture as the page). PROGRAM runs with ZANTOREL_FRAME_STATS
(one JSON line a frame: the interface thread's CPU time up to the swap, the frame's wall
time) and is driven over the control channel: each round opens a fresh copy of the scan,
opens the Recognize Text dialog and clicks "Recognize text"; the frames swapped from the
click until the notice counts the words are taken. The pointer moves over the window
meanwhile so that frames keep coming besides the run's own five a second. Printed per
round and over all rounds: the frame count, the interface thread's CPU p50, p99 and
longest against the aim of a longest frame under 16.7 ms, and the longest wall time.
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
from ocr_e2e import MAKE_SCANS, PAGES, WORDS, placed_button, progress_label  # noqa: E402
from pageview_bench import frames  # noqa: E402
from shell_bench import percentile  # noqa: E402
from window_bench import end_program  # noqa: E402

AIM_MS = 16.7


def figures(seen):
    cpu = [f["cpu_ns"] / 1e6 for f in seen]
    wall = [f["wall_ns"] / 1e6 for f in seen]
    return {"frames": len(seen), "p50": percentile(cpu, 50), "p99": percentile(cpu, 99), "longest": max(cpu),
            "wall_longest": max(wall)}


def line(name, f):
    return (f"ocr frames: {name}: {f['frames']} frames, interface thread CPU p50 {f['p50']:.2f} ms, "
            f"p99 {f['p99']:.2f} ms, longest {f['longest']:.2f} ms (aim < {AIM_MS} ms); "
            f"longest wall {f['wall_longest']:.1f} ms")


def recognize_round(c, stats, pdf, name):
    control_e2e.check(c.request("ui.open", {"path": pdf}) is not None, f"ui.open {name}")
    c.wait_until(lambda s: any(d["name"] == name and d["active"] for d in s["documents"]), timeout=60)
    c.request("ui.command", {"id": "ocr.recognize"})
    c.wait_until(lambda s: s["dialog"] == "RecognizeText", timeout=30)
    button = placed_button(c, "Recognize text")
    # The notice of an earlier round, the same words as this round's end, is gone before this one starts: a
    # fast build can be done before a state shows the run's progress, so the end is told by the notice alone.
    c.wait_until(lambda s: not (s["notice"] or "").startswith("Recognized "), timeout=30)
    width, height = (int(v) for v in (c.state()["window"]["width"], c.state()["window"]["height"]))
    start = time.monotonic_ns()
    c.click(id=button)
    expected = f"Recognized {len(WORDS) * PAGES} words on {PAGES} pages"
    moves = 0
    while True:
        state = c.state()
        if not progress_label(state) and (state["notice"] or "").startswith("Recognized "):
            break
        control_e2e.check(time.monotonic_ns() - start < 300e9, "the run did not end within 300 s")
        c.request("ui.move", {"x": width // 3 + (moves % 40) * 8, "y": height // 2})
        moves += 1
        time.sleep(0.01)
    end = time.monotonic_ns()
    control_e2e.check(state["notice"] == expected, f"the notice: {state['notice']!r}, not {expected!r}")
    seen = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
    control_e2e.check(len(seen) >= 10, f"only {len(seen)} frames while the pages were recognised")
    return seen, (end - start) / 1e9


def main():
    program = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    root = tempfile.mkdtemp(prefix="zt_ocr_frames_")
    try:
        scans = os.path.join(root, "scans")
        made = subprocess.run(["/usr/bin/python3", MAKE_SCANS, scans], capture_output=True, text=True)
        control_e2e.check(made.returncode == 0, f"make_scans.py: {made.stderr}")
        scan = os.path.join(scans, "scan.pdf")
        copies = []
        for r in range(rounds):
            copy = os.path.join(root, f"scans-{r + 1}.pdf")
            joined = subprocess.run(["qpdf", "--empty", "--pages", *([scan] * PAGES), "--", copy])
            control_e2e.check(joined.returncode == 0, "qpdf --pages")
            copies.append(copy)
        stats = os.path.join(root, "frames.jsonl")
        os.environ["ZANTOREL_FRAME_STATS"] = stats
        proc, details, _ = control_e2e.start(program, root)
        c = None
        try:
            c = control_e2e.Client(details["port"], details["token"])
            everything = []
            for copy in copies:
                seen, seconds = recognize_round(c, stats, copy, os.path.basename(copy))
                print(line(f"{os.path.basename(copy)} ({PAGES} pages in {seconds:.1f} s)", figures(seen)))
                everything += seen
            print(line(f"all {rounds} rounds", figures(everything)))
        finally:
            end_program(proc, c)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
