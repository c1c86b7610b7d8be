#!/usr/bin/env python3
"""A tagged PDF of PAGES pages with LINES marked paragraphs each: a Document element holding
one P element per line (PAGES x LINES tags, titled "Paragraph L of page P"), each line's text marked with its MCID, the
pages' parent tree, /MarkInfo, a title and a language.

Usage: tagged_inputs.py OUT PAGES LINES
"""
import sys
import zlib


def build(pages, lines):
    objects = {}  # number -> bytes
    catalog, page_tree, font, root, document, parent_tree, info = 1, 2, 3, 4, 5, 6, 7
    next_number = 8
    page_ids, content_ids, element_ids = [], [], []
    for _ in range(pages):
        page_ids.append(next_number)
        content_ids.append(next_number + 1)
        next_number += 2
    for _ in range(pages * lines):
        element_ids.append(next_number)
        next_number += 1
    for p in range(pages):
        ops = []
        for line in range(lines):
            mcid = line
            y = 760 - 60 * line
            text = f"Paragraph {line + 1} of page {p + 1}: tagged text for the checker."
            ops.append(f"/P <</MCID {mcid}>> BDC BT /F1 12 Tf 72 {y} Td ({text}) Tj ET EMC")
        stream = zlib.compress("\n".join(ops).encode())
        objects[content_ids[p]] = (b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(stream) + stream
                                   + b"\nendstream")
        objects[page_ids[p]] = (f"<< /Type /Page /Parent {page_tree} 0 R /MediaBox [0 0 612 792] /Contents "
                                f"{content_ids[p]} 0 R /Resources << /Font << /F1 {font} 0 R >> >> "
                                f"/StructParents {p} /Tabs /S >>").encode()
        for line in range(lines):
            element = element_ids[p * lines + line]
            objects[element] = (f"<< /Type /StructElem /S /P /P {document} 0 R /Pg {page_ids[p]} 0 R "
                                f"/T (Paragraph {line + 1} of page {p + 1}) /K {line} >>").encode()
    kids = " ".join(f"{i} 0 R" for i in page_ids)
    objects[page_tree] = f"<< /Type /Pages /Kids [{kids}] /Count {pages} >>".encode()
    objects[font] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    elements = " ".join(f"{i} 0 R" for i in element_ids)
    objects[document] = f"<< /Type /StructElem /S /Document /P {root} 0 R /K [{elements}] >>".encode()
    nums = " ".join(f"{p} [{' '.join(f'{element_ids[p * lines + l]} 0 R' for l in range(lines))}]"
                    for p in range(pages))
    objects[parent_tree] = f"<< /Nums [{nums}] >>".encode()
    objects[root] = (f"<< /Type /StructTreeRoot /K [{document} 0 R] /ParentTree {parent_tree} 0 R "
                     f"/ParentTreeNextKey {pages} >>").encode()
    objects[info] = b"<< /Title (Tagged bench document) /Producer (bench) >>"
    objects[catalog] = (f"<< /Type /Catalog /Pages {page_tree} 0 R /StructTreeRoot {root} 0 R "
                        f"/MarkInfo << /Marked true >> /Lang (en-US) "
                        f"/ViewerPreferences << /DisplayDocTitle true >> >>").encode()
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    xref = len(out)
    count = max(objects) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % count
    for number in range(1, count):
        out += b"%010d 00000 n \n" % offsets[number]
    out += b"trailer\n<< /Size %d /Root %d 0 R /Info %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count, catalog, info, xref)
    return bytes(out)


if __name__ == "__main__":
    out, pages, lines = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with open(out, "wb") as f:
        f.write(build(pages, lines))
