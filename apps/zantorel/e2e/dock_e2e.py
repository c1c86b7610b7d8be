#!/usr/bin/python3
"""End-to-end check of the workspace dock in a real window, run under xvfb-run.

    dock_e2e.py PROGRAM

The program starts without a document: Tools 272 points wide on the left, the document view
beside it, no Inspector. xdotool drags the Tools tab to the right edge of the document view;
after SIGTERM the stored "docking" workspace holds Tools right of the document view.
"""
import json
import os
import shutil
import subprocess
import sys

from control_e2e import FrameStats, RealPointer
from shell_e2e import HOME_MARGIN_Y, Failure, centre_colour, check, pixel, run_case, stop, wait_for, wait_windows

CANVAS = (241, 241, 243)     # the document view's background (light appearance)
SIDE_PANEL = (255, 255, 255)  # the Tools panel's background
SEPARATOR = (232, 232, 235)   # the Tools frame's outline
CHROME_TOP = 38 + 48          # the tab strip and the mode bar above the dock


def xdotool(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True)


def screenshot(s, name):
    shot = s.path(name)
    subprocess.run(["import", "-window", "root", shot], check=True)
    return shot


def panels_of(node):
    """The panels of a stored node, in walk order."""
    if "Split" in node:
        return panels_of(node["Split"]["first"]) + panels_of(node["Split"]["second"])
    if "Tabs" in node:
        return node["Tabs"]["panels"]
    return [entry["panel"] for entry in node["Stack"]["entries"]]


def splits_of(node):
    if "Split" in node:
        split = node["Split"]
        yield split
        yield from splits_of(split["first"])
        yield from splits_of(split["second"])


def case_dock(s):
    stats = s.path("frames.jsonl")
    proc = s.launch([], {"ZANTOREL_FRAME_STATS": stats})
    window, _, x, y, width, height = wait_windows(1)[0]
    wait_for(lambda: centre_colour(window, HOME_MARGIN_Y) == CANVAS, "the document view in the first frames")

    shot = screenshot(s, "before.png")
    keep = os.environ.get("ZT_E2E_SCREENSHOT")
    if keep:
        shutil.copy(shot, keep)
    row = y + 460
    check(pixel(shot, x + 136, row) == SIDE_PANEL, f"Tools on the left: {pixel(shot, x + 136, row)}")
    check(pixel(shot, x + 271, row) == SEPARATOR, f"the Tools frame's right edge at 271: {pixel(shot, x + 271, row)}")
    # The document view shows the Home view: its own background in the Home view's top margin.
    home_row = y + HOME_MARGIN_Y
    check(pixel(shot, x + 272, home_row) == CANVAS, f"the document view from 272 on: {pixel(shot, x + 272, home_row)}")
    check(pixel(shot, x + 1300, home_row) == CANVAS,
          f"no Inspector without a document: {pixel(shot, x + 1300, home_row)}")

    # Without a window manager the window has to be given the input focus, or drags cancel.
    xdotool("windowfocus", "--sync", window)
    # Each step of the drag is drawn before the next: on a loaded machine a drag paced by the
    # clock reaches the dock in a frame or two and drops the tab short of the edge.
    pointer = RealPointer(FrameStats(stats).drawn)
    pointer.drag((x + 30, y + CHROME_TOP + 13), (x + 1400, y + 460), 12)
    # The pointer leaves the panel: a card under it would show its hover fill.
    pointer.move(x + 600, y + 700)

    # The drop lands over a few frames: wait until Tools shows on the right and the
    # document view has taken the left, in one picture.
    def docked_right():
        shot = screenshot(s, "after.png")
        return pixel(shot, x + 1300, row) == SIDE_PANEL and pixel(shot, x + 136, home_row) == CANVAS
    try:
        wait_for(docked_right, "Tools on the right", timeout=20)
    except Failure:
        pass
    shot = s.path("after.png")
    check(pixel(shot, x + 1300, row) == SIDE_PANEL, f"Tools on the right: {pixel(shot, x + 1300, row)}")
    check(pixel(shot, x + 136, home_row) == CANVAS,
          f"the document view on the left now: {pixel(shot, x + 136, home_row)}")
    stop(proc)

    stored = json.loads(s.storage()["zantorel"])
    layout = stored["docking"]["layout"]
    check(layout["floating"] == [], f"no floating windows: {layout}")
    beside = [split for split in splits_of(layout["root"])
              if split["axis"] == "Horizontal" and panels_of(split["first"]) == ["canvas"]
              and panels_of(split["second"]) == ["tools"]]
    check(len(beside) == 1, f"Tools right of the document view in the stored workspace: {layout}")
    # No side panel is chosen at first, so the Inspector is hidden with its place kept.
    hidden = stored["docking"]["hidden"]
    check([panel for panel, _ in hidden] == ["inspector"] and hidden[0][1]["anchor"] == "canvas",
          f"the Inspector hidden beside the document view: {hidden}")


def main():
    return run_case("dock", case_dock, sys.argv[1])


if __name__ == "__main__":
    sys.exit(main())
