#!/usr/bin/python3
"""Writes the large XFA form of the layout and data-import benches into a folder:

  form.xdp  a template of 50 section subforms, each a captioned title field and 50 rows
            of three captioned fields (item and quantity with their captions on the left,
            a multi-line note with its caption on top), written out in full: 7,550 fields
            on about 280 pages; its datasets give every field a short value
  form.pdf  the same packets as the XFA array of a one-page document
  data.xml  a data file of about 16.5 MB for that form: the same fields with long notes,
            and a history of entries under each row that no field binds

Usage: xfa_large_form.py FOLDER
"""
import os
import sys
import zlib

T = "http://www.xfa.org/schema/xfa-template/3.3/"
D = "http://www.xfa.org/schema/xfa-data/1.0/"
SECTIONS, ROWS = 50, 50


def caption(text, placement, reserve):
    return ('<caption placement="%s" reserve="%s"><value><text>%s</text></value>'
            '<font typeface="Arial" size="8pt"/></caption>' % (placement, reserve, text))


def field(name, w, h, cap, extra=""):
    return ('<field name="%s" w="%s" h="%s">%s<font typeface="Arial" size="9pt"/>'
            '<border><edge thickness="0.5pt"/></border>%s</field>' % (name, w, h, cap, extra))


def row(r):
    return ('<subform name="row%d" layout="tb">' % r
            + field("item", "520pt", "22pt", caption("Item %d" % (r + 1), "left", "80pt"))
            + field("qty", "260pt", "22pt", caption("Quantity", "left", "80pt"))
            + field("note", "520pt", "34pt", caption("Note", "top", "12pt"),
                    '<ui><textEdit multiLine="1"/></ui>')
            + '</subform>')


def section(s, rows=ROWS):
    return ('<subform name="section%d" layout="tb">' % s
            + field("title", "540pt", "26pt", caption("Section", "left", "60pt"))
            + "".join(row(r) for r in range(rows)) + '</subform>')


def template(sections=SECTIONS, rows=ROWS):
    """The template of SECTIONS sections of ROWS rows each (the window's import check takes a smaller one)."""
    return ('<template xmlns="%s"><subform name="form1" layout="tb"><pageSet><pageArea name="Page">'
            '<contentArea x="36pt" y="36pt" w="540pt" h="720pt"/><medium short="612pt" long="792pt"/>'
            '</pageArea></pageSet>%s</subform></template>' % (T, "".join(section(s, rows) for s in range(sections))))


def short_data():
    out = []
    for s in range(SECTIONS):
        out.append("<section%d><title>Section %d</title>" % (s, s + 1))
        for r in range(ROWS):
            out.append("<row%d><item>Item %d.%d</item><qty>%d</qty><note>Note %d</note></row%d>"
                       % (r, s + 1, r + 1, (s * ROWS + r) % 97, r, r))
        out.append("</section%d>" % s)
    return "".join(out)


WORDS = ("delivery invoice pallet carton order supplier warehouse return credit batch shelf dock "
         "freight label customs ledger").split()


def words(seed, count):
    return " ".join(WORDS[(seed * 7 + i * 3) % len(WORDS)] for i in range(count))


def long_data():
    out = []
    for s in range(SECTIONS):
        out.append("<section%d>\n<title>Section %d of the yearly stock report</title>\n" % (s, s + 1))
        for r in range(ROWS):
            n = s * ROWS + r
            out.append("<row%d>\n<item>Item %d.%d, %s</item>\n<qty>%d</qty>\n<note>%s</note>\n<history>\n"
                       % (r, s + 1, r + 1, words(n, 4), n % 97, words(n, 280)))
            out.extend('<entry date="2026-%02d-%02d" by="clerk %d"><what>%s</what></entry>\n'
                       % (k % 12 + 1, k % 28 + 1, k % 9, words(n + k, 8)) for k in range(38))
            out.append("</history>\n</row%d>\n" % r)
        out.append("</section%d>\n" % s)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<xfa:datasets xmlns:xfa="%s">\n<xfa:data>\n<form1>\n%s'
            '</form1>\n</xfa:data>\n</xfa:datasets>\n' % (D, "".join(out)))


def pdf(path, packets):
    """A one-page document whose AcroForm holds the XFA array of the given packets."""
    bodies, refs = [], []
    for name, data in packets:
        packed = zlib.compress(data.encode())
        bodies.append(b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(packed) + packed + b"\nendstream")
        refs.append(b"(%s) %d 0 R" % (name.encode(), 4 + len(bodies) - 1))
    objects = [b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /XFA [" + b" ".join(refs) + b"] >> >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"] + bodies
    out = b"%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def main():
    folder = sys.argv[1]
    datasets = '<xfa:datasets xmlns:xfa="%s"><xfa:data><form1>%s</form1></xfa:data></xfa:datasets>' % (D, short_data())
    pre, post = '<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/">', "</xdp:xdp>"
    form = template()
    with open(os.path.join(folder, "form.xdp"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n' + pre + form + datasets + post + "\n")
    pdf(os.path.join(folder, "form.pdf"), [("preamble", pre), ("template", form), ("datasets", datasets),
                                           ("postamble", post)])
    data = long_data()
    with open(os.path.join(folder, "data.xml"), "w") as f:
        f.write(data)
    print("xfa large form: XDP %.1f MB, data file %.1f MB" % (
        os.path.getsize(os.path.join(folder, "form.xdp")) / 1e6, len(data.encode()) / 1e6))


if __name__ == "__main__":
    main()
