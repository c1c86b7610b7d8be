#!/usr/bin/python3
"""Frames of the real window while text is typed into the find bar's search box, under Xvfb.

    search_typing_frames_bench.py PROGRAM PDF

PROGRAM runs with ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's CPU
time up to the swap, the frame's wall time) and PDF's first five pages open (cut out with
qpdf, so that the search itself costs little), driven over the control channel:
the find bar opens and its box is typed into one character a request, first a Latin
phrase, then Greek, Cyrillic and Japanese words. The first fonts of a window hold Latin
only, so every new script brings characters the font atlas lacks: the atlas is baked
again on a kept thread and swapped in between frames. Printed, for the Latin phrase and
for the other scripts (each from its first character until a second after its last):
the frame count and the interface thread's frame CPU p50/p99 and longest frame against
the aim of under 16.7 ms, and the longest wall time.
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
from window_bench import end_program  # noqa: E402

AIM_MS = 16.7
LATIN = "quarterly figures"
OTHER_SCRIPTS = " αβγ δέλτα привет мир 日本語の検索"
SETTLE_S = 1.0


def typed(c, text):
    """Types `text` a character a request; the first and last character's times."""
    start = time.monotonic_ns()
    for ch in text:
        c.type(ch)
    return start, time.monotonic_ns()


def focused_field(c):
    """The text field that has the keyboard, or None: text typed before the find bar's field has
    it (in the frame the bar opens) can be lost."""
    return next((w for w in c.request("ui.inspect", {"limit": 2000})["widgets"]
                 if w.get("role") == "TextInput" and w.get("focused")), None)


def search_value(c):
    fields = [w for w in c.request("ui.inspect", {"limit": 2000})["widgets"] if w.get("role") == "TextInput"]
    return [w.get("value") or "" for w in fields]


def line(name, f):
    return (f"search typing frames: {name}: {f['frames']} frames, interface thread CPU p50 {f['p50']:.2f} ms, "
            f"p99 {f['p99']:.2f} ms, longest {f['longest']:.2f} ms (aim < {AIM_MS} ms); "
            f"longest wall {f['wall_longest']:.1f} ms")


def main():
    program, pdf = os.path.abspath(sys.argv[1]), sys.argv[2]
    root = tempfile.mkdtemp(prefix="zt_search_typing_")
    proc = c = None
    try:
        part = os.path.join(root, "part.pdf")
        subprocess.run(["qpdf", "--empty", "--pages", pdf, "1-5", "--", part], check=True)
        stats = os.path.join(root, "frames.jsonl")
        proc, details, _ = control_e2e.start(program, root, [part], extra_env={"ZANTOREL_FRAME_STATS": stats})
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: s["active"] is not None and s["active"]["pages_on_screen"], timeout=120)
        c.request("ui.command", {"id": "edit.find"})
        # The field takes the keyboard in the frame after the bar opens.
        c.wait_until(lambda s: s["active"]["find_open"] and focused_field(c) is not None, timeout=20)
        latin = typed(c, LATIN)
        time.sleep(SETTLE_S)
        other = typed(c, OTHER_SCRIPTS)
        try:
            c.wait_until(lambda s: any(LATIN + OTHER_SCRIPTS in v for v in search_value(c)), timeout=30)
        except control_e2e.Failure:
            raise control_e2e.Failure(f"the search box does not hold the typed text: {search_value(c)}") from None
        time.sleep(SETTLE_S)
        seen = frames(stats)
        results = []
        for name, (start, end) in (("Latin", latin), ("Greek, Cyrillic and Japanese", other)):
            during = [f for f in seen if start <= f["swap_monotonic_ns"] <= end + int(SETTLE_S * 1e9)]
            control_e2e.check(during, f"no frame was drawn while {name} was typed")
            results.append((name, figures(during)))
        for name, f in results:
            print(line(name, f))
        print(f"search typing frames: load average {os.getloadavg()[0]:.1f}")
    finally:
        if proc is not None:
            end_program(proc, c)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
