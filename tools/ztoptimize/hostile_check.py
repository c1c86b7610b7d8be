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
giant image) go through the same tools under the same watchdog. Any failure prints
FAILED and exits non-zero; a missing tool is a failure too.

usage: hostile_check.py ZTOPTIMIZE ZTEXPORT ZTREDACT ZTRENDER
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

    if FAILURES:
        print("FAILED: %d checks" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
