#!/usr/bin/python3
"""ztedit's --check against outside readers.

    check_ztedit.py ZTEDIT --ztocr ZTOCR

- A paragraph of btxdoc.pdf rewritten with letters its Type 1 subset has widths but no
  glyphs for (Q, Z) passes `rewrite --check`, and pdftotext reads the new words. The
  BibTeX logo's lowered E reads with its line and paragraph ("BibTEX version 1.00 comes
  out."), and a word of that line rewritten leaves the logo whole, its E as far below its T
  as before (mutool).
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
  passes TeX paragraphs rewritten where they stand (xyguide's abstract, its logos' raised
  and lowered letters kept in it, with a letter changed; btxdoc's first list item
  with two Greek words added; a paragraph of pgfmanual, whose font's boxes are taller
  than its line pitch, with a word changed) and fails the abstract grown by two rows,
  whose last runs into the diagram under it (written over it, or pdftotext no longer
  reads its first letter alone).
- btxdoc p. 1's paragraph ending in "the relevant sections of the LaTeX book", grown by
  a row, would run over the next paragraph: `rewrite` refuses it, naming the letters,
  and writes no file; the same paragraph with one word changed passes --check.
- Invisible text over a picture of its words that a Form XObject draws (as ReportLab and
  scanning programs write it), and over one drawn directly, rewritten without --cover:
  the old words are covered in the colour measured around them, so that at most 5 % of
  the picture's ink in the old box is left beside the new, shorter text.
- `check` passes untouched pages of a dozen TeX documents, each with its longest line
  as pdftotext reads it (grey text with a thin en dash among them), and fails the page
  of rotating.pdf whose LaTeX logo lost its raised A.
- Rewrites of one word of a paragraph of TeX pages with logos, superscripts and
  footnote marks, justified rows, three columns and text turned on its page, and of a
  scan on a page turned by /Rotate 270 that ztocr read (its words read in paragraphs of
  several rows along their own baseline, in pdftotext's order), pass `rewrite --check`, which
  reads the rest of the page before and after; pdftotext reads every word outside the
  paragraph's box where it was, and the new words; qpdf --check passes the file. A row
  bringing a capital no font of the page draws (rotating's "a Zeppelin": its subset has the
  Z's width and Unicode range, not its glyph) adds one serif face of the system, embedded
  as a subset (pdffonts), in which mutool reads the Z and pdftoppm draws it. After a rewrite of rotating's paragraph with the LaTeX logo, mutool reads
  the logo's A as small, as high and as far from its L as before, and after rewrites of
  it and of a paragraph of etex_man.pdf whose rows are set again, each TeX logo's lowered
  E and its X as far from the letter before and as high as before.
"""
import difflib
import json
import os
import re
import subprocess
import sys
import tempfile

from reportlab.pdfgen import canvas

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ztforms"))
import checks  # noqa: E402
from checks import scan_turned_270  # noqa: E402

BTXDOC = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf"
XYGUIDE = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf"
PGFMANUAL = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
TEXDOC = "/usr/share/doc/texlive-doc/"
ROTATING = TEXDOC + "latex/graphics/rotating.pdf"
UNTOUCHED = (("latex/hvfloat/paper-default2s2c.pdf", 2), ("latex/graphics/rotating.pdf", 2),
             ("etex/base/etex_man.pdf", 1), ("latex/graphics/lscape.pdf", 1), ("latex/tools/multicol.pdf", 4),
             ("bibtex/base/btxdoc.pdf", 1), ("generic/xypic/xyguide.pdf", 1), ("generic/pgf/pgfmanual.pdf", 32),
             ("latex/tools/array.pdf", 1), ("latex/base/usrguide.pdf", 2), ("latex/tools/longtable.pdf", 1),
             ("latex/amsmath/amsldoc.pdf", 3))
