#!/usr/bin/python3
"""End-to-end check of the Combine Files view, run under a private Xvfb.

    combine_e2e.py PROGRAM

"page.combine" brings the empty view to the front; three files dragged from an X
drag-and-drop source land in the list in drop order; each Ctrl+Z takes the last add
back. Dropped again, the grid shows a card per file whose picture turns Ready (sides
multiples of 16, at most 768 pixels) in cells of 184 × 262 points, each picture close to
pdftoppm's rendering of its page (ImageMagick's RMSE), the list view shows their rows; a
row's handle, a column heading and its edge, a page card and a file card are dragged with
the pointer, and Combine opens "Combined.pdf", saved through the scripted file dialog and
read by qpdf --check, pdfinfo and pdftotext. A password-protected file shows "Wrong
password" for a wrong password and unlocks with the right one; nine unreadable files give
a notice of eight names and "and 1 more". Frames keep coming, none over 50 ms of the
interface thread, while a 1,300-page manual is checked on its job (the program's own frame
statistics). After quit, the settings (read with jq) hold the moved column order.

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

from control_e2e import Client, Failure, check, poll, run_checks, start
from fields_e2e import frames_kept_coming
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


def press(c, label):
    """Clicks the widget labelled `label` once a frame has drawn it enabled: what the state
    reports comes from the end of a frame, the widgets it changes from the next one."""
    c.wait_until(lambda s: any(w["clickable"] and w["enabled"] for w in widgets_labelled(c, label)))
    c.click(label=label)


def focused_input(c):
    """Whether a text field has the keyboard: text typed before then is lost."""
    return any(w.get("focused") for w in c.request("ui.inspect", {"limit": 3000, "role": "TextInput"})["widgets"])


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


def centre(rect):
    return [(rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2]


def shot_file(c, path):
    shot, _ = c.screenshot()
    with open(path, "wb") as f:
        f.write(base64.b64decode(shot["png_base64"]))


# The A4 pages of the manual fitted into a card's 132 x 172 picture box at size 1.0.
A4 = (595.276, 841.89)
FIT = min(132 / A4[0], 172 / A4[1])
PICTURE = (A4[0] * FIT, A4[1] * FIT)
# Two rasterisers and two ways of making the picture small (the window samples a 128 x 176
# texture, ImageMagick resizes pdftoppm's 544 x 768 pixels) leave an RMSE of about 0.03 on
# these text pages, while another page of the same manual gives 0.07 or more: 0.05 tells a
# card showing its own page from one showing another.
PICTURE_RMSE = 0.05


def rmse(a, b):
    result = tool("compare", "-metric", "RMSE", a, b, "null:")
    found = re.search(r"\(([0-9.eE+-]+)\)", result.stderr)
    check(found is not None, f"compare {a} {b}: {result.stderr}")
    return float(found.group(1))


def placed_rects(c, labels, timeout=60):
    """The rects of the widgets labelled LABELS (the first of each) once two looks in a row give
    the same ones: the cards move over the frames after a change of the grid (an expand, an
    undo, a size step), and a rect read once can be the one from before."""
    looks = []

    def look():
        rects = {}
        for label in labels:
            shown = [w["rect"] for w in widgets_labelled(c, label) if "rect" in w]
            rects[label] = shown[0] if shown else None
        return rects

    def settled(_):
        looks.append(look())
        return len(looks) >= 2 and all(looks[-1].values()) and looks[-1] == looks[-2]

    c.wait_until(settled, timeout)
    return [looks[-1][label] for label in labels]


def pictures_case(c, root, cards):
    """Each card's picture, cut from a screenshot, against pdftoppm -scale-to 768 of its page,
    and the first card's picture holding ink (the manual's text), not a blank sheet. "Ready" in
    the state comes before a frame has drawn the picture's texture, so screenshots are taken
    until the pictures are there."""
    shot = os.path.join(root, "cards.png")
    width, height = (round(v) for v in PICTURE)
    references = {}
    for page in (1, 6, 9):
        big = os.path.join(root, f"page-{page}")
        made = tool("pdftoppm", "-png", "-scale-to", "768", "-f", str(page), "-l", str(page), "-singlefile", MANUAL, big)
        check(made.returncode == 0, f"pdftoppm: {made.stderr}")
        references[page] = os.path.join(root, f"page-{page}-small.png")
        resized = tool("/usr/bin/convert", big + ".png", "-resize", f"{width}x{height}!", references[page])
        check(resized.returncode == 0, f"convert: {resized.stderr}")

    def look():
        shot_reply, (_, _, rows) = c.screenshot()
        with open(shot, "wb") as f:
            f.write(base64.b64decode(shot_reply["png_base64"]))
        left, top, right, bottom = (int(v) for v in cards[0])
        dark = sum(1 for y in range(top + 40, bottom - 60) for x in range(left + 20, right - 20)
                   if max(rows[y][x * 4:x * 4 + 3]) < 200)
        return {"dark pixels of the first card": dark, "RMSE": card_rmses(root, shot, cards, references)}

    def good(seen):
        return seen["dark pixels of the first card"] > 50 and all(
            against[page] <= PICTURE_RMSE and all(against[page] < v for other, v in against.items() if other != page)
            for page, against in seen["RMSE"].items())

    seen = poll(look, good, "the cards' pictures of their own pages (RMSE at most "
                f"{PICTURE_RMSE} and below the other pages') with ink in the first", timeout=30, pause=0.3)
    figures = [f"{name} {seen['RMSE'][page][page]:.3f}" for name, page in (("a.pdf", 1), ("b.pdf", 6), ("c.pdf", 9))]
    print(f"combine: each card's picture is its page against pdftoppm -scale-to 768 (RMSE {', '.join(figures)}); "
          f"the first card shows {seen['dark pixels of the first card']} dark pixels")


def card_rmses(root, shot, cards, references):
    """By page, each card's picture cut from the screenshot SHOT against the pages' references."""
    width, height = (round(v) for v in PICTURE)
    found = {}
    for (name, page), (left, top, right, _) in zip((("a.pdf", 1), ("b.pdf", 6), ("c.pdf", 9)), cards):
        # The picture sits 32 points below the cell's top (4 above the card's area), centred
        # 3 points left of the cell's middle, at the bottom of its box.
        x0 = (left + right) / 2 - PICTURE[0] / 2 - 3
        y0 = top - 4 + 32 + (172 - PICTURE[1])
        picture = os.path.join(root, f"card-{name}.png")
        cut = tool("/usr/bin/convert", shot, "-crop", f"{width}x{height}+{round(x0)}+{round(y0)}", "+repage",
                   "-alpha", "off", picture)
        check(cut.returncode == 0, f"convert: {cut.stderr}")
        found[page] = {other: round(rmse(picture, references[other]), 4) for other in references}
    return found


def grips(c):
    found = [w["rect"] for w in c.request("ui.inspect", {"limit": 3000, "query": "Drag to reorder"})["widgets"]
             if w.get("label") == "Drag to reorder"]
    return sorted(found, key=lambda r: r[1])


def pages_texts(c):
    fields = [w for w in c.request("ui.inspect", {"limit": 3000, "role": "TextInput"})["widgets"]
              if w.get("description") == "All pages"]
    return [w.get("value", "") for w in sorted(fields, key=lambda w: w["rect"][1])]


HEADINGS = ("File name", "Pages", "Size", "Modified", "Warnings")


def headings(c):
    return {w["label"]: w["rect"] for w in c.request("ui.inspect", {"limit": 3000, "role": "Button"})["widgets"]
            if w.get("label") in HEADINGS}


def list_drags_case(c):
    """Row 3's handle dragged onto row 1, and the columns resized, reset and moved."""
    held = grips(c)
    check(len(held) == 3, f"the rows' handles: {held}")
    c.drag(centre(held[2]), centre(held[0]), steps=12)
    c.wait_until(lambda s: combine(s)["files"] == ["c.pdf", "a.pdf", "b.pdf"])
    before = headings(c)
    name, pages = before["File name"], before["Pages"]
    edge = (name[2] + pages[0]) / 2
    c.drag([edge, (name[1] + name[3]) / 2], [edge + 40, (name[1] + name[3]) / 2], steps=8)
    c.wait_until(lambda s: headings(c)["File name"][2] - headings(c)["File name"][0] > name[2] - name[0] + 30)
    size = before["Size"]
    c.click(x=centre(size)[0], y=centre(size)[1], button="secondary")
    c.wait_until(lambda s: widgets_labelled(c, "Reset columns"))
    press(c, "Reset columns")
    c.wait_until(lambda s: abs((headings(c)["File name"][2] - headings(c)["File name"][0]) - (name[2] - name[0])) < 1)
    # The Size heading let go over the right half of the File name heading goes after it.
    now = headings(c)
    target = now["File name"]
    c.drag(centre(now["Size"]), [target[0] + (target[2] - target[0]) * 0.75, centre(target)[1]], steps=12)

    def moved(_):
        placed = headings(c)
        return placed["File name"][0] < placed["Size"][0] < placed["Pages"][0]
    c.wait_until(moved)
    print("combine: row 3's handle dragged onto row 1 put it first; a column resized, reset and moved")


