#!/usr/bin/python3
"""Frames of the real window through a scripted review session, under Xvfb.

    comments_frames_bench.py PROGRAM PHASE PDF...

PROGRAM runs with ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's CPU
time up to the swap, the frame's wall time, the monotonic time after the swap) and is
driven over the control channel, with xdotool for the wheel. For each PDF, in one
program start, with the Comments panel open:

- hover: the pointer swept over the comments of the first page on screen;
- panel scroll: 60 wheel notches down the panel and 60 up;
- search: a search typed into the panel a character at a time, emptied, then closed;
- sort: the panel's order changed to each of Author, Date, Type, Colour and back to Page;
- note: a sticky note added with the note tool and its composer, then undone.

PHASE picks the steps: all, hover (the pointer over the page), panel (scroll, search and
sort) or note (add and undo a note). Printed: frame CPU p50/p99/longest of each step and
of the session, and the wall time p99; aim: frame CPU p99 < 16.7 ms.
"""
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "apps", "zantorel", "e2e"))
import canvas_frames_bench  # noqa: E402
from canvas_frames_bench import cpu_figures, monotonic_ns  # noqa: E402
from measured import NotMeasured, run_bench  # noqa: E402

AIM_MS = 16.7
SEARCH = "Comment 12"
SORTS = ["Author", "Date", "Type", "Colour", "Page"]


def widgets(c):
    return c.request("ui.inspect")["widgets"]


def widget(c, label):
    for w in widgets(c):
        if w.get("label") == label and w.get("rect"):
            return w
    return None


def centre(w):
    r = w["rect"]
    return {"x": (r[0] + r[2]) / 2, "y": (r[1] + r[3]) / 2}


def click_label(c, label, timeout=30):
    """Clicks the widget where it stands once two looks agree: a menu is measured hidden in
    its first frame and placed in the next one."""
    c.wait_until(lambda s: widget(c, label) is not None, timeout=timeout)
    at = centre(c.placed(lambda: widget(c, label), timeout=timeout))
    c.request("ui.move", at)
    time.sleep(0.1)
    c.click(**at)
    time.sleep(0.2)


def focused_field(c):
    return next((w for w in widgets(c) if w.get("role") == "TextInput" and w.get("focused")), None)


def dirty(s):
    return s["documents"][0]["dirty"]


class Window(canvas_frames_bench.Window):
    """One program start with its frame statistics, and its X window for the wheel."""

    def __init__(self, program, pdf):
        super().__init__(program, pdf, "comments")
        found = subprocess.run(["xdotool", "search", "--sync", "--pid", str(self.proc.pid)], capture_output=True,
                               text=True, timeout=30).stdout.split()
        self.window = found[-1] if found else None

    def wheel(self, at, notches, down):
        if not self.window:
            raise NotMeasured("xdotool found no window of the program to turn the wheel over")
        subprocess.run(["xdotool", "mousemove", "--window", self.window, str(int(at["x"])), str(int(at["y"]))],
                       check=True)
        for _ in range(notches):
            subprocess.run(["xdotool", "click", "5" if down else "4"], check=True)
            time.sleep(0.03)


def figures(name, label, seen):
    if not seen:
        raise NotMeasured(f"comment frames: {name}: {label}: no frames recorded")
    return cpu_figures(seen)


def hover(w):
    active = w.c.steady_page()["active"]
    page, view = active["pages_on_screen"][0]["rect"], active["viewport"]
    x0, x1 = max(page[0], view[0]) + 20, min(page[2], view[2]) - 20
    y0, y1 = max(page[1], view[1]) + 20, min(page[3], view[3]) - 20
    rows = 12
    for row in range(rows):
        y = y0 + (y1 - y0) * row / (rows - 1)
        for step in range(16):
            x = x0 + (x1 - x0) * (step if row % 2 == 0 else 15 - step) / 15
            w.c.request("ui.move", {"x": x, "y": y})
            time.sleep(0.01)


