#!/usr/bin/python3
"""Frames of the real window with the print dialog open, under Xvfb and a private CUPS scheduler.

    print_frames_bench.py PROGRAM PDF

PROGRAM runs with ZANTOREL_FRAME_STATS (the interface thread's CPU time up to the swap and
the frame's wall time, one JSON line a frame) and is driven over the control channel, with
the scheduler of tavrin/print/tests/cups/cupsd-fixture.sh (queue ZantorelPDF, the default).
The pointer moves over the window a few hundred times in each state so that frames are drawn:

- idle: PDF open, no dialog;
- the print dialog on every page as 16 pages per sheet, its previews drawn;
- the print dialog on every page as posters at 400 % tile scale;

printed are frame CPU p50/p99/longest of each, against the idle frame and the aim of
p99 < 16.7 ms. Then Print of the 16-up sheets: the frames from the click until the window
shows "Sent to ZantorelPDF: ..." (the print-ready file built on a job, then handed to the
queue), with the longest; the spooled file is checked with qpdf --check.
"""
import os
import re
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
E2E = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "apps", "zantorel", "e2e")
sys.path.insert(0, E2E)
import control_e2e  # noqa: E402
from dialogs_e2e import active_document, click_shown, labels  # noqa: E402
from pageview_bench import frames  # noqa: E402
from print_e2e import FIXTURE, print_dialog_per_sheet, private_cups  # noqa: E402
from shell_bench import percentile  # noqa: E402
from window_bench import end_program  # noqa: E402
from measured import not_measured, run_bench  # noqa: E402

MOVES = 300
FRAME_AIM_MS = 16.7
POSTER_PERCENT = 400


def monotonic_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


def figures(seen):
    cpu = [f["cpu_ns"] / 1e6 for f in seen]
    wall = [f["wall_ns"] / 1e6 for f in seen]
    if not cpu:
        return None
    return {"frames": len(seen), "p50": percentile(cpu, 50), "p99": percentile(cpu, 99), "longest": max(cpu),
            "wall_p99": percentile(wall, 99), "wall_longest": max(wall)}


def moving_frames(c, stats, box):
    """Frames while the pointer goes back and forth inside box (x0, y0, x1, y1)."""
    x0, y0, x1, y1 = box
    start = monotonic_ns()
    for i in range(MOVES):
        t = (i % 20) / 20
        c.request("ui.move", {"x": x0 + (x1 - x0) * t, "y": y0 + (y1 - y0) * (1 - t)})
    end = monotonic_ns()
    return figures([f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end])


def line(label, f, idle=None):
    against = f", p99 against idle {f['p99'] / idle['p99']:.2f}, p50 against idle {f['p50'] / idle['p50']:.2f}" \
        if idle else ""
    over = "" if f["p99"] < FRAME_AIM_MS else ", OVER"
    print(f"print frames: {label}: {f['frames']} frames, frame CPU ms p50 {f['p50']:.2f}, p99 {f['p99']:.2f} "
          f"(aim < {FRAME_AIM_MS}{over}), longest {f['longest']:.2f}; wall p99 {f['wall_p99']:.1f}, longest "
          f"{f['wall_longest']:.1f}{against}")


def widget(c, name):
    for w in c.request("ui.inspect")["widgets"]:
        if name in (w.get("label"), w.get("name"), w.get("id")) and "rect" in w:
            return w
    return None


def sheets_shown(c):
    for text in labels(c):
        m = re.match(r"Sheet (\d+) of (\d+)", text)
        if m:
            return int(m.group(2))
    return None


def set_tile_scale(c, percent):
    """Types the tile scale into its drag field (Ctrl+click makes it a text field). The
    field reports no value, so the caller sees the change in the sheet count."""
    w = next(w for w in c.request("ui.inspect")["widgets"] if w.get("label") == "tile-scale")
    x0, y0, x1, y1 = w["rect"]
    at = [(x0 + x1) / 2, (y0 + y1) / 2]
    c.request("ui.drag", {"from": at, "to": at, "steps": 0, "modifiers": ["ctrl"]})
    c.drawn()  # a frame that took the click has made it a text field with the keyboard
    c.key("A", ["ctrl"])
    c.type(str(percent))
    c.key("Enter")


