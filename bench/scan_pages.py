#!/usr/bin/env python3
"""Writes COUNT grey 300-dpi scan-like pages (US Letter, 2550 x 3300) as PGM files:
paper with fine noise, dark lines of "text" and a picture block, each page shifted."""
import random
import sys

WIDTH, HEIGHT = 2550, 3300


def base_rows(seed):
    rng = random.Random(seed)
    paper = [bytes(min(255, 235 + rng.randrange(20)) for _ in range(WIDTH)) for _ in range(32)]
    ink = bytearray(paper[0])
    for x in range(WIDTH):
        if (x // 9) % 7 != 6 and 200 <= x < WIDTH - 200:
            ink[x] = 30 + rng.randrange(40)
    photo = [bytes((x // 3 + y * 2 + rng.randrange(24)) % 256 for x in range(WIDTH)) for y in range(64)]
    return paper, bytes(ink), photo


def page(index, paper, ink, photo):
    rows = []
    shift = index * 13
    for y in range(HEIGHT):
        if 900 <= y < 1700:
            row = photo[(y + shift) % len(photo)]
        elif y > 250 and (y + shift) % 48 < 22:
            row = ink
        else:
            row = paper[(y + shift) % len(paper)]
        rows.append(row[shift % WIDTH:] + row[:shift % WIDTH])
    return b"P5\n%d %d\n255\n" % (WIDTH, HEIGHT) + b"".join(rows)


def main():
    out_dir, count = sys.argv[1], int(sys.argv[2])
    paper, ink, photo = base_rows(7)
    for i in range(count):
        with open("%s/p%03d.pgm" % (out_dir, i), "wb") as f:
            f.write(page(i, paper, ink, photo))


if __name__ == "__main__":
    main()