def panel_scroll(w):
    # The cards' column: the panel is the right-hand side of the window.
    cards = [x for x in widgets(w.c) if (x.get("label") or "").startswith("card-") and x.get("rect")]
    if not cards:
        raise RuntimeError("no comment cards in the panel")
    at = centre(cards[0])
    w.wheel(at, 60, True)
    w.wheel(at, 60, False)


def search(w):
    click_label(w.c, "Search comments")
    # Letters typed before a frame gave the field the keyboard go elsewhere.
    w.c.wait_until(lambda s: focused_field(w.c) is not None, timeout=30)
    for ch in SEARCH:
        w.c.type(ch)
        time.sleep(0.15)
    time.sleep(0.5)
    w.c.key("A", ["ctrl"])
    w.c.key("Backspace")
    time.sleep(0.5)
    click_label(w.c, "Search comments")


def sort(w):
    for order in SORTS:
        click_label(w.c, "More options")
        time.sleep(0.3)
        click_label(w.c, order)
        time.sleep(0.5)


def note(w):
    w.c.request("ui.command", {"id": "comment.note"})
    active = w.c.steady_page(lambda s: s["quick_tool"] == "note")["active"]
    page, view = active["pages_on_screen"][0]["rect"], active["viewport"]
    at = {"x": max(page[0], view[0]) + 60, "y": max(page[1], view[1]) + 60}
    w.c.request("ui.move", at)
    time.sleep(0.1)
    w.c.click(**at)
    w.c.wait_until(lambda s: s["active"]["comment_composer_open"] and focused_field(w.c) is not None, timeout=30)
    w.c.type("A note of the review")
    w.c.wait_until(lambda s: (focused_field(w.c) or {}).get("value") == "A note of the review", timeout=30)
    w.c.key("Enter", ["ctrl"])
    w.c.wait_until(dirty, timeout=30)
    time.sleep(0.5)
    w.c.key("Z", ["ctrl"])
    time.sleep(2)  # an undone edit may leave the document marked changed


STEPS = [("hover", "hover", hover), ("panel", "panel scroll", panel_scroll), ("panel", "search", search),
         ("panel", "sort", sort), ("note", "add and undo a note", note)]


def line(name, label, f):
    over = "" if f["p99"] < AIM_MS else ", OVER"
    return (f"comment frames: {name}: {label}: {f['frames']} frames, frame CPU ms p50 {f['p50']:.2f}, p99 "
            f"{f['p99']:.2f}, longest {f['longest']:.2f} (aim p99 < {AIM_MS}{over}); wall p99 {f['wall_p99']:.1f}")


def session(program, phase, pdf):
    name = os.path.basename(pdf)
    w = Window(program, pdf)
    try:
        w.c.request("ui.command", {"id": "comment.list"})
        w.c.wait_until(lambda s: widget(w.c, "Search comments") is not None, timeout=60)
        # The first pages' pictures have arrived once no raster is asked for and the page stands still.
        w.c.steady_page(lambda s: s["active"]["raster_memory"]["pending_requests"] == 0, timeout=120)
        start = monotonic_ns()
        not_run = []
        for group, label, step in STEPS:
            if phase not in ("all", group):
                continue
            t0 = monotonic_ns()
            try:
                step(w)
            except Exception as e:  # noqa: BLE001 - a step that could not run is named, the rest go on
                print(f"not measured: comment frames: {name}: {label}: the step could not run ({e})", flush=True)
                not_run.append(label)
                continue
            time.sleep(0.3)
            print(line(name, label, figures(name, label, w.frames_between(t0, monotonic_ns()))), flush=True)
        if not_run:
            raise NotMeasured(f"comment frames: {name}: the session without {', '.join(not_run)} is not the session")
        session_label = f"session ({phase})"
        print(line(name, session_label, figures(name, session_label, w.frames_between(start, monotonic_ns()))),
              flush=True)
    finally:
        w.close()


def main():
    program, phase, pdfs = sys.argv[1], sys.argv[2], sys.argv[3:]
    if phase not in ("all", "hover", "panel", "note"):
        sys.exit(f"comment frames: unknown phase {phase} (all, hover, panel or note)")
    for pdf in pdfs:
        session(program, phase, pdf)


if __name__ == "__main__":
    run_bench(main)
