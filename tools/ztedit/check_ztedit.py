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
  as pdftotext reads it (grey text with a thin en dash among them), every paragraph of
  pgfmanual p. 39 (pictures whose grids run on past the frames they are clipped to, under
  the text beside them) and of hvfloat pp. 8 and 13 (the lines of the page's layout drawn
  round its text, meeting a table's rules) checked against the page itself, and fails the page of
  rotating.pdf whose LaTeX logo lost its raised A. Checked against their own page
  without the paragraph's number, multicol's name hung past the page's left edge (p. 14)
  and amsldoc's line with a parenthesis pdftotext reads as a control code (p. 17) and
  its line with large operators raised to their axis (p. 6, "type—∏, ∐, ⨂, ⨁") pass,
  and fail with a letter changed. Comments listings sets in white on
  its white page (pp. 6, 24) pass a check against the page itself and a rewrite of their
  paragraph with --check, while that row's black letters painted white, or its "/" lost,
  fail the check against the original.
- Rewrites of one word of a paragraph of TeX pages with logos, superscripts and
  footnote marks, justified rows, three columns and text turned on its page, and of a
  scan on a page turned by /Rotate 270 that ztocr read (its words read in paragraphs of
  several rows along their own baseline, in pdftotext's order), and of a label of three
  lines set at 30 degrees a word at a time (each line one row, as mutool reads them, and
  the label one paragraph, as another at -30 degrees), pass `rewrite --check`, which
  reads the rest of the page before and after; pdftotext reads every word outside the
  paragraph's box where it was, and the new words; qpdf --check passes the file. The
  rewritten paragraph reads in pdftotext in no more rows than it had, each one line
  thick and no longer along its baseline than the paragraph was (lscape's turned
  paragraphs in rows of several hundred points up the page, not a few words a row
  across it). A row bringing a capital no font of the page draws (rotating's "a
  Zeppelin": its subset has the Z's width and Unicode range, not its glyph) adds one
  serif face of the system, embedded as a subset (pdffonts), in which mutool reads the Z
  and pdftoppm draws it. After a rewrite of rotating's paragraph with the LaTeX logo, mutool reads
  the logo's A as small, as high and as far from its L as before, and after rewrites of
  it and of a paragraph of etex_man.pdf whose rows are set again, each TeX logo's lowered
  E and its X as far from the letter before and as high as before.
- A row Ghostscript spread to its edge by letter spacing (man-db's manual p. 3, "John
  W. Eaton": the E's spacing reaching past where the rest of the name begins) reads whole
  in its paragraph, its words parted where pdftotext parts them, and a rewrite of that
  paragraph passes --check with every other word of the page where pdftotext read it.
  Its two bold headings one under another on p. 7 ("2.2." over "2.2.1.", groff's numbers
  ending in a dot) read apart; each heading, the paragraph under p. 12's header (spread by
  word spacing) and p. 7's list item "(2)" rewritten with one word changed pass --check
  with every word outside the paragraph where it was, each heading's title as far after
  its number as before (groff's two spaces), and the item's text after its label
  and its second row start at the edge of its text (pdftotext -bbox). So do p. 3's bullet
  items (Ghostscript spaces a bullet from its word by the letter spacing of the piece
  drawing both, the rest of the word set with none), the cells of the ruled tables on
  pp. 12 and 14, head and body rows (set apart by one piece's word or letter spacing
  across the column rule, where they read apart; a cell of two pieces, "continuation h" and
  "yphen 255", too), each row's other words where they were, and the two rows under
  "REPORTING BUGS" of ls's manual page set by groff -Tpdf (its widest row set closer than
  the font's widths by groff's kerning); a centred head cell grown by a letter keeps its
  centre a space clear of its column's rules, grown into the rule it is refused.
- A numbered heading of one row made longer by a word runs on along its row as far as its
  column's right edge: man-db's "5.1. GROFF" (its title a smaller piece of its own) and
  multicol's "2.1 Balancing columns" (p. 3, the middle of three columns) pass --check and
  qpdf --check, every other word where it was, the number and the title's start where
  they were and its end inside the column (pdftotext -bbox); a title that would run past
  the column's edge is refused with that reason.
- man-db's contents (p. 25), groff's leader dots run together without spaces: each entry
  reads one paragraph with its page number (a show of its own or not); its title
  rewritten shorter or longer passes --check and qpdf --check, its number, title start
  and page number where they stood, its dots ending where they ended and starting a
  space to a space and a dot past the new title (pdftotext -bbox); a rewrite of the entry
  with a colour is refused.
- mom-pdf's first contents entry (p. 2), its leader dots spaced on a grid: its title
  shortened, the writer fills the room with more dots than the text holds; the rewrite
  passes --check (a leader's run of dots read as one) and qpdf --check, a dot where
  each stood and the page number where it was; a changed title or a lost leader fails.
- A line of pgfmanual p. 3's contents, an entry with its leaders, replaced with a shorter
  title and a few dots (`replace --check`), passes --check (its leaders read as one) and
  qpdf --check; its page number and last dot stay where they were (pdftotext -bbox).
- Entries of pgfmanual's table of contents read one paragraph each; one rewritten with its
  title shorter or longer passes --check and qpdf --check, its number and page number
  where they stood (pdftotext -bbox), its leader dots where they stood past the new title,
  and a title that would reach the page number is refused.
- rotating p. 1's contents entries (red link titles, black dots and page numbers, the
  bold entries' page numbers read apart) rewritten with one word of the title changed
  keep their numbers, title starts, page numbers and the page's other words where
  pdftotext read them, the title red (mutool); the entry set again as running text, its
  page number moved, fails `check --against`.
- btxdoc's list items, their numbers hanging left of their rows, read one paragraph each;
  item 2 of p. 2 rewritten with a longer word passes --check and qpdf --check, and its
  second row begins where TeX set the item's rows, under its text (pdftotext -bbox).
- A character of a paragraph that pdftotext reads nowhere on the original page (btxdoc
  p. 7: the circle of a copyright sign, drawn around a c) is not asked of the rewritten
  page: the rewrite passes --check, and `check --against` the original still fails a page
  without the new words.
- A line of btxdoc p. 1 replaced by "Antonín Dvořák" (`replace --check`), and its section
  heading rewritten bold as "1 Dvořák" (`rewrite --bold --check`, and with `--face
  Helvetica-Bold`), whose ř no standard font shows, are drawn in Computer Modern's roman
  for the CMR12 line, else the serif face fontconfig gives for it (bold for the heading;
  the sans one for Helvetica), embedded as a subset,
  the one font pdffonts adds; pdftotext reads the new words (the heading's number on a
  line of its own, a quad apart from its title as before) and every other line of the
  page as before, and qpdf --check passes the file.
- A line of btxdoc p. 1 replaced by a longer text keeps to its room (pdftotext -bbox):
  squeezed to end at the column's edge, or where it ended when a word follows on its row;
  refused, naming the paragraph rewrite, when it would need more squeezing than allowed.
- Numbered section headings of pgfmanual p. 28 and paper-default2s2c p. 3 read as
  paragraphs of their own, as pdftotext reads their words, apart from the paragraph
  before and the text or list after; the paragraph before pgfmanual's "1.2 Comparison"
  rewritten with a word changed passes --check and qpdf --check, and pdftotext reads
  every word of the heading where it was; pgfmanual p. 200's body paragraph under its
  heading, whose first row holds the TikZ logo's runs, set in bold reads in order.
- A hyphen of the word's own at the end of a row ("ε-" before "TEX", "TEX-" before
  "friendly", "d-" before "direction") reads in its paragraph, and stays, as
  pdftotext -raw reads it, after a rewrite of a word before it.
- A word with carons ("čtěte") inserted at each place of btxdoc p. 1's paragraphs with the
  BibTeX logo passes --check, under the logo too, where pdftotext's box of the word meets
  the box of the logo's lowered E but the render has no ink of the E there.
- Footnotes read one paragraph each with their marks, holding the letters pdftotext reads
  in their boxes: etex_man p. 1's of two rows, and notes of one or more rows one under
  the other (longtable, xyguide, multicol), each opened by its raised mark; longtable pp.
  2-3's demonstration table one paragraph a row, as many as pdftotext reads its rows. A
  word of etex_man's note rewritten passes --check and qpdf --check, every other word of
  the page stays where pdftotext read it, and the note's first row, mark and all, is one
  line of pdftotext -bbox.
- unicode-math's headings in italic of the text's size: p. 10's "4.4.2 …" on a line of its
  own reads apart from the paragraph under it, p. 12's "'Literal' interface", run in to
  its text, with all the rows under it; usrguide p. 4's command rows set out into the
  margin read as one paragraph. Each of these and the paragraphs around them rewritten
  with one word changed passes --check and qpdf --check, pdftotext reads every word
  outside the paragraph where it was, and the rows under the heading and the command rows
  read as TeX broke them (pdftotext -raw).
- listings p. 26's "Ådlandsvik", whose ring TeX draws by a show of its own raised over
  the A: its paragraph reads the Å and passes a check against the page; a rewrite of
  another word of it or of that word passes --check and qpdf --check, and pdftotext reads
  the word with its Å.
- memman pp. 76 and 77's "Na̋tałĭe", whose double acute (no single character with the a)
  TeX draws by a show of its own: its paragraph reads the a and the combining mark, as
  pdftotext does, and passes a check against the page; a rewrite of a word on another
  row, after the name's row or before it (the name's row set again), passes --check and
  qpdf --check, and pdftotext reads the name.
- Damaged copies of etex_man.pdf and groff's mom-pdf.pdf: cut short inside their
  cross-reference table, their objects in object streams with startxref pointing astray
  (pdftotext and pdftoppm open neither), shifted by bytes put before the header, a
  content stream's /Length too long. A word of page 1's paragraph with accents
  ("München") or of groff's licence rewritten passes --check and qpdf --check, keeps every
  page, pdftotext reads each other page as the undamaged file's and every word outside
  the paragraph where it was; a check of that rewrite with a word of another line
  dropped fails on that word.
- etex_man p. 1 in layers (optional content): the title in a layer "Title" opened inside
  the text object, the author's row in "Names", the three rows of the note under it in
  "Note", all on, and the last row of the first
  paragraph of the introduction in "Answer", which is off (viewers and pdftotext do not
  show it). A word of the title, of the author's row or of the note rewritten passes --check and
  qpdf --check and stays in its layer: with that layer turned off, pdftotext reads none
  of the paragraph's words and every other word of the page where it was. A word of the
  paragraph after the introduction's rewritten passes the same way, the hidden row
  still hidden. The introduction's paragraph, its rows in two layers, is refused with the
  reason, where written again in one place its hidden row would show.
- A justified paragraph rewritten with a word changed (pgfmanual p. 32, as TeX wrote it
  and as qpdf wrote it again; etex_man p. 1 damaged and in layers; lscape p. 1's rows
  turned to read up the page) passes --check and qpdf --check; a check of it against the
  original passes its written rows moved by hand by 0.4 pt towards their ends and fails
  them moved by 1.5 pt, past the end of the old row reaching furthest (pdftotext -bbox),
  naming that edge. hvfloat p. 12's caption, its rows set on past
  the paper's edge, has no such edge: pdftotext reads them only as far as the paper.
- usrguide's rewrites of item "d" (p. 3) and of p. 6's one row grown to two, clsguide
  p. 4's one row grown and fntguide p. 5's table cell grown along its row pass --check and qpdf --check in the copies pdftocairo and
  Ghostscript write of the page as on the original, a grown row's second row at the
  text's pitch.
"""
import atexit
import concurrent.futures
import difflib
import gzip
import html
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

from reportlab.pdfgen import canvas

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ztforms"))
import checks  # noqa: E402
from checks import SLANTED, scan_turned_270, slanted_page  # noqa: E402

BTXDOC = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf"
XYGUIDE = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf"
# colortbl's rainbow row: each cell's ground painted after the word before it.
COLORTBL = "/usr/share/doc/texlive-doc/latex/colortbl/colortbl.pdf"
PGFMANUAL = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
DVIPS = "/usr/share/doc/texlive-doc/dvips/dvips.pdf"
TEXDOC = "/usr/share/doc/texlive-doc/"
ROTATING = TEXDOC + "latex/graphics/rotating.pdf"
UNTOUCHED = (("latex/hvfloat/paper-default2s2c.pdf", 2), ("latex/graphics/rotating.pdf", 2),
             ("etex/base/etex_man.pdf", 1), ("latex/graphics/lscape.pdf", 1), ("latex/tools/multicol.pdf", 4),
             ("bibtex/base/btxdoc.pdf", 1), ("generic/xypic/xyguide.pdf", 1), ("generic/pgf/pgfmanual.pdf", 32),
             ("latex/tools/array.pdf", 1), ("latex/base/usrguide.pdf", 2), ("latex/tools/longtable.pdf", 1),
             ("latex/amsmath/amsldoc.pdf", 3))
# Untouched pages each of whose paragraphs `check --against` the page itself passes:
# pgfmanual's picture grids drawn past the frames they are clipped to, under the text
# beside and below them; hvfloat's lines of its layout drawn round the text area, meeting
# a table's rules and a float's frame inside it (a LaTeX logo in a cell of the table);
# array's ruled table, a LaTeX logo raised in a cell; memman's list of thanks, names with
# a caron drawn by a show of its own over a capital ("Žarko F. Čučej").
UNTOUCHED_PAGES = (("generic/pgf/pgfmanual.pdf", 39), ("latex/hvfloat/hvfloat.pdf", 8),
                   ("latex/hvfloat/hvfloat.pdf", 13), ("latex/tools/array.pdf", 2),
                   ("latex/memoir/memman.pdf", 31))
# Paragraphs ending in a word TeX broke at the column's foot ("box reg-"), with words
# broken at its rows' ends inside ("individ-/ual").
BROKEN_AT_END = (("latex/tools/multicol.pdf", 7, "When it finishes it must"),)
# Paragraphs of untouched pages checked against their own page, not told which paragraph
# they are: a name hung in the margin past the paper's left edge, which pdftotext reads
# only in part (multicol p. 14, "icol@leftmargin"), and a line where pdftotext reads the
# closing parenthesis of TeX's math extension font by its code, U+0001 (amsldoc p. 17),
# and a line with that font's large operators raised to their formula's axis in it,
# which pdftotext reads by their codes, "Q" for ∏ (amsldoc p. 6). Each with a change of
# its own that the check still fails: a letter of the text made another.
UNTOUCHED_PARAGRAPHS = (("latex/amsmath/amsldoc.pdf", 6, "sumlimits (default)", ("so forth", "so fourth")),
                        ("latex/tools/multicol.pdf", 14, "\\multicol@leftmargin Here", ("leftmargin", "leftmargon")),
                        ("latex/tools/multicol.pdf", 14, "\\multicol@leftmargin Here", ("Here is", "Hare is")),
                        ("latex/amsmath/amsldoc.pdf", 17, "c d ) that comes", ("that comes", "what comes")))
LISTINGS = TEXDOC + "latex/listings/listings.pdf"
MEMMAN = TEXDOC + "latex/memoir/memman.pdf"
PDFTEX = TEXDOC + "pdftex/manual/pdftex-a.pdf"
# Paragraphs of listings whose comments its author set in white on the white page (a
# style's example that hides them): a page, the paragraph's opening, a word of it changed,
# and a word of the new text that pdftoppm draws (none where the paragraph is all white).
UNSEEN = ((24, "a s i n g l e /∗ comment ∗/", ("comment", "remark"), "a"),
          (24, "a s i n g l e /∗ comment ∗/", ("s i n g l e", "d o u b l e"), "d"),
          (6, "{ do nothing }", ("nothing", "something"), None))
# Pages and the paragraph rewritten on each (the one holding the words): the LaTeX logo
# (rotating, usrguide), footnote marks (array, longtable), justified rows with the TeX
# logo's lowered E (etex_man), a column of three (multicol), text turned on its page
# (lscape, a paragraph of three rows among them), typewriter braces and backslashes among
# the words (btxdoc, xyguide: "boxing" and "{text}" read as one word across two runs), a
# list item whose number hangs left of its rows (btxdoc p. 2, the word broken over its
# first two rows read whole), a paragraph of two rows whose first is indented, upright and
# turned (rotating, lscape), BibTeX logos whose lowered E starts a row (btxdoc pp. 1-2; on
# p. 1 a paragraph whose rows are all full, a word made a letter longer, and the paragraph
# after it, which starts indented after that full row), the large circle of a copyright
# sign that pdftotext reads nowhere on the page (btxdoc p. 7: only the letters it reads
# are asked of it), usrguide p. 3's "instead", the word after a symbol font's angle
# bracket, rewritten in the roman face of the word it replaces, not the bracket's; and a
# scan on a page turned by /Rotate 270, read by ztocr.
# A row may give its own change (the old and new words), and then the faces of the system
# it adds, embedded as subsets: rotating's "a Zeppelin" brings a capital Z that no font of
# the page draws (its roman subset has a width and a Unicode range for Z but no glyph),
# which a serif face of the system draws, and btxdoc's "Dvořák" and "Čapek", whose
# accented letters its CMR10 subset lacks with the accents to set over them; and etex_man's "TEX3" made
# "TeX", the row's kept words set a fraction of a point off under the tall box of the
# "NTS" above; and amsldoc's row of large operators raised to their formula's axis
# ("type—∏, ∐, ⨂, ⨁, and so forth"), a word after them changed; and lscape's turned
# "file" cut to "fi", drawn by the ligature glyph alone, the i without a width of its own
# along its upward line.
REWRITTEN = (("latex/graphics/rotating.pdf", 2, "alias for"), ("latex/graphics/rotating.pdf", 2, "to provide rotation"),
             ("latex/graphics/lscape.pdf", 1, "works well with, and was"), ("latex/tools/array.pdf", 1, "implementation"),
             ("latex/base/usrguide.pdf", 2, "expl3"), ("latex/base/usrguide.pdf", 3, "user-definable recovery"),
             ("latex/tools/longtable.pdf", 1, "optional table caption"),
             ("etex/base/etex_man.pdf", 1, "compatibility mode"), ("etex/base/etex_man.pdf", 1, "subtle differences"),
             ("latex/tools/multicol.pdf", 4, "footnotes too often"), ("latex/tools/multicol.pdf", 4, "counter is reset to zero"),
             ("latex/graphics/lscape.pdf", 1, "minor improvement"), ("latex/graphics/lscape.pdf", 1, "the trick is to call"),
             ("bibtex/base/btxdoc.pdf", 5, "{\\noopsort{1968a}}1973"), ("generic/xypic/xyguide.pdf", 5, "boxing{text}"),
             ("bibtex/base/btxdoc.pdf", 2, "the concatenation of several strings"),
             ("latex/graphics/rotating.pdf", 2, "alias for", ("an alias", "a Zeppelin"), ["CMUSerif-Roman"]),
             ("bibtex/base/btxdoc.pdf", 1, "you produce the", ("you produce the", "you produce that")),
             ("bibtex/base/btxdoc.pdf", 1, "version 2.09"),
             ("bibtex/base/btxdoc.pdf", 2, "and also between the corresponding"),
             ("bibtex/base/btxdoc.pdf", 7, "Addison-Wesley"),
             ("bibtex/base/btxdoc.pdf", 1, "designers should read", ("designers should", "designers (Dvořák, Čapek) should"),
              ["CMUSerif-Roman"]),
             ("etex/base/etex_man.pdf", 1, "Meanwhile", ("between TEX3 and", "between TeX and")),
             ("latex/amsmath/amsldoc.pdf", 6, "and so forth", ("so forth", "so on")),
             ("latex/graphics/lscape.pdf", 1, "maintained by the", ("This file is", "This fi is")))


def qdf_bytes(root, pdf, name):
    """The bytes of `pdf` as qpdf writes it in its QDF form, its streams plain, kept as `name` under `root`."""
    qdf = os.path.join(root, name)
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", pdf, qdf], check=True)
    with open(qdf, "rb") as f:
        return f.read()


def ligature_rows():
    """Rewrite table rows in rotating's footnote, set in a CMR8 subset that holds "fi" only
    as its ligature glyph, with no "f" of its own: the kept "file" and a typed "first" are
    drawn with that glyph, so the rewrite adds no face."""
    return (("latex/graphics/rotating.pdf", 1, "This file has version", ("version number", "release number"), []),
            ("latex/graphics/rotating.pdf", 1, "This file has version", ("last revised", "first revised"), []))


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


def listed_paragraph(ztedit, pdf, page, start):
    """The page's paragraph of `ztedit paragraphs --json` that starts with START, or None
    (a failed check) when none does."""
    listed = json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)
    found = [p for p in listed if p["text"].startswith(start)]
    check(found, f"no paragraph of {pdf} page {page} starts with {start!r}")
    return found[0] if found else None


# The abstract grown by two rows, the last of which runs into the diagram under it.
GROWN = "diagrams and pictures of every kind, and of many other shapes and sizes, drawn with arrows"


def rewrite_checks(ztedit, root):
    cases = ((XYGUIDE, 1, "XY-pic is a package", "diagrams", "diagrums", True),
             (BTXDOC, 2, "1. With the single", "single command", "single command " + GREEK, True),
             (PGFMANUAL, 32, "Admittedly, not quite", "Admittedly", "Certainly", True),
             (COLORTBL, 7, "Richard of York", "York", "Kent", True),
             (XYGUIDE, 1, "XY-pic is a package", "diagrams", GROWN, False),
             # The option's name "`N*'" shares the row's show with the paragraph beside it
             # and is drawn again at its own place, 89.999958 after the page's moves: at 90
             # pdftoppm snaps it a pixel over and the check took it for an overdraw.
             (DVIPS, 24, "Disable structured comments", "displaying", "showing", True))
    for pdf, page, start, old, new, correct in cases:
        number, text = paragraph_text(ztedit, pdf, page, start)
        out = os.path.join(root, "in_place.pdf")
        r = run(ztedit, "rewrite", pdf, str(page), str(number), text.replace(old, new), out, "--check")
        if correct:
            check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite --check of {new!r}: {r.stdout}{r.stderr}")
            if pdf == DVIPS:
                # The name drawn again stays where pdftotext read it on the page.
                place = [w[1:] for w in page_words(pdf, page) if w[0] == "\u2018N*\u2019"]
                moved = [w[1:] for w in page_words(out, page) if w[0] == "\u2018N*\u2019"]
                check(place and moved == place, f"rewrite of {new!r} moves \u2018N*\u2019: {place} -> {moved}")
        else:
            check(r.returncode != 0 and (" over " in r.stderr or "no longer reads" in r.stderr),
                  f"rewrite --check of {new!r} passed: {r.stdout}{r.stderr}")


def growth_checks(ztedit, root):
    more = ("these are more words typed into the paragraph to make it grow by a row or two at its end and then some "
            "more words again ")
    cases = (  # pdf, page, the paragraph's start, the words the growth goes in after, the words added
        (BTXDOC, 1, "This document has three parts", None,
         " These are more words typed into the paragraph until it grows by one line at its end."),
        # Text after a run-in heading, grown into the text below it: refused as any grown
        # paragraph is (memman's new last row sets an "e" at the place of one of the note's
        # next paragraph, which was once refused as a letter drawn twice).
        (TEXDOC + "latex/memoir/memman.pdf", 60, "Note. As of memoir", "Note. As ", more),
        (TEXDOC + "latex/amsmath/amsldoc.pdf", 20, "4.11.1 The \\frac", "command, which ", more),
    )
    out = os.path.join(root, "grown.pdf")
    for pdf, page, start, after, added in cases:
        number, text = paragraph_text(ztedit, pdf, page, start)
        at = len(text) if after is None else text.find(after) + len(after)
        grown = text[:at] + added + text[at:]
        r = run(ztedit, "rewrite", pdf, str(page), str(number), grown, out, "--check")
        check(r.returncode != 0 and "the paragraph would run over the text below it: " in r.stderr and
              not os.path.exists(out), f"rewrite of the grown paragraph {start!r}: {r.stdout}{r.stderr}")
    number, text = paragraph_text(ztedit, BTXDOC, 1, "This document has three parts")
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


def with_drawing_changed(root, pdf, drawn, changed, name, what):
    """A copy of PDF (in ROOT, NAME.pdf) whose content draws CHANGED where it drew DRAWN
    (bytes of its uncompressed content, found once: WHAT says which)."""
    qdf = os.path.join(root, name + "_source_qdf.pdf")
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", pdf, qdf], check=True)
    with open(qdf, "rb") as f:
        data = f.read()
    check(data.count(drawn) == 1, f"{os.path.basename(pdf)} draws {what} as expected")
    edited = os.path.join(root, name + "_qdf.pdf")
    with open(edited, "wb") as f:
        f.write(data.replace(drawn, changed))
    out = os.path.join(root, name + ".pdf")
    with open(out, "wb") as f:
        subprocess.run(["fix-qdf", edited], stdout=f, check=True)
    return out


def without_logo_a(root):
    """rotating.pdf with the raised A of page 2's "through LATEX)" no longer drawn, as a
    rewrite that took it for a copy drawn over its line left it."""
    logo = b"(through)-319(L)]TJ/F19 6.9738 Tf 40.161 2.042 Td [(A)]TJ"
    return with_drawing_changed(root, ROTATING, logo, logo.replace(b"[(A)]TJ", b"[()]TJ"), "lost_a", "its LaTeX logo")


def with_quote_covered(root, rewritten):
    """The rewrite of memman p. 79's Zapf Chancery sample with the ink of the ’ of its
    "Kafka’s" covered by a white box drawn after the row, as a rewrite that drew a box
    over its row would leave it."""
    # The row is one string, or an array of its words (its gaps as TeX set them), or each
    # word a show of its own with TeX's kerns inside it: the box is drawn after the text
    # object that shows the word.
    data = qdf_bytes(root, rewritten, "quote_source_qdf.pdf")
    row = (re.search(rb"\n(<[0-9a-f]*4b61666b612773[0-9a-f]*> Tj\nET\n)", data) or
           re.search(rb"\n(\[[^\n]*\(Kafka's [^\n]*\] TJ\nET\n)", data) or
           re.search(rb"\n(\[\(Kafka'\) -?[0-9.]+ \(s\)\] TJ\n(?:(?!ET\n)[^\n]*\n)*?ET\n)", data))
    check(row is not None, "the rewrite draws \"Kafka’s\" in one show")
    if row is None:
        return None
    # The quote's ink lies 2.3 to 3.6 points right of its origin, 3.6 to 5.8 above the row's baseline.
    row_chars = [(html.unescape(c), x) for c, _, x, y in mutool_chars(rewritten, 79) if 298 < y < 301]
    at = "".join(c for c, _ in row_chars).find("Kafka’s")
    check(at >= 0 and all(len(c) == 1 for c, _ in row_chars), f"mutool reads \"Kafka’s\" in the row: {row_chars}")
    if at < 0:
        return None
    x = row_chars[at + 5][1]
    box = f"q 1 g {x + 1.9:.2f} 495.9 2.2 2.9 re f Q\n".encode()
    return with_drawing_changed(root, rewritten, row.group(1), row.group(1) + box, "quote_covered", "the row")


def with_page_quote_covered(root):
    """memman with p. 79's Zapf Chancery sample changed by hand, "in" drawn as "on" at the
    end of its row that holds "Kafka’s", every other row as the page set it, and the ink of the ’ of its
    "Kafka’s" covered by a white box drawn over the page: the ’ stands where the page set
    it, as a rewrite that keeps its rows' words in place and drew a box over one would
    leave it. Returns the file with the word changed and the one with the ’ covered too."""
    windy = with_drawing_changed(root, MEMMAN, b"-232(in)]TJ 0 -11.955 Td [<037566>", b"-232(on)]TJ 0 -11.955 Td [<037566>", "windy_sample",
                                 "the sample's row")
    row_chars = [(html.unescape(c), x) for c, _, x, y in mutool_chars(windy, 79) if 298 < y < 301]
    at = "".join(c for c, _ in row_chars).find("Kafka’s")
    check(at >= 0, f"mutool reads \"Kafka’s\" in the sample's row: {row_chars}")
    if at < 0:
        return windy, None
    x = row_chars[at + 5][1]
    box = os.path.join(root, "quote_box.pdf")
    drawing = canvas.Canvas(box, pagesize=(612, 792))
    drawing.setFillGray(1)
    drawing.rect(x + 1.9, 495.9, 2.2, 2.9, stroke=0, fill=1)
    drawing.showPage()
    drawing.save()
    covered = os.path.join(root, "page_quote_covered.pdf")
    subprocess.run(["qpdf", windy, "--overlay", box, "--to=79", "--from=1", "--", covered], check=True)
    return windy, covered


def with_quote_white(root, rewritten):
    """The rewrite of memman p. 79's Zapf Chancery sample with the ’ of its "Kafka’s"
    painted in white, the letters beside it in black, as a rewrite that lost the letter's
    colour would leave it: the next letter's ink reaches into the ’'s box."""
    data = qdf_bytes(root, rewritten, "white_quote_source_qdf.pdf")
    row = re.search(rb"\n0 g\n[^\n]* Tm\n(<([0-9a-f]*4b61666b61)27(73[0-9a-f]*)> Tj)\n", data)
    words = None if row else re.search(rb"\n0 g\n[^\n]* Tm\n(\[[^\n]*\(Kafka's [^\n]*\] TJ)\n", data)
    # The word a show of its own, TeX's kern between the ’ and the s kept.
    word = None if row or words else re.search(rb"\n0 g\n[^\n]* Tm\n(\[\(Kafka'\) (-?[0-9.]+) \(s\)\] TJ)\n", data)
    check(row is not None or words is not None or word is not None,
          "the rewrite draws \"Kafka’s\" in black in one show")
    if row is None and words is None and word is None:
        return None
    if word is not None:
        row = word
        white = b"[(Kafka)] TJ 1 g [(')] TJ 0 g [" + word.group(2) + b" (s)] TJ"
    elif row is None:
        row = words
        white = row.group(1).replace(b"(Kafka's ", b"(Kafka)] TJ 1 g [(')] TJ 0 g [(s ", 1)
    else:
        white = b"<" + row.group(2) + b"> Tj 1 g <27> Tj 0 g <" + row.group(3) + b"> Tj"
    return with_drawing_changed(root, rewritten, row.group(1), white, "quote_white", "the row")


def faint_quote_checks(ztedit, root):
    """URW Chancery draws its quote marks off the boxes of their advances: the ink of ’
    lies over the next letter's box, that of ‘ before its own, so their boxes hold only
    the faint edge of it at 144 dpi. The check looks for a letter it finds no ink in
    where its outline puts the ink (mutool's drawing of it): memman p. 79's sample,
    untouched and rewritten, passes, and the rewrite with one ’ covered fails, as does the
    rewrite with that ’ painted in white, though the next letter's ink reaches into its
    box: a letter as light as the paper is looked for where no other glyph's ink reaches.
    The sample is the paragraph of the page's sample text in URW Chancery that holds
    "Kafka’s" (the lines that describe the face are set in it too; a little space parts
    the sample's paragraphs)."""
    page = 79
    paragraphs = json.loads(run(ztedit, "paragraphs", MEMMAN, str(page), "--json").stdout)
    sample = [i for i, p in enumerate(paragraphs)
              if p["font"].endswith("URWChanceryL-MediItal") and p["text"].startswith("‘But aren’t Kafka’s Schloß")]
    check(len(sample) == 1 and sample[0] > 0, f"memman p. {page} has one sample paragraph in URW Chancery: {sample}")
    if len(sample) != 1 or sample[0] == 0:
        return
    paragraph = paragraphs[sample[0]]
    # The page sets the sample in Utopia too: the text from the line before on is set only once.
    opening = paragraphs[sample[0] - 1]["text"].split()[-1] + " " + paragraph["text"].split("Schloß")[0] + "Schloß"
    r = run(ztedit, "check", MEMMAN, str(page), opening)
    check(r.returncode == 0 and "check: ok" in r.stdout, f"check of untouched memman p. {page} {opening!r}: {r.stdout}{r.stderr}")
    text = paragraph["text"].replace("often", "quite", 1)
    out = os.path.join(root, "faint_quotes.pdf")
    r = run(ztedit, "rewrite", MEMMAN, str(page), str(paragraph["paragraph"]), text, out, "--check")
    check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite of memman p. {page}'s URW Chancery sample: {r.stdout}{r.stderr}")
    if r.returncode != 0:
        return
    covered = with_quote_covered(root, out)
    if covered:
        check(run("qpdf", "--check", covered).returncode == 0, "qpdf --check of the rewrite with a ’ covered")
        r = run(ztedit, "check", covered, str(page), text, "--against", MEMMAN, str(paragraph["paragraph"]))
        check(r.returncode != 0 and 'pdftoppm draws no "’"' in r.stderr,
              f"check of the rewrite with a ’ covered: {r.stdout}{r.stderr}")
    # The ’ covered where the page set it: a letter the page drew off its box is no letter
    # the page left unseen.
    windy, covered = with_page_quote_covered(root)
    by_hand = paragraph["text"].replace("rôle in", "rôle on", 1)
    r = run(ztedit, "check", windy, str(page), by_hand, "--against", MEMMAN, str(paragraph["paragraph"]))
    check(r.returncode == 0 and "check: ok" in r.stdout, f"check of the sample with a word changed by hand: {r.stdout}{r.stderr}")
    if covered:
        check(run("qpdf", "--check", covered).returncode == 0, "qpdf --check of the page with its own ’ covered")
        check([x for c, _, x, y in mutool_chars(covered, page) if html.unescape(c) == "’" and 298 < y < 301] ==
              [x for c, _, x, y in mutool_chars(MEMMAN, page) if html.unescape(c) == "’" and 298 < y < 301],
              "mutool reads the row's ’ where the page set them")
        for against in ([], ["--against", MEMMAN, str(paragraph["paragraph"])]):
            r = run(ztedit, "check", covered, str(page), by_hand, *against)
            check(r.returncode != 0 and 'pdftoppm draws no "’"' in r.stderr,
                  f"check {against} of the page with its own ’ covered: {r.stdout}{r.stderr}")
    white = with_quote_white(root, out)
    if white:
        check(run("qpdf", "--check", white).returncode == 0, "qpdf --check of the rewrite with a ’ in white")
        stext = run("mutool", "draw", "-q", "-F", "stext", "-o", "-", white, str(page)).stdout
        check(re.search(r'color="#ffffff" c="&#x2019;"', stext, re.I), "mutool reads a ’ in white on the page")
        r = run(ztedit, "check", white, str(page), text, "--against", MEMMAN, str(paragraph["paragraph"]))
        check(r.returncode != 0 and 'pdftoppm draws no "’"' in r.stderr,
              f"check of the rewrite with a ’ in white: {r.stdout}{r.stderr}")


def lighter_pixels(before, after, page, box, left_out, root, dpi=144):
    """The pixels of a box of the page (x0, y0, x1, y1 in points from the top left) that
    pdftoppm draws at least 64 of brightness lighter in AFTER than in BEFORE, at 144 dpi,
    away from the boxes LEFT_OUT (the same way round)."""
    x0, y0, x1, y1 = (int(round(v * dpi / 72)) for v in box)
    images = []
    for n, pdf in enumerate((before, after)):
        stem = os.path.join(root, f"lighter{n}")
        subprocess.run(["pdftoppm", "-gray", "-r", str(dpi), "-f", str(page), "-l", str(page), "-singlefile", "-x",
                        str(x0), "-y", str(y0), "-W", str(x1 - x0), "-H", str(y1 - y0), pdf, stem], check=True)
        with open(stem + ".pgm", "rb") as f:
            magic, size, _ = f.readline(), f.readline().split(), f.readline()
            images.append((int(size[0]), f.read()))
        os.remove(stem + ".pgm")
    (width, was), (_, now) = images
    count = 0
    for i, (a, b) in enumerate(zip(was, now)):
        x, y = (x0 + i % width + 0.5) * 72 / dpi, (y0 + i // width + 0.5) * 72 / dpi
        if b - a >= 64 and not any(l[0] <= x <= l[2] and l[1] <= y <= l[3] for l in left_out):
            count += 1
    return count


def with_white_line_after(root, rewritten):
    """The rewrite of pgfmanual p. 39's second example with a white line stroked through the
    feet of its last row ("\\end{tikzpicture}", its p's tail) after the row is drawn, as the
    page strokes the lines under its keys, 1.3 points under their baseline (331.923)."""
    qdf = os.path.join(root, "white_line_source_qdf.pdf")
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", rewritten, qdf], check=True)
    with open(qdf, "rb") as f:
        row = re.findall(rb"\n1 0 0 1 [\d.]+ 331\.923 Tm\n<[0-9a-fA-F]+> Tj\nET\n", f.read())
    os.remove(qdf)
    check(len(row) == 1, f"the rewrite ends the last row of pgfmanual p. 39's example once: {row}")
    if len(row) != 1:
        return None
    line = b"q 1 G 0.598 w 193.106 330.628 m 265.05 330.628 l S Q\n"
    return with_drawing_changed(root, rewritten, row[0], row[0] + line, "white_line", "the last row")


def white_line_checks(ztedit, root):
    """pgfmanual p. 39's second example strokes a white line under each key of its code
    before the key, through the feet of the letters of its row. With "grid" changed to
    "gris" in its third row, the rows from there are set again; the rewrite passes --check,
    qpdf finds it sound, and pdftoppm draws the example's rows as on the page away from the
    changed word (no pixel 64 lighter at 144 dpi: drawn where the third row began, the
    white lines of the keys after it were painted over the g of "angle=30," and the p of
    "\\end{tikzpicture}"). The rewrite with a white line stroked through its last row after
    the row fails `check --against` the page: a word of the paragraph drawn lighter than the
    page drew it is painted over."""
    page = 39
    paragraphs = json.loads(run(ztedit, "paragraphs", PGFMANUAL, str(page), "--json").stdout)
    example = [p for p in paragraphs if "\\filldraw[fill=green!20!white" in p["text"]]
    check(len(example) == 1 and " grid " in example[0]["text"], f"pgfmanual p. {page}'s second example: {len(example)}")
    if len(example) != 1 or " grid " not in example[0]["text"]:
        return
    paragraph = example[0]
    text = paragraph["text"].replace(" grid ", " gris ", 1)
    out = os.path.join(root, "white_lines.pdf")
    r = run(ztedit, "rewrite", PGFMANUAL, str(page), str(paragraph["paragraph"]), text, out, "--check")
    check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite of pgfmanual p. {page}'s example: {r.stdout}{r.stderr}")
    if r.returncode != 0:
        return
    check(run("qpdf", "--check", out).returncode == 0, f"qpdf --check of pgfmanual p. {page}'s example rewritten")
    height = 841.89
    x0, y0, x1, y1 = paragraph["box"]
    changed = [w[1:] for w in page_words(out, page) if w[0] == "gris"]
    check(len(changed) == 1, f"pdftotext reads \"gris\" once on p. {page}: {changed}")
    lighter = lighter_pixels(PGFMANUAL, out, page, (x0 - 2, height - y1 - 2, x1 + 2, height - y0 + 2), changed, root)
    check(lighter == 0, f"pdftoppm draws {lighter} pixels of pgfmanual p. {page}'s example rewritten lighter than the page")
    faulty = with_white_line_after(root, out)
    if faulty:
        check(run("qpdf", "--check", faulty).returncode == 0, "qpdf --check of the rewrite with a white line after its row")
        r = run(ztedit, "check", faulty, str(page), text, "--against", PGFMANUAL, str(paragraph["paragraph"]))
        check(r.returncode != 0 and 'pdftoppm draws the paragraph\'s "\\end{tikzpicture}" lighter' in r.stderr,
              f"check of the rewrite with a white line after its last row: {r.stdout}{r.stderr}")
        for name in ("white_line_source_qdf.pdf", "white_line_qdf.pdf", "white_line.pdf"):
            os.remove(os.path.join(root, name))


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
    for name, page in UNTOUCHED_PAGES:
        pdf = TEXDOC + name
        for p in json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout):
            r = run(ztedit, "check", pdf, str(page), p["text"], "--against", pdf, str(p["paragraph"]))
            check(r.returncode == 0 and "check: ok" in r.stdout,
                  f"check of {name} p. {page} paragraph {p['paragraph']} {p['text'][:60]!r}: {r.stdout}{r.stderr}")
    for name, page, start in BROKEN_AT_END:
        number, text = paragraph_text(ztedit, TEXDOC + name, page, start)
        r = run(ztedit, "check", TEXDOC + name, str(page), text)
        check(text.endswith("-") and r.returncode == 0 and "check: ok" in r.stdout,
              f"check of {name} p. {page} paragraph {number} {text[-60:]!r}: {r.stdout}{r.stderr}")
    for name, page, start, (old, new) in UNTOUCHED_PARAGRAPHS:
        number, text = paragraph_text(ztedit, TEXDOC + name, page, start)
        r = run(ztedit, "check", TEXDOC + name, str(page), text, "--against", TEXDOC + name)
        check(r.returncode == 0 and "check: ok" in r.stdout,
              f"check of {name} p. {page} paragraph {number} {text[:60]!r}: {r.stdout}{r.stderr}")
        changed = text.replace(old, new, 1)
        r = run(ztedit, "check", TEXDOC + name, str(page), changed, "--against", TEXDOC + name)
        check(old in text and r.returncode != 0 and "pdftotext does not read" in r.stderr,
              f"check of {name} p. {page} paragraph {number} with {old!r} as {new!r}: {r.stdout}{r.stderr}")
    unseen_text_checks(ztedit, root)
    faint_quote_checks(ztedit, root)
    white_line_checks(ztedit, root)
    accent_over_capital_checks(ztedit, root)
    doubled_accent_checks(ztedit, root)


def cut_in_cross_references(data):
    """The file cut 200 bytes into its last cross-reference table: no trailer, no startxref."""
    return data[:data.rfind(b"\nxref") + 200]


def objects_streamed_astray(data, root):
    """The file with its objects in object streams (qpdf), its startxref 113 bytes astray."""
    source, streamed = os.path.join(root, "damage_source.pdf"), os.path.join(root, "damage_streamed.pdf")
    with open(source, "wb") as f:
        f.write(data)
    subprocess.run(["qpdf", "--object-streams=generate", source, streamed], check=True)
    with open(streamed, "rb") as f:
        data = f.read()
    at = data.rfind(b"startxref")
    return data[:at] + b"startxref\n%d\n%%%%EOF\n" % (int(data[at + 9:].split()[0]) + 113)


def shifted_by_bytes(data):
    return b"%JUNK" * 9 + b"\n" + data


def content_length_too_long(data):
    """The file with the first stream /Length over 500 bytes (page 1's content in both
    files checked) 37 bytes too long."""
    length = next(m for m in re.finditer(rb"/Length (\d+)(?! 0 R)", data) if int(m.group(1)) > 500)
    return data[:length.start()] + b"/Length %d" % (int(length.group(1)) + 37) + data[length.end():]


DAMAGES = (("cut inside its cross-reference table", lambda data, root: cut_in_cross_references(data), False),
           ("in object streams, startxref astray", objects_streamed_astray, False),
           ("shifted by bytes before its header", lambda data, root: shifted_by_bytes(data), True),
           ("a content stream's /Length too long", lambda data, root: content_length_too_long(data), True))


def page_count(pdf):
    pages = re.search(r"Pages: +(\d+)", run("pdfinfo", pdf).stdout)
    return int(pages.group(1)) if pages else 0


def mom_pdf(root):
    """groff's mom macros manual as PDF, unpacked into root."""
    pdf = os.path.join(root, "mom-pdf.pdf")
    with gzip.open("/usr/share/doc/groff/pdf/mom-pdf.pdf.gz") as source, open(pdf, "wb") as f:
        f.write(source.read())
    return pdf


def damaged_file_checks(ztedit, root):
    """Rewrites of damaged files: each page kept, the other pages' text and the page's
    other words as in the undamaged file, and a lost word still found by the check."""
    groff = mom_pdf(root)
    cases = ((TEXDOC + "etex/base/etex_man.pdf", "Peter Breitenlohner", ("Peter", "Petra"), (b"[(T)82(eam)]TJ", "Team")),
             (groff, "This file is part of groff", ("redistribute", "share"), None))
    for pdf, start, change, dropped in cases:
        with open(pdf, "rb") as f:
            data = f.read()
        pages = page_count(pdf)
        texts = [run("pdftotext", "-f", str(p), "-l", str(p), pdf, "-").stdout for p in range(1, pages + 1)]
        for kind, damage, readable in DAMAGES:
            what = f"{os.path.basename(pdf)} {kind}"
            damaged = os.path.join(root, "damaged.pdf")
            with open(damaged, "wb") as f:
                f.write(damage(data, root))
            check((run("pdfinfo", damaged).returncode == 0) == readable, f"pdfinfo of {what}")
            paragraph = listed_paragraph(ztedit, damaged, 1, start)
            if not paragraph:
                continue
            out = os.path.join(root, "damaged_rewrite.pdf")
            if rewritten_words(ztedit, damaged, 1, paragraph, paragraph["text"].replace(*change), out, what) is None:
                continue
            check(page_count(out) == pages, f"{what}: {page_count(out)} pages after the rewrite, {pages} before")
            changed = [p for p in range(2, pages + 1) if run("pdftotext", "-f", str(p), "-l", str(p), out, "-").stdout != texts[p - 1]]
            check(not changed, f"{what}: pdftotext reads pages {changed[:5]} otherwise after the rewrite")
            if dropped is None or readable:
                continue
            drawn, word = dropped
            lost = with_drawing_changed(root, out, drawn, drawn.replace(b"[(T)", b"[()"), "damaged_lost", f"{word!r}")
            r = run(ztedit, "check", lost, "1", paragraph["text"].replace(*change), "--against", damaged,
                    str(paragraph["paragraph"]))
            check(r.returncode != 0 and f'no longer reads "{word}"' in r.stderr,
                  f"check of the rewrite of {what} without its {word!r}: {r.stdout}{r.stderr}")


ETEX_MAN = TEXDOC + "etex/base/etex_man.pdf"
# Page 1's title (its layer opened inside the text object, ahead of the title's first
# string), author row, the note under it, and the last row of the introduction's first paragraph.
ETEX_TITLE_ROW = (b"BT/F1 20.66 Tf 139.52 -67.15 TD", b"(X)-375(man)31(ual)]TJ")
ETEX_AUTHOR_ROW = (b"-153.46 -17.92 TD[(P)27(eter)", b"M)-28<ff>527(unc)28(hen)]TJ")
ETEX_NOTE_ROWS = (b"/F6 8.97 Tf 6.9 -28.9 TD", b"So)-28(ciet)27(y)86(.)]TJ")
ETEX_HIDDEN_ROW = (b"[(dev)28(elop)]TJ", b"(widely)-334(a)27(v)56(ailable.)]TJ")
LAYERS = ("Title", "Names", "Note", "Answer")


def with_layers_off(root, pdf, off, name):
    """A copy of PDF (in ROOT, NAME.pdf) that shows its layers named OFF off, the others on."""
    qdf = os.path.join(root, name + "_qdf.pdf")
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", pdf, qdf], check=True)
    with open(qdf, "rb") as f:
        data = f.read()
    groups = {m.group(2).decode(): m.group(1).decode()
              for m in re.finditer(rb"\n(\d+) 0 obj\n<<\n  /Name \((\w+)\)\n  /Type /OCG", data)}
    check(set(off) <= set(groups), f"the layers of {os.path.basename(pdf)}: {sorted(groups)}")
    listed = " ".join(f"{groups[n]} 0 R" for n in off if n in groups)
    data = re.sub(rb"/OFF \[[^\]]*\]", b"/OFF [ " + listed.encode() + b" ]", data, count=1)
    edited = os.path.join(root, name + "_off_qdf.pdf")
    with open(edited, "wb") as f:
        f.write(data)
    out = os.path.join(root, name + ".pdf")
    with open(out, "wb") as f:
        subprocess.run(["fix-qdf", edited], stdout=f, check=True)
    return out


def with_objects_added(root, data, objects, size, name, what):
    """The QDF file `data` with `objects` written after its others and its trailer's /Size
    set to `size`, made a sound file by qpdf (its cross-references written again)."""
    trailer = data[data.rfind(b"\ntrailer"):data.rfind(b"startxref")]
    data = (data[:data.rfind(b"\nxref\n")] + b"\n" + objects +
            trailer.replace(b"/Size", b"/Size %d /Was" % size) + b"%%EOF\n")
    edited = os.path.join(root, name + "_qdf.pdf")
    with open(edited, "wb") as f:
        f.write(data)
    out = os.path.join(root, name + ".pdf")
    written = run("qpdf", edited, out)
    check(written.returncode in (0, 3), f"qpdf writes {what}: {written.stderr[-300:]}")
    return out


def etex_man_in_layers(root):
    """etex_man.pdf with page 1's title in the layer "Title", its author row in "Names", the note's rows in
    "Note" and the last row of the introduction's first paragraph in "Answer", which is off."""
    qdf = os.path.join(root, "layers_source_qdf.pdf")
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", ETEX_MAN, qdf], check=True)
    with open(qdf, "rb") as f:
        data = f.read()
    for (start, end), layer in zip((ETEX_TITLE_ROW, ETEX_AUTHOR_ROW, ETEX_NOTE_ROWS, ETEX_HIDDEN_ROW), LAYERS):
        check(data.count(start) == 1 and data.count(end) == 1, f"etex_man p. 1 draws the rows for {layer} as expected")
        at = data.find(start) + (2 if start.startswith(b"BT") else 0)
        data = data[:at] + b"/OC /" + layer.encode() + b" BDC " + data[at:]
        at = data.find(end, at) + len(end)
        data = data[:at] + b" EMC" + data[at:]
    page = re.search(rb"%% Page 1\n.*?/Resources (\d+) 0 R", data, re.S)
    resources = re.search(rb"\n" + page.group(1) + rb" 0 obj\n<<\n", data)
    numbers = {layer: 9001 + i for i, layer in enumerate(LAYERS)}
    properties = b"  /Properties << " + b" ".join(b"/%s %d 0 R" % (n.encode(), numbers[n]) for n in LAYERS) + b" >>\n"
    data = data[:resources.end()] + properties + data[resources.end():]
    catalog = data.find(b"  /Type /Catalog")
    groups = b" ".join(b"%d 0 R" % numbers[n] for n in LAYERS)
    data = (data[:catalog] + b"  /OCProperties << /OCGs [ " + groups + b" ] /D << /Order [ " + groups +
            b" ] /OFF [ %d 0 R ] >> >>\n" % numbers["Answer"] + data[catalog:])
    objects = b"".join(b"%d 0 obj\n<< /Type /OCG /Name (%s) >>\nendobj\n" % (numbers[n], n.encode()) for n in LAYERS)
    return with_objects_added(root, data, objects, 9004, "layers", "etex_man in layers")


def layer_checks(ztedit, root):
    """Paragraphs of etex_man p. 1 in layers and around them rewritten, each kept in its layer."""
    pdf = etex_man_in_layers(root)
    shown = " ".join(run("pdftotext", "-f", "1", "-l", "1", pdf, "-").stdout.split())
    check("Petra" not in shown and "Peter Breitenlohner" in shown and "maturity" not in shown and "ε-TEX intends" in shown,
          f"pdftotext of etex_man in layers: {shown[:600]!r}")
    cases = (("The ε-TEX manual", ("manual", "guide"), "Title"), ("Peter Breitenlohner", ("Peter", "Petra"), "Names"), ("The preparation", ("preparation", "writing"), "Note"),
             ("Meanwhile", ("Meanwhile", "Now"), None))
    for start, change, layer in cases:
        paragraph = listed_paragraph(ztedit, pdf, 1, start)
        if not paragraph:
            continue
        what = f"etex_man in layers, {start!r}"
        out = os.path.join(root, "layers_rewrite.pdf")
        rewritten = rewritten_words(ztedit, pdf, 1, paragraph, paragraph["text"].replace(*change), out, what)
        if rewritten is None:
            continue
        box, _, after = rewritten
        read = " ".join(w[0] for w in after)
        check(change[1] in read and "maturity" not in read, f"{what}: pdftotext reads {read[:400]!r}")
        if layer is None:
            continue
        hidden = with_layers_off(root, out, ("Answer", layer), "layers_off")
        left = page_words(hidden, 1)
        check(not [w for w in left if box_holds(box, w)], f"{what}: with {layer} off pdftotext reads {[w[0] for w in left if box_holds(box, w)]}")
        outside = [w for w in after if not box_holds(box, w)]
        check(len(left) == len(outside), f"{what}: with {layer} off pdftotext reads {len(left)} words, {len(outside)} outside it with it on")
    hidden_layer_checks(ztedit, root, pdf)
    form_in_hidden_layer_checks(ztedit, root)


def hidden_layer_checks(ztedit, root, pdf):
    """The row of etex_man p. 1 in the layer that is off reads apart as invisible text, as
    pdftotext leaves it out, and the rewrite of the paragraph above it keeps it in its layer."""
    row = listed_paragraph(ztedit, pdf, 1, "develop NTS to maturity")
    check(row is not None and row["invisible"], f"etex_man in layers: the row in the layer that is off reads {row}")
    if row:
        r = run(ztedit, "rewrite", pdf, "1", str(row["paragraph"]), row["text"].replace("maturity", "ripeness"),
                os.path.join(root, "layers_row.pdf"))
        check(r.returncode != 0 and "a layer that is off" in r.stderr, f"rewrite of the row in the layer that is off: {r.stdout}{r.stderr}")
    paragraph = listed_paragraph(ztedit, pdf, 1, "The NTS project")
    if not paragraph:
        return
    check("maturity" not in paragraph["text"], f"etex_man in layers: the paragraph above the row reads {paragraph['text']!r}")
    out = os.path.join(root, "layers_rewrite.pdf")
    r = run(ztedit, "rewrite", pdf, "1", str(paragraph["paragraph"]), paragraph["text"].replace("intends", "aims"), out, "--check")
    check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite of etex_man's paragraph above a layer that is off: {r.stdout}{r.stderr}")
    if r.returncode != 0:
        return
    q = run("qpdf", "--check", out)
    check(q.returncode == 0, f"qpdf --check of etex_man in layers rewritten: {q.stdout}{q.stderr}")
    shown = " ".join(run("pdftotext", "-f", "1", "-l", "1", out, "-").stdout.split())
    check("aims to develop" in shown and "maturity" not in shown, f"pdftotext of etex_man in layers rewritten: {shown[:700]!r}")
    every = " ".join(run("pdftotext", "-f", "1", "-l", "1", with_layers_off(root, out, (), "layers_on"), "-").stdout.split())
    check("require quite some time to develop NT S to maturity and make it widely available." in every,
          f"etex_man in layers rewritten, every layer on: {every[:900]!r}")


def etex_man_in_a_form_of_a_layer(root):
    """etex_man.pdf with page 1's content drawn through a form whose own dictionary puts it
    in the layer "Aside", which the document's settings turn off."""
    qdf = os.path.join(root, "form_layer_source_qdf.pdf")
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", ETEX_MAN, qdf], check=True)
    with open(qdf, "rb") as f:
        data = f.read()
    page = re.search(rb"%% Page 1\n%% Original object ID: \d+ 0\n\d+ 0 obj\n<<\n  /Contents \[([^\]]*)\]"
                     rb"(.*?)/Resources (\d+) 0 R", data, re.S)
    check(page is not None, "etex_man p. 1 draws its content streams as expected")
    if page is None:
        return None
    content = b""
    for number in re.findall(rb"(\d+) 0 R", page.group(1)):
        stream = re.search(rb"\n" + number + rb" 0 obj\n<<.*?>>\nstream\n(.*?)\nendstream", data, re.S)
        content += stream.group(1) + b"\n"
    data = (data[:page.start(1)] + b" 9102 0 R " + data[page.end(1):page.start(3) - len(b"/Resources ")] +
            b"/Resources << /XObject << /Aside 9101 0 R >> >>" + data[page.end(3) + len(b" 0 R"):])
    catalog = data.find(b"  /Type /Catalog")
    data = (data[:catalog] + b"  /OCProperties << /OCGs [ 9100 0 R ] /D << /Order [ 9100 0 R ] /OFF [ 9100 0 R ] >> >>\n" +
            data[catalog:])
    drawn = b"q /Aside Do Q"
    objects = (b"9100 0 obj\n<< /Type /OCG /Name (Aside) >>\nendobj\n"
               b"9101 0 obj\n<< /Type /XObject /Subtype /Form /BBox [ -1000 -1000 3000 3000 ] /OC 9100 0 R "
               b"/Resources %s 0 R /Length %d >>\nstream\n%s\nendstream\nendobj\n" % (page.group(3), len(content), content) +
               b"9102 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n" % (len(drawn), drawn))
    return with_objects_added(root, data, objects, 9103, "form_layer", "etex_man in a form of a layer")


def form_in_hidden_layer_checks(ztedit, root):
    """Text of a form in a layer that is off is not read for export, as pdftotext leaves it
    out; with the layer on both read the page's words."""
    pdf = etex_man_in_a_form_of_a_layer(root)
    if pdf is None:
        return
    q = run("qpdf", "--check", pdf)
    check(q.returncode == 0, f"qpdf --check of etex_man in a form of a layer: {q.stdout[-300:]}{q.stderr[-300:]}")
    for name, copy, shown in (("the layer off", pdf, False), ("the layer on", with_layers_off(root, pdf, (), "form_layer_on"), True)):
        read = " ".join(run("pdftotext", "-f", "1", "-l", "1", copy, "-").stdout.split())
        listed = json.loads(run(ztedit, "paragraphs", copy, "1", "--json", "--deep").stdout)
        exported = " ".join(p["text"] for p in listed)
        for text, what in ((read, "pdftotext"), (exported, "the export's reading")):
            check(("project intends to develop" in text) == shown and ("maturity" in text) == shown,
                  f"etex_man in a form of a layer, {name}: {what} reads {text[:300]!r}")


def accent_over_capital_checks(ztedit, root):
    """An accent drawn over a capital by a show of its own reads with its letter, as
    pdftotext composes them, and stays over it when its paragraph is rewritten."""
    number, text = paragraph_text(ztedit, LISTINGS, 26, "Nasser M. Abbasi")
    check("Bjørn Ådlandsvik," in text, f"listings p. 26 reads {text[:60]!r}")
    r = run(ztedit, "check", LISTINGS, "26", text, "--against", LISTINGS, str(number))
    check(r.returncode == 0 and "check: ok" in r.stdout, f"check of listings p. 26 {text[:60]!r}: {r.stdout}{r.stderr}")
    for old, new, word in (("Omair-Inam", "Omair-Imam", "Ådlandsvik,"), ("Ådlandsvik,", "Ådlandsviks,", "Ådlandsviks,")):
        out = os.path.join(root, "ring.pdf")
        changed = text.replace(old, new)
        r = run(ztedit, "rewrite", LISTINGS, "26", str(number), changed, out, "--check")
        check(changed != text and r.returncode == 0 and "check: ok" in r.stdout,
              f"rewrite of listings p. 26 {old!r} -> {new!r}: {r.stdout}{r.stderr}")
        if r.returncode != 0:
            continue
        q = run("qpdf", "--check", out)
        check(q.returncode == 0, f"qpdf --check of listings p. 26 {new!r}: {q.stdout}{q.stderr}")
        read = unicodedata.normalize("NFC", run("pdftotext", "-f", "26", "-l", "26", out, "-").stdout)
        check(word in read.split(), f"pdftotext reads no {word!r} on listings p. 26 after {old!r} -> {new!r}")
    accent_without_composed_letter_checks(ztedit, root)


def accent_without_composed_letter_checks(ztedit, root):
    """An accent drawn over a letter it makes no single character with reads as the
    letter and its combining mark, as pdftotext writes it, and stays over it when its
    paragraph is rewritten."""
    name = "Na\u030Bta\u0142\u012De"
    for page in (76, 77):
        number, text = paragraph_text(ztedit, MEMMAN, page, "\u00C5ngel\u00E5 Beatrice")
        check(name in text, f"memman p. {page} reads {text[text.find('María'):][:30]!r}")
        r = run(ztedit, "check", MEMMAN, str(page), text, "--against", MEMMAN, str(number))
        check(r.returncode == 0 and "check: ok" in r.stdout, f"check of memman p. {page}: {r.stdout}{r.stderr}")
        out = os.path.join(root, "double-acute.pdf")
        for old, new in (("Wendy", "Wanda"), ("Claire", "Clara")):
            changed = text.replace(old, new)
            r = run(ztedit, "rewrite", MEMMAN, str(page), str(number), changed, out, "--check")
            check(changed != text and r.returncode == 0 and "check: ok" in r.stdout,
                  f"rewrite of memman p. {page} {old!r} -> {new!r}: {r.stdout}{r.stderr}")
            if r.returncode != 0:
                continue
            q = run("qpdf", "--check", out)
            check(q.returncode == 0, f"qpdf --check of memman p. {page} {new!r}: {q.stdout}{q.stderr}")
            read = run("pdftotext", "-f", str(page), "-l", str(page), out, "-").stdout.split()
            check("Na\u030Bta\u0142\u0131\u0306e" in read and new in read,
                  f"pdftotext of memman p. {page}: no name or {new!r}")


AMSLDOC = TEXDOC + "latex/amsmath/amsldoc.pdf"


def without_upper_hat(root):
    """amsldoc.pdf with the upper of page 19's two circumflexes over "A" no longer drawn."""
    hats = b"86.537 5.147 Td [(^)]TJ 0 -2.629 Td [(^)]TJ"
    return with_drawing_changed(root, AMSLDOC, hats, hats.replace(b"Td [(^)]TJ 0", b"Td [()]TJ 0", 1), "one_hat",
                                "its doubled accent")


def doubled_accent_checks(ztedit, root):
    """amsldoc p. 19's \\hat{\\hat{A}}: two circumflexes, each a show of its own in the roman
    face, over a capital of the math italic one. pdftotext composes the lower one with the A
    ("Â") and reads the upper one apart ("ˆ"), and so do the paragraphs; the page checked
    against itself passes, rewrites of the paragraphs around them and of the row keep both
    accents where they were (the lower one drawn again in its own font over the A), and a
    copy that lost the upper one fails."""
    accents = {}
    for start in ("ˆ", "Â (\\hat"):
        number, text = paragraph_text(ztedit, AMSLDOC, 19, start)
        accents[start] = (number, text)
        r = run(ztedit, "check", AMSLDOC, "19", text, "--against", AMSLDOC, str(number))
        check(r.returncode == 0 and "check: ok" in r.stdout, f"check of amsldoc p. 19 {text!r}: {r.stdout}{r.stderr}")
    check(accents["ˆ"][1] == "ˆ", f"amsldoc p. 19 reads the upper circumflex as {accents['ˆ'][1]!r}")
    number, text = accents["ˆ"]
    r = run(ztedit, "check", without_upper_hat(root), "19", text, "--against", AMSLDOC, str(number))
    check(r.returncode != 0 and "pdftotext does not read" in r.stderr, f"check of the lost circumflex: {r.stdout}{r.stderr}")
    def hats(pdf):
        return [w for w in page_words(pdf, 19) if unicodedata.normalize("NFC", w[0]) in ("ˆ", "Â")]

    placed = hats(AMSLDOC)
    check(len(placed) == 2, f"pdftotext reads amsldoc p. 19's accents as {placed}")
    number, text = paragraph_text(ztedit, AMSLDOC, 19, "In ordinary LATEX the placement of the second")
    for paragraph, old, new in ((number, text, text.replace("often poor", "often bad")),
                                (accents["Â (\\hat"][0], accents["Â (\\hat"][1], "Â (\\hat{\\hat{B}}).")):
        out = os.path.join(root, "hats.pdf")
        r = run(ztedit, "rewrite", AMSLDOC, "19", str(paragraph), new, out, "--check")
        check(new != old and r.returncode == 0 and "check: ok" in r.stdout,
              f"rewrite of amsldoc p. 19 {new[-40:]!r}: {r.stdout}{r.stderr}")
        if r.returncode != 0:
            continue
        check(run("qpdf", "--check", out).returncode == 0, f"qpdf --check of amsldoc p. 19 {new[-40:]!r}")
        after = hats(out)
        check(len(after) == 2 and all(w[0] == v[0] and all(abs(a - b) < 0.01 for a, b in zip(w[1:], v[1:]))
                                      for w, v in zip(after, placed)),
              f"amsldoc p. 19's accents after {new[-40:]!r}: {after}, before {placed}")
    typed_math_accent_checks(ztedit, root, accents["Â (\\hat"][0])
    accent_in_show_checks(ztedit, root)


def accent_in_show_checks(ztedit, root):
    """testmath p. 3's formula (7) ends "(b_ii − λ_i)\\hat y_i \\hat y", TeX's closing
    parenthesis and first circumflex in one string of CMR10: the paragraph reads the
    circumflex over the y after it as pdftotext does, the page checked against itself
    passes, and a rewrite keeps both circumflexes over their y's and the parenthesis. The
    formula opens with b^{(λ)}_{ij}, the b's two scripts read with it."""
    testmath = TEXDOC + "latex/amsmath/testmath.pdf"
    number, text = paragraph_text(ztedit, testmath, 3, "b(λ)ij ŷj + (")
    check(text.endswith("(bii − λi)ŷiŷ"), f"testmath p. 3 reads {text!r}")
    r = run(ztedit, "check", testmath, "3", text, "--against", testmath, str(number))
    check(r.returncode == 0 and "check: ok" in r.stdout, f"check of testmath p. 3 {text!r}: {r.stdout}{r.stderr}")
    out = os.path.join(root, "hat-in-show.pdf")
    changed = text.replace("(bii", "(aii")
    r = run(ztedit, "rewrite", testmath, "3", str(number), changed, out, "--check")
    check(changed != text and r.returncode == 0 and "check: ok" in r.stdout,
          f"rewrite of testmath p. 3 {changed!r}: {r.stdout}{r.stderr}")
    if r.returncode == 0:
        check(run("qpdf", "--check", out).returncode == 0, "qpdf --check of testmath p. 3 after (aii")
        read = unicodedata.normalize("NFC", run("pdftotext", "-f", "3", "-l", "3", out, "-").stdout)
        check("(aii − λi )ŷi ŷ" in read, f"pdftotext of testmath p. 3 after (aii: {read[:300]!r}")
    # The same in running text (p. 15, "By (22), \\hat u(x)"), and a circumflex typed into
    # a cell of amsldoc p. 11's row of equations, its face CMMI10 lacking it.
    amsldoc = TEXDOC + "latex/amsmath/amsldoc.pdf"
    for pdf, page, start, old, new, wanted in (
            (testmath, 15, "By (22), û(x)", "By (22)", "By (23)", "By (23), û(x) = ũ(x)"),
            (amsldoc, 11, "x = y X = Y", "X = Y", "X = Ŷ", "X = Ŷ")):
        number, text = paragraph_text(ztedit, pdf, page, start)
        out = os.path.join(root, "accent-apart.pdf")
        changed = text.replace(old, new, 1)
        r = run(ztedit, "rewrite", pdf, str(page), str(number), changed, out, "--check")
        check(changed != text and r.returncode == 0 and "check: ok" in r.stdout,
              f"rewrite of p. {page} {changed!r}: {r.stdout}{r.stderr}")
        if r.returncode == 0:
            check(run("qpdf", "--check", out).returncode == 0, f"qpdf --check of p. {page} after {new}")
            read = unicodedata.normalize("NFC", run("pdftotext", "-f", str(page), "-l", str(page), out, "-").stdout)
            check(wanted in read, f"pdftotext of p. {page} after {new}: {read[:600]!r}")


def typed_math_accent_checks(ztedit, root, paragraph):
    """A typed "Ê" in amsldoc p. 19's row of "Â" (CMMI10 has no circumflex) takes the
    circumflex from CMR10 as the page's A does, whether the paragraph is rewritten or the
    line replaced; a replaced "Â" is drawn as the page drew it. No system face comes in."""
    lines = run(ztedit, "runs", AMSLDOC, "19").stdout.splitlines()
    line = next((l.split(":")[0].split()[1] for l in lines if '"Â"' in l and "CMMI10" in l), None)
    check(line is not None, "amsldoc p. 19 has no line \"Â\" in CMMI10")
    if line is None:
        return
    out = os.path.join(root, "typed-hat.pdf")
    for command, word in ((["rewrite", AMSLDOC, "19", str(paragraph), "Ê (\\hat{\\hat{A}}).", out], "Ê"),
                          (["replace", AMSLDOC, "19", line, "Ê", out], "Ê"),
                          (["replace", AMSLDOC, "19", line, "Â", out], "Â")):
        r = run(ztedit, *command, "--check")
        check(r.returncode == 0 and "check: ok" in r.stdout and "own font" in r.stdout,
              f"{command[0]} of amsldoc p. 19 with {word!r}: {r.stdout}{r.stderr}")
        if r.returncode != 0:
            continue
        check(run("qpdf", "--check", out).returncode == 0, f"qpdf --check of amsldoc p. 19 with {word!r}")
        read = unicodedata.normalize("NFC", run("pdftotext", "-f", "19", "-l", "19", out, "-").stdout)
        check(word + " (\\hat{\\hat{A}})." in read, f"pdftotext of amsldoc p. 19 after {command[0]} {word!r}")


def unseen_text_checks(ztedit, root):
    """Text the page sets in white on white paper (listings pp. 6, 24) need not draw after
    a rewrite or a check against the page it came from, where it drew nothing before; the
    new black words of its line draw, and letters that drew before and are lost or
    painted white after still fail the check."""
    for page, start, (old, new), shown in UNSEEN:
        number, text = paragraph_text(ztedit, LISTINGS, page, start)
        r = run(ztedit, "check", LISTINGS, str(page), text, "--against", LISTINGS, str(number))
        check(r.returncode == 0 and "check: ok" in r.stdout, f"check of listings p. {page} {text!r}: {r.stdout}{r.stderr}")
        out = os.path.join(root, f"unseen_{page}_{new.split()[0]}.pdf")
        changed = text.replace(old, new)
        r = run(ztedit, "rewrite", LISTINGS, str(page), str(number), changed, out, "--check")
        check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite of listings p. {page} {changed!r}: {r.stdout}{r.stderr}")
        if r.returncode != 0:
            continue
        check(run("qpdf", "--check", out).returncode == 0, f"qpdf --check of listings p. {page} {changed!r}")
        read = " ".join(run("pdftotext", "-f", str(page), "-l", str(page), out, "-").stdout.split())
        check(new.replace(" ", "") in read.replace(" ", ""), f"pdftotext of listings p. {page} {changed!r}: {read[:300]!r}")
        if shown:
            # The row's first word, as pdftotext reads it at the top of the row (702 pt down).
            first = [w for w in page_words(out, page) if w[0].startswith(shown) and abs(w[2] - 702) < 2 and w[1] < 170]
            check(first and dark_pixels(out, page, first[0][1:], root) > 5,
                  f"pdftoppm draws the row's first word {first} of listings p. {page} {changed!r}")
        if page == 24 and new == "remark":
            for fault, problem in ((b"white", 'pdftoppm draws no "a"'), (b"lost", "pdftotext does not read")):
                faulty = with_row_fault(out, root, fault)
                r = run(ztedit, "check", faulty, str(page), changed, "--against", LISTINGS, str(number))
                check(r.returncode != 0 and problem in r.stderr, f"check of the row with its {fault} letters: {r.stdout}{r.stderr}")


def with_row_fault(pdf, root, fault):
    """The rewrite of listings p. 24's row "a s i n g l e /∗ remark ∗/" with a fault: its
    black letters painted white (b"white"), or its opening "/" not drawn (b"lost")."""
    qdf = os.path.join(root, "row_qdf.pdf")
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", pdf, qdf], check=True)
    with open(qdf, "rb") as f:
        lines = f.read().split(b"\n")
    row = [i for i, line in enumerate(lines) if line.startswith(b"[(a) -")]
    check(row, "the rewritten row is drawn as expected")
    at = row[0] if row else 0
    if fault == b"white":
        colour = [i for i in range(at - 1, max(0, at - 10), -1) if lines[i] == b"0 g"]
        check(colour, "the rewritten row's colour is set as expected")
        for i in colour[:1]:
            lines[i] = b"1 g"
    else:
        slash = [i for i in range(at, min(len(lines), at + 12)) if lines[i] == b"(/) Tj"]
        check(slash, "the rewritten row's slash is drawn as expected")
        for i in slash[:1]:
            lines[i] = b"() Tj"
    edited = os.path.join(root, f"row_{fault.decode()}_qdf.pdf")
    with open(edited, "wb") as f:
        f.write(b"\n".join(lines))
    out = os.path.join(root, f"row_{fault.decode()}.pdf")
    with open(out, "wb") as f:
        subprocess.run(["fix-qdf", edited], stdout=f, check=True)
    return out


def page_words(pdf, page):
    """pdftotext's words of the page: (text, x0, y0, x1, y1) from its top left."""
    html = run("pdftotext", "-f", str(page), "-l", str(page), "-bbox", pdf, "-").stdout
    return [(html_text(t), float(a), float(b), float(c), float(d)) for a, b, c, d, t in
            re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', html)]


def html_text(text):
    return text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"').replace("&apos;", "'").replace("&amp;", "&")


def page_turn(pdf, page):
    """The page's /Rotate as pdfinfo reads it, in degrees from 0 to 359."""
    info = run("pdfinfo", "-f", str(page), "-l", str(page), pdf).stdout
    turn = re.search(r"Page +%d rot: +(\d+)" % page, info) or re.search(r"Page rot: +(\d+)", info)
    return int(turn.group(1)) % 360 if turn else 0


def box_holds(box, word):
    """Whether the centre of a word (text, x0, y0, x1, y1) lies inside the box."""
    return box[0] <= (word[1] + word[3]) / 2 <= box[2] and box[1] <= (word[2] + word[4]) / 2 <= box[3]


def words_outside_lost(pdf, out, page, box):
    """pdftotext's words of the page before and after a rewrite, and those outside the
    rewritten paragraph's BOX (as pdftotext places it) it no longer reads where they were."""
    before, after = page_words(pdf, page), page_words(out, page)
    kept = set((w[0], round(w[1], 1), round(w[2], 1)) for w in after)
    lost = [w[0] for w in before if not box_holds(box, w) and (w[0], round(w[1], 1), round(w[2], 1)) not in kept]
    return before, after, lost


def viewed_box(pdf, page, box):
    """A box of the page's user space (x0, y0, x1, y1) as pdftotext -bbox places it: from
    the top left of the crop box as the page's /Rotate shows it."""
    info = run("pdfinfo", "-f", str(page), "-l", str(page), "-box", pdf).stdout
    crop = re.search(r"Page +%d CropBox: +([-\d.]+) +([-\d.]+) +([-\d.]+) +([-\d.]+)" % page, info)
    cx0, cy0, cx1, cy1 = (float(v) for v in crop.groups()) if crop else (0.0, 0.0, 612.0, 792.0)
    view = {0: lambda x, y: (x - cx0, cy1 - y), 90: lambda x, y: (y - cy0, x - cx0),
            180: lambda x, y: (cx1 - x, y - cy0), 270: lambda x, y: (cy1 - y, cx1 - x)}[page_turn(pdf, page)]
    corners = [view(x, y) for x in (box[0], box[2]) for y in (box[1], box[3])]
    return (min(c[0] for c in corners), min(c[1] for c in corners), max(c[0] for c in corners), max(c[1] for c in corners))


def rows_along_baseline(words, quarter_turned):
    """Words of one paragraph as pdftotext -bbox places them, in rows along their
    baseline: (across0, across1, along0, along1, the tallest word's extent across) of
    each row, in order across. A paragraph turned a quarter on the page as viewed runs
    along y, its rows follow along x."""
    spans = [(w[1], w[3], w[2], w[4]) if quarter_turned else (w[2], w[4], w[1], w[3]) for w in words]
    rows = []
    for a0, a1, b0, b1 in sorted(spans):
        last = rows[-1] if rows else None
        if last and min(last[1], a1) - max(last[0], a0) > 0.5 * min(a1 - a0, last[1] - last[0]):
            rows[-1] = (min(last[0], a0), max(last[1], a1), min(last[2], b0), max(last[3], b1), max(last[4], a1 - a0))
        else:
            rows.append((a0, a1, b0, b1, a1 - a0))
    return rows


def baseline_row_checks(pdf, page, paragraph, box, before, after):
    """The rewritten paragraph's rows as pdftotext reads them (its words: those after
    the rewrite that pdftotext did not read outside the paragraph before): no more rows
    than the reading had, each one line thick, none longer along the baseline than the
    paragraph was nor outside its box (a paragraph of one row may run on along its
    baseline as far as the page's text runs: a footnote of one line that grows); where
    every row but the last ran the paragraph's length before (justified), they do after."""
    outside = set((w[0], round(w[1], 1), round(w[2], 1)) for w in before
                  if not box_holds(box, w))
    words = [w for w in after if (w[0], round(w[1], 1), round(w[2], 1)) not in outside]
    own = [w for w in before if box_holds(box, w)]
    name = os.path.basename(pdf)
    viewed = paragraph["angle"] - page_turn(pdf, page)
    quarter = abs(math.sin(math.radians(viewed))) > 0.5
    x0, y0, x1, y1 = box
    (c0, c1, l0, l1) = (x0, x1, y0, y1) if quarter else (y0, y1, x0, x1)
    rows, rows_before = rows_along_baseline(words, quarter), rows_along_baseline(own, quarter)
    print(f"{name} p. {page}: rows along the baseline {[round(r[3] - r[2], 1) for r in rows]}"
          f" in a paragraph {l1 - l0:.1f} long")
    # A centred paragraph's last row stands off both its ends.
    justified = lambda found: len(found) >= 2 and all(r[3] - r[2] > 0.97 * (l1 - l0) for r in found[:-1]) and \
        min(found[-1][2] - l0, l1 - found[-1][3]) < paragraph["size"]
    # The rows of a justified paragraph but its last also end together (a hanging mark of
    # TeX's past the others by less than a fifth of the size): the first row of lscape's ragged
    # note under its title, 2.9 points short of the second, is not justified for being nearly as long.
    ends_low = math.sin(math.radians(viewed)) > 0.5 if quarter else math.cos(math.radians(viewed)) < 0
    ends = [r[2] if ends_low else r[3] for r in rows_before[:-1]]
    together = bool(ends) and max(ends) - min(ends) < 0.2 * paragraph["size"]
    check(justified(rows) or not (justified(rows_before) and together),
          f"{name} p. {page}: the rewrite's rows are not justified as the paragraph's were")
    check(rows and len(rows) <= len(paragraph["rows"]),
          f"{name} p. {page}: the rewrite reads in {len(rows)} rows, the paragraph had {len(paragraph['rows'])}")
    end = l1
    if len(paragraph["rows"]) == 1:
        end = max([l1] + [w[4] if quarter else w[3] for w in before])
    for r in rows:
        check(r[1] - r[0] < r[4] + 0.5 * paragraph["size"],
              f"{name} p. {page}: a row {r[1] - r[0]:.1f} thick, its tallest word {r[4]:.1f}")
        check(l0 - 1 <= r[2] and r[3] <= end + 1 and c0 - 1 <= r[0] and r[1] <= c1 + 1,
              f"{name} p. {page}: a row at {r} outside the paragraph's place {box}")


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


def rewritten_with_check(ztedit, pdf, page, start, change, out):
    """Whether the page's paragraph that starts with START, rewritten into OUT with the
    words of CHANGE (old, new) replaced, passes ztedit's --check and qpdf --check."""
    number, text = paragraph_text(ztedit, pdf, page, start)
    return rewritten_sound(ztedit, pdf, page, number, text.replace(*change), out,
                           f"{os.path.basename(pdf)} p. {page} {start!r}")


USRGUIDE = TEXDOC + "latex/base/usrguide.pdf"


def copied_rewrite_checks(ztedit, root):
    """Rewrites that usrguide takes pass --check in copies other programs write of it too,
    each copy made of the page with the tool:
    - pdftocairo writes CMSY10's descriptor from its whole glyph box (960 units deep), so
      pdftotext boxes p. 3's "⟩⟨token2" of item "d" 17.3 pt tall, its centre under the
      row it stands on: the check still reads it on that row of the rewritten paragraph.
    - Ghostscript moves to each line with "TL T*", the leading set to that line's own move:
      p. 6's one row "would use the mandatory argument ..." grown by a few words takes
      a second row at the text's pitch (11.96 pt under the first, as on the original
      page), not 27.9 pt down (the move from the code line above), where it ran into the
      heading "2.6" under it and the rewrite was refused. clsguide p. 4's one row "There are
      several reasons ..." moves down to its line with Td, the leading left set from a
      line before (17.9 pt): grown, it takes its second row at the pitch too.
    - Ghostscript gives CMR10's descriptor its whole glyph box too (-250 and 750, where
      TeX's says -194 and 694): fntguide p. 5's table cell "TEX math italic" grown along its
      row has room up to the text beside it, the row under it reaching no higher than its
      glyphs (its "d" once hung into the lowered E of the cell's logo).
    The grown rows of usrguide p. 6 and clsguide p. 4 wrap at their column's right edge,
    468.52 (where the page's justified rows end), on the originals and the copies alike:
    pdftotext reads no word of them ending more than half a point past it (they ran on to
    532 and 557, towards the paper's edge). A check against the page fails such a row set
    wider (--width 432), naming the column's edge."""
    cases = (  # tool, document, page, the paragraph's start, its new text, the pitch of its rows or None
        ("pdftocairo", USRGUIDE, 3, "d Given as d",
         "d Given as d\u27e8token1\u27e9\u27e8token2\u27e9, an optional argument delimited by \u27e8token1\u27e9 "
         "and \u27e8token2\u27e9. As with o, if no value is given the marker -NoValue- is returned.", None),
        ("gs", USRGUIDE, 6, "would use the mandatory",
         "would use the mandatory argument as the default for the leading optional one, and these few words more.",
         11.96),
        ("gs", TEXDOC + "latex/base/clsguide.pdf", 4, "There are several reasons",
         "There are several reasons why we should not make such changes to these files, and these few words more "
         "make it grow.", 11.96),
        ("gs", FNTGUIDE, 5, "TEX math italic", "TEX math italic and these few words more", None),
    )
    column_edges = {(USRGUIDE, 6): 468.52, (TEXDOC + "latex/base/clsguide.pdf", 4): 468.52}
    for tool, original, page, start, text, pitch in cases:
        edge = column_edges.get((original, page))
        name = os.path.splitext(os.path.basename(original))[0]
        copy = os.path.join(root, f"{name}-{tool}-{page}.pdf")
        if tool == "gs":
            made = run("gs", "-q", "-o", copy, "-sDEVICE=pdfwrite", f"-dFirstPage={page}", f"-dLastPage={page}", original)
        else:
            made = run("pdftocairo", "-pdf", "-f", str(page), "-l", str(page), original, copy)
        check(made.returncode == 0, f"{tool} copy of {name} p. {page}: {made.stderr}")
        for pdf, at in ((original, page), (copy, 1)):
            what = f"{os.path.basename(pdf)} p. {at} {start!r}"
            number, _ = paragraph_text(ztedit, pdf, at, start)
            out = os.path.join(root, f"{name}-{tool}-{page}-rewritten.pdf")
            if not rewritten_sound(ztedit, pdf, at, number, text, out, what):
                continue
            read = " ".join(run("pdftotext", "-f", str(at), "-l", str(at), out, "-").stdout.split())
            check(" ".join(text.split()[-4:]) in read, f"pdftotext of the rewrite of {what}: {read[:600]!r}")
            if pitch is None:
                continue
            words = page_words(out, at)
            first = [w for w in words if w[0] == text.split()[0]]
            last = [w for w in words if w[0] == text.split()[-1]]
            check(first and last and abs(last[0][2] - first[0][2] - pitch) < 0.1,
                  f"{what}: the new row stands {last[0][2] - first[0][2] if first and last else None} pt under "
                  f"the first, not {pitch}")
            if edge is None or not first or not last:
                continue
            rows = [w for w in words if first[0][2] - 0.5 <= w[2] <= last[0][2] + 0.5 and w[1] >= first[0][1] - 0.5]
            past = [(w[0], w[3]) for w in rows if w[3] > edge + 0.5]
            check(rows and not past, f"{what}: words of the grown rows past the column's edge {edge}: {past}")
            wide = os.path.join(root, f"{name}-{tool}-{page}-wide.pdf")
            made = run(ztedit, "rewrite", pdf, str(at), str(number), text, wide, "--width", "432")
            check(made.returncode == 0, f"{what} set 432 pt wide: {made.stderr}")
            r = run(ztedit, "check", wide, str(at), text, "--against", pdf, str(number))
            check(r.returncode != 0 and "past the right edge of its column, at %.2f" % edge in r.stderr,
                  f"{what} set 432 pt wide, checked against the page: {r.stdout}{r.stderr}")


def logo_checks(ztedit, root):
    """Paragraphs with TeX's logos rewritten with a word of their first row changed:
    rotating.pdf's with "through LATEX)", where mutool reads each LaTeX logo's A as small,
    as high and as far along from its L as on the original page, and etex_man.pdf's with
    "TEX compatibility mode", whose rows are set again; on both pages mutool reads each
    TeX logo's E and X as far along from the letter before and as high as before, within
    0.1 pt, and pdftotext reads the logos' words."""
    cases = ((ROTATING, 2, "Option", "document class", "document type", "through LATEX)"),
             (TEXDOC + "etex/base/etex_man.pdf", 1, "Since compatibility", "two modes", "two kinds", "(1) In TEX compatibility"))
    for pdf, page, start, old, new, read_after in cases:
        name = os.path.basename(pdf)
        out = os.path.join(root, "logo.pdf")
        if not rewritten_with_check(ztedit, pdf, page, start, (old, new), out):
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


def mapsto_glyphs(pdf, page):
    """The glyphs of TeX's "↦" mutool draws on the page: (name, x) of each bar ("mapsto")
    and arrow ("arrowright") in drawing order."""
    trace = run("mutool", "trace", pdf, str(page)).stdout
    return [(name, float(x)) for name, x in re.findall(r'<g [^>]*glyph="(mapsto|arrowright)" x="([-0-9.]+)"', trace)]


def mapsto_checks(ztedit, root):
    """pict2e.pdf p. 5's "((0, 0) ↦ (0, 1))", TeX's bar of no width with the arrow drawn
    over it, which pdftotext reads as "7→": its paragraph rewritten with a word of the
    arrow's row changed passes --check, and the row set again draws the bar and the arrow
    at one place, read by pdftotext as before."""
    pdf = TEXDOC + "latex/pict2e/pict2e.pdf"
    out = os.path.join(root, "mapsto.pdf")
    if not rewritten_with_check(ztedit, pdf, 5, "Furthermore, unlike", ("vertical line", "vertical stroke"), out):
        return
    glyphs = mapsto_glyphs(out, 5)
    check([name for name, _ in glyphs] == ["mapsto", "arrowright"] and abs(glyphs[0][1] - glyphs[1][1]) < 1e-3,
          f"pict2e p. 5's bar and arrow after the rewrite: {glyphs}")
    read = " ".join(run("pdftotext", "-f", "5", "-l", "5", out, "-").stdout.split())
    check("((0, 0) 7\u2192 (0, 1))" in read and "vertical stroke" in read, f"pdftotext of the rewritten pict2e p. 5: {read[:600]!r}")


def logo_offsets(pdf, page, letters):
    """Each run of the letters that mutool reads in a row on the page, as where each letter
    after the first starts from the first, along and down the page, in points."""
    chars = mutool_chars(pdf, page)
    return [[(c[2] - chars[i][2], c[3] - chars[i][3]) for c in chars[i + 1:i + len(letters)]]
            for i in range(len(chars) - len(letters) + 1)
            if [html.unescape(c[0]) for c in chars[i:i + len(letters)]] == list(letters)]


def kerned_logo_checks(ztedit, root):
    """Paragraphs whose first row holds a kerned logo, rewritten with a word of that row
    changed: xyguide's "LATEX2ε" (a thin kern inside one TJ between the X and the 2, the ε
    a little lower), whose rows are set again, and etex_man's "NTS" (its T lowered), which
    a longer word sends to the start of the next row, over the indented row under it. The
    rewrite passes --check and qpdf --check, mutool reads each logo's letters as far from
    its first letter as on the original page, within 0.1 pt, and pdftotext reads the
    logos as it read them there."""
    cases = (("generic/xypic/xyguide.pdf", 2, "When not using", "not using", "nor using", "LATEX2\u03b5",
              "LATEX 2\u03b5 ,"),
             ("generic/xypic/xyguide.pdf", 2, "With L", "most users", "many users", "LATEX2\u03b5", "LATEX 2\u03b5 ,"),
             ("etex/base/etex_man.pdf", 1, "Meanwhile", "to fill the gap", "to close the gap", "NTS", "NT S."))
    for name, page, start, old, new, letters, read_as in cases:
        pdf = TEXDOC + name
        number, text = paragraph_text(ztedit, pdf, page, start)
        out = os.path.join(root, "kerned-logo.pdf")
        if not rewritten_sound(ztedit, pdf, page, number, text.replace(old, new), out, f"{name}'s {letters}"):
            continue
        before, after = logo_offsets(pdf, page, letters), logo_offsets(out, page, letters)
        moved = [(b, a) for b, a in zip(before, after) if any(abs(u - v) > 0.1 for p, q in zip(b, a) for u, v in zip(p, q))]
        check(before and len(before) == len(after) and not moved,
              f"{name}'s {letters}: {len(before)} before, {len(after)} after, moved: {moved[:2]}")
        read = " ".join(run("pdftotext", "-f", str(page), "-l", str(page), out, "-").stdout.split())
        was_read = " ".join(run("pdftotext", "-f", str(page), "-l", str(page), pdf, "-").stdout.split())
        check(read.count(read_as) == was_read.count(read_as) > 0 and new in read,
              f"pdftotext of the rewritten {letters} of {name}: {read[:600]!r}")


def joined_hyphens(words):
    """`words` with a word broken at a row's end by a hyphen joined to its second part."""
    out = []
    for w in words:
        if out and out[-1].endswith("-") and len(out[-1]) > 2 and out[-1][-2].isalpha() and w[:1].islower():
            out[-1] = out[-1][:-1] + w
        else:
            out.append(w)
    return out


def logo_order_checks(ztedit, root):
    """A paragraph with TeX's logos rewritten with one word changed reads, by pdftotext
    in the order the page's content draws its text (-raw) and, where named, in its reading
    of the page's layout, in the original's word order: each logo's raised or lowered
    letters stand among the row's words where they stood, nothing before or after them."""
    cases = ((ROTATING, 1, "This article documents", "documents", "describes", ("-raw", None)),
             (ROTATING, 2, "Option", "document class", "document type", ("-raw", None)),
             (TEXDOC + "etex/base/etex_man.pdf", 1, "Since compatibility", "two modes", "two kinds", ("-raw", None)))
    for pdf, page, start, old, new, modes in cases:
        name = f"{os.path.basename(pdf)} p. {page}"
        out = os.path.join(root, "logo_order.pdf")
        if not rewritten_with_check(ztedit, pdf, page, start, (old, new), out):
            continue
        for mode in modes:
            option = [mode] if mode else []
            read = lambda f: joined_hyphens(run("pdftotext", *option, "-f", str(page), "-l", str(page), f, "-").stdout.split())
            before = joined_hyphens(" ".join(read(pdf)).replace(old, new, 1).split())
            after = read(out)
            changed = [(before[i0:i1], after[j0:j1]) for tag, i0, i1, j0, j1 in
                       difflib.SequenceMatcher(None, before, after, autojunk=False).get_opcodes() if tag != "equal"]
            check(new.split()[-1] in after and not changed,
                  f"pdftotext {mode or '(layout)'} of {name}'s rewrite reads words out of the original's order: {changed[:4]}")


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


def slanted_reading_checks(ztedit, pdf):
    """Each slanted line reads as one row, and the lines of a label as one paragraph at its
    angle, as mutool reads the lines."""
    runs = json.loads(run(ztedit, "runs", pdf, "1", "--json").stdout)
    listed = json.loads(run(ztedit, "paragraphs", pdf, "1", "--json").stdout)
    lines = [" ".join(line.split()) for line in run("mutool", "draw", "-q", "-F", "txt", "-o", "-", pdf, "1").stdout.splitlines()]
    for degrees, _, _, label in SLANTED:
        found = [p for p in listed if p["text"] == " ".join(label)]
        check(found, f"the label at {degrees} degrees reads as one paragraph: {[p['text'] for p in listed]}")
        if not found:
            continue
        # Rows list runs by their line numbers, from 1.
        rows = [" ".join(" ".join(runs[i - 1]["text"] for i in row).split()) for row in found[0]["rows"]]
        check(rows == list(label), f"the rows of the label at {degrees} degrees: {rows}")
        check(all(line in lines for line in label), f"mutool reads the lines of the label at {degrees} degrees: {lines}")
        check(abs((found[0]["angle"] - degrees + 180) % 360 - 180) < 0.01,
              f"the label at {degrees} degrees reads at {found[0]['angle']}")


def slanted_row_checks(out, page, paragraph, text):
    """The rewritten slanted paragraph reads in mutool as lines following each other that
    hold its text, no more of them than the paragraph had rows."""
    lines = [" ".join(line.split()) for line in
             run("mutool", "draw", "-q", "-F", "txt", "-o", "-", out, str(page)).stdout.splitlines() if line.strip()]
    wanted = " ".join(text.split())
    held = [end - start for start in range(len(lines)) for end in range(start + 1, len(lines) + 1)
            if " ".join(lines[start:end]) == wanted]
    check(held and min(held) <= len(paragraph["rows"]),
          f"the rewritten slanted paragraph reads in mutool in {held} lines, it had {len(paragraph['rows'])} rows: {lines}")


def inserted_after_symbol_rows():
    """Rows of the rewrite table that insert a word right after a character of a symbol
    font (usrguide p. 3's closing angle bracket, CMSY10, before a full stop; fntguide p. 1's
    raised footnote star, the word set against it; usrguide p. 4's first syntax row, the
    word at the row's end before its closing brace, the next row another typewriter run):
    the word is set in the face of the word after it on its row, or of its row's running
    text, and pdffonts lists no font the page lacked (the symbol's font has no letters, so
    a system face was borrowed for it)."""
    return (("latex/base/usrguide.pdf", 3, "the default marker", ("\u27e9.", "\u27e9 respectively.")),
            ("latex/base/fntguide.pdf", 1, "Thanks to Arash", ("Thanks to", "Special thanks to")),
            ("latex/base/usrguide.pdf", 4, "\\NewDocumentCommand {", ("\u27e8code\u27e9}", "\u27e8code\u27e9 here}")))


def title_rows():
    """Rows of the rewrite table for titles of TeX title blocks, each a paragraph of its own
    apart from the authors and the date centred under it: array's of two centred rows, its
    second row's "vary" drawn in a sans face of the system (its subset leaves the v out
    though its Unicode map names every letter; Computer Modern's own sans, CMSS17's nearest
    face the system has), and multicol's of one row made shorter."""
    return (("latex/tools/array.pdf", 1, "tabular and array", ("array environment", "vary environment"),
             ["CMUSansSerif"]),
            ("latex/tools/multicol.pdf", 1, "multicolumn output", ("multicolumn output", "multicolumn print")))


def spanning_note_rows():
    """A row of the rewrite table for multicol p. 1's note set under all three columns,
    its first row running across both gutters, its second short at the left edge: a
    paragraph of both rows, a word of its first row made longer."""
    return (("latex/tools/multicol.pdf", 1, "details at the top of the source", ("affect", "govern")),)


def default_width_rows():
    """Rows of the rewrite table on pages XeTeX set in CID-keyed subsets whose W array lists
    only the widths that differ from the default one (metalogo's Sabon, with its "a", "g",
    "v" and "y" at that width, polyglossia's Libertine with its "o", and metalogo's
    TrueType Consolas, whose W is empty): the words are written in the page's own font,
    and pdffonts lists no face the page lacked."""
    return (("latex/metalogo/metalogo.pdf", 2, "The first two suggestions", ("capital shape.", "capital form.")),
            ("latex/metalogo/metalogo.pdf", 2, "is omitted, XeTeX is assumed", ("XeTeX is assumed", "TeX is assumed")),
            ("latex/polyglossia/polyglossia.pdf", 28, "fancyhdr and caption", ("as well as", "and also")))


def angle_bracket_rows():
    """Rows of the rewrite table in paragraphs with TeX's angle brackets (lineno's
    "\\LN@P⟨page⟩", fnlineno's syntax row), which pdftotext reads as the letters "h" and
    "i" of the symbol font's codes, with a word changed elsewhere in them: --check reads
    the rest of the paragraph around them."""
    return (("latex/lineno/lineno.pdf", 29, "is undefined, initialize it", ("the previous page", "the former page")),
            ("latex/lineno/fnlineno.pdf", 14, "for choosing name spaces", ("for choosing name", "for picking name")))


def shrunk_space_rows():
    """Rows of the rewrite table in justified paragraphs each run a row in one font, with a
    row TeX set with its spaces shrunk below their width (lineno's first in CMR12, 3.54 pt
    for 3.90, mdwlist's first at 2.18-2.53, unicode-math's second in Pagella, 2.97 for
    3.28), a word of that row changed for one of its length: the rows keep TeX's breaks,
    each but the last flush, rather than grow a row over the text below."""
    return (("latex/lineno/lineno.pdf", 37, "irrespectively of how far", ("costumized", "customized")),
            ("latex/mdwtools/mdwlist.pdf", 11, "The licenses for most software", ("designed", "intended")),
            ("latex/unicode-math/unicode-math.pdf", 15, "Closed dots indicate", ("shapes", "glyphs")))


def key_and_table_head_rows():
    """Rows of the rewrite table in paragraphs that the page sets apart from the line or row
    above them: pgfmanual p. 719's key description, whose full first row ends where the
    "(style, no value)" of the key's line does, and a cell of booktabs p. 2's table head row
    over the rule that parts it from the first body row. Only the paragraph's own words
    change; the note, the head's other cells and the body rows stay where they were."""
    return (("generic/pgf/pgfmanual.pdf", 719, "This style installs a rather involved", ("will produce", "will raise")),
            ("latex/booktabs/booktabs.pdf", 2, "Price ($)", ("Price", "Cost")))


def computer_modern_borrowed_rows():
    """Rows of the rewrite table whose new letters a Computer Modern subset lacks: array's
    date row (CMR12 has no "N" and no "m") and the typewriter name of the bug category
    (CMTT10, no "q"), each drawn in the Computer Modern face of the row's
    own style the system has, embedded as a subset, not in a Noto face."""
    return (("latex/tools/array.pdf", 1, "Printed October", ("October 31", "November 30"), ["CMUSerif-Roman"]),
            ("latex/tools/array.pdf", 1, "(category tools)", ("(category tools)", "(category quirks)"),
             ["CMUTypewriter-Regular"]))


def bullet_only_checks(ztedit, root):
    """Words written into a paragraph that is only a bullet (xyguide p. 2's bullet in its
    diagram, CMSY10, a font with no letters) are drawn in the page's running text face,
    CMR10, as mutool reads them: pdffonts lists no font the page lacked (a Noto face was
    borrowed for them), pdftotext reads them after the bullet, and the check and qpdf
    --check pass; the bullet alone, written again, stays as it was."""
    listed = json.loads(run(ztedit, "paragraphs", XYGUIDE, "2", "--json").stdout)
    bullets = [p for p in listed if p["text"] == "\u2022"]
    check(len(bullets) == 1, f"xyguide p. 2 has one paragraph that is only a bullet: {len(bullets)}")
    if not bullets:
        return
    for text in ("\u2022", "\u2022 note", "\u2022 Note 5"):
        out = os.path.join(root, "bullet_only.pdf")
        r = run(ztedit, "rewrite", XYGUIDE, "2", str(bullets[0]["paragraph"]), text, out, "--check")
        check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite of the bullet as {text!r}: {r.stdout}{r.stderr}")
        if r.returncode != 0:
            continue
        check(run("qpdf", "--check", out).returncode == 0, f"qpdf --check of the bullet written as {text!r}")
        check(page_fonts(out, 2) == page_fonts(XYGUIDE, 2),
              f"the bullet written as {text!r} draws in {page_fonts(out, 2)}")
        read = run("pdftotext", "-f", "2", "-l", "2", out, "-").stdout.splitlines()
        near = [line for line in read if line.startswith(text[0])]
        check(text in read, f"pdftotext reads {text!r} on its own line: {near}")
        if not any(c.isalnum() for c in text):
            continue
        # mutool's lines of the page, each its characters with their fonts' names.
        xml = run("mutool", "draw", "-q", "-F", "stext", "-o", "-", out, "2").stdout
        lines = [[(face.split("+")[-1], html.unescape(c)) for face, body in
                  re.findall(r'<font name="([^"]*)" size="[\d.]+">(.*?)</font>', line, re.S)
                  for c in re.findall(r'<char [^>]*c="([^"]*)"', body)]
                 for line in re.findall(r"<line .*?</line>", xml, re.S)]
        found = [line for line in lines if "".join(c for _, c in line).replace(" ", "") == text.replace(" ", "")]
        faces = set(face for line in found for face, c in line if c.isalnum())
        check(found and faces == {"CMR10"}, f"the letters of {text!r} are drawn in {faces}, not in the page's CMR10")


def display_row_checks(ztedit, root):
    """Rows TeX set as a display under a paragraph: memman's code rows under "…preceeded by
    a number):" (the end of a paragraph whose rows hold names in a face scaled to its
    letters), microtype's contents rows under section 3's page number, and metalogo's
    paragraph set apart by space under "are set. …". Each display reads as paragraphs of
    its own; a rewrite of the paragraph above with one word changed passes --check, qpdf
    --check, and pdftotext -bbox reads every word of the display rows where it was. A
    file whose display rows were moved 3 pt fails the check of that rewrite."""
    cases = (("latex/memoir/memman.pdf", 484, "These commands are all TeX primitives and are equivalent to horizontal",
              ("preceeded", "preceded"),
              "\\hfil -> \\hskip 0pt plus 1fil"),
             ("latex/microtype/microtype.pdf", 2, "5", ("5", "6"),
              "3.1 Enabling the micro-typographic features"),
             ("latex/metalogo/metalogo.pdf", 2, "are set. If", ("XeTeX is assumed", "TeX is assumed"),
              "Positive"))
    for name, page, start, (old, new), display in cases:
        pdf = TEXDOC + name
        listed = json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)
        above = [p for p in listed if p["text"] == start or (len(start) > 1 and p["text"].startswith(start))]
        shown = [p for p in listed if p["text"].startswith(display)]
        check(above and shown and display not in above[0]["text"],
              f"{name} p. {page}: {display!r} reads apart from the paragraph above it: "
              f"{[p['text'][:80] for p in above]}")
        if not above or not shown:
            continue
        paragraph = above[0]
        text = paragraph["text"].replace(old, new, 1)
        out = os.path.join(root, "display.pdf")
        if not rewritten_sound(ztedit, pdf, page, paragraph["paragraph"], text, out, f"{name} p. {page}"):
            continue
        box = viewed_box(pdf, page, shown[0]["box"])
        before, after = page_words(pdf, page), page_words(out, page)
        kept = set((w[0], round(w[1], 1), round(w[2], 1)) for w in after)
        rows = [w for w in before if box_holds(box, w)]
        lost = [w[0] for w in rows if (w[0], round(w[1], 1), round(w[2], 1)) not in kept]
        check(rows and not lost, f"{name} p. {page}: pdftotext no longer reads {lost[:5]} of the display where they were")
        read = " ".join(run("pdftotext", "-f", str(page), "-l", str(page), out, "-").stdout.split())
        check(new in read, f"{name} p. {page}: pdftotext reads no {new!r} in {read[:200]!r}")
        # The same rewrite with the display's rows moved down by hand fails its check.
        moved = os.path.join(root, "display-moved.pdf")
        r = run(ztedit, "rewrite", out, str(page), str(shown[0]["paragraph"]), "-", moved, "--move", "0,-3")
        check(r.returncode == 0, f"{name} p. {page}: the display's rows moved: {r.stderr}")
        r = run(ztedit, "check", moved, str(page), text, "--against", pdf, str(paragraph["paragraph"]))
        check(r.returncode != 0 and "no longer reads" in r.stdout + r.stderr,
              f"{name} p. {page}: the check of a rewrite that moved the display's rows: {r.stdout}{r.stderr}")


def code_block_checks(ztedit, root):
    """Blocks of code read whole and rows of text with code in them read with their
    paragraph: beamer's nested frame code (six rows, two levels deep), hyperref's code
    that began above the page's top with its closing braces set left of it (pp. 13, 20),
    and unicode-math's rows of text with names in Inconsolata scaled to 10.22 pt beside
    Pagella's 9.96. A one-word rewrite of each passes --check and qpdf --check; pdftotext
    -bbox reads every word outside the paragraph where it was and the new word, and
    pdftoppm draws the same dark pixels outside it."""
    cases = (("latex/beamer/beameruserguide.pdf", 60, "\\begin{frame}[plain] \\begin{centering}%",
              "\\par% \\end{centering}% \\end{frame}", 6, ("\\end{frame}", "\\end{slide}")),
             ("latex/hyperref/hyperref-doc.pdf", 13, "\\else", "\\fi } \\makeatother", 5, ("#1", "#2")),
             ("latex/hyperref/hyperref-doc.pdf", 20, "Subject={My Subject}", "% ... } }", 5, ("Foobar", "Fooboo")),
             ("latex/unicode-math/unicode-math.pdf", 15, "While \\symbb{\\sum}",
              "the control sequence \\Bbbsum are recommended instead.", 3, ("properly", "correctly")))
    for name, page, start, end, rows, (old, new) in cases:
        pdf = TEXDOC + name
        listed = json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)
        found = [p for p in listed if p["text"].startswith(start)]
        check(found and found[0]["text"].endswith(end) and len(found[0]["rows"]) == rows,
              f"{name} p. {page}: no paragraph of {rows} rows from {start!r} to {end!r}: "
              f"{[(len(p['rows']), p['text'][:80]) for p in listed if p['text'][:8] in start or end in p['text']]}")
        if not found:
            continue
        out = os.path.join(root, "code_block.pdf")
        rewritten = rewritten_words(ztedit, pdf, page, found[0], found[0]["text"].replace(old, new, 1), out,
                                    f"{name} p. {page}")
        if not rewritten:
            continue
        box, _, after = rewritten
        inside = " ".join(w[0] for w in after if box_holds(box, w))
        check(new in inside and old not in inside.replace(new, ""),
              f"{name} p. {page}: pdftotext reads {inside[:200]!r} in the rewritten paragraph")
        above = (0, 0, 612, box[1] - 1)
        below = (0, box[3] + 1, 612, 792)
        for part in (above, below):
            check(dark_pixels(pdf, page, part, root) == dark_pixels(out, page, part, root),
                  f"{name} p. {page}: pdftoppm draws otherwise outside the paragraph, in {part}")


def code_row_checks(ztedit, root):
    """A row of a block of code keeps its own break: made longer than the block's widest
    row (hyperref p. 20's "Subject={My Subject}," begun above the page, beamer p. 60's
    "My title" -> "My heading") or with its last letter changed (listings p. 14's row
    among rows set with tabs), it runs on to the right on its own line: --check and qpdf
    --check pass, pdftotext -bbox reads every word outside the block where it was, the
    block's other words on their rows, the new word on its row where the old one began. A row
    that would run past the text's right edge is refused with the reason."""
    cases = (("latex/hyperref/hyperref-doc.pdf", 20, "Subject={My Subject}", "Subject},", "Subjects},"),
             ("latex/beamer/beameruserguide.pdf", 60, "\\begin{slide}{My title}", "title}", "heading}"),
             ("latex/listings/listings.pdf", 14, "\\lstset{tabsize=2}", "123456789", "123456780"))
    for name, page, start, old, new in cases:
        pdf = TEXDOC + name
        block = listed_paragraph(ztedit, pdf, page, start)
        if not block:
            continue
        out = os.path.join(root, "code_row.pdf")
        what = f"{name} p. {page} {old!r} -> {new!r}"
        rewritten = rewritten_words(ztedit, pdf, page, block, block["text"].replace(old, new, 1), out, what)
        if not rewritten:
            continue
        box, before, after = rewritten
        # The block's other words on their rows, within a quarter point (their gaps are the page's).
        moved = [w[0] for w in before if box_holds(box, w) and w[0] != old and not any(
            a[0] == w[0] and abs(a[1] - w[1]) < 0.25 and abs(a[2] - w[2]) < 0.05 for a in after)]
        check(not moved, f"{what}: pdftotext no longer reads {moved[:5]} of the block where they were")
        was = [w for w in before if w[0] == old]
        now = [w for w in after if w[0] == new]
        check(was and now and abs(was[0][2] - now[0][2]) < 0.05 and abs(was[0][1] - now[0][1]) < 0.25,
              f"{what}: pdftotext reads {now[:1]} where {was[:1]} stood")
    pdf = TEXDOC + "latex/hyperref/hyperref-doc.pdf"
    block = listed_paragraph(ztedit, pdf, 20, "Subject={My Subject}")
    if block:
        longer = block["text"].replace("Subject},", "Subject}," + "{Subject}," * 8, 1)
        r = run(ztedit, "rewrite", pdf, "20", str(block["paragraph"]), longer, os.path.join(root, "code_row.pdf"),
                "--check")
        check(r.returncode != 0 and "past the right edge of the text" in r.stderr,
              f"hyperref-doc p. 20: a code row longer than the text's width was not refused so: {r.stdout}{r.stderr}")


def fixed_column_checks(ztedit, root):
    """Rows of listings' own manual set in fixed columns (a kern after each letter spreads
    it to its column, TeX rounding each) with one word changed to one as long: --check and
    qpdf --check pass, pdftotext -bbox reads every other word of the block where it was,
    both its edges within 0.02 pt, and the new word from where the old one began to where
    it ended. Pascal, C and comment rows, and a listing of one row. The rows of a listing's
    result, set so in the text's roman and bold faces, keep their words where they were too
    (within 0.01 pt), and the new word, its letters as wide as they are in that face, takes
    the old one's columns (its edges within a point of the old ones)."""
    pdf = TEXDOC + "latex/listings/listings.pdf"
    typewriter, result = (0.02, 0.02), (0.01, 1.0)
    cases = ((5, "\\begin{lstlisting} for", "to", "tx", typewriter),
             (17, "/* counting lines */", "1;i", "1;x", typewriter),
             (24, "\\begin{lstlisting} // bold", "single", "singlx", typewriter),
             (7, "\\lstset{numbers=left,", "stepnumber=2,", "stepnumber=0,", typewriter),
             (5, "for i :=maxint", ":=maxint", ":=minint", result),
             (5, "end ; Write(", "Case", "Base", result),
             (24, "// bold comment", "bold", "thin", result),
             (25, "roman typewriter", "roman", "woman", result))
    for page, start, old, new, (kept, columns) in cases:
        block = listed_paragraph(ztedit, pdf, page, start)
        if not block:
            continue
        out = os.path.join(root, "fixed_columns.pdf")
        what = f"listings p. {page} {old!r} -> {new!r}"
        text = f" {block['text']} ".replace(f" {old} ", f" {new} ", 1)[1:-1]
        rewritten = rewritten_words(ztedit, pdf, page, block, text, out, what)
        if not rewritten:
            continue
        box, before, after = rewritten
        near = lambda a, w, off: all(abs(a[i] - w[i]) < off for i in (1, 2, 3))
        moved = [w[:2] for w in before if box_holds(box, w) and w[0] != old and not any(
            a[0] == w[0] and near(a, w, kept) for a in after)]
        check(not moved, f"{what}: pdftotext no longer reads {moved[:5]} of the block where they were")
        was = [w for w in before if box_holds(box, w) and w[0] == old]
        now = [w for w in after if box_holds(box, w) and w[0] == new]
        check(was and now and abs(now[0][2] - was[0][2]) < kept and near(now[0], was[0], columns),
              f"{what}: pdftotext reads {now[:1]} where {was[:1]} stood")


def ghostscript_manual(root):
    """man-db's PostScript manual made a PDF by Ghostscript, which spreads a justified
    row to its edge by letter spacing where a row has too few spaces: p. 3's "John W. Eaton"
    ends a row as `10.79 Tc 395.382 0 Td (.E)Tj 0 Tc 19.4 0 Td (aton)Tj`, the E's spacing
    reaching past where "aton" begins."""
    source, pdf = os.path.join(root, "man-db-manual.ps"), os.path.join(root, "man-db-manual.pdf")
    with gzip.open("/usr/share/doc/man-db/man-db-manual.ps.gz") as packed, open(source, "wb") as f:
        f.write(packed.read())
    subprocess.run(["ps2pdf", source, pdf], check=True)
    return pdf


def spread_label_checks(ztedit, manual, root):
    """man-db's manual p. 7: Ghostscript spreads the gap after the list label "(2)" by word
    spacing (12.5 Tw) and sets the item's rows with their own small word spacings. The item
    rewritten a word longer passes --check and qpdf --check, and pdftotext reads its words
    after the label no further apart than a word space (0.6 of the size): the label's
    spacing is not given to every space of the rows."""
    number, text = paragraph_text(ztedit, manual, 7, "(2) Install the pages")
    out = os.path.join(root, "spread_label.pdf")
    r = run(ztedit, "rewrite", manual, "7", str(number), text.replace("unique", "uniquely named"), out, "--check")
    check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite --check of the spread label's item: {r.stdout}{r.stderr}")
    if r.returncode != 0:
        return
    check(run("qpdf", "--check", out).returncode == 0, "qpdf --check of the spread label's item")
    words = page_words(out, 7)
    first = [w for w in words if w[0] == "Install"][0]
    item = [w for w in words if first[2] - 1 < w[2] < first[2] + 14 and w[1] >= first[1]]
    gaps = [round(b[1] - a[3], 1) for a, b in zip(item, item[1:]) if abs(a[2] - b[2]) < 1]
    check(gaps and max(gaps) < 6, f"the spread label's item: pdftotext's gaps between its words {gaps}")


def groff_man_page(root):
    """ls's manual page set by groff's own PDF output, which sets a row closer than the
    font's widths where its kerning pairs move the pen back (p. 4's "GNU coreutils online
    help: <https://www.gnu.org/software/coreutils/>", the paragraph's widest row)."""
    pdf = os.path.join(root, "ls.pdf")
    with gzip.open("/usr/share/man/man1/ls.1.gz") as source, open(pdf, "wb") as f:
        subprocess.run(["groff", "-man", "-Tpdf"], input=source.read(), stdout=f, check=True)
    return pdf


def groff_break_checks(ztedit, manual, root):
    """man-db's manual (its Info: made by groff) breaks "un-comment" at a row's end of p. 16
    inside the word ("un-com-" over "ment"). Rewrites that set the row again, the word
    fitting on it or going to the next row, pass --check and qpdf --check and pdftotext
    reads "un-comment" whole; the word typed with that hyphen in it ("un-com-ment") is set
    inside a row, which --check fails."""
    number, text = paragraph_text(ztedit, manual, 16, "It is possible to assign a default")
    check(" un-comment the following" in text, f"man-db p. 16 reads {text[:200]!r}")
    for old, new in (("this is empty", "none"), ("edit include", "change include")):
        out = os.path.join(root, "groff_break.pdf")
        changed = text.replace(old, new)
        r = run(ztedit, "rewrite", manual, "16", str(number), changed, out, "--check")
        check(changed != text and r.returncode == 0 and "check: ok" in r.stdout,
              f"rewrite of man-db p. 16 {old!r} -> {new!r}: {r.stdout}{r.stderr}")
        if r.returncode != 0:
            continue
        check(run("qpdf", "--check", out).returncode == 0, f"qpdf --check of man-db p. 16 {new!r}")
        read = [w[0] for w in page_words(out, 16)]
        check("un-comment" in read and "un-com-ment" not in read and "un-com-" not in read,
              f"pdftotext of man-db p. 16 after {old!r} -> {new!r} reads {[w for w in read if 'com' in w]}")
    out = os.path.join(root, "groff_break_kept.pdf")
    changed = text.replace("this is empty", "none").replace("un-comment", "un-com-ment")
    r = run(ztedit, "rewrite", manual, "16", str(number), changed, out, "--check")
    check(r.returncode != 0 and "inside a row" in r.stderr, f"rewrite of man-db p. 16 with \"un-com-ment\": {r.stdout}{r.stderr}")


def ghostscript_manual_rewrite_checks(ztedit, manual, root):
    """man-db's manual, set by groff and made a PDF by Ghostscript: two bold headings one
    under another, their numbers ending in a dot (p. 7), read apart; each heading, the
    paragraph under a header Ghostscript spread by word spacing (p. 12), list item "(2)"
    (p. 7), bullet items whose bullet stands apart from its word by the letter spacing of
    the piece drawing the bullet and the word's first letter (p. 3), the cells of the ruled
    tables on pp. 12 and 14, head and body rows (set apart by the word or letter spacing of
    one piece across the column rules, which part them) and, in ls's manual page set by
    groff -Tpdf, p. 4's two rows under "REPORTING BUGS"
    (a word of the first, the widest, made wider keeps the break groff's author asked for),
    rewritten with one word changed pass --check and qpdf --check, pdftotext reads every
    word outside the paragraph where it was and the new words, and a one-row paragraph's
    words before the change where they were; each heading's title starts as far after its
    number as it did (groff sets two spaces there); the item's text after its label and its
    second row start where its second row started. A centred cell at the end of its row
    grows both ways up to a space short of its column's rules, a last cell set flush left
    (pp. 4, 11, 14, 18, 19) to the right up to a space short of the rule closing its
    column, its start kept; p. 4's cells whose spaces Ghostscript narrowed under a word
    gap ("[ Non-standard ]") are rewritten as their text parts their words; a table cell
    grown into the table's rule (a head cell on p. 12, a body cell on p. 14 begun in the
    string of the cell before it, a last cell set flush left) is refused with that reason."""
    page_man = groff_man_page(root)
    # ROW: the paragraph is START alone; a heading's title keeps its white after the
    # number, a row's words stay where they were.
    cases = ((manual, 7, "2.2. Selecting a section type", "section", "sectoin", "heading"),
             (manual, 7, "2.2.1. Specifying a section", "section", "sectoin", "heading"),
             (manual, 7, "2. The specifics of Sections", "specifics", "details", "heading"),
             (manual, 12, "3.5.1. ISO 8859-1 (latin1) manual pages", "manual", "manaul", "heading"),
             (manual, 12, "foobar would be searched", "the order", "teh order", None),
             (manual, 7, "(2) Install the pages", "unique", "uniquely named", None),
             (manual, 3, "\u2022 apropos", "apropos", "apropose", "row"),
             (manual, 3, "\u2022 catman", "catman", "catmen", "row"),
             (manual, 12, "Description", "Description", "Explanation", "row"),
             (manual, 14, "Extension", "Extension", "Suffixes", "row"),
             # Body cells drawn in one string with the next cell, across the rule between.
             (manual, 12, "bullet (middle dot)", "bullet", "pellet", "row"),
             (manual, 12, "acute accent", "acute", "grave", "row"),
             (manual, 12, "multiplication sign", "sign", "mark", "row"),
             (manual, 12, "264", "264", "265", "row"),
             (manual, 12, "327", "327", "328", "row"),
             (manual, 14, "gz", "gz", "gx", "row"),
             (manual, 14, "Z", "Z", "X", "row"),
             # A cell of two pieces, the second drawing the next cell too ("continuation h",
             # "yphen 255"): the first piece's space kept, a word of both written anew.
             (manual, 12, "255", "255", "256", "row"),
             (manual, 12, "continuation hyphen", "hyphen", "dash", "row"),
             # Body cells begun in the string of the cell before them: that cell's letters
             # stay where they were.
             (manual, 14, "gzip \u2212dc", "\u2212dc", "\u2212cd", "row"),
             (manual, 14, "compress \u2212dc", "compress", "zcat", "row"),
             # Last cells set flush left, grown to the right short of their column's rule.
             (manual, 14, "gzip \u2212dc", "gzip", "gunzip", "row"),
             (manual, 14, "compress \u2212dc", "\u2212dc", "\u2212dcs", "row"),
             (manual, 11, "Switzerland", "Switzerland", "Switzerlands", "row"),
             (manual, 18, "WHATIS_CAT", "WHATIS_CAT", "WHATIS_CATS", "row"),
             (manual, 19, "index.bt", "index.bt", "index.bts", "row"),
             (manual, 4, "games", "games", "gamess", "row"),
             # Cells whose spaces Ghostscript narrowed closer than a word gap ("[ Non-standard ]").
             (manual, 4, "kernel routines [ Non-standard ]", "Non-standard", "nonstandard", "row"),
             (manual, 4, "public [ obsolete ]", "obsolete", "outdated", "row"),
             # A cell whose first letter Ghostscript draws in the string of the cell before
             # it, set across the white by that string's letter spacing ("nn" at 27.5 Tc): the
             # word changed is set in the spacing of the cell's other letters.
             (manual, 4, "new [ obsolete ]", "new", "news", "row"),
             (manual, 4, "new [ obsolete ]", "new", "old", "row"),
             (page_man, 4, "GNU coreutils online help", "translation", "spelling", None),
             (page_man, 4, "GNU coreutils online help", "bugs", "errors", None),
             (page_man, 4, "GNU coreutils online help", "online", "onlime", None))
    for pdf, page, start, old, new, row in cases:
        what = f"{os.path.basename(pdf)} p. {page} {start!r}"
        listed = json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)
        found = [p for p in listed if p["text"].startswith(start)]
        check(found and (not row or found[0]["text"] == start),
              f"{what} reads as a paragraph: {[p['text'][:80] for p in found]}")
        if not found:
            continue
        paragraph = found[0]
        out = os.path.join(root, "groff.pdf")
        text = paragraph["text"].replace(old, new, 1)
        if not rewritten_sound(ztedit, pdf, page, paragraph["paragraph"], text, out, what):
            continue
        box = viewed_box(pdf, page, paragraph["box"])
        before, after, lost = words_outside_lost(pdf, out, page, box)
        check(not lost, f"{what}: pdftotext no longer reads {lost[:5]} where they were")
        read = " ".join(run("pdftotext", "-f", str(page), "-l", str(page), out, "-").stdout.split())
        check(new in read, f"{what}: pdftotext reads no {new!r}")
        if row == "row":
            kept = set((w[0], round(w[1], 1), round(w[2], 1)) for w in after)
            leading = start[:start.index(old)].split()
            moved = [w[0] for w in before if box_holds(box, w) and w[0] in leading
                     and (w[0], round(w[1], 1), round(w[2], 1)) not in kept]
            check(not moved, f"{what}: pdftotext reads {moved} of the row elsewhere")
            changed = [w for w in after if box_holds(box, w) and w[0] == new]
            was = [w for w in before if box_holds(box, w) and w[0] == old]
            check(changed and was and abs(changed[0][1] - was[0][1]) < 0.05,
                  f"{what}: {new!r} starts at {changed[:1]}, {old!r} started at {was[:1]}")
        if row == "heading":
            heading = lambda words: sorted((w for w in words if box_holds(box, w)), key=lambda w: w[1])
            was, now = heading(before), heading(after)
            gaps = [r[1][1] - r[0][3] if len(r) > 1 else None for r in (was, now)]
            check(None not in gaps and abs(gaps[1] - gaps[0]) < 0.3,
                  f"{what}: the white after the heading's number {gaps[1]}, {gaps[0]} before (groff's two spaces)")
        if not start.startswith("(2)"):
            continue
        rows = sorted(set(round(w[2], 1) for w in before if box_holds(box, w)))

        def first_of(words, top):
            """The leftmost word of the item's row at TOP, past its label."""
            return min((w for w in words if box_holds(box, w) and abs(w[2] - top) < 1 and w[0] != "(2)"),
                       key=lambda w: w[1], default=None)
        edge, text_start, second = first_of(before, rows[1]), first_of(after, rows[0]), first_of(after, rows[1])
        check(edge and text_start and abs(text_start[1] - edge[1]) < 0.5,
              f"{what}: the item's text after its label starts at {text_start}, its rows at {edge}")
        check(edge and second and abs(second[1] - edge[1]) < 0.1,
              f"{what}: the item's second row starts at {second}, where it started at {edge}")

    # The last cell of p. 12's head row, centred in its column, grown by a letter keeps its
    # centre and a space clear of the rules either side (groff draws them at 365.225 and
    # 403.825); grown by two it would reach the rule on its right.
    cell = listed_paragraph(ztedit, manual, 12, "ASCII")
    out = os.path.join(root, "groff.pdf")
    what = "man-db-manual.pdf p. 12 'ASCII' grown"
    seen = cell and rewritten_words(ztedit, manual, 12, cell, cell["text"].replace("ASCII", "ASCII7"), out, what)
    if seen:
        box, before, after = seen
        was = [w for w in before if box_holds(box, w) and w[0] == "ASCII"]
        now = [w for w in after if w[0] == "ASCII7"]
        check(was and now and abs((now[0][1] + now[0][3]) / 2 - (was[0][1] + was[0][3]) / 2) < 0.05
              and now[0][1] > 365.225 + 2 and now[0][3] < 403.825 - 2,
              f"{what}: 'ASCII7' at {now[:1]}, 'ASCII' was at {was[:1]}, its column's rules at 365.225 and 403.825")
    r = run(ztedit, "rewrite", manual, "12", str(cell["paragraph"] if cell else 0),
            (cell["text"] if cell else "").replace("ASCII", "ASCII78"), out, "--check")
    check(r.returncode != 0 and "wider than the cell has room for" in r.stderr,
          f"a head cell grown into the table's rule is refused: {r.stdout}{r.stderr}")
    # So is p. 14's last body cell, begun in the string of the cell before it, grown past its rule.
    number, text = paragraph_text(ztedit, manual, 14, "compress \u2212dc")
    r = run(ztedit, "rewrite", manual, "14", str(number), text.replace("compress", "uncompress"),
            os.path.join(root, "groff.pdf"), "--check")
    check(r.returncode != 0 and "wider than the cell has room for" in r.stderr,
          f"a body cell begun in the string before it grown past its rule is refused: {r.stdout}{r.stderr}")
    # A last cell set flush left grows up to a space short of the rule closing its column
    # (groff's rules at the x given), its start kept; past that it is refused.
    for page, start, old, new, rule in ((14, "gzip \u2212dc", "gzip", "gunzip", 349.425),
                                        (11, "Switzerland", "Switzerland", "Switzerlands", 224.825),
                                        (19, "hash", "hash", "hashes", 212.625)):
        cell = listed_paragraph(ztedit, manual, page, start)
        what = f"man-db-manual.pdf p. {page} {start!r} grown"
        seen = cell and rewritten_words(ztedit, manual, page, cell, cell["text"].replace(old, new, 1), out, what)
        if seen:
            box, before, after = seen
            inside = lambda words: [w for w in words if box_holds((box[0], box[1], rule, box[3]), w)]
            was, now = inside(before), inside(after)
            check(was and now and abs(min(w[1] for w in now) - min(w[1] for w in was)) < 0.05
                  and max(w[3] for w in now) < rule - 2,
                  f"{what}: the cell reads {now}, it read {was}, its column's rule at {rule}")
    number, text = paragraph_text(ztedit, manual, 14, "gzip \u2212dc")
    r = run(ztedit, "rewrite", manual, "14", str(number), text.replace("\u2212dc", "\u2212dc \u2212\u2212stdout"),
            os.path.join(root, "groff.pdf"), "--check")
    check(r.returncode != 0 and "wider than the cell has room for" in r.stderr,
          f"a last cell set flush left grown past its column's rule is refused: {r.stdout}{r.stderr}")

# Entries of man-db's contents (p. 25), groff's leader dots run together without spaces:
# the entry's start, the word changed in its title and the new one.
GROFF_CONTENTS_REWRITES = (
    ("1. Introduction", "Introduction", "Preface"),             # dots and page number in one show
    ("1.1.1 The concept", "concept", "idea"),                   # the page number a show of its own
    ("1.2 The manual page system", "system", "set of sections"),
    ("3.5.1 ISO 8859-1", "manual", "man"),
    ("2.2 Selecting a section type", "type", "kind"),          # "a" parted from "section" by letter spacing
)


def groff_contents_checks(ztedit, manual, root):
    """man-db's contents (p. 25), set by groff: each entry of GROFF_CONTENTS_REWRITES reads
    as one paragraph ending in its dots and page number; its title rewritten passes --check
    and qpdf --check, and pdftotext -bbox reads the number, the title's first word and the
    page number where they were (0.05 pt), the dots ending where they ended and starting a
    space to a space and a dot past the new title, every other word of the page where it
    was. The entry rewritten with a colour is refused (set again as running text, its page
    number would move) and no file is written."""
    page = 25
    before = page_words(manual, page)
    for start, old, new in GROFF_CONTENTS_REWRITES:
        what = f"man-db's contents {start!r} with {old!r} as {new!r}"
        listed = json.loads(run(ztedit, "paragraphs", manual, str(page), "--json").stdout)
        found = [p for p in listed if p["text"].startswith(start + " ")]
        words = found[0]["text"].split() if found else []
        check(len(found) == 1 and len(words) > 3 and set(words[-2]) == {"."} and words[-1].isdigit(),
              f"{what}: the entry reads as one paragraph with its dots and page number: {words}")
        if len(found) != 1:
            continue
        entry = found[0]
        text = entry["text"].replace(old, new, 1)
        out = os.path.join(root, "groff_contents.pdf")
        if not rewritten_sound(ztedit, manual, page, entry["paragraph"], text, out, what):
            continue
        after = page_words(out, page)
        top = next(w for w in before if w[0] == start.split()[0])[2]
        row = lambda words: sorted((w for w in words if abs(w[2] - top) < 0.5), key=lambda w: w[1])
        old_row, new_row = row(before), row(after)
        wanted = text.split()[:-2]
        check([w[0] for w in new_row[:-2]] == wanted and len(new_row) == len(wanted) + 2,
              f"{what} reads {[w[0] for w in new_row]}")
        if len(new_row) != len(wanted) + 2:
            continue
        for at in (0, 1, -1):
            check(abs(new_row[at][1] - old_row[at][1]) < 0.05,
                  f"{what}: {new_row[at][0]} at {new_row[at][1]:.2f}, {old_row[at][1]:.2f} before")
        dots, old_dots, title_end = new_row[-2], old_row[-2], new_row[-3][3]
        pitch = (old_dots[3] - old_dots[1]) / len(old_dots[0])
        check(set(dots[0]) == {"."} and abs(dots[3] - old_dots[3]) < 0.05 and
              title_end + 2.4 < dots[1] < title_end + 2.5 + pitch + 0.1,
              f"{what}: its dots from {dots[1]:.2f} to {dots[3]:.2f} (to {old_dots[3]:.2f} before), the title ending "
              f"at {title_end:.2f}")
        lost = [w[0] for w in before if abs(w[2] - top) >= 0.5 and not any(same_word(w, v) for v in after)]
        check(not lost, f"{what}: pdftotext no longer reads {lost[:5]} where they were")
        if start == "1. Introduction":
            styled = os.path.join(root, "groff_contents_styled.pdf")
            done = run(ztedit, "rewrite", manual, str(page), str(entry["paragraph"]), text, styled, "--colour", "0,0,0",
                       "--check")
            check(done.returncode != 0 and CONTENTS_STYLE_REFUSED in done.stderr and not os.path.exists(styled),
                  f"{what} with a colour is refused, no file written: {done.stdout} {done.stderr}")


# Contents entries moved as the window's field moves them: the file (the man-db manual
# made by Ghostscript where None), the page, the entry's start and the move in user space.
MOVED_CONTENTS_ENTRIES = (
    (ROTATING, 1, "2.1 Package options", 14, 0),              # leaders and page number in its row
    (ROTATING, 1, "7 History", 0, -6),                        # bold, its page number read apart
    (TEXDOC + "latex/lineno/lineno.pdf", 1, "1.3 Availability", -8, 0),
    (None, 25, "1.1.1 The concept", -10, 0),                  # groff's dots run together
    (None, 25, "1.5 Arguments to configure", 0, -4),
)


def moved_contents_checks(ztedit, manual, root):
    """Each entry of MOVED_CONTENTS_ENTRIES moved (`rewrite - --move`) passes --check and
    qpdf --check, and pdftotext -bbox reads every word of the entry moved by just as much
    (0.05 pt), its number, title, dots and page number as they stood to each other, and
    every other word of the page where it was: set again as running text, its dots closed
    up to the title and its page number came after them."""
    for name, page, start, dx, dy in MOVED_CONTENTS_ENTRIES:
        pdf = name or manual
        what = f"{os.path.basename(pdf)} p. {page} {start!r} moved by {dx}, {dy}"
        entry = listed_paragraph(ztedit, pdf, page, start)
        if entry is None:
            continue
        out = os.path.join(root, "moved_entry.pdf")
        if not rewritten_sound(ztedit, pdf, page, entry["paragraph"], "-", out, what, "--move", f"{dx},{dy}"):
            continue
        info = run("pdfinfo", "-f", str(page), "-l", str(page), pdf).stdout
        height = float(re.search(r"Page\s+\d+ size:\s+[\d.]+ x ([\d.]+)", info).group(1))
        before, after = page_words(pdf, page), page_words(out, page)
        row = words_in_box(before, entry["box"], height)
        check(len(row) > 1, f"{what}: pdftotext reads the entry's words {row}")
        wanted = [(w[0], w[1] + dx, w[2] - dy, w[3] + dx, w[4] - dy) if w in row else w for w in before]
        lost = [f"{w[0]}@{w[1]:.2f},{w[2]:.2f}" for w in wanted
                if not any(w[0] == v[0] and all(abs(w[i] - v[i]) < 0.05 for i in range(1, 5)) for v in after)]
        check(not lost and len(after) == len(before),
              f"{what}: pdftotext no longer reads {lost[:6]} where they were, or moved with the entry")


def groff_pdf(root, name, text):
    """The groff source TEXT set by groff -Tps and made a PDF by Ghostscript."""
    source = os.path.join(root, name + ".tr")
    with open(source, "w") as f:
        f.write(text)
    ps, pdf = os.path.join(root, name + ".ps"), os.path.join(root, name + ".pdf")
    with open(ps, "wb") as f:
        subprocess.run(["groff", "-Tps", source], stdout=f, check=True)
    subprocess.run(["ps2pdf", ps, pdf], check=True)
    return pdf


def groff_leaders(root, name, entry):
    """A contents page set by groff -Tps and made a PDF by Ghostscript, its leaders run on
    from the titles without a space ("2.1 Options........ 5"), its second entry `entry`."""
    return groff_pdf(root, name, ".ll 6i\n.nf\n.ta 5iR\n.lc .\n.ft B\nContents\n.ft R\n.sp\n1. Introduction\x01 1\n" +
                     entry + "\n2.1 Options\x01 5\n2.2 Environment\x01 7\n3. Files\x01 12\n")


def moved_lead_checks(ztedit, root):
    """Rows of a paragraph ahead of its changed word that an edit moved pass the check
    with a note naming the first word moved: groff's three rows, a word of the second
    changed, checked --against the page with the first row set 3 pt further right, where
    the page with only the word changed passes with no note."""
    rows = ".ll 6i\n.nf\n{}The first row of words\nthe second row with {} word\nand the third row\n"
    original = groff_pdf(root, "lead", rows.format("", "a"))
    entry = listed_paragraph(ztedit, original, 1, "The first")
    if entry is None:
        return
    text = entry["text"].replace("with a", "with the", 1)
    for name, shift, note in (("lead_kept", "", None), ("lead_moved", "\\h'3p'", 'pdftotext reads "The" at')):
        made = groff_pdf(root, name, rows.format(shift, "the"))
        r = run(ztedit, "check", made, "1", text, "--against", original, str(entry["paragraph"]))
        noted = "check: note:" in r.stdout
        check(r.returncode == 0 and "check: ok" in r.stdout and noted == (note is not None) and
              (note is None or note in r.stdout), f"check --against groff's rows of {name}: {r.stdout}{r.stderr}")


def glued_leaders_checks(ztedit, root):
    """groff's leaders run on from a title with no space between: "2. Usage of the
    program......" read as one word by pdftotext. The entry rewritten ("Usage" → "Use")
    passes --check (which failed it, not knowing the run for leaders, as the dots it
    draws are fewer) and qpdf --check; pdftotext reads its number and page number where
    they were, the dots ending where they ended and parted from "program" by a space.
    `check --against` the original passes the page groff sets with that title and fails
    the one where groff set the page number 14.4 pt left (which it passed, judging no cell
    of such a row)."""
    original = groff_leaders(root, "leaders", "2. Usage of the program\x01 4")
    entry = listed_paragraph(ztedit, original, 1, "2. Usage")
    if entry is None:
        return
    text = entry["text"].replace("Usage", "Use", 1)
    out = os.path.join(root, "leaders_rewritten.pdf")
    if rewritten_sound(ztedit, original, 1, entry["paragraph"], text, out, "groff's glued leaders"):
        top = next(w for w in page_words(original, 1) if w[0] == "Usage")[2]
        row = lambda pdf: sorted((w for w in page_words(pdf, 1) if abs(w[2] - top) < 0.5), key=lambda w: w[1])
        old_row, new_row = row(original), row(out)
        check([w[0] for w in new_row[:5]] == ["2.", "Use", "of", "the", "program"] and len(new_row) == 7 and
              set(new_row[5][0]) == {"."} and abs(new_row[0][1] - old_row[0][1]) < 0.05 and
              abs(new_row[-1][1] - old_row[-1][1]) < 0.05 and abs(new_row[5][3] - old_row[-2][3]) < 0.05 and
              2.4 < new_row[5][1] - new_row[4][3] < 2.5 + 2.5 + 0.1,
              f"groff's glued leaders rewritten: pdftotext reads {new_row}, before {old_row}")
    for name, line, verdict in (("leaders_groff", "2. Use of the program\x01 4", "check: ok"),
                                ("leaders_moved", ".ta 4.8iR\n2. Use of the program\x01 4\n.ta 5iR",
                                 "pdftotext no longer reads \"4\"")):
        made = groff_leaders(root, name, line)
        again = listed_paragraph(ztedit, made, 1, "2. Use")
        if again is None:
            continue
        r = run(ztedit, "check", made, "1", again["text"], "--against", original, str(entry["paragraph"]))
        check(verdict in r.stdout + r.stderr and (r.returncode == 0) == (verdict == "check: ok"),
              f"check --against groff's glued leaders of {name}: {r.stdout}{r.stderr}")


def spaced_leaders_checks(ztedit, root):
    """mom-pdf p. 2's first contents entry, "1. Introduction", its leader dots spaced apart
    on a grid of their own: the title shortened ("Preface") leaves room the writer fills
    with more dots than the text holds (68 where it holds 65). The rewrite passes --check
    (which refused it, counting the dots) and qpdf --check; pdftotext reads the number and
    the new title where the old one began, a dot where each dot stood before (0.05 pt)
    and more of them in the room left, the page number where it was. `check` still fails
    that page for the entry with a word of its title changed, or without its leader."""
    pdf = mom_pdf(root)
    entry = listed_paragraph(ztedit, pdf, 2, "1. Introduction")
    if entry is None:
        return
    text = entry["text"].replace("Introduction", "Preface", 1)
    out = os.path.join(root, "mom_leaders.pdf")
    if not rewritten_sound(ztedit, pdf, 2, entry["paragraph"], text, out, "mom-pdf's leader dots"):
        return
    top = next(w for w in page_words(pdf, 2) if w[0] == "Introduction")[2]
    row = lambda words: sorted((w for w in words if abs(w[2] - top) < 0.5), key=lambda w: w[1])
    old_row, new_row = row(page_words(pdf, 2)), row(page_words(out, 2))
    # The last dot and the page number read as one word (".1") or two.
    dots = lambda words: [w[1] for w in words if w[0].startswith(".")]
    check([w[0] for w in new_row[:2]] == ["1.", "Preface"] and
          all(abs(a[1] - b[1]) < 0.05 for a, b in zip(new_row[:2], old_row[:2])) and
          new_row[-1][0].endswith("1") and abs(new_row[-1][3] - old_row[-1][3]) < 0.05 and
          all(any(abs(x - y) < 0.05 for y in dots(new_row)) for x in dots(old_row)) and
          len(dots(new_row)) > len(dots(old_row)),
          f"mom-pdf's leader dots rewritten: pdftotext reads {[(w[0], round(w[1], 2)) for w in new_row]}, "
          f"before {[(w[0], round(w[1], 2)) for w in old_row]}")
    for wrong in (text.replace("Preface", "Prefix"), "1. Preface 1"):
        r = run(ztedit, "check", out, "2", wrong)
        check(r.returncode != 0 and "pdftotext does not read the text" in r.stderr,
              f"check of mom-pdf's rewritten entry as {wrong[:20]!r}: {r.stdout}{r.stderr}")


# A one-row numbered heading rewritten with one word changed: (file, page, its text, the
# word, the new word, its column's right edge, the refusal or None).
HEADING_ROW_REWRITES = (
    ("man-db", 15, "5.1. GROFF", "GROFF", "GROFF-BASED", 504.01, None),
    ("man-db", 15, "5.1. GROFF", "GROFF", "GROFFS", 504.01, None),
    (TEXDOC + "latex/tools/multicol.pdf", 3, "2.1 Balancing columns", "columns", "columns!", 376.86, None),
    (TEXDOC + "latex/tools/multicol.pdf", 3, "2.1 Balancing columns", "Balancing", "Rebalancing", 376.86,
     "the heading would run past the right edge of its column at 376.9"),
    ("man-db", 15, "5.1. GROFF", "GROFF",
     "GROFF-TROFF-NROFF-EQN-TBL-PIC-REFER-GRAP-SOELIM-GRODVI-GROTTY-GROPS-GROLJ4-GROHTML", 504.01,
     "the heading would run past the right edge of its column at 504.0"),
)


def rewritten_one_row(ztedit, root, pdf, page, change, refusal, name, what):
    """The paragraph of the page that reads START, one row, rewritten with --check with
    OLD replaced by NEW (CHANGE: start, old, new) into NAME: its new text and
    rewritten_words' box and words before and after. None where it does not read as one
    row, where the rewrite fails, or where it is to be refused (REFUSAL): then it must be,
    with that reason, no file written."""
    start, old, new = change
    listed = json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)
    found = [p for p in listed if p["text"] == start]
    check(found and len(found[0]["rows"]) == 1, f"{what}: it reads as one row: {found}")
    if not found:
        return None
    text = start.replace(old, new, 1)
    out = os.path.join(root, name)
    if os.path.exists(out):
        os.remove(out)
    if refusal:
        r = run(ztedit, "rewrite", pdf, str(page), str(found[0]["paragraph"]), text, out, "--check")
        check(r.returncode != 0 and refusal in r.stderr and not os.path.exists(out),
              f"{what} is refused with the reason, no file written: {r.stdout}{r.stderr}")
        return None
    words = rewritten_words(ztedit, pdf, page, found[0], text, out, what)
    return (text, words) if words else None


def heading_row_checks(ztedit, manual, root):
    """A numbered heading of one row made longer runs on along its row as far as its
    column's right edge (HEADING_ROW_REWRITES): man-db's "5.1. GROFF" (its title a 9-point
    piece of its own beside the 10-point number) and multicol's "2.1 Balancing columns" in
    the middle of three columns, with a "!" its subset lacks. Each passes --check and qpdf
    --check, pdftotext reads every word outside it where it was, the heading's words on its
    row, its number and title's first word where they were (the white after the number
    kept), the title at its old top (its piece's own size) and its end inside the column.
    A title that would run past the column's edge is refused with that reason, no file
    written."""
    for pdf, page, start, old, new, edge, refusal in HEADING_ROW_REWRITES:
        pdf = manual if pdf == "man-db" else pdf
        what = f"{os.path.basename(pdf)} p. {page} {start!r} with {new!r}"
        done = rewritten_one_row(ztedit, root, pdf, page, (start, old, new), refusal, "heading_row.pdf", what)
        if not done:
            continue
        text, (box, before, after) = done

        def row(page_words):
            return sorted((w for w in page_words if abs(w[2] - box[1]) < 2 and box[0] - 0.5 <= w[1] < edge),
                          key=lambda w: w[1])
        was, now = row(before), row(after)
        check([w[0] for w in now] == text.split(), f"{what}: pdftotext reads the row {[w[0] for w in now]}")
        if len(now) < 2 or len(was) < 2:
            continue
        check(abs(now[0][1] - was[0][1]) < 0.05 and abs(now[1][1] - was[1][1]) < 0.05,
              f"{what}: the number at {now[0][1]}, the title at {now[1][1]}; they were at {was[0][1]}, {was[1][1]}")
        check(abs(now[-1][2] - was[-1][2]) < 0.05, f"{what}: the title's top {now[-1][2]}, {was[-1][2]} before")
        check(now[-1][3] <= edge, f"{what}: the title ends at {now[-1][3]}, past the column's edge {edge}")


# Running heads set flush right made longer: memman's chapter head on a verso page (its
# page number far left on the line) and its section head alone on its line, dvipdfmx's
# manual's chapter head. Each grows leftwards, its right end kept; a head that would run
# into the page number on its line is refused with that reason. (pdf, page, start, old,
# new, left: where other text on the head's line ends, refusal)
FLUSH_RIGHT_HEAD_REWRITES = (
    (TEXDOC + "latex/memoir/memman.pdf", 42, "CHAPTER 1. STARTING OFF", "OFF", "OFF AGAIN", 132, None),
    (TEXDOC + "latex/memoir/memman.pdf", 101, "4.1. Styling the titling", "titling", "titles here", 0, None),
    (TEXDOC + "latex/memoir/memman.pdf", 101, "4.1. Styling the titling", "titling", "titlinx", 0, None),
    (TEXDOC + "dvipdfmx/dvipdfmx.pdf", 12, "CHAPTER 2. AUXILIARY FILES", "FILES", "FILES AND FILES", 0, None),
    (TEXDOC + "latex/memoir/memman.pdf", 42, "CHAPTER 1. STARTING OFF", "OFF",
     "OFF STARTING OFF STARTING OFF STARTING OFF STARTING OFF", 132,
     "the row set flush right would run into \u201c4\u201d"),
    (TEXDOC + "latex/memoir/memman.pdf", 101, "4.1. Styling the titling", "4.1. Styling the titling",
     "4.1. Styling the titling" + " and styling the titling" * 8, 0,
     "the row set flush right would run past the left edge of its text at 89.9"),
)


def flush_right_head_checks(ztedit, root):
    """A running head set flush right made longer grows leftwards
    (FLUSH_RIGHT_HEAD_REWRITES): it passes --check and qpdf --check, pdftotext reads every
    word outside it where it was, the head's new words on its row at its old top, its
    last word ending where the old one did (within 0.1 pt), its first starting further
    left when it grew, and a section number opening it as far from its title as it was.
    A head that would run into other text on its line, or past the left edge of its text,
    is refused with that reason, no file written."""
    for pdf, page, start, old, new, left, refusal in FLUSH_RIGHT_HEAD_REWRITES:
        what = f"{os.path.basename(pdf)} p. {page} {start!r} with {new!r}"
        done = rewritten_one_row(ztedit, root, pdf, page, (start, old, new), refusal, "flush_right_head.pdf", what)
        if not done:
            continue
        text, (box, before, after) = done

        def row(page_words):
            return sorted((w for w in page_words if abs(w[2] - box[1]) < 2 and w[1] >= left), key=lambda w: w[1])
        was, now = row(before), row(after)
        check([w[0] for w in now] == text.split(), f"{what}: pdftotext reads the row {[w[0] for w in now]}")
        if not now or not was:
            continue
        check(abs(now[-1][3] - was[-1][3]) < 0.1, f"{what}: the head ends at {now[-1][3]}, {was[-1][3]} before")
        check(abs(now[0][2] - was[0][2]) < 0.05, f"{what}: the head's top {now[0][2]}, {was[0][2]} before")
        if len(text) > len(start):
            check(now[0][1] < was[0][1], f"{what}: the head starts at {now[0][1]}, not left of {was[0][1]}")
        if re.fullmatch(r"\d+(\.\d+)*\.?", start.split()[0]) and len(now) > 1 and len(was) > 1:
            check(abs((now[1][1] - now[0][3]) - (was[1][1] - was[0][3])) < 0.05,
                  f"{what}: the white after the number {now[1][1] - now[0][3]}, {was[1][1] - was[0][3]} before")


def synopsis_checks(ztedit, root):
    """Ragged rows of groff's own PDF output: the three SYNOPSIS rows of grep's manual page
    (p. 1), with ". . ." dots a thin space apart and an italic correction after "OPTION",
    and an option's item on p. 3 of ls's. A rewrite of a word there either fails --check
    or keeps every word pdftotext read ahead of the change where it read it: the row set
    again once moved grep's dots 2.5 pt and read "[OPTION." as one word, and ls's "end"
    (the item's text, at the edge its rows start at) half a point right, and the check
    said ok. grep's last row, set again alone, keeps every gap the page set there (the
    dots' thin spaces, the italic correction closing "OPTION", the space after "grep"),
    so its rewrite passes."""
    grep = os.path.join(root, "grep.pdf")
    with gzip.open("/usr/share/man/man1/grep.1.gz") as source, open(grep, "wb") as f:
        subprocess.run(["groff", "-man", "-Tpdf"], input=source.read(), stdout=f, check=True)
    ls = groff_man_page(root)
    # The paragraph starting START, its text from the change's first word on made NEW.
    cases = ((grep, 1, "grep [OPTION. . .] PATTERNS", "PATTERN_FILE . . .", "PATTERN_FILES . . ."),
             (ls, 3, "print any security context of each file --zero", "each output", "eoch output"))
    for pdf, page, start, old, new in cases:
        what = f"{os.path.basename(pdf)} p. {page} {old!r} made {new!r}"
        listed = json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)
        found = [p for p in listed if p["text"].startswith(start)]
        check(found and len(found[0]["rows"]) == 3, f"{what}: the paragraph reads in three rows: {found[:1]}")
        if not found:
            continue
        paragraph, out = found[0], os.path.join(root, "synopsis.pdf")
        text = paragraph["text"]
        r = run(ztedit, "rewrite", pdf, str(page), str(paragraph["paragraph"]), text.replace(old, new, 1), out,
                "--check")
        if pdf == grep:
            check(r.returncode == 0 and "check: ok" in r.stdout, f"{what} passes --check: {r.stdout}{r.stderr}")
        if r.returncode != 0 or "check: ok" not in r.stdout:
            continue
        sound = run("qpdf", "--check", out)
        check(sound.returncode == 0, f"qpdf --check of {what}: {sound.stdout[-300:]}")
        box = viewed_box(pdf, page, paragraph["box"])
        before = sorted((w for w in page_words(pdf, page) if box_holds(box, w)), key=lambda w: (round(w[2]), w[1]))
        # The words pdftotext read ahead of the change: as many letters as the text's.
        ahead, letters = [], len("".join(text[:text.index(old)].split()))
        for w in before:
            letters -= len(w[0])
            if letters < 0:
                break
            ahead.append(w)
        kept = set((w[0], round(w[1], 1), round(w[2], 1)) for w in page_words(out, page))
        moved = [(w[0], w[1]) for w in ahead if (w[0], round(w[1], 1), round(w[2], 1)) not in kept]
        check(ahead and not moved,
              f"{what} passes --check, yet pdftotext reads {moved[:5]} of the words ahead of the change elsewhere")


