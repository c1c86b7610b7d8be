#!/usr/bin/python3
"""Frames of the real window while the page view finds text and takes a snapshot, under Xvfb.

    canvas_frames_bench.py PROGRAM PDF

PROGRAM runs with ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's CPU
time up to the swap, the frame's wall time, the monotonic time after the swap) and is
driven over the control channel.

- Find: PDF opens at page 1 and 200 pages are scrolled with PageDown, once with the find
  bar open on "the" and once without a query, each in a program start of its own, in the
  same run (twice each, alternating). Printed: frame CPU p50/p99/longest of the scrolls
  and the ratio of the p99 with the query to the p99 without; aim <= 1.2.
- Snapshot: at 400 % the snapshot tool is dragged over a region of 2000 x 2000 pixels of
  page 1; from the release (the reply to the drag, which comes after the frame that took
  the release) until the window shows "The selected area has been copied ..." against
  pdftoppm drawing the same region of the page at the same resolution into a PNG file
  (best of three each); aim <= 1.5. The longest frame from the release to the toast too;
  aim <= 50 ms.
"""
import os
import re
import shutil
import subprocess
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

PAGES_SCROLLED = 200
QUERY = "the"
SNAPSHOT_PX = 2000
SNAPSHOT_ZOOM = 400
RUNS = 3
FIND_AIM = 1.2
SNAPSHOT_AIM = 1.5
FRAME_AIM_MS = 50.0
COPIED = "The selected area has been copied"


def monotonic_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


class Window:
    """One program start on a copy-free path, with its own home and frame statistics."""

    def __init__(self, program, pdf, label):
        self.root = tempfile.mkdtemp(prefix="zt_canvas_frames_")
        self.stats = os.path.join(self.root, f"{label}.jsonl")
        self.proc, details, _ = control_e2e.start(program, self.root, [pdf],
                                                  extra_env={"ZANTOREL_FRAME_STATS": self.stats})
        self.c = control_e2e.Client(details["port"], details["token"])
        self.c.wait_until(lambda s: s["active"] is not None and s["active"]["pages_on_screen"], timeout=120)

    def active(self):
        return self.c.state()["active"]

    def frames_between(self, start_ns, end_ns):
        return [f for f in frames(self.stats) if start_ns <= f["swap_monotonic_ns"] <= end_ns]

    def close(self):
        end_program(self.proc, self.c)
        shutil.rmtree(self.root, ignore_errors=True)


def cpu_figures(seen):
    cpu = [f["cpu_ns"] / 1e6 for f in seen]
    wall = [f["wall_ns"] / 1e6 for f in seen]
    return {"frames": len(seen), "p50": percentile(cpu, 50), "p99": percentile(cpu, 99), "longest": max(cpu),
            "wall_p99": percentile(wall, 99), "wall_longest": max(wall)}


def scroll_run(program, pdf, query):
    w = Window(program, pdf, "find" if query else "plain")
    try:
        if query:
            # The find goes to its first hit once it has searched: the scroll starts from page 1 after that.
            w.c.request("ui.set", {"key": "find", "value": query})
            w.c.wait_until(lambda s: find_counter_shown(w.c), timeout=120)
        w.c.request("ui.set", {"key": "page", "value": "1"})
        w.c.wait_until(lambda s: s["active"]["page"] == 1, timeout=60)
        time.sleep(2)
        first = w.active()["page"]
        start = monotonic_ns()
        deadline = time.monotonic() + 300
        while w.active()["page"] < first + PAGES_SCROLLED and time.monotonic() < deadline:
            w.c.key("PageDown")
            time.sleep(0.03)
        time.sleep(0.5)
        end = monotonic_ns()
        last = w.active()
        if last["page"] < first + PAGES_SCROLLED:
            raise NotMeasured(f"canvas frames: find: the view reached page {last['page']} of "
                              f"{first + PAGES_SCROLLED} within 300 s")
        seen = w.frames_between(start, end)
        if not seen:
            raise NotMeasured("canvas frames: find: no frames recorded during the scroll")
        figures = cpu_figures(seen)
        figures["pages"] = (first, last["page"])
        figures["find_open"] = last["find_open"]
        return figures
    finally:
        w.close()


def find_counter_shown(c):
    """Whether the find bar shows its hit counter ("N of M"), as it does once the search ran."""
    return any(re.fullmatch(r"\d+ of \d+\+?", w.get("label") or "")
               for w in c.request("ui.inspect", {"limit": 800})["widgets"])


