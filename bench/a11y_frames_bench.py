#!/usr/bin/python3
"""Frames of the real window during an accessibility check of 1,000 pages and on a Tags
page of 10,000 tags, under Xvfb.

    a11y_frames_bench.py PROGRAM

A tagged PDF of 1,000 pages with ten marked paragraphs each (10,000 P elements under one
Document element) is made by tagged_inputs.py. PROGRAM runs with ZANTOREL_FRAME_STATS (one
JSON line a frame: the interface thread's CPU time up to the swap, the frame's wall time)
and is driven over the control channel:
- the check: "Start Checking" of the checker's options, the pointer moving over the window,
  until the checker's notice; the frames swapped meanwhile;
- the Tags page: the wheel turned over the list of 10,000 rows, then a search typed into
  "Find a tag" letter by letter and cleared; the frames of each.
Printed: frame count, interface thread CPU p50, p99 and longest against the aim of a p99
under 16.7 ms, the longest wall time, and the machine's load average.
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
from a11y_windows_e2e import labels, widget  # noqa: E402
from ocr_frames_bench import figures  # noqa: E402
from pageview_bench import frames  # noqa: E402
from tagged_inputs import build  # noqa: E402
from window_bench import end_program  # noqa: E402

AIM_MS = 16.7
PAGES, LINES = 1000, 10


def line(name, f):
    return (f"a11y frames: {name}: {f['frames']} frames, interface thread CPU p50 {f['p50']:.2f} ms, "
            f"p99 {f['p99']:.2f} ms (aim < {AIM_MS} ms), longest {f['longest']:.2f} ms; "
            f"longest wall {f['wall_longest']:.1f} ms")


def window_id(pid):
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True, timeout=30).stdout.split()
    control_e2e.check(found, "the program has no visible window")
    return found[-1]


def frames_of(stats, start, end):
    return [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]


def check_round(c, stats):
    c.request("ui.command", {"id": "a11y.check"})
    c.wait_until(lambda s: widget(c, "Start Checking") is not None, timeout=30)
    width, height = (int(v) for v in (c.state()["window"]["width"], c.state()["window"]["height"]))
    start = time.monotonic_ns()
    c.click(label="Start Checking")
    moves = 0
    while not (c.state()["notice"] or "").startswith("The checker found"):
        control_e2e.check(time.monotonic_ns() - start < 600e9, "the check did not end within 600 s")
        c.request("ui.move", {"x": width // 3 + (moves % 40) * 8, "y": height // 2})
        moves += 1
        time.sleep(0.01)
    end = time.monotonic_ns()
    seen = frames_of(stats, start, end)
    control_e2e.check(seen, "no frame was drawn during the check")
    return seen, (end - start) / 1e9


def tags_round(c, stats, window):
    c.request("ui.command", {"id": "a11y.tags"})
    c.wait_until(lambda s: any(l and l.endswith(" tags") for l in labels(c)), timeout=120)
    count = next(l for l in labels(c) if l and l.endswith(" tags"))
    print(f"a11y frames: the Tags page shows {count}")
    field = widget(c, "Find a tag")
    control_e2e.check(field is not None, "the Tags page has no search field")
    x, y = int((field["rect"][0] + field["rect"][2]) / 2), int(field["rect"][3] + 150)
    start = time.monotonic_ns()
    subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y)], check=True)
    subprocess.run(["xdotool", "click", "--window", window, "--repeat", "200", "--delay", "15", "5"], check=True)
    time.sleep(0.3)
    scrolled = frames_of(stats, start, time.monotonic_ns())
    r = field["rect"]
    reply = c.click(x=(r[0] + r[2]) / 2, y=(r[1] + r[3]) / 2)
    control_e2e.check("error" not in reply, f"ui.click on the search field: {reply}")
    c.wait_until(lambda s: widget(c, "Find a tag").get("focused"), timeout=10)
    start = time.monotonic_ns()
    for letter in "page 999":
        c.type(letter)
        time.sleep(0.05)
    c.wait_until(lambda s: "11 tags" in labels(c), timeout=30)  # page 999's ten and their Document
    for _ in "page 999":
        c.key("Backspace")
        time.sleep(0.05)
    c.wait_until(lambda s: count in labels(c), timeout=30)
    searched = frames_of(stats, start, time.monotonic_ns())
    return scrolled, searched


def main():
    program = os.path.abspath(sys.argv[1])
    root = tempfile.mkdtemp(prefix="zt_a11y_frames_")
    proc = c = None
    try:
        pdf = os.path.join(root, "tagged.pdf")
        with open(pdf, "wb") as f:
            f.write(build(PAGES, LINES))
        stats = os.path.join(root, "frames.jsonl")
        os.environ["ZANTOREL_FRAME_STATS"] = stats
        os.chdir(root)
        proc, details, _ = control_e2e.start(program, root, [pdf])
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0 and len(s["documents"]) == 1, timeout=60)
        window = window_id(proc.pid)
        seen, seconds = check_round(c, stats)
        print(line(f"checking {PAGES} pages ({seconds:.1f} s)", figures(seen)))
        scrolled, searched = tags_round(c, stats, window)
        print(line(f"Tags page of {PAGES * LINES} tags, wheel", figures(scrolled)))
        print(line(f"Tags page of {PAGES * LINES} tags, search typed", figures(searched)))
        print(f"a11y frames: load average {os.getloadavg()[0]:.1f}")
    finally:
        if proc is not None:
            end_program(proc, c)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
