#!/usr/bin/python3
"""End-to-end check of comparing documents in a real window, under a private Xvfb.

    compare_e2e.py PROGRAM [SCREENSHOT]

Two versions of a document made with ReportLab open at start (the new one last, so it
is the active tab). "doc.compare" shows the Compare Files dialog, which proposes the
old version; Compare runs the comparison off the frame, after which the Compare page of
the right panel lists the five changes and the page shows the marks: blue over the
replaced word, green over the inserted sentence, orange where the picture was and is;
the panel's legend shows the red of deletions. A row click brings page 1 back from the
last page. "Mark as comments" adds five comments; "Report…" opens "Compare Report.pdf"
in a tab of its own; Clear leaves no marks and closes the panel.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from control_e2e import Client, check, poll, quit_without_saving, run_checks, start
from panels_e2e import centre, widget, widgets

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "libs", "engine", "tests",
                        "data", "compare", "make_versions.py")
BLUE, GREEN, RED, ORANGE = (51, 114, 242), (51, 191, 76), (229, 63, 63), (240, 140, 26)


def click(c, label):
    """Clicks the button once two frames have drawn it enabled in the same place (a dialog
    is placed in the frame after its first)."""
    def button():
        return next((w for w in widgets(c, label) if w.get("label") == label and w["clickable"] and w["enabled"]),
                    None)

    x, y = centre(c.placed(button))
    c.click(x=x, y=y)


def page_point(state, x, y):
    """A point of page 1 (PDF units of a US Letter page) on the screen."""
    drawn = {d["page"]: d["rect"] for d in state["active"]["pages_on_screen"]}
    left, top, right, bottom = drawn[1]
    scale = (right - left) / 612
    return left + x * scale, top + (792 - y) * scale


def near(pixel, colour, tolerance=12):
    return all(abs(p - q) <= tolerance for p, q in zip(pixel, colour))


def box_has_colour(rows, state, colour, box, pad=6):
    """Whether a pixel of about `colour` lies in a box of page 1 (PDF units), padded on the screen."""
    ax, ay = page_point(state, box[0], box[1])
    bx, by = page_point(state, box[2], box[3])
    for y in range(int(min(ay, by) - pad), int(max(ay, by) + pad) + 1):
        for x in range(int(min(ax, bx) - pad), int(max(ax, bx) + pad) + 1):
            if 0 <= y < len(rows) and 0 <= x * 4 < len(rows[y]) and near(rows[y][x * 4:x * 4 + 3], colour):
                return True
    return False


def has_colour(rows, colour, region=None):
    x0, y0, x1, y1 = region or (0, 0, len(rows[0]) // 4, len(rows))
    want = bytes(colour)
    for y in range(int(y0), int(y1)):
        row = rows[y]
        for x in range(int(x0), int(x1)):
            if row[x * 4:x * 4 + 3] == want:
                return True
    return False


def marked_differences(c):
    """The marks drawn on the pages on screen, as the widget nodes the canvas reports."""
    return [w["label"] for w in c.request("ui.inspect", {"limit": 400, "query": "Marked difference"})["widgets"]
            if (w.get("label") or "").startswith("Marked difference ")]


def settled_marks(c):
    """The marks once two frames in a row drew the same: the frame that takes the outcome
    may have drawn the pages before it."""
    looks = []

    def settled(_):
        looks.append(marked_differences(c))
        return len(looks) >= 2 and looks[-1] == looks[-2]

    c.wait_until(settled)
    return looks[-1]


def main():
    program = sys.argv[1]
    kept_shot = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_compare_")
    made = subprocess.run(["/usr/bin/python3", FIXTURES, root], capture_output=True, text=True)
    check(made.returncode == 0, f"the fixtures: {made.stderr}")
    old, new = os.path.join(root, "old.pdf"), os.path.join(root, "new.pdf")
    proc, details, err = start(program, root, [old, new])
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0 and len(s["documents"]) == 2 and
                     any(d["active"] and d["name"] == "new.pdf" for d in s["documents"]), timeout=60)
        check(c.request("ui.command", {"id": "doc.compare"}) == {"ran": "doc.compare"}, "doc.compare")
        c.wait_until(lambda s: s["dialog"] == "CompareFiles")
        widget(c, "Compare Files")
        click(c, "Compare")
        state = c.wait_until(lambda s: s["notice"] == "5 differences found", timeout=60)
        check(state["right_panel"] == "Compare", f"the right panel: {state['right_panel']}")
        check(state["dialog"] is None, "the dialog stayed open")
        shown_marks = settled_marks(c)
        check(len(shown_marks) == 6, f"marks: {shown_marks}")
        for label in ("\"quick\" \u2192 \"swift\"", "+ \"A new sentence is added here.\"",
                      "\u2212 \"This sentence goes away across the break.\"", "1 Deleted", "3 Replaced", "1 Inserted",
                      "Mark as comments", "Report\u2026", "Clear"):
            widget(c, label)
        # Every area where the pages differ counts, also those under a text mark.
        visual = [w["label"] for w in c.request("ui.inspect", {"limit": 400, "query": "Visual"})["widgets"]
                  if (w.get("label") or "").endswith(" Visual")]
        check(len(visual) == 1 and int(visual[0].split()[0]) >= 2, f"the visual count: {visual}")

        # The marks blend over the page's raster, which may still be a placeholder or a rough one: screenshots
        # are taken until every box shows its colour.
        marks = (("replaced word", BLUE, (96, 697, 125, 709)),
                 ("inserted sentence", GREEN, (160, 665, 320, 677)),
                 ("picture's old place", ORANGE, (100, 300, 190, 360)),
                 ("picture's new place", ORANGE, (300, 300, 390, 360)))
        last = {}

        def look():
            state = c.steady_page()
            last["shot"], (width, height, rows) = c.screenshot()
            # "swift" on the first line, the new sentence at the end of the third, the picture
            # at 100 and at 300 (90 by 60 points).
            found = {name: box_has_colour(rows, state, colour, box) for name, colour, box in marks}
            found["the swatch of a deletion in the panel"] = has_colour(rows, RED)
            return found

        poll(look, lambda found: all(found.values()), "the marks in their colours (blue, green, orange) and the "
             "red swatch", timeout=30, pause=0.3)
        if kept_shot:
            with open(kept_shot, "wb") as f:
                import base64
                f.write(base64.b64decode(last["shot"]["png_base64"]))

        print("compare: marks and panel checked")
        c.key("End")
        c.wait_until(lambda s: s["active"]["page"] == 2)
        click(c, "\"quick\" \u2192 \"swift\"")
        c.wait_until(lambda s: s["active"]["page"] == 1)

        print("compare: a row goes to its page")
        click(c, "Mark as comments")
        c.wait_until(lambda s: s["notice"] == "Added 5 comments", timeout=60)
        print("compare: marked as comments")
        click(c, "Report\u2026")
        c.wait_until(lambda s: any(d["name"] == "Compare Report.pdf" for d in s["documents"]), timeout=60)
        print("compare: the report opened")
        # The report opened in a tab of its own; back on the new version's tab, Clear.
        c.request("ui.command", {"id": "view.previous_tab"})
        state = c.wait_until(lambda s: any(d["active"] and d["name"] == "new.pdf" for d in s["documents"]))
        click(c, "Clear")
        state = c.wait_until(lambda s: s["right_panel"] is None)
        check(settled_marks(c) == [], "marks are left after Clear")
        # Two unsaved documents (the marked version and the report): quitting asks for each,
        # and "Don't save" (Ctrl+D) ends it.
        quit_without_saving(c, proc, err, 5)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    print("compare: passed")


if __name__ == "__main__":
    run_checks(main)
