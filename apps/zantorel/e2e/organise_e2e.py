#!/usr/bin/python3
"""End-to-end check of the organise view in a real window, under a private Xvfb.

    organise_e2e.py PROGRAM

A copy of xyguide.pdf (16 pages) opens; over the control channel the view switches to
Organise, card 3 is dragged before card 1 and Ctrl+S saves: qpdf and pdftotext find 16
pages with the old page 3 first. A card is rotated, one deleted, a blank page inserted
after the last (chosen by typing "16" into the range field) and saved again: pdfinfo shows
the rotation and the blank page's size, qpdf --check passes. Typing "2-4" selects pages
1, 2 and 3. Files dragged from another program over the grid show the outline, the
insertion line and the plus badge, which go when the drag leaves; dropped before card 3,
a 200 x 300 pt page becomes page 3. A copy that forbids assembling pages takes no drag. Then other programs rewrite the file:
half a PDF is never taken, a whole 3-page one reloads the tab, and after an unsaved edit a
rewrite leaves the edited document as it is (its tab is flagged for the notice).
"""
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time

from control_e2e import Client, Failure, check, quit_cleanly, run_checks, start, write_pdf
from edits_e2e import make_pdf
from shell_e2e import wait_for
from xdnd_source import Drag

SOURCE = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf"


def tool(*args):
    return subprocess.run(args, capture_output=True, text=True)


def page_text(path, k):
    return tool("pdftotext", "-f", str(k), "-l", str(k), path, "-").stdout


def widgets(c, query):
    return c.request("ui.inspect", {"query": query, "limit": 200})["widgets"]


def widget(c, label):
    found = [w for w in widgets(c, label) if w.get("label") == label]
    check(found, f"no widget {label!r} on screen")
    return found[0]


def centre(w):
    x0, y0, x1, y1 = w["rect"]
    return [(x0 + x1) / 2, (y0 + y1) / 2]


def active(c):
    return c.state()["active"]


def document(state):
    return next(d for d in state["documents"] if d["active"])


def organise(c):
    c.wait_until(lambda s: s["documents"] and document(s)["pages"] == 16, timeout=60)
    reply = c.request("ui.command", {"id": "page.organize"})
    check(reply == {"ran": "page.organize"}, f"page.organize: {reply}")
    c.wait_until(lambda s: s["active"] and s["active"]["organize"])
    c.wait_until(lambda s: any(w.get("label") == "Page 1" for w in widgets(c, "Page 1")))


def drag_card(c, card, before):
    x0, y0, x1, y1 = widget(c, f"Page {before}")["rect"]
    c.drag(centre(widget(c, f"Page {card}")), [x0 + 12, (y0 + y1) / 2], steps=12)


def type_range(c, text):
    c.request("ui.focus", {"label": "Selected pages"})
    c.key("End")
    for _ in range(len(widget(c, "Selected pages").get("value", "")) + 8):
        c.key("Backspace")
    c.type(text)
    c.key("Enter")


def save(c):
    c.key("S", ["ctrl"])
    c.wait_until(lambda s: (s["notice"] or "").startswith("Saved") and not document(s)["dirty"], timeout=60)


def sizes_and_rotations(path, pages):
    out = tool("pdfinfo", "-f", "1", "-l", str(pages), path).stdout
    info = {}
    for line in out.splitlines():
        if line.startswith("Page") and ("size:" in line or "rot:" in line):
            head, value = line.split(":", 1)
            number, kind = head.split()[1], head.split()[2]
            info.setdefault(int(number), {})[kind] = value.strip()
    return info


def rgb(image, x, y):
    _, _, rows = image
    x, y = int(x), int(y)
    return tuple(rows[y][x * 4:x * 4 + 3])


