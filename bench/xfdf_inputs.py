#!/usr/bin/env python3
"""Inputs of bench/xfdf.sh: blank documents of 1 and 100 pages with XFDF files of N
square comments on one page and spread over the 100 pages, and a form of 2,000 text
fields on 20 pages with an XFDF file that fills every field."""
import sys


def pdf(bodies):
    out = "%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(bodies):
        offsets.append(len(out))
        out += "%d 0 obj\n%s\nendobj\n" % (i + 1, body)
    xref = len(out)
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(bodies) + 1)
    out += "".join("%010d 00000 n \n" % o for o in offsets)
    out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(bodies) + 1, xref)
    return out


def blank(pages):
    kids = " ".join("%d 0 R" % (i + 3) for i in range(pages))
    return pdf(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages)] +
               ["<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"] * pages)


def comments(n, pages):
    rows = ['<square page="%d" rect="%d,%d,%d,%d" name="c%d" color="#FF0000"><contents>c %d</contents></square>\n' %
            (i % pages, 10 + i % 500, 10 + i % 700, 60 + i % 500, 60 + i % 700, i, i) for i in range(n)]
    return '<?xml version="1.0" encoding="UTF-8"?>\n<xfdf xmlns="http://ns.adobe.com/xfdf/"><annots>\n' + \
        "".join(rows) + "</annots></xfdf>\n"


def form(fields, pages):
    per_page = fields // pages
    first = 3 + pages
    bodies = ["<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%s] /DA (/Helv 10 Tf 0 g) "
              "/DR << /Font << /Helv %d 0 R >> >> >> >>" %
              (" ".join("%d 0 R" % (first + i) for i in range(fields)), first + fields),
              "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % (3 + p) for p in range(pages)), pages)]
    for p in range(pages):
        bodies.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [%s] >>" %
                      " ".join("%d 0 R" % (first + p * per_page + k) for k in range(per_page)))
    for i in range(fields):
        p, k = divmod(i, per_page)
        x, y = 20 + (k % 4) * 140, 20 + (k // 4) * 29
        bodies.append("<< /FT /Tx /T (f%d) /Subtype /Widget /P %d 0 R /DA (/Helv 8 Tf 0 g) /Rect [%d %d %d %d] >>" %
                      (i, 3 + p, x, y, x + 130, y + 25))
    bodies.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    return pdf(bodies)


def fill(fields):
    return '<?xml version="1.0" encoding="UTF-8"?>\n<xfdf xmlns="http://ns.adobe.com/xfdf/"><fields>\n' + \
        "".join('<field name="f%d"><value>value %d</value></field>\n' % (i, i) for i in range(fields)) + \
        "</fields></xfdf>\n"


folder, count = sys.argv[1], int(sys.argv[2])
for name, text in [("one.pdf", blank(1)), ("hundred.pdf", blank(100)), ("one.xfdf", comments(count, 1)),
                   ("hundred.xfdf", comments(count, 100)), ("form.pdf", form(2000, 20)), ("fill.xfdf", fill(2000))]:
    with open("%s/%s" % (folder, name), "w") as f:
        f.write(text)