# Pages and the paragraph rewritten on each (the one holding the words): the LaTeX logo
# (rotating, usrguide), footnote marks (array, longtable), justified rows with the TeX
# logo's lowered E (etex_man), a column of three (multicol), text turned on its page
# (lscape, a paragraph of three rows among them), typewriter braces and backslashes among
# the words (btxdoc, xyguide: "boxing" and "{text}" read as one word across two runs); and
# a scan on a page turned by /Rotate 270, read by ztocr; usrguide p. 3's "instead", the
# word after a symbol font's angle bracket, is rewritten in the roman face of the word it
# replaces, not the bracket's. A row may give its own change:
# rotating's "a Zeppelin" brings a capital Z that no font of the page draws (its roman
# subset has a width and a Unicode range for Z but no glyph), which a serif face of the
# system draws, embedded as a subset.
REWRITTEN = (("latex/graphics/rotating.pdf", 2, "alias for"), ("latex/tools/array.pdf", 1, "implementation"),
             ("latex/base/usrguide.pdf", 2, "expl3"), ("latex/base/usrguide.pdf", 3, "user-definable recovery"),
             ("latex/tools/longtable.pdf", 1, "optional table caption"),
             ("etex/base/etex_man.pdf", 1, "compatibility mode"), ("etex/base/etex_man.pdf", 1, "subtle differences"),
             ("latex/tools/multicol.pdf", 4, "footnotes too often"), ("latex/tools/multicol.pdf", 4, "counter is reset to zero"),
             ("latex/graphics/lscape.pdf", 1, "minor improvement"), ("latex/graphics/lscape.pdf", 1, "Scott Pakin"),
             ("bibtex/base/btxdoc.pdf", 5, "{\\noopsort{1968a}}1973"), ("generic/xypic/xyguide.pdf", 5, "boxing{text}"),
             ("latex/graphics/rotating.pdf", 2, "alias for", ("an alias", "a Zeppelin")))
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


# The abstract grown by two rows, the last of which runs into the diagram under it.
GROWN = "diagrams and pictures of every kind, and of many other shapes and sizes, drawn with arrows"


def rewrite_checks(ztedit, root):
    cases = ((XYGUIDE, 1, "Abstract XY-pic", "diagrams", "diagrums", True),
             (BTXDOC, 2, "1. With the single", "single command", "single command " + GREEK, True),
             (PGFMANUAL, 32, "Admittedly, not quite", "Admittedly", "Certainly", True),
             (XYGUIDE, 1, "Abstract XY-pic", "diagrams", GROWN, False))
    for pdf, page, start, old, new, correct in cases:
        number, text = paragraph_text(ztedit, pdf, page, start)
        out = os.path.join(root, "in_place.pdf")
        r = run(ztedit, "rewrite", pdf, str(page), str(number), text.replace(old, new), out, "--check")
        if correct:
            check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite --check of {new!r}: {r.stdout}{r.stderr}")
        else:
            check(r.returncode != 0 and (" over " in r.stderr or "no longer reads" in r.stderr),
                  f"rewrite --check of {new!r} passed: {r.stdout}{r.stderr}")


def growth_checks(ztedit, root):
    number, text = paragraph_text(ztedit, BTXDOC, 1, "This document has three parts")
    out = os.path.join(root, "grown.pdf")
    grown = text + " These are more words typed into the paragraph until it grows by one line at its end."
    r = run(ztedit, "rewrite", BTXDOC, "1", str(number), grown, out, "--check")
    check(r.returncode != 0 and "the paragraph would run over the text below it: " in r.stderr and
          not os.path.exists(out), f"rewrite of the grown paragraph: {r.stdout}{r.stderr}")
    r = run(ztedit, "rewrite", BTXDOC, "1", str(number), text.replace("general", "broad"), out, "--check")
    check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite of the paragraph with a word changed: {r.stdout}{r.stderr}")
    read = " ".join(run("pdftotext", "-f", "1", "-l", "1", out, "-").stdout.split())
    check("gives some broad and specific tips" in read and "the relevant sections of the LATEX book. This documentation" in read,
          f"pdftotext of it: {read[:900]!r}")


def logo_drop(pdf):
    """How far below its T mutool finds the E of page 1's first "BibTEX", in points."""
    stext = run("mutool", "draw", "-F", "stext", "-o", "-", pdf, "1").stdout
    chars = [dict(re.findall(r'(\w+)="([^"]*)"', c)) for c in re.findall(r"<char [^>]*>", stext)]
    letters = "".join(c.get("c", "") for c in chars)
    at = letters.find("BibTEX")
    return None if at < 0 else float(chars[at + 4]["y"]) - float(chars[at + 3]["y"])


def longest_line(pdf, page):
    read = run("pdftotext", "-f", str(page), "-l", str(page), pdf, "-").stdout
    return max(read.split("\n"), key=len)


