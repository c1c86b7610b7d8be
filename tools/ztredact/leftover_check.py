#!/usr/bin/env python3
"""Nothing of a marked word left anywhere in the saved file, checked with outside programs.

Each case is a hand-made file with words under a mark (in the page's text, in the cell
of a tiling pattern that a path paints partly or wholly under the mark, in a Form XObject,
in an annotation's appearance stream, in a form field's appearance, in the alternate
text of marked content, in a resource that nothing draws, and drawn outside the
MediaBox of a page marked whole) and words away from it. The mark is added with
ztredact mark and applied with ztredact apply, which saves the whole file. Then, for
every case:
- no marked word is in the raw bytes of the file, in qpdf --qdf --object-streams=disable
  of it, in mutool show -b of any of its objects, or in what pdftotext reads;
- qpdf --check passes;
- every word pdftotext read outside the marks before is read again, its box within
  0.01 pt of where it was.

Usage: leftover_check.py ZTREDACT
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "ztforms"))
from checks import check, summary  # noqa: E402
from raw_pdf import raw_pdf  # noqa: E402

ZTREDACT = sys.argv[1]
FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, **kwargs)


def stream(entries, data):
    return "<< %s /Length %d >>\nstream\n%s\nendstream" % (entries, len(data), data)


def text(x, y, words, size=12):
    return "BT /F1 %d Tf %d %d Td (%s) Tj ET\n" % (size, x, y, words)


def one_page(content, resources="", annots="", extra=(), catalog_extra=""):
    """Objects: 1 catalog, 2 pages, 3 page, 4 font, 5 content, then the extra bodies (6, 7, ...)."""
    return [
        "<< /Type /Catalog /Pages 2 0 R %s >>" % catalog_extra,
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
        "/Resources << /Font << /F1 4 0 R >> %s >> %s >>" % (resources, annots),
        FONT,
        stream("", content),
    ] + list(extra)


KEEP = text(100, 300, "Keepme words") + text(300, 100, "Another keeper")
MARK = (90, 600, 320, 720)


def tiling(cell_words, step=(200, 40)):
    return stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 %d %d] /XStep %d /YStep %d "
                  "/Resources << /Font << /F1 4 0 R >> >>" % (step[0], step[1], step[0], step[1]),
                  "BT /F1 10 Tf 5 15 Td (%s) Tj ET" % cell_words)


def form(words, x=0, y=0):
    return stream("/Type /XObject /Subtype /Form /BBox [0 0 300 100] /Resources << /Font << /F1 4 0 R >> >>",
                  text(x, y, words))


CASES = [
    # name, objects, page of the mark, mark, words under it
    ("page text", one_page(text(100, 650, "PLAINSECRET") + KEEP), 1, MARK, ["PLAINSECRET"]),
    # The path covers more than the mark: it is painted around it, and its pattern's cell
    # puts the word under the mark in some tile.
    ("tiling pattern partly under", one_page("q /Pattern cs /P1 scn 50 600 400 80 re f Q\n" + KEEP,
                                             "/Pattern << /P1 6 0 R >>", extra=[tiling("PATSECRET")]),
     1, (40, 590, 260, 690), ["PATSECRET"]),
    ("tiling pattern wholly under", one_page("q /Pattern cs /P1 scn 100 620 200 80 re f Q\n" + KEEP,
                                             "/Pattern << /P1 6 0 R >>", extra=[tiling("PATWHOLE")]),
     1, MARK, ["PATWHOLE"]),
    ("tiling pattern stroked", one_page("q /Pattern CS /P1 SCN 20 w 100 630 300 40 re S Q\n" + KEEP,
                                        "/Pattern << /P1 6 0 R >>", extra=[tiling("PATSTROKE")]),
     1, MARK, ["PATSTROKE"]),
    ("form partly under", one_page("q 1 0 0 1 100 640 cm /Fm1 Do Q\n" + KEEP, "/XObject << /Fm1 6 0 R >>",
                                   extra=[form("FORMSECRET")]), 1, MARK, ["FORMSECRET"]),
    ("form nothing draws", one_page(text(100, 650, "SEENSECRET") + KEEP, "/XObject << /Unused 6 0 R >>",
                                    extra=[form("UNUSEDSECRET")]), 1, MARK, ["SEENSECRET", "UNUSEDSECRET"]),
    ("alternate text", one_page("/Span << /ActualText (ALTSECRET) >> BDC " + text(100, 650, "ALTWORD") + "EMC\n"
                                "/Span /MC1 BDC " + text(100, 620, "PROPWORD") + "EMC\n" + KEEP,
                                "/Properties << /MC1 << /ActualText (PROPSECRET) >> >>"),
     1, MARK, ["ALTSECRET", "ALTWORD", "PROPSECRET", "PROPWORD"]),
    ("annotation appearance", one_page(KEEP, annots="/Annots [6 0 R]", extra=[
        "<< /Type /Annot /Subtype /FreeText /Rect [100 640 300 680] /DA (/Helv 12 Tf 0 g) "
        "/Contents (NOTESECRET) /AP << /N 7 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 40] /Resources << /Font << /F1 4 0 R >> >>",
               text(5, 10, "APSECRET"))]), 1, MARK, ["NOTESECRET", "APSECRET"]),
    ("field appearance", one_page(KEEP, annots="/Annots [6 0 R]", catalog_extra="/AcroForm << /Fields [6 0 R] >>",
                                  extra=[
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (FIELDSECRET) /Rect [100 640 300 680] /P 3 0 R "
        "/DA (/Helv 12 Tf 0 g) /AP << /N 7 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 40] /Resources << /Font << /F1 4 0 R >> >>",
               "/Tx BMC " + text(5, 10, "WIDGETSECRET") + "EMC")]), 1, MARK, ["FIELDSECRET", "WIDGETSECRET"]),
]


def whole_page_case():
    """A page marked whole that draws left of its MediaBox; a second page keeps its words."""
    bodies = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Resources << /Font << /F1 4 0 R >> "
        "/Pattern << /P1 8 0 R >> >> >>",
        FONT,
        stream("", text(100, 650, "PAGESECRET") + text(-500, 400, "OUTSIDESECRET") +
               "/Pattern cs /P1 scn 700 100 200 200 re f\n" + text(100, 900, "ABOVESECRET")),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R /Resources << /Font << /F1 4 0 R >> >> >>",
        stream("", KEEP),
        tiling("OFFPAGESECRET"),
    ]
    return ("whole page", bodies, 1, (0, 0, 612, 792), ["PAGESECRET", "OUTSIDESECRET", "ABOVESECRET", "OFFPAGESECRET"])


# --- reading with the outside tools ----------------------------------------------

def pdftotext_words(pdf):
    """(page, text, x0, y0, x1, y1) of every word pdftotext finds."""
    html = run(["pdftotext", "-bbox", pdf, "-"]).stdout.decode(errors="replace")
    out = []
    for page, body in enumerate(re.split(r"<page ", html)[1:], start=1):
        for m in re.finditer(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>',
                             body):
            out.append((page, m.group(5)) + tuple(float(m.group(i)) for i in range(1, 5)))
    return out


def mutool_objects(pdf):
    """Every object of the file as mutool show -b prints it, streams decoded."""
    trailer = run(["mutool", "show", pdf, "trailer"]).stdout.decode(errors="replace")
    size = int(re.search(r"/Size\s+(\d+)", trailer).group(1))
    return b"".join(run(["mutool", "show", "-b", pdf, str(n)]).stdout for n in range(1, size))


def outside_marks(word, mark, height=792):
    """Whether a pdftotext word box (top-left origin) lies clear of the mark (page space)."""
    _, _, x0, y0, x1, y1 = word
    mx0, my0, mx1, my1 = mark
    return x1 <= mx0 or x0 >= mx1 or height - y0 <= my0 or height - y1 >= my1


def check_case(work, name, bodies, page, mark, secrets):
    slug = re.sub(r"\W+", "-", name)
    src = os.path.join(work, slug + ".pdf")
    with open(src, "wb") as f:
        f.write(raw_pdf(bodies))
    marked = os.path.join(work, slug + "-marked.pdf")
    out = os.path.join(work, slug + "-applied.pdf")
    made = run([ZTREDACT, "mark", src, str(page), ",".join(str(v) for v in mark), marked])
    check(made.returncode == 0, "%s: mark: %s" % (name, made.stderr.decode()))
    applied = run([ZTREDACT, "apply", marked, out])
    check(applied.returncode == 0, "%s: apply: %s" % (name, applied.stderr.decode()))
    if applied.returncode != 0:
        return
    qcheck = run(["qpdf", "--check", out])
    check(qcheck.returncode == 0, "%s: qpdf --check: %s" % (name, qcheck.stdout.decode()[-300:]))
    with open(out, "rb") as f:
        raw = f.read()
    qdf = run(["qpdf", "--qdf", "--object-streams=disable", out, "-"]).stdout
    check(len(qdf) > 0, "%s: qpdf --qdf wrote nothing" % name)
    shown = mutool_objects(out)
    check(len(shown) > 0, "%s: mutool show printed nothing" % name)
    read = " ".join(w[1] for w in pdftotext_words(out))
    for secret in secrets:
        word = secret.encode()
        check(word not in raw, "%s: %s is in the raw bytes" % (name, secret))
        check(word not in qdf, "%s: %s is in qpdf --qdf of the file" % (name, secret))
        check(word not in shown, "%s: %s is in an object mutool shows" % (name, secret))
        check(secret not in read, "%s: pdftotext reads %s" % (name, secret))

    before = [w for w in pdftotext_words(src) if w[1] not in secrets and (w[0] != page or outside_marks(w, mark))]
    after = pdftotext_words(out)
    check(before, "%s: the case has words away from the mark" % name)
    for word in before:
        same = [w for w in after if w[0] == word[0] and w[1] == word[1] and
                all(abs(a - b) <= 0.01 for a, b in zip(w[2:], word[2:]))]
        check(same, "%s: %r on page %d moved or went: %s" % (name, word[1], word[0],
                                                              [w for w in after if w[1] == word[1]]))


def main():
    for tool in ("qpdf", "pdftotext", "mutool"):
        check(shutil.which(tool) is not None, "%s is not installed" % tool)
    work = tempfile.mkdtemp(prefix="ztredact-leftover-")
    try:
        for case in CASES + [whole_page_case()]:
            check_case(work, *case)
    finally:
        if os.environ.get("ZT_KEEP") is None:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept " + work)
    return summary("ztredact leftover checks")


if __name__ == "__main__":
    sys.exit(main())
