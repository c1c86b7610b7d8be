#!/usr/bin/env python3
"""The inputs of the redaction bench:
  redact_files.py image OUT       one page drawing a 6000 x 4000 Flate RGB image
  redact_files.py tagged OUT [N]  N (300) tagged pages: a heading and twelve paragraphs
                                  each, every one a structure element over its MCID
"""
import os
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "ztforms"))
from raw_pdf import raw_pdf  # noqa: E402


def stream(entries, data):
    return "<< %s /Length %d >>\nstream\n%s\nendstream" % (entries, len(data), data.decode("latin-1"))


def image_pdf(out):
    width, height = 6000, 4000
    row = bytearray()
    for x in range(width):
        row += bytes(((x * 7) & 255, (x * 3) & 255, (x // 24) & 255))
    rows = bytearray()
    for y in range(height):
        shift = (y % 97) * 3
        rows += row[shift:] + row[:shift]
    content = b"q 600 0 0 400 0 0 cm /Im Do Q"
    bodies = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 400] /Contents 4 0 R /Resources << /XObject << /Im 5 0 R >> >> >>",
        stream("", content),
        stream("/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB /BitsPerComponent 8 "
               "/Filter /FlateDecode" % (width, height), zlib.compress(bytes(rows), 6)),
    ]
    with open(out, "wb") as f:
        f.write(raw_pdf(bodies))


def tagged_pdf(out, pages):
    lines = 13
    first_page, per_page = 5, 2 + lines
    bodies = ["<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 3 0 R /MarkInfo << /Marked true >> >>",
              "", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids, elements = [], []
    next_element = first_page + pages * per_page
    for p in range(pages):
        page = first_page + p * per_page
        kids.append("%d 0 R" % page)
        content = []
        for k in range(lines):
            size, y = (18, 760) if k == 0 else (11, 720 - 24 * k)
            text = ("Chapter %d secret heading" % (p + 1)) if k == 0 else \
                   ("Paragraph %d of page %d with some ordinary words in it" % (k, p + 1))
            content.append("/%s <</MCID %d>> BDC BT /F1 %d Tf 72 %d Td (%s) Tj ET EMC" %
                           ("H1" if k == 0 else "P", k, size, y, text))
            elements.append("<< /Type /StructElem /S /%s /P 3 0 R /Pg %d 0 R /K %d /Alt (%s) >>" %
                            ("H1" if k == 0 else "P", page, k, text))
        data = "\n".join(content).encode()
        bodies.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R /StructParents %d "
                      "/Resources << /Font << /F1 4 0 R >> >> >>" % (page + 1, p))
        bodies.append(stream("/Filter /FlateDecode", zlib.compress(data)))
        for _ in range(per_page - 2):
            bodies.append("null")
    element_ids = []
    for e in elements:
        element_ids.append("%d 0 R" % (len(bodies) + 1))
        bodies.append(e)
    assert len(element_ids) == pages * lines and int(element_ids[0].split()[0]) == next_element
    nums = " ".join("%d [%s]" % (p, " ".join(element_ids[p * lines:(p + 1) * lines])) for p in range(pages))
    bodies[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), pages)
    bodies[2] = "<< /Type /StructTreeRoot /K [%s] /ParentTree << /Nums [%s] >> /ParentTreeNextKey %d >>" % (
        " ".join(element_ids), nums, pages)
    with open(out, "wb") as f:
        f.write(raw_pdf(bodies))


if __name__ == "__main__":
    if sys.argv[1] == "image":
        image_pdf(sys.argv[2])
    else:
        tagged_pdf(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 300)
