#!/usr/bin/python3
"""End-to-end checks of the window chrome, run under a private Xvfb (scripts/with-xvfb).

    chrome_e2e.py CASE PROGRAM

palette: Ctrl+K opens the command palette 96 points below the window's top; a query
without a match and Return leave it open and short (no rows); Escape closes it and
Ctrl+K shows the same query again.
theme: the palette runs "Dark gray": the tab strip turns #1B1B1E and the stored theme is
"Dark" after SIGTERM.
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dock_e2e import screenshot, xdotool  # noqa: E402
from shell_e2e import HOME_MARGIN_Y, check, pixel, run_case, stop, wait_for, wait_windows  # noqa: E402
from open_e2e import connect  # noqa: E402
from control_e2e import FrameStats  # noqa: E402

CANVAS = (241, 241, 243)
DARK_TITLE_BAR = (0x1B, 0x1B, 0x1E)
DARK_CANVAS = (25, 25, 28)
PALETTE_TOP = 96


def column(png, x, y0, y1):
    """The colours of the pixels (x, y0) .. (x, y1 - 1), top first."""
    text = subprocess.run(["convert", png, "-crop", f"1x{y1 - y0}+{x}+{y0}", "+repage", "-depth", "8", "txt:-"],
                          capture_output=True, text=True, check=True).stdout
    colours = []
    for line in text.splitlines()[1:]:
        rgb = line.split("(")[1].split(")")[0].split(",")[:3]
        colours.append(tuple(int(float(v)) for v in rgb))
    return colours


def same_pixels(a, b, geometry):
    """Whether two screenshots have the same pixels in the rectangle WxH+X+Y."""
    crops = []
    for png in (a, b):
        out = png + ".crop.png"
        subprocess.run(["convert", png, "-crop", geometry, "+repage", out], check=True)
        crops.append(out)
    result = subprocess.run(["compare", "-metric", "AE", *crops, "null:"], capture_output=True, text=True)
    return result.stderr.strip().split(" ")[0] == "0"


def palette_shown(window_x, window_y):
    def shown():
        shot = subprocess.run(["import", "-window", "root", "png:-"], capture_output=True, check=True).stdout
        path = "/dev/shm/zt-chrome-probe-%d.png" % os.getpid()
        with open(path, "wb") as f:
            f.write(shot)
        try:
            return pixel(path, window_x + 720, window_y + PALETTE_TOP + 2) != CANVAS
        finally:
            os.remove(path)
    return shown


def start(s, control=False):
    """The program's window, drawn and focused: the process, the window's place and, with
    CONTROL, a client of its control channel."""
    c = None
    s.frames = FrameStats(s.path("frames.jsonl"))
    if control:
        proc, c = connect(s, [], {"ZANTOREL_FRAME_STATS": s.frames.path})
    else:
        proc = s.launch([], {"ZANTOREL_FRAME_STATS": s.frames.path})
    window, _, x, y, _, _ = wait_windows(1)[0]
    wait_for(lambda: pixel(screenshot(s, "start.png"), x + 720, y + HOME_MARGIN_Y) == CANVAS, "the first drawn frame")
    xdotool("windowfocus", "--sync", window)
    return (proc, x, y, c) if control else (proc, x, y)


def quiet(s, what, after=None, span=0.5, timeout=30):
    """Returns once the window has swapped no frame for SPAN seconds (its frame statistics
    tell; reading them asks for no frame), and, with AFTER (a monotonic time in ns before an
    input was sent), has swapped one since then: what the input asked for is drawn, an
    opening palette's motion too."""
    since, end = time.monotonic_ns(), time.monotonic() + timeout
    while True:
        swaps = s.frames.swaps()
        if (after is None or any(swap > after for swap in swaps)) and \
                time.monotonic_ns() - max([since] + swaps) >= span * 1e9:
            return
        check(time.monotonic() < end, f"the window kept drawing (or drew nothing) for {timeout} s after {what}")
        time.sleep(0.05)


def open_palette(s, x, y):
    xdotool("key", "ctrl+k")
    wait_for(palette_shown(x, y), "the palette")
    quiet(s, "the palette opened")


def case_palette(s):
    proc, x, y = start(s)
    open_palette(s, x, y)
    shot = screenshot(s, "open.png")
    top = column(shot, x + 720, y + 86, y + 110)
    first = next(i for i, c in enumerate(top) if c != CANVAS) + 86
    check(abs(first - PALETTE_TOP) <= 1, f"the palette's top edge is {first} points below the window's top")

    xdotool("type", "--delay", "60", "qqxzj")
    wait_for(lambda: pixel(screenshot(s, "typed.png"), x + 720, y + PALETTE_TOP + 140) == CANVAS,
             "the rows to go for a query without match")
    sent = time.monotonic_ns()
    xdotool("key", "Return")
    quiet(s, "Return", after=sent)
    kept = screenshot(s, "no-match.png")
    check(pixel(kept, x + 720, y + PALETTE_TOP + 2) != CANVAS, "Return without a match leaves the palette open")
    check(pixel(kept, x + 720, y + PALETTE_TOP + 140) == CANVAS, "a palette without rows is short")

    xdotool("key", "Escape")
    wait_for(lambda: not palette_shown(x, y)(), "the palette to close")
    open_palette(s, x, y)
    again = screenshot(s, "again.png")
    # The search icon and the start of the query: the same text as before Escape (the
    # caret after it may blink).
    check(same_pixels(kept, again, f"40x24+{x + 440 + 10}+{y + PALETTE_TOP + 10}"), "the query shows again")
    stop(proc)


def case_theme(s):
    # The control channel tells when the typed query has filtered the rows: Return takes the
    # first row, which is another one while the rows still lag behind the keys.
    proc, x, y, c = start(s, control=True)
    open_palette(s, x, y)
    xdotool("type", "--delay", "60", "dark gray")

    def filtered(_):
        shown = c.request("ui.inspect", {"limit": 2000})["widgets"]
        return any(w["role"] == "TextInput" and w.get("value") == "dark gray" for w in shown)

    c.wait_until(filtered, timeout=30)
    row = c.placed(lambda: next((w for w in c.request("ui.inspect", {"limit": 2000})["widgets"]
                                 if w.get("label") == "Dark gray" and w["role"] == "Button" and w.get("rect")), None))
    check(row is not None, "no Dark gray row in the palette")
    xdotool("key", "Return")
    c.wait_until(lambda st: st["theme"] == "Dark" and not st["palette_open"], timeout=30)
    wait_for(lambda: pixel(screenshot(s, "dark.png"), x + 720, y + 10) == DARK_TITLE_BAR, "the dark tab strip")
    # The canvas is dark now: where the palette stood, the dark canvas shows.
    check(pixel(screenshot(s, "closed.png"), x + 720, y + PALETTE_TOP + 2) == DARK_CANVAS, "the palette is gone")
    stop(proc)
    record = json.loads(s.storage().get("zantorel", "{}"))
    check(record.get("theme") == "Dark", f"stored theme {record.get('theme')!r}")
    return 0


CHROME_CASES = {"palette": case_palette, "theme": case_theme}


def main():
    case = sys.argv[1]
    return run_case(case, CHROME_CASES[case], sys.argv[2])


if __name__ == "__main__":
    sys.exit(main())