def rewrite_table_checks(ztedit, ztocr, root):
    scan = scan_turned_270(root, "scan", BTXDOC, "1", ztocr)
    scan_reading_checks(ztedit, scan)
    slanted = slanted_page(root)
    slanted_reading_checks(ztedit, slanted)
    manual = ghostscript_manual(root)
    spread_label_checks(ztedit, manual, root)
    ghostscript_manual_rewrite_checks(ztedit, manual, root)
    groff_break_checks(ztedit, manual, root)
    groff_contents_checks(ztedit, manual, root)
    moved_contents_checks(ztedit, manual, root)
    glued_leaders_checks(ztedit, root)
    spaced_leaders_checks(ztedit, root)
    moved_lead_checks(ztedit, root)
    heading_row_checks(ztedit, manual, root)
    flush_right_head_checks(ztedit, root)
    synopsis_checks(ztedit, root)
    made = {scan: 2, slanted: 3, manual: 2}
    added_rows = (inserted_after_symbol_rows() + ligature_rows() + title_rows() + spanning_note_rows()
                  + default_width_rows() + angle_bracket_rows() + computer_modern_borrowed_rows()
                  + shrunk_space_rows() + key_and_table_head_rows())
    # The row spread by letter spacing reads whole, its words parted where pdftotext parts them.
    made_rows = ((scan, 1, "document"), (slanted, 1, "Slanted words"),
                 (manual, 3, "written by John W. Eaton <jwe@che.utexas.edu>", ("originally started", "first started")))
    for name, page, words, *given in REWRITTEN + added_rows + made_rows:
        pdf = name if name in made else TEXDOC + name
        change, faces = (given + [None, []])[:2]
        listed = json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)
        # The scan's and the slanted label's paragraphs are of several rows, the scan's words
        # each a run of their own; lscape's turned paragraphs are of several rows too, read
        # along their baseline.
        rows = made.get(name, 2 if "lscape" in name else 1)
        found = [p for p in listed if words in p["text"] and len(p["rows"]) >= rows and p["editable"]
                 and (change or turned_word(p["text"]))]
        check(found, f"{name} p. {page} has a paragraph of {rows} rows or more holding {words!r}")
        if not found:
            continue
        paragraph = found[0]
        old, new = change if change else turned_word(paragraph["text"])
        print(f"{name} p. {page}: {old} -> {new} in {paragraph['text'][:60]!r}")
        text = paragraph["text"].replace(old, new, 1)
        out = os.path.join(root, "table.pdf")
        rewritten = rewritten_words(ztedit, pdf, page, paragraph, text, out, f"{name} p. {page}")
        if not rewritten:
            continue
        box, before, after = rewritten
        # pdftotext reads slanted lines a few letters at a time; mutool reads them whole.
        if name == slanted:
            slanted_row_checks(out, page, paragraph, text)
        else:
            baseline_row_checks(pdf, page, paragraph, box, before, after)
        reader = ("mutool", "draw", "-q", "-F", "txt", "-o", "-", out, str(page)) if name == slanted else \
            ("pdftotext", "-f", str(page), "-l", str(page), out, "-")
        read = " ".join(run(*reader).stdout.split())
        was_read = run(*reader[:-2], pdf, str(page)).stdout if name == slanted else \
            run("pdftotext", "-f", str(page), "-l", str(page), pdf, "-").stdout
        readable = "".join(c for c in text if c.isspace() or c in was_read)
        # Rows before the changed one stay as they were, and read as pdftotext read them there.
        opening = " ".join(readable.split()[:3])
        check((opening in read or opening not in " ".join(was_read.split())) and new in read,
              f"{name} p. {page}: the new words in {read[:300]!r}")
        if not faces:
            check(page_fonts(out, page) == page_fonts(pdf, page), f"{name} p. {page}: the rewrite draws in {page_fonts(out, page)}")
            continue
        borrowed = borrowed_faces(pdf, out, page)
        check([b[0].split("+")[-1] for b in borrowed] == faces and all(b[1:] == ["yes", "yes"] for b in borrowed),
              f"{name} p. {page}: the letters its fonts lack are drawn in {borrowed} (pdffonts: name, embedded, subset)")
        letters = [c for c in set(new) - set(" ") if not any(c in w[0] for w in page_words(pdf, page))]
        # Counted at 288 dpi, where a small letter's count does not hang on where its
        # edges fall on the pixel grid (at 144 dpi btxdoc's ř draws 18 or 23 pixels as it
        # stands a quarter point apart); four times the pixels of 20 at 144 dpi.
        for letter, face, box in mutool_boxes(out, page, letters):
            check(borrowed and face == borrowed[0][0].split("+")[-1] and dark_pixels(out, page, box, root, 288) > 80,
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
            c = html.unescape(c)  # mutool writes letters past ASCII as character references
            if c in letters:
                xs = [float(v) for v in quad.split()[0::2]]
                found.append((c, face.split("+")[-1], (min(xs), float(y) - 0.6 * float(size), max(xs), float(y))))
    check(set(c for c, _, _ in found) == set(letters), f"mutool reads {[c for c, _, _ in found]} of {letters}")
    return found


def dark_pixels(pdf, page, box, root, dpi=144):
    """The pixels darker than mid-grey that pdftoppm draws in a box of the page (x0, y0,
    x1, y1 in points from the top left) at 144 dpi (or `dpi`)."""
    x0, y0, x1, y1 = (int(round(v * dpi / 72)) for v in box)
    subprocess.run(["pdftoppm", "-gray", "-r", str(dpi), "-f", str(page), "-l", str(page), "-singlefile", "-x", str(x0),
                    "-y", str(y0), "-W", str(max(1, x1 - x0)), "-H", str(max(1, y1 - y0)), pdf,
                    os.path.join(root, "dark")], check=True)
    with open(os.path.join(root, "dark.pgm"), "rb") as f:
        for _ in range(3):
            f.readline()
        return sum(1 for value in f.read() if value < 128)


def indent_checks(ztedit, root):
    """btxdoc p. 1's paragraph "This documentation also serves ...", whose rows are all
    full, and the one after it, indented: they read as two paragraphs; the first with a word
    made a letter longer is set again justified at its left edge in its six rows, and
    pdftotext reads the second's first row as before, a line of its own."""
    paragraph_text(ztedit, BTXDOC, 1, "BibTEX version 0.99b should be used")
    number, text = paragraph_text(ztedit, BTXDOC, 1, "This documentation also serves")
    out = os.path.join(root, "indent.pdf")
    r = run(ztedit, "rewrite", BTXDOC, "1", str(number), text.replace("you produce the", "you produce that"), out,
            "--check")
    check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite --check over the indent: {r.stdout}{r.stderr}")
    read = run("pdftotext", "-f", "1", "-l", "1", out, "-").stdout
    check("BibTEX/LATEX run.\nBibTEX version 0.99b should be used with LATEX version 2.09, for which\n" in read,
          f"pdftotext of the rows after it: {read[:1500]!r}")
    lines = []  # pdftotext's words by row: their middles within 4 points of the row's first
    for w in sorted(page_words(out, 1), key=lambda w: w[2] + w[4]):
        if lines and abs((w[2] + w[4]) - (lines[-1][0][2] + lines[-1][0][4])) < 8:
            lines[-1].append(w)
        else:
            lines.append([w])
    lines = [sorted(line, key=lambda w: w[1]) for line in lines]
    first = [i for i, line in enumerate(lines) if line[0][0] == "This" and line[1][0] == "documentation"]
    check(first, "pdftotext reads the paragraph's first row")
    own = lines[first[0]:first[0] + 6] if first else []
    edges = [(round(line[0][1], 1), round(line[-1][3], 1)) for line in own]
    check(len(own) == 6 and all(abs(x0 - 134.8) < 0.5 for x0, _ in edges[1:]) and
          all(abs(x1 - 478.5) < 1 for _, x1 in edges[:-1]) and own[-1][-1][0] == "run.",
          f"the rows' left and right edges: {edges}")


def copyright_checks(ztedit, root):
    """btxdoc p. 7's paragraph that starts with the large circle of a copyright sign (its c
    is in the paragraph before), which pdftotext reads nowhere on the page: a rewrite of it
    passes --check, and `check --against` the original passes the rewritten page and fails
    the original one, where the new word is not."""
    number, text = paragraph_text(ztedit, BTXDOC, 7, "\u20dd 1986, by Addison-Wesley.")
    text = text.replace("is the same", "is that same")
    out = os.path.join(root, "copyright.pdf")
    r = run(ztedit, "rewrite", BTXDOC, "7", str(number), text, out, "--check")
    check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite --check after the circle: {r.stdout}{r.stderr}")
    read = " ".join(run("pdftotext", "-f", "7", "-l", "7", out, "-").stdout.split())
    check("c 1986, by Addison-Wesley. The basic scheme is that same" in read, f"pdftotext of it: {read[:300]!r}")
    for pdf, passes in ((out, True), (BTXDOC, False)):
        r = run(ztedit, "check", pdf, "7", text, "--against", BTXDOC)
        check((r.returncode == 0) == passes and (passes or "pdftotext does not read the text" in r.stderr),
              f"check of {pdf} against the original: {r.stdout}{r.stderr}")
    r = run(ztedit, "check", out, "7", text)
    check(r.returncode != 0 and "pdftotext does not read the text" in r.stderr,
          f"check of the circle without the original: {r.stdout}{r.stderr}")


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


def rewritten_sound(ztedit, pdf, page, paragraph, text, out, what, *style):
    """Rewrites a paragraph with --check into out, in the style given; whether the check
    passed, qpdf --check judged too."""
    r = run(ztedit, "rewrite", pdf, str(page), str(paragraph), text, out, *style, "--check")
    check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite of {what}: {r.stdout}{r.stderr}")
    if r.returncode != 0:
        return False
    sound = run("qpdf", "--check", out)
    check(sound.returncode == 0, f"qpdf --check of the rewrite of {what}: {sound.stdout[-300:]}")
    return True


def rewritten_words(ztedit, pdf, page, paragraph, text, out, what):
    """Rewrites a paragraph of `ztedit paragraphs --json` with --check into out
    (rewritten_sound) and checks that pdftotext reads every word outside the paragraph
    where it read it before; the paragraph's box as pdftotext places it and pdftotext's
    words of the page before and after, or None when the rewrite failed."""
    if not rewritten_sound(ztedit, pdf, page, paragraph["paragraph"], text, out, what):
        return None
    box = viewed_box(pdf, page, paragraph["box"])
    before, after, lost = words_outside_lost(pdf, out, page, box)
    check(not lost, f"{what}: pdftotext no longer reads {lost[:5]} outside the paragraph where they were")
    return box, before, after


HVFLOAT = TEXDOC + "latex/hvfloat/hvfloat.pdf"
# hvfloat p. 12's "Figure 6" caption, set beside its picture wider than the room it has:
# its rows run past the page's right edge, "which is too big" and "width." off the page,
# where no reader finds them, before or after. A change the page shows passes --check
# (the text kept as it is, too); one that pushes a word pdftotext read off the page
# ("bog" wraps, and "maximal" ends as "max" at the edge) or sets a new word off it, where
# nothing can read it, fails.
EDGE_REWRITES = ((None, None, None), ("macro", "macra", None), ("corrected", "mended", None),
                 ("Caption", "Legend", None), ("big", "bog", "pdftotext does not read"),
                 ("width.", "widths.", "pdftotext does not read"))


def page_edge_checks(ztedit, root):
    """A paragraph whose rows run past the page's edge is judged by what pdftotext reads
    of it on the page: words it did not read before are not missed after."""
    caption = listed_paragraph(ztedit, HVFLOAT, 12, "Figure 6:")
    if not caption:
        return
    def rows(words):
        return [w[0] for w in words if 150 < w[2] < 166]

    read = rows(page_words(HVFLOAT, 12))
    check(caption["text"].endswith("to the maximal width.") and "w" in read and read[-1] == "maximal" and
          not {"which", "big", "width."} & set(read),
          f"hvfloat p. 12: pdftotext reads the caption's rows up to the page's edge: {rows(page_words(HVFLOAT, 12))}")
    for old, new, refusal in EDGE_REWRITES:
        text = caption["text"] if old is None else caption["text"].replace(old, new, 1)
        out = os.path.join(root, "past_the_edge.pdf")
        what = f"hvfloat p. 12's caption past the page's edge, {old!r} -> {new!r}"
        if refusal:
            r = run(ztedit, "rewrite", HVFLOAT, "12", str(caption["paragraph"]), text, out, "--check")
            check(r.returncode != 0 and refusal in r.stderr, f"{what}: {r.returncode} {r.stdout}{r.stderr}")
            continue
        done = rewritten_words(ztedit, HVFLOAT, 12, caption, text, out, what)
        if not done:
            continue
        _, before, after = done
        read = rows(after)
        # "w", all pdftotext reads of "which" at the edge, may read longer or shorter.
        lost = [w for w in rows(before) if w != old and w != "w" and w not in read]
        check(not lost and (new is None or new in read), f"{what}: pdftotext reads the caption as {read}")
        r = run(ztedit, "check", out, "12", text, "--against", HVFLOAT, str(caption["paragraph"]))
        check(r.returncode == 0 and "check: ok" in r.stdout, f"ztedit check of {what}: {r.stdout}{r.stderr}")


DOUBLEPAGE = TEXDOC + "latex/hvfloat/doublepage2s1c.pdf"
# doublepage2s1c's captions for the list of figures, set wholly off the page (below the
# paper, or turned right of it): no reader reads a word of them on the page, so --check
# reads the page through copies whose boxes hold them. A new word passes; the check still
# fails a text the page does not draw, and the rewritten file keeps its page's boxes.
OFF_PAGE_CAPTIONS = ((92, "Figure 23:"), (92, "Figure 24:"), (102, "Figure 26:"), (106, "Figure 27:"))


def off_page_checks(ztedit, root):
    """A paragraph wholly off its page is checked where it stands."""
    for page, start in OFF_PAGE_CAPTIONS:
        caption = listed_paragraph(ztedit, DOUBLEPAGE, page, start)
        if not caption:
            continue
        what = f"doublepage2s1c p. {page}'s caption {start!r} off the page, 'short' -> 'brief'"
        text = caption["text"].replace("short form", "brief form", 1)
        check(text != caption["text"], f"{what}: the caption reads {caption['text']!r}")
        folder = os.path.join(root, "off_page")
        os.makedirs(folder, exist_ok=True)
        out = os.path.join(folder, "off_page.pdf")
        r = run(ztedit, "rewrite", DOUBLEPAGE, str(page), str(caption["paragraph"]), text, out, "--check")
        check(r.returncode == 0 and "check: ok" in r.stdout, f"{what}: {r.returncode} {r.stdout}{r.stderr}")
        check(os.listdir(folder) == ["off_page.pdf"], f"{what}: left beside the output: {os.listdir(folder)}")
        boxes = [line.split()[2:] for line in run("pdfinfo", "-f", str(page), "-l", str(page), "-box",
                                                  out).stdout.splitlines() if "Box:" in line]
        before = [line.split()[2:] for line in run("pdfinfo", "-f", str(page), "-l", str(page), "-box",
                                                   DOUBLEPAGE).stdout.splitlines() if "Box:" in line]
        check(boxes and boxes == before, f"{what}: the page's boxes {before} became {boxes}")
        for wrong in (text.replace("brief form", "brisf form"), caption["text"]):
            r = run(ztedit, "check", out, str(page), wrong, "--against", DOUBLEPAGE, str(caption["paragraph"]))
            check(r.returncode != 0 and "pdftotext does not read" in r.stderr,
                  f"ztedit check of {what} passes {wrong[-60:]!r}: {r.stdout}{r.stderr}")


def hanging_item_checks(ztedit, root):
    """btxdoc's list items whose numbers hang left of their rows read whole, each item a
    paragraph of its own; item 2 of p. 2 with a longer word rewraps with its second row
    where TeX set the item's rows under its number, as pdftotext -bbox places it. Its first
    row keeps "concate-", its spaces closed up to 2.4 pt (0.86 of their shrink), as TeX
    would: set before the word, the row would stretch by 1.35 of its stretch, past TeX's
    tolerance."""
    for page, starts in ((2, ("1. With the single", "2. You can now", "3. BibTEX has")),
                         (5, ("7. BibTEX\u2019s sorting", "8. BibTEX no longer", "9. It\u2019s now easier"))):
        listed = json.loads(run(ztedit, "paragraphs", BTXDOC, str(page), "--json").stdout)
        for start in starts:
            found = [p for p in listed if p["text"].startswith(start)]
            check(len(found) == 1 and not any(s in found[0]["text"][1:] for s in starts),
                  f"btxdoc p. {page}: one paragraph for the item {start!r}: {[p['text'][:90] for p in found]}")
    item = [p for p in json.loads(run(ztedit, "paragraphs", BTXDOC, "2", "--json").stdout)
            if p["text"].startswith("2. You can now")]
    check(item and len(item[0]["rows"]) == 2 and item[0]["text"].endswith("if you\u2019ve defined"),
          f"btxdoc p. 2's item 2 reads its two rows: {item[0]['text'] if item else None!r}")
    if not item:
        return
    out = os.path.join(root, "hanging.pdf")
    text = item[0]["text"].replace("field value", "field content")
    if not rewritten_sound(ztedit, BTXDOC, 2, item[0]["paragraph"], text, out, "btxdoc p. 2's item 2"):
        return
    before, after = page_words(BTXDOC, 2), page_words(out, 2)
    label = [w for w in before if w[0] == "2."]
    under = [w for w in before if w[0] == "nation"]
    number = [w for w in after if w[0] == "2." and label and abs(w[2] - label[0][2]) < 0.1]
    second = [w for w in after if under and abs(w[2] - under[0][2]) < 0.1]
    check(label and number and abs(number[0][1] - label[0][1]) < 0.1,
          f"the item's number where it was: {label[:1]} {number[:1]}")
    check(under and second and second[0][0] == "nation" and abs(second[0][1] - under[0][1]) < 0.5,
          f"the item's second row begins under its text: {under[:1]} {second[:3]}")
    read = " ".join(run("pdftotext", "-f", "2", "-l", "2", out, "-").stdout.split())
    check("2. You can now have as a field content (or an @STRING definition) the concatenation of several strings."
          in read, f"pdftotext of the rewritten item: {read[:600]!r}")


def latin_letter_checks(ztedit, root):
    # Each with the lines pdftotext read for the old text.
    heading = str(paragraph_text(ztedit, BTXDOC, 1, "1 Overview")[0])
    # The face added: the one named after "=", else the one fontconfig matches for the pattern.
    # The lines pdftotext reads for the new text: the heading's number stays a quad apart
    # from its title, so it reads on a line of its own, as it did.
    cases = (("replace", "4", ["Oren Patashnik"], "Antonín Dvořák", ["Antonín Dvořák"], [], "=CMUSerif-Roman"),
             ("rewrite", heading, ["1", "Overview"], "1 Dvořák", ["1", "Dvořák"], ["--bold"], "serif:bold:charset=159"),
             ("rewrite", heading, ["1", "Overview"], "1 Dvořák", ["1", "Dvořák"], ["--face", "Helvetica-Bold"],
              "sans:bold:charset=159"))
    before = run("pdftotext", "-f", "1", "-l", "1", BTXDOC, "-").stdout.splitlines()
    for command, number, old, new, new_lines, style, pattern in cases:
        out = os.path.join(root, "latin_" + command + "_".join(style) + ".pdf")
        r = run(ztedit, command, BTXDOC, "1", number, new, out, *style, "--check")
        check(r.returncode == 0 and "check: ok" in r.stdout, f"{command} with {new!r}: {r.stdout}{r.stderr}")
        if r.returncode != 0:
            continue
        face = pattern[1:] if pattern.startswith("=") else run("fc-match", "-f", "%{postscriptname}", pattern).stdout
        check(page_fonts(out, 1) == sorted(page_fonts(BTXDOC, 1) + [face]),
              f"{command} with {new!r} draws in {page_fonts(out, 1)}, not in {face} added")
        after = run("pdftotext", "-f", "1", "-l", "1", out, "-").stdout.splitlines()
        kept, expected = ([line for line in lines if line.strip()] for lines in (after, before))
        for line in old:
            expected.remove(line)
        read_new = all(line in kept for line in new_lines)
        for line in new_lines:
            if line in kept:
                kept.remove(line)
        check(read_new and kept == expected,
              f"pdftotext after the {command} with {new!r}: {list(difflib.unified_diff(before, after, lineterm=''))}")
        check(run("qpdf", "--check", out).returncode == 0, f"qpdf --check of the {command} with {new!r}")


def line_room_checks(ztedit, root):
    """A line of btxdoc p. 1 replaced by a longer text in a face of the system keeps to its
    room, as pdftotext -bbox reads it: the justified row ending at the column's edge, with
    "Dvořák's" before "especially", is squeezed to end there; the e-mail address followed by
    the list's address, one letter longer, ends where it did and the next word stays; much
    longer, the replace is refused, writes no file and names the paragraph rewrite."""
    runs = json.loads(run(ztedit, "runs", BTXDOC, "1", "--json").stdout)
    number = {r["text"]: r["line"] for r in runs}
    report = "report typos, omissions, inaccuracies, and especially unclear explanations to"
    before = page_words(BTXDOC, 1)
    edge = max(w[3] for w in before)
    # (old line, new text, the first old word after the line on its row or None)
    for old, new, after in ((report, report.replace("especially", "Dvořák's especially"), None),
                            ("biblio@tug.org", "biblio@tugs.org", "(http://lists.tug.org/biblio).")):
        out = os.path.join(root, "room_" + str(number.get(old)) + ".pdf")
        r = run(ztedit, "replace", BTXDOC, "1", str(number.get(old)), new, out, "--check")
        check(r.returncode == 0 and "check: ok" in r.stdout, f"replace of {old!r} with {new!r}: {r.stdout}{r.stderr}")
        if r.returncode != 0:
            continue
        check(run("qpdf", "--check", out).returncode == 0, f"qpdf --check of the replace with {new!r}")
        first = next(w for w in before if w[0] == old.split()[0])
        row, old_row = (sorted((w for w in words if abs((w[2] + w[4]) / 2 - (first[2] + first[4]) / 2) < 2
                                and w[1] >= first[1] - 0.5), key=lambda w: w[1])
                        for words in (page_words(out, 1), before))
        count, old_count = len(new.split()), len(old.split())
        end = old_row[old_count - 1][3] if after else edge
        check(len(row) >= count and [w[0] for w in row[:count]] == new.split(),
              f"pdftotext reads the new line {new!r}: {[w[0] for w in row]}")
        check(row and end - 0.5 <= row[min(count, len(row)) - 1][3] <= end + 0.3,
              f"{new!r} ends at {row[min(count, len(row)) - 1][3] if row else None}, its room at {end:.2f}")
        if after:
            kept = [w for w in row if w[0] == after]
            check(kept and abs(kept[0][1] - old_row[old_count][1]) < 0.05,
                  f"{after!r} after {new!r} where it was: {kept[:1]} {old_row[old_count:old_count + 1]}")
    for old, new in (("biblio@tug.org", "biblio-list@tug.org"), (report, report + " Antonín Dvořák")):
        out = os.path.join(root, "room_refused.pdf")
        r = run(ztedit, "replace", BTXDOC, "1", str(number.get(old)), new, out, "--check")
        check(r.returncode != 0 and "rewrite the paragraph instead" in r.stderr and not os.path.exists(out),
              f"replace of {old!r} with {new!r} too long for its room: {r.returncode} {r.stdout}{r.stderr}")


def heading_checks(ztedit, root):
    """Numbered headings on lines of their own read as paragraphs of their own, and a
    rewrite of the paragraph before one leaves the heading's words where they were."""
    paper = TEXDOC + "latex/hvfloat/paper-default2s2c.pdf"
    for pdf, page, headings in ((PGFMANUAL, 28, ("1.2 Comparison with Other Graphics Packages",)),
                                (paper, 3, ("2.2.1 Example for list (4*enumerate)", "2.3 Example for list (description)",
                                            "2.3.1 Example for list (4*description)"))):
        texts = [p["text"] for p in json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)]
        read = " ".join(run("pdftotext", "-f", str(page), "-l", str(page), pdf, "-").stdout.split())
        for heading in headings:
            check(heading in read, f"pdftotext reads {heading!r} on {os.path.basename(pdf)} p. {page}")
            check(heading in texts and not any(heading in t and t != heading for t in texts),
                  f"{os.path.basename(pdf)} p. {page}: {heading!r} a paragraph of its own: "
                  f"{[t[:120] for t in texts if heading[:8] in t]}")
    listed = json.loads(run(ztedit, "paragraphs", PGFMANUAL, "28", "--json").stdout)
    before_heading = [p for p in listed if p["text"].endswith("are explained at the end.")]
    check(len(before_heading) == 1, f"pgfmanual p. 28: the paragraph before the heading: {[p['text'][-60:] for p in listed]}")
    if len(before_heading) != 1:
        return
    out = os.path.join(root, "before_heading.pdf")
    text = before_heading[0]["text"].replace("first parts", "early parts")
    if not rewritten_sound(ztedit, PGFMANUAL, 28, before_heading[0]["paragraph"], text, out,
                           "the paragraph before pgfmanual's 1.2"):
        return
    words = ("1.2", "Comparison", "with", "Other", "Graphics", "Packages")
    original = [w for w in page_words(PGFMANUAL, 28) if w[0] in words and 195 < w[2] < 210]
    rewritten = [w for w in page_words(out, 28) if w[0] in words and 195 < w[2] < 210]
    check(len(original) == len(words) and len(rewritten) == len(words) and
          all(a[0] == b[0] and max(abs(u - v) for u, v in zip(a[1:], b[1:])) < 0.1 for a, b in zip(original, rewritten)),
          f"the heading's words where they were: {original} {rewritten}")
    read = " ".join(run("pdftotext", "-f", "28", "-l", "28", out, "-").stdout.split())
    check("the early parts; the basic layer and the system layer are explained at the end. 1.2 Comparison with Other "
          "Graphics Packages TikZ is not" in read, f"pdftotext of the rewrite before the heading: {read[:900]!r}")
    # The body paragraph under "16.3.7 Line Styling" set in bold keeps its rows' pitch,
    # though its first row holds the TikZ logo's runs.
    listed = json.loads(run(ztedit, "paragraphs", PGFMANUAL, "200", "--json").stdout)
    body = [p for p in listed if p["text"].startswith("Arrow tips are created")]
    check(len(body) == 1 and "16.3.7" not in body[0]["text"], f"pgfmanual p. 200's body paragraph: {[p['text'][:60] for p in listed]}")
    out = os.path.join(root, "bold_body.pdf")
    if body and rewritten_sound(ztedit, PGFMANUAL, 200, body[0]["paragraph"], "-", out, "pgfmanual p. 200's body in bold",
                                "--bold"):
        read = " ".join(run("pdftotext", "-f", "200", "-l", "200", out, "-").stdout.split())
        check("16.3.7 Line Styling " + body[0]["text"] in read, f"pdftotext of the paragraph in bold: {read[:700]!r}")
        check("Times-Bold" in run("pdffonts", "-f", "200", "-l", "200", out).stdout, "pdffonts lists the bold face")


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


