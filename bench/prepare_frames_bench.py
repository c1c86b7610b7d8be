#!/usr/bin/python3
"""Frames of the real window while a large form is prepared on the canvas, under Xvfb.

    prepare_frames_bench.py PROGRAM

PROGRAM runs with ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's CPU
time up to the swap, the frame's wall time), driven over the control channel, with the
form tools on ("form.prepare") and the first page fitted in the window:
- a form of 5,000 text fields on 10 pages, 500 on the first (a grid of 20 by 25):
  - hovering: the pointer crosses the first page over every row of widgets, 500 moves;
  - a marquee: a drag from the page's margin over a quarter of its widgets;
  - a drag: a selected widget pressed and moved 80 px;
- a form of 2,000 text fields on 20 pages, 100 on the first (10 by 10, uneven rows):
  a marquee takes the first page's 100 widgets and the context menu's Distribute >
  Vertically spreads them, one "Distribute fields" step; from the click until the edit
  is in and half a second after.
Printed for each: frames, interface-thread CPU p50/p99 and the longest frame against the
aim of 16.7 ms, the longest wall time, and where the longest frame's CPU time went.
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
from frame_work_e2e import form_pdf  # noqa: E402
from ocr_frames_bench import figures  # noqa: E402
from pageview_bench import frames  # noqa: E402
from window_bench import end_program  # noqa: E402

AIM_MS = 16.7


def report(name, stats, start, end):
    seen = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
    control_e2e.check(seen, f"no frame was drawn while {name}")
    f = figures(seen)
    print(f"prepare frames: {name}: {f['frames']} frames, interface thread CPU p50 {f['p50']:.2f} ms, "
          f"p99 {f['p99']:.2f} ms, longest {f['longest']:.2f} ms (aim < {AIM_MS} ms); "
          f"longest wall {f['wall_longest']:.1f} ms")
    longest = max(seen, key=lambda frame: frame["cpu_ns"])
    if "ui_cpu_ns" in longest:  # older builds write no split
        print(f"prepare frames: {name}: the longest frame's logic {longest['logic_cpu_ns'] / 1e6:.2f} ms, "
              f"interface {longest['ui_cpu_ns'] / 1e6:.2f} ms, rendering {longest['render_cpu_ns'] / 1e6:.2f} ms, "
              f"{longest['vertices']} vertices in {longest['draw_commands']} draw commands")


def selected(c):
    active = c.state()["active"]
    return c.tabs()[active["doc"]]["selected_fields"] if active else []


def menu_item(c, label):
    found = [w for w in c.request("ui.inspect", {"limit": 4000})["widgets"] if w.get("label") == label and w.get("rect")]
    return found[-1] if found else None


def centre(widget):
    x0, y0, x1, y1 = widget["rect"]
    return (x0 + x1) / 2, (y0 + y1) / 2


class Session:
    """One form open in the program with the form tools on and its first page fitted."""

    def __init__(self, program, root, pdf, timeout=300):
        self.stats = os.path.join(root, os.path.basename(pdf) + ".frames.jsonl")
        self.proc, details, _ = control_e2e.start(program, os.path.join(root, os.path.basename(pdf) + ".run"), [pdf],
                                                  extra_env={"ZANTOREL_FRAME_STATS": self.stats})
        self.c = control_e2e.Client(details["port"], details["token"])
        c = self.c
        c.wait_until(lambda s: s["active"] is not None and s["active"]["pages_on_screen"], timeout=timeout)
        c.request("ui.command", {"id": "view.fit_one_page"})
        c.request("ui.command", {"id": "form.prepare"})
        c.wait_until(lambda s: (s["left_panel"] or "").startswith("Tool"), timeout=60)
        # The Tools panel that opens moves the fitted page over the frames after the command.
        state = c.steady_page(lambda s: (s["left_panel"] or "").startswith("Tool"))
        x0, y0, x1, y1 = state["active"]["pages_on_screen"][0]["rect"]
        self.scale = (x1 - x0) / 612
        self.origin = (x0, y0)

    def at(self, px, py):
        return self.origin[0] + px * self.scale, self.origin[1] + (792 - py) * self.scale

    def end(self):
        end_program(self.proc, self.c)


def dense_page(program, root):
    pdf = os.path.join(root, "dense.pdf")
    form_pdf(pdf, 10, 20, 25)
    s = Session(program, root, pdf)
    c = s.c
    try:
        start = time.monotonic_ns()
        for row in range(25):
            for step in range(20):
                x, y = s.at(30 + 28 * step, 750 - 28.8 * row)
                c.request("ui.move", {"x": x, "y": y})
        report("hovering 500 widgets of a 5,000-widget form", s.stats, start, time.monotonic_ns())

        # From the margin over the top-left quarter: touching widgets count.
        start = time.monotonic_ns()
        c.request("ui.drag", {"from": list(s.at(20, 780)), "to": list(s.at(306, 396)), "steps": 10})
        c.wait_until(lambda st: len(selected(c)) > 100, timeout=60)
        time.sleep(0.5)
        report(f"a marquee taking {len(selected(c))} widgets", s.stats, start, time.monotonic_ns())

        # A click on one widget selects it alone; a drag from it moves it.
        first = s.at(36 + 27 * 0.4, 756 - 28.8 * 0.6 + 28.8 * 0.25)
        c.click(x=first[0], y=first[1])
        c.wait_until(lambda st: len(selected(c)) == 1, timeout=30)
        time.sleep(0.6)  # past the double-click time: the drag's press is a new click
        start = time.monotonic_ns()
        c.request("ui.drag", {"from": list(first), "to": [first[0] + 80, first[1] + 40], "steps": 10})
        c.wait_until(lambda st: st["documents"][0]["dirty"], timeout=60)
        time.sleep(0.5)
        report("dragging a widget", s.stats, start, time.monotonic_ns())
    finally:
        s.end()


def distributing(program, root):
    pdf = os.path.join(root, "fields.pdf")
    form_pdf(pdf, 20, 10, 10, uneven=True)
    s = Session(program, root, pdf)
    c = s.c
    try:
        c.request("ui.drag", {"from": list(s.at(10, 785)), "to": list(s.at(602, 8)), "steps": 10})
        c.wait_until(lambda st: len(selected(c)) == 100, timeout=60)
        time.sleep(0.5)
        name, widget = selected(c)[0]
        n = int(name.split("_")[1])
        col, row = n % 10, n // 10
        on = s.at(36 + 54 * col + 54 * 0.4, 756 - 72 * row - 3 * (row % 4) - 72 * 0.6 + 72 * 0.25)
        c.click(x=on[0], y=on[1], button="secondary")
        # A menu is measured hidden in its first frame and placed in the next one.
        at = centre(c.placed(lambda: menu_item(c, "Distribute"), timeout=30))
        c.request("ui.move", {"x": at[0], "y": at[1]})
        at = centre(c.placed(lambda: menu_item(c, "Vertically"), timeout=30))
        start = time.monotonic_ns()
        c.click(x=at[0], y=at[1])
        c.wait_until(lambda st: st["documents"][0]["dirty"], timeout=120)
        time.sleep(0.5)
        end = time.monotonic_ns()
        control_e2e.check(c.state()["notice"] in (None, "") or "failed" not in c.state()["notice"],
                          f"the distribution failed: {c.state()['notice']}")
        report("distributing 100 widgets of a 2,000-field form", s.stats, start, end)
    finally:
        s.end()


def main():
    program = os.path.abspath(sys.argv[1])
    root = tempfile.mkdtemp(prefix="zt_prepare_frames_")
    try:
        dense_page(program, root)
        distributing(program, root)
        print(f"prepare frames: load average {os.getloadavg()[0]:.1f}")
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
