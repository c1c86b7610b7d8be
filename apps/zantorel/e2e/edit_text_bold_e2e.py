#!/usr/bin/python3
"""End-to-end check of a word made bold in a paragraph TeX set, under a private Xvfb.

    edit_text_bold_e2e.py PROGRAM [SHOT.png]

xyguide's abstract (Computer Modern roman, justified, with the XY-pic, TeX, LaTeX and
AMS-TeX logos) opened with the text-and-image editing tool; a click after "Several"
puts the caret there, Ctrl+Shift+Left selects the word and the format bar's Bold makes
it bold; Ctrl+Return commits and the file is saved. pdffonts lists one font more than
the original, a bold serif (Times-Bold), and no sans face; mutool's structured text draws
"Several" in it and no other word in it (the page's other "Several" stays in CMR9);
pdftotext reads the abstract as before, every row holding its words, each row but the
last ending where TeX ended it (within half a point, pdftotext -bbox) and each word on
its row's baseline; qpdf --check passes. With a second argument the window with the
bold word in its field is kept there as a PNG.
"""
import os
import re
import shutil
import subprocess
import sys

from control_e2e import check, quit_cleanly, run_checks, scratch_folder, window_with
from edit_text_e2e import (XYGUIDE, commit_save_and_check, keep_window, open_edit_tool, open_field, single_click,
                           widgets, word_box)

WORD = "Several"
LAST = "style:"  # the abstract's last word


def abstract_rows(path):
    """The abstract's rows as pdftotext -bbox reads page 1: lists of (word, x0, x1, bottom),
    left to right, a row being the words whose middles lie within 4 points of each other
    down the page."""
    html = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", path, "-"], capture_output=True,
                          text=True).stdout
    words = [(w, float(x0), float(y0), float(x1), float(y1)) for x0, y0, x1, y1, w in re.findall(
        r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', html)]
    start = next(i for i, w in enumerate(words) if w[0] == "Abstract")
    end = next(i for i in range(start, len(words)) if words[i][0] == LAST)
    rows = []
    for word, x0, y0, x1, y1 in words[start + 1:end + 1]:
        middle = (y0 + y1) / 2
        row = next((r for r in rows if abs(r[0] - middle) < 4), None)
        if row is None:
            row = [middle, []]
            rows.append(row)
        row[1].append((word, x0, x1, y1))
    return [sorted(r[1], key=lambda w: w[1]) for r in sorted(rows, key=lambda r: r[0])]


def font_names(path):
    listing = subprocess.run(["pdffonts", "-f", "1", "-l", "1", path], capture_output=True, text=True).stdout
    return sorted(line.split()[0] for line in listing.splitlines()[2:] if line.strip())


def fonts_of_words(path):
    """Each word of page 1 as mutool draws it, with the fonts of its letters."""
    stext = subprocess.run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", path, "1"], capture_output=True,
                           text=True).stdout
    words, word, fonts = [], "", set()
    for part in re.split(r'(?=<font )', stext):
        name = re.match(r'<font name="([^"]*)"', part)
        for c in re.findall(r'<char [^>]*c="([^"]*)"', part):
            if c == " ":
                if word:
                    words.append((word, fonts))
                word, fonts = "", set()
                continue
            word += c
            fonts = fonts | {name.group(1) if name else ""}
        for _ in re.findall(r'</line>', part):
            if word:
                words.append((word, fonts))
            word, fonts = "", set()
    if word:
        words.append((word, fonts))
    return words


def main():
    program = sys.argv[1]
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    root = scratch_folder("zt_edit_text_bold_")
    path = os.path.join(root, "xyguide.pdf")
    shutil.copyfile(XYGUIDE, path)
    rows_before = abstract_rows(path)
    fonts_before = font_names(path)
    check(len(rows_before) == 9 and rows_before[0][0][0] == "XY-pic", f"the original abstract's rows: {rows_before}")
    x0, y0, x1, y1 = word_box(path, WORD)
    with window_with(program, root, [path]) as (c, proc):
        page, s = open_edit_tool(c)
        inside = {"x": page[0] + (x1 + 0.5) * s, "y": page[1] + (y0 + y1) / 2 * s}
        fields_before = open_field(c, inside, holding="Several styles of input")
        single_click(c, inside)  # the caret after the word
        c.key("Left", ["ctrl", "shift"])
        c.press("Bold")
        # The button takes the press from the field, which takes the keyboard back in a
        # later frame.
        c.wait_until(lambda st: any(w.get("focused") for w in widgets(c, role="TextInput")), timeout=30)
        keep_window(c, keep)
        commit_save_and_check(c, path, "the bold word", fields_before)
        quit_cleanly(c, proc)

    added = [name for name in font_names(path) if name not in fonts_before]
    check(added == ["Times-Bold"], f"the fonts the bold word added: {added} (pdffonts: {font_names(path)})")
    drawn = fonts_of_words(path)
    # The page's other "Several" (a paragraph further down) stays in CMR9.
    check(sorted(",".join(sorted(fonts)) for word, fonts in drawn if word == WORD) == ["CMR9", "Times-Bold"],
          f"mutool draws {WORD!r} in {[fonts for word, fonts in drawn if word == WORD]}")
    others = [(word, fonts) for word, fonts in drawn if word != WORD and any("Times" in f for f in fonts)]
    check(not others, f"other words drawn in the bold face: {others}")

    rows_after = abstract_rows(path)
    check(len(rows_after) == len(rows_before), f"the abstract's rows after: {rows_after}")
    for n, (before, after) in enumerate(zip(rows_before, rows_after), 1):
        check([w[0] for w in after] == [w[0] for w in before],
              f"row {n} reads {[w[0] for w in after]}, was {[w[0] for w in before]}")
        if n < len(rows_before):
            check(abs(after[-1][2] - before[-1][2]) < 0.5,
                  f"row {n} ends at {after[-1][2]:.2f}, TeX ended it at {before[-1][2]:.2f}")
        for a, b in zip(after, before):
            if a[0] != WORD:
                check(abs(a[3] - b[3]) < 0.1, f"{a[0]!r} on row {n} moved down by {a[3] - b[3]:.2f}")


if __name__ == "__main__":
    run_checks(main)