def unnumbered_heading_checks(ztedit, root):
    """Headings without a number, in bold or larger than the text, read as paragraphs of
    their own, apart from the row before and the text under them, and a rewrite of the
    text under one leaves the heading's words where they were."""
    for pdf, page, heading, under in (
            (ROTATING, 1, "Abstract", "This article documents a"),
            (TEXDOC + "latex/tools/array.pdf", 1, "Abstract", "This article describes an extended"),
            (TEXDOC + "latex/natbib/natbib.pdf", 1, "Abstract", "The natbib package is a reimplementation"),
            (TEXDOC + "latex/amsmath/amsldoc.pdf", 39, "Package documentation", "[7] AMS author handbook"),
            (TEXDOC + "latex/tools/multicol.pdf", 2, "Preface to version 1.5 + 1.6", "The 1.5 release contains two")):
        name = f"{os.path.basename(pdf)} p. {page}"
        texts = [p["text"] for p in json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)]
        read = " ".join(run("pdftotext", "-f", str(page), "-l", str(page), pdf, "-").stdout.split())
        check(heading in read and under in read, f"pdftotext reads {heading!r} and {under!r} on {name}")
        check(heading in texts and not any(heading in t and t != heading for t in texts),
              f"{name}: {heading!r} a paragraph of its own: {[t[:80] for t in texts if heading in t]}")
        check(any(t.startswith(under) for t in texts), f"{name}: the text under {heading!r}: {[t[:60] for t in texts]}")
    listed = json.loads(run(ztedit, "paragraphs", ROTATING, "1", "--json").stdout)
    abstract = [p for p in listed if p["text"].startswith("This article documents")]
    check(len(abstract) == 1, f"rotating p. 1's abstract: {[p['text'][:60] for p in listed]}")
    out = os.path.join(root, "under_heading.pdf")
    if len(abstract) != 1 or not rewritten_sound(ztedit, ROTATING, 1, abstract[0]["paragraph"],
                                                  abstract[0]["text"].replace("documents", "describes"), out,
                                                  "rotating's abstract"):
        return
    heading = [w for w in page_words(ROTATING, 1) if w[0] == "Abstract"]
    kept = [w for w in page_words(out, 1) if w[0] == "Abstract"]
    check(len(heading) == 1 and len(kept) == 1 and max(abs(u - v) for u, v in zip(heading[0][1:], kept[0][1:])) < 0.1,
          f"rotating's heading where it was: {heading} {kept}")
    read = " ".join(run("pdftotext", "-f", "1", "-l", "1", out, "-").stdout.split())
    check("7 History 10 Abstract" in read and "This article describes a" in read and "documents" not in read,
          f"pdftotext of the rewritten abstract: {read[:900]!r}")


