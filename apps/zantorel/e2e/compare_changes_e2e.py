#!/usr/bin/python3
"""End-to-end check of comparing documents that change, or can't be read whole, in a real
window under a private Xvfb.

    compare_changes_e2e.py PROGRAM [SCREENSHOT]

Changed while compared: two versions of a long document open (the new one differs by one
word on page 160). Compare runs; while it still reads, page 1 of the new version is
deleted. The outcome of the run that read the old pages is not shown: the documents are
compared again, and the list, the toast and the marks are of the document as it is now
(page 1's words deleted, the replaced word on page 159). "Mark as comments" likewise: the
old version loses its page 1 while the comments are being worked out, and only the
replaced word gets a comment, as qpdf reads the saved file.

Pages not read: an old version whose pages 3 and 4 and a new version whose page 3 end
in an inline image too wide to be made (qpdf finds the files sound and pdftotext reads
every page's words; mutool can't read those pages). The Compare page says which pages of
each file were not compared, and the marks are those of the pages that were.
"""
import base64
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

from compare_e2e import BLUE, ORANGE, click, near, settled_marks
import control_e2e
from control_e2e import Client, check, poll, quit_cleanly, quit_without_saving, run_checks, start
from panels_e2e import widget

# The long versions' lengths, tried in turn: the document must change while the comparison
# still runs, and an optimised build compares the shortest before its page is deleted.
LONG_PAGES = (320, 1280, 5120)
COLOURS = {"blue": BLUE, "orange": ORANGE}


class TooShort(Exception):
    """The comparison or its comments ended before the document changed under them."""


WORDS = ("river stone lantern maple copper harbour violet meadow quartz timber falcon ember orchard glacier "
         "saffron thistle canyon marble willow beacon cobalt juniper prairie summit walnut cedar tundra basalt "
         "heron lagoon pebble spruce indigo aurora fennel granite hollow kestrel linden mossy nectar opal").split()


def page_text(page, lines, changed=False):
    """Lines of words drawn at random (the same for a page each time), headed by the page's
    number; on a changed page the first line's last word is "omega"."""
    pick = random.Random(page)
    text = []
    for line in range(lines):
        words = [pick.choice(WORDS) for _ in range(9)]
        if line == 0:
            words = [f"Page{page}"] + words[1:]
            if changed:
                words[-1] = "omega"
        text.append(" ".join(words))
    return text


def replaced_row(page):
    return f'"{page_text(page, 1)[0].split()[-1]}" \u2192 "omega"'


# An inline image too wide for any reader to make: a content stream that stops the page's
# reading (the words before it are not given either).
BROKEN_CONTENT = " BI /W 2000000 /H 2000000 /BPC 8 /CS /RGB ID \x00\x00\x00 EI"