def dialog_box(c):
    """The print dialog's preview area, else the window's middle."""
    state = c.state()
    width, height = float(state["window"]["width"]), float(state["window"]["height"])
    return (width * 0.55, height * 0.3, width * 0.8, height * 0.7)


def main():
    program, pdf = sys.argv[1], sys.argv[2]
    control_e2e.check(os.path.exists("/usr/sbin/cupsd"), "print frames: cupsd is missing (scripts/install-deps)")
    root, cups, env = private_cups("zt_print_frames_")
    stats = os.path.join(root, "frames.jsonl")
    env["ZANTOREL_FRAME_STATS"] = stats
    proc, details, _ = control_e2e.start(program, root, [pdf], extra_env=env)
    try:
        c = control_e2e.Client(details["port"], details["token"])
        name = os.path.basename(pdf)
        c.wait_until(lambda s: (active_document(s) or {}).get("name") == name and s["active"]["pages_on_screen"],
                     timeout=120)
        time.sleep(2)
        box = dialog_box(c)
        idle = moving_frames(c, stats, box)
        line("idle, no dialog", idle)

        print_dialog_per_sheet(c, 16)
        c.wait_until(lambda s: sheets_shown(c) is not None, timeout=30)
        multiple_sheets = sheets_shown(c)
        time.sleep(4)  # the previews' renders
        line(f"print dialog, 16 per sheet ({multiple_sheets} sheets)", moving_frames(c, stats, box), idle)

        click_shown(c, "Poster")
        c.wait_until(lambda s: sheets_shown(c) is not None, timeout=60)
        default_sheets = sheets_shown(c)
        set_tile_scale(c, POSTER_PERCENT)
        c.wait_until(lambda s: sheets_shown(c) not in (None, default_sheets), timeout=60)
        poster_sheets = sheets_shown(c)
        time.sleep(4)
        line(f"print dialog, posters at {POSTER_PERCENT} % ({poster_sheets} sheets)", moving_frames(c, stats, box), idle)

        click_shown(c, "Multiple")
        c.wait_until(lambda s: sheets_shown(c) == multiple_sheets, timeout=30)
        time.sleep(1)
        start = monotonic_ns()
        click_shown(c, "Print")
        deadline = time.monotonic() + 600
        notice, i = "", 0
        while time.monotonic() < deadline:
            notice = c.state()["notice"] or ""
            if notice.startswith("Sent to") or "could not" in notice or "Couldn't" in notice:
                break
            i += 1
            t = (i % 20) / 20
            c.request("ui.move", {"x": box[0] + (box[2] - box[0]) * t, "y": box[1] + (box[3] - box[1]) * t})
        end = monotonic_ns()
        time.sleep(0.3)
        handed = figures([f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end + 50_000_000])
        longest_over = "" if handed["wall_longest"] <= 50 else ", OVER the 50 ms of the other frame aims"
        print(f"print frames: Print of {multiple_sheets} sheets 16-up: {(end - start) / 1e9:.2f} s until {notice!r}; "
              f"{handed['frames']} frames, longest wall {handed['wall_longest']:.1f} ms{longest_over}, "
              f"interface CPU p99 {handed['p99']:.2f}, longest {handed['longest']:.2f} ms")
        spooled = os.path.join(cups, "out.pdf")
        end_wait = time.monotonic() + 120
        while time.monotonic() < end_wait and not (
                os.path.exists(spooled) and subprocess.run(["qpdf", "--check", spooled],
                                                           capture_output=True).returncode in (0, 3)):
            time.sleep(0.5)
        pages = subprocess.run(["qpdf", "--show-npages", spooled], capture_output=True, text=True).stdout.strip() \
            if os.path.exists(spooled) else "none"
        if pages != str(multiple_sheets):
            not_measured(f"print frames: the queue's file has {pages} pages, expected {multiple_sheets}")
        print(f"print frames: the queue's file: {pages} pages")
    finally:
        end_program(proc)
        subprocess.run(["bash", FIXTURE, "stop", cups], stdout=subprocess.DEVNULL)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