def traced_glyphs(pdf, page, face):
    """The glyphs mutool trace draws on the page in the font FACE (subset tag left out):
    (letter, x, y) in points."""
    traced = run("mutool", "trace", pdf, str(page)).stdout
    glyphs = []
    for font, body in re.findall(r'<span font="([^"]*)"[^>]*>(.*?)</span>', traced, re.S):
        if font.split("+")[-1] == face:
            glyphs += [(html.unescape(u), float(x), float(y)) for u, x, y in
                       re.findall(r'<g unicode="([^"]*)" glyph="[^"]*" x="([-\d.]+)" y="([-\d.]+)"', body)]
    return glyphs


def heading_face_checks(ztedit, root):
    """Headings set apart from roman text by a sans face alone read as paragraphs of their
    own; a heading run in to its text (bold or sans, the text going on beside it, on one
    row or two) opens its paragraph, apart from the paragraph above. A rewrite of the
    text under or after either keeps every glyph of the heading's face where it was, in
    that face (mutool trace), the page's fonts (pdffonts) and the new words (pdftotext)."""
    ltnews = TEXDOC + "latex/base/ltnews%d.pdf"
    cases = (  # pdf, page, heading, whether run in, the heading's face, a change after it
        (ltnews % 35, 4, "Testing for (nearly) empty arguments", False, "LMSans10-Oblique",
         ("to test if an optional", "to check if an optional")),
        (ltnews % 31, 4, "Suppress unnecessary font substitution warnings", False, "LMSans10-Oblique",
         ("real italics", "true italics")),
        # At the top of the right-hand column.
        (ltnews % 34, 2, "Some file hooks made one-time", False, "LMSans10-Oblique",
         ("can only be loaded once", "can be loaded only once")),
        (ltnews % 33, 6, "Removed warning when loading graphics files", False, "LMSans10-Oblique",
         ("A previous release", "An earlier release")),
        (ltnews % 33, 3, "A note on the history of \u201ctext symbols\u201d and the TS1 encoding: The", True,
         "LMSans10-Oblique", ("originally designed", "first designed")),
        # A numbered heading on a row of its own, closed by a remark in roman type, over its
        # text; on the same page, a heading of that level run in to its text.
        (TEXDOC + "latex/circuitikz/circuitikzmanual.pdf", 36, "3.1.4.3 Thickness of the lines (globally)",
         False, "LMRoman10-Bold", ("The best way", "The simplest way")),
        (TEXDOC + "latex/circuitikz/circuitikzmanual.pdf", 36, "3.1.4.4 Shape of the components (on a "
         "per-component-class basis)", False, "LMRoman10-Bold", ("are adjustable", "are tunable")),
        (TEXDOC + "latex/circuitikz/circuitikzmanual.pdf", 36, "3.1.4.2 Mirroring and flipping path-style "
         "components To change", True, "LMRoman10-Bold", ("never use", "seldom use")),
        (TEXDOC + "latex/hvfloat/inner2s1c.pdf", 2, "Heading on Level 4 (paragraph) Hello,", True,
         "LibertinusSans-Bold", ("printed text will", "printed page will")),
        # Changes on the run-in heading's own row: the rest of the row takes them, one of the
        # length of its word, one shorter.
        (TEXDOC + "latex/hvfloat/inner2s1c.pdf", 2, "Heading on Level 4 (paragraph) Hello,", True,
         "LibertinusSans-Bold", ("some text", "some txet")),
        (TEXDOC + "latex/hvfloat/inner2s1c.pdf", 2, "Heading on Level 4 (paragraph) Hello,", True,
         "LibertinusSans-Bold", ("Hello, here", "Hi, here")),
        (ltnews % 33, 3, "A note on the history of \u201ctext symbols\u201d and the TS1 encoding: The", True,
         "LMSans10-Oblique", ("TS1 encoding: The", "TS1 encoding: This")),
        # A change on the heading's row that needs one row more: the rows grow under it.
        (TEXDOC + "latex/hvfloat/inner2s1c.pdf", 2, "Heading on Level 4 (paragraph) Hello,", True,
         "LibertinusSans-Bold", ("some text", "some prose and a good many more words, set here only to make the "
                                              "paragraph need one more row")),
        # The same in a narrow column, the change on the row under the heading's: three rows more.
        (TEXDOC + "latex/hvfloat/default2s2c.pdf", 4, "Heading on Level 4 (paragraph) Hello,", True,
         "LibertinusSans-Bold", ("some text", "some prose and a good many more words, set here only to make the "
                                              "paragraph need one more row")),
    )
    for pdf, page, heading, run_in, face, (old, new) in cases:
        name = f"{os.path.basename(pdf)} p. {page} {heading[:30]!r}"
        listed = json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)
        texts = [p["text"] for p in listed]
        opened = [p for p in listed if p["text"].startswith(heading)]
        check(len(opened) == 1 and not any(heading in t and not t.startswith(heading) for t in texts),
              f"{name}: the heading opens a paragraph: {[t[:70] for t in texts if heading[:20] in t]}")
        if run_in:
            check(opened and len(opened[0]["text"]) > len(heading) + 40, f"{name}: its text reads with it: {opened}")
        else:
            check(heading in texts, f"{name}: the heading reads on its own: {[t[:70] for t in texts if heading in t]}")
        at = listed.index(opened[0]) if opened else len(listed)
        under = listed[at if run_in else at + 1:][:1]
        check(under and old in under[0]["text"], f"{name}: the text under or after it: {under}")
        out = os.path.join(root, "heading_face.pdf")
        if not under or old not in under[0]["text"] or not rewritten_sound(
                ztedit, pdf, page, under[0]["paragraph"], under[0]["text"].replace(old, new, 1), out, name):
            continue
        before, after = traced_glyphs(pdf, page, face), traced_glyphs(out, page, face)
        kept = len(before) == len(after) and all(a[0] == b[0] and abs(a[1] - b[1]) <= 0.01 and abs(a[2] - b[2]) <= 0.01
                                                 for a, b in zip(before, after))
        check(before and kept, f"{name}: the glyphs in {face} where they were (mutool trace): "
                               f"{[(a, b) for a, b in zip(before, after) if a != b][:4]} of {len(before)}/{len(after)}")
        check(page_fonts(pdf, page) == page_fonts(out, page), f"{name}: pdffonts {page_fonts(out, page)}")
        read, was = (" ".join(run("pdftotext", "-f", str(page), "-l", str(page), f, "-").stdout.split())
                     for f in (out, pdf))
        check(read.count(new) == was.count(new) + 1 and read.count(old) == was.count(old) - 1,
              f"{name}: pdftotext of the rewrite: {read[:600]!r}")


