#!/usr/bin/python3
"""ztocr on scanned pages, checked from outside: pdftotext reads the words Tesseract's
own program reads, at the places pdftotext finds the words of the page drawn as text;
the fonts are Helvetica with WinAnsiEncoding; qpdf finds the file sound; and the pages
look exactly as before.

    checks.py ZTOCR MAKE_SCANS
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def run(args, expect=0):
    done = subprocess.run(args, capture_output=True, text=True)
    if expect is not None and done.returncode != expect:
        fail("%s exited with %d (not %d): %s%s" % (" ".join(args), done.returncode, expect, done.stdout, done.stderr))
    return done


def words(text):
    return text.split()


def bboxes(pdf):
    out = run(["pdftotext", "-bbox", pdf, "-"]).stdout
    found = re.findall(r'<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>', out)
    return [(w, tuple(float(v) for v in box)) for *box, w in found]


def area(b):
    return max(0.0, b[2] - b[0]) * max(0.0, b[3] - b[1])


def overlap(a, b):
    return area((max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])))


def check_boxes(result, reference, what):
    got, want = bboxes(result), bboxes(reference)
    if [w for w, _ in got] != [w for w, _ in want]:
        fail("%s: the words %s are not %s" % (what, [w for w, _ in got], [w for w, _ in want]))
    for (word, a), (_, b) in zip(got, want):
        share = overlap(a, b) / min(area(a), area(b))
        if share < 0.5:
            fail("%s: %r overlaps the drawn word's box by %.2f only (%s against %s)" % (what, word, share, a, b))


def same_pixels(a, b, folder):
    for name, pdf in (("a", a), ("b", b)):
        run(["pdftoppm", "-r", "100", "-png", "-singlefile", pdf, os.path.join(folder, name)])
    ae = run(["compare", "-metric", "AE", os.path.join(folder, "a.png"), os.path.join(folder, "b.png"), "null:"],
             expect=None)
    return ae.stderr.strip() == "0"


def check_searchable(ztocr, scan, reference, page_png, folder, what):
    out = os.path.join(folder, what + "-out.pdf")
    done = run([ztocr, "recognize", scan, out])
    if "page 1: 9 words" not in done.stdout:
        fail("%s: the page report is %r" % (what, done.stdout))
    peer = run(["tesseract", page_png, "-"]).stdout
    text = run(["pdftotext", out, "-"]).stdout
    if what == "scan" and words(text) != words(peer):
        fail("pdftotext reads %s, tesseract %s" % (words(text), words(peer)))
    check_boxes(out, reference, what)
    fonts = run(["pdffonts", out]).stdout
    if "Helvetica" not in fonts or "WinAnsi" not in fonts:
        fail("%s: the fonts are\n%s" % (what, fonts))
    run(["qpdf", "--check", out])
    if not same_pixels(scan, out, folder):
        fail("%s: the pages do not look as before" % what)
    return out


def main():
    ztocr, make_scans = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="zt-ztocr-")
    try:
        run(["/usr/bin/python3", make_scans, folder])
        f = lambda name: os.path.join(folder, name)
        out = check_searchable(ztocr, f("scan.pdf"), f("lines.pdf"), f("page.png"), folder, "scan")
        run(["qpdf", "--rotate=+90", f("lines.pdf"), f("turned-lines.pdf")])
        check_searchable(ztocr, f("turned.pdf"), f("turned-lines.pdf"), f("page.png"), folder, "turned")

        # Once searchable, the page is passed over, or read without adding its words again.
        again = run([ztocr, "recognize", out, f("again.pdf")]).stdout
        if "page 1: the page already contains text" not in again:
            fail("a second run reports %r" % again)
        also = run([ztocr, "recognize", out, f("also.pdf"), "--also-text"]).stdout
        if "page 1: 0 words (9 more already in the page's text)" not in also:
            fail("--also-text reports %r" % also)
        if words(run(["pdftotext", f("also.pdf"), "-"]).stdout) != words(run(["pdftotext", out, "-"]).stdout):
            fail("--also-text added words the page had")

        # Chosen pages only, at another resolution.
        run(["qpdf", "--empty", "--pages", f("scan.pdf"), f("lines.pdf"), f("scan.pdf"), "--", f("three.pdf")])
        chosen = run([ztocr, "recognize", f("three.pdf"), f("three-out.pdf"), "--pages", "2-3", "--dpi", "150"]).stdout
        if "page 1:" in chosen or "page 2: the page already contains text" not in chosen or "page 3: 9 words" not in chosen:
            fail("--pages 2-3 reports %r" % chosen)
        page1 = run(["pdftotext", "-f", "1", "-l", "1", f("three-out.pdf"), "-"]).stdout
        if words(page1):
            fail("page 1 was not chosen, yet reads %r" % page1)

        # Refusals: a truncated file, arguments that make no sense.
        bad = run([ztocr, "recognize", f("bad.pdf"), f("bad-out.pdf")], expect=None)
        if bad.returncode == 0 and "page 1: 9 words" in bad.stdout:
            fail("a truncated file read as a whole")
        # A scan cut off early in its picture, its page written first (qpdf's order): qpdf
        # finds it damaged, it opens repaired, and its page draws nothing. The run says so
        # and fails, writing nothing.
        run(["qpdf", "--object-streams=disable", f("scan.pdf"), f("ordered.pdf")])
        with open(f("ordered.pdf"), "rb") as src:
            data = src.read()
        picture = data.find(b"stream", data.find(b"/Subtype /Image"))
        with open(f("cut.pdf"), "wb") as cut:
            cut.write(data[:picture + 200])
        if run(["qpdf", "--check", f("cut.pdf")], expect=None).returncode == 0:
            fail("qpdf finds the cut scan sound")
        cut = run([ztocr, "recognize", f("cut.pdf"), f("cut-out.pdf")], expect=None)
        if cut.returncode != 1 or "page 1: the page has no picture to read" not in cut.stdout:
            fail("the cut scan's run: %d, %r" % (cut.returncode, cut.stdout))
        if "warning: " not in cut.stdout or "no page could be read" not in cut.stderr:
            fail("the cut scan's run says nothing of the damage: %r %r" % (cut.stdout, cut.stderr))
        if os.path.exists(f("cut-out.pdf")):
            fail("a run that read no page wrote its output")
        for args in (["recognize", f("scan.pdf")], ["recognize", f("scan.pdf"), f("x.pdf"), "--pages", "3-1"],
                     ["recognize", f("scan.pdf"), f("x.pdf"), "--dpi", "zero"], ["frobnicate"]):
            run([ztocr] + args, expect=2)
        models = run([ztocr, "models"]).stdout
        if "model: " not in models or "eng.traineddata" not in models:
            fail("ztocr models says %r" % models)
        print("ztocr checks passed")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
