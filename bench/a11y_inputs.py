#!/usr/bin/env python3
"""The inputs of bench/a11y.sh in FOLDER: long.fodt, a Writer document of a little over 1000
pages (headings, paragraphs, tables, lists), and text.pdf, 1000 pages of text objects.

Usage: a11y_inputs.py FOLDER
"""
import os
import subprocess
import sys
import zlib

folder = sys.argv[1]

SECTION = """
   <text:h text:outline-level="1">Chapter %(n)d</text:h>
   <text:p>%(words)s</text:p>
   <text:h text:outline-level="2">Figures of chapter %(n)d</text:h>
   <table:table table:name="T%(n)d">
    <table:table-column table:number-columns-repeated="3"/>
    <table:table-header-rows><table:table-row>
     <table:table-cell office:value-type="string"><text:p>Item</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>Count</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>Note</text:p></table:table-cell>
    </table:table-row></table:table-header-rows>
%(rows)s
   </table:table>
   <text:list>
    <text:list-item><text:p>First point of chapter %(n)d</text:p></text:list-item>
    <text:list-item><text:p>Second point of chapter %(n)d</text:p></text:list-item>
   </text:list>
   <text:p>%(words)s</text:p>
"""
ROW = """    <table:table-row>
     <table:table-cell office:value-type="string"><text:p>Row %d</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>%d</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>ok</text:p></table:table-cell>
    </table:table-row>"""

words = " ".join("word%d" % i for i in range(120))
sections = "".join(SECTION % {"n": n, "words": words, "rows": "\n".join(ROW % (r, r * n) for r in range(8))}
                   for n in range(1, 1161))
with open(os.path.join(folder, "long.fodt"), "w", encoding="utf-8") as f:
    f.write("""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text>%s</office:text></office:body>
</office:document>
""" % sections)

# 1000 pages of 40 text objects each, Flate-compressed, written by qpdf.
pages = 1000
bodies = ["<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % (4 + 2 * i) for i in range(pages)), pages),
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
objects = []
for i in range(pages):
    content = "".join("BT /F1 10 Tf 0 g 50 %d Td (Page %d, line %d: the quick brown fox jumps over the lazy dog) Tj ET\n"
                      % (760 - 18 * j, i + 1, j + 1) for j in range(40)).encode()
    data = zlib.compress(content)
    bodies.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                  "/Resources << /Font << /F1 3 0 R >> >> >>" % (5 + 2 * i))
    bodies.append((data, "<< /Length %d /Filter /FlateDecode >>" % len(data)))
out = bytearray(b"%PDF-1.7\n")
offsets = []
for i, body in enumerate(bodies):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % (i + 1)
    if isinstance(body, tuple):
        out += body[1].encode() + b"\nstream\n" + body[0] + b"\nendstream"
    else:
        out += body.encode()
    out += b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(bodies) + 1)
for offset in offsets:
    out += b"%010d 00000 n \n" % offset
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(bodies) + 1, xref)
raw = os.path.join(folder, "text-raw.pdf")
with open(raw, "wb") as f:
    f.write(out)
subprocess.run(["qpdf", "--object-streams=disable", raw, os.path.join(folder, "text.pdf")], check=True)