def italic_run_in_checks(ztedit, root):
    """Paragraphs opened by an italic head run in to their text (amsthm's proofs and remarks,
    a custom note style with an upright number, beamer's examples), or a bold theorem head
    set apart by space under a one-row paragraph or an equation's number, read from their
    head on;
    a rewrite of each with a word changed on a row after the head passes --check and qpdf,
    and pdftotext reads the head and the new words once each, the old words one time fewer."""
    cases = (  # pdf, page, the head, a change in its paragraph
        ("latex/amscls/thmtest.pdf", 2, "Proof of Theorem 1.2.", ("another test", "second test")),
        ("latex/amscls/thmtest.pdf", 2, "Proof (necessity).", ("And another.", "And one more.")),
        ("latex/amscls/thmtest.pdf", 1, "Note 1:", ("variant fonts", "other fonts")),
        ("latex/amsmath/testmath.pdf", 3, "Remark 3.1.", ("hereafter", "below")),
        ("latex/amsmath/testmath.pdf", 12, "Remark 7.1.", ("continuous function", "steady function")),
        ("latex/amsmath/testmath.pdf", 12, "Remark 7.3.", ("be a function", "be any function")),
        # Under italic items set further apart than the head, under a display opening in a
        # symbol face, and bold theorem heads under a one-row paragraph or an equation's number.
        ("latex/amsmath/testmath.pdf", 7, "Proof. We choose", ("radial function", "radial map")),
        ("latex/amsmath/testmath.pdf", 9, "Proof. We check", ("the properties", "the conditions")),
        ("latex/amsmath/testmath.pdf", 9, "Theorem 6.5.", ("a real arrangement", "a real array")),
        ("latex/amscls/thmtest.pdf", 1, "Corollary 1.3.", ("three-legged pig", "three-legged hog")),
        ("latex/beamer/beameruserguide.pdf", 57, "Example: In this frame", ("In total", "All in all")),
        ("latex/scsnowman/scsnowman.pdf", 7, "Proof. To prove", ("at some point", "at one point")),
    )
    for name, page, head, (old, new) in cases:
        pdf, what = TEXDOC + name, f"{name} p. {page} {head!r}"
        listed = json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)
        opened = [p for p in listed if p["text"].startswith(head)]
        check(len(opened) == 1 and not any(head in p["text"][1:] for p in listed),
              f"{what}: the head opens its paragraph: {[p['text'][:80] for p in listed if head in p['text']]}")
        if len(opened) != 1 or old not in opened[0]["text"]:
            continue
        out = os.path.join(root, "italic_run_in.pdf")
        if not rewritten_sound(ztedit, pdf, page, opened[0]["paragraph"], opened[0]["text"].replace(old, new, 1),
                               out, what):
            continue
        read, was = (" ".join(run("pdftotext", "-f", str(page), "-l", str(page), f, "-").stdout.split())
                     for f in (out, pdf))
        check(read.count(head) == was.count(head) and read.count(new) == was.count(new) + 1 and
              read.count(old) == was.count(old) - 1, f"{what}: pdftotext of the rewrite: {read[:600]!r}")


