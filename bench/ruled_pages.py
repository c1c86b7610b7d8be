#!/usr/bin/env python3
"""A file of ruled pages for the ruling benchmark: each page a paper form of
labelled rows with entry lines, boxes, check squares and a framed table, drawn
with re, m/l/h paths, a curve and a clipping path, in a Flate-compressed stream.

Usage: ruled_pages.py OUT [PAGES]   (100 pages by default)
"""
import os
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "ztforms"))
from raw_pdf import raw_pdf  # noqa: E402


def page_content(p):
    ops = ["q 0 0 612 792 re W n"]
    for row in range(30):
        y = 760 - 24 * row
        ops.append("BT /F1 10 Tf 40 %d Td (Field %d.%d:) Tj ET" % (y + 2, p, row))
        ops.append("120 %d m 300 %d l S" % (y, y))
        ops.append("320 %d 12 12 re S" % y)
        ops.append("340 %d m 540 %d l 540 %d l 340 %d l h S" % (y, y, y + 18, y + 18))
        ops.append("550 %d m 560 %d 570 %d 580 %d c S" % (y, y + 6, y + 6, y))
    ops.append("Q")
    ops.append("q 1 0 0 1 0 -2 cm 40 20 532 0.5 re f Q")
    return "\n".join(ops).encode("latin-1")


def main():
    out = sys.argv[1]
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    bodies = ["<< /Type /Catalog /Pages 2 0 R >>", None, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    for p in range(pages):
        data = zlib.compress(page_content(p))
        bodies.append("<< /Length %d /Filter /FlateDecode >>\nstream\n%s\nendstream" % (len(data), data.decode("latin-1")))
        bodies.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                      "/Resources << /Font << /F1 3 0 R >> >> >>" % len(bodies))
        kids.append("%d 0 R" % len(bodies))
    bodies[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), pages)
    with open(out, "wb") as f:
        f.write(raw_pdf(bodies))


if __name__ == "__main__":
    main()
