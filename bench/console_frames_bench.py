#!/usr/bin/python3
"""Frames of the real window while the JavaScript console runs long loops, under Xvfb.

    console_frames_bench.py PROGRAM FORM

PROGRAM runs with ZANTOREL_FRAME_STATS (one JSON line a frame) and is driven over the
control channel. FORM is the generated form of 200 script sums (tools/ztforms/large_form.py
--script-sums). The console runs, ten times, a loop of 900,000 steps that then sets a field,
so that its change also runs the form's 200 sums; each run ends with its own answer text.
The console's runs work on a job, so the frames go on while they run. Printed: the frames
from the first Run until the last answer, frame CPU p50/p95/p99 and the longest frame;
aim p99 < 16.7 ms.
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
from window_bench import end_program  # noqa: E402
from measured import NotMeasured, run_bench  # noqa: E402

RUNS = 10
AIM_MS = 16.7
LOOP = ('var t = 0; for (var i = 0; i < 900000; i++) {{ t += i % 7; }} '
        'getField("p0_in0").value = {n} + t % 10; "answer " + {n}')


def monotonic_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


def main():
    program, form = sys.argv[1], sys.argv[2]
    root = tempfile.mkdtemp(prefix="zt_console_frames_")
    stats = os.path.join(root, "frames.jsonl")
    pdf = os.path.join(root, "form.pdf")
    shutil.copy(form, pdf)
    proc, details, _ = control_e2e.start(program, root, [pdf], extra_env={"ZANTOREL_FRAME_STATS": stats})
    c = control_e2e.Client(details["port"], details["token"])

    def widgets():
        return c.request("ui.inspect", {"limit": 3000})["widgets"]

    def labels():
        return [w.get("label") for w in widgets()]

    def console_input():
        found = widgets()
        run = next((w for w in found if w.get("label") == "Run" and "rect" in w), None)
        boxes = [w for w in found if run and w["role"] == "TextInput" and "rect" in w
                 and w["rect"][3] <= run["rect"][1] and not control_e2e.standing_field(w)]
        return max(boxes, key=lambda w: w["rect"][1]) if boxes else None

    try:
        c.wait_until(lambda s: s["active"] is not None and s["active"]["pages_on_screen"], timeout=120)
        c.request("ui.command", {"id": "tools.js_console"})
        # The console's window is placed in the frame after its first.
        c.placed(console_input)
        start = monotonic_ns()
        for n in range(RUNS):
            x0, y0, x1, y1 = console_input()["rect"]
            c.click(x=(x0 + x1) / 2, y=(y0 + y1) / 2)
            c.wait_until(lambda s: (console_input() or {}).get("focused"), timeout=30)
            c.key("A", ["ctrl"])
            c.type(LOOP.format(n=n))
            # Run takes the input as a frame has it: the whole script is in and Run is enabled.
            c.wait_until(lambda s: (console_input() or {}).get("value") == LOOP.format(n=n) and any(
                w.get("label") == "Run" and w["enabled"] for w in widgets()), timeout=30)
            c.click(label="Run")
            c.wait_until(lambda s: f"answer {n}" in labels(), timeout=120)
        end = monotonic_ns()
        seen = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
        if not seen:
            raise NotMeasured("console frames: no frames recorded during the runs")
        cpu = [f["cpu_ns"] / 1e6 for f in seen]
        print(f"console: {RUNS} loops of 900,000 steps, each setting a field of the 200 sums, in "
              f"{(end - start) / 1e9:.1f} s, {len(seen)} frames, frame CPU p50 {percentile(cpu, 50):.2f} ms, "
              f"p95 {percentile(cpu, 95):.2f} ms, p99 {percentile(cpu, 99):.2f} ms (aim < {AIM_MS}), "
              f"longest {max(cpu):.2f} ms")
    finally:
        end_program(proc, c)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
