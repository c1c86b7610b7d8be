#!/usr/bin/python3
"""End-to-end check of the Combine Files view, run under a private Xvfb.

    combine_e2e.py PROGRAM

"page.combine" brings the empty view to the front; three files dragged from an X
drag-and-drop source land in the list in drop order; each Ctrl+Z takes the last add
back. Dropped again, the grid shows a card per file whose picture turns Ready (sides
multiples of 16, at most 768 pixels) in cells of 184 × 262 points, the list view shows
their rows, and Combine opens "Combined.pdf", saved through the scripted file dialog and
read by qpdf --check and pdfinfo. A password-protected file shows "Wrong password" for a
wrong password and unlocks with the right one. Frames keep coming, none over 50 ms of the interface
thread, while a 1,300-page manual is checked on its job (the program's own frame
statistics).

    combine_e2e.py PROGRAM [SHOTS]   (SHOTS: a folder that keeps the screenshots)
"""
import base64
import json
import re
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
    check(all(t in ("None", "Pending") or ready_sides(t) for t in combine(state)["thumbnails"]),
          f"thumbnails: {combine(state)['thumbnails']}")
    for left in (["a.pdf", "b.pdf"], ["a.pdf"], []):
        c.key("Z", ["ctrl"])
        state = c.wait_until(lambda s: combine(s)["files"] == left)
    print("combine: three dropped files listed in order, each Ctrl+Z took one back")


def widgets_labelled(c, label):
    return [w for w in c.request("ui.inspect", {"limit": 2000, "query": label})["widgets"] if w.get("label") == label]


def save_shot(c, shots, name):
    shot, decoded = c.screenshot()
    if shots:
        with open(os.path.join(shots, name), "wb") as f:
            f.write(base64.b64decode(shot["png_base64"]))
    return decoded


def tool(*args):
    return subprocess.run(list(args), capture_output=True, text=True)


def ready_sides(text):
    found = re.fullmatch(r"Ready \{ page: (\d+), width: (\d+), height: (\d+) \}", text)
    return (int(found.group(2)), int(found.group(3))) if found else None


def view_case(c, proc, root, shots, combined):
    inputs = [os.path.join(root, name) for name in ("a.pdf", "b.pdf", "c.pdf")]
    drop(proc, inputs)
    state = c.wait_until(lambda s: len(combine(s)["files"]) == 3, timeout=60)
    check(combine(state)["view"] == "grid", f"the view: {combine(state)['view']}")
    state = c.wait_until(lambda s: all(ready_sides(t) for t in combine(s)["thumbnails"]), timeout=60)
    for text in combine(state)["thumbnails"]:
        width, height = ready_sides(text)
        check(width % 16 == 0 and height % 16 == 0 and max(width, height) <= 768, f"a picture of {text}")
    # The cards: one per file, their interactive areas 8 points inside cells of 184 × 262.
    cards = [widgets_labelled(c, name) for name in ("a.pdf", "b.pdf", "c.pdf")]
    check(all(len(found) == 1 for found in cards), f"the cards: {cards}")
    rects = [found[0]["rect"] for found in cards]
    for left, top, right, bottom in rects:
        check(abs((right - left) - 176) < 1 and abs((bottom - top) - 254) < 1, f"a card of {left, top, right, bottom}")
    check(abs((rects[1][0] - rects[0][0]) - 184) < 1, f"the cells are not 184 points apart: {rects}")
    time.sleep(0.3)
    width, height, rows = save_shot(c, shots, "combine-grid.png")
    # The first card's page picture holds ink (the manual's text), not a blank sheet.
    left, top, right, bottom = (int(v) for v in rects[0])
    dark = sum(1 for y in range(top + 40, bottom - 60) for x in range(left + 20, right - 20)
               if max(rows[y][x * 4:x * 4 + 3]) < 200)
    check(dark > 50, f"the first card shows no page picture ({dark} dark pixels)")
    # The size steps of the keyboard: cells 131.2, then 316 points apart, and back to 1.0.
    for keys, zoom, cell in ((["Minus", "Minus"], 0.6, 131.2), (["0"], 1.0, 184),
                             (["Equals", "Equals", "Plus", "Equals"], 2.0, 316), (["0"], 1.0, 184)):
        for key in keys:
            before = combine(c.state())["zoom"]
            c.key(key, ["ctrl"])
            c.wait_until(lambda s: combine(s)["zoom"] != before or combine(s)["zoom"] == zoom)
        c.wait_until(lambda s: abs(combine(s)["zoom"] - zoom) < 1e-6)
        time.sleep(0.3)
        placed = [widgets_labelled(c, name)[0]["rect"] for name in ("a.pdf", "b.pdf")]
        check(abs((placed[1][0] - placed[0][0]) - cell) < 1, f"at {zoom} the cells are not {cell} apart: {placed}")
        save_shot(c, shots, f"combine-grid-{zoom}.png")
    c.click(label="List view")
    state = c.wait_until(lambda s: combine(s)["view"] == "list")
    for count in ("5 of 5", "3 of 3", "1 of 1"):
        check(len(widgets_labelled(c, count)) == 1, f"the list shows no row with {count} pages")
    save_shot(c, shots, "combine-list.png")
    c.click(label="Grid view")
    c.wait_until(lambda s: combine(s)["view"] == "grid")
    c.click(label="Combine")
    state = c.wait_until(lambda s: any(d["name"] == "Combined.pdf" for d in s["documents"]), timeout=60)
    check(combine(state)["files"] == [] and not combine(state)["showing"], f"the view stayed: {combine(state)}")
    c.request("ui.command", {"id": "file.save_as"})
    deadline = time.monotonic() + 60
    while not os.path.exists(combined) and time.monotonic() < deadline:
        time.sleep(0.1)
    check(os.path.exists(combined), "Combined.pdf was not saved")
    time.sleep(0.5)
    checked = tool("qpdf", "--check", combined)
    check(checked.returncode == 0, f"qpdf --check: {checked.stdout}{checked.stderr}")
    info = tool("pdfinfo", combined)
    pages = re.search(r"^Pages:\s+(\d+)", info.stdout, re.M)
    check(info.returncode == 0 and pages and int(pages.group(1)) == 9, f"pdfinfo: {info.stdout}{info.stderr}")
    text = [tool("pdftotext", "-f", str(p), "-l", str(p), combined, "-").stdout for p in (1, 6, 9)]
    want = [tool("pdftotext", "-f", str(p), "-l", str(p), MANUAL, "-").stdout for p in (1, 6, 9)]
    check(text == want, "the combined pages are not the manual's 1, 6 and 9 in order")
    print("combine: three cards drawn, the list shown, Combined.pdf saved: qpdf --check clean, 9 pages in order")
    c.request("ui.command", {"id": "file.close"})


