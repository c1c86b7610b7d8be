#!/usr/bin/env python3
"""A Form XObject that draws itself, through the tools that walk page content.

The page draws a Form that draws an image, a line of text and then itself a hundred
times (moved each time, so every drawing at one level has the same size); a second
file scales each self-draw differently, so that no two drawings are alike. Each tool
must end within its watchdog of 5 s: optimise (a copy that qpdf and pdftoppm read, or
for the second file the refusal naming the step budget), audit, export to Word and
render (the PNG that ImageMagick reads). The redaction refuses both files once it
has entered its most Forms for one run; it takes longer to get there, so its
watchdog is a minute. Any failure prints FAILED and exits non-zero;
a missing tool is a failure too.

usage: hostile_check.py ZTOPTIMIZE ZTEXPORT ZTREDACT ZTRENDER
"""
import json
import os
import subprocess
import sys
import tempfile
import zipfile
import zlib

FAILURES = []
WATCHDOG = 5.0
REDACT_WATCHDOG = 60.0


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        FAILURES.append(what)


def run(args, timeout=WATCHDOG):
    try:
        return subprocess.run(args, capture_output=True, check=False, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def self_drawing_pdf(path, step, pages=1):
    """Pages whose Form draws the image, the word "Hostile" and itself 100 times."""
    draws = b"".join(b"q " + step(i) + b" cm /Fm Do Q\n" for i in range(100))
    form = b"/Im Do\nBT /F1 1 Tf 0.1 0.1 Td (Hostile) Tj ET\n" + draws
    image = bytes(range(64)) * 64
    page = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /XObject << /Fm 5 0 R >> >> >>"
    kids = b" ".join(b"3 0 R" if i == 0 else b"%d 0 R" % (8 + i - 1) for i in range(pages))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % pages,
        page,
        None,
        None,
        None,
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ] + [page] * (pages - 1)
    content = b"q 288 0 0 288 72 400 cm /Fm Do Q\n"
    objects[3] = b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"
    packed = zlib.compress(form, 9)
    objects[4] = (b"<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [0.5 0 0 0.5 0 0] /Filter /FlateDecode "
                  b"/Resources << /XObject << /Fm 5 0 R /Im 6 0 R >> /Font << /F1 7 0 R >> >> /Length %d >>\n"
                  b"stream\n" % len(packed) + packed + b"\nendstream")
    objects[5] = (b"<< /Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray "
                  b"/BitsPerComponent 8 /Length %d >>\nstream\n" % len(image) + image + b"\nendstream")
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def moved(i):
    return b"1 0 0 1 %d 0" % (i % 7)


def scaled(i):
    return b"1.%04d 0 0 1.%04d 0 0" % (1000 + i, 1000 + i)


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
        check(done is not None, "ztoptimize run ends within %g s" % WATCHDOG)
        if done is not None:
            check(done.returncode == 0, "ztoptimize run succeeds: " + done.stderr.decode(errors="replace").strip())
            if done.returncode == 0:
                qpdf = run(["qpdf", "--check", optimized], timeout=60)
                check(qpdf is not None and qpdf.returncode == 0, "qpdf --check reads the optimised copy")
                png = os.path.join(tmp, "optimized")
                drawn = run(["pdftoppm", "-r", "36", "-png", "-singlefile", optimized, png], timeout=60)
                check(drawn is not None and drawn.returncode == 0 and os.path.exists(png + ".png"),
                      "pdftoppm draws the optimised copy")
        # Every drawing different: the step budget refuses, in its own words.
        refused = run([ztoptimize, "run", unlike, os.path.join(tmp, "never.pdf")])
        check(refused is not None, "ztoptimize run of the scaled file ends within %g s" % WATCHDOG)
        if refused is not None:
            message = refused.stderr.decode(errors="replace")
            check(refused.returncode != 0 and "too often to measure their images" in message,
                  "the scaled file is refused by the step budget: " + message.strip())
            check(not os.path.exists(os.path.join(tmp, "never.pdf")), "a refused run writes no copy")

        # Audit.
        audit = run([ztoptimize, "audit", same, "--json"])
        check(audit is not None and audit.returncode == 0, "ztoptimize audit ends within %g s" % WATCHDOG)
        if audit is not None and audit.returncode == 0:
            rows = json.loads(audit.stdout)
            check(sum(r["bytes"] for r in rows) == os.path.getsize(same), "the audit's rows add up to the file")

        for name, path in (("the file", same), ("the scaled file", unlike)):
            # Export to Word.
            docx = os.path.join(tmp, "out.docx")
            exported = run([ztexport, "docx", path, docx])
            check(exported is not None, "ztexport docx of %s ends within %g s" % (name, WATCHDOG))
            if exported is not None and exported.returncode == 0:
                with zipfile.ZipFile(docx) as z:
                    check(z.testzip() is None and "word/document.xml" in z.namelist(),
                          "the Word file of %s is a sound archive" % name)
                    body = os.path.join(tmp, "document.xml")
                    with open(body, "wb") as f:
                        f.write(z.read("word/document.xml"))
                lint = run(["xmllint", "--noout", body], timeout=60)
                check(lint is not None and lint.returncode == 0, "xmllint reads the Word text of %s" % name)

            # Redact the whole page: refused, and nothing written.
            redacted = os.path.join(tmp, "redacted.pdf")
            rewrite = run([ztredact, "rewrite", path, "1", "0,0,612,792", redacted], timeout=REDACT_WATCHDOG)
            check(rewrite is not None, "ztredact rewrite of %s ends within %g s" % (name, REDACT_WATCHDOG))
            if rewrite is not None:
                message = rewrite.stderr.decode(errors="replace")
                check(rewrite.returncode != 0 and "can't be redacted safely" in message,
                      "the redaction of %s is refused: %s" % (name, message.strip()))
                check(not os.path.exists(redacted), "a refused redaction writes nothing")

            # Render.
            png = os.path.join(tmp, "page.png")
            drawn = run([ztrender, path, "1", "0.5", png])
            check(drawn is not None, "ztrender of %s ends within %g s" % (name, WATCHDOG))
            if drawn is not None and drawn.returncode == 0:
                identify = run(["identify", "-format", "%w %h", png], timeout=60)
                check(identify is not None and identify.returncode == 0 and identify.stdout.split() == [b"306", b"396"],
                      "ImageMagick reads the drawn page of %s" % name)

    if FAILURES:
        print("FAILED: %d checks" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
