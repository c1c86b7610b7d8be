#!/usr/bin/env python3
"""ztredact scan, remove-hidden, sanitize and find checked with outside programs.

A file made here holds document information, an XMP stream, two embedded files
and an attachment comment, a note with its pop-up, a link, a JavaScript open
action and name tree, bookmarks, a layer that is off, private application data
and invisible text. Its counts are compared with pdfinfo, pdfinfo -meta and -js,
pdfdetach -list, qpdf --json and exiftool; after sanitising each of them finds
nothing, no stream of the file decoded (stream_scan) holds the removed texts, qpdf --check
passes and the visible text stays. Removing bookmarks alone
leaves the scripts. texlive's VisualPSTricks.pdf (layers off by default,
JavaScript, a form, bookmarks) is sanitised end to end.

Usage: hidden_check.py ZTREDACT
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "ztforms"))
from checks import check, summary  # noqa: E402
from stream_scan import words_left  # noqa: E402
from raw_pdf import raw_pdf  # noqa: E402

ZTREDACT = sys.argv[1]
VISUAL = "/usr/share/doc/texlive-doc/latex/visualpstricks/VisualPSTricks.pdf"
XMP = ('<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
       '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="" '
       'xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:creator><rdf:Seq><rdf:li>Hidden Author</rdf:li>'
       '</rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end="w"?>')


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, **kwargs)


def stream(entries, data):
    return "<< %s /Length %d >>\nstream\n%s\nendstream" % (entries, len(data), data)


def fixture(path):
    content = ("BT /F1 12 Tf 72 700 Td (Visible words) Tj ET\n"
               "q BT 3 Tr /F1 12 Tf 72 650 Td (Ghost words) Tj ET Q\n"
               "/OC /L1 BDC BT /F1 12 Tf 72 600 Td (Layer words) Tj ET EMC")
    bodies = [
        "<< /Type /Catalog /Pages 2 0 R /Metadata 6 0 R /Outlines 7 0 R /PageMode /UseOutlines "
        "/OpenAction 10 0 R /Names << /EmbeddedFiles << /Names [(one.txt) 11 0 R (two.txt) 13 0 R] >> "
        "/JavaScript << /Names [(init) 10 0 R] >> >> /PieceInfo << /App << /Private (x) >> >> "
        "/OCProperties << /OCGs [15 0 R] /D << /OFF [15 0 R] /Order [15 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> "
        "/Properties << /L1 15 0 R >> >> /Contents 5 0 R /PieceInfo << /App << /Private (y) >> >> "
        "/Annots [16 0 R 17 0 R 18 0 R 19 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream("", content),
        stream("/Type /Metadata /Subtype /XML", XMP),
        "<< /Type /Outlines /First 8 0 R /Last 9 0 R /Count 2 >>",
        "<< /Title (Chapter one) /Parent 7 0 R /Next 9 0 R /Dest [3 0 R /Fit] >>",
        "<< /Title (Chapter two) /Parent 7 0 R /Prev 8 0 R /Dest [3 0 R /Fit] >>",
        "<< /S /JavaScript /JS (app.alert\\('hidden script'\\);) >>",
        "<< /Type /Filespec /F (one.txt) /EF << /F 12 0 R >> >>",
        stream("/Type /EmbeddedFile", "first attachment"),
        "<< /Type /Filespec /F (two.txt) /EF << /F 14 0 R >> >>",
        stream("/Type /EmbeddedFile", "second attachment"),
        "<< /Type /OCG /Name (Hidden layer) >>",
        "<< /Type /Annot /Subtype /Text /Rect [300 700 320 720] /Contents (a hidden note) /Popup 17 0 R >>",
        "<< /Type /Annot /Subtype /Popup /Rect [320 600 500 700] /Parent 16 0 R >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 695 150 712] /A << /S /URI /URI (https://example.org) >> >>",
        "<< /Type /Annot /Subtype /FileAttachment /Rect [400 400 410 410] /FS 11 0 R >>",
    ]
    data = raw_pdf(bodies)
    data = data.replace(b"/Root 1 0 R", b"/Root 1 0 R /Info << /Title (Hidden title) /Author (Hidden Author) >>")
    with open(path, "wb") as f:
        f.write(data)


def scan(pdf):
    out = run([ZTREDACT, "scan", pdf, "--json"])
    check(out.returncode == 0, "scan %s: %s" % (pdf, out.stderr.decode()))
    return {c["category"]: c["count"] for c in json.loads(out.stdout.decode() or "[]")}


def outside(pdf):
    """What the outside programs find."""
    info = run(["pdfinfo", pdf]).stdout.decode()
    qpdf = run(["qpdf", "--json", "--json-key=qpdf", pdf]).stdout.decode()
    return {
        "title": "Hidden title" in info,
        "meta": "Hidden Author" in run(["pdfinfo", "-meta", pdf]).stdout.decode(),
        "js": "hidden script" in run(["pdfinfo", "-js", pdf]).stdout.decode(),
        "files": run(["pdfdetach", "-list", pdf]).stdout.decode().splitlines()[:1],
        "outlines": '"/Outlines"' in qpdf,
        "openaction": '"/OpenAction"' in qpdf,
        "ocproperties": re.search(r'"/OFF": \[\s*"\d+ \d+ R"', qpdf) is not None,
        "pieceinfo": '"/PieceInfo"' in qpdf,
        "exif": "Hidden Author" in run(["exiftool", pdf]).stdout.decode(),
        "text": run(["pdftotext", pdf, "-"]).stdout.decode(),
    }


def check_fixture(work):
    src = os.path.join(work, "hidden.pdf")
    fixture(src)
    before = outside(src)
    check(before["title"] and before["meta"] and before["js"] and before["outlines"] and before["openaction"]
          and before["ocproperties"] and before["pieceinfo"] and before["exif"], "the fixture holds it all: %s" % before)
    # The two of the name tree and the attachment comment's.
    check(before["files"] == ["3 embedded files"], "pdfdetach: %s" % before["files"])
    counts = scan(src)
    want = {"metadata": 3, "attachments": 3, "comments": 1, "fields": 0, "hidden-text": 11, "hidden-layers": 2,
            "bookmarks": 2, "links": 3, "private-data": 2}
    check(counts == want, "scan counts %s, want %s" % (counts, want))

    only = os.path.join(work, "no-bookmarks.pdf")
    done = run([ZTREDACT, "remove-hidden", src, "bookmarks", only, "--json"])
    check(done.returncode == 0, "remove-hidden bookmarks: %s" % done.stderr.decode())
    if done.returncode == 0:
        after = outside(only)
        check(not after["outlines"] and after["js"] and after["title"], "only the bookmarks went: %s" % after)
        check(json.loads(done.stdout.decode()) == [{"category": "bookmarks", "label": "Bookmarks", "count": 2}],
              "remove-hidden report: %s" % done.stdout.decode())

    clean = os.path.join(work, "sanitized.pdf")
    done = run([ZTREDACT, "sanitize", src, clean])
    check(done.returncode == 0, "sanitize: %s" % done.stderr.decode())
    if done.returncode != 0:
        return
    check(run(["qpdf", "--check", clean]).returncode == 0, "qpdf --check after sanitising")
    after = outside(clean)
    for key in ("title", "meta", "js", "outlines", "openaction", "ocproperties", "pieceinfo", "exif"):
        check(not after[key], "%s still found after sanitising" % key)
    check(after["files"] == ["0 embedded files"], "pdfdetach after sanitising: %s" % after["files"])
    check("Visible words" in after["text"] and "Ghost" not in after["text"] and "Layer" not in after["text"],
          "pdftotext after sanitising: %r" % after["text"])
    check(all(v == 0 for v in scan(clean).values()), "a second scan finds nothing")
    raw = run(["qpdf", "--qdf", "--object-streams=disable", clean, "-"]).stdout
    for secret in (b"hidden script", b"a hidden note", b"Hidden title"):
        check(secret not in raw, "%s is still in the file" % secret.decode())
    left = words_left(clean, ["hidden script", "a hidden note", "Hidden title", "Ghost"])
    check(not left, "still in a stream of the sanitised file: %s" % left)
    nothing = run([ZTREDACT, "remove-hidden", clean, "metadata", os.path.join(work, "again.pdf")])
    check(nothing.returncode != 0 and not os.path.exists(os.path.join(work, "again.pdf")),
          "removing what is not there fails without a file")


def check_visual(work):
    check(os.path.exists(VISUAL), "%s missing (texlive-doc)" % VISUAL)
    if not os.path.exists(VISUAL):
        return
    counts = scan(VISUAL)
    check(counts.get("links", 0) > 0 and counts.get("bookmarks", 0) > 0 and counts.get("fields", 0) > 0,
          "VisualPSTricks: scripts, bookmarks and a form are found: %s" % counts)
    out = os.path.join(work, "visual.pdf")
    done = run([ZTREDACT, "sanitize", VISUAL, out])
    check(done.returncode == 0, "sanitize VisualPSTricks: %s" % done.stderr.decode())
    if done.returncode != 0:
        return
    check(run(["qpdf", "--check", out]).returncode == 0, "qpdf --check VisualPSTricks sanitised")
    info = run(["pdfinfo", out]).stdout.decode()
    check("JavaScript:      no" in info and "Form:            none" in info and "Pages:           261" in info,
          "pdfinfo after sanitising: %s" % info)
    check(run(["pdfinfo", "-js", out]).stdout.strip() == b"", "pdfinfo -js finds no script")
    check(all(v == 0 for v in scan(out).values()), "VisualPSTricks: a second scan finds nothing")


def check_find(work):
    text = os.path.join(work, "text.txt")
    with open(text, "w") as f:
        f.write("call (555) 123-4567, mail jo@example.org, card 4111 1111 1111 1111, ssn 123-45-6789, "
                "on 5 March 2024\n")
    want = {"phone": "(555) 123-4567", "email": "jo@example.org", "card": "4111 1111 1111 1111",
            "ssn": "123-45-6789", "date": "5 March 2024"}
    for pattern, match in want.items():
        out = run([ZTREDACT, "find", pattern, text])
        check(out.returncode == 0 and out.stdout.decode().splitlines() == [match],
              "find %s: %r" % (pattern, out.stdout.decode()))


def main():
    for tool in ("qpdf", "pdfinfo", "pdfdetach", "exiftool", "pdftotext"):
        check(shutil.which(tool) is not None, "%s is not installed" % tool)
    work = tempfile.mkdtemp(prefix="ztredact-hidden-")
    try:
        check_fixture(work)
        check_find(work)
        check_visual(work)
    finally:
        if os.environ.get("ZT_KEEP") is None:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept " + work)
    return summary("ztredact hidden-information checks")


if __name__ == "__main__":
    sys.exit(main())