def without_logo_a(root):
    """rotating.pdf with the raised A of page 2's "through LATEX)" no longer drawn, as a
    rewrite that took it for a copy drawn over its line left it."""
    qdf = os.path.join(root, "rotating_qdf.pdf")
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", ROTATING, qdf], check=True)
    with open(qdf, "rb") as f:
        data = f.read()
    logo = b"(through)-319(L)]TJ/F19 6.9738 Tf 40.161 2.042 Td [(A)]TJ"
    check(data.count(logo) == 1, "rotating.pdf draws its LaTeX logo as expected")
    edited = os.path.join(root, "lost_a_qdf.pdf")
    with open(edited, "wb") as f:
        f.write(data.replace(logo, logo.replace(b"[(A)]TJ", b"[()]TJ")))
    out = os.path.join(root, "lost_a.pdf")
    with open(out, "wb") as f:
        subprocess.run(["fix-qdf", edited], stdout=f, check=True)
    return out


def untouched_checks(ztedit, root):
    for name, page in UNTOUCHED:
        pdf = TEXDOC + name
        line = longest_line(pdf, page)
        r = run(ztedit, "check", pdf, str(page), line)
        check(r.returncode == 0 and "check: ok" in r.stdout, f"check of {name} p. {page} {line!r}: {r.stdout}{r.stderr}")
    r = run(ztedit, "check", ROTATING, "2", "passes through LATEX)")
    check(r.returncode == 0, f"check of rotating's LaTeX logo: {r.stdout}{r.stderr}")
    r = run(ztedit, "check", without_logo_a(root), "2", "passes through LATEX)")
    check(r.returncode != 0 and "pdftotext does not read" in r.stderr, f"check of the lost A: {r.stdout}{r.stderr}")