def cards_drag_case(c):
    """Page 2 of a.pdf dropped between b.pdf's pages; undone; c.pdf's card dragged to the end."""
    press(c, "Expand all")
    c.wait_until(lambda s: {"a.pdf", "b.pdf"} <= set(combine(s)["expanded"]))
    page, target = placed_rects(c, ["Page 2 \u00b7 a.pdf", "Page 1 \u00b7 b.pdf"])
    c.drag(centre(page), [target[2] - 20, centre(target)[1]], steps=12)
    c.wait_until(lambda s: combine(s)["files"] == ["c.pdf", "a.pdf", "b.pdf", "a.pdf", "b.pdf"])
    press(c, "List view")
    c.wait_until(lambda s: combine(s)["view"] == "list")
    c.wait_until(lambda s: pages_texts(c) == ["", "1, 3-5", "1", "2", "2-3"])
    press(c, "Grid view")
    c.wait_until(lambda s: combine(s)["view"] == "grid")
    c.key("Z", ["ctrl"])
    c.wait_until(lambda s: combine(s)["files"] == ["c.pdf", "a.pdf", "b.pdf"])

    def last_of_b():
        shown = [w["rect"] for w in c.request("ui.inspect", {"limit": 3000, "query": "b.pdf"})["widgets"]
                 if w.get("label") in ("b.pdf", "Page 3 \u00b7 b.pdf") and "rect" in w]
        return {"rect": max(shown, key=lambda r: (r[1], r[0]))} if shown else None

    card, = placed_rects(c, ["c.pdf"])
    last = c.placed(last_of_b)["rect"]
    c.drag(centre(card), [last[2] - 10, centre(last)[1]], steps=12)
    c.wait_until(lambda s: combine(s)["files"] == ["a.pdf", "b.pdf", "c.pdf"])
    print("combine: page 2 of a.pdf dropped between b.pdf's pages gave 1, 3-5 / 1 / 2 / 2-3, Ctrl+Z took it back, "
          "and c.pdf's card dragged to the end")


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
    pictures_case(c, root, rects)
    save_shot(c, shots, "combine-grid.png")
    # The size steps of the keyboard: cells 131.2, then 316 points apart, and back to 1.0.
    for keys, zoom, cell in ((["Minus", "Minus"], 0.6, 131.2), (["0"], 1.0, 184),
                             (["Equals", "Equals", "Plus", "Equals"], 2.0, 316), (["0"], 1.0, 184)):
        for key in keys:
            before = combine(c.state())["zoom"]
            c.key(key, ["ctrl"])
            c.wait_until(lambda s: combine(s)["zoom"] != before or combine(s)["zoom"] == zoom)
        c.wait_until(lambda s: abs(combine(s)["zoom"] - zoom) < 1e-6)
        placed = placed_rects(c, ["a.pdf", "b.pdf"])
        check(abs((placed[1][0] - placed[0][0]) - cell) < 1, f"at {zoom} the cells are not {cell} apart: {placed}")
        save_shot(c, shots, f"combine-grid-{zoom}.png")
    press(c, "List view")
    state = c.wait_until(lambda s: combine(s)["view"] == "list")
    # The state tells of the list view at the end of a frame; its rows are drawn in a later one.
    counts = ("5 of 5", "3 of 3", "1 of 1")
    try:
        c.wait_until(lambda s: all(len(widgets_labelled(c, count)) == 1 for count in counts))
    except Failure:
        pass
    for count in counts:
        check(len(widgets_labelled(c, count)) == 1, f"the list shows no row with {count} pages")
    save_shot(c, shots, "combine-list.png")
    list_drags_case(c)
    press(c, "Grid view")
    c.wait_until(lambda s: combine(s)["view"] == "grid")
    cards_drag_case(c)
    press(c, "Combine")
    state = c.wait_until(lambda s: any(d["name"] == "Combined.pdf" for d in s["documents"]), timeout=60)
    check(combine(state)["files"] == [] and not combine(state)["showing"], f"the view stayed: {combine(state)}")
    c.request("ui.command", {"id": "file.save_as"})
    # The file is whole once the save's notice is shown, not when its name first appears.
    c.wait_until(lambda s: (s["notice"] or "").startswith("Saved ") and not any(
        d["dirty"] for d in s["documents"] if d["name"] == "Combined.pdf"), timeout=60)
    check(os.path.exists(combined), "Combined.pdf was not saved")
    checked = tool("qpdf", "--check", combined)
    check(checked.returncode == 0, f"qpdf --check: {checked.stdout}{checked.stderr}")
    info = tool("pdfinfo", combined)
    pages = re.search(r"^Pages:\s+(\d+)", info.stdout, re.M)
    check(info.returncode == 0 and pages and int(pages.group(1)) == 9, f"pdfinfo: {info.stdout}{info.stderr}")
    text = [tool("pdftotext", "-f", str(p), "-l", str(p), combined, "-").stdout for p in range(1, 10)]
    want = [tool("pdftotext", "-f", str(p), "-l", str(p), MANUAL, "-").stdout for p in range(1, 10)]
    check(text == want, "the combined pages are not the manual's 1 to 9 in order")
    print("combine: three cards drawn, the list shown, Combined.pdf saved: qpdf --check clean, 9 pages in order")
    c.request("ui.command", {"id": "file.close"})