def print_scroll(label, f):
    print(f"canvas frames: find: {label}: pages {f['pages'][0]}..{f['pages'][1]}, {f['frames']} frames, frame CPU ms "
          f"p50 {f['p50']:.2f}, p99 {f['p99']:.2f}, longest {f['longest']:.2f}; wall p99 {f['wall_p99']:.1f}, "
          f"longest {f['wall_longest']:.1f}")


def find_bench(program, pdf):
    plain, found = [], []
    for _ in range(2):
        plain.append(scroll_run(program, pdf, None))
        found.append(scroll_run(program, pdf, QUERY))
    for i, (p, q) in enumerate(zip(plain, found), start=1):
        print_scroll(f"run {i} without a query", p)
        print_scroll(f"run {i} with \"{QUERY}\" (find bar open: {q['find_open']})", q)
        print(f"canvas frames: find: run {i}: p99 ratio with/without {q['p99'] / p['p99']:.2f} (aim <= {FIND_AIM})")
    best_plain = min(p["p99"] for p in plain)
    best_found = min(q["p99"] for q in found)
    ratio = best_found / best_plain
    print(f"canvas frames: find: best p99 with \"{QUERY}\" {best_found:.2f} ms, without {best_plain:.2f} ms, ratio "
          f"{ratio:.2f} (aim <= {FIND_AIM}{'' if ratio <= FIND_AIM else ', OVER'})")


def page_rect(active, page):
    for entry in active["pages_on_screen"]:
        if entry["page"] == page:
            return entry["rect"]
    return None


def page_width(pdf):
    """Page 1's width in points (pdfinfo)."""
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "1", pdf], capture_output=True, text=True).stdout
    m = re.search(r"Page +1 size: +([0-9.]+) x", info)
    return float(m.group(1)) if m else 612.0


def snapshot_region(w, ppp, width):
    """The drag's two corners in window points and the region of the page in pixels at
    the snapshot's scale (x, y, width, height), with the scale in pixels per point."""
    active = w.active()
    rect = page_rect(active, 1)
    if rect is None:
        raise RuntimeError("page 1 is not on screen")
    viewport = active["viewport"]
    scale = ppp * SNAPSHOT_ZOOM / 100  # the snapshot's pixels per page point
    zoom_points = (rect[2] - rect[0]) / width  # window points per page point
    side = SNAPSHOT_PX / scale * zoom_points
    x0 = max(rect[0], viewport[0]) + 10
    y0 = max(rect[1], viewport[1]) + 10
    x1, y1 = x0 + side, y0 + side
    if x1 > min(rect[2], viewport[2]) or y1 > min(rect[3], viewport[3]):
        raise RuntimeError(f"a region of {side:.0f} points does not fit page 1 on screen ({rect}, view {viewport})")
    px = (x0 - rect[0]) / zoom_points * scale
    py = (y0 - rect[1]) / zoom_points * scale
    return (x0, y0), (x1, y1), (int(px), int(py), SNAPSHOT_PX, SNAPSHOT_PX), scale


def snapshot_once(w, start, end):
    w.c.request("ui.drag", {"from": list(start), "to": list(end), "steps": 4})
    released = monotonic_ns()
    deadline = time.monotonic() + 60
    notice = None
    while time.monotonic() < deadline:
        notice = w.c.state()["notice"] or ""
        if notice.startswith(COPIED) or notice.startswith("Couldn't take the snapshot"):
            break
        time.sleep(0.005)
    shown = monotonic_ns()
    time.sleep(0.2)
    seen = w.frames_between(released, shown + 20_000_000)
    # The toast goes before the next drag.
    w.c.wait_until(lambda s: s["notice"] is None, timeout=30)
    return (shown - released) / 1e9, notice, seen


def peer_once(pdf, region, scale, out):
    x, y, width, height = region
    t0 = time.perf_counter()
    subprocess.run(["pdftoppm", "-f", "1", "-l", "1", "-r", f"{72 * scale:.4f}", "-x", str(x), "-y", str(y),
                    "-W", str(width), "-H", str(height), "-png", "-singlefile", pdf, out], check=True)
    return time.perf_counter() - t0


