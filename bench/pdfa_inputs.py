#!/usr/bin/env python3
"""The input of bench/pdfa.sh: FILE, a PDF of PAGES pages (2000 by default), each with a
Flate-compressed text and colour content stream, a link annotation without the Print
flag, and page additional actions on every tenth page; one embedded-less Helvetica
font, an Info dictionary with a title and dates, no metadata.

Usage: pdfa_inputs.py FILE [PAGES]
"""
import sys
import zlib

path = sys.argv[1]
pages = int(sys.argv[2]) if len(sys.argv) > 2 else 2000

objects = {}
objects[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
objects[3] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
objects[4] = b"<< /Title (Two thousand pages) /CreationDate (D:20240101120000+01'00') /ModDate (D:20240102120000Z) >>"
kids = []
number = 5
for i in range(pages):
    page, content, link = number, number + 1, number + 2
    number += 3
    kids.append(page)
    text = "".join(f"BT /F1 11 Tf 72 {720 - 14 * line} Td (Page {i + 1}, line {line}: the quick brown fox) Tj ET\n"
                   for line in range(40))
    data = zlib.compress(f"q 0.2 0.3 0.6 rg 72 40 200 20 re f Q\n{text}".encode())
    extra = b" /AA << /O << /S /URI /URI (https://example.org/) >> >>" if i % 10 == 0 else b""
    objects[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                     b"/Contents %d 0 R /Annots [%d 0 R]%s >>" % (content, link, extra))
    objects[content] = b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data + b"\nendstream"
    objects[link] = (b"<< /Type /Annot /Subtype /Link /Rect [72 40 272 60] /Border [0 0 0] "
                     b"/A << /S /URI /URI (https://example.org/%d) >> >>" % (i + 1))
objects[2] = b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % pages

out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
offsets = {}
for n in sorted(objects):
    offsets[n] = len(out)
    out += b"%d 0 obj\n" % n + objects[n] + b"\nendobj\n"
xref = len(out)
size = max(objects) + 1
out += b"xref\n0 %d\n0000000000 65535 f \n" % size
for n in range(1, size):
    out += b"%010d 00000 n \n" % offsets[n]
out += b"trailer\n<< /Size %d /Root 1 0 R /Info 4 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
with open(path, "wb") as f:
    f.write(out)