def unlock_case(c, proc, root, shots):
    locked = os.path.join(root, "locked.pdf")
    qpdf("--encrypt", "u", "o", "256", "--", os.path.join(root, "a.pdf"), locked)
    drop(proc, [locked, os.path.join(root, "b.pdf")])
    state = c.wait_until(lambda s: combine(s)["files"] == ["locked.pdf", "b.pdf"], timeout=60)
    check(combine(state)["thumbnails"][0] == "None", f"a locked file's picture: {combine(state)['thumbnails']}")
    press(c, "locked.pdf")
    c.wait_until(lambda s: combine(s)["selected"] == [0])
    press(c, "Unlock\u2026")
    c.wait_until(lambda s: widgets_labelled(c, "Unlock locked.pdf") and focused_input(c))
    c.type("wrong")
    press(c, "Unlock")
    c.wait_until(lambda s: widgets_labelled(c, "Wrong password"), timeout=30)
    save_shot(c, shots, "combine-unlock.png")
    c.key("A", ["ctrl"])
    c.type("u")
    press(c, "Unlock")
    state = c.wait_until(lambda s: not widgets_labelled(c, "Unlock locked.pdf") and
                         (ready_sides(combine(s)["thumbnails"][0]) is not None), timeout=60)
    print("combine: a wrong password said so, the right one unlocked the row and its picture came")
    c.key("A", ["ctrl"])
    c.wait_until(lambda s: combine(s)["selected"] == [0, 1])
    c.key("Delete")
    c.wait_until(lambda s: combine(s)["files"] == [])