def read_whole_and_rewritten(ztedit, root, cases):
    """Each case (pdf, page, the paragraph's start, how it ends, a change, a row of the
    rewrite or None): the paragraph reads as one, starting and ending so, and rewritten
    with the change it passes --check and qpdf --check, pdftotext reads every word outside
    it where it was, the new words, and the row as a line of pdftotext -raw."""
    for pdf, page, start, ends, (old, new), row in cases:
        what = f"{os.path.basename(pdf)} p. {page} {start!r}"
        listed = json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)
        found = [p for p in listed if p["text"].startswith(start)]
        check(len(found) == 1 and found[0]["text"].endswith(ends) and not any(start in p["text"][1:] for p in listed),
              f"{what} reads as one paragraph ending in {ends!r}: {[p['text'][:90] for p in listed]}")
        if len(found) != 1 or old not in found[0]["text"]:
            continue
        out = os.path.join(root, f"read_whole{page}.pdf")
        if not rewritten_words(ztedit, pdf, page, found[0], found[0]["text"].replace(old, new, 1), out, what):
            continue
        read = run("pdftotext", "-raw", "-f", str(page), "-l", str(page), out, "-").stdout
        check(new in " ".join(read.split()) and (row is None or row in read.splitlines()),
              f"{what}: pdftotext -raw of the rewrite reads {new!r}{'' if row is None else ' and the row ' + repr(row)}: "
              f"{read[:900]!r}")


def italic_heading_checks(ztedit, root):
    """unicode-math's headings set in italic of the text's own size: p. 10's numbered
    subsection heading "4.4.2 …" on a line of its own reads as a paragraph of one row apart
    from the text under it, and p. 12's heading "'Literal' interface", run in to its text,
    reads with every row under it to the paragraph's end. Each rewritten with one word
    changed passes --check (read_whole_and_rewritten); the paragraph under the numbered
    heading keeps TeX's row breaks (pdftotext -raw reads its second row as before but the
    change)."""
    pdf = TEXDOC + "latex/unicode-math/unicode-math.pdf"
    read_whole_and_rewritten(ztedit, root, (
        (pdf, 10, "4.4.2 Replacing", "4.4.2 Replacing \u2018text math\u2019 fonts by symbols", ("Replacing", "Swapping"),
         "4.4.2 Swapping \u2018text math\u2019 fonts by symbols"),
        (pdf, 10, "For certain types", "legacy text math font definitions.", ("(et cetera respectively)", "(etc. respectively)"),
         "have \\mathbf behave as if it were \\symbf en masse (etc. respectively). A series"),
        (pdf, 12, "\u2018Literal\u2019 interface Some may", "that originally set up through package options.",
         ("this behaviour.", "this behavior."), None)))


def margin_row_checks(ztedit, root):
    """usrguide p. 4's four command rows, set out into the left margin, read as one
    paragraph; a word of the third rewritten keeps the other rows where they were, and the
    paragraphs around them (parted from the next by space alone) rewritten with a word
    changed keep those rows (read_whole_and_rewritten)."""
    pdf = TEXDOC + "latex/base/usrguide.pdf"
    read_whole_and_rewritten(ztedit, root, (
        (pdf, 4, "\\NewDocumentCommand {", "\\DeclareDocumentCommand {\u27e8cmd\u27e9} {\u27e8arg spec\u27e9} {\u27e8code\u27e9}",
         ("\\ProvideDocumentCommand {\u27e8cmd\u27e9}", "\\ProvideDocumentCommand {\u27e8cmds\u27e9}"),
         "\\ProvideDocumentCommand {\u27e8cmds\u27e9} {\u27e8arg spec\u27e9} {\u27e8code\u27e9}"),
        (pdf, 4, "This family of commands", "found by the parser.", ("is given by", "is named by"), None),
        (pdf, 4, "In addition to the argument types", "three other characters.", ("special meaning", "particular meaning"),
         None),
        (pdf, 4, "Finally, the character >", "is covered in Section 2.10.", ("somewhat advanced", "rather advanced"),
         None)))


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


# Paragraphs whose rows TeX set, a word changed in a later row: btxdoc p. 2 (a row with the
# BibTeX logo's lowered E, a row ending "differ-", each of its spaces set closer than its
# first row's), etex_man p. 1 (ten justified rows), multicol p. 4 (a column of three, rows
# ending in hyphens) and lscape p. 1 (text turned on its page).
KEPT_ROWS = (("bibtex/base/btxdoc.pdf", 2, "This section describes", "a lot fewer", "many fewer"),
             ("etex/base/etex_man.pdf", 1, "We have tried", "respectively", "in turn"),
             ("latex/tools/multicol.pdf", 4, "If you don", "slightly less", "a bit less"),
             ("latex/graphics/lscape.pdf", 1, "All the work is done", "head and foot", "head and the foot"))


# Justified paragraphs with words TeX broke with a hyphen at a row's end, and a word before
# such a break changed for one that still fits (unicode-math p. 12's under the heading run
# in to it, "'Literal' interface": the rows after the heading set again from its first row,
# or from its fifth; rotating p. 2, memman p. 30, btxdoc p. 4, multicol p. 2).
HYPHEN_BREAK_ROWS = (("latex/unicode-math/unicode-math.pdf", 12, "\u2018Literal\u2019", "Some may", "Many may"),
                     ("latex/unicode-math/unicode-math.pdf", 12, "\u2018Literal\u2019", "this behaviour.", "this behavior."),
                     ("latex/graphics/rotating.pdf", 2, "Sideways figures", "always take", "always fill"),
                     ("latex/memoir/memman.pdf", 30, "The Comprehensive TeX", "invaluable", "invariable"),
                     ("bibtex/base/btxdoc.pdf", 4, "and if you", "which is what", "which is all"),
                     ("latex/tools/multicol.pdf", 2, "The 1.7 release", "are typeset", "are written"))

# Rows of justified paragraphs with a word changed for one, longer or shorter, that still
# fits its row: the rows under it keep the breaks TeX chose (filled greedily, the next row
# took up the first word of the one after it, and every row from there went on so).
PAGE_BREAK_ROWS = (("latex/tools/multicol.pdf", 2, "The 1.7 release", "release", "version"),
                   ("latex/graphics/rotating.pdf", 2, "Note that the package", "Note that", "Notice that"),
                   ("latex/memoir/memman.pdf", 30, "LaTeX is", "such works", "such books"))


# Paragraphs with a row their author ended, the text from the next row on unchanged:
# fntguide p. 34's paragraph over "Thus, the symbols" (once read as one with it; the second,
# not indented, stands under the first's short last row; a word of the first changed), memman p. 30's
# heading in drawn small capitals over its text ("RESOURCES" changed at its end), and
# fntguide p. 36's table row read with the caption under it (its last cell changed; the
# caption was pulled up onto the row, "accs Table 4: Symbol", and --check said ok), and
# memman p. 53's lines of code shown between the sentences of a paragraph, a word changed
# ahead of them or in a comment of one (the lines were run together, "\\begingroup" after
# "\\newcommand{\\alphabet}", and --check said ok).
AUTHOR_BREAKS = (("latex/base/fntguide.pdf", 34, "The macro takes 3", "mandatory arguments", "required arguments"),
                 ("latex/memoir/memman.pdf", 30, "RESOURCES", "RESOURCES", "RESOURCEX"),
                 ("latex/base/fntguide.pdf", 36, "\\textcircled", "acc", "accs"),
                 ("latex/memoir/memman.pdf", 53, "If you are using a different", "lowercase alphabet", "small alphabet"),
                 ("latex/memoir/memman.pdf", 53, "If you are using a different", "different", "other"))


def rows_read(words):
    """Words (text, x0, y0, x1, y1) in rows by their bottoms, each left to right."""
    rows = []
    for w in sorted(words, key=lambda w: w[4]):
        if rows and abs(rows[-1][0][4] - w[4]) <= 1:
            rows[-1].append(w)
        else:
            rows.append([w])
    return [sorted(row, key=lambda w: w[1]) for row in rows]


FNTGUIDE = TEXDOC + "latex/base/fntguide.pdf"


def caption_run_on(root):
    """fntguide.pdf with page 36's table row "\\textcircled ○ acc" drawn "accs" and set
    again centred with the caption under it pulled up after it, as a rewrite that ran the
    row into the caption drew it ("… accs Table 4: Symbol unavailable in TS1" over
    "sub-encoding 1 and higher")."""
    drawn = (b"/F50 9.9626 Tf 240.868 506.098 Td [(\\\\textcircled)]TJ/F82 9.9626 Tf 74.72 0 Td [(O)]TJ"
             b"/F20 9.9626 Tf 23.022 0 Td [(acc)]TJ\nET\nq\n1 0 0 1 240.868 500.397 cm\n"
             b"[]0 d 0 J 0.797 w 0 0 m 111.578 0 l S\nQ\n0 g 0 G\nBT\n"
             b"/F20 9.9626 Tf 160.031 482.121 Td [(T)83(able)-333(4:)-444(Sym)27(b)-27(ol)-334(una)28(v)56(ailable)-334(in)]TJ"
             b"/F50 9.9626 Tf 138.924 0 Td [(TS1)]TJ/F20 9.9626 Tf 19.012 0 Td")
    changed = (drawn.replace(b"240.868 506.098 Td", b"169.368 506.098 Td")
                    .replace(b"74.72 0 Td", b"66.052 0 Td")
                    .replace(b"23.022 0 Td [(acc)]TJ", b"14.354 0 Td [(accs)]TJ")
                    .replace(b"160.031 482.121 Td", b"270.783 506.098 Td")
                    .replace(b"19.012 0 Td", b"-170.592 -23.977 Td"))
    return with_drawing_changed(root, FNTGUIDE, drawn, changed, "caption_run_on", "its table row and caption")


def drawn_run_on_checks(ztedit, root):
    """fntguide p. 36's table row with the caption under it run onto it checked against
    the page: the check fails it, as a run-on, or, the caption reading as a paragraph of
    its own under the row, as the caption's words moved off their places. pdftotext reads joiners that draw nothing
    and a broken bar in the table above it, each narrower than the gap let between two
    runs of a word; taken as the paragraph's own they put its letter count out and the
    run-on passed. The untouched page still passes."""
    paragraph = listed_paragraph(ztedit, FNTGUIDE, 36, "\\textcircled")
    if not paragraph:
        return
    number, text = str(paragraph["paragraph"]), paragraph["text"]
    r = run(ztedit, "check", FNTGUIDE, "36", text, "--against", FNTGUIDE, number)
    check(r.returncode == 0 and "check: ok" in r.stdout, f"check of fntguide p. 36 {text!r}: {r.stdout}{r.stderr}")
    new = text.replace("acc", "accs", 1)
    r = run(ztedit, "check", caption_run_on(root), "36", new, "--against", FNTGUIDE, number)
    check(r.returncode != 0 and ("ran the row its author ended" in r.stderr or
                                 'pdftotext no longer reads "Table"' in r.stderr),
          f"check of fntguide p. 36's caption run onto its table row: {r.stdout}{r.stderr}")


def author_break_checks(ztedit, root):
    """A paragraph of AUTHOR_BREAKS rewritten with the change ahead of a row its author
    ended (the row stops short of the paragraph's widest by more than the next row's first
    word and a size): either --check fails, or pdftotext reads the next row's first word
    first on its line, as the author broke it. The rewrite ran the rows together (the
    paragraph "Thus," after "numbers.)", "Scattered" after the heading) and --check said
    ok."""
    for name, page, start, old, new in AUTHOR_BREAKS:
        pdf = TEXDOC + name
        what = f"{name} p. {page} {old!r} made {new!r}"
        paragraph = listed_paragraph(ztedit, pdf, page, start)
        if not paragraph:
            continue
        text = paragraph["text"]
        out = os.path.join(root, "author_break.pdf")
        r = run(ztedit, "rewrite", pdf, str(page), str(paragraph["paragraph"]), text.replace(old, new, 1), out,
                "--check")
        passed = r.returncode == 0 and "check: ok" in r.stdout
        # `check --against` the page it was made from gives the rewrite's verdict.
        if os.path.exists(out):
            again = run(ztedit, "check", out, str(page), text.replace(old, new, 1), "--against", pdf,
                        str(paragraph["paragraph"]))
            check((again.returncode == 0) == passed,
                  f"{what}: check --against says {again.stdout}{again.stderr}, rewrite --check {r.stdout}{r.stderr}")
        if not passed:
            continue
        box = viewed_box(pdf, page, paragraph["box"])
        before = [w for w in page_words(pdf, page) if box_holds(box, w)]
        rows = rows_read(before)
        edge = max(row[-1][3] for row in rows)
        # The rows that begin after the change, by the letters the text holds ahead of it.
        ahead, letters = len("".join(text[:text.index(old) + len(old)].split())), 0
        starts = []
        for i, row in enumerate(rows):
            if i > 0 and letters >= ahead:
                first = row[0]
                if rows[i - 1][-1][3] + (first[3] - first[1]) + 1.3 * paragraph["size"] < edge:
                    starts.append(first[0])
            letters += sum(len(w[0]) for w in row)
        outside = set((w[0], round(w[1], 1), round(w[2], 1)) for w in page_words(pdf, page) if not box_holds(box, w))
        written = [w for w in page_words(out, page) if (w[0], round(w[1], 1), round(w[2], 1)) not in outside]
        firsts = [row[0][0] for row in rows_read(written)]
        run_on = [word for word in starts if word not in firsts]
        check(not run_on, f"{what} passes --check, yet pdftotext reads {run_on[:3]} after other words of its line "
                          f"(rows begun after the change: {starts[:3]})")


# Compounds TeX broke at a row's end at a hyphen of their own (multicol p. 2's "right-"
# over "to-left."), a word before them changed so that their row is set again, and the
# compound as it reads whole.
COMPOUND_BREAKS = (("latex/tools/multicol.pdf", 2, "The 1.7 release", "adds", "brings", "right-to-left."),)


def compound_break_checks(ztedit, root):
    """A compound of COMPOUND_BREAKS reads with its hyphen in `ztedit paragraphs`; set
    again with the word before it changed it passes --check and pdftotext -bbox reads it
    with its hyphen, whole or broken there ("right-" then "to-left."); a rewrite that drops
    the hyphen fails `ztedit check` of the text with it."""
    for name, page, start, old, new, compound in COMPOUND_BREAKS:
        pdf = TEXDOC + name
        what = f"{name} p. {page} {compound!r}"
        paragraph = listed_paragraph(ztedit, pdf, page, start)
        if not paragraph:
            continue
        check(compound in paragraph["text"], f"{what}: the paragraph reads {paragraph['text'][:120]!r}")
        text = paragraph["text"].replace(old, new, 1)
        out = os.path.join(root, "compound_break.pdf")
        found = rewritten_words(ztedit, pdf, page, paragraph, text, out, what)
        if not found:
            continue
        words = [w[0] for w in found[2]]
        head, tail = compound.split("-", 1)
        broken = any(a == head + "-" and b == tail for a, b in zip(words, words[1:]))
        check(compound in words or broken, f"{what}: pdftotext reads {[w for w in words if head in w or tail in w]}")
        dropped = os.path.join(root, "compound_dropped.pdf")
        r = run(ztedit, "rewrite", pdf, str(page), str(paragraph["paragraph"]), text.replace(compound, head + tail, 1),
                dropped)
        check(r.returncode == 0, f"{what}: the rewrite without the hyphen failed: {r.stderr}")
        r = run(ztedit, "check", dropped, str(page), text, "--against", pdf, str(paragraph["paragraph"]))
        check(r.returncode != 0, f"{what}: the check passes a rewrite that dropped the hyphen: {r.stdout}{r.stderr}")


def rows_in(words, box, pitch):
    """pdftotext's words in a paragraph's box (down to a row below it) by row, from the top:
    (the row's bottom, its words left to right)."""
    inside = [w for w in words if w[1] >= box[0] - 1 and w[3] <= box[2] + 1 and w[2] >= box[1] - 1
              and w[4] <= box[3] + pitch]
    baselines = {}
    for w in inside:
        at = next((b for b in baselines if abs(b - w[4]) < 0.3 * pitch), w[4])
        baselines.setdefault(at, []).append(w)
    return [(at, sorted(ws, key=lambda w: w[1])) for at, ws in sorted(baselines.items())]


# Justified TeX paragraphs whose gaps after a sentence's end or a comma TeX set wider than
# their rows' word spaces (multicol p. 2 "page. More-", memman p. 30 "spaced. To"), a word
# of an early row changed so that the rows under it are set again.
SENTENCE_SPACE_ROWS = (("latex/tools/multicol.pdf", 2, "Switching between", "layout", "format"),
                       ("latex/memoir/memman.pdf", 30, "The memoir class incorporates", "enables", "allows"))


def rewritten_rows(ztedit, out, name, page, start, old, new, what):
    """The paragraph of `name` p. `page` opening with `start` rewritten into `out` with `old`
    made `new` (rewritten_words: --check and qpdf), its row pitch and pdftotext -bbox's rows
    in its place before and after; None where a step failed (the check said why)."""
    pdf = TEXDOC + name
    paragraph = listed_paragraph(ztedit, pdf, page, start)
    if not paragraph:
        return None
    found = rewritten_words(ztedit, pdf, page, paragraph, paragraph["text"].replace(old, new, 1), out, what)
    if not found:
        return None
    box, before, after = found
    pitch = (box[3] - box[1]) / max(len(paragraph["rows"]) - 1, 1)
    return pitch, rows_in(before, box, pitch), rows_in(after, box, pitch)


def sentence_space_checks(ztedit, root):
    """Each of SENTENCE_SPACE_ROWS rewritten with its word changed passes --check and qpdf
    (rewritten_words), and pdftotext -bbox reads each gap after a word ending in . ? ! : ;
    or , on the rows under the changed one (but the last) within 0.05 pt of the page's: the
    wider white TeX set there is kept, not evened out with the row's word spaces."""
    for name, page, start, old, new in SENTENCE_SPACE_ROWS:
        what = f"{name} p. {page} {new!r}"
        found = rewritten_rows(ztedit, os.path.join(root, "sentence_space.pdf"), name, page, start, old, new, what)
        if not found:
            continue
        _, old_rows, new_rows = found
        changed = next((i for i, (_, ws) in enumerate(old_rows) if old in " ".join(w[0] for w in ws)), None)
        check(changed is not None and len(new_rows) == len(old_rows),
              f"{what}: pdftotext reads {len(new_rows)} rows where the paragraph had {len(old_rows)}")
        if changed is None or len(new_rows) != len(old_rows):
            continue
        marks = 0
        for (_, was), (_, now) in zip(old_rows[changed + 1:-1], new_rows[changed + 1:-1]):
            words = " ".join(w[0] for w in was)
            check(" ".join(w[0] for w in now) == words, f"{what}: the row {words[:70]!r} reads "
                  f"{' '.join(w[0] for w in now)[:70]!r}")
            if len(now) != len(was):
                continue
            for k in range(len(was) - 1):
                if not re.search(r"[.?!:;,][)\]'’”]*$", was[k][0]):
                    continue
                marks += 1
                gap_was, gap_now = was[k + 1][1] - was[k][3], now[k + 1][1] - now[k][3]
                check(abs(gap_now - gap_was) <= 0.05,
                      f"{what}: the gap after {was[k][0]!r} in {words[:50]!r} is {gap_now:.2f} pt, the page's {gap_was:.2f}")
        check(marks >= 2, f"{what}: the rows under the change hold {marks} gaps after a mark")


def hyphen_break_checks(ztedit, root):
    """Each of HYPHEN_BREAK_ROWS and PAGE_BREAK_ROWS rewritten with its word changed passes
    --check and qpdf (rewritten_words), and pdftotext -bbox reads as many rows in the
    paragraph's place (down to a row below it) as before, each on its old baseline with its
    old words but the change, starting where it did: TeX's breaks kept, with their hyphens
    ("docu-" over "ments,"), the white after a run-in heading as wide as it was."""
    for name, page, start, old, new in HYPHEN_BREAK_ROWS + PAGE_BREAK_ROWS:
        what = f"{name} p. {page} {new!r}"
        found = rewritten_rows(ztedit, os.path.join(root, "hyphen_break.pdf"), name, page, start, old, new, what)
        if not found:
            continue
        pitch, old_rows, new_rows = found
        check(len(new_rows) == len(old_rows),
              f"{what}: pdftotext reads {len(new_rows)} rows where the paragraph had {len(old_rows)}: "
              f"{[' '.join(w[0] for w in ws)[:60] for _, ws in new_rows]}")
        for (was_at, was), (is_at, now) in zip(old_rows, new_rows):
            words = " ".join(w[0] for w in was).replace(old, new, 1)
            check(" ".join(w[0] for w in now) == words and abs(is_at - was_at) < 0.05,
                  f"{what}: the row {words[:70]!r} at {was_at} reads {' '.join(w[0] for w in now)[:70]!r} at {is_at}")
            # The row starts where it did, and the white that parts a heading run in to it is as
            # wide as it was, up to the change.
            check(abs(now[0][1] - was[0][1]) < 0.1, f"{what}: the row {words[:50]!r} starts at {now[0][1]}, not {was[0][1]}")
            changed = next((k for k, (a, b) in enumerate(zip(was, now)) if a[0] != b[0]), len(now) - 1)
            white = [(was[k][0], was[k][1] - was[k - 1][3], now[k][1] - now[k - 1][3])
                     for k in range(1, min(changed + 1, len(was))) if was[k][1] - was[k - 1][3] > 0.6 * pitch]
            check(all(abs(a - b) < 0.1 for _, a, b in white),
                  f"{what}: the white after the heading (before the word, its width before, after): {white}")


