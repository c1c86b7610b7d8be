#!/usr/bin/python3
"""End-to-end check of the Inspector's side panels in a real window, under a private Xvfb.

One program start. pgfmanual.pdf: the Bookmarks search takes "intro", a click on
"Introduction" goes to the page `mutool show outline` gives it; renamed through the row's
menu and saved, `qpdf --json --json-key=outlines` has the new title. A 5-page file: the
Pages panel drags page 3 below page 5, then the page now third below the last, so that
`pdftotext` reads pages 1, 2, 5, 3, 4 after a save. microtype.pdf: a click on a layer row
changes the page's pixels and a second click brings them back. d2tpstexamples.pdf: the
attachment saved through the scripted save dialog equals `pdfdetach -save 1`. A file whose
password guards only its embedded file: the attachment asks for it, Cancel and a wrong one
save nothing, the right one saves what OpenSSL decrypts of pdfdetach's stored data.

    panels_e2e.py PROGRAM [CASE...]   (all cases when none is named)
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from control_e2e import Client, Failure, check, quit_cleanly, run_checks, start
from edits_e2e import make_pdf

sys.dont_write_bytecode = True  # the source folder stays clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "ztoptimize"))
import wild_files  # noqa: E402
import wild_files_check  # noqa: E402

PGF = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
MICROTYPE = "/usr/share/doc/texlive-doc/latex/microtype/microtype.pdf"
ATTACHED = "/usr/share/doc/texlive-doc/latex/dot2texi/examples/d2tpstexamples.pdf"


def tool(*args):
    return subprocess.run(args, capture_output=True, text=True)


def widgets(c, query=None):
    params = {"limit": 400}
    if query:
        params["query"] = query
    return c.request("ui.inspect", params)["widgets"]


def find(c, label):
    return [w for w in widgets(c, label) if w.get("label") == label]


def widget(c, label, timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = find(c, label)
        if found:
            return found[0]
        time.sleep(0.2)
    raise Failure(f"no widget {label!r} on screen")


def centre(w):
    x0, y0, x1, y1 = w["rect"]
    return [(x0 + x1) / 2, (y0 + y1) / 2]


def active(s):
    return next(d for d in s["documents"] if d["active"])


def open_document(c, path, pages):
    c.request("ui.open", {"path": path})
    name = os.path.basename(path)
    c.wait_until(lambda s: s["documents"] and active(s)["name"] == name and active(s)["pages"] == pages, timeout=90)


def open_copy(c, root, source, pages, rail_label, panel, shown_label):
    """A copy of `source` opened in its own tab, with the side panel shown."""
    path = os.path.join(root, os.path.basename(source))
    shutil.copy(source, path)
    open_document(c, path, pages)
    show_panel(c, rail_label, panel, shown_label)
    return path


def show_panel(c, rail_label, panel, shown_label):
    if c.state()["right_panel"] != panel:
        # The rail's buttons of a tab just opened come with a later frame.
        c.press(rail_label)
    c.wait_until(lambda s: s["right_panel"] == panel)
    widget(c, shown_label)


def save(c):
    c.key("S", ["ctrl"])
    c.wait_until(lambda s: (s["notice"] or "").startswith("Saved") and not active(s)["dirty"], timeout=90)


def bookmarks_case(c, root):
    print("panels: bookmarks")
    path = open_copy(c, root, PGF, 1321, "Bookmarks", "Bookmarks", "Bookmark options")
    widget(c, "Introduction")
    check(find(c, "Tutorial: Euclid's Amber Version of the Elements"), "the tutorials are listed before filtering")
    # The search field, named as its label; the text is typed once it has the keyboard.
    field = c.placed(lambda: next((w for w in widgets(c, "Search") if w["role"] == "TextInput"), None))
    c.click(x=centre(field)[0], y=centre(field)[1])
    c.wait_until(lambda s: any(w.get("focused") for w in widgets(c, "Search") if w["role"] == "TextInput"), timeout=20)
    c.type("intro")
    c.wait_until(lambda s: not find(c, "Tutorial: Euclid's Amber Version of the Elements"), timeout=20)
    check(find(c, "Introduction"), "the match is shown")
    outline = tool("mutool", "show", path, "outline").stdout
    page = int(re.search(r'"Introduction"\t#page=(\d+)', outline).group(1))
    first = min(find(c, "Introduction"), key=lambda w: w["rect"][1])
    c.click(x=centre(first)[0], y=centre(first)[1])
    c.wait_until(lambda s: s["active"]["page"] == page, timeout=20)

    at = centre(min(find(c, "Introduction"), key=lambda w: w["rect"][1]))
    c.request("ui.click", {"x": at[0], "y": at[1], "button": "right"})
    c.press("Rename")
    # The title editor has the keyboard once the frame after the menu's has drawn it.
    c.placed(lambda: next((w for w in widgets(c, "Rename") if w["role"] == "TextInput"
                           and w.get("value") == "Introduction"), None))
    c.drawn()
    c.key("End")
    c.type(" renamed")
    c.key("Enter")
    c.wait_until(lambda s: active(s)["dirty"], timeout=30)
    widget(c, "Introduction renamed")
    save(c)
    outlines = json.loads(tool("qpdf", "--json", "--json-key=outlines", path).stdout)["outlines"]
    titles = [o["title"] for o in outlines]
    check("Introduction renamed" in titles, f"the saved outline: {titles[:5]}")


def pages_case(c, root):
    print("panels: pages")
    path = os.path.join(root, "five.pdf")
    make_pdf(path, "Five", 5)
    open_document(c, path, 5)
    show_panel(c, "Page thumbnails", "Pages", "Page 5")

    def drag_below_last(label):
        x0, y0, x1, y1 = widget(c, "Page 5")["rect"]
        c.drag(centre(widget(c, label)), [(x0 + x1) / 2, y0 + (y1 - y0) * 0.8], steps=12)

    # Each move goes in on an edit job: a save between the two drags lets the document's
    # changed mark tell when the second one is in, before the save that is read back.
    drag_below_last("Page 3")
    c.wait_until(lambda s: active(s)["dirty"], timeout=30)
    save(c)
    drag_below_last("Page 3")
    c.wait_until(lambda s: active(s)["dirty"], timeout=30)
    save(c)
    order = [tool("pdftotext", "-f", str(k), "-l", str(k), path, "-").stdout.strip() for k in range(1, 6)]
    check(order == [f"Five page {k}" for k in (1, 2, 5, 3, 4)], f"page order after the drags: {order}")
    check(tool("qpdf", "--check", path).returncode == 0, "qpdf --check")


def page_pixels(c):
    shot, (width, height, rows) = c.screenshot()
    page = c.state()["active"]["pages_on_screen"][0]["rect"]
    x0, y0, x1, y1 = [int(v) for v in page]
    return bytes(b"".join(rows[y][x0 * 4:x1 * 4] for y in range(max(y0, 0), min(y1, height))))


def pixels_until(c, test, timeout=30):
    end = time.monotonic() + timeout
    pixels = page_pixels(c)
    while time.monotonic() < end and not test(pixels):
        time.sleep(0.5)
        pixels = page_pixels(c)
    return pixels


def settled_pixels(c, timeout=30):
    """The page once nothing over it changes for two seconds (the floating zoom bar fades after a while)."""
    end = time.monotonic() + timeout
    last, same = page_pixels(c), 0
    while time.monotonic() < end and same < 4:
        time.sleep(0.5)
        now = page_pixels(c)
        same = same + 1 if now == last else 0
        last = now
    return last


def layers_case(c, root):
    print("panels: layers")
    open_copy(c, root, MICROTYPE, 37, "Layers", "Layers", "canvas")
    time.sleep(3)
    before = settled_pixels(c)
    # The first layer, "canvas", is drawn on the first page.
    row = centre(widget(c, "canvas"))
    c.click(x=row[0], y=row[1])
    changed = pixels_until(c, lambda p: p != before)
    check(changed != before, "the layer click left the page as it was")
    c.click(x=row[0], y=row[1])
    check(pixels_until(c, lambda p: p == before) == before, "the second click did not bring the page back")


def attachments_case(c, root, target):
    print("panels: attachments")
    pages = int(re.search(r"Pages:\s+(\d+)", tool("pdfinfo", ATTACHED).stdout).group(1))
    path = open_copy(c, root, ATTACHED, pages, "Attachments", "Attachments", "test.joboptions")
    c.press("Save attachment\u2026")
    # The file is whole once the window says it is saved.
    c.wait_until(lambda s: s["notice"] == f"Saved {target}", timeout=60)
    check(os.path.exists(target), "the attachment was not saved")
    expected = os.path.join(root, "detached")
    tool("pdfdetach", "-save", "1", "-o", expected, path)
    check(open(target, "rb").read() == open(expected, "rb").read(), "the saved attachment differs from pdfdetach's")


def locked_attachment_case(c, root, target):
    """A file whose password guards only its embedded file: saving the attachment asks
    for the password in the open password card; Cancel leaves the window as it was, a
    wrong password asks again, the right one saves what OpenSSL decrypts of the stored
    data with the key qpdf finds."""
    print("panels: locked attachment")
    path = os.path.join(root, "locked.pdf")
    wild_files.attachment_only_encryption(path)
    open_document(c, path, 1)
    show_panel(c, "Attachments", "Attachments", wild_files.ATTACHMENT_NAME.decode())

    def labels():
        return [w.get("label", "") for w in widgets(c)]

    def ask():
        c.press("Save attachment\u2026")
        c.wait_until(lambda s: s["password_prompt"] and "Password required" in labels(), timeout=60)

    ask()
    notice = c.state()["notice"]
    c.press("Cancel")
    c.wait_until(lambda s: not s["password_prompt"], timeout=30)
    time.sleep(1)
    check(c.state()["notice"] == notice, f"Cancel told something: {c.state()['notice']!r}")
    check(not os.path.exists(target), "Cancel saved the attachment")

    ask()
    c.type("wrong")
    c.key("Enter")
    c.wait_until(lambda s: s["password_prompt"] and "Incorrect password. Try again." in labels(), timeout=60)
    check(not os.path.exists(target), "a wrong password saved the attachment")
    c.type(wild_files.ATTACHMENT_PASSWORD)
    c.key("Enter")
    c.wait_until(lambda s: s["notice"] == f"Saved {target}", timeout=60)
    check(not c.state()["password_prompt"], "the card stayed after the right password")
    expected = wild_files_check.opened_attachment(path, wild_files_check.stored_attachment(path, root), 256)
    check(expected == wild_files.ATTACHMENT_TEXT, f"pdfdetach, qpdf and OpenSSL read {expected!r}")
    check(open(target, "rb").read() == expected, "the saved attachment differs from the one embedded")


CASES = {"bookmarks": (bookmarks_case, None), "pages": (pages_case, None), "layers": (layers_case, None),
         "attachments": (attachments_case, "saved.joboptions"), "locked_attachment": (locked_attachment_case, "note.txt")}


def main():
    program = sys.argv[1]
    for source in (PGF, MICROTYPE, ATTACHED):
        if not os.path.exists(source):
            print(f"FAILED: {source} is not installed (scripts/install-deps)")
            sys.exit(1)
    # All cases, or those named after the program.
    names = sys.argv[2:] or list(CASES)
    root = tempfile.mkdtemp(prefix="zt_panels_")
    try:
        # The scripted save dialog answers each saving case in turn with its own target.
        targets = {name: os.path.join(root, CASES[name][1]) for name in names if CASES[name][1]}
        script = os.path.join(root, "dialogs.jsonl")
        with open(script, "w") as f:
            for name in names:
                if name in targets:
                    f.write(json.dumps({"paths": [targets[name]]}) + "\n")
        os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
        proc, details, err = start(program, root)
        try:
            c = Client(details["port"], details["token"], details["pid"])
            c.wait_until(lambda s: s["window"]["width"] > 0, timeout=60)
            for name in names:
                run, _ = CASES[name]
                if name in targets:
                    run(c, root, targets[name])
                else:
                    run(c, root)
            quit_cleanly(c, proc, timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("panels: passed")


if __name__ == "__main__":
    run_checks(main)