def unreadable_case(c, proc, root, shots):
    """Nine files that can't be read among two that can: the notice names eight and "and 1 more"."""
    broken = []
    for i in range(1, 10):
        path = os.path.join(root, f"broken-{i}.pdf")
        with open(path, "wb") as f:
            f.write(b"%PDF-1.7\nnot a document\n")
        broken.append(path)
    readable = [os.path.join(root, name) for name in ("a.pdf", "b.pdf")]
    drop(proc, readable + broken)
    c.wait_until(lambda s: len(combine(s)["files"]) == 11, timeout=60)
    press(c, "Combine")
    c.wait_until(lambda s: widgets_labelled(c, "and 1 more"))
    listed = sorted((w for w in c.request("ui.inspect", {"limit": 3000, "query": "\u2022 "})["widgets"]
                     if w.get("label", "").startswith("\u2022 ")), key=lambda w: w.get("rect", [0, 0])[1])
    names = [w["label"] for w in listed]
    check(names == [f"\u2022 broken-{i}.pdf" for i in range(1, 9)], f"the notice lists {names}")
    save_shot(c, shots, "combine-skip.png")
    press(c, "Cancel")
    c.wait_until(lambda s: not widgets_labelled(c, "and 1 more"))
    check(not any(d["name"] == "Combined.pdf" for d in c.state()["documents"]), "Cancel combined the files")
    c.key("A", ["ctrl"])
    c.wait_until(lambda s: len(combine(s)["selected"]) == 11)
    c.key("Delete")
    c.wait_until(lambda s: combine(s)["files"] == [])
    print("combine: nine unreadable files: the notice named eight and \"and 1 more\", Cancel kept the list")


def stored_columns(root):
    """combine_columns of the settings the program wrote when it ended, read with jq."""
    stored = os.path.join(root, "config", "zantorel", "app.json")
    record = tool("jq", "-r", ".zantorel", stored)
    check(record.returncode == 0, f"jq: {record.stderr}")
    columns = subprocess.run(["jq", "-c", ".combine_columns"], input=record.stdout, capture_output=True, text=True)
    check(columns.returncode == 0, f"jq: {columns.stderr}")
    return json.loads(columns.stdout)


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
    print(f"combine: notices while the manual was checked: {sorted(labels)}")
    frames_kept_coming(start_ns, end_ns, "the manual was checked")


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
        unreadable_case(c, proc, root, shots)
        big_manual_case(c, proc, root)
        c.request("ui.quit")
        proc.wait(timeout=180)
        check(proc.returncode == 0, f"the program ended with {proc.returncode}: {open(err).read()[-2000:]}")
        proc = None
        columns = stored_columns(root)
        check(columns == {"order": ["name", "size", "pages", "modified", "warnings"], "widths": None},
              f"combine_columns after quit: {columns}")
        print("combine: after quit the settings hold the moved column order and no widths since the reset")
    finally:
        if proc and proc.poll() is None:
            proc.kill()
        shutil.rmtree(root, ignore_errors=True)
    print("combine: passed")


if __name__ == "__main__":
    run_checks(main)