def word_lines(pdf, page):
    """pdftotext -bbox's lines of the page's words, as it writes them."""
    html = run("pdftotext", "-f", str(page), "-l", str(page), "-bbox", pdf, "-").stdout
    return [line.strip() for line in html.splitlines() if "<word " in line]


def kept_rows_checks(ztedit, root):
    """A word changed in a later row of a paragraph leaves the rows before it exactly as
    they were: pdftotext -bbox reads their words byte for byte as on the original page,
    and the changed row reads the new words."""
    for name, page, start, old, new in KEPT_ROWS:
        pdf = TEXDOC + name
        paragraph = listed_paragraph(ztedit, pdf, page, start)
        if not paragraph:
            continue
        rows = paragraph["raw_text"].split("\n")
        changed = next(i for i, row in enumerate(rows) if old in row)
        check(changed >= 1, f"{name} p. {page}: {old!r} is in a row after the first")
        kept = sum(len(row.split()) for row in rows[:changed])
        out = os.path.join(root, "kept_rows.pdf")
        r = run(ztedit, "rewrite", pdf, str(page), str(paragraph["paragraph"]), paragraph["text"].replace(old, new, 1),
                out, "--check")
        check(r.returncode == 0 and "check: ok" in r.stdout, f"rewrite --check of {name} p. {page}: {r.stdout}{r.stderr}")
        if r.returncode != 0:
            continue
        sound = run("qpdf", "--check", out)
        check(sound.returncode == 0, f"qpdf --check of the rewrite of {name} p. {page}: {sound.stdout[-300:]}")
        first = start.split()[0]
        before, after = word_lines(pdf, page), word_lines(out, page)
        at = [i for i, line in enumerate(before) if line.endswith(">" + first + "</word>")]
        at_after = [i for i, line in enumerate(after) if line.endswith(">" + first + "</word>")]
        check(at and at_after, f"{name} p. {page}: pdftotext reads {first!r} before and after")
        if at and at_after:
            check(before[at[0]:at[0] + kept] == after[at_after[0]:at_after[0] + kept],
                  f"{name} p. {page}: the {changed} rows before the change moved: "
                  f"{[(a, b) for a, b in zip(before[at[0]:at[0] + kept], after[at_after[0]:at_after[0] + kept]) if a != b][:2]}")
        read = " ".join(run("pdftotext", "-f", str(page), "-l", str(page), out, "-").stdout.split())
        check(new in read, f"{name} p. {page}: pdftotext reads {new!r} in {read[:300]!r}")


def under_logo_checks(ztedit, root):
    """A word with carons (its first letter, an s with a caron and a dot above, one the
    system's Computer Modern faces lack, so it is drawn in a Noto face whose box reaches
    high) inserted at every place of btxdoc p. 1's paragraphs holding the BibTeX logo (in one of them with a word added before the logo too, so that the logo's
    row is set again) passes --check: where it comes under the logo, pdftotext's box of it (its
    face's carons reach as high as the box) meets the logo's, whose lowered E takes its
    font's whole descent below it, but the render leaves the page blank between the E and
    the carons. pdftotext reads the word there, and qpdf --check passes the file."""
    word = "\u1e67t\u011bte"

    def inserted(number, words, at):
        """The output when it meets a logo's box, None when not, False when refused."""
        new = " ".join(words[:at] + [word] + words[at:])
        out = os.path.join(root, f"under_logo_{number}_{len(words)}_{at}.pdf")
        r = run(ztedit, "rewrite", BTXDOC, "1", str(number), new, out, "--check")
        check(r.returncode == 0 and "check: ok" in r.stdout,
              f"{word!r} at word {at} of p. 1 paragraph {number}: {r.stdout}{r.stderr}")
        if r.returncode != 0:
            return False
        boxes = page_words(out, 1)
        placed = [b for b in boxes if b[0] == word]
        check(len(placed) == 1, f"pdftotext reads {word!r} once after word {at} of paragraph {number}: {placed}")
        logos = [b for b in boxes if b[0].startswith("BibTEX")]
        meets = any(min(p[3], b[3]) > max(p[1], b[1]) and min(p[4], b[4]) > max(p[2], b[2])
                    for p in placed for b in logos)
        return out if meets else None

    places = []
    for start in ("[This document will", "This documentation, for", "Note: BibTEX 0.99b"):
        number, text = paragraph_text(ztedit, BTXDOC, 1, start)
        words = text.split()
        places += [(number, words, at) for at in range(len(words) + 1)]
        if start == "This documentation, for":
            # A word added before the logo too: its row is set again, the logo with it.
            words = words[:1] + ["new"] + words[1:]
            places += [(number, words, at) for at in range(3, len(words) + 1)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        under = [out for out in pool.map(lambda place: inserted(*place), places) if out]
    check(len(under) >= 4, f"the word's box meets a logo's at a few places, not {len(under)}")
    for out in under:
        check(run("qpdf", "--check", out).returncode == 0, f"qpdf --check of {out}")


def under_lowered_e_checks(ztedit, root):
    """pdftex-a p. 10 ends a row with "given TEX font", the TeX logo's E lowered, and the
    next row in "pdftex.map file). The font". Rewritten with a word changed, that row sets
    "file).", "The" or "font" under the logo: pdftotext's box of the logo reaches as far below as
    the lowered E's font does, over the tops of those letters, while the E's ink ends 3.5
    points above them. The rewrite passes --check, pdftotext still reads "TEX" where it
    was, and qpdf --check passes the file; the same rewrite with a white box over the foot
    of the E fails, the logo drawn over."""
    number, text = paragraph_text(ztedit, PDFTEX, 10, "(the tfmname")
    logo = [w for w in page_words(PDFTEX, 10) if w[0] == "TEX" and 730 < w[2] < 740]
    check(len(logo) == 1, f"pdftex-a p. 10 reads one TEX on the row above paragraph {number}: {logo}")
    if len(logo) != 1:
        return
    outs = []
    for new in ("usual", "main", "conspicuous"):
        changed = text.replace("prominent", new, 1)
        out = os.path.join(root, f"under_lowered_e_{new}.pdf")
        r = run(ztedit, "rewrite", PDFTEX, "10", str(number), changed, out, "--check")
        check(changed != text and r.returncode == 0 and "check: ok" in r.stdout,
              f"rewrite of pdftex-a p. 10 paragraph {number} with {new!r}: {r.stdout}{r.stderr}")
        if r.returncode != 0:
            continue
        check(run("qpdf", "--check", out).returncode == 0, f"qpdf --check of pdftex-a p. 10 with {new!r}")
        words = page_words(out, 10)
        check(logo[0] in words, f"pdftotext reads {logo[0]} after the rewrite with {new!r}")
        # The rewritten row's words under the logo, their tops within 3 points of its box.
        under = [w for w in words if w[0] in ("file).", "The", "font") and w[1] < logo[0][3] and w[3] > logo[0][1]
                 and 0 < w[2] - logo[0][4] < 3]
        check(under, f"the rewrite with {new!r} sets a word under the logo's box: {words[-8:]}")
        outs.append((changed, out))
    if not outs:
        return
    changed, out = outs[0]
    chars = mutool_chars(out, 10)
    logos = [(t, e) for t, e, x in zip(chars, chars[1:], chars[2:])
             if (t[0], e[0], x[0]) == ("T", "E", "X") and e[3] > t[3] + 2 and 735 < t[3] < 745]
    check(len(logos) == 1, f"mutool reads the logo's lowered E on the row: {logos}")
    if len(logos) != 1:
        return
    height = float(re.search(r"Page +10 size: +[\d.]+ x ([\d.]+)", run("pdfinfo", "-f", "10", "-l", "10", out).stdout).group(1))
    e = logos[0][1]
    # The E's foot, its lowest 2.5 points up from its baseline, on the page's unturned grid.
    box = f"q 1 g {e[2] + 0.3:.2f} {height - e[3]:.2f} 6 2.5 re f Q\n".encode()
    start = b"\nq\n1 0 0 1 0 0 cm\nBT\n"
    covered = with_drawing_changed(root, out, start, b"\n" + box + start[1:], "lowered_e_covered", "the rewritten row")
    check(run("qpdf", "--check", covered).returncode == 0, "qpdf --check of the rewrite with the E covered")
    r = run(ztedit, "check", covered, "10", changed, "--against", PDFTEX, str(number))
    check(r.returncode != 0 and 'pdftoppm draws over "TEX"' in r.stderr,
          f"check of the rewrite with the logo's E covered: {r.stdout}{r.stderr}")


def row_hyphen_checks(ztedit, root):
    """A hyphen of the word's own that ends a row (etex_man's "ε-" before "TEX", babel's
    "TEX-" before "friendly", xyguide's "d-" before "direction", unicode-math's "active-"
    before "frac") reads in the paragraph, and a rewrite of a word before it in the paragraph
    passes --check in the page's own fonts: pdftotext -raw reads the hyphen, wherever the
    rows now break (a command's name TeX broke, read whole, may stay broken where it was),
    and qpdf --check passes the file."""
    cases = (("etex/base/etex_man.pdf", 1, "Since compatibility", "concern, ε-TEX has two modes",
              ("Since compatibility", "Since full compatibility")),
             ("latex/babel/babel.pdf", 39, "Applies the transliteration", "(simple and TEX-friendly).",
              ("Applies the", "Applies a")),
             ("generic/xypic/xyguide.pdf", 8, "Finally, arrows can bend", "starts out in the d-direction and ends",
              ("followed by", "trailed by")),
             # Option names and a path set in a typewriter face, which TeX does not break, and
             # a compound written with its hyphen elsewhere on the page; a command's name
             # broken by TeX in a typewriter face that allows it joins again.
             ("latex/unicode-math/unicode-math.pdf", 21, "If the \\tfrac command",
              "or active-frac=normalsize, respectively.", ("If not, regular", "If not, plain")),
             ("latex/unicode-math/unicode-math.pdf", 9, "The features script-font",
              "and sscript-features to apply", ("allow alternate", "allow other")),
             ("latex/amsmath/amsldoc.pdf", 31, "Explanation: Certain extra", "directory /tex-archive/fonts/latex/mf, or",
              ("you could try", "you might try")),
             ("latex/base/fntguide.pdf", 34, "Thus, the symbols", "become unavailable in sub-encodings > x.",
              ("that are available", "that remain available")),
             ("latex/amsmath/amsldoc.pdf", 23, "whereupon the document",
              "the command \\DeclarePairedDelimiter for defining", ("would contain", "would hold")))
    for name, page, start, reads, (old, new) in cases:
        pdf = TEXDOC + name
        number, text = paragraph_text(ztedit, pdf, page, start)
        check(reads in text, f"{name} p. {page} reads {reads!r} in {text!r}")
        out = os.path.join(root, "row_hyphen_" + os.path.basename(name) + str(page) + ".pdf")
        r = run(ztedit, "rewrite", pdf, str(page), str(number), text.replace(old, new), out, "--check")
        check(r.returncode == 0 and "check: ok" in r.stdout and "its own font" in r.stdout,
              f"rewrite of {name} p. {page} with {new!r}: {r.stdout}{r.stderr}")
        if r.returncode != 0:
            continue
        read = run("pdftotext", "-raw", "-f", str(page), "-l", str(page), out, "-").stdout
        written = "".join(reads.replace(old, new).split())
        # A word the page broke with a hyphen the text drops may stay broken on its rows.
        unbroken = re.sub(r"(?<=[A-Za-z])-\n(?=[a-z])", "", read)
        check(written in "".join(read.split()) or written in "".join(unbroken.split()),
              f"pdftotext -raw of {name} p. {page} reads {reads!r}: {read[:600]!r}")
        check(run("qpdf", "--check", out).returncode == 0, f"qpdf --check of the rewrite of {name} p. {page}")
# Footnotes, each read as one paragraph with its mark: etex_man's of two rows (its first
# row, after the raised mark, as wide as the text above, its last "TEX."), and pages where
# notes stand one under the other, each opened by its mark. longtable pp. 2-3's
# demonstration table, whose rows (cells "*", "Lots of lines like this.", "*") are table
# rows, reads each one paragraph.
NOTES = (("etex/base/etex_man.pdf", 1,
          ["1The TEX3 program; for the moment there are no plans to extend the software related to TEX."]),
         ("latex/tools/longtable.pdf", 3,
          ["1This is a footnote.", "2longtable takes special precautions, so that footnotes may also be used in \u2018p\u2019 "
           "columns.", "3You can also use the plain TEX syntax \\LTchunksize=10."]),
         ("generic/xypic/xyguide.pdf", 2,
          ["1PostScript is a registered Trademark of Adobe, Inc. [1].",
           "2If you use the version 2 loading command \\input xypic (or the xypic document style option) then the v2 "
           "option described in section 4.2 will be loaded automatically."]),
         ("latex/tools/multicol.pdf", 3,
          ["4Look at the next paragraph, it was set with the \\sloppy declaration.",
           "5The reason behind this behavior is the asynchronous character of the TEX page builder. However, this could be "
           "avoided by defining very complicated output routines which don\u2019t use TEX primitives like \\insert but do "
           "everything by hand. This is clearly beyond the scope of a weekend problem.",
           "6This message will be generated even if there are no footnotes in this part of the text."]))


def letters(text):
    """The letters of a text, spaces left out, each with how often it occurs."""
    return sorted(c for c in text if not c.isspace())


def read_in_its_box(pdf, page, paragraph, words):
    """Whether pdftotext reads in the paragraph's box exactly the paragraph's letters."""
    box = viewed_box(pdf, page, paragraph["box"])
    return letters("".join(w[0] for w in words if box_holds(box, w))) == letters(paragraph["text"])


def check_each_read_whole(ztedit, name, page, texts, what, one_row):
    """Each text is one paragraph of the page (of one row, if asked), holding exactly the
    letters pdftotext reads in its box."""
    pdf = TEXDOC + name
    listed = json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)
    words = page_words(pdf, page)
    for text in texts:
        found = [p for p in listed if p["text"] == text]
        check(len(found) == 1 and (not one_row or len(found[0]["rows"]) == 1) and
              read_in_its_box(pdf, page, found[0], words),
              f"{name} p. {page}: {what} {text[:40]!r} one paragraph: "
              f"{[p['text'][:90] for p in listed if max(text.split(), key=len) in p['text']]}")


def footnote_checks(ztedit, root):
    """Each footnote reads as one paragraph with its mark, holding the words pdftotext reads
    in its box and no others; longtable's demonstration rows one paragraph a row. A word of
    etex_man's footnote rewritten passes --check and qpdf --check, and pdftotext reads every
    other word of the page where it was, the note's first row one line with its mark."""
    for name, page, notes in NOTES:
        check_each_read_whole(ztedit, name, page, notes, "the note", False)
    table = TEXDOC + "latex/tools/longtable.pdf"
    for page, rows in ((2, 24), (3, 11)):
        listed = json.loads(run(ztedit, "paragraphs", table, str(page), "--json").stdout)
        demo = [p for p in listed if "of lines like this" in p["text"]]
        words = page_words(table, page)
        cells = [w for w in words if w[0] == "Lots"]
        check(len(demo) == len(cells) == rows and
              all(len(p["rows"]) == 1 and read_in_its_box(table, page, p, words) for p in demo),
              f"longtable p. {page}'s demonstration rows, {len(cells)} in pdftotext: {[p['text'] for p in demo]}")
    etex = TEXDOC + "etex/base/etex_man.pdf"
    number, text = paragraph_text(ztedit, etex, 1, "1The TEX3 program")
    out = os.path.join(root, "footnote.pdf")
    if not rewritten_sound(ztedit, etex, 1, number, text.replace("software", "programs"), out, "etex_man's footnote"):
        return
    note = [p for p in json.loads(run(ztedit, "paragraphs", etex, "1", "--json").stdout) if p["paragraph"] == number][0]
    box = viewed_box(etex, 1, note["box"])
    before, after = page_words(etex, 1), page_words(out, 1)
    kept = set((w[0], round(w[1], 1), round(w[2], 1)) for w in after)
    moved = [w[0] for w in before if not box_holds(box, w) and (w[0], round(w[1], 1), round(w[2], 1)) not in kept]
    check(not moved, f"etex_man p. 1: pdftotext no longer reads {moved[:5]} where they were after the note's rewrite")
    lines = [" ".join(html_text(t) for t in re.findall(r">([^<]*)</word>", line)) for line in
             re.findall(r"<line .*?</line>", run("pdftotext", "-f", "1", "-l", "1", "-bbox-layout", out, "-").stdout, re.S)]
    check("1 The T X3 program; for the moment there are no plans to extend the programs related to" in lines and
          "TEX." in lines, f"pdftotext's lines of the rewritten note: {lines[-4:]}")


# Table rows read one paragraph each: longtable p. 3's demonstration row with the raised
# "2" after its text keeps its last "*" cell, as the row with the "1" inside does; on p. 2
# the row of cells "That was \hline\hline" and the \multicolumn row centred under it,
# and ltxtable p. 3's last body row and its foot row, stand apart, cell by cell.
TABLE_ROWS = (("latex/tools/longtable.pdf", 3, ["* Lots of lines like this2 *", "* Lots1 of lines like this. *"]),
              ("latex/tools/longtable.pdf", 2,
               ["* That was a \\hline . *", "* That was \\hline\\hline . *", "This is a \\multicolumn{2}{||c||}"]),
              ("latex/carlisle/ltxtable.pdf", 3, ["a a aaaa", "c ccccc", "foot"]))


def table_row_checks(ztedit):
    """Each table row is one paragraph of one row holding exactly the letters pdftotext
    reads in its box, a raised mark among them."""
    for name, page, rows in TABLE_ROWS:
        check_each_read_whole(ztedit, name, page, rows, "the table row", True)


def spanning_note_checks(ztedit):
    """multicol p. 1's notes under its three columns: the second, whose first row starts in
    the left column and runs across the gutters to the right column's edge, reads as one
    paragraph of its two rows with its mark, as the first does of its one, each holding the
    letters pdftotext reads in its box and no others."""
    pdf = TEXDOC + "latex/tools/multicol.pdf"
    listed = json.loads(run(ztedit, "paragraphs", pdf, "1", "--json").stdout)
    words = page_words(pdf, 1)
    for note, rows in (("\u2217This file has version number v1.9d, last revised 2021/11/30.", 1),
                       ("\u2020Note: This package is released under terms which affect its use in commercial "
                        "applications. Please see the details at the top of the source file.", 2)):
        found = [p for p in listed if p["text"] == note]
        check(len(found) == 1 and len(found[0]["rows"]) == rows and read_in_its_box(pdf, 1, found[0], words),
              f"multicol p. 1: the note {note[:40]!r} one paragraph of {rows} rows: "
              f"{[p['text'][:90] for p in listed if p['size'] < 8]}")


def rows_in_box(pdf, page, box, turned):
    """The rows pdftotext reads in a box of the page as shown (x0, y0, x1, y1 from its top
    left), the box widened by 10 pt along them: (across0, across1, along0, along1, the
    row's words in their order along it) of each, in order across."""
    along = (lambda w: (w[2], w[4])) if turned else (lambda w: (w[1], w[3]))
    across = (lambda w: (w[1], w[3])) if turned else (lambda w: (w[2], w[4]))
    wide = (box[0], box[1] - 10, box[2], box[3] + 10) if turned else (box[0] - 10, box[1], box[2] + 10, box[3])
    rows = []
    for w in sorted((w for w in page_words(pdf, page) if box_holds(wide, w)), key=lambda w: across(w)[0]):
        a0, a1 = across(w)
        if rows and a0 < rows[-1][1] - 0.5 * (a1 - a0):
            rows[-1] = (rows[-1][0], max(rows[-1][1], a1), min(rows[-1][2], along(w)[0]), max(rows[-1][3], along(w)[1]),
                        rows[-1][4] + [w])
        else:
            rows.append((a0, a1) + along(w) + ([w],))
    # Turned a quarter clockwise as shown, a row reads up the page.
    return [r[:4] + ([w[0] for w in sorted(r[4], key=lambda w: -along(w)[1] if turned else along(w)[0])],)
            for r in rows]


def row_middles(pdf, page, box, turned):
    """The middles along their rows of the rows pdftotext reads in a box of the page as
    shown (rows_in_box)."""
    return [round((r[2] + r[3]) / 2, 1) for r in rows_in_box(pdf, page, box, turned)]


def shifted_by_hand(root, pdf, name, along):
    """The rewritten file with the rows the rewrite wrote (its one block set with a
    matrix of its own) moved ALONG points along them, as a writer that set them off their
    axis would."""
    qdf = os.path.join(root, name + "_qdf.pdf")
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", pdf, qdf], check=True)
    with open(qdf, "rb") as f:
        data = f.read()
    written = b"q\n1 0 0 1 0 0 cm\nBT\n"
    check(data.count(written) == 1, f"{name}: the rewrite writes its rows in one block of their own")
    with open(qdf, "wb") as f:
        f.write(data.replace(written, b"q\n1 0 0 1 %g 0 cm\nBT\n" % along))
    out = os.path.join(root, name + ".pdf")
    with open(out, "wb") as f:
        subprocess.run(["fix-qdf", qdf], stdout=f, check=True)
    return out


def centred_row_checks(ztedit, root):
    """The rows of a centred title block rewritten stay on its axis, and a check of the
    rewrite against the original says so; the same rows moved off it by hand (6 pt along
    them) fail that check, upright (multicol's author, e-mail and date rows) and turned
    (lscape's author over the date, set along the page's height)."""
    for name, start, change, turned in (("latex/tools/multicol.pdf", "Frank", ("source", "package"), False),
                                        ("latex/graphics/lscape.pdf", "D.", ("Carlisle", "Carlysle"), True)):
        rewritten = centred_rewrite(ztedit, root, name, start, change, turned)
        if not rewritten:
            continue
        out, text, number, box, axis = rewritten
        pdf = TEXDOC + name
        shifted = shifted_by_hand(root, out, "off_axis", 6)
        moved = row_middles(shifted, 1, box, turned)
        check(len(moved) == len(axis) and any(abs(m - a - (-6 if turned else 6)) < 0.1 for m, a in zip(moved, axis)),
              f"{name}: pdftotext reads the rows moved by hand at {moved}, before {axis}")
        r = run(ztedit, "check", shifted, "1", text, "--against", pdf, str(number))
        check(r.returncode != 0 and "pt off the axis its centred rows stood on" in r.stderr,
              f"{name}: check of the rows moved off their axis: {r.stdout}{r.stderr}")


def qpdf_copy(root):
    """pgfmanual as qpdf writes it again, its objects in object streams."""
    out = os.path.join(root, "pgfmanual_streamed.pdf")
    if not os.path.exists(out):
        subprocess.run(["qpdf", "--object-streams=generate", PGFMANUAL, out], check=True)
    return out


def damaged_etex_man(root):
    """etex_man.pdf shifted by bytes before its header, as a mail program may leave it."""
    out = os.path.join(root, "etex_man_shifted.pdf")
    with open(ETEX_MAN, "rb") as f, open(out, "wb") as g:
        g.write(shifted_by_bytes(f.read()))
    return out


# Justified paragraphs rewritten with a word changed, in the file TeX wrote, in a copy
# qpdf wrote, in a damaged copy, with the page's text in layers and turned on its page
# (lscape's rows read up the page, their end at the top), and on a page that hangs commas
# past its column's edge, a row ending in one rewritten to reach where the page's rows ending
# in a comma do (circuitikz p. 9's "Lindner," at 514.38, 1.12 pt past the paragraph's widest
# row): (the file, made in the scratch folder, the page, the paragraph's start, the change,
# the right edge its first row may reach as the page shows it).
RIGHT_EDGE_REWRITES = ((lambda root: PGFMANUAL, 32, "Admittedly", ("Admittedly", "Certainly"), 531.50),
                       (lambda root: TEXDOC + "latex/graphics/lscape.pdf", 1, "I\u2019ve made", ("made", "done"),
                        150.70),
                       (qpdf_copy, 32, "Admittedly", ("Admittedly", "Certainly"), 531.50),
                       (damaged_etex_man, 1, "Since compatibility", ("main concern", "chief concern"), 477.45),
                       (etex_man_in_layers, 1, "We have tried", ("as compatible", "as faithful"), 477.42),
                       (lambda root: TEXDOC + "latex/circuitikz/circuitikzmanual.pdf", 9, "Copyright",
                        (" Massimo", ""), 514.38))


def right_edge_checks(ztedit, root):
    """A justified paragraph keeps inside its right edge: each rewrite of
    RIGHT_EDGE_REWRITES passes --check and qpdf --check, and a check of it against the
    original passes with its written rows moved by hand by 0.4 pt towards their ends
    (pdftotext reads them within half a point of the edge) and fails them moved by 1.5 pt,
    with the reason and the edge, where the old row reaching furthest ended or, for a row
    ending in a mark the page hangs, where the page's old rows ending in it did (pdftotext
    -bbox)."""
    for make, page, start, change, edge in RIGHT_EDGE_REWRITES:
        pdf = make(root)
        what = f"{os.path.basename(pdf)} p. {page} {start!r} with {change[1]!r}"
        paragraph = listed_paragraph(ztedit, pdf, page, start)
        if not paragraph:
            continue
        text = paragraph["text"].replace(*change, 1)
        out = os.path.join(root, "right_edge.pdf")
        if not rewritten_sound(ztedit, pdf, page, paragraph["paragraph"], text, out, what):
            continue
        for along, reason in ((0.4, None), (1.5, "pt past the paragraph's right edge, at %.2f" % edge)):
            moved = shifted_by_hand(root, out, "right_edge_moved", along)
            r = run(ztedit, "check", moved, str(page), text, "--against", pdf, str(paragraph["paragraph"]))
            passed = r.returncode == 0 and "check: ok" in r.stdout
            check(passed if reason is None else not passed and reason in r.stderr,
                  f"{what}, its rows moved by {along} pt: {r.stdout}{r.stderr}")


def centred_rewrite(ztedit, root, name, start, change, turned):
    """Page 1's centred paragraph of NAME that starts with START rewritten with one word
    changed: --check passes, each row keeps its words (the one changed) and its middle
    along it as pdftotext reads them, and a check against the original passes. The
    rewritten file, the text, the paragraph's number, its box as shown and the rows'
    middles; None where the rewrite failed."""
    pdf = TEXDOC + name
    number, text = paragraph_text(ztedit, pdf, 1, start + " ")
    text = text.replace(*change)
    listed = json.loads(run(ztedit, "paragraphs", pdf, "1", "--json").stdout)
    box = viewed_box(pdf, 1, listed[number - 1]["box"])
    out = os.path.join(root, "centred.pdf")
    if not rewritten_sound(ztedit, pdf, 1, number, text, out, f"{name}'s centred rows"):
        return None
    axis = row_middles(pdf, 1, box, turned)
    check(len(axis) >= 2 and max(axis) - min(axis) < 0.1 and row_middles(out, 1, box, turned) == axis,
          f"{name}: pdftotext reads the rows' middles {row_middles(out, 1, box, turned)}, before {axis}")
    words = [[change[1] if w == change[0] else w for w in r[4]] for r in rows_in_box(pdf, 1, box, turned)]
    got = [r[4] for r in rows_in_box(out, 1, box, turned)]
    check(got == words, f"{name}: pdftotext reads the rows {got}, wanted {words}")
    r = run(ztedit, "check", out, "1", text, "--against", pdf, str(number))
    check(r.returncode == 0 and "check: ok" in r.stdout, f"{name}: check of the rewrite: {r.stdout}{r.stderr}")
    return out, text, number, box, axis


def same_length_centred_checks(ztedit, root):
    """A word of a centred author row changed for one of its length (two letters swapped)
    keeps every row's break and each row on the old axis: calc's authors a point short
    of the column over the date, rotating's three authors side by side over "printed"
    and the date, lscape's turned author row over the date."""
    for name, start, change, turned in (("latex/tools/calc.pdf", "Kresten", ("Kresten", "Kersten"), False),
                                        ("latex/graphics/rotating.pdf", "Robin", ("Fairbairns", "Fiarbairns"), False),
                                        ("latex/graphics/lscape.pdf", "D.", ("Carlisle", "Cralisle"), True)):
        centred_rewrite(ztedit, root, name, start, change, turned)


# Centred author rows whose names TeX set apart by far more than a word space: the
# document, the first word of the author block, and the change made to it (a name's
# letters swapped, a first name taken out).
AUTHOR_GAP_REWRITES = (("latex/graphics/rotating.pdf", "Robin", ("Fairbairns", "Fiarbairns")),
                       ("latex/graphics/rotating.pdf", "Robin", ("Robin Fairbairns", "Fairbairns")),
                       ("latex/tools/array.pdf", "Frank", ("Mittelbach", "Mitetlbach")))


def row_words(pdf, box, start):
    """pdftotext's words in a box of page 1 as shown on the row of the first word START
    (a raised mark on it too), left to right."""
    inside = [w for w in page_words(pdf, 1) if box_holds(box, w)]
    first = next((w for w in inside if w[0] == start), None)
    return sorted((w for w in inside if first and w[2] < first[4] and w[4] > first[2]), key=lambda w: w[1])


def author_gap_checks(ztedit, root):
    """A centred author row rewritten with one name changed keeps the width of every gap
    that sets its names apart, within 0.1 pt as pdftotext -bbox reads them (the changed
    name's words move), and stands centred as a whole on its old axis; the words read in
    their order, --check and qpdf --check pass."""
    for name, start, change in AUTHOR_GAP_REWRITES:
        pdf = TEXDOC + name
        number, text = paragraph_text(ztedit, pdf, 1, start + " ")
        new = text.replace(*change, 1)
        listed = json.loads(run(ztedit, "paragraphs", pdf, "1", "--json").stdout)
        box = viewed_box(pdf, 1, listed[number - 1]["box"])
        out = os.path.join(root, "author_gaps.pdf")
        if not rewritten_sound(ztedit, pdf, 1, number, new, out, f"{name}'s authors as {new!r}"):
            continue
        was, got = row_words(pdf, box, start), row_words(out, box, new.split()[0])
        wanted = " ".join(w[0] for w in was).replace(*change, 1).split()
        check([w[0] for w in got] == wanted, f"{name}: pdftotext reads the authors {[w[0] for w in got]}, wanted {wanted}")
        size = 11.955  # the author block's
        wide = [[b[1] - a[3] for a, b in zip(row, row[1:]) if b[1] - a[3] > size] for row in (was, got)]
        check(len(wide[0]) >= 1 and len(wide[0]) == len(wide[1]) and
              all(abs(a - b) <= 0.1 for a, b in zip(*wide)), f"{name}: the gaps between the names {wide[1]}, before {wide[0]}")
        middles = [(row[0][1] + row[-1][3]) / 2 if row else 0 for row in (was, got)]
        check(abs(middles[0] - middles[1]) <= 0.1, f"{name}: the authors' middle {middles[1]:.2f}, before {middles[0]:.2f}")


# longtable p. 3's demonstration row "* Lots of lines like this. *", whose cells "*",
# "Lots of lines", "like this." and "*" stand apart by wide gutters (a double rule in
# the one after "lines"; the table is set @{*}r||p{1in}@{*}, "Lots of lines" flush
# right), rewritten: the new text, the words [first, end) of the old row that make the
# cell it changes and the edge that cell keeps, or the reason the rewrite is refused. A
# flush-right cell grows to the left, away from the rule.
CELL_REWRITES = (("* Lot of lines like this. *", (1, 4), "right", None),
                 ("* Lots of lines like that. *", (4, 6), "left", None),
                 ("* Lots of lines like this. *", (0, 0), "left", None),
                 ("* Heaps of lines like this. *", (1, 4), "right", None),
                 ("* Lots and lots of lines like this. *", (1, 4), "right", None),
                 ("* Lots of lines like this and that too. *", None, None, "wider than the cell has room for"),
                 ("* Lots of rows like these. *", None, None, "more than one cell"))


def words_in_box(words, box, height):
    """pdftotext's words whose middles lie in a box of the page's user space, left to right."""
    x0, y0, x1, y1 = box
    return sorted((w for w in words if x0 <= (w[1] + w[3]) / 2 <= x1 and y0 <= height - (w[2] + w[4]) / 2 <= y1),
                  key=lambda w: w[1])


def same_word(a, b):
    return a[0] == b[0] and all(abs(a[i] - b[i]) <= 0.1 for i in range(1, 5))


def rewritten_cell(ztedit, table, page, number, new, out, reason, what, style=()):
    """Whether paragraph NUMBER of the page, a table row, rewritten as NEW into OUT in
    the STYLE given (ztedit's style arguments) with --check passed it and qpdf --check
    passes the file; with a REASON, checks that the rewrite is refused with it and writes
    no file."""
    if os.path.exists(out):
        os.remove(out)
    done = run(ztedit, "rewrite", table, str(page), str(number), new, out, *style, "--check")
    if reason:
        check(done.returncode != 0 and reason in done.stderr and not os.path.exists(out),
              f"{what} is refused: {done.stdout} {done.stderr}")
        return False
    check(done.returncode == 0 and "check: ok" in done.stdout, f"{what}: {done.stdout} {done.stderr}")
    if done.returncode != 0:
        return False
    check(run("qpdf", "--check", out).returncode == 0, f"qpdf --check of {what}")
    return True


def cell_rewrite_checks(ztedit, root):
    """A rewrite of a table row changes one cell: pdftotext reads its new words from where
    the cell began (up to where it ended, in a column set flush right), every word of the
    other cells where it read it before, and pdftoppm
    draws the row's last cell as before; the row reads as one paragraph again; qpdf
    --check passes the file. A change that
    outgrows its cell (runs into the next), or that changes two
    cells, is refused with the reason and writes no file."""
    table = TEXDOC + "latex/tools/longtable.pdf"
    listed = json.loads(run(ztedit, "paragraphs", table, "3", "--json").stdout)
    number = next(i for i, p in enumerate(listed, 1) if p["text"] == "* Lots of lines like this. *")
    box = listed[number - 1]["box"]
    height = 841.89  # A4
    before = words_in_box(page_words(table, 3), box, height)
    check([w[0] for w in before] == "* Lots of lines like this. *".split(), f"the row's words: {before}")
    last_cell = tuple(before[-1][1:])
    for new, cell, edge, reason in CELL_REWRITES:
        out = os.path.join(root, "cell.pdf")
        if not rewritten_cell(ztedit, table, 3, number, new, out, reason, f"the table row as {new!r}"):
            continue
        after = words_in_box(page_words(out, 3), box, height)
        check([w[0] for w in after] == new.split(), f"pdftotext reads the row as {new!r}: {[w[0] for w in after]}")
        first, end = cell
        for w in before[:first] + before[end:]:
            check(any(same_word(w, v) for v in after), f"{w[0]!r} at {w[1]:.1f} stays in its cell after {new!r}: {after}")
        last = end - 1 + len(after) - len(before)  # the changed cell's last word now
        if first < end and edge == "left":
            check(len(after) > first and abs(after[first][1] - before[first][1]) <= 0.1,
                  f"the changed cell of {new!r} starts where it did: {after}")
        if first < end and edge == "right":
            check(0 <= last < len(after) and abs(after[last][3] - before[end - 1][3]) <= 0.1,
                  f"the changed cell of {new!r} ends where it did: {after}")
        check(dark_pixels(out, 3, last_cell, root) == dark_pixels(table, 3, last_cell, root),
              f"pdftoppm draws the row's last cell as before after {new!r}")
        again = json.loads(run(ztedit, "paragraphs", out, "3", "--json").stdout)
        check(len(again) == len(listed) and again[number - 1]["text"] == new,
              f"the rewritten row reads as one paragraph {new!r}: {[p['text'] for p in again[number - 2:number + 1]]}")


