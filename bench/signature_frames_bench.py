#!/usr/bin/python3
"""Frames of the real window while the signature creator's scan frame is dragged over a photo, under Xvfb.

    signature_frames_bench.py PROGRAM

With a one-page PDF open, a 12-megapixel photo of a scribble on paper (ImageMagick,
turned a quarter under a gradient) is chosen on the Scan tab of the signature creator. PROGRAM runs with
ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's CPU time up to the
swap, the frame's wall time) and is driven over the control channel: the frame is moved
back and forth across the photo by its inside and resized by its corner, the previews
lifting on their worker meanwhile. Printed: the frame count, the interface thread's CPU
p50, p99 and longest against the aim of a p99 under 16.7 ms, and the longest wall time;
then the longest frame while the photo is turned four times.
"""
import json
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
from dialogs_e2e import widget  # noqa: E402
from edits_e2e import tool  # noqa: E402
from ocr_frames_bench import figures  # noqa: E402
from pageview_bench import frames  # noqa: E402
from signature_e2e import make_pictures  # noqa: E402
from window_bench import end_program  # noqa: E402

AIM_MS = 16.7


def big_photo(root):
    """The e2e's photo made 4000 x 3000 (a 12-megapixel camera), kept under 4 MiB."""
    _, photo = make_pictures(root)
    big = os.path.join(root, "big.jpg")
    tool("convert", photo, "-resize", "3000x4000!", "-quality", "80", big)
    control_e2e.check(os.path.getsize(big) < 4 * 1024 * 1024, "the photo is too large for the creator")
    return big


def main():
    program = os.path.abspath(sys.argv[1])
    root = tempfile.mkdtemp(prefix="zt_signature_frames_")
    proc = c = None
    try:
        photo = big_photo(root)
        script = os.path.join(root, "dialogs.jsonl")
        with open(script, "w") as f:
            f.write(json.dumps({"paths": [photo]}) + "\n")
        os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
        stats = os.path.join(root, "frames.jsonl")
        os.environ["ZANTOREL_FRAME_STATS"] = stats
        pdf = os.path.join(root, "paper.pdf")
        control_e2e.write_pdf(pdf, ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"])
        proc, details, errors = control_e2e.start(program, root, [pdf])
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: any(d["name"] == "paper.pdf" for d in s["documents"]), timeout=60)
        c.request("ui.command", {"id": "sign.fill.signature"})
        c.wait_until(lambda s: s["dialog"] == "Signature", timeout=30)
        # The dialog is placed in the frame after its first.
        c.placed(lambda: widget(c, "Scan"), timeout=30)
        c.click(label="Scan")
        # The card centres itself again on the taller tab; click once it has settled.
        c.placed(lambda: widget(c, "Choose photo"), timeout=30)
        shown = time.monotonic_ns()
        c.click(label="Choose photo")
        # The program says at its start when it can't take its files from the script.
        with open(errors, errors="replace") as f:
            control_e2e.check("this build has no scripted file dialog" not in f.read(),
                              "the program was built without the test hooks (-DZT_TEST_HOOKS=ON)")
        c.wait_until(lambda s: widget(c, "Signature frame") is not None, timeout=120)
        time.sleep(0.5)
        loaded = figures([f for f in frames(stats) if shown <= f["swap_monotonic_ns"] <= time.monotonic_ns()])
        print(f"signature frames: photo chosen and shown: {loaded['frames']} frames, interface thread CPU longest "
              f"{loaded['longest']:.2f} ms")
        start = time.monotonic_ns()
        for round_ in range(6):
            x0, y0, x1, y1 = widget(c, "Signature frame")["rect"]
            inside = [(x0 + x1) / 2, (y0 + y1) / 2]
            shift = 40 if round_ % 2 == 0 else -40
            c.drag(inside, [inside[0] + shift, inside[1] + shift / 2], steps=30)
            x0, y0, x1, y1 = widget(c, "Signature frame")["rect"]
            c.drag([x1, y1], [x1 - shift / 2, y1 + shift / 4], steps=30)
        end = time.monotonic_ns()
        seen = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
        control_e2e.check(seen, "no frame was drawn while the frame was dragged")
        f = figures(seen)
        print(f"signature frames: scan frame dragged for {(end - start) / 1e9:.1f} s: {f['frames']} frames, interface "
              f"thread CPU p50 {f['p50']:.2f} ms, p99 {f['p99']:.2f} ms, longest {f['longest']:.2f} ms "
              f"(aim p99 < {AIM_MS} ms); longest wall {f['wall_longest']:.1f} ms; load average {os.getloadavg()[0]:.1f}")
        # Four quarter turns of the photo, each waited for until its frame is drawn again.
        start = time.monotonic_ns()
        for label in ("Rotate clockwise", "Rotate clockwise", "Rotate counterclockwise", "Rotate counterclockwise"):
            before = widget(c, "Signature photo")["rect"]
            c.click(label=label)
            c.wait_until(lambda s: widget(c, "Signature photo")["rect"] != before, timeout=60)
        end = time.monotonic_ns()
        turned = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
        control_e2e.check(turned, "no frame was drawn while the photo was turned")
        t = figures(turned)
        print(f"signature frames: four turns of the photo: {t['frames']} frames, interface thread CPU longest "
              f"{t['longest']:.2f} ms, p99 {t['p99']:.2f} ms")
    finally:
        if proc is not None:
            end_program(proc, c)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
