#!/usr/bin/env python3
"""A file of reviewed pages for the comment benchmarks: pages of text lines, each page
carrying an equal share of the comments, cycling through sticky notes (with their
pop-ups), highlights over a line, rectangles, text boxes, underlines and replies to
the note before them, by seven authors over two years of dates.

Usage: comment_pages.py OUT [COMMENTS] [PAGES]   (5,000 comments on 50 pages by default)
"""
import os
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "ztforms"))
from raw_pdf import raw_pdf  # noqa: E402

AUTHORS = ["Anna", "anna", "Bob", "Chen Wei", "Dora", "Émile", "Farid"]
LINES = 48


def text_string(s):
    """A PDF text string: UTF-16BE with its mark when it needs more than ASCII."""
    if all(ord(c) < 128 for c in s):
        return "(" + s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"
    return "<FEFF" + s.encode("utf-16-be").hex().upper() + ">"


def page_content(p):
    ops = []
    for row in range(LINES):
        y = 760 - 15 * row
        ops.append("BT /F1 10 Tf 40 %d Td (Page %d, line %d: the review text the comments refer to.) Tj ET"
                   % (y, p + 1, row + 1))
    return "\n".join(ops).encode("latin-1")


def comment_body(n, page_ref, row, note_ref):
    """The dictionary of comment n on its page's line `row`; a pop-up for notes."""
    y = 760 - 15 * row
    author = AUTHORS[n % len(AUTHORS)]
    date = "D:%04d%02d%02d%02d%02d00Z" % (2023 + n % 2, 1 + n % 12, 1 + n % 28, n % 24, n % 60)
    common = "/P %s /T %s /M (%s) /NM (c%d) /Contents %s /F 4" % (
        page_ref, text_string(author), date, n, text_string("Comment %d: please check this line" % n))
    kind = n % 6
    x0 = 40 + (n * 37) % 300
    if kind == 0:
        return "<< /Type /Annot /Subtype /Text /Rect [%d %d %d %d] /C [1 0.82 0] /Name /Comment %s >>" % (
            x0, y, x0 + 20, y + 20, common)
    if kind == 1:
        quads = "%d %d %d %d %d %d %d %d" % (40, y + 11, 330, y + 11, 40, y - 2, 330, y - 2)
        return "<< /Type /Annot /Subtype /Highlight /Rect [40 %d 330 %d] /QuadPoints [%s] /C [1 0.94 0] %s >>" % (
            y - 2, y + 11, quads, common)
    if kind == 2:
        return "<< /Type /Annot /Subtype /Square /Rect [%d %d %d %d] /C [0.89 0.13 0.13] /BS << /W 1 >> %s >>" % (
            x0, y - 3, x0 + 60, y + 12, common)
    if kind == 3:
        return ("<< /Type /Annot /Subtype /FreeText /Rect [%d %d %d %d] /DA (/Helv 10 Tf 0 g) %s >>"
                % (x0 + 200, y, x0 + 300, y + 14, common))
    if kind == 4:
        quads = "%d %d %d %d %d %d %d %d" % (40, y + 11, 200, y + 11, 40, y - 2, 200, y - 2)
        return "<< /Type /Annot /Subtype /Underline /Rect [40 %d 200 %d] /QuadPoints [%s] /C [0 0.47 0.84] %s >>" % (
            y - 2, y + 11, quads, common)
    state = ["Accepted", "Rejected", "Completed", "Cancelled"][n % 4]
    return ("<< /Type /Annot /Subtype /Text /Rect [%d %d %d %d] /IRT %s /State (%s) /StateModel (Review) %s >>"
            % (x0, y, x0 + 20, y + 20, note_ref, state, common))


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
    pages = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    bodies = ["<< /Type /Catalog /Pages 2 0 R >>", None, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    per_page = [count // pages + (1 if p < count % pages else 0) for p in range(pages)]
    n = 0
    for p in range(pages):
        data = zlib.compress(page_content(p))
        bodies.append("<< /Length %d /Filter /FlateDecode >>\nstream\n%s\nendstream" % (len(data), data.decode("latin-1")))
        content = len(bodies)
        page_number = content + 1
        bodies.append(None)  # the page, once its annotations are numbered
        page_ref = "%d 0 R" % page_number
        annots = []
        note_ref = None
        for i in range(per_page[p]):
            body = comment_body(n, page_ref, i % LINES, note_ref or "null")
            if n % 6 == 5 and note_ref is None:  # a reply needs a note before it on the page
                body = comment_body(n - 5, page_ref, i % LINES, "null")
            bodies.append(body)
            ref = len(bodies)
            annots.append("%d 0 R" % ref)
            if "/Subtype /Text" in body and "/IRT" not in body:
                note_ref = "%d 0 R" % ref
                bodies.append("<< /Type /Annot /Subtype /Popup /Parent %d 0 R /Rect [420 %d 600 %d] /Open false >>"
                              % (ref, 600, 700))
                annots.append("%d 0 R" % len(bodies))
            n += 1
        bodies[page_number - 1] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                                   "/Resources << /Font << /F1 3 0 R >> >> /Annots [%s] >>"
                                   % (content, " ".join(annots)))
        kids.append(page_ref)
    bodies[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), pages)
    with open(out, "wb") as f:
        f.write(raw_pdf(bodies))


if __name__ == "__main__":
    main()
