#!/usr/bin/python3
"""Frames of the real window while a large form is filled in, under Xvfb.

    form_typing_bench.py PROGRAM FORM

PROGRAM runs with ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's CPU
time up to the swap, the frame's wall time, the monotonic time after the swap) and is
driven over the control channel. FORM is a generated form of text fields with number
formats and sums (tools/ztforms/large_form.py --sums). Its first field is clicked, then
for 200 fields a value is typed and Tab moves on (each Tab commits the value, which
recalculates the sums and redraws the page). Printed: the frames from the click until
the last page has been drawn again, frame CPU p50/p95/p99 and the longest frame;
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

FIELDS = 200
AIM_MS = 16.7
PAGE = (612, 792)
FIRST_FIELD = (40, 760, 160, 774)  # p0_in0


def monotonic_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


def editor_value(c):
    boxes = [w for w in c.request("ui.inspect", {"limit": 800})["widgets"] if w["role"] == "TextInput"]
    return [w.get("value") for w in boxes]


def main():
    program, form = sys.argv[1], sys.argv[2]
    root = tempfile.mkdtemp(prefix="zt_form_typing_")
    stats = os.path.join(root, "frames.jsonl")
    pdf = os.path.join(root, "form.pdf")
    shutil.copy(form, pdf)
    proc, details, _ = control_e2e.start(program, root, [pdf], extra_env={"ZANTOREL_FRAME_STATS": stats})
    c = control_e2e.Client(details["port"], details["token"])
    try:
        c.wait_until(lambda s: s["active"] is not None and s["active"]["pages_on_screen"], timeout=120)
        # The first page's place once the opening layout has stopped moving.
        state = c.steady_page(lambda s: any(d["page"] == 1 for d in s["active"]["pages_on_screen"]))
        drawn = {d["page"]: d["rect"] for d in state["active"]["pages_on_screen"]}
        x0, y0, x1, y1 = drawn[1]
        cx, cy = (FIRST_FIELD[0] + FIRST_FIELD[2]) / 2, (FIRST_FIELD[1] + FIRST_FIELD[3]) / 2
        start = monotonic_ns()
        c.click(x=x0 + cx / PAGE[0] * (x1 - x0), y=y0 + (PAGE[1] - cy) / PAGE[1] * (y1 - y0))
        c.wait_until(lambda s: "" in editor_value(c), timeout=30)
        for n in range(FIELDS):
            c.type(f"{n % 97}.5")
            c.key("Tab")
        c.wait_until(lambda s: "" in editor_value(c), timeout=60)
        time.sleep(2)  # the last commits' pages drawn again
        end = monotonic_ns()
        seen = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
        if not seen:
            raise NotMeasured("form typing: no frames recorded while the fields were filled in")
        cpu = [f["cpu_ns"] / 1e6 for f in seen]
        print(f"typing: {FIELDS} fields typed and Tabbed through in {(end - start) / 1e9:.1f} s, {len(seen)} frames, "
              f"frame CPU p50 {percentile(cpu, 50):.2f} ms, p95 {percentile(cpu, 95):.2f} ms, "
              f"p99 {percentile(cpu, 99):.2f} ms (aim < {AIM_MS}), longest {max(cpu):.2f} ms")
        c.request("ui.key", {"key": "Escape", "modifiers": []})
    finally:
        end_program(proc, c)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
