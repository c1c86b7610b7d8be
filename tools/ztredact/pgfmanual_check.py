#!/usr/bin/env python3
"""Redaction of a real, large document checked with outside programs.

pgfmanual (1,321 pages, LuaTeX's two-byte fonts): a word on page 100 that the whole
document holds only there is marked by its box, page 200 is marked whole, and both are
applied with ztredact apply, which saves the whole file. Then:
- qpdf --check passes;
- pdftotext -bbox reads no word inside the mark on page 100 and nothing on page 200,
  and neither the marked word nor any word only page 200 held anywhere;
- stream_scan finds none of those words in any stream of the saved file (decoded, the
  fonts' codes read through their ToUnicode CMaps), though it found each in the
  original;
- every other word of page 100, and every word of page 201, is read again where it was.

Usage: pgfmanual_check.py ZTREDACT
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
from stream_scan import words_left  # noqa: E402

ZTREDACT = sys.argv[1]
PGFMANUAL = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
WORD_PAGE, WHOLE_PAGE, OTHER_PAGE = 100, 200, 201
WORD = re.compile(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>')


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, **kwargs)


def words_by_page(pdf):
    """{page: [(text, x0, y0, x1, y1)]} of every word pdftotext reads (top-left origin)."""
    html = run(["pdftotext", "-bbox", pdf, "-"]).stdout.decode(errors="replace")
    out = {}
    for page, body in enumerate(re.split(r"<page ", html)[1:], start=1):
        out[page] = [(m.group(5),) + tuple(float(m.group(i)) for i in range(1, 5)) for m in WORD.finditer(body)]
    return out


def page_height(pdf, page):
    info = run(["pdfinfo", "-f", str(page), "-l", str(page), pdf]).stdout.decode()
    size = re.search(r"Page\s+%d size:\s+([\d.]+) x ([\d.]+)" % page, info)
    return float(size.group(1)), float(size.group(2))


def inside(word, mark, height):
    """Whether the middle of a pdftotext box (top-left origin) lies in the mark (page space)."""
    _, x0, y0, x1, y1 = word
    mx0, my0, mx1, my1 = mark
    x, y = (x0 + x1) / 2, height - (y0 + y1) / 2
    return mx0 < x < mx1 and my0 < y < my1


def distinctive(word):
    """A word of at least four ASCII letters (punctuation about it allowed)."""
    return word.isascii() and sum(c.isalpha() for c in word) >= 4 and len(word) >= 6


def main():
    for tool in ("qpdf", "pdftotext", "pdfinfo"):
        check(shutil.which(tool) is not None, "%s is not installed" % tool)
    check(os.path.exists(PGFMANUAL), "%s is missing (texlive-pictures-doc)" % PGFMANUAL)
    before = words_by_page(PGFMANUAL)
    texts = {page: " ".join(w[0] for w in words) for page, words in before.items()}
    everything = "\n".join(texts.values())

    def only_on(page, word):
        return everything.count(word) == texts[page].count(word)
    # Words that no other page holds, not even inside a longer word, and that the
    # original's streams show.
    candidates = sorted({w[0] for w in before[WORD_PAGE] if distinctive(w[0]) and everything.count(w[0]) == 1},
                        key=len, reverse=True)
    whole = sorted({w[0] for w in before[WHOLE_PAGE] if distinctive(w[0]) and only_on(WHOLE_PAGE, w[0])})
    held = words_left(PGFMANUAL, candidates + whole)
    marked_word = next((w for w in candidates if w in held), None)
    whole = [w for w in whole if w in held]
    check(marked_word is not None, "page %d has no word that only it holds: %s" % (WORD_PAGE, candidates))
    check(len(whole) >= 3, "page %d has too few words that only it holds: %s" % (WHOLE_PAGE, whole))
    if marked_word is None:
        return summary("ztredact pgfmanual checks")
    width, height = page_height(PGFMANUAL, WORD_PAGE)
    box = next(w for w in before[WORD_PAGE] if w[0] == marked_word)
    # pdftotext's boxes are taller than the lines are apart: the mark keeps clear of the
    # next line's ascenders.
    mark = (box[1], height - box[4] + 2.5, box[3], height - box[2] - 2.5)
    whole_width, whole_height = page_height(PGFMANUAL, WHOLE_PAGE)

    work = tempfile.mkdtemp(prefix="ztredact-pgfmanual-")
    try:
        first, second, out = (os.path.join(work, name) for name in ("word.pdf", "pages.pdf", "applied.pdf"))
        made = run([ZTREDACT, "mark", PGFMANUAL, str(WORD_PAGE), ",".join("%.3f" % v for v in mark), first])
        check(made.returncode == 0, "mark on page %d: %s" % (WORD_PAGE, made.stderr.decode()))
        made = run([ZTREDACT, "mark", first, str(WHOLE_PAGE), "0,0,%.3f,%.3f" % (whole_width, whole_height), second])
        check(made.returncode == 0, "mark on page %d: %s" % (WHOLE_PAGE, made.stderr.decode()))
        applied = run([ZTREDACT, "apply", second, out])
        check(applied.returncode == 0, "apply: %s" % applied.stderr.decode())
        if applied.returncode != 0:
            return summary("ztredact pgfmanual checks")
        qcheck = run(["qpdf", "--check", out])
        check(qcheck.returncode == 0, "qpdf --check: %s" % qcheck.stdout.decode()[-300:])

        after = words_by_page(out)
        check(len(after) == len(before), "the saved file has %d pages, not %d" % (len(after), len(before)))
        under = [w for w in after.get(WORD_PAGE, []) if inside(w, mark, height)]
        check(not under, "pdftotext reads %s inside the mark on page %d" % (under, WORD_PAGE))
        check(not after.get(WHOLE_PAGE), "pdftotext reads %s on page %d" % (after.get(WHOLE_PAGE, [])[:10], WHOLE_PAGE))
        read = {w[0] for words in after.values() for w in words}
        check(marked_word not in read, "pdftotext still reads %s" % marked_word)
        check(not read & set(whole), "pdftotext still reads %s" % sorted(read & set(whole)))
        left = words_left(out, [marked_word] + whole)
        check(not left, "left in the saved file: %s" % left)

        for page, keep in ((WORD_PAGE, lambda w: w[0] != marked_word and not inside(w, mark, height)),
                           (OTHER_PAGE, lambda w: True)):
            for word in filter(keep, before[page]):
                same = [w for w in after.get(page, []) if w[0] == word[0] and
                        all(abs(a - b) <= 0.01 for a, b in zip(w[1:], word[1:]))]
                check(same, "%r on page %d moved or went" % (word[0], page))
        print("marked %r on page %d and page %d whole (%d words only it held)" % (
            marked_word, WORD_PAGE, WHOLE_PAGE, len(whole)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return summary("ztredact pgfmanual checks")


if __name__ == "__main__":
    sys.exit(main())
