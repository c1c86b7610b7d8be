#!/usr/bin/python3
"""End-to-end check of a comparison's results through a page delete and its undo, in a real
window under a private Xvfb.

    compare_undo_e2e.py PROGRAM [SCREENSHOT]

Two four-page versions of a document, one word changed on page 3 ("gamma" to "omega"; pdftotext
reads each page's words). Compare lists "Replaced · page 3" and marks the word blue. Page 3 of
the new version deleted: the new version now lacks a page of the old one, so the results are
cleared with "The document changed, so the comparison was cleared." and never read as no
difference. Undo: the four pages are back, and so are the row and the blue mark of page 3
(pictured). Redo clears them again.
"""
import base64
import os
import shutil
import sys
import tempfile

from compare_changes_e2e import active_document, go_to_page, labels, page_has_colour, tool, write_pdf
from compare_e2e import click, settled_marks
from control_e2e import Client, check, quit_without_saving, run_checks, start
from panels_e2e import widget

CLEARED = "The document changed, so the comparison was cleared."
ROW = "\"gamma\" \u2192 \"omega\""
CAPTION = "Replaced \u00b7 page 3"
NO_DIFFERENCES = "No differences in the text."


def pages_of(words):
    return [[f"Page{page} alpha beta {word} delta"] for page, word in enumerate(words, start=1)]


def run_command(c, command):
    check(c.request("ui.command", {"id": command}).get("ran") == command, command)


def check_cleared(c, pages):
    state = c.wait_until(lambda s: active_document(s)["pages"] == pages and s["notice"] == CLEARED, timeout=60)
    check(state["right_panel"] != "Compare", f"the Compare page stayed open: {state['right_panel']}")
    rows = labels(c, "page") + labels(c, "differences")
    check(not any(label in (CAPTION, NO_DIFFERENCES) for label in rows), f"rows of the pages as they were: {rows}")
    check(settled_marks(c) == [], "marks stayed on the pages")


def check_row_and_mark(c):
    state = c.wait_until(lambda s: active_document(s)["pages"] == 4 and s["right_panel"] == "Compare", timeout=60)
    widget(c, CAPTION)
    widget(c, ROW)
    check(not labels(c, NO_DIFFERENCES), "the panel says there is no difference")
    check(page_has_colour(c, 3, "blue"), "no blue mark over the replaced word on page 3")
    marks = settled_marks(c)
    check(marks and all(m.endswith(" on page 3") for m in marks), f"the marks: {marks}")
    return state


def main():
    program = sys.argv[1]
    kept_shot = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_compare_undo_")
    proc = None
    try:
        old, new = os.path.join(root, "old.pdf"), os.path.join(root, "new.pdf")
        write_pdf(old, pages_of(["one", "two", "gamma", "four"]))
        write_pdf(new, pages_of(["one", "two", "omega", "four"]))
        for path, word in ((old, "gamma"), (new, "omega")):
            check(tool("qpdf", "--check", path).returncode == 0, f"qpdf --check {path}")
            words = tool("pdftotext", "-f", "3", "-l", "3", path, "-").stdout
            check(f"Page3 alpha beta {word} delta" in words, f"pdftotext reads page 3 of {path}: {words!r}")
        proc, details, err = start(program, root, [old, new])
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0 and len(s["documents"]) == 2 and
                     active_document(s)["name"] == "new.pdf", timeout=60)
        run_command(c, "doc.compare")
        c.wait_until(lambda s: s["dialog"] == "CompareFiles")
        click(c, "Compare")
        c.wait_until(lambda s: s["notice"] == "1 difference found" and s["right_panel"] == "Compare", timeout=120)
        check_row_and_mark(c)
        print("compare undo: compared, the replaced word listed and marked on page 3")

        check(c.request("ui.set", {"key": "page", "value": "3"}).get("set") == "page", "go to page 3")
        c.wait_until(lambda s: s["active"]["page"] == 3)
        run_command(c, "page.delete")
        check_cleared(c, 3)
        print("compare undo: the page of the difference deleted, the results cleared with the notice")

        run_command(c, "edit.undo")
        check_row_and_mark(c)
        go_to_page(c, 3)
        c.steady_page(lambda s: [d["page"] for d in s["active"]["pages_on_screen"]] == [3])
        if kept_shot:
            shot, _ = c.screenshot()
            with open(kept_shot, "wb") as f:
                f.write(base64.b64decode(shot["png_base64"]))
        print("compare undo: the undo brings back the row and the mark of page 3")

        run_command(c, "edit.redo")
        check_cleared(c, 3)
        print("compare undo: the redo clears them again")
        quit_without_saving(c, proc, err, 1)
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    print("compare undo: passed")


if __name__ == "__main__":
    run_checks(main)
