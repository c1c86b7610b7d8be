#!/usr/bin/python3
"""End-to-end check of the Combine Files view, run under a private Xvfb.

    combine_e2e.py PROGRAM

"page.combine" brings the empty view to the front; three files dragged from an X
drag-and-drop source land in the list in drop order; each Ctrl+Z takes the last add
back. Frames keep coming, none over 50 ms of the interface thread, while a 1,300-page
manual is checked on its job (the program's own frame statistics).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from control_e2e import Client, Failure, check, run_checks, start
from fields_e2e import frames_between
from xdnd_source import Drag

MANUAL = "/usr/share/doc/texlive-doc/latex/microtype/microtype-code.pdf"
BIG_MANUAL = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"


def combine(state):
    return state["combine"]


def qpdf(*args):
    result = subprocess.run(["qpdf", *args], capture_output=True, text=True)
    check(result.returncode == 0, f"qpdf {' '.join(args)}: {result.stderr}")


def drop(proc, paths):
    drag = Drag(proc.pid)
    try:
        drag.enter()
        drag.move(700, 500)
        check(drag.drop(paths), "the window did not finish the drop")
    finally:
        drag.close()


def dropped_files_case(c, proc, root):
    inputs = []
    for name, pages in (("a.pdf", "1-5"), ("b.pdf", "6-8"), ("c.pdf", "9")):
        path = os.path.join(root, name)
        qpdf("--empty", "--pages", MANUAL, pages, "--", path)
        inputs.append(path)
    c.request("ui.command", {"id": "page.combine"})
    state = c.wait_until(lambda s: combine(s)["showing"])
    check(combine(state)["files"] == [], f"the view did not start empty: {combine(state)}")
    drop(proc, inputs)
    state = c.wait_until(lambda s: len(combine(s)["files"]) == 3, timeout=60)
    check(combine(state)["files"] == ["a.pdf", "b.pdf", "c.pdf"], f"the list: {combine(state)['files']}")
    check(combine(state)["showing"] is True, "the view is not in front after the drop")
    check(combine(state)["thumbnails"] == ["None"] * 3, f"thumbnails: {combine(state)['thumbnails']}")
    for left in (["a.pdf", "b.pdf"], ["a.pdf"], []):
        c.key("Z", ["ctrl"])
        state = c.wait_until(lambda s: combine(s)["files"] == left)
    print("combine: three dropped files listed in order, each Ctrl+Z took one back")


def big_manual_case(c, proc, root):
    big = os.path.join(root, "pgfmanual.pdf")
    shutil.copyfile(BIG_MANUAL, big)
    start_ns = time.monotonic_ns()
    drop(proc, [big])
    labels = set()
    while True:
        state = c.state()
        if combine(state)["files"] == ["pgfmanual.pdf"]:
            break
        progress = state.get("progress")
        if progress:
            labels.add(progress["label"])
        check(time.monotonic_ns() - start_ns < 240e9, "the manual was not listed")
        time.sleep(0.05)
    end_ns = time.monotonic_ns()
    drawn = frames_between(start_ns, end_ns)
    check(len(drawn) >= 10, f"only {len(drawn)} frames were drawn while the manual was checked")
    longest = max(frame["cpu_ns"] for frame in drawn) / 1e6
    print(f"combine: {len(drawn)} frames in {(end_ns - start_ns) / 1e9:.1f} s while the manual was checked, "
          f"the longest {longest:.1f} ms of the interface thread; notices {sorted(labels)}")
    check(longest <= 50, f"a frame took {longest:.1f} ms of the interface thread while the manual was checked")


def main():
    program = sys.argv[1]
    for needed in (MANUAL, BIG_MANUAL):
        check(os.path.exists(needed), f"{needed} is not installed (texlive-doc)")
    root = tempfile.mkdtemp(prefix="zt_combine_")
    proc = None
    try:
        stats = os.path.join(root, "frames.jsonl")
        proc, details, err = start(program, root, extra_env={"ZANTOREL_FRAME_STATS": stats})
        os.environ["ZANTOREL_FRAME_STATS"] = stats
        c = Client(details["port"], details["token"])
        dropped_files_case(c, proc, root)
        big_manual_case(c, proc, root)
        c.request("ui.quit")
        proc.wait(timeout=60)
        check(proc.returncode == 0, f"the program ended with {proc.returncode}: {open(err).read()[-2000:]}")
        proc = None
    finally:
        if proc and proc.poll() is None:
            proc.kill()
        shutil.rmtree(root, ignore_errors=True)
    print("combine: passed")


if __name__ == "__main__":
    run_checks(main)