def snapshot_bench(program, pdf):
    w = Window(program, pdf, "snapshot")
    try:
        state = w.c.state()
        ppp = float(state["window"]["pixels_per_point"])
        # Room for a region of SNAPSHOT_PX pixels at the page view's scale (which shows 100 % at
        # 96 per inch, a third more than the snapshot's pixels), the chrome and the side panels.
        side = SNAPSHOT_PX / ppp * 4 / 3
        w.c.request("ui.resize", {"width": side + 900, "height": side + 400})
        time.sleep(1)
        w.c.request("ui.set", {"key": "zoom", "value": str(SNAPSHOT_ZOOM)})
        w.c.request("ui.set", {"key": "page", "value": "1"})
        # The page's place once the zoom and the page have been taken and the layout stands still.
        w.c.steady_page(lambda s: s["active"]["zoom_percent"] == SNAPSHOT_ZOOM and
                        any(d["page"] == 1 for d in s["active"]["pages_on_screen"]))
        start, end, region, scale = snapshot_region(w, ppp, page_width(pdf))
        # The frames of the same window with the pointer moving and no snapshot, for comparison.
        t0 = monotonic_ns()
        for i in range(40):
            w.c.request("ui.move", {"x": start[0] + (end[0] - start[0]) * (i % 10) / 10, "y": start[1]})
        plain = w.frames_between(t0, monotonic_ns())
        w.c.request("ui.set", {"key": "quick", "value": "snapshot"})
        time.sleep(0.5)
        ours, longest, notices, frames_seen = [], [], set(), 0
        peer = []
        tmp = tempfile.mkdtemp(prefix="zt_snapshot_peer_")
        try:
            for _ in range(RUNS):
                seconds, notice, seen = snapshot_once(w, start, end)
                if not notice.startswith(COPIED):
                    raise NotMeasured(f"canvas frames: snapshot: the window said {notice!r}, not that the area "
                                      "was copied")
                if not seen:
                    raise NotMeasured("canvas frames: snapshot: no frames recorded from the release to the toast")
                ours.append(seconds)
                notices.add(notice)
                frames_seen += len(seen)
                longest.append((max(f["wall_ns"] / 1e6 for f in seen), max(f["cpu_ns"] / 1e6 for f in seen)))
                peer.append(peer_once(pdf, region, scale, os.path.join(tmp, "peer")))
            size = subprocess.run(["identify", "-format", "%w x %h", os.path.join(tmp, "peer.png")],
                                  capture_output=True, text=True).stdout.strip()
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
        pixels = [re.search(r"\((\d+) \u00d7 (\d+) pixels\)", n) for n in notices]
        o, p = min(ours), min(peer)
        wall = max(x[0] for x in longest)
        cpu = max(x[1] for x in longest)
        print(f"canvas frames: snapshot: toast {sorted(notices)}; pdftoppm drew {size} at {72 * scale:.1f} dpi")
        if any(not m or (int(m.group(1)), int(m.group(2))) != (SNAPSHOT_PX, SNAPSHOT_PX) for m in pixels):
            raise NotMeasured(f"canvas frames: snapshot: the copied area is not {SNAPSHOT_PX} x {SNAPSHOT_PX} pixels")
        if size != f"{SNAPSHOT_PX} x {SNAPSHOT_PX}":
            raise NotMeasured(f"canvas frames: snapshot: pdftoppm drew {size!r}, not the region of "
                              f"{SNAPSHOT_PX} x {SNAPSHOT_PX} pixels")
        print(f"canvas frames: snapshot of {SNAPSHOT_PX} x {SNAPSHOT_PX} px at {SNAPSHOT_ZOOM} %: release to toast "
              f"{o:.3f} s, pdftoppm of the region {p:.3f} s, ratio {o / p:.2f} (aim <= {SNAPSHOT_AIM}"
              f"{'' if o / p <= SNAPSHOT_AIM else ', OVER'}), best of {RUNS}; longest frame meanwhile wall "
              f"{wall:.1f} ms (aim <= {FRAME_AIM_MS:.0f}{'' if wall <= FRAME_AIM_MS else ', OVER'}), "
              f"interface CPU {cpu:.1f} ms over {frames_seen} frames")
        if plain:
            f = cpu_figures(plain)
            print(f"canvas frames: snapshot: the same window without a snapshot (pointer moving): {f['frames']} frames, "
                  f"wall p99 {f['wall_p99']:.1f}, longest {f['wall_longest']:.1f} ms; interface CPU p99 {f['p99']:.1f} ms")
    finally:
        w.close()


def main():
    program, pdf = sys.argv[1], sys.argv[2]
    what = sys.argv[3] if len(sys.argv) > 3 else "all"
    if what in ("all", "find"):
        find_bench(program, pdf)
    if what in ("all", "snapshot"):
        snapshot_bench(program, pdf)


if __name__ == "__main__":
    run_bench(main)
