#!/usr/bin/env python3
"""ztredact mark, marks, apply and clear checked with outside programs.

The file: a page with a secret line and a line to keep, a link, a note with its
pop-up and a reply over the secret, a check box with widgets on two pages (one
over the secret), an XFA form; a second page with text of its own. Marks are
added with ztredact mark and with a mutool run script (CMYK fill, Times at 9
points, Q 5, Repeat). After applying:
- qpdf --check passes; qpdf --json shows no Redact, link, note, reply or widget,
  no XFA; the secret is absent from a qpdf --qdf copy and from every stream of the
  file decoded (stream_scan);
- pdftotext finds only the overlay text inside the mark and the kept line
  outside it; pdffonts lists Courier for a Courier overlay;
- pdftoppm draws the fill inside the mark and the page as before elsewhere;
- a Greek overlay letter is refused with its page and code and no file is written;
- --pages applies only the named pages' marks; clear removes the rest.

Usage: apply_check.py ZTREDACT
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "ztforms"))
from checks import check, summary, without_dates  # noqa: E402
from raw_pdf import raw_pdf  # noqa: E402
from stream_scan import words_left  # noqa: E402

from PIL import Image, ImageChops  # noqa: E402

ZTREDACT = sys.argv[1]
SECRET_MARK = (99, 695, 250, 712)  # page space; the page is 612 x 792


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, **kwargs)


def stream(entries, data):
    return "<< %s /Length %d >>\nstream\n%s\nendstream" % (entries, len(data), data)


def fixture(path, extra_annots="", extra_objects=()):
    page1 = ("BT /F1 12 Tf 100 700 Td (Secret number 4711) Tj ET\n"
             "BT /F1 12 Tf 100 500 Td (Keep this line) Tj ET\n"
             "0 0 1 rg 300 300 50 50 re f")
    page2 = "BT /F1 12 Tf 100 700 Td (Second page words) Tj ET"
    bodies = [
        "<< /Type /Catalog /Pages 2 0 R /AcroForm 11 0 R /NeedsRendering true >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R "
        "/Annots [8 0 R 9 0 R 10 0 R 13 0 R 14 0 R%s] >>" % extra_annots,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R /Annots [15 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream("", page1),
        stream("", page2),
        "<< /Type /Annot /Subtype /Link /Rect [100 698 160 712] /Border [0 0 0] "
        "/A << /S /URI /URI (https://example.org/secret) >> >>",
        "<< /Type /Annot /Subtype /Text /Rect [200 698 212 710] /Contents (about 4711) /Popup 10 0 R >>",
        "<< /Type /Annot /Subtype /Popup /Rect [400 600 500 700] /Parent 9 0 R >>",
        "<< /Fields [12 0 R] /XFA 16 0 R /DA (/Helv 0 Tf 0 g) >>",
        "<< /FT /Btn /T (agree) /Kids [13 0 R 15 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 12 0 R /Rect [230 700 240 710] /P 3 0 R >>",
        "<< /Type /Annot /Subtype /Text /Rect [500 100 512 112] /Contents (a reply) /IRT 9 0 R >>",
        "<< /Type /Annot /Subtype /Widget /Parent 12 0 R /Rect [100 100 110 110] /P 4 0 R >>",
        stream("", "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"/>"),
    ] + list(extra_objects)
    with open(path, "wb") as f:
        f.write(raw_pdf(bodies))


def qpdf_objects(path):
    """The objects of the file as qpdf --json (version 2) lists them."""
    out = run(["qpdf", "--json", "--json-key=qpdf", path])
    check(out.returncode == 0, "qpdf --json %s" % path)
    return json.loads(out.stdout.decode())["qpdf"][1] if out.returncode == 0 else {}


def text_in(pdf, page, area):
    x0, y0, x1, y1 = area
    out = run(["pdftotext", "-f", str(page), "-l", str(page), "-x", str(int(x0)), "-y", str(int(792 - y1)),
               "-W", str(int(x1 - x0)), "-H", str(int(y1 - y0)), pdf, "-"])
    return out.stdout.decode().split()


def render(pdf, page, out):
    run(["pdftoppm", "-f", str(page), "-l", str(page), "-r", "72", "-singlefile", "-png", pdf, out])
    return Image.open(out + ".png").convert("RGB")


def differing_outside(a, b, areas, margin=2):
    diff = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v else 0)
    for x0, y0, x1, y1 in areas:
        box = (int(x0) - margin, int(792 - y1) - margin, int(x1) + margin + 1, int(792 - y0) + margin + 1)
        diff.paste(0, box)
    return sum(1 for v in diff.getdata() if v)


def ztredact(*args):
    return run([ZTREDACT] + list(args))


def check_apply(work):
    src = os.path.join(work, "form.pdf")
    fixture(src)
    marked = os.path.join(work, "marked.pdf")
    area = ",".join(str(v) for v in SECRET_MARK)
    made = ztredact("mark", src, "1", area, "--text", "REDACTED", "--font", "courier", "--size", "10", marked)
    check(made.returncode == 0, "mark: %s" % made.stderr.decode())
    listed = ztredact("marks", marked, "--json")
    marks = json.loads(listed.stdout.decode()) if listed.returncode == 0 else []
    check(len(marks) == 1 and marks[0]["page"] == 1 and marks[0]["font"] == "Courier" and marks[0]["font_size"] == 10
          and marks[0]["fill"] == [0, 0, 0] and marks[0]["overlay_text"] == "REDACTED",
          "marks reads the new mark back: %s" % marks)

    out = os.path.join(work, "applied.pdf")
    applied = ztredact("apply", marked, out, "--json")
    check(applied.returncode == 0, "apply: %s" % applied.stderr.decode())
    if applied.returncode != 0:
        return
    summary_json = json.loads(applied.stdout.decode())
    check(summary_json["marks_applied"] == 1 and summary_json["fields_removed"] == 1 and summary_json["xfa_removed"]
          and summary_json["annotations_removed"] == 3, "apply summary: %s" % summary_json)
    qpdf = run(["qpdf", "--check", out])
    check(qpdf.returncode == 0, "qpdf --check: %s" % qpdf.stdout.decode()[-300:])

    objects = json.dumps(qpdf_objects(out))
    for gone in ('"/Redact"', '"/Link"', '"/Widget"', '"/XFA"', "about 4711", "a reply", '"/NeedsRendering"'):
        check(gone not in objects, "%s is still in the file" % gone)
    qdf = without_dates(run(["qpdf", "--qdf", "--object-streams=disable", out, "-"]).stdout)
    check(b"Secret" not in qdf and b"4711" not in qdf, "the secret is still in the uncompressed file")
    left = words_left(out, ["Secret", "4711"])
    check(not left, "the secret is still in a stream of the file: %s" % left)

    inside = text_in(out, 1, SECRET_MARK)
    check(inside == ["REDACTED"], "pdftotext inside the mark: %s" % inside)
    whole = run(["pdftotext", out, "-"]).stdout.decode()
    check("Keep this line" in whole and "Second page words" in whole, "the other text stays: %r" % whole)
    fonts = run(["pdffonts", out]).stdout.decode()
    check("Courier" in fonts, "pdffonts lists Courier: %s" % fonts)

    before = render(src, 1, os.path.join(work, "before"))
    after = render(out, 1, os.path.join(work, "after"))
    x, y = 105, 792 - 697
    check(after.getpixel((x, y)) == (0, 0, 0), "the fill is drawn: %s" % (after.getpixel((x, y)),))
    # The icons of the note and its reply, drawn larger than their Rects, went too.
    check(differing_outside(before, after, [SECRET_MARK, (198, 684, 224, 712), (498, 86, 522, 114)]) == 0,
          "the page changed outside the mark")
    check(after.getpixel((325, 792 - 325))[2] > 200, "the blue square stays")


def check_mutool_marks(work):
    src = os.path.join(work, "plain.pdf")
    fixture(src)
    script = os.path.join(work, "marks.js")
    out = os.path.join(work, "mutool-marked.pdf")
    with open(script, "w") as f:
        f.write("""
