#!/usr/bin/python3
"""ztedit's --check against outside readers.

    check_ztedit.py ZTEDIT

- A paragraph of btxdoc.pdf rewritten with letters its Type 1 subset has widths but no
  glyphs for (Q, Z) passes `rewrite --check`, and pdftotext reads the new words.
- `check` fails on pages that show the words to one reader only: the same words written
  in that subset by hand (pdftotext reads "uixotic ebras", pdftoppm draws no Q) and words
  drawn in white (pdftotext reads them, pdftoppm draws nothing).
- btxdoc's TeX fonts draw "ff", "fi" and "ffi" with one glyph each: its paragraphs read
  the letters and are all editable, and one holding "differences" rewritten with more
  such words passes `rewrite --check` in the page's own font and reads back in pdftotext.
- A paragraph with a code its font gives no text for is refused by `rewrite`.
- An image replaced with `image ... replace --check` is checked in the saved file, whose
  objects are numbered afresh.
- `rewrite --check` judges by what the outside readers see of the rest of the page: it
  passes TeX paragraphs rewritten where they stand (xyguide's abstract, whose last row the
  LaTeX logo's next piece goes on from, with a letter changed; btxdoc's first list item
  with two Greek words added; a paragraph of pgfmanual, whose font's boxes are taller
  than its line pitch, with a word changed) and fails the abstract grown by two words,
  whose new line is written over the next piece ("over" in its message).
- Invisible text over a picture of its words that a Form XObject draws (as ReportLab and
  scanning programs write it), and over one drawn directly, rewritten without --cover:
  the old words are covered in the colour measured around them, so that at most 5 % of
  the picture's ink in the old box is left beside the new, shorter text.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

from reportlab.pdfgen import canvas

BTXDOC = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf"
XYGUIDE = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf"
PGFMANUAL = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
GREEK = "\u03ba\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03bf\u03c2"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message)


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True)


def with_words_added(root, name, words):
    """btxdoc.pdf with `words` (content operators) shown at the end of page 1's text."""
    qdf = os.path.join(root, "qdf.pdf")
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", BTXDOC, qdf], check=True)
    with open(qdf, "rb") as f:
        lines = f.read().split(b"\n")
    ends = [i for i, line in enumerate(lines) if line.endswith(b"[(1)]TJ")]
    check(ends, "page 1's text ends as expected")
    lines[ends[0]] += b" -200 -20 Td " + words
    edited = os.path.join(root, name + "_qdf.pdf")
    with open(edited, "wb") as f:
        f.write(b"\n".join(lines))
    out = os.path.join(root, name + ".pdf")
    with open(out, "wb") as f:
        subprocess.run(["fix-qdf", edited], stdout=f, check=True)
    return out


def paragraph_text(ztedit, pdf, page, start):
    """The number (from 1) and text of the page's paragraph that starts with START."""
    listed = json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)
    found = [p for p in listed if p["text"].startswith(start)]
    check(found, f"no paragraph of {pdf} page {page} starts with {start!r}")
    return (found[0]["paragraph"], found[0]["text"]) if found else (0, "")


def rewrite_checks(ztedit, root):
    cases = ((XYGUIDE, 1, "Abstract XY-pic", "diagrams", "diagrums", True),
             (BTXDOC, 2, "1. With the single", "single command", "single command " + GREEK, True),
             (PGFMANUAL, 32, "Admittedly, not quite", "Admittedly", "Certainly", True),
             (XYGUIDE, 1, "Abstract XY-pic", "diagrams", "diagrams and pictures", False))
    for pdf, page, start, old, new, correct in cases:
        number, text = paragraph_text(ztedit, pdf, page, start)
        out = os.path.join(root, "in_place.pdf")
        r = run(ztedit, "rewrite", pdf, str(page), str(number), text.replace(old, new), out, "--check")
        if correct:
            check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite --check of {new!r}: {r.stdout}{r.stderr}")
        else:
            check(r.returncode != 0 and " over " in r.stderr, f"rewrite --check of {new!r} passed: {r.stdout}{r.stderr}")


def scanned_page(path, picture, through_form):
    """A page with a picture of red words (through a Form XObject, or directly) and the
    same words laid over it as invisible text."""
    page = canvas.Canvas(path, pagesize=(612, 792))
    if through_form:
        page.beginForm("Scan")
        page.drawImage(picture, 0, 0, width=1, height=1)
        page.endForm()
        page.saveState()
        page.transform(324, 0, 0, 36, 72, 600)
        page.doForm("Scan")
        page.restoreState()
    else:
        page.drawImage(picture, 72, 600, width=324, height=36)
    words = page.beginText(80, 610)
    words.setFont("Helvetica", 22)
    words.setTextRenderMode(3)
    words.textLine("Recognised words here")
    page.drawText(words)
    page.showPage()
    page.save()