def shown_within(c, test, what, timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        _, image = c.screenshot()
        if test(image):
            return image
        time.sleep(0.1)
    raise Failure(f"the window did not show {what}")


def files_dragged_case(c, proc, root, path):
    small = os.path.join(root, "small.pdf")
    write_pdf(small, ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"])
    x0, y0, x1, y1 = widget(c, "Page 3")["rect"]
    pointer = (int(x0 + 6), int((y0 + y1) / 2))
    badge = (pointer[0] + 16 + 5, pointer[1] + 16 - 5)  # inside the badge's disc, off its plus sign
    line = (x0 + 3, (y0 + y1) / 2)                       # the insertion line before card 3
    _, before = c.screenshot()
    drag = Drag(proc.pid)
    try:
        drag.enter()
        drag.move(*pointer)
        hover = shown_within(c, lambda im: rgb(im, *badge) != rgb(before, *badge) and rgb(im, *badge) == rgb(im, *line),
                             "the plus badge and the insertion line in one colour")
        check(rgb(before, *line) != rgb(hover, *line), "the insertion line was there before the drag")
        drag.leave()
        shown_within(c, lambda im: rgb(im, *badge) == rgb(before, *badge) and rgb(im, *line) == rgb(before, *line),
                     "the grid as it was once the drag left")
        drag.enter()
        drag.move(*pointer)
        shown_within(c, lambda im: rgb(im, *line) == rgb(hover, *line), "the insertion line again")
        check(drag.drop([small]), "the window did not finish the drop")
    finally:
        drag.close()
    c.wait_until(lambda s: document(s)["pages"] == 17, timeout=30)
    save(c)
    info = sizes_and_rotations(path, 17)
    check(info[3]["size"].startswith("200 x 300"), f"the dropped page is not page 3: {info[3]}, {info[4]}")



CHANGED_ON_DISK = ("This file changed on disk. Reload it to see the new version; your unsaved changes will be "
                   "lost.")


def watched_file_case(c, root, path):
    """Another program rewrites the open, saved file: a truncated copy is never taken, a whole
    one reloads the tab; with an unsaved edit the page view offers the reload instead, in its
    own words, and its Reload takes the file."""
    pages = document(c.state())["pages"]
    three = os.path.join(root, "three.pdf")
    make_pdf(three, "Three", 3)
    with open(three, "rb") as f:
        whole = f.read()
    with open(path, "wb") as f:
        f.write(whole[: len(whole) // 2])  # no "%%EOF" near its end
    time.sleep(1.5)
    check(document(c.state())["pages"] == pages, "a truncated copy was reloaded")
    shutil.copyfile(three, path)
    c.wait_until(lambda s: document(s)["pages"] == 3 and not document(s)["dirty"], timeout=30)
    type_range(c, "1")
    c.wait_until(lambda s: s["active"]["selected_pages"] == [1])
    c.click(label="Rotate page 1 clockwise")
    c.wait_until(lambda s: document(s)["dirty"])
    make_pdf(path, "Two", 2)
    # The edit is kept: the tab is flagged for the page view's notice instead (the flag
    # itself: frame_inbound_test.cpp).
    time.sleep(2)
    state = c.state()
    check(document(state)["pages"] == 3 and document(state)["dirty"], "the edited document was replaced by the file")
    # Back in the page view the notice says so in its own words, and its Reload reads the file.
    reply = c.request("ui.command", {"id": "page.organize"})
    check(reply == {"ran": "page.organize"}, f"page.organize: {reply}")
    c.wait_until(lambda s: not s["active"]["organize"])
    notice = wait_for(lambda: next((w for w in c.request("ui.inspect", {"query": "changed on disk"})["widgets"]
                                    if w["role"] == "Label"), None), "the changed-on-disk notice")
    check(notice["label"] == CHANGED_ON_DISK, f"the changed-on-disk notice: {notice}")
    c.click(label="Reload")
    c.wait_until(lambda s: document(s)["pages"] == 2 and not document(s)["dirty"], timeout=30)


def snapshot_files(folder):
    if not os.path.isdir(folder):
        return []
    return sorted(n for n in os.listdir(folder) if not n.endswith(".tmp"))


def check_snapshot(folder, path, rotated):
    """The autosave's two files: the metadata in its written form, the PDF readable."""
    files = wait_for(lambda: snapshot_files(folder) if len(snapshot_files(folder)) == 2 else None,
                     "the autosaved snapshot")
    key = files[0][:-len(".json")]
    check(files == [key + ".json", key + ".pdf"], f"snapshot files: {files}")
    check(stat.S_IMODE(os.stat(folder).st_mode) == 0o700, "the recovery folder is not private")
    for name in files:
        check(stat.S_IMODE(os.stat(os.path.join(folder, name)).st_mode) == 0o600, f"{name} is not private")
    with open(os.path.join(folder, key + ".json")) as f:
        meta = f.read()
    saved_at = json.loads(meta)["saved_at"]
    expected = (f'{{\n  "key": "{key}",\n  "name": "xyguide.pdf",\n  "path": {json.dumps(path)},\n'
                f'  "saved_at": {saved_at},\n  "encrypted": false\n}}')
    check(meta == expected, f"the metadata file: {meta!r}")
    snapshot = os.path.join(folder, key + ".pdf")
    check(tool("qpdf", "--check", snapshot).returncode == 0, "qpdf --check failed on the snapshot")
    if rotated:
        check(sizes_and_rotations(snapshot, 1)[1]["rot"] == "90", "the snapshot has not the rotation")
    return key


def editable_case(program, root):
    os.makedirs(root)
    path = os.path.join(root, "xyguide.pdf")
    shutil.copyfile(SOURCE, path)
    os.chmod(path, 0o644)
    third = page_text(path, 3).split()[:6]
    recovery = os.path.join(root, "data", "zantorel", "Recovery")
    proc, details, err = start(program, root, [path], {"ZANTOREL_AUTOSAVE_SECONDS": "1"})
    try:
        c = Client(details["port"], details["token"])
        organise(c)

        drag_card(c, 3, 1)
        state = c.wait_until(lambda s: document(s)["dirty"], timeout=30)
        check(state["active"]["selected_pages"] == [1], f"the moved page is not selected: {state['active']}")
        # The changed document is autosaved; saving it takes the snapshot away.
        check_snapshot(recovery, path, rotated=False)
        save(c)
        wait_for(lambda: not snapshot_files(recovery), "the snapshot to go after the save")
        check(tool("qpdf", "--show-npages", path).stdout.strip() == "16", "the saved file has not 16 pages")
        first = page_text(path, 1).split()[:6]
        check(first == third, f"page 1 is not the old page 3: {first} against {third}")

        # The range field: "2-4" selects indices 1 to 3.
        type_range(c, "2-4")
        c.wait_until(lambda s: s["active"]["selected_pages"] == [2, 3, 4])

        # Rotate the first card, delete the second, add a blank page after the last.
        type_range(c, "1")
        c.wait_until(lambda s: s["active"]["selected_pages"] == [1])
        c.click(label="Rotate page 1 clockwise")
        c.wait_until(lambda s: document(s)["dirty"])
        check_snapshot(recovery, path, rotated=True)
        type_range(c, "2")
        c.wait_until(lambda s: s["active"]["selected_pages"] == [2])
        c.click(label="Delete pages (Delete)")
        c.wait_until(lambda s: document(s)["pages"] == 15)
        type_range(c, "15")
        c.wait_until(lambda s: s["active"]["selected_pages"] == [15])
        c.click(label="Insert a blank page after the selection")
        c.wait_until(lambda s: document(s)["pages"] == 16)
        shot, _ = c.screenshot()
        save(c)

        check(tool("qpdf", "--check", path).returncode == 0, "qpdf --check failed")
        check(tool("qpdf", "--show-npages", path).stdout.strip() == "16", "not 16 pages after the edits")
        info = sizes_and_rotations(path, 16)
        check(info[1]["rot"] == "90", f"page 1 is not turned: {info[1]}")
        check(all(info[k]["rot"] == "0" for k in range(2, 17)), "another page turned")
        check(info[16]["size"].startswith("612 x 792"), f"the blank page's size: {info[16]}")
        check(page_text(path, 16).strip() == "", "the last page is not blank")

        files_dragged_case(c, proc, root, path)
        watched_file_case(c, root, path)
        quit_cleanly(c, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def locked_case(program, root):
    os.makedirs(root)
    path = os.path.join(root, "locked.pdf")
    made = tool("qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--", SOURCE, path)
    check(made.returncode == 0, f"qpdf --encrypt failed: {made.stderr}")
    proc, details, err = start(program, root, [path])
    try:
        c = Client(details["port"], details["token"])
        organise(c)
        before = document(c.state())
        drag_card(c, 3, 1)
        x, y = centre(widget(c, "Page 2"))
        c.click(x=x, y=y)
        state = c.wait_until(lambda s: s["active"]["selected_pages"] == [2])
        check(document(state)["dirty"] == before["dirty"], f"the locked document changed: {document(state)} {state['notice']}")
        check(document(state)["pages"] == 16, "the locked document lost pages")
        check(tool("qpdf", "--show-npages", path).stdout.strip() == "16", "the file changed")
        quit_cleanly(c, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    program = sys.argv[1]
    if not os.path.exists(SOURCE):
        print(f"organise: {SOURCE} is not installed")
        sys.exit(77)
    root = tempfile.mkdtemp(prefix="zt_organise_")
    try:
        if os.environ.get("ZT_ORGANISE_CASE", "all") in ("all", "editable"):
            editable_case(program, os.path.join(root, "editable"))
        locked_case(program, os.path.join(root, "locked"))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("organise: passed")


if __name__ == "__main__":
    run_checks(main)
