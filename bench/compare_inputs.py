#!/usr/bin/env python3
"""Two versions of a long text document for bench/compare.sh: OLD and NEW, PAGES pages of
reportlab text each, with about 2% of NEW's words changed (replaced, left out or added).

Usage: compare_inputs.py OLD NEW PAGES
"""
import random
import sys

from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

SYLLABLES = "ba be bi bo bu da de di do du ka ke ki ko ku la le li lo lu ma me mi mo mu na ne ni no nu ra re ri ro ru sa se si so su ta te ti to tu".split()


def vocabulary(rng, size):
    """Made-up words of one to four syllables, as many as `size`."""
    words = set()
    while len(words) < size:
        words.add("".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 4))))
    return sorted(words)


def pages_of_words(pages, seed):
    """Words drawn as text has them: a few very common, most rare (Zipf's law)."""
    rng = random.Random(seed)
    words = vocabulary(rng, 60000)
    weights = [1 / (rank + 1) for rank in range(len(words))]
    drawn = iter(rng.choices(words, weights, k=pages * 40 * 12))
    return [[[next(drawn) for _ in range(12)] for _ in range(40)] for _ in range(pages)]


def changed(pages, rng):
    out = []
    for page in pages:
        lines = []
        for words in page:
            line = []
            for w in words:
                roll = rng.random()
                if roll < 0.007:
                    continue  # left out
                if roll < 0.014:
                    line.append(w.upper())  # replaced
                    continue
                line.append(w)
                if roll < 0.020:
                    line.append("inserted")  # added after
            lines.append(line)
        out.append(lines)
    return out


def write(path, pages):
    pdf = canvas.Canvas(path, pagesize=letter)
    for lines in pages:
        pdf.setFont("Helvetica", 10)
        for i, words in enumerate(lines):
            pdf.drawString(54, 740 - 17 * i, " ".join(words))
        pdf.showPage()
    pdf.save()


if __name__ == "__main__":
    old, new, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    words = pages_of_words(count, 7)
    write(old, words)
    write(new, changed(words, random.Random(11)))
