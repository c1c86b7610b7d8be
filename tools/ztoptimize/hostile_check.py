#!/usr/bin/env python3
"""A Form XObject that draws itself, through the tools that walk page content.

The page draws a Form that draws an image, a line of text and then itself a hundred
times (moved each time, so every drawing at one level has the same size); a second
file scales each self-draw differently, so that no two drawings are alike. Each tool
must end within its watchdog of 5 s of wall time: optimise (a copy that qpdf and pdftoppm read, or
for the second file the refusal naming the step budget), audit, export to Word and
render (the PNG that ImageMagick reads) and redact the whole page: the Form is drawn
once, so the redacted copy keeps no drawing of itself, and neither qpdf's
uncompressed copy nor pdftotext holds the word. A run that fails, is killed by a signal
or outlives its watchdog fails the check. The small files of wild_files.py (cut
cross-reference data, a missing page tree, encryption, a catalog in the trailer, a
giant image, a password for the attachments only) go through the same tools under the
same watchdog; those the page reader refuses are exported and drawn. Any failure prints
FAILED and exits non-zero; a missing tool is a failure too.

usage: hostile_check.py ZTOPTIMIZE ZTEXPORT ZTREDACT ZTRENDER
(the variable ZTTEXT names zttext, which the block on glyph boxes and readings runs)
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import zipfile

sys.dont_write_bytecode = True  # the source folder stays clean
from outside_check import PdfBuilder  # noqa: E402
import wild_files  # noqa: E402

FAILURES = []
# Wall seconds each tool may take over each file.
WATCHDOG = 5.0


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        FAILURES.append(what)


def run(args, timeout=WATCHDOG):
    """The finished run, or None when it did not end within TIMEOUT seconds of wall time (a tool
    run is held to the WATCHDOG), when it was killed then."""
    try:
        return subprocess.run(args, capture_output=True, check=False, timeout=timeout)
    except subprocess.TimeoutExpired:
        print("        %s outlived its %g s" % (os.path.basename(args[0]), timeout))
        return None


def how_it_ended(done):
    """The exit of a finished run in words, with the end of what it wrote on standard error."""
    if done.returncode < 0:
        try:
            name = signal.Signals(-done.returncode).name
        except ValueError:
            name = "signal %d" % -done.returncode
        ended = "killed by %s" % name
    else:
        ended = "exit code %d" % done.returncode
    said = done.stderr.decode(errors="replace").strip()[-400:]
    return "%s: %s" % (ended, said) if said else ended


def check_succeeded(done, what):
    """A run that ended in time ended well: a failure or a signal fails the check."""
    if done is not None:
        check(done.returncode == 0, "%s succeeds (%s)" % (what, how_it_ended(done)))
    return done is not None and done.returncode == 0


def self_drawing_pdf(path, step, pages=1):
    """Pages whose Form draws the image, the word "Hostile" and itself 100 times."""
    draws = b"".join(b"q " + step(i) + b" cm /Fm Do Q\n" for i in range(100))
    pdf = PdfBuilder()
    catalog, tree = pdf.reserve(), pdf.reserve()
    content = pdf.add(pdf.stream(b"", b"q 288 0 0 288 72 400 cm /Fm Do Q\n", flate=False))
    form = pdf.reserve()
    image = pdf.add(pdf.stream(b"/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray "
                               b"/BitsPerComponent 8", bytes(range(64)) * 64, flate=False))
    font = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pdf.set(form, pdf.stream(b"/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [0.5 0 0 0.5 0 0] "
                             b"/Resources << /XObject << /Fm %d 0 R /Im %d 0 R >> /Font << /F1 %d 0 R >> >>"
                             % (form, image, font),
                             b"/Im Do\nBT /F1 1 Tf 0.1 0.1 Td (Hostile) Tj ET\n" + draws))
    kids = [pdf.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                    b"/Resources << /XObject << /Fm %d 0 R >> >> >>" % (tree, content, form)) for _ in range(pages)]
    pdf.set(catalog, b"<< /Type /Catalog /Pages %d 0 R >>" % tree)
    pdf.set(tree, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), pages))
    pdf.write(path, catalog)


def check_redacted(redacted, tmp, name):
    """The redacted copy is sound and no byte of it, streams uncompressed, holds the word."""
    qpdf = run(["qpdf", "--check", redacted], timeout=60)
    check(qpdf is not None and qpdf.returncode == 0, "qpdf --check reads the redaction of %s" % name)
    plain = os.path.join(tmp, "redacted-qdf.pdf")
    expanded = run(["qpdf", "--qdf", "--object-streams=disable", redacted, plain], timeout=60)
    check(expanded is not None and expanded.returncode == 0, "qpdf --qdf expands the redaction of %s" % name)
    if expanded is not None and expanded.returncode == 0:
        with open(plain, "rb") as f:
            check(b"Hostile" not in f.read(), "no byte of the redaction of %s holds the word" % name)
    text = run(["pdftotext", redacted, "-"], timeout=60)
    check(text is not None and text.returncode == 0 and b"Hostile" not in text.stdout,
          "pdftotext finds no word in the redaction of %s" % name)


def moved(i):
    return b"1 0 0 1 %d 0" % (i % 7)


def scaled(i):
    return b"1.%04d 0 0 1.%04d 0 0" % (1000 + i, 1000 + i)


# ---- files from the wild: damaged cross-reference data and page trees, encryption,
# a catalog in the trailer, a giant image ----

# The wild files each tool must open (a refusal in its own words is no failure for the others).
WILD_FILES_RENDERED = ("cut-xref-stream.pdf", "missing-pages.pdf", "r6-empty-user-password.pdf",
                       "r6-faulty-filter-length.pdf", "giant-jbig2.pdf")


def check_wild_files(tmp, ztoptimize, ztexport, ztredact, ztrender):
    """Every tool over every wild file ends within the watchdog without being killed by a
    signal; the files with pages are optimised into copies qpdf reads and are drawn."""
    for name, make in wild_files.MAKERS.items():
        path = os.path.join(tmp, name)
        make(path)
        runs = {
            "ztoptimize run": [ztoptimize, "run", path, os.path.join(tmp, "wild-optimized.pdf")],
            "ztexport docx": [ztexport, "docx", path, os.path.join(tmp, "wild.docx")],
            "ztredact rewrite": [ztredact, "rewrite", path, "1", "0,0,612,792", os.path.join(tmp, "wild-redacted.pdf")],
            "ztrender": [ztrender, path, "1", "0.5", os.path.join(tmp, "wild.png")],
        }
        for what, args in runs.items():
            done = run(args)
            check(done is not None, "%s of %s ends within %g s of wall time" % (what, name, WATCHDOG))
            if done is None:
                continue
            check(done.returncode >= 0, "%s of %s is not killed (%s)" % (what, name, how_it_ended(done)))
            if name not in WILD_FILES_RENDERED:
                continue
            if what in ("ztoptimize run", "ztrender") and check_succeeded(done, "%s of %s" % (what, name)):
                if what == "ztoptimize run":
                    qpdf = run(["qpdf", "--check", args[3]], timeout=60)
                    check(qpdf is not None and qpdf.returncode == 0, "qpdf --check reads the optimised %s" % name)


# The wild files the page reader refuses as they are, which the object layer opens:
# every reading, the office export's too, opens them.
WILD_FILES_THE_READER_REFUSES = ("r6-faulty-filter-length.pdf", "attachment-only-encryption.pdf")


def check_wild_files_the_reader_refuses(tmp, ztexport, ztrender):
    """The Word export and the drawing of the files the page reader refuses succeed
    within the watchdog, and the Word file is a sound archive that xmllint reads."""
    for name in WILD_FILES_THE_READER_REFUSES:
        path = os.path.join(tmp, name)
        wild_files.MAKERS[name](path)
        docx = os.path.join(tmp, "refused.docx")
        exported = run([ztexport, "docx", path, docx])
        check(exported is not None, "ztexport docx of %s ends within %g s of wall time" % (name, WATCHDOG))
        if check_succeeded(exported, "ztexport docx of %s" % name):
            body = os.path.join(tmp, "refused.xml")
            with zipfile.ZipFile(docx) as z, open(body, "wb") as f:
                f.write(z.read("word/document.xml"))
            lint = run(["xmllint", "--xpath", "string(//*[local-name()='body'])", body], timeout=60)
            check(lint is not None and wild_files.PAGE_TEXT in lint.stdout,
                  "xmllint reads the page's words in the Word file of %s" % name)
        drawn = run([ztrender, path, "1", "0.5", os.path.join(tmp, "refused.png")])
        check(drawn is not None, "ztrender of %s ends within %g s of wall time" % (name, WATCHDOG))
        check_succeeded(drawn, "ztrender of %s" % name)


# ---- Glyphs with odd boxes under redaction, and text other readers read -------------
#
# Each fixture is one page made here. The redaction fixtures draw their glyphs where
# their boxes used to miss them: a Type 3 font whose matrix turns glyph space upside
# down shown through a text matrix that turns it back, a non-embedded Symbol font whose
# Differences rename codes 1-8, a mark without advance, a FreeText annotation and a
# filled-in text field. `ztredact count` finds the glyphs drawn in the area, `rewrite`
# leaves no ink there (pdftoppm), pdftotext still reads the rest and qpdf checks the
# copy. The reading fixtures are read by zttext as pdftotext and mutool read them.

HELVETICA = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
KEPT_LINE = b"BT /F1 12 Tf 100 400 Td (Keep me) Tj ET\n"


def one_page_pdf(path, content, fonts=b"", more=b"", annots=None):
    """A page of 612 x 792 points showing CONTENT, with Helvetica as F1 beside FONTS, the resources
    MORE(pdf) gives and the annotations ANNOTS(pdf) adds (their ids)."""
    pdf = PdfBuilder()
    catalog, tree = pdf.reserve(), pdf.reserve()
    resources = more(pdf) if callable(more) else more
    font_entries = fonts(pdf) if callable(fonts) else fonts
    contents = pdf.add(pdf.stream(b"", content, flate=False))
    extra = b""
    if annots:
        extra = b" /Annots [%s]" % b" ".join(b"%d 0 R" % a for a in annots(pdf, tree))
    page = pdf.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                   b"/Resources << /Font << /F1 %s %s >> %s >>%s >>"
                   % (tree, contents, HELVETICA, font_entries, resources, extra))
    pdf.set(tree, b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    pdf.set(catalog, b"<< /Type /Catalog /Pages %d 0 R%s >>"
            % (tree, pdf.acroform if hasattr(pdf, "acroform") else b""))
    pdf.write(path, catalog)


def flipped_type3_pdf(path):
    """SECRET in a Type 3 font with /FontMatrix [1 0 0 -1 0 0] under a negative text matrix: the
    glyphs draw 100.75 .. 171.75 across and 600.75 .. 609.75 up."""
    letters = b"SECRT"

    def fonts(pdf):
        procs = b" ".join(b"/%c %d 0 R" % (c, pdf.add(pdf.stream(b"", b"80 0 0 0 75 75 d1 5 5 65 65 re f",
                                                                   flate=False))) for c in letters)
        return (b"/T3 << /Type /Font /Subtype /Type3 /FontMatrix [1 0 0 -1 0 0] /FontBBox [0 0 75 75] "
                b"/CharProcs << %s >> /Encoding << /Type /Encoding /Differences [%s] >> /FirstChar 67 "
                b"/LastChar 84 /Widths [%s] /Resources << >> >>"
                % (procs, b" ".join(b"%d /%c" % (c, c) for c in letters), b" ".join([b"80"] * 18)))
    one_page_pdf(path, b"BT /T3 1 Tf 0.15 0 0 -0.15 100 600 Tm (SECRET) Tj ET\n" + KEPT_LINE, fonts)


def symbol_differences_pdf(path):
    """Codes 1-8 of a non-embedded Symbol font renamed to degree, mu, plusminus, Omega, alpha, beta,
    gamma and delta at 24 pt: Omega starts 36.6 after the origin at 100."""
    one_page_pdf(path, b"BT /S1 24 Tf 100 600 Td (\\001\\002\\003\\004\\005\\006\\007\\010) Tj ET\n" + KEPT_LINE,
                 b"/S1 << /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding << /Type /Encoding "
                 b"/Differences [1 /degree /mu /plusminus /Omega /alpha /beta /gamma /delta] >> >>")


def zero_advance_pdf(path):
    """ABC^DEF in Courier at 24 pt whose Widths give the circumflex no advance: it draws about
    146 .. 155 across and 610 .. 614 up, away from its origin at 143.2."""
    widths = b" ".join(b"0" if c == 0x5E else b"600" for c in range(65, 0x7B))
    one_page_pdf(path, b"BT /Z 24 Tf 100 600 Td (ABC^DEF) Tj ET\n" + KEPT_LINE,
                 b"/Z << /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 65 /LastChar 122 "
                 b"/Widths [%s] >>" % widths)


def annotated_pdf(path):
    """A FreeText annotation of eight words and a filled-in text field in 100 .. 400 x 520 .. 620."""
    def annots(pdf, tree):
        def appearance(text):
            return pdf.add(pdf.stream(b"/Type /XObject /Subtype /Form /BBox [0 0 300 40] "
                                      b"/Resources << /Font << /F1 %s >> >>" % HELVETICA,
                                      b"BT /F1 12 Tf 5 15 Td (%s) Tj ET" % text, flate=False))
        comment = pdf.add(b"<< /Type /Annot /Subtype /FreeText /Rect [100 580 400 620] "
                          b"/Contents (Eight words of a comment stay put here) /DA (/Helv 12 Tf 0 g) "
                          b"/AP << /N %d 0 R >> >>" % appearance(b"Eight words of a comment stay put here"))
        field = pdf.add(b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (account) /V (Filled in number) "
                        b"/Rect [100 520 400 560] /DA (/Helv 12 Tf 0 g) /AP << /N %d 0 R >> >>"
                        % appearance(b"Filled in number"))
        pdf.acroform = b" /AcroForm << /Fields [%d 0 R] /DA (/Helv 12 Tf 0 g) >>" % field
        return [comment, field]
    one_page_pdf(path, KEPT_LINE, annots=annots)


def ink_in(pdf, area, tmp):
    """Whether pdftoppm draws anything darker than mid grey inside AREA (x0, y0, x1, y1 in page
    space) of the first page; None when it fails."""
    x0, y0, x1, y1 = area
    base = os.path.join(tmp, "ink")
    drawn = run(["pdftoppm", "-gray", "-r", "72", "-x", str(int(x0)), "-y", str(int(792 - y1)),
                 "-W", str(int(x1 - x0)), "-H", str(int(y1 - y0)), "-singlefile", pdf, base], timeout=60)
    if drawn is None or drawn.returncode != 0 or not os.path.exists(base + ".pgm"):
        return None
    with open(base + ".pgm", "rb") as f:
        # pdftoppm writes "P5", the size and the largest value on a line each, then the samples.
        samples = f.read().split(b"\n", 3)[3]
    return len(samples) > 0 and min(samples) < 128


def read_words(args, any_exit=False):
    """The words a reader prints; None when it fails (with ANY_EXIT, only when a signal ends it: mutool
    exits 1 after a page with a syntax error, whose text it has printed)."""
    done = run(args, timeout=60)
    if done is None or done.returncode < 0 or (done.returncode != 0 and not any_exit):
        return None
    return done.stdout.decode(errors="replace").split()


def hits(ztredact, pdf, area):
    done = run([ztredact, "count", pdf, "1", "%g,%g,%g,%g" % area])
    if done is None or done.returncode != 0:
        return None
    return int(done.stdout.split()[0])


def check_odd_glyph_redaction(ztredact, tmp):
    cases = (
        ("the flipped Type 3 font", flipped_type3_pdf, (100, 600, 172, 611), 6, ["Keep", "me"]),
        ("the Symbol Differences font", symbol_differences_pdf, (137, 590, 210, 620), 5,
         ["\u00b0\u00b5\u00b1", "Keep", "me"]),
        ("the zero-advance mark", zero_advance_pdf, (145, 607, 156, 616), 2, ["ABC", "EF", "Keep", "me"]),
    )
    for name, make, area, expected, left in cases:
        source = os.path.join(tmp, "odd.pdf")
        redacted = os.path.join(tmp, "odd-redacted.pdf")
        make(source)
        check(ink_in(source, area, tmp) is True, "pdftoppm draws %s inside its area" % name)
        counted = hits(ztredact, source, area)
        check(counted == expected, "ztredact count finds the %d glyphs of %s drawn in the area (%s)"
              % (expected, name, counted))
        rewrite = run([ztredact, "rewrite", source, "1", "%g,%g,%g,%g" % area, redacted])
        if not check_succeeded(rewrite, "the redaction of %s" % name):
            continue
        qpdf = run(["qpdf", "--check", redacted], timeout=60)
        check(qpdf is not None and qpdf.returncode == 0, "qpdf --check reads the redaction of %s" % name)
        check(ink_in(redacted, area, tmp) is False, "pdftoppm draws nothing of %s inside the area" % name)
        words = read_words(["pdftotext", redacted, "-"])
        check(words == left, "pdftotext reads %s of the redaction of %s (%s)" % (left, name, words))
        check(hits(ztredact, redacted, area) == 0, "ztredact count finds nothing left of %s" % name)

    source = os.path.join(tmp, "annotated.pdf")
    redacted = os.path.join(tmp, "annotated-redacted.pdf")
    annotated_pdf(source)
    words = read_words(["pdftotext", source, "-"]) or []
    check("comment" in words and "Filled" in words, "pdftotext reads the annotation and the field (%s)" % words)
    rewrite = run([ztredact, "rewrite", source, "1", "90,510,410,630", redacted])
    if check_succeeded(rewrite, "the redaction of the annotated page"):
        said = rewrite.stdout.decode(errors="replace")
        check("1 annotation(s) removed, 1 field(s) removed" in said,
              "the rewrite's summary tells the annotation and the field it removed (%s)" % said.strip())
        qpdf = run(["qpdf", "--check", redacted], timeout=60)
        check(qpdf is not None and qpdf.returncode == 0, "qpdf --check reads the redaction of the annotated page")
        for reader in (["pdftotext", redacted, "-"], ["mutool", "draw", "-F", "txt", "-o", "-", redacted]):
            check(read_words(reader) == ["Keep", "me"],
                  "%s reads only the page's own line after the rewrite (%s)" % (reader[0], read_words(reader)))
        with open(redacted, "rb") as f:
            check(b"account" not in f.read(), "no field named account is left in the rewrite")


def reading_fixtures(tmp):
    """(name, path, words of ours that mutool misses at the start) of each reading fixture."""
    def patterns(pdf):
        tiling = pdf.add(pdf.stream(b"/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] "
                                    b"/XStep 4 /YStep 4 /Resources << >>", b"0 0 1 rg 0 0 2 2 re f", flate=False))
        shading = pdf.add(b"<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 600 0] "
                          b"/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>")
        return b"/Pattern << /P0 %d 0 R /P1 %d 0 R >>" % (tiling, shading)
    # Words of Helvetica 20, Times 9 and Courier 14 in turn on one baseline, each placed a quarter
    # of its own size after the last (by the fonts' widths in thousandths of an em).
    faces = ((b"F1", 20, {b"one": 1668, b"four": 1723, b"seven": 2668}),
             (b"T1", 9, {b"two": 1500, b"five": 1555, b"eight": 2000}),
             (b"C1", 14, {b"three": 3000, b"six": 1800, b"nine": 2400}))
    apart, x = b"", 40.0
    for index, word in enumerate(b"one two three four five six seven eight nine".split()):
        font, size, widths = faces[index % 3]
        apart += b"BT /%s %d Tf %.3f 500 Td (%s) Tj ET\n" % (font, size, x, word)
        x += (widths[word] / 1000.0 + 0.25) * size
    fixtures = (
        ("pattern-coloured text", b"/Pattern cs /P0 scn BT /F1 24 Tf 72 600 Td (Look at this text!) Tj ET\n"
         b"/Pattern cs /P1 scn BT /F1 24 Tf 72 500 Td (Shaded words too) Tj ET\n", 0),
        ("clip-mode text", b"".join(b"q BT %d Tr /F1 24 Tf 72 %d Td (Clipped mode%d) Tj ET 0 0 612 792 re f Q\n"
                                    % (m, 700 - 60 * m, m) for m in (4, 5, 6, 7)), 0),
        ("a stray operator in a TJ array", b"BT /F1 24 Tf 72 600 Td [(Stray) -250 (operator) w (inside)] TJ ET\n"
         b"BT /F1 24 Tf 72 500 Td (The rest of the page) Tj ET\n", 2),
        ("gaps of 0.9 em", b"BT /F1 24 Tf 72 600 Td [(O)6(A)-918(O)6(B)-918(O)6(C)-918(u)] TJ ET\n", 0),
        ("words of three sizes placed one by one", apart, 0),
    )
    out = []
    for index, (name, content, more) in enumerate(fixtures):
        path = os.path.join(tmp, "reading-%d.pdf" % index)
        one_page_pdf(path, content, b"/T1 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> "
                     b"/C1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >>", more=patterns)
        out.append((name, path, more))
    return out


def check_readings(zttext, tmp):
    for name, path, mutool_misses in reading_fixtures(tmp):
        ours = read_words([zttext, path, "1"])
        check(ours is not None and len(ours) > 0, "zttext reads %s (%s)" % (name, ours))
        theirs = read_words(["pdftotext", path, "-"])
        check(theirs == ours, "zttext reads %s as pdftotext does (%s)" % (name, theirs))
        mutool = read_words(["mutool", "draw", "-F", "txt", "-o", "-", path], any_exit=True)
        check(ours is not None and mutool == ours[mutool_misses:],
              "zttext reads %s as mutool does, past the %d words it misses (%s)" % (name, mutool_misses, mutool))


def check_glyph_boxes_and_readings(ztredact, tmp):
    """The odd-glyph redactions and the readings; zttext is named by the ZTTEXT variable."""
    zttext = os.environ.get("ZTTEXT", "")
    check(os.access(zttext, os.X_OK), "zttext is given by ZTTEXT (%r)" % zttext)
    check_odd_glyph_redaction(ztredact, tmp)
    if os.access(zttext, os.X_OK):
        check_readings(zttext, tmp)

# ---- end of the glyph boxes and readings block -----------------------------------------


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    ztoptimize, ztexport, ztredact, ztrender = sys.argv[1:]
    with tempfile.TemporaryDirectory() as tmp:
        same = os.path.join(tmp, "self-drawing.pdf")
        unlike = os.path.join(tmp, "self-drawing-scaled.pdf")
        self_drawing_pdf(same, moved)
        self_drawing_pdf(unlike, scaled)
        check(os.path.getsize(same) < 16 * 1024, "the hostile file is small (%d bytes)" % os.path.getsize(same))

        # Optimise: each Form level is walked once per kind of drawing.
        optimized = os.path.join(tmp, "optimized.pdf")
        done = run([ztoptimize, "run", same, optimized, "--json"])
        check(done is not None, "ztoptimize run ends within %g s of wall time" % WATCHDOG)
        if check_succeeded(done, "ztoptimize run"):
            qpdf = run(["qpdf", "--check", optimized], timeout=60)
            check(qpdf is not None and qpdf.returncode == 0, "qpdf --check reads the optimised copy")
            png = os.path.join(tmp, "optimized")
            drawn = run(["pdftoppm", "-r", "36", "-png", "-singlefile", optimized, png], timeout=60)
            check(drawn is not None and drawn.returncode == 0 and os.path.exists(png + ".png"),
                  "pdftoppm draws the optimised copy")
        # Every drawing different: the step budget refuses, in its own words.
        refused = run([ztoptimize, "run", unlike, os.path.join(tmp, "never.pdf")])
        check(refused is not None, "ztoptimize run of the scaled file ends within %g s of wall time" % WATCHDOG)
        if refused is not None:
            message = refused.stderr.decode(errors="replace")
            check(refused.returncode > 0 and "too often to measure their images" in message,
                  "the scaled file is refused by the step budget (%s)" % how_it_ended(refused))
            check(not os.path.exists(os.path.join(tmp, "never.pdf")), "a refused run writes no copy")

        # Audit.
        audit = run([ztoptimize, "audit", same, "--json"])
        check(audit is not None, "ztoptimize audit ends within %g s of wall time" % WATCHDOG)
        if check_succeeded(audit, "ztoptimize audit"):
            rows = json.loads(audit.stdout)
            check(sum(r["bytes"] for r in rows) == os.path.getsize(same), "the audit's rows add up to the file")

        for name, path in (("the file", same), ("the scaled file", unlike)):
            # Export to Word.
            docx = os.path.join(tmp, "out.docx")
            exported = run([ztexport, "docx", path, docx])
            check(exported is not None, "ztexport docx of %s ends within %g s of wall time" % (name, WATCHDOG))
            if check_succeeded(exported, "ztexport docx of %s" % name):
                with zipfile.ZipFile(docx) as z:
                    check(z.testzip() is None and "word/document.xml" in z.namelist(),
                          "the Word file of %s is a sound archive" % name)
                    body = os.path.join(tmp, "document.xml")
                    with open(body, "wb") as f:
                        f.write(z.read("word/document.xml"))
                lint = run(["xmllint", "--noout", body], timeout=60)
                check(lint is not None and lint.returncode == 0, "xmllint reads the Word text of %s" % name)

            # Redact the whole page: nothing of the word is left in any byte.
            redacted = os.path.join(tmp, "redacted.pdf")
            rewrite = run([ztredact, "rewrite", path, "1", "0,0,612,792", redacted])
            check(rewrite is not None, "ztredact rewrite of %s ends within %g s of wall time" % (name, WATCHDOG))
            if check_succeeded(rewrite, "the redaction of %s" % name):
                check_redacted(redacted, tmp, name)

            # Render.
            png = os.path.join(tmp, "page.png")
            drawn = run([ztrender, path, "1", "0.5", png])
            check(drawn is not None, "ztrender of %s ends within %g s of wall time" % (name, WATCHDOG))
            if check_succeeded(drawn, "ztrender of %s" % name):
                identify = run(["identify", "-format", "%w %h", png], timeout=60)
                check(identify is not None and identify.returncode == 0 and identify.stdout.split() == [b"306", b"396"],
                      "ImageMagick reads the drawn page of %s" % name)

        check_wild_files(tmp, ztoptimize, ztexport, ztredact, ztrender)
        check_glyph_boxes_and_readings(ztredact, tmp)
        check_wild_files_the_reader_refuses(tmp, ztexport, ztrender)

    if FAILURES:
        print("FAILED: %d checks" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