def red_pixels(pdf, box, root):
    """The red pixels pdftoppm draws in a box (x0, y0, x1, y1 in points from the top left)
    of page 1 at 72 dpi."""
    subprocess.run(["pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, os.path.join(root, "red")],
                   check=True)
    with open(os.path.join(root, "red.ppm"), "rb") as f:
        header = [f.readline() for _ in range(3)]
        width = int(header[1].split()[0])
        pixels = f.read()
    x0, y0, x1, y1 = (int(v) for v in box)
    count = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, b = pixels[3 * (y * width + x):3 * (y * width + x) + 3]
            count += r > 160 and g < 110 and b < 110
    return count


def cover_checks(ztedit, root):
    picture = os.path.join(root, "words.png")
    subprocess.run(["convert", "-size", "1296x144", "xc:white", "-fill", "red", "-font", "DejaVu-Sans",
                    "-pointsize", "80", "-annotate", "+20+105", "Recognised words here", picture], check=True)
    for through_form in (True, False):
        name = "form" if through_form else "direct"
        pdf, out = os.path.join(root, name + ".pdf"), os.path.join(root, name + "-new.pdf")
        scanned_page(pdf, picture, through_form)
        r = run(ztedit, "rewrite", pdf, "1", "1", "New", out, "--check")
        check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite of the {name} scan: {r.stdout}{r.stderr}")
        # The old box beside the new word (pdftotext -bbox: its right end), from the top left.
        html = run("pdftotext", "-bbox", out, "-").stdout
        found = re.findall(r'<word xMin="[\d.]+" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">New</word>', html)
        check(found, f"pdftotext does not read the new word on the {name} scan: {html[-600:]}")
        beside = (float(found[0]) + 2 if found else 80, 792 - 630, 400, 792 - 600)
        before, after = red_pixels(pdf, beside, root), red_pixels(out, beside, root)
        check(before > 500, f"the {name} scan shows {before} red pixels of its words")
        check(after <= 0.05 * before, f"the {name} scan keeps {after} of its {before} red pixels beside the new word")


def main():
    ztedit = sys.argv[1]
    root = tempfile.mkdtemp(prefix="zt_ztedit_check_")
    text = "Quixotic Zebras jumped over lazy wolves"
    out = os.path.join(root, "rewritten.pdf")
    r = run(ztedit, "rewrite", BTXDOC, "1", "4", text, out, "--check")
    check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite --check: {r.stdout}{r.stderr}")
    read = run("pdftotext", "-f", "1", "-l", "1", out, "-").stdout
    check(text in " ".join(read.split()), f"pdftotext of the rewrite: {read[:400]!r}")

    for name, words, problem in (("subset", b"(Quixotic Zebras) Tj", "pdftotext does not read the text"),
                                 ("white", b"1 g (white words) Tj", 'pdftoppm draws no "w"')):
        path = with_words_added(root, name, words)
        shown = words.split(b"(")[1].split(b")")[0].decode()
        r = run(ztedit, "check", path, "1", shown)
        check(r.returncode != 0 and problem in r.stderr, f"check of the {name} words: {r.stdout}{r.stderr}")
    r = run(ztedit, "check", BTXDOC, "1", "This document will be expanded")
    check(r.returncode == 0, f"check of the page's own words: {r.stdout}{r.stderr}")

    paragraphs = json.loads(run(ztedit, "paragraphs", BTXDOC, "1", "--json").stdout)
    differences = [p for p in paragraphs if "the differences between" in p["text"]]
    check(differences and all(p["editable"] for p in paragraphs),
          "btxdoc's paragraphs read their ligatures: " + " | ".join(p["text"] for p in paragraphs))
    if differences:
        # A word with other ligatures, one letter longer: the row it ends closes its spaces
        # up a little to keep it, as the row before keeps the break its author made.
        text = differences[0]["text"].replace("the differences between", "the difficulties between")
        number = str(paragraphs.index(differences[0]) + 1)
        out = os.path.join(root, "ligatures.pdf")
        r = run(ztedit, "rewrite", BTXDOC, "1", number, text, out, "--check")
        check(r.returncode == 0 and "its own font" in r.stdout and "check: ok" in r.stdout,
              f"rewrite of the paragraph with ligatures: {r.stdout}{r.stderr}")
        read = run("pdftotext", "-f", "1", "-l", "1", out, "-").stdout
        check("just them.\nThis document has three parts: Section 2 describes the difficulties between\n" in read,
              f"pdftotext of it: {read[:600]!r}")

    unread = with_words_added(root, "unread", b"(x\\310y) Tj")
    paragraphs = json.loads(run(ztedit, "paragraphs", unread, "1", "--json").stdout)
    marked = [i + 1 for i, p in enumerate(paragraphs) if not p["editable"]]
    check(len(marked) == 1, f"one paragraph of the page is not editable: {marked}")
    if marked:
        r = run(ztedit, "rewrite", unread, "1", str(marked[0]), "xz", os.path.join(root, "unread_out.pdf"))
        check(r.returncode != 0 and "the paragraph has letters its font gives no text for" in r.stderr,
              f"rewrite of a paragraph not editable: {r.stdout}{r.stderr}")

    picture, black, red, replaced = (os.path.join(root, n)
                                     for n in ("picture.pdf", "black.png", "red.png", "replaced.pdf"))
    subprocess.run(["convert", "-size", "40x30", "xc:black", black], check=True)
    subprocess.run(["convert", "-size", "30x20", "xc:red", red], check=True)
    page = canvas.Canvas(picture)
    page.drawImage(black, 72, 500, width=200, height=150)
    page.showPage()
    page.save()
    r = run(ztedit, "image", picture, "1", "1", "replace", red, replaced, "--check")
    check(r.returncode == 0 and "checked" in r.stdout, f"image replace --check: {r.stdout}{r.stderr}")
    listed = run("pdfimages", "-list", replaced).stdout
    check(" 30    20 " in listed or "30 20" in " ".join(listed.split()), f"pdfimages -list: {listed}")
    rewrite_checks(ztedit, root)
    cover_checks(ztedit, root)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
