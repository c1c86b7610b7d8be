#!/usr/bin/python3
"""Frames of the real window while the interface switches from English to Japanese, under Xvfb.

    language_switch_frames_bench.py PROGRAM

PROGRAM runs with ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's CPU
time up to the swap, the frame's wall time, the swap's time) and its debug log, driven over
the control channel from its Home view: the language is set to "ja" and the palette is
opened with Japanese typed into it. The Japanese face (a CJK collection) is looked up and
read, and the atlas is baked again, on kept threads; the frames meanwhile draw with the
atlas in use. The first frame with every glyph is the first frame drawn once the state's
"glyphs_missing" (characters drawn without a glyph, test-hook builds) is empty again.
Printed: the time from the switch to that frame, the frames meanwhile with the interface
thread's frame CPU p50/p99 and longest frame against the aim of under 50 ms, and the atlas
bakes the program logged from the switch on (fonts, characters, size, time).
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
from ocr_frames_bench import figures  # noqa: E402
from pageview_bench import frames  # noqa: E402
from window_bench import end_program  # noqa: E402

AIM_MS = 50.0
JAPANESE = "日本語の検索"
BAKED = re.compile(r"baked (\d+) interface fonts with (\d+) further characters, (\d+)x(\d+), in (\d+) ms")


def main():
    program = os.path.abspath(sys.argv[1])
    root = tempfile.mkdtemp(prefix="zt_language_switch_")
    proc = c = None
    try:
        stats = os.path.join(root, "frames.jsonl")
        proc, details, err = control_e2e.start(program, root, [],
                                               extra_env={"ZANTOREL_FRAME_STATS": stats, "ZANTOREL_LOG": "debug"})
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0 and s["home"], timeout=60)
        time.sleep(2.0)  # the start's bakes are done
        control_e2e.check("glyphs_missing" in c.state(), "a build without test hooks: no glyphs_missing")
        log_before = len(open(err).read())
        start = time.monotonic_ns()
        c.request("ui.set", {"key": "language", "value": "ja"})
        c.request("ui.command", {"id": "view.palette"})
        c.wait_until(lambda s: s["language_drawn"] == "ja" and s["palette_open"], timeout=20)
        c.type(JAPANESE)  # answered once a frame drew the typed text: what the atlas lacks is noted
        c.wait_until(lambda s: s["glyphs_missing"] == [], timeout=60)
        settled = time.monotonic_ns()
        time.sleep(0.5)
        seen = frames(stats)
        after = [f for f in seen if f["swap_monotonic_ns"] >= settled]
        control_e2e.check(after, "no frame after the glyphs came")
        first_full = after[0]["swap_monotonic_ns"]
        during = [f for f in seen if start <= f["swap_monotonic_ns"] <= first_full]
        control_e2e.check(during, "no frame was drawn during the switch")
        f = figures(during)
        print(f"language switch frames: en -> ja: first frame with every glyph after "
              f"{(first_full - start) / 1e6:.0f} ms; {f['frames']} frames meanwhile, interface thread CPU "
              f"p50 {f['p50']:.2f} ms, p99 {f['p99']:.2f} ms, longest {f['longest']:.2f} ms (aim < {AIM_MS} ms); "
              f"longest wall {f['wall_longest']:.1f} ms")
        for m in BAKED.finditer(open(err).read()[log_before:]):
            fonts, chars, w, h, ms = (int(g) for g in m.groups())
            print(f"language switch frames: atlas baked: {fonts} fonts, {chars} further characters, {w}x{h} "
                  f"({w * h / 1048576:.1f} MB), {ms} ms")
        print(f"language switch frames: load average {os.getloadavg()[0]:.1f}")
    finally:
        if proc is not None:
            end_program(proc, c)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
