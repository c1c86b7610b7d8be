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
"""
import json
import os
import subprocess
import sys
import tempfile

from reportlab.pdfgen import canvas

BTXDOC = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf"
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
        text = differences[0]["text"].replace("the differences between", "the differences, effects and difficulties of")
        number = str(paragraphs.index(differences[0]) + 1)
        out = os.path.join(root, "ligatures.pdf")
        r = run(ztedit, "rewrite", BTXDOC, "1", number, text, out, "--check")
        check(r.returncode == 0 and "its own font" in r.stdout and "check: ok" in r.stdout,
              f"rewrite of the paragraph with ligatures: {r.stdout}{r.stderr}")
        read = run("pdftotext", "-f", "1", "-l", "1", out, "-").stdout
        check("differences, effects and difficulties of" in " ".join(read.split()), f"pdftotext of it: {read[:600]!r}")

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
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
