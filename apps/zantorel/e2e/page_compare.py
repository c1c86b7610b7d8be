"""Screenshots of the page view compared with the pages other renderers draw."""
import os
import re
import subprocess

from shell_e2e import check


def run(args):
    done = subprocess.run(args, capture_output=True, text=True)
    check(done.returncode == 0, f"{' '.join(args)} failed: {done.stderr[-1000:]}")
    return done.stdout


def visible_region(rect, viewport, inset=24):
    """The part of a drawn page inside the page view, kept clear of its edges and the floating scroll bars."""
    x0 = max(rect[0], viewport[0]) + inset
    y0 = max(rect[1], viewport[1]) + inset
    x1 = min(rect[2], viewport[2]) - inset
    y1 = min(rect[3], viewport[3]) - inset
    check(x1 - x0 > 100 and y1 - y0 > 100, f"too little of the page is shown: {rect} in {viewport}")
    return int(round(x0)), int(round(y0)), int(x1 - x0), int(y1 - y0)


def crop(png, region, out):
    x, y, w, h = region
    run(["convert", png, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-alpha", "off", out])
    return out


def differing_share(shot, reference, region, offset, folder, shifts=(-1, 0, 1)):
    """The least share of pixels differing between the screenshot's region and the same
    place of the reference image (drawn with the page's origin at `offset` of the
    screenshot), over shifts of up to one pixel for the rounding of the page origin."""
    x, y, w, h = region
    mine = crop(shot, region, os.path.join(folder, "mine.png"))
    best = 1.0
    for dx in shifts:
        for dy in shifts:
            rx, ry = x - offset[0] + dx, y - offset[1] + dy
            if rx < 0 or ry < 0:
                continue
            theirs = crop(reference, (rx, ry, w, h), os.path.join(folder, "theirs.png"))
            done = subprocess.run(["compare", "-metric", "AE", "-fuzz", "2%", mine, theirs, "null:"],
                                  capture_output=True, text=True)
            count = re.match(r"\s*([0-9.e+]+)", done.stderr)
            check(count is not None, f"compare failed: {done.stderr}")
            best = min(best, float(count.group(1)) / (w * h))
    return best


class WindowShots:
    """Screenshots and the size of an X window (`window`), kept in `folder`."""

    def __init__(self, window, folder):
        self.window = window
        self.folder = folder
        self.shots = 0

    def screenshot(self):
        self.shots += 1
        path = os.path.join(self.folder, f"shot{self.shots}.png")
        run(["import", "-window", self.window, path])
        return path

    def size(self):
        text = run(["xdotool", "getwindowgeometry", self.window])
        w, h = re.search(r"Geometry: (\d+)x(\d+)", text).groups()
        return int(w), int(h)