# Rows of longtable's tables whose cells mix faces or carry a raised footnote mark: page,
# the row, its new text, the indices of pdftotext's words of the row (a mark is a word of
# its own there) that may move (the changed words and those after them in their cell; in
# the flush-right column, before them), or the reason the rewrite is refused.
MIXED_CELL_REWRITES = (
    (3, "* Lots1 of lines like this. *", "* Lots1 of rows like this. *", {1, 2, 3, 4}, None),
    (3, "* Lots1 of lines like this. *", "* Lots1 of lines like that. *", {6}, None),
    (3, "* Lots of lines like this2 *", "* Lot of lines like this2 *", {1, 2, 3}, None),
    (3, "* Lots of lines like this2 *", "* Lots of lines liked this2 *", {4, 5, 6}, None),
    (2, "\\\\ command. *", "\\\\ command! *", {1}, None),
    (2, "* See the effect of \\\\[10pt] ? *", "* See the effect of \\\\[10pt] ! *", {6}, None),
    (2, "* That was \\hline\\hline . *", "* That way \\hline\\hline . *", {1, 2}, None),
    (3, "* Lots1 of lines like this. *", "* Lot1 of lines like this. *", None, "mix faces, sizes or raised marks"),
    (2, "* Each row ends with a", "* Every row ends with a", {1}, None),  # to the left, away from the rule
    (2, "\\\\ command. *", "\\\\ command, and then some more words. *", None, "wider than the cell has room for"),
)


def coloured_glyphs(pdf, page):
    """The glyphs mutool draws on the page in a colour other than black: (colour, font,
    letter, baseline y), sorted."""
    out, colour, font = [], "0", ""
    for line in run("mutool", "trace", pdf, str(page)).stdout.splitlines():
        if "<fill_text" in line:
            colour = re.search(r' color="([^"]*)"', line).group(1)
        elif "<span font=" in line:
            font = re.search(r'<span font="([^"]*)"', line).group(1)
        elif "<g unicode=" in line and colour != "0":
            out.append((colour, font, re.search(r'unicode="([^"]*)"', line).group(1),
                        round(float(re.search(r' y="([^"]*)"', line).group(1)), 2)))
    return sorted(out)


def mixed_cell_rewrite_checks(ztedit, root):
    """A rewrite of one cell of a table row whose cells mix faces (a typewriter cell
    beside roman ones) or carry a raised mark: pdftotext reads every word of the row but
    the changed ones and those after them in their cell where it read it before, the
    raised mark as high as before after the word it follows, the row's new words in order;
    mutool draws the red marks in their face and colour on their baselines as before;
    pdftoppm draws the row's last cell as before; the row reads as one paragraph again;
    qpdf --check passes the file. A change of the marked word itself or one that outgrows
    its cell is refused with the reason, and so is a rewrite of a row of cells with a
    style."""
    table = TEXDOC + "latex/tools/longtable.pdf"
    height = 841.89  # A4
    for page, old, new, moving, reason in MIXED_CELL_REWRITES:
        what = f"longtable p. {page} {old!r} as {new!r}"
        listed = json.loads(run(ztedit, "paragraphs", table, str(page), "--json").stdout)
        number = next(i for i, p in enumerate(listed, 1) if p["text"] == old)
        box = listed[number - 1]["box"]
        before = words_in_box(page_words(table, page), box, height)
        out = os.path.join(root, "mixed_cell.pdf")
        if not rewritten_cell(ztedit, table, page, number, new, out, reason, what):
            continue
        after = words_in_box(page_words(out, page), box, height)
        check("".join(w[0] for w in after) == "".join(new.split()), f"pdftotext reads {what}: {[w[0] for w in after]}")
        for i, w in enumerate(before):
            if i not in moving:
                check(any(same_word(w, v) for v in after), f"{what}: {w[0]!r} at {w[1]:.1f} stays: {after}")
        for i, w in enumerate(before):
            if i in moving and i > 0 and abs(w[1] - before[i - 1][3]) <= 0.1 and w[2] < before[i - 1][2] - 1:
                mark = next((v for v in after if v[0] == w[0] and abs(v[2] - w[2]) <= 0.1 and abs(v[4] - w[4]) <= 0.1), None)
                check(mark is not None and any(abs(mark[1] - v[3]) <= 0.1 and v[0] == before[i - 1][0] for v in after),
                      f"{what}: the raised {w[0]!r} stays raised after {before[i - 1][0]!r}: {after}")
        last_cell = tuple(before[-1][1:])
        check(dark_pixels(out, page, last_cell, root) == dark_pixels(table, page, last_cell, root),
              f"pdftoppm draws the last cell of {what} as before")
        marks = coloured_glyphs(out, page)
        check(marks == coloured_glyphs(table, page), f"{what}: mutool draws the red marks as before: {marks}")
        again = json.loads(run(ztedit, "paragraphs", out, str(page), "--json").stdout)
        check(len(again) == len(listed) and again[number - 1]["text"] == new,
              f"{what} reads as one paragraph: {[p['text'] for p in again[number - 2:number + 1]]}")
    listed = json.loads(run(ztedit, "paragraphs", table, "3", "--json").stdout)
    number = next(i for i, p in enumerate(listed, 1) if p["text"] == "* Lots of lines like this. *")
    out = os.path.join(root, "styled_cell.pdf")
    done = run(ztedit, "rewrite", table, "3", str(number), "* Lot of lines like this. *", out, "--size", "9", "--check")
    check(done.returncode != 0 and "a style can't be given to a row of table cells" in done.stderr and
          not os.path.exists(out), f"a table row rewritten with --size is refused: {done.stdout} {done.stderr}")


# Entries of tables of contents, each a row of its number, title, leader dots and page
# number, rewritten with a word of the title changed: (document, page, the entry's start,
# old words, new words, the reason it is refused). pgfmanual's (LuaTeX) and unicode-math's
# (XeTeX) are set in CID fonts of two-byte codes; 21.2's leader dots stand further from its
# title than a cell's gutter.
CONTENTS_ENTRY_REWRITES = (
    ("generic/pgf/pgfmanual.pdf", 9, "19.6 Graph Edges:", "Edges:", "Arcs:", None),
    ("generic/pgf/pgfmanual.pdf", 9, "19.9.4 Placement On a Circle", "a Circle", "a Circle Of Many Nodes", None),
    ("generic/pgf/pgfmanual.pdf", 9, "21.2 Child Paths", "Child Nodes", "Child Nodes And Their Trees", None),
    ("generic/pgf/pgfmanual.pdf", 9, "19.6.1 Options For All Edges", "Two Groups",
     "Two Groups Of Many Many Nodes Set Round Their Middles And More", "wider than the cell has room for"),
    ("generic/pgf/pgfmanual.pdf", 14, "48.2 Starting and Continuing", "a Chain", "a Chain Of Nodes", None),
    # XeTeX: its page number a little less than a size past the last dot, its number as near
    # its title.
    ("latex/unicode-math/unicode-math.pdf", 2, "5.2 Bold style", "Bold style", "Bold styles", None),
    ("latex/unicode-math/unicode-math.pdf", 2, "5.5.1 Nabla", "Nabla", "Nab", None),
    # Titles with pieces in a typewriter face (command names, option names in quotes), a
    # word before or after them changed; lineno's line numbers stand left of its rows.
    ("latex/lineno/lineno.pdf", 1, "2.1 Basic code", "Basic", "Plain", None),
    ("latex/lineno/lineno.pdf", 1, "3.1 Inserting", "calls", "requests", None),
    ("latex/lineno/lineno.pdf", 1, "4.2 The", "The", "A", None),
    ("latex/hyperref/hyperref.pdf", 2, "6.2 Definition of", "Definition", "Meaning", None),
    ("latex/hyperref/hyperref.pdf", 2, "6.4.2 Hooks for", "Hooks", "Hook", None),
    ("latex/hyperref/hyperref-doc.pdf", 2, "7.8 \\IfHyperBooleanExists", " and ", " or ", None),
    ("latex/hyperref/hyperref-doc.pdf", 2, "7.1 Option", "Option", "Setting", None),
)


def contents_entry_rewrite_checks(ztedit, root):
    """Each of CONTENTS_ENTRY_REWRITES on its page extracted with qpdf: --check and qpdf
    --check pass; pdftotext -bbox reads the number, the title's first word and the page
    number where they were (0.05 pt), the new title in order, every leader dot at a place
    it had or on the grid of the dots before the first, the first a space past the title
    and less than a dot further, and every other word of the page where it was. A rewrite
    with a style, which would set the entry as running text and move its page number, is
    refused with the reason and writes no file."""
    for name, page, start, old, new, reason in CONTENTS_ENTRY_REWRITES:
        what = f"{name} p. {page} {start!r} with {old!r} as {new!r}"
        pdf = os.path.join(root, f"contents-{os.path.basename(name)}-{page}.pdf")
        subprocess.run(["qpdf", TEXDOC + name, "--pages", ".", str(page), "--", pdf], check=True)
        listed = json.loads(run(ztedit, "paragraphs", pdf, "1", "--json").stdout)
        found = [p for p in listed if p["text"].startswith(start + " ") and len(p["rows"]) == 1]
        check(len(found) == 1, f"{what}: the entry reads as one paragraph of one row")
        if not found:
            continue
        entry = found[0]
        text = entry["text"].replace(old, new, 1)
        out = os.path.join(root, "contents_entry.pdf")
        if not rewritten_cell(ztedit, pdf, 1, entry["paragraph"], text, out, reason, what):
            continue
        before, after = page_words(pdf, 1), page_words(out, 1)
        top = next(w for w in before if w[0] == start.split()[0])[2]
        # The row's words: a typewriter face's tops stand up to 1.3 pt below the roman's,
        # lineno's line numbers 5 pt.
        on_row = lambda w: abs(w[2] - top) < 2  # noqa: E731
        row = lambda words: sorted((w for w in words if on_row(w)), key=lambda w: w[1])
        old_row, new_row = row(before), row(after)
        old_words, new_words = [w for w in old_row if w[0] != "."], [w for w in new_row if w[0] != "."]
        wanted = text[:text.index(" . ")].split() + [text.split()[-1]]
        check([w[0] for w in new_words] == wanted, f"{what} reads {[w[0] for w in new_words]}")
        if [w[0] for w in new_words] != wanted:
            continue
        for at in (0, 1, -1):
            check(abs(new_words[at][1] - old_words[at][1]) < 0.05,
                  f"{what}: {new_words[at][0]} at {new_words[at][1]:.2f}, {old_words[at][1]:.2f} before")
        dots = [w[1] for w in new_row if w[0] == "."]
        old_dots = [w[1] for w in old_row if w[0] == "."]
        pitch, end, space = old_dots[1] - old_dots[0], new_words[-2][3], 2.5
        on_grid = lambda x: any(abs(o - x) < 0.05 for o in old_dots) or \
            (x < old_dots[0] and abs(old_dots[0] - round((old_dots[0] - x) / pitch) * pitch - x) < 0.05)
        check(dots and all(on_grid(d) for d in dots) and end + space < dots[0] < end + space + pitch + 1,
              f"{what}: its leader dots at {[round(d, 1) for d in dots[:3]]}, the title ending at {end:.1f}")
        lost = [w[0] for w in before if not on_row(w) and not any(same_word(w, v) for v in after)]
        check(not lost, f"{what}: pdftotext no longer reads {lost[:5]} where they were")
        if start.startswith("19.6 "):
            styled = os.path.join(root, "contents_styled.pdf")
            for style in (["--colour", "0,0,0"], ["--bold"], ["--range", "5:10:size=12"]):
                if os.path.exists(styled):
                    os.remove(styled)
                done = run(ztedit, "rewrite", pdf, "1", str(entry["paragraph"]), text, styled, *style, "--check")
                check(done.returncode != 0 and CONTENTS_STYLE_REFUSED in done.stderr and not os.path.exists(styled),
                      f"{what} with {style}: refused with the reason: {done.stdout} {done.stderr}")


CONTENTS_STYLE_REFUSED = "a style can't be given to an entry of a table of contents"


def with_page_number_moved(root):
    """rotating.pdf with p. 1's entry "2.1 Package options" made "2.1 Package option", its
    page number drawn 10 pt left of its place, as the writer that set such an entry again
    as running text left it."""
    qdf = os.path.join(root, "rotating_qdf.pdf")
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", ROTATING, qdf], check=True)
    with open(qdf, "rb") as f:
        data = f.read()
    title, shown, moved = b"(p)1(tions)]TJ", b"[-1806(2)]TJ", b"[-806(2)]TJ"
    at = data.index(shown, data.index(title))
    data = data[:at] + moved + data[at + len(shown):]
    data = data.replace(title, b"(p)1(tion)]TJ", 1)
    edited = os.path.join(root, "rotating_moved_qdf.pdf")
    with open(edited, "wb") as f:
        f.write(data)
    out = os.path.join(root, "rotating_moved.pdf")
    with open(out, "wb") as f:
        subprocess.run(["fix-qdf", edited], stdout=f, check=True)
    return out


# Entries of rotating p. 1's contents (red link titles, black leaders and page numbers):
# the entry, the word changed in its title.
CONTENTS_REWRITES = (
    ("2.1 Package options", ("options", "selections")),
    ("2.1 Package options", ("options", "opts")),
    ("2.3 Other environments and commands", ("environments", "surroundings")),
    ("5.1 Rotated captions only", ("captions", "titles")),
    # Bold entries, their page numbers read apart and set by the pen after the title.
    ("4 Turning and rotation environments", ("Turning", "Spinning")),
    ("6 Last-minute infrastructure", ("infrastructure", "structure")),
    ("7 History", ("History", "Histories")),
)


def replaced_contents_line_checks(ztedit, root):
    """A contents entry's line replaced with a new title keeps its page number and leaders
    where they ended, and --check reads its leaders as one however many dots the text gave."""
    runs = json.loads(run(ztedit, "runs", PGFMANUAL, "3", "--json").stdout)
    line = next((r["line"] for r in runs if r["text"].startswith("1.2 Comparison with Other")), None)
    check(line is not None, "pgfmanual p. 3: the line of the entry 1.2")
    if line is None:
        return
    out = os.path.join(root, "contents_line.pdf")
    r = run(ztedit, "replace", PGFMANUAL, "3", str(line), "1.2 Comparison with Graphics Packages . . . . . 28", out,
            "--check")
    check(r.returncode == 0 and "check: ok" in r.stdout, f"replace of the entry 1.2: {r.stdout}{r.stderr}")
    if r.returncode != 0:
        return
    check(run("qpdf", "--check", out).returncode == 0, "qpdf --check of the replaced entry 1.2")
    rows = []
    for words in (page_words(PGFMANUAL, 3), page_words(out, 3)):
        first = next(w for w in words if w[0] == "1.2")
        rows.append(sorted((w for w in words if abs((w[2] + w[4]) / 2 - (first[2] + first[4]) / 2) < 2),
                           key=lambda w: w[1]))
    before, after = rows
    check(after[-1][0] == "28" and abs(after[-1][1] - before[-1][1]) < 0.05 and abs(after[-1][3] - before[-1][3]) < 0.05,
          f"the entry's page number where it was: {after[-1]} {before[-1]}")
    check(after[-2][0] == "." and abs(after[-2][1] - before[-2][1]) < 0.05,
          f"the entry's last dot where it was: {after[-2]} {before[-2]}")


def contents_entry_checks(ztedit, root):
    """Entries of rotating p. 1's contents, their titles red links beside black leader dots
    and page numbers (the bold entries' page numbers read apart, drawn where the title's
    show leaves the pen), rewritten with one word of the title changed (shorter and
    longer): --check and qpdf
    --check pass, pdftotext reads every word of the page outside the title's changed
    words and the leaders where it read them (the entry's number, the page number, every
    other entry), the new word on the entry's line; mutool draws the title's letters red
    and the page numbers black as before. The same entries asked a style (for a piece of
    the title or the whole), which would set them again as running text, are refused with
    the reason and write no file; the page with an entry's page number moved, as that
    writer left it, fails `check --against` the original."""
    listed = json.loads(run(ztedit, "paragraphs", ROTATING, "1", "--json").stdout)
    before = page_words(ROTATING, 1)
    for start, (old, new) in CONTENTS_REWRITES:
        what = f"rotating p. 1 {start!r} with {new!r}"
        entry = next((p for p in listed if p["text"].startswith(start)), None)
        check(entry is not None, f"{what}: the entry reads as a paragraph: {[p['text'][:40] for p in listed]}")
        if entry is None:
            continue
        text = entry["text"].replace(old, new, 1)
        out = os.path.join(root, "contents.pdf")
        if not rewritten_sound(ztedit, ROTATING, 1, entry["paragraph"], text, out, what):
            continue
        after = page_words(out, 1)
        row = words_in_box(before, entry["box"], 841.89)  # A4
        k = [w[0] for w in row].index(old)
        moving = [w for w in row[k:] if w[1] < 480]  # the changed word, the words and leaders after it
        lost = [f"{w[0]}@{w[1]:.1f}" for w in before if w not in moving and not any(same_word(w, v) for v in after)]
        check(not lost, f"{what}: pdftotext no longer reads {lost[:6]} where it did")
        check(any(w[0] == new and abs(w[2] - row[k][2]) <= 0.5 and abs(w[1] - row[k][1]) <= 0.1 for w in after),
              f"{what}: pdftotext reads {new!r} where {old!r} began, at {row[k][1]:.1f}")
        bottom = row[k][4]
        on_line = lambda g: abs(841.89 - g[3] - bottom) < 3  # noqa: E731 (baselines from the bottom)
        title = re.split(r" \. ", text)[0]
        red = sorted(g[2] for g in coloured_glyphs(out, 1) if on_line(g) and g[0] == "1 0 0")
        check(red == sorted("".join(title.split())) and all(g[0] == "1 0 0" for g in coloured_glyphs(out, 1) if on_line(g)),
              f"{what}: mutool draws the title {title!r} red, the leaders and page number black: {red}")
        check([g for g in coloured_glyphs(out, 1) if not on_line(g)] ==
              [g for g in coloured_glyphs(ROTATING, 1) if not on_line(g)],
              f"{what}: mutool draws every other entry's title in its colour as before")
    out = os.path.join(root, "contents-running.pdf")
    for start, old, new, style in (("2.1 Package options", "options", "selections", ["--range", "0:3:colour=1,0,0"]),
                                   ("2.1 Package options", "options", "opts", ["--size", "11"]),
                                   ("4 Turning and rotation", "Turning", "Spinning", ["--range", "2:10:colour=0,0,1"]),
                                   ("7 History", "History", "Histories", ["--regular"])):
        entry = next(p for p in listed if p["text"].startswith(start))
        if os.path.exists(out):
            os.remove(out)
        r = run(ztedit, "rewrite", ROTATING, "1", str(entry["paragraph"]), entry["text"].replace(old, new, 1), out, *style)
        check(r.returncode != 0 and CONTENTS_STYLE_REFUSED in r.stderr and not os.path.exists(out),
              f"rotating p. 1's entry {start!r} with {style} is refused with the reason: {r.stdout} {r.stderr}")
    entry = next(p for p in listed if p["text"].startswith("2.1 Package options"))
    text = entry["text"].replace("options", "option", 1)
    out = with_page_number_moved(root)
    moved = [w for w in page_words(out, 1) if w[0] == "2" and abs(w[2] - 392.3) <= 0.5]
    check(moved and moved[0][1] < 490, f"the edited page moves the entry's page number: {moved}")
    r = run(ztedit, "check", out, "1", text, "--against", ROTATING, str(entry["paragraph"]))
    check(r.returncode != 0 and "in its cell of the rewritten row" in r.stdout + r.stderr,
          f"the check of a rewrite that moved a contents entry's page number: {r.stdout}{r.stderr}")


# Cells of tables set flush right (TeX's r columns: memman's copyfitting table, booktabs'
# prices, amsldoc's command names), centred (array's table of token classes) and flush
# left (booktabs' descriptions, longtable's rows), each in a row TeX set in one piece of
# text, rewritten: the document, page, the row, its new text, the index of the changed
# word among pdftotext's words of the row, the edge the cell keeps, and for a word given
# a face or size, ztedit's style arguments and what mutool draws the word in: a font
# whose name holds the text given, or the size given.
ALIGNED_CELL_REWRITES = (
    # memman's rows set as one string ("83 98 113", "88 104", "56 72") read cell by cell, as
    # the rows whose cells change faces do; each cell rewritten keeps its row's other cells.
    ("latex/memoir/memman.pdf", 52, "98", "980", 0, "right"),
    ("latex/memoir/memman.pdf", 52, "104", "1004", 0, "right"),  # after a gutter of 1.2 sizes
    ("latex/memoir/memman.pdf", 52, "95", "955", 0, "right"),  # as wide as the column's widest, "100"
    ("latex/memoir/memman.pdf", 52, "56", "58", 0, "right"),  # "72" drawn by its string
    ("latex/booktabs/booktabs.pdf", 2, "13.65", "113.65", 0, "right"),
    ("latex/amsmath/amsldoc.pdf", 29, "\\varDelta", "\\varDelt", 0, "right"),
    # fntguide's widths of fonts draw each row's name and percentage in one string: the
    # percentage keeps its right edge, the name's first word its place.
    ("latex/base/fntguide.pdf", 5, "62.5%", "60%", 0, "right"),
    ("latex/base/fntguide.pdf", 5, "Extra Condensed", "Extra Narrow", 1, "left"),
    ("latex/tools/array.pdf", 10, "0 3", "0 33", 1, "centre"),
    ("latex/tools/array.pdf", 10, "0 3", "00 3", 0, "centre"),
    # Head rows set as one string over body rows of code read a cell a column: one word
    # of a head cell rewritten, the head's other cells and the code under it where they were.
    ("latex/memoir/memman.pdf", 39, "page size command", "page size macro", 2, "left"),
    ("latex/memoir/memman.pdf", 62, "LaTeX", "TeX", 0, "left"),
    ("latex/memoir/memman.pdf", 149, "default mark definition", "default mark text", 2, "left"),
    # Two tables side by side under one head, each head row a string of its own: the
    # first table's "Abbrev." and "Example", words the second table's head holds too.
    ("latex/amsmath/amsldoc.pdf", 17, "Abbrev.", "Short", 0, "left"),
    ("latex/amsmath/amsldoc.pdf", 17, "Example", "Sample", 0, "left"),
    # One string draws the ")" that ends a cell and the "(" that begins the next column's
    # "(b)": each cell reads and rewrites alone, "(a)" in the faces of the letters of "(b)".
    ("latex/amsmath/amsldoc.pdf", 22, ")", "]", 0, "left"),
    ("latex/amsmath/amsldoc.pdf", 22, "(b)", "(a)", 0, "left"),
    # The page's own bold Palladio (a face the page sets text in), the system's serif
    # bold and italic where the page has none (embedded), and sizes.
    # memman's "98" shares its string with "83" and "113": the range counts in the cell's
    # text, the row set again around it.
    ("latex/memoir/memman.pdf", 52, "98", "98", 0, "right", ("--range", "0:2:face=Helvetica-Bold"), "URWPalladioL-Bold"),
    ("latex/memoir/memman.pdf", 52, "98", "980", 0, "right", ("--range", "0:3:face=Times-Italic"), "Italic"),
    ("latex/booktabs/booktabs.pdf", 2, "stuffed", "stuffed", 0, "left", ("--range", "0:7:face=Times-Bold"), "Bold"),
    ("latex/booktabs/booktabs.pdf", 2, "13.65", "113.65", 0, "right", ("--range", "0:6:size=12"), 12.0),
    ("latex/booktabs/booktabs.pdf", 2, "stuffed", "stuffed", 0, "left",
     ("--range", "0:7:face=Times-Italic"), "CMTI10"),  # the page's own italic
    ("latex/tools/array.pdf", 10, "0 3", "0 3", 1, "centre", ("--range", "2:3:face=Times-Bold"), "Bold"),
    ("latex/tools/array.pdf", 10, "0 3", "0 3", 1, "centre", ("--range", "2:3:size=8"), 8.0),
    # The page's CMBX10 subset lacks the h: the system's serif bold.
    ("latex/tools/longtable.pdf", 3, "* Lots of lines like this. *", "* Lots of lines like this. *", 5, "left",
     ("--range", "21:26:face=Times-Bold"), "Bold"),
)

# Words of table cells given a face or size they no longer fit in (across, or over the
# row below), or given one on part of a word, or grown over a glyph that hangs into their
# line from above (amsldoc's large parenthesis right of "(b)"): the document, page,
# the row, its new text, ztedit's style arguments and the reason the rewrite is refused.
STYLED_CELL_REFUSALS = (
    ("latex/booktabs/booktabs.pdf", 2, "per gram", "per gram", ("--range", "4:8:size=30"),
     "wider than the cell has room for"),
    ("latex/tools/array.pdf", 10, "0 3", "0 3", ("--range", "2:3:size=40"), "would run over the text below it"),
    ("latex/booktabs/booktabs.pdf", 2, "stuffed", "stuffed", ("--range", "0:4:face=Times-Bold"),
     "given to whole words"),
    ("latex/amsmath/amsldoc.pdf", 22, "(b)", "(bb)", (), "wider than the cell has room for"),
)


def fonts_drawing(pdf, page, box, height):
    """The fonts and sizes (the first number of the text matrix) mutool draws the glyphs
    whose origins lie in a box of the page (x0, y0, x1, y1 from the top left) in."""
    out, span = set(), None
    for line in run("mutool", "trace", pdf, str(page)).stdout.splitlines():
        if "<span font=" in line:
            span = (re.search(r'<span font="([^"]*)"', line).group(1),
                    round(float(re.search(r' trm="([-\d.]+)', line).group(1)), 2))
        elif "<g unicode=" in line and span:
            x, y = (float(re.search(f' {k}="([^"]*)"', line).group(1)) for k in ("x", "y"))
            if box[0] - 0.1 <= x < box[2] and box[1] <= height - y <= box[3] + 0.1:
                out.add(span)
    return out


def aligned_cell_checks(ztedit, root):
    """A cell of a column TeX sets flush right or centred, rewritten a figure or letter
    longer or shorter, keeps its right edge or its centre within 0.1 pt (pdftotext -bbox),
    where it grew or shrank at its right before; every other word of the page stays at its
    place; pdftoppm draws the new word in its box and the row's other cells as before;
    --check and qpdf --check pass."""
    for name, page, old, new, changed, edge, *styled in ALIGNED_CELL_REWRITES:
        style, drawn = styled if styled else ((), None)
        pdf = TEXDOC + name
        what = f"{os.path.basename(name)} p. {page} {old!r} as {new!r} {' '.join(style)}"
        listed = json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)
        number = next((i for i, p in enumerate(listed, 1) if p["text"] == old), None)
        check(number is not None, f"{what}: the row reads as a paragraph of its own")
        if number is None:
            continue
        height = float(re.search(r"Page size:\s+[\d.]+ x ([\d.]+)", run("pdfinfo", pdf).stdout).group(1))
        words = page_words(pdf, page)
        before = words_in_box(words, listed[number - 1]["box"], height)
        out = os.path.join(root, "aligned_cell.pdf")
        if not rewritten_cell(ztedit, pdf, page, number, new, out, None, what, style):
            continue
        cell = before[changed]
        after_words = page_words(out, page)
        # A word given another face or size stands on the row's baseline, its box as tall as its face sets it.
        on_row = ((lambda w: w[2] < cell[4] and w[4] > cell[2] and w[1] < cell[3] and w[3] > cell[1]) if style else
                  (lambda w: abs(w[2] - cell[2]) <= 0.1))
        now = next((w for w in after_words if w[0] == new.split()[changed] and on_row(w)), None)
        check(now is not None, f"{what}: pdftotext reads the new cell on its row")
        if now is None:
            continue
        kept = {"right": (now[3], cell[3]), "left": (now[1], cell[1]),
                "centre": ((now[1] + now[3]) / 2, (cell[1] + cell[3]) / 2)}[edge]
        check(abs(kept[0] - kept[1]) <= 0.1, f"{what}: the cell keeps its {edge} at {kept[1]:.2f}, now {kept[0]:.2f}")
        if drawn is not None:
            faces = fonts_drawing(out, page, now[1:], height)
            wanted = [f for f in faces if (f[1] == drawn if isinstance(drawn, float) else drawn in f[0])]
            check(faces and len(wanted) == len(faces), f"{what}: mutool draws the new cell in {drawn}: {faces}")
            embedded = [line for line in run("pdffonts", "-f", str(page), "-l", str(page), out).stdout.splitlines()
                        if any(f[0] in line for f in faces)]
            check(embedded and all(line.split()[-5] == "yes" for line in embedded),
                  f"{what}: pdffonts lists its face embedded: {embedded}")
        for w in words:
            if w is not cell:
                check(any(same_word(w, v) for v in after_words), f"{what}: {w[0]!r} at {w[1]:.1f}, {w[2]:.1f} stays")
        check(dark_pixels(out, page, tuple(now[1:]), root) > 0, f"pdftoppm draws the new cell of {what}")
        for w in before:
            if w is not cell:
                check(dark_pixels(out, page, tuple(w[1:]), root) == dark_pixels(pdf, page, tuple(w[1:]), root),
                      f"pdftoppm draws {w[0]!r} of {what} as before")
    for name, page, old, new, style, reason in STYLED_CELL_REFUSALS:
        pdf = TEXDOC + name
        what = f"{os.path.basename(name)} p. {page} {old!r} as {new!r} {' '.join(style)}"
        listed = json.loads(run(ztedit, "paragraphs", pdf, str(page), "--json").stdout)
        number = next((i for i, p in enumerate(listed, 1) if p["text"] == old), None)
        check(number is not None, f"{what}: the row reads as a paragraph of its own")
        if number is not None:
            rewritten_cell(ztedit, pdf, page, number, new, os.path.join(root, "aligned_cell.pdf"), reason, what, style)


def notdef_glyphs(pdf, page, face):
    """How many glyphs mutool draws on the page with the .notdef of the fonts whose name
    holds FACE: the glyph a code without one of its own shows."""
    count, font = 0, ""
    for line in run("mutool", "trace", pdf, str(page)).stdout.splitlines():
        font = re.search(r'<span font="([^"]*)"', line).group(1) if "<span font=" in line else font
        count += face in font and 'glyph=".notdef"' in line
    return count


def space_glyph_checks(ztedit, root):
    """microtype.pdf's Source Sans subset has no space glyph and a .notdef that draws a
    box: its table captions rewritten with a word changed show their spaces as gaps, never
    with that .notdef (mutool), in the page's own fonts, and pdftotext reads the words
    spaced."""
    pdf = TEXDOC + "latex/microtype/microtype.pdf"
    for page, start, change in ((6, "Table 1:", ("Availability of", "Presence of")),
                                (11, "Table 2:", ("Predefined font", "Given font"))):
        out = os.path.join(root, "spaces.pdf")
        what = f"microtype p. {page} {start!r}"
        if not rewritten_with_check(ztedit, pdf, page, start, change, out):
            continue
        boxes = notdef_glyphs(out, page, "SourceSans")
        check(notdef_glyphs(pdf, page, "SourceSans") == 0 and boxes == 0, f"{what}: mutool draws {boxes} .notdef glyphs")
        check(page_fonts(out, page) == page_fonts(pdf, page), f"{what}: the rewrite draws in {page_fonts(out, page)}")
        read = " ".join(run("pdftotext", "-f", str(page), "-l", str(page), out, "-").stdout.split())
        check(change[1] in read, f"{what}: pdftotext reads {read[:300]!r}")


def btxdoc_and_image_checks(ztedit, root):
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


def page_checks(ztedit, root):
    """The rewrites of whole pages and paragraphs, untouched pages, and the tables and the scan."""
    btxdoc_and_image_checks(ztedit, root)
    rewrite_checks(ztedit, root)
    growth_checks(ztedit, root)
    cover_checks(ztedit, root)
    untouched_checks(ztedit, root)
    damaged_file_checks(ztedit, root)
    layer_checks(ztedit, root)
    rewrite_table_checks(ztedit, ztocr_of(sys.argv), root)


def layout_checks(ztedit, root):
    """Rows, headings, logos, breaks, cells and contents entries set again."""
    display_row_checks(ztedit, root)
    code_block_checks(ztedit, root)
    code_row_checks(ztedit, root)
    fixed_column_checks(ztedit, root)
    logo_checks(ztedit, root)
    copied_rewrite_checks(ztedit, root)
    mapsto_checks(ztedit, root)
    kerned_logo_checks(ztedit, root)
    logo_order_checks(ztedit, root)
    hanging_item_checks(ztedit, root)
    copyright_checks(ztedit, root)
    indent_checks(ztedit, root)
    latin_letter_checks(ztedit, root)
    line_room_checks(ztedit, root)
    heading_checks(ztedit, root)
    unnumbered_heading_checks(ztedit, root)
    heading_face_checks(ztedit, root)
    italic_run_in_checks(ztedit, root)
    italic_heading_checks(ztedit, root)
    margin_row_checks(ztedit, root)
    kept_rows_checks(ztedit, root)
    hyphen_break_checks(ztedit, root)
    sentence_space_checks(ztedit, root)
    compound_break_checks(ztedit, root)
    author_break_checks(ztedit, root)
    drawn_run_on_checks(ztedit, root)
    under_logo_checks(ztedit, root)
    under_lowered_e_checks(ztedit, root)
    row_hyphen_checks(ztedit, root)
    footnote_checks(ztedit, root)
    table_row_checks(ztedit)
    spanning_note_checks(ztedit)
    centred_row_checks(ztedit, root)
    right_edge_checks(ztedit, root)
    same_length_centred_checks(ztedit, root)
    author_gap_checks(ztedit, root)
    cell_rewrite_checks(ztedit, root)
    mixed_cell_rewrite_checks(ztedit, root)
    contents_entry_rewrite_checks(ztedit, root)
    contents_entry_checks(ztedit, root)
    replaced_contents_line_checks(ztedit, root)
    aligned_cell_checks(ztedit, root)
    space_glyph_checks(ztedit, root)
    bullet_only_checks(ztedit, root)
    page_edge_checks(ztedit, root)
    off_page_checks(ztedit, root)


def ztocr_of(argv):
    return argv[argv.index("--ztocr") + 1]


# The checks come in two halves that the test runner runs side by side: --half pages or
# --half layouts; without --half, both.
def main():
    ztedit = sys.argv[1]
    half = sys.argv[sys.argv.index("--half") + 1] if "--half" in sys.argv else None
    if half not in (None, "pages", "layouts"):
        sys.exit(f"--half takes pages or layouts, not {half}")
    root = tempfile.mkdtemp(prefix="zt_ztedit_check_")
    atexit.register(shutil.rmtree, root, ignore_errors=True)
    if half in (None, "pages"):
        page_checks(ztedit, root)
    if half in (None, "layouts"):
        layout_checks(ztedit, root)
    sys.exit(1 if failures or checks.failures else 0)


if __name__ == "__main__":
    main()