var doc = new PDFDocument(scriptArgs[0]);
var page = doc.loadPage(0);
var annot = page.createAnnotation("Redact");
// The page seen from its top-left corner: 99 695 250 712 in page space.
annot.setRect([99, 80, 250, 97]);
var obj = annot.getObject();
obj.put("IC", [0, 0, 0, 1]);
obj.put("DA", doc.newString("/TiRo 9 Tf 0 g"));
obj.put("Q", 5);
obj.put("Repeat", true);
obj.put("OverlayText", doc.newString("CODE"));
annot.update();
doc.save(scriptArgs[1]);
""")
    made = run(["mutool", "run", script, src, out])
    check(made.returncode == 0, "mutool run: %s" % made.stderr.decode())
    listed = ztredact("marks", out, "--json")
    marks = json.loads(listed.stdout.decode()) if listed.returncode == 0 else []
    check(len(marks) == 1 and marks[0]["font"] == "Times Roman" and marks[0]["font_size"] == 9
          and marks[0]["text_color"] == [0, 0, 0] and marks[0]["align"] == 2 and marks[0]["repeat"]
          and marks[0]["fill"] == [0, 0, 0] and marks[0]["overlay_text"] == "CODE",
          "mutool's mark: %s" % marks)
    applied_path = os.path.join(work, "mutool-applied.pdf")
    applied = ztredact("apply", out, applied_path)
    check(applied.returncode == 0, "apply mutool's mark: %s" % applied.stderr.decode())
    if applied.returncode == 0:
        inside = text_in(applied_path, 1, SECRET_MARK)
        check(inside and set(inside) == {"CODE"}, "repeated overlay text only: %s" % inside)
        check(run(["qpdf", "--check", applied_path]).returncode == 0, "qpdf --check mutool-applied")


def check_refusals_pages_and_clear(work):
    # A Greek overlay letter: refused with the page and code, no file.
    greek = os.path.join(work, "greek.pdf")
    fixture(greek, " 17 0 R", ["<< /Type /Annot /Subtype /Redact /Rect [99 695 250 712] /OverlayText <FEFF03B1> >>"])
    out = os.path.join(work, "greek-out.pdf")
    refused = ztredact("apply", greek, out)
    message = refused.stderr.decode()
    check(refused.returncode != 0 and "page 1" in message and "U+03B1" in message and not os.path.exists(out),
          "a Greek overlay is refused without a file: %s" % message)

    # Marks on both pages; only the second applied.
    src = os.path.join(work, "form.pdf")
    fixture(src)
    one = os.path.join(work, "one.pdf")
    two = os.path.join(work, "two.pdf")
    ztredact("mark", src, "1", ",".join(str(v) for v in SECRET_MARK), one)
    ztredact("mark", one, "2", "99,695,250,712", "--fill", "none", "--text", "X", two)
    listed = json.loads(ztredact("marks", two, "--json").stdout.decode() or "[]")
    check([m["page"] for m in listed] == [1, 2] and listed[1]["fill"] is None, "two marks: %s" % listed)
    partly = os.path.join(work, "partly.pdf")
    done = ztredact("apply", two, partly, "--pages", "2")
    check(done.returncode == 0, "apply --pages 2: %s" % done.stderr.decode())
    if done.returncode == 0:
        left = json.loads(ztredact("marks", partly, "--json").stdout.decode() or "[]")
        check([m["page"] for m in left] == [1], "the first page's mark stays: %s" % left)
        text = run(["pdftotext", partly, "-"]).stdout.decode()
        check("Secret number" in text and "Second page" not in text, "only page 2 redacted: %r" % text)
        check(text_in(partly, 2, SECRET_MARK) == ["X"], "no fill, the overlay text is still painted")
        cleared = os.path.join(work, "cleared.pdf")
        clear = ztredact("clear", partly, cleared)
        check(clear.returncode == 0 and json.loads(ztredact("marks", cleared, "--json").stdout.decode()) == [],
              "clear: %s" % clear.stderr.decode())
        check(run(["qpdf", "--check", cleared]).returncode == 0, "qpdf --check cleared")
        again = ztredact("clear", cleared, os.path.join(work, "again.pdf"))
        check(again.returncode != 0 and "there are no redaction marks to apply" in again.stderr.decode()
              and not os.path.exists(os.path.join(work, "again.pdf")), "clear without marks fails, no file")


def main():
    for tool in ("qpdf", "pdftotext", "pdftoppm", "pdffonts", "mutool"):
        check(shutil.which(tool) is not None, "%s is not installed" % tool)
    work = tempfile.mkdtemp(prefix="ztredact-apply-")
    try:
        check_apply(work)
        check_mutool_marks(work)
        check_refusals_pages_and_clear(work)
    finally:
        if os.environ.get("ZT_KEEP") is None:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept " + work)
    return summary("ztredact apply checks")


if __name__ == "__main__":
    sys.exit(main())