def write_pdf(path, pages, broken=()):
    """A PDF of Helvetica text, one list of lines a page; the pages (1-based) in `broken`
    end with an inline image that can't be read."""
    bodies = ["<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    page_ids = []
    for index, lines in enumerate(pages):
        content = "BT /F1 10 Tf 12 TL 40 750 Td " + " ".join(f"({line}) '" for line in lines) + " ET"
        if index + 1 in broken:
            content += BROKEN_CONTENT
        data = content.encode("latin-1")
        bodies.append(b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")
        page_ids.append(len(bodies) + 1)
        bodies.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                      f"/Resources << /Font << /F1 3 0 R >> >> /Contents {len(bodies)} 0 R >>")
    bodies[1] = f"<< /Type /Pages /Count {len(pages)} /Kids [{' '.join(f'{p} 0 R' for p in page_ids)}] >>"
    control_e2e.write_pdf(path, bodies)


def tool(*args):
    return subprocess.run(list(args), capture_output=True, text=True)


def labels(c, query):
    return [w.get("label") or "" for w in c.request("ui.inspect", {"limit": 600, "query": query})["widgets"]]


def active_document(state):
    return next(d for d in state["documents"] if d["active"])


def outcome_shown(state):
    """The toast of a comparison's outcome: "1 difference found", "27 differences found"."""
    notice = state["notice"] or ""
    return notice.endswith(" found") and notice.split(" ", 1)[0].isdigit()


def compared(state):
    return state["right_panel"] == "Compare" and state["notice"] != "Comparing files\u2026"


def delete_first_page(c, name, pages):
    """Deletes page 1 of the active tab's document while a comparison still runs."""
    state = c.state()
    check(active_document(state)["name"] == name, f"the active tab: {active_document(state)}")
    check(c.request("ui.set", {"key": "page", "value": "1"}).get("set") == "page", "go to page 1")
    c.wait_until(lambda s: s["active"]["page"] == 1)
    check(c.request("ui.command", {"id": "page.delete"}).get("ran") == "page.delete", "page.delete")
    return c.wait_until(lambda s: any(d["name"] == name and d["pages"] == pages - 1 for d in s["documents"]),
                        timeout=120)


def go_to_page(c, page):
    """Shows one page whole: the marks of that page are the ones on screen."""
    check(c.request("ui.set", {"key": "page", "value": str(page)}).get("set") == "page", "go to the page")
    c.wait_until(lambda s: s["active"]["page"] == page, timeout=60)
    check(c.request("ui.command", {"id": "view.fit_one_page"}) == {"ran": "view.fit_one_page"}, "fit page")
    return c.wait_until(lambda s: [d["page"] for d in s["active"]["pages_on_screen"]] == [page], timeout=60)


def page_colours(c, page, colours):
    """Which of COLOURS (each about) a pixel of the page shows, the page shown whole once its marks stand."""
    go_to_page(c, page)
    settled_marks(c)
    state = c.steady_page(lambda s: [d["page"] for d in s["active"]["pages_on_screen"]] == [page])
    left, top, right, bottom = next(d["rect"] for d in state["active"]["pages_on_screen"] if d["page"] == page)
    _, (width, height, rows) = c.screenshot()
    found = {name: False for name in colours}
    for y in range(max(0, int(top)), min(height, int(bottom))):
        row = rows[y]
        for x in range(max(0, int(left)), min(width, int(right))):
            for name, colour in colours.items():
                if not found[name] and near(row[x * 4:x * 4 + 3], colour):
                    found[name] = True
        if all(found.values()):
            break
    return found


def page_has_colour(c, page, name, timeout=30):
    """Whether the page shows a pixel of the colour NAME: the marks blend over the page's
    raster, which may still be a placeholder, so screenshots are taken until it does."""
    poll(lambda: page_colours(c, page, {name: COLOURS[name]}), lambda found: found[name],
         f"a {name} mark on page {page}", timeout=timeout, pause=0.3)
    return True


def page_lacks_colour(c, page, name, drawn):
    """Whether the page shows no pixel of the colour NAME once it shows its marks of the colour
    DRAWN (the page and its marks drawn)."""
    found = poll(lambda: page_colours(c, page, {name: COLOURS[name], drawn: COLOURS[drawn]}),
                 lambda found: found[drawn], f"the {drawn} marks on page {page}", timeout=30, pause=0.3)
    return not found[name]


def start_comparison(c, new_name):
    """Once both documents are open with the new one's tab active: Compare in the Compare
    Files dialog."""
    c.wait_until(lambda s: s["window"]["width"] > 0 and len(s["documents"]) == 2 and
                 active_document(s)["name"] == new_name, timeout=60)
    check(c.request("ui.command", {"id": "doc.compare"}) == {"ran": "doc.compare"}, "doc.compare")
    c.wait_until(lambda s: s["dialog"] == "CompareFiles")
    click(c, "Compare")


def changed_while_compared(program, root, long_pages):
    changed_page = long_pages // 2  # 1-based; the last word of its first line is "omega" in the new version
    os.makedirs(root)
    old_pages = [page_text(p, 50) for p in range(1, long_pages + 1)]
    new_pages = [page_text(p, 50, changed=p == changed_page) for p in range(1, long_pages + 1)]
    old, new = os.path.join(root, "old.pdf"), os.path.join(root, "new.pdf")
    write_pdf(old, old_pages)
    write_pdf(new, new_pages)
    for path in (old, new):
        check(tool("qpdf", "--check", path).returncode == 0, f"qpdf --check {path}")
    proc, details, err = start(program, root, [old, new])
    try:
        c = Client(details["port"], details["token"])
        start_comparison(c, "new.pdf")
        # The run shows "Comparing files…" and then its outcome; a fast build may be past the
        # first before it is looked at, and then this length is too short.
        state = c.wait_until(lambda s: s["notice"] == "Comparing files\u2026" or outcome_shown(s), timeout=60)
        if outcome_shown(state):
            raise TooShort(f"the comparison ended before it was seen running: {state['notice']}")
        state = delete_first_page(c, "new.pdf", long_pages)
        if compared(state):
            raise TooShort("the comparison ended before the page was deleted")

        # Compared again: page 1's words deleted, the replaced word a page earlier.
        state = c.wait_until(compared, timeout=300)
        check(state["notice"] == "2 differences found", f"the toast: {state['notice']}")
        for label in ("1 Deleted", "1 Replaced", "0 Inserted", replaced_row(changed_page),
                      f"Replaced \u00b7 page {changed_page - 1}", "Deleted \u00b7 page 1"):
            widget(c, label)
        rows = labels(c, "page")
        check(not any(label.startswith("Not compared") for label in labels(c, "Not compared")),
              "a page of a whole document is said to be unread")
        check(f"Replaced \u00b7 page {changed_page}" not in rows, f"a row of the outcome before the delete: {rows}")
        # The replaced word's blue mark where the word is now, none where it was before the
        # delete (every page now differs from the old one's, so each has orange marks).
        check(page_has_colour(c, changed_page - 1, "blue"), "no mark of the replaced word where it is")
        check(page_lacks_colour(c, changed_page, "blue", drawn="orange"), "a mark of the replaced word where it was")
        print("compare again: a document changed while compared is compared as it is")

        # "Mark as comments" while the old version loses its page 1: both now lack it, so
        # only the replaced word is commented.
        click(c, "Mark as comments")
        c.request("ui.command", {"id": "view.previous_tab"})
        c.wait_until(lambda s: active_document(s)["name"] == "old.pdf")
        state = delete_first_page(c, "old.pdf", long_pages)
        if state["notice"] in ("Added 2 comments", "Added 1 comment"):
            raise TooShort(f"the comments were added before the page was deleted: {state['notice']}")
        c.request("ui.command", {"id": "view.next_tab"})
        state = c.wait_until(lambda s: s["notice"] in ("Added 1 comment", "Added 2 comments"), timeout=300)
        check(state["notice"] == "Added 1 comment", f"marks of the stale outcome were added: {state['notice']}")
        c.wait_until(lambda s: active_document(s)["name"] == "new.pdf" and active_document(s)["dirty"])
        c.key("S", ["ctrl"])
        c.wait_until(lambda s: (s["notice"] or "").startswith("Saved") and not active_document(s)["dirty"],
                     timeout=120)
        check(tool("qpdf", "--check", new).returncode == 0, "qpdf --check of the saved new version")
        read = json.loads(tool("qpdf", "--json", "--json-key=pages", "--json-key=qpdf", new).stdout)
        pages, objects = read["pages"], read["qpdf"][1]
        commented = [i + 1 for i, page in enumerate(pages)
                     if objects["obj:" + page["object"]]["value"].get("/Annots")]
        check(len(pages) == long_pages - 1, f"the saved file has {len(pages)} pages")
        check(commented == [changed_page - 1], f"pages with comments: {commented}")
        print("compare again: comments are of the documents as they are")
        # The old version's change is left unsaved: "Don't save" (Ctrl+D) ends it.
        quit_without_saving(c, proc, err, 3)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def pages_not_read(program, root, kept_shot):
    os.makedirs(root)
    old, new = os.path.join(root, "old-unread.pdf"), os.path.join(root, "new-unread.pdf")
    write_pdf(old, [page_text(p, 5) for p in range(1, 5)], broken={3, 4})
    write_pdf(new, [page_text(p, 5, changed=p == 2) for p in range(1, 4)], broken={3})
    # What the fixtures are: sound files whose every page has its words (qpdf, pdftotext),
    # and pages whose content mutool can't draw.
    for path, pages, broken in ((old, 4, (3, 4)), (new, 3, (3,))):
        check(tool("qpdf", "--check", path).returncode == 0, f"qpdf --check {path}")
        for page in range(1, pages + 1):
            words = tool("pdftotext", "-f", str(page), "-l", str(page), path, "-").stdout
            check(f"Page{page} " in words, f"pdftotext finds no words on page {page} of {path}: {words!r}")
            drawn = tool("mutool", "draw", "-F", "txt", "-o", "-", path, str(page))
            if page in broken:
                check("image is too wide" in drawn.stderr, f"mutool reads page {page} of {path}: {drawn.stderr}")
            else:
                check(drawn.returncode == 0 and f"Page{page} " in drawn.stdout, f"mutool: page {page} of {path}")
    proc, details, err = start(program, root, [old, new])
    try:
        c = Client(details["port"], details["token"])
        start_comparison(c, "new-unread.pdf")
        state = c.wait_until(compared, timeout=120)
        check(state["notice"] == "1 difference found", f"the toast: {state['notice']}")
        widget(c, "Not compared, could not be read: old file pages 3, 4")
        widget(c, "Not compared, could not be read: new file page 3")
        widget(c, replaced_row(2))
        rows = labels(c, "page")
        check(not any(label.startswith(("Deleted", "Inserted")) for label in rows),
              f"the pages not read show as changes: {rows}")
        go_to_page(c, 2)
        marks = settled_marks(c)
        check(marks and all(m.endswith(" on page 2") for m in marks), f"the marks: {marks}")
        if kept_shot:
            shot, _ = c.screenshot()
            with open(kept_shot, "wb") as f:
                f.write(base64.b64decode(shot["png_base64"]))
        print("compare: the pages not read are named")
        quit_cleanly(c, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    program = sys.argv[1]
    root = tempfile.mkdtemp(prefix="zt_compare_changes_")
    try:
        for pages in LONG_PAGES:
            try:
                changed_while_compared(program, os.path.join(root, f"changed-{pages}"), pages)
                break
            except TooShort as e:
                print(f"compare again: {pages} pages: {e}; this build is faster, so again with more pages")
        else:
            check(False, f"every length of {LONG_PAGES} pages was compared before it changed")
        pages_not_read(program, os.path.join(root, "unread"), sys.argv[2] if len(sys.argv) > 2 else None)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("compare changes: passed")


if __name__ == "__main__":
    run_checks(main)
