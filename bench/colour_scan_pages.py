#!/usr/bin/env python3
"""Writes COUNT colour 300-dpi scan-like pages (US Letter, 2550 x 3300) as PPM files:
cream paper with fine noise, lines of dark blue-black "words" of varied lengths, a
colour picture block and a grey rule, each page's rows drawn from its own mix.

    colour_scan_pages.py OUT_DIR COUNT
"""
import random
import sys

WIDTH, HEIGHT = 2550, 3300
MARGIN = 220


def paper_rows(rng, count):
    rows = []
    for _ in range(count):
        row = bytearray()
        for _ in range(WIDTH):
            n = rng.randrange(18)
            row += bytes((min(255, 232 + n), min(255, 226 + n), min(255, 206 + n)))
        rows.append(bytes(row))
    return rows


def ink_lines(rng, paper, count, variants=4):
    """Lines of words: for each line, its runs of ink separated by word gaps, drawn
    over paper in a few noisy variants that the line's rows take in turn."""
    lines = []
    for _ in range(count):
        words = []
        x = MARGIN
        while x < WIDTH - MARGIN:
            word = rng.randrange(40, 260)
            words.append((x, min(x + word, WIDTH - MARGIN)))
            x += word + rng.randrange(24, 40)
        rows = []
        for _ in range(variants):
            row = bytearray(paper[rng.randrange(len(paper))])
            for start, end in words:
                for i in range(start, end):
                    if rng.randrange(5):
                        v = 25 + rng.randrange(45)
                        row[3 * i:3 * i + 3] = bytes((v, v + 5, min(255, v + 30)))
            rows.append(bytes(row))
        lines.append(rows)
    return lines


def picture_rows(rng, count):
    rows = []
    for y in range(count):
        row = bytearray()
        for x in range(WIDTH):
            if x < MARGIN or x >= WIDTH - MARGIN:
                row += bytes((238, 232, 212))
                continue
            r = (x // 5 + y * 3 + rng.randrange(30)) % 256
            g = (x // 7 + 2 * y + rng.randrange(30)) % 256
            b = (200 - x // 11 + y + rng.randrange(30)) % 256
            row += bytes((r, g, b))
        rows.append(bytes(row))
    return rows


def page(index, paper, ink, picture):
    rng = random.Random(1000 + index)
    top = 600 + 37 * (index % 20)
    rows = []
    for y in range(HEIGHT):
        if top <= y < top + 700:
            row = picture[(y - top + index) % len(picture)]
        elif y == top + 760:
            row = bytes((140, 140, 140)) * WIDTH
        elif y > 250 and (y + 7 * index) % 50 < 24:
            line = ink[((y + 7 * index) // 50 * 7 + index) % len(ink)]
            row = line[y % len(line)]
        else:
            row = paper[rng.randrange(len(paper))]
        shift = 3 * ((index * 11) % 40)
        rows.append(row[shift:] + row[:shift])
    return b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT) + b"".join(rows)


def main():
    out_dir, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(11)
    paper = paper_rows(rng, 48)
    ink = ink_lines(rng, paper, 40)
    picture = picture_rows(rng, 96)
    for i in range(count):
        with open("%s/p%03d.ppm" % (out_dir, i), "wb") as f:
            f.write(page(i, paper, ink, picture))


if __name__ == "__main__":
    main()