def unlock_case(c, proc, root, shots):
    locked = os.path.join(root, "locked.pdf")
    qpdf("--encrypt", "u", "o", "256", "--", os.path.join(root, "a.pdf"), locked)
    drop(proc, [locked, os.path.join(root, "b.pdf")])
    state = c.wait_until(lambda s: combine(s)["files"] == ["locked.pdf", "b.pdf"], timeout=60)
    check(combine(state)["thumbnails"][0] == "None", f"a locked file's picture: {combine(state)['thumbnails']}")
    c.click(label="locked.pdf")
    c.wait_until(lambda s: combine(s)["selected"] == [0])
    c.click(label="Unlock\u2026")
    c.wait_until(lambda s: widgets_labelled(c, "Unlock locked.pdf"))
    c.type("wrong")
    c.click(label="Unlock")
    c.wait_until(lambda s: widgets_labelled(c, "Wrong password"), timeout=30)
    save_shot(c, shots, "combine-unlock.png")
    c.key("A", ["ctrl"])
    c.type("u")
    c.click(label="Unlock")
    state = c.wait_until(lambda s: not widgets_labelled(c, "Unlock locked.pdf") and
                         (ready_sides(combine(s)["thumbnails"][0]) is not None), timeout=60)
    print("combine: a wrong password said so, the right one unlocked the row and its picture came")
    c.key("A", ["ctrl"])
    c.wait_until(lambda s: combine(s)["selected"] == [0, 1])
    c.key("Delete")
    c.wait_until(lambda s: combine(s)["files"] == [])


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
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_combine_")
    proc = None
    try:
        stats = os.path.join(root, "frames.jsonl")
        combined = os.path.join(root, "Combined.pdf")
        script = os.path.join(root, "dialogs.jsonl")
        with open(script, "w") as f:
            f.write(json.dumps({"paths": [combined]}) + "\n")
        proc, details, err = start(program, root, extra_env={"ZANTOREL_FRAME_STATS": stats,
                                                             "ZANTOREL_FILE_DIALOG": "script:" + script})
        os.environ["ZANTOREL_FRAME_STATS"] = stats
        c = Client(details["port"], details["token"])
        dropped_files_case(c, proc, root)
        view_case(c, proc, root, shots, combined)
        c.request("ui.command", {"id": "page.combine"})
        unlock_case(c, proc, root, shots)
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
