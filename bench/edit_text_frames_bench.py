#!/usr/bin/python3
"""Frames of the real window while 200 characters are typed into a paragraph on the canvas, under Xvfb.

    edit_text_frames_bench.py PROGRAM ZTEDIT

The densest paragraph (the most characters) of pgfmanual's pages 20 to 39, as ztedit
lists them, in the whole manual (1,321 pages, a copy of it). PROGRAM runs with
ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's CPU time up to the
swap, the frame's wall time) and is driven over the control channel: the paragraph's
page shown, "edit.edit_text", a click into the paragraph, then 200 characters typed one
request each, then Ctrl+Return commits the paragraph. Printed: the time from the click
until the paragraph's text field shows and until the page picture without the paragraph
lies under it (its widget node "Page without the edited paragraph"), the frames from the
first character until the field holds all 200 (and half a second after), frame CPU
p50/p99 and the longest frame against the aim of a p99 under 16.7 ms, and the longest
wall time; then the frames from Ctrl+Return until the document holds the edit (and half
a second after), with the longest frame's CPU and wall time against the aim of 50 ms for
any frame while typing and committing.
"""
import json
import os
import shutil
import subprocess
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

MANUAL = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
PAGES = range(20, 40)
TYPED = 200
AIM_MS = 16.7
LONGEST_AIM_MS = 50
BACKGROUND = "Page without the edited paragraph"


def densest_paragraph(ztedit):
    best = None
    for page in PAGES:
        out = subprocess.run([ztedit, "paragraphs", MANUAL, str(page), "--json"], capture_output=True, text=True)
        if out.returncode != 0:
            continue
        for p in json.loads(out.stdout):
            if p.get("editable") and not p.get("invisible") and (best is None or len(p["text"]) > len(best[1]["text"])):
                best = (page, p)
    control_e2e.check(best is not None, "ztedit found no editable paragraph")
    return best


def text_fields(c):
    return [w for w in c.request("ui.inspect", {"limit": 2000})["widgets"] if w.get("role") == "TextInput"]


def background_shown(c):
    return any(w.get("label") == BACKGROUND for w in c.request("ui.inspect", {"query": BACKGROUND})["widgets"])


def wait_for(test, timeout):
    """Asks as fast as the control channel answers (each answer waits for a frame)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if test():
            return time.monotonic_ns()
    raise control_e2e.Failure("it did not come")


def main():
    program, ztedit = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    control_e2e.check(os.path.exists(MANUAL), f"{MANUAL} missing")
    page, para = densest_paragraph(ztedit)
    root = tempfile.mkdtemp(prefix="zt_edit_text_frames_")
    proc = c = None
    try:
        pdf = os.path.join(root, "pgfmanual.pdf")
        shutil.copyfile(MANUAL, pdf)
        stats = os.path.join(root, "frames.jsonl")
        proc, details, _ = control_e2e.start(program, root, [pdf], extra_env={"ZANTOREL_FRAME_STATS": stats})
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: s["active"] is not None and s["active"]["pages_on_screen"], timeout=120)
        c.request("ui.set", {"key": "page", "value": str(page)})
        c.wait_until(lambda s: s["active"]["page"] == page, timeout=60)
        c.request("ui.command", {"id": "view.fit_one_page"})
        c.request("ui.command", {"id": "edit.edit_text"})
        # The page's place once the layout stands still with the page fit, the tool's panel
        # open and its hint gone.
        state = c.steady_page(lambda s: s["active"]["fit"] == "Page" and s["active"]["page"] == page
                              and any(d["page"] == page for d in s["active"]["pages_on_screen"])
                              and s["quick_tool"] == "edit-text" and (s["left_panel"] or "").startswith("Tool")
                              and s["notice"] is None, timeout=120)
        drawn = {d["page"]: d["rect"] for d in state["active"]["pages_on_screen"]}
        x0, y0, x1, y1 = drawn[page]
        box = para["box"]
        bx0, by0, bx1, by1 = (box[k] for k in ("x0", "y0", "x1", "y1")) if isinstance(box, dict) else box
        width, height = 612.0, 792.0
        info = subprocess.run(["pdfinfo", "-f", str(page), "-l", str(page), pdf], capture_output=True, text=True).stdout
        for line in info.splitlines():
            if line.startswith("Page size:") or line.startswith(f"Page {page:4d} size:"):
                width, height = (float(v) for v in line.split(":")[1].split()[0:3:2])
        scale = (x1 - x0) / width
        inside = {"x": x0 + (bx0 + min(20.0, (bx1 - bx0) / 3)) * scale, "y": y0 + (height - (by0 + by1) / 2) * scale}
        before = len(text_fields(c))
        clicked = time.monotonic_ns()
        c.click(**inside)
        field_shown = wait_for(lambda: len(text_fields(c)) > before, timeout=60)
        background = wait_for(lambda: background_shown(c), timeout=60)
        start = time.monotonic_ns()
        for n in range(TYPED):
            c.type("abcdefghij"[n % 10])
        c.wait_until(lambda s: any("abcdefghij" * (TYPED // 10 - 1) in (w.get("value") or "") for w in text_fields(c)),
                     timeout=120)
        typed = time.monotonic_ns()
        time.sleep(0.5)
        end = time.monotonic_ns()
        committing = time.monotonic_ns()
        c.key("Enter", ["ctrl"])
        c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=120)
        committed = time.monotonic_ns()
        time.sleep(0.5)
        after_commit = time.monotonic_ns()
        seen = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
        control_e2e.check(seen, "no frame was drawn while typing")
        f = figures(seen)
        commit_frames = [f for f in frames(stats) if committing <= f["swap_monotonic_ns"] <= after_commit]
        control_e2e.check(commit_frames, "no frame was drawn while committing")
        g = figures(commit_frames)
        print(f"edit text frames: page {page}, paragraph {para['paragraph']} of {len(para['text'])} characters: "
              f"click to text field {(field_shown - clicked) / 1e6:.0f} ms, to background picture "
              f"{(background - clicked) / 1e6:.0f} ms; {TYPED} characters typed in "
              f"{(typed - start) / 1e9:.2f} s: {f['frames']} frames, interface thread CPU p50 {f['p50']:.2f} ms, "
              f"p99 {f['p99']:.2f} ms, longest {f['longest']:.2f} ms (aim p99 < {AIM_MS} ms); longest wall "
              f"{f['wall_longest']:.1f} ms; committed in {(committed - committing) / 1e6:.0f} ms: {g['frames']} "
              f"frames, longest {g['longest']:.2f} ms CPU, {g['wall_longest']:.1f} ms wall; longest frame while "
              f"typing and committing {max(f['longest'], g['longest']):.2f} ms CPU (aim {LONGEST_AIM_MS} ms); load "
              f"average {os.getloadavg()[0]:.1f}")
    finally:
        if proc is not None:
            end_program(proc, c)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