def page_words(pdf, page):
    """pdftotext's words of the page: (text, x0, y0, x1, y1) from its top left."""
    html = run("pdftotext", "-f", str(page), "-l", str(page), "-bbox", pdf, "-").stdout
    return [(html_text(t), float(a), float(b), float(c), float(d)) for a, b, c, d, t in
            re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', html)]


def html_text(text):
    return text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"').replace("&apos;", "'").replace("&amp;", "&")


def viewed_box(pdf, page, box):
    """A box of the page's user space (x0, y0, x1, y1) as pdftotext -bbox places it: from
    the top left of the crop box as the page's /Rotate shows it."""
    info = run("pdfinfo", "-f", str(page), "-l", str(page), "-box", pdf).stdout
    crop = re.search(r"Page +%d CropBox: +([-\d.]+) +([-\d.]+) +([-\d.]+) +([-\d.]+)" % page, info)
    turn = re.search(r"Page +%d rot: +(\d+)" % page, info)
    cx0, cy0, cx1, cy1 = (float(v) for v in crop.groups()) if crop else (0.0, 0.0, 612.0, 792.0)
    view = {0: lambda x, y: (x - cx0, cy1 - y), 90: lambda x, y: (y - cy0, x - cx0),
            180: lambda x, y: (cx1 - x, y - cy0), 270: lambda x, y: (cy1 - y, cx1 - x)}[int(turn.group(1)) % 360 if turn else 0]
    corners = [view(x, y) for x in (box[0], box[2]) for y in (box[1], box[3])]
    return (min(c[0] for c in corners), min(c[1] for c in corners), max(c[0] for c in corners), max(c[1] for c in corners))


def turned_word(text):
    """The last word of the text of six letters or more and a shorter one for it, its
    first four letters turned end to end: letters the page's subset holds, in less room
    than the word took, so that the rows keep their breaks or close up."""
    for word in reversed(text.split()):
        if len(word) >= 6 and word.isalpha() and word.isascii() and word[:4][::-1] != word[:4]:
            return word, word[:4][::-1]
    return None


def mutool_chars(pdf, page):
    """The letters mutool reads on the page, in its order: (letter, size, x, y from the top)."""
    xml = run("mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf, str(page)).stdout
    chars = []
    for size, body in re.findall(r'<font name="[^"]*" size="([\d.]+)">(.*?)</font>', xml, re.S):
        for x, y, c in re.findall(r'<char quad="[^"]*" x="([-\d.]+)" y="([-\d.]+)"[^>]*c="([^"]*)"', body):
            chars.append((c, float(size), float(x), float(y)))
    return chars


def logo_letters(pdf, page):
    """Each L that mutool reads with a smaller A after it, as (A's size over L's, how far
    A's baseline stands above L's, how far along from L it starts), in points."""
    chars = mutool_chars(pdf, page)
    return [(round(a[1] / l[1], 2), round(l[3] - a[3], 1), round(a[2] - l[2], 1))
            for l, a in zip(chars, chars[1:]) if l[0] == "L" and a[0] == "A" and a[1] < l[1]]


def tex_logos(pdf, page):
    """Each TeX logo that mutool reads, a T, a lowered E and an X, as (how far along from
    the T the E starts and how far below it stands, the same of the X from the E), in points."""
    chars = mutool_chars(pdf, page)
    return [(e[2] - t[2], e[3] - t[3], x[2] - e[2], x[3] - e[3]) for t, e, x in zip(chars, chars[1:], chars[2:])
            if (t[0], e[0], x[0]) == ("T", "E", "X") and e[3] - t[3] > 0.5]


def logo_checks(ztedit, root):
    """Paragraphs with TeX's logos rewritten with a word of their first row changed:
    rotating.pdf's with "through LATEX)", where mutool reads each LaTeX logo's A as small,
    as high and as far along from its L as on the original page, and etex_man.pdf's with
    "TEX compatibility mode", whose rows are set again; on both pages mutool reads each
    TeX logo's E and X as far along from the letter before and as high as before, within
    0.1 pt, and pdftotext reads the logos' words."""
    cases = ((ROTATING, 2, "Option", "document class", "document type", "through LATEX)"),
             (TEXDOC + "etex/base/etex_man.pdf", 1, "TEX has two", "two modes", "two kinds", "(1) In TEX compatibility"))
    for pdf, page, start, old, new, read_after in cases:
        name = os.path.basename(pdf)
        number, text = paragraph_text(ztedit, pdf, page, start)
        out = os.path.join(root, "logo.pdf")
        r = run(ztedit, "rewrite", pdf, str(page), str(number), text.replace(old, new), out, "--check")
        check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite --check of {name}'s logo paragraph: {r.stdout}{r.stderr}")
        if r.returncode != 0:
            continue
        if pdf == ROTATING:
            before, after = logo_letters(pdf, page), logo_letters(out, page)
            check(len(before) == 2 and before == after, f"rotating's LaTeX logos: {before} before, {after} after")
        before, after = tex_logos(pdf, page), tex_logos(out, page)
        moved = [(b, a) for b, a in zip(before, after) if any(abs(u - v) > 0.1 for u, v in zip(b, a))]
        check(len(before) >= 2 and len(before) == len(after) and not moved,
              f"{name}'s TeX logos: {len(before)} before, {len(after)} after, moved: {moved[:3]}")
        read = " ".join(run("pdftotext", "-f", str(page), "-l", str(page), out, "-").stdout.split())
        check(read_after in read and new in read, f"pdftotext of the rewritten logos of {name}: {read[:800]!r}")


def scan_reading_checks(ztedit, scan):
    """The words of the turned scan read in its paragraphs, rows of words along their own
    baseline, in pdftotext's order."""
    listed = json.loads(run(ztedit, "paragraphs", scan, "1", "--json").stdout)
    words = [w for p in listed for w in p["text"].split()]
    in_rows = sum(len(p["text"].split()) for p in listed if len(p["rows"]) >= 2)
    outside = run("pdftotext", "-f", "1", "-l", "1", scan, "-").stdout.split()
    matcher = difflib.SequenceMatcher(None, words, outside, autojunk=False)
    in_order = sum(block.size for block in matcher.get_matching_blocks())
    print(f"scan: {len(listed)} paragraphs, {in_rows} of {len(words)} words in paragraphs of several rows, "
          f"{in_order} of pdftotext's {len(outside)} in order")
    check(len(outside) > 250 and len(listed) <= 20, f"the scan reads in {len(listed)} paragraphs")
    check(in_rows >= 0.8 * len(words), f"the scan holds {in_rows} of {len(words)} words in paragraphs of several rows")
    check(in_order >= 0.95 * len(outside), f"the scan's paragraphs hold {in_order} of pdftotext's {len(outside)} words in order")


def rewrite_table_checks(ztedit, ztocr, root):
    scan = scan_turned_270(root, "scan", BTXDOC, "1", ztocr)
    scan_reading_checks(ztedit, scan)
    for name, page, words, *given in REWRITTEN + ((scan, 1, "document"),):
        pdf = name if name == scan else TEXDOC + name
        listed = json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)
        # The scan's paragraph is one of several rows, its words each a run of their own.
        rows = 2 if name == scan else 1
        found = [p for p in listed if words in p["text"] and len(p["rows"]) >= rows and p["editable"]
                 and turned_word(p["text"])]
        check(found, f"{name} p. {page} has a paragraph of {rows} rows or more holding {words!r}")
        if not found:
            continue
        paragraph = found[0]
        old, new = given[0] if given else turned_word(paragraph["text"])
        print(f"{name} p. {page}: {old} -> {new} in {paragraph['text'][:60]!r}")
        text = paragraph["text"].replace(old, new, 1)
        out = os.path.join(root, "table.pdf")
        r = run(ztedit, "rewrite", pdf, str(page), str(paragraph["paragraph"]), text, out, "--check")
        check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite --check of {name} p. {page}: {r.stdout}{r.stderr}")
        if r.returncode != 0:
            continue
        sound = run("qpdf", "--check", out)
        check(sound.returncode == 0, f"qpdf --check of the rewrite of {name} p. {page}: {sound.stdout[-300:]}")
        x0, y0, x1, y1 = viewed_box(pdf, page, paragraph["box"])
        inside = lambda w: x0 <= (w[1] + w[3]) / 2 <= x1 and y0 <= (w[2] + w[4]) / 2 <= y1
        after = page_words(out, page)
        kept = set((w[0], round(w[1], 1), round(w[2], 1)) for w in after)
        lost = [w[0] for w in page_words(pdf, page)
                if not inside(w) and (w[0], round(w[1], 1), round(w[2], 1)) not in kept]
        check(not lost, f"{name} p. {page}: pdftotext no longer reads {lost[:5]} where they were")
        read = " ".join(run("pdftotext", "-f", str(page), "-l", str(page), out, "-").stdout.split())
        check(" ".join(text.split()[:3]) in read and new in read, f"{name} p. {page}: the new words in {read[:300]!r}")
        if not given:
            check(page_fonts(out, page) == page_fonts(pdf, page), f"{name} p. {page}: the rewrite draws in {page_fonts(out, page)}")
            continue
        borrowed = borrowed_faces(pdf, out, page)
        check(len(borrowed) == 1 and "Serif" in borrowed[0][0] and borrowed[0][1:] == ["yes", "yes"],
              f"{name} p. {page}: the letters its fonts lack are drawn in {borrowed} (pdffonts: name, embedded, subset)")
        letters = [c for c in set(new) - set(" ") if not any(c in w[0] for w in page_words(pdf, page))]
        for letter, face, box in mutool_boxes(out, page, letters):
            check(borrowed and face == borrowed[0][0].split("+")[-1] and dark_pixels(out, page, box, root) > 20,
                  f"{name} p. {page}: pdftoppm draws no {letter!r} in {face} at {box}")


def borrowed_faces(pdf, out, page):
    """The fonts pdffonts lists for the rewritten page and not for the original one: each
    its name, whether it is embedded and whether a subset."""
    listed = lambda path: [line.split() for line in run("pdffonts", "-f", str(page), "-l", str(page), path)
                           .stdout.splitlines()[2:] if line.strip()]
    known = set(fields[0].split("+")[-1] for fields in listed(pdf))
    return [[fields[0], fields[-5], fields[-4]] for fields in listed(out) if fields[0].split("+")[-1] not in known]


def mutool_boxes(pdf, page, letters):
    """Each of the letters as mutool reads it on the page: the letter, its font's name
    (subset tag left out) and the part of its box from its baseline up to 0.6 of its size,
    in points from the top left."""
    xml = run("mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf, str(page)).stdout
    found = []
    for face, size, body in re.findall(r'<font name="([^"]*)" size="([\d.]+)">(.*?)</font>', xml, re.S):
        for quad, y, c in re.findall(r'<char quad="([^"]*)" x="[-\d.]+" y="([-\d.]+)"[^>]*c="([^"]*)"', body):
            if c in letters:
                xs = [float(v) for v in quad.split()[0::2]]
                found.append((c, face.split("+")[-1], (min(xs), float(y) - 0.6 * float(size), max(xs), float(y))))
    check(set(c for c, _, _ in found) == set(letters), f"mutool reads {[c for c, _, _ in found]} of {letters}")
    return found


def dark_pixels(pdf, page, box, root):
    """The pixels darker than mid-grey that pdftoppm draws in a box of the page (x0, y0,
    x1, y1 in points from the top left) at 144 dpi."""
    x0, y0, x1, y1 = (int(round(v * 2)) for v in box)
    subprocess.run(["pdftoppm", "-gray", "-r", "144", "-f", str(page), "-l", str(page), "-singlefile", "-x", str(x0),
                    "-y", str(y0), "-W", str(max(1, x1 - x0)), "-H", str(max(1, y1 - y0)), pdf,
                    os.path.join(root, "dark")], check=True)
    with open(os.path.join(root, "dark.pgm"), "rb") as f:
        for _ in range(3):
            f.readline()
        return sum(1 for value in f.read() if value < 128)


def typewriter_checks(ztedit, root):
    """btxdoc p. 5's paragraph with typewriter braces and backslashes between changed words
    (every "the" made "that"): each run keeps its own font, as pdffonts lists."""
    found = [p for p in json.loads(run(ztedit, "paragraphs", BTXDOC, "5", "--json").stdout)
             if "{\\noopsort{1968a}}1973" in p["text"]]
    check(found, "btxdoc p. 5 has the paragraph with {\\noopsort{1968a}}1973")
    if not found:
        return
    text = re.sub(r"\bthe\b", "that", found[0]["text"])
    out = os.path.join(root, "typewriter.pdf")
    r = run(ztedit, "rewrite", BTXDOC, "5", str(found[0]["paragraph"]), text, out, "--check")
    check(r.returncode == 0 and "its own font" in r.stdout and "check: ok" in r.stdout,
          f"rewrite of the words around typewriter text: {r.stdout}{r.stderr}")
    if r.returncode != 0:
        return
    check(page_fonts(out, 5) == page_fonts(BTXDOC, 5), f"the rewrite around typewriter text draws in {page_fonts(out, 5)}")
    read = " ".join(run("pdftotext", "-f", "5", "-l", "5", out, "-").stdout.split())
    check("something like {\\noopsort{1968a}}1973 and {\\noopsort{1968b}}1971, so that" in read,
          f"pdftotext of the rewrite around typewriter text: {read[:600]!r}")


def page_fonts(pdf, page):
    """The names of the fonts pdffonts lists for the page, subset tags left out."""
    listed = run("pdffonts", "-f", str(page), "-l", str(page), pdf).stdout.splitlines()[2:]
    return sorted(line.split()[0].split("+")[-1] for line in listed if line.strip())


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
    typewriter_checks(ztedit, root)
    text = "Quixotic Zebras jumped over lazy wolves"
    out = os.path.join(root, "rewritten.pdf")
    # The first item of page 2's list.
    number, _ = paragraph_text(ztedit, BTXDOC, 2, "1. With the single")
    r = run(ztedit, "rewrite", BTXDOC, "2", str(number), text, out, "--check")
    check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite --check: {r.stdout}{r.stderr}")
    read = run("pdftotext", "-f", "2", "-l", "2", out, "-").stdout
    check(text in " ".join(read.split()), f"pdftotext of the rewrite: {read[:400]!r}")

    listed = json.loads(run(ztedit, "paragraphs", BTXDOC, "1", "--json").stdout)
    logo = [p for p in listed if "when BibTEX version 1.00 comes out. Please" in p["text"]]
    check(logo, "btxdoc's logo reads in its paragraph: " + " | ".join(p["text"] for p in listed))
    if logo:
        r = run(ztedit, "rewrite", BTXDOC, "1", str(logo[0]["paragraph"]),
                logo[0]["text"].replace("comes out", "is out"), out, "--check")
        check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite beside the logo: {r.stdout}{r.stderr}")
        read = run("pdftotext", "-f", "1", "-l", "1", out, "-").stdout
        check("when BibTEX version 1.00 is out." in " ".join(read.split()), f"pdftotext of it: {read[:400]!r}")
        drops = [logo_drop(pdf) for pdf in (BTXDOC, out)]
        check(drops[0] is not None and drops[0] > 2.5 and drops[1] is not None and abs(drops[1] - drops[0]) < 0.05,
              f"the drop of the logo's E below its T before and after (mutool): {drops}")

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
    growth_checks(ztedit, root)
    cover_checks(ztedit, root)
    untouched_checks(ztedit, root)
    rewrite_table_checks(ztedit, sys.argv[sys.argv.index("--ztocr") + 1], root)
    logo_checks(ztedit, root)
    sys.exit(1 if failures or checks.failures else 0)


if __name__ == "__main__":
    main()
