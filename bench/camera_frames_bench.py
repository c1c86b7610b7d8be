#!/usr/bin/python3
"""Frames of the real window while the camera tool enhances a large photo, under Xvfb.

    camera_frames_bench.py PROGRAM

The camera end-to-end check's page, drawn at 400 dpi, is set by ImageMagick's -distort
Perspective on a dark gradient in a 6000 x 4500 photo that reportlab wraps at 300 dpi, so
the enhancement draws, straightens and cleans about 27 million pixels. PROGRAM runs with
ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's CPU time up to the
swap, the frame's wall time) and is driven over the control channel: the corners are
proposed (ocr.enhance_camera), "Enhance page" is clicked and the pointer kept moving until
the bar shows "Done"; then "Black and white" remakes the page the same way, until the bar
no longer waits for it. Printed: frame count, interface thread CPU p50,
p99 and longest of each round against the aim of a p99 under 16.7 ms, the longest wall
time, and the machine's load average.
"""
import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "apps", "zantorel", "e2e"))
import control_e2e  # noqa: E402
from measured import run_bench  # noqa: E402
from camera_e2e import POINTS, make_photo_pdf, remade  # noqa: E402
from measure_e2e import camera_corners, labelled  # noqa: E402
from ocr_frames_bench import figures  # noqa: E402
from pageview_bench import frames  # noqa: E402
from window_bench import end_program  # noqa: E402

AIM_MS = 16.7
PHOTO_W, PHOTO_H = 6000, 4500
CORNERS = [(1300, 260), (4750, 380), (4950, 4150), (1050, 4000)]


def line(name, f):
    return (f"camera frames: {name}: {f['frames']} frames, interface thread CPU p50 {f['p50']:.2f} ms, "
            f"p99 {f['p99']:.2f} ms (aim < {AIM_MS} ms), longest {f['longest']:.2f} ms; "
            f"longest wall {f['wall_longest']:.1f} ms")


def round_until(c, stats, label, done):
    """Clicks `label` and keeps the pointer moving until `done`; the frames meanwhile."""
    width, height = (int(v) for v in (c.state()["window"]["width"], c.state()["window"]["height"]))
    # The bar's button once a frame has drawn it enabled, in the same place twice: the bar is laid
    # out again as the work before it lands.
    button = c.placed(lambda: next((w for w in labelled(c, label) if w["clickable"] and w["enabled"]), None))
    start = time.monotonic_ns()
    c.click(id=button["id"])
    moves = 0
    time.sleep(0.2)
    while not done():
        control_e2e.check(time.monotonic_ns() - start < 600e9, f"{label} did not end within 600 s")
        c.request("ui.move", {"x": width // 3 + (moves % 40) * 8, "y": height // 2})
        moves += 1
        time.sleep(0.01)
    end = time.monotonic_ns()
    seen = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
    control_e2e.check(seen, f"no frame was drawn during {label}")
    return seen, (end - start) / 1e9


def main():
    program = os.path.abspath(sys.argv[1])
    root = tempfile.mkdtemp(prefix="zt_camera_frames_")
    proc = c = None
    try:
        pdf = make_photo_pdf(root, (PHOTO_W, PHOTO_H), CORNERS, 400, "gradient:#4a3f35-#2a221b")
        stats = os.path.join(root, "frames.jsonl")
        os.environ["ZANTOREL_FRAME_STATS"] = stats
        os.chdir(root)
        proc, details, _ = control_e2e.start(program, root, [pdf])
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 1 and s["active"] and s["active"]["pages_on_screen"],
                     timeout=60)
        c.request("ui.command", {"id": "ocr.enhance_camera"})
        w, h = PHOTO_W * POINTS, PHOTO_H * POINTS
        want = [(x * POINTS, y * POINTS) for x, y in CORNERS]
        c.wait_until(lambda s: (found := camera_corners(c, w, h, 0)) is not None and
                     all(abs(p - q) <= 3 for a, b in zip(found["corners"], want) for p, q in zip(a, b)), timeout=60)
        history = lambda: c.state()["documents"][0]
        seen, seconds = round_until(c, stats, "Enhance page", lambda: labelled(c, "Done") and history()["dirty"])
        print(line(f"enhancing {PHOTO_W} x {PHOTO_H} ({seconds:.1f} s)", figures(seen)))
        seen, seconds = round_until(c, stats, "Black and white", lambda: remade(c, "Black and white"))
        print(line(f"remaking in black and white ({seconds:.1f} s)", figures(seen)))
        print(f"camera frames: load average {os.getloadavg()[0]:.1f}")
    finally:
        if proc is not None:
            end_program(proc, c)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
