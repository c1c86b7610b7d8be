#!/usr/bin/env python3
"""Office and web exports that read like the document, judged by LibreOffice.

Real documents of different shapes, whole or cut to a few of their own pages with
qpdf: xyguide whole (a title block over two columns, a column of figures beside one
of text, a three-column index) and its index page alone, tugboat-babelbib whole (a
diagonal "draft" watermark over every page, two columns), btxdoc whole (one column,
lists), an A5 title page, one column with formal tables, a page of figures, and two
files LibreOffice made from TeX Live's and Debian's HTML manuals (bordered option
tables and plain prose), lscape whole (a landscape page, its body turned a quarter),
cfgguide's first two pages (file names in typewriter type amid prose), multicol's
page in three columns, two columns of one measure whose lines lie on one grid
(multicol's change history, a page of LaTeX News), pgfmanual's index page (two
columns of short entries on one grid, drawn one after the other), ls's man page set by
groff (each option's bold line over its indented text), pgfmanual's cover (a title in
pieces, its logo a little turned, over two blocks of code set well apart, drawn one
after the other), beamer's first page (code across the page over two pictures of the
slide it makes, side by side), memman's picture of a title page under the chapter's
running head, hvfloat's page of a table turned a quarter with its caption upright
beside it, two index pages in two columns under running heads (memman's, amsldoc's)
whose pieces the file draws before the columns, a scan on a page turned by /Rotate
270, a page with two labels of several lines set at a slant (30 and -30 degrees),
a word drawn at a time, as a figure writes them, and geometry-de's first page (the
XeLaTeX logo's E drawn turned inside a row of prose). Each is exported by
ztexport to DOCX, RTF, PPTX and HTML, and the Office files converted back to PDF by
LibreOffice. Against the original (pdftotext, pdfinfo, pdfimages):
- the words in order (pdftotext -raw: the order the file draws them, its writer's
  reading order): the longest common subsequence of the words, at least 95 % of the
  original's (for HTML, of the text python's html.parser reads);
- DOCX and RTF: at most 1.5 times the original's pages; the median words per line at
  least half the original's (no narrow columns of a few letters);
- DOCX: a section a page (each at its page's size);
- PPTX: a slide a page; on a slide no two lines of text overlap unless lines holding
  the same words overlap on the page (text frames stacked over each other);
- HTML: every image of the pages referenced;
- every format: no word the original sets a space before a file's extension ("the
  .aux file") run into it;
- the documents in TEXT_READ: their DOCX through LibreOffice's text output too (which
  leaves out the text of positioned text boxes), the words in order as above; there
  and in the HTML, no word of the original parted by a space it does not set
  ("pdfinfo :" where a ligature's last letter was given no width). LibreOffice's PDF
  is not held to this: pdftotext reads its typewriter lines with spaces of their own.
The figures of every document and format are printed as a table before the verdicts.

The scan is made here: a page drawn by pdftoppm, its picture turned a quarter
clockwise and set on a page that /Rotate 270 shows upright again, and the text
recognised by ztocr; its own text layer is the original the exports are held to. The
slanted page is made here too; pdftotext reads its slanted lines a few letters at a
time, so its original words are mutool's, which reads them whole.

Usage: check_reading.py ZTEXPORT --ztocr ZTOCR [--figures] [--keep DIR]
  --figures: print the table only; --keep: leave the files in DIR
"""
import gzip
import html.parser
import os
import re
import statistics
import sys
import tempfile
import unicodedata
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ztforms"))
from checks import check, libreoffice, run, scan_turned_270, slanted_page, summary  # noqa: E402

ZTEXPORT = sys.argv[1]
ZTOCR = sys.argv[sys.argv.index("--ztocr") + 1] if "--ztocr" in sys.argv[2:-1] else None
FIGURES_ONLY = "--figures" in sys.argv[2:]
KEEP = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv[2:-1] else None
TEXLIVE = "/usr/share/doc/texlive-doc"

# name, where the PDF comes from, its source file (none for a page made here), the pages
# taken (qpdf's range).
DOCUMENTS = [
    ("xyguide", "pdf", TEXLIVE + "/generic/xypic/xyguide.pdf", "1-z"),  # two columns, figures, an index
    ("xyguide-index", "pdf", TEXLIVE + "/generic/xypic/xyguide.pdf", "15"),  # three columns
    ("tugboat-babelbib", "pdf", TEXLIVE + "/bibtex/babelbib/tugboat-babelbib.pdf", "1-z"),  # a watermark
    ("btxdoc", "pdf", TEXLIVE + "/bibtex/base/btxdoc.pdf", "1-z"),  # one column, lists
    ("paper", "pdf", TEXLIVE + "/latex/hyperref/paper.pdf", "1-2"),  # A5 title page, one column
    ("booktabs", "pdf", TEXLIVE + "/latex/booktabs/booktabs.pdf", "2-3"),  # formal tables in one column
    ("hvfloat", "pdf", TEXLIVE + "/latex/hvfloat/multi-default1s1c.pdf", "6-7"),  # a page of figures
    ("hyperref-doc", "writer", TEXLIVE + "/latex/hyperref/hyperref-doc.html", "11-12"),  # bordered tables
    ("python-policy", "writer", "/usr/share/doc/python3/python-policy.html", "2-3"),  # prose
    ("lscape", "pdf", TEXLIVE + "/latex/graphics/lscape.pdf", "1-z"),  # a landscape page: its body turned
    ("cfgguide", "pdf", TEXLIVE + "/latex/base/cfgguide.pdf", "1-2"),  # file names set in typewriter type in prose
    ("multicol", "pdf", TEXLIVE + "/latex/tools/multicol.pdf", "4"),  # three columns
    # Two columns of one measure whose lines lie on one grid: a change history (entries
    # ending in page numbers at the column's edge) and a page of prose.
    ("multicol-changes", "pdf", TEXLIVE + "/latex/tools/multicol.pdf", "38-39"),
    ("ltnews", "pdf", TEXLIVE + "/latex/base/ltnews.pdf", "3"),
    ("pgfmanual-index", "pdf", TEXLIVE + "/generic/pgf/pgfmanual.pdf", "1300"),  # two columns of short entries
    ("man-ls", "groff", "/usr/share/man/man1/ls.1.gz", "1-z"),  # a man page: bold option lines over their text
    ("pgfmanual-cover", "pdf", TEXLIVE + "/generic/pgf/pgfmanual.pdf", "1"),  # a title in pieces over code set apart
    ("beamer-title", "pdf", TEXLIVE + "/latex/beamer/beameruserguide.pdf", "1"),  # code over two slides side by side
    ("memman-title", "pdf", TEXLIVE + "/latex/memoir/memman.pdf", "100"),  # a running head over a title page's picture
    ("hvfloat-turned", "pdf", TEXLIVE + "/latex/hvfloat/hvfloat.pdf", "29"),  # a turned table, its caption beside it
    # Index pages in two columns under a running head whose pieces the file draws first.
    ("memman-index", "pdf", TEXLIVE + "/latex/memoir/memman.pdf", "570"),
    ("amsldoc-index", "pdf", TEXLIVE + "/latex/amsmath/amsldoc.pdf", "44"),
    ("scan", "scan", TEXLIVE + "/bibtex/base/btxdoc.pdf", "1"),  # our OCR of a scan shown by /Rotate 270
    ("slanted", "slanted", None, "1"),  # labels set at a slant, a word at a time
    ("geometry-de", "pdf", TEXLIVE + "/latex/geometry/geometry-de.pdf", "1"),  # a logo's letter turned in a row
]
# Documents whose DOCX reads as running text, not text boxes: LibreOffice's text
# output of it keeps their words.
TEXT_READ = {"paper", "geometry-de"}
OFFICE = ["docx", "rtf", "pptx"]
KEPT = 0.95
PAGES = 1.5


PROFILE = []


def soffice(folder, args):
    """LibreOffice run in FOLDER with a profile of this run's own, so that a running
    LibreOffice does not hold the conversion; on failure the result's stdout holds the
    command, LibreOffice's output and its exit code."""
    return libreoffice(PROFILE[0], args, cwd=folder, limit=900)


def words(text):
    """The words of a text, ligatures and letter case folded, words broken by a
    hyphen at a line end joined."""
    text = unicodedata.normalize("NFKC", text)
    text = re.sub(r"(\w)-\s*\n\s*(\w)", r"\1\2", text)
    # A capital kerned under the next one (the X of XY-pic, the A of LaTeX) ends a
    # line of pdftotext -raw by itself.
    text = re.sub(r"(?<!\S)([A-Z])\n(?=[A-Z])", r"\1", text)
    return re.findall(r"\w+", text.lower())


def common_words(original, other):
    """Length of the longest common subsequence of two word lists (bit-parallel)."""
    masks = {}
    for i, w in enumerate(original):
        masks[w] = masks.get(w, 0) | (1 << i)
    full = (1 << len(original)) - 1
    v = full
    for w in other:
        u = v & masks.get(w, 0)
        v = ((v + u) | (v - u)) & full
    return len(original) - bin(v).count("1")


def tokens(text):
    """The text's words as white space parts it, punctuation kept."""
    text = unicodedata.normalize("NFKC", text)
    return re.sub(r"(\w)-\s*\n\s*(\w)", r"\1\2", text).split()


def run_together(original, other):
    """The words of OTHER that run a word of ORIGINAL into the file's extension set
    after it with a space ("these .cfg" read "these.cfg")."""
    words = tokens(original)
    joined = {a + b for a, b in zip(words, words[1:]) if re.search(r"\w$", a) and re.match(r"\.[a-z]{2,4}\b", b)}
    return sorted(joined.intersection(tokens(other)) - set(words))


def parted(original, other):
    """The words of ORIGINAL that OTHER parts with a space where ORIGINAL sets none
    ("pdfinfo:" read "pdfinfo :")."""
    words = tokens(original)
    whole, pairs = set(words), set(zip(words, words[1:]))
    theirs = tokens(other)
    return sorted({"%s %s" % (a, b) for a, b in zip(theirs, theirs[1:])
                   if a + b in whole and (a, b) not in pairs and re.search(r"[^\W\d_]", a + b)})


def kept_share(original, other):
    return common_words(original, other) / max(1, len(original))


def pdf_text(pdf):
    # In the order the file draws its text: the writer's reading order, where
    # pdftotext's own guess reads a two-column page's lines across the columns.
    return run(["pdftotext", "-raw", pdf, "-"]).stdout.decode(errors="replace")


def page_count(pdf):
    out = run(["pdfinfo", pdf]).stdout.decode(errors="replace")
    found = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(found.group(1)) if found else 0


def median_words_per_line(text):
    counts = [len(line.split()) for line in text.splitlines() if line.strip()]
    return statistics.median(counts) if counts else 0


def image_count(pdf):
    """Distinct image objects drawn on the pages (their masks not counted)."""
    listed = run(["pdfimages", "-list", pdf]).stdout.decode(errors="replace").splitlines()[2:]
    return len({(f[10], f[11]) for f in (line.split() for line in listed) if len(f) > 11 and f[2] == "image"})


def page_lines(pdf):
    """Per page, pdftotext's text lines: each its box and its words."""
    out = run(["pdftotext", "-bbox-layout", pdf, "-"]).stdout.decode(errors="replace")
    pages = []
    for page in re.split(r"<page ", out)[1:]:
        lines = []
        for m in re.finditer(r'<line xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</line>', page,
                             re.S):
            text = " ".join(html.unescape(w) for w in re.findall(r"<word [^>]*>(.*?)</word>", m.group(5), re.S))
            lines.append((tuple(float(v) for v in m.groups()[:4]), frozenset(words(text))))
        pages.append(lines)
    return pages


def overlapping_pairs(lines):
    """Pairs of lines drawn over each other: more than a third of the lower one's
    height and two points across."""
    pairs = []
    for i, (a, wa) in enumerate(lines):
        for b, wb in lines[i + 1:]:
            w = min(a[2], b[2]) - max(a[0], b[0])
            h = min(a[3], b[3]) - max(a[1], b[1])
            if w > 2 and h > min(a[3] - a[1], b[3] - b[1]) / 3:
                pairs.append((wa, wb))
    return pairs


def new_overlaps(slide, page):
    """The slide's overlapping pairs of lines but those whose words overlap on the
    page too (a line over a picture's label, a watermark over the text): a pair is
    the page's when some overlapping pair of the page shares a word with each line."""
    theirs = overlapping_pairs(page)
    left = 0
    for a, b in overlapping_pairs(slide):
        if not any((a & c and b & d) or (a & d and b & c) for c, d in theirs):
            left += 1
    return left


def sections(docx):
    """The sections of a Word file's body."""
    with zipfile.ZipFile(docx) as z:
        return z.read("word/document.xml").decode().count("<w:sectPr>")


class HtmlText(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.parts = []
        self.images = 0
        self.skip = 0

    def handle_starttag(self, tag, attrs):
        if tag in ("style", "title", "head"):
            self.skip += 1
        if tag == "img" and dict(attrs).get("src", "").startswith("data:image/"):
            self.images += 1
        if tag in ("p", "h1", "h2", "td", "tr", "br", "hr", "table"):
            self.parts.append("\n")

    def handle_endtag(self, tag):
        if tag in ("style", "title", "head"):
            self.skip -= 1

    def handle_data(self, data):
        if not self.skip:
            self.parts.append(data)


def scanned_pdf(folder, name, source, pages):
    """A scan of the page on a page turned by /Rotate 270, its text read by ztocr."""
    check(ZTOCR is not None, "%s: check_reading.py is given --ztocr" % name)
    return scan_turned_270(folder, name, source, pages, ZTOCR)


def groff_pdf(folder, name, source):
    """A man page set by groff as a PDF."""
    out = os.path.join(folder, name + "-groff.pdf")
    with gzip.open(source, "rb") as f:
        made = run(["groff", "-man", "-Tpdf"], input=f.read())
    check(made.returncode == 0 and made.stdout.startswith(b"%PDF"),
          "%s: groff sets the man page: %s" % (name, made.stderr.decode(errors="replace")[-800:]))
    with open(out, "wb") as f:
        f.write(made.stdout)
    return out


def original_pdf(folder, name, kind, source, pages):
    """The document's pages as a PDF: cut from the TeX Live file, made from the PDF
    LibreOffice Writer makes of the HTML manual or by groff from a man page, or a scan
    of a page read by ztocr."""
    if kind == "scan":
        return scanned_pdf(folder, name, source, pages)
    if kind == "slanted":
        return slanted_page(folder)
    whole = source
    if kind == "writer":
        base = os.path.splitext(os.path.basename(source))[0]
        for f in os.listdir(os.path.dirname(source)):
            if f.endswith(".css") or f == os.path.basename(source):
                os.symlink(os.path.join(os.path.dirname(source), f), os.path.join(folder, f))
        made = soffice(folder, ["--writer", "--convert-to", "pdf:writer_pdf_Export", os.path.basename(source)])
        whole = os.path.join(folder, base + ".pdf")
        check(made.returncode == 0 and os.path.exists(whole), "%s: LibreOffice makes the PDF: %s" % (name, made.stdout[-800:]))
    if kind == "groff":
        whole = groff_pdf(folder, name, source)
    out = os.path.join(folder, name + "-original.pdf")
    cut = run(["qpdf", "--empty", "--pages", whole, pages, "--", out])
    check(cut.returncode in (0, 3) and os.path.exists(out), "%s: qpdf takes pages %s" % (name, pages))
    return out


def export(pdf, fmt, out, what):
    result = run([ZTEXPORT, fmt, pdf, out])
    check(result.returncode == 0 and os.path.exists(out),
          "%s: ztexport %s: %s" % (what, fmt, result.stderr.decode(errors="replace")))


def measure(folder, name, kind, pdf):
    """The figures of one document: the original's and each export's."""
    text = run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", pdf]).stdout.decode(errors="replace") \
        if kind == "slanted" else pdf_text(pdf)
    figures = {"pages": page_count(pdf), "words": len(words(text)), "per_line": median_words_per_line(text),
               "images": image_count(pdf), "lines": page_lines(pdf)}
    exported = []
    for fmt in OFFICE + ["html"]:
        out = os.path.join(folder, "%s-%s.%s" % (name, fmt, fmt))
        export(pdf, fmt, out, "%s.%s" % (name, fmt))
        if fmt != "html" and os.path.exists(out):
            exported.append(os.path.basename(out))
    converted = soffice(folder, ["--convert-to", "pdf"] + exported)
    check(converted.returncode == 0,
          "%s: LibreOffice converts %s: %s" % (name, " ".join(exported), converted.stdout[-800:]))
    original = words(text)
    for fmt in OFFICE:
        back = os.path.join(folder, "%s-%s.pdf" % (name, fmt))
        check(os.path.exists(back), "%s.%s: LibreOffice's PDF exists" % (name, fmt))
        if not os.path.exists(back):
            continue
        back_text = pdf_text(back)
        f = {"kept": kept_share(original, words(back_text)), "pages": page_count(back),
             "per_line": median_words_per_line(back_text), "run_together": run_together(text, back_text)}
        if fmt == "pptx":
            f["overlaps"] = [new_overlaps(s, p) for s, p in zip(page_lines(back), figures["lines"])]
        if fmt == "docx":
            f["sections"] = sections(os.path.join(folder, "%s-docx.docx" % name))
        figures[fmt] = f
    if name in TEXT_READ:
        read = soffice(folder, ["--convert-to", "txt:Text", "%s-docx.docx" % name])
        plain = os.path.join(folder, "%s-docx.txt" % name)
        check(read.returncode == 0 and os.path.exists(plain),
              "%s.docx: LibreOffice writes its text: %s" % (name, read.stdout[-800:]))
        if os.path.exists(plain) and "docx" in figures:
            with open(plain, encoding="utf-8", errors="replace") as f:
                plain_text = f.read()
            figures["docx"]["text_kept"] = kept_share(original, words(plain_text))
            figures["docx"]["parted"] = parted(text, plain_text)
    page = os.path.join(folder, "%s-html.html" % name)
    if os.path.exists(page):
        reader = HtmlText()
        with open(page, encoding="utf-8") as f:
            reader.feed(f.read())
        read = "".join(reader.parts)
        figures["html"] = {"kept": kept_share(original, words(read)), "images": reader.images,
                           "run_together": run_together(text, read)}
        if name in TEXT_READ:
            figures["html"]["parted"] = parted(text, read)
    return figures


def print_table(rows):
    print("%-17s %5s %6s %5s %4s | %-27s | %-22s | %-24s | %-12s" %
          ("document", "pages", "words", "w/ln", "img", "docx kept pages w/ln sect", "rtf kept pages w/ln",
           "pptx kept slides overlap", "html kept img"))
    for name, f in rows:
        cells = []
        g = f.get("docx")
        cells.append("%5.1f %% %4d %5.1f %4d" % (100 * g["kept"], g["pages"], g["per_line"], g["sections"]) if g else "-")
        g = f.get("rtf")
        cells.append("%5.1f %% %4d %5.1f" % (100 * g["kept"], g["pages"], g["per_line"]) if g else "-")
        g = f.get("pptx")
        overlaps = sum(g["overlaps"]) if g else 0
        cells.append("%5.1f %% %4d %6d" % (100 * g["kept"], g["pages"], overlaps) if g else "-")
        g = f.get("html")
        cells.append("%5.1f %% %3d" % (100 * g["kept"], g["images"]) if g else "-")
        print("%-17s %5d %6d %5.1f %4d | %-27s | %-22s | %-24s | %-12s" %
              ((name, f["pages"], f["words"], f["per_line"], f["images"]) + tuple(cells)))
    for name, f in rows:
        if "text_kept" in f.get("docx", {}):
            print("%s.docx through LibreOffice's text output: %.1f %% kept" % (name, 100 * f["docx"]["text_kept"]))


def judge(name, f):
    for fmt in OFFICE + ["html"]:
        g = f.get(fmt)
        if not g:
            continue
        what = "%s.%s" % (name, fmt)
        check(g["kept"] >= KEPT, "%s: %.1f %% of the words in order, at least %.0f %% expected" %
              (what, 100 * g["kept"], 100 * KEPT))
        check(not g["run_together"], "%s: words run into the extension after them: %s" %
              (what, " ".join(g["run_together"][:10])))
        check(not g.get("parted"), "%s: words parted where the original sets no space: %s" %
              (what, ", ".join(g.get("parted", [])[:10])))
        if "text_kept" in g:
            check(g["text_kept"] >= KEPT, "%s: LibreOffice's text output keeps %.1f %% of the words in order, at least "
                  "%.0f %% expected" % (what, 100 * g["text_kept"], 100 * KEPT))
        if fmt == "docx":
            check(g["sections"] == f["pages"], "%s: %d sections for %d pages" % (what, g["sections"], f["pages"]))
        if fmt in ("docx", "rtf"):
            check(g["pages"] <= PAGES * f["pages"] + 1e-9, "%s: %d pages for %d, at most %.2f times expected" %
                  (what, g["pages"], f["pages"], PAGES))
            check(g["per_line"] >= f["per_line"] / 2, "%s: %.1f words a line against the original's %.1f" %
                  (what, g["per_line"], f["per_line"]))
        if fmt == "pptx":
            check(g["pages"] == f["pages"], "%s: %d slides for %d pages" % (what, g["pages"], f["pages"]))
            for slide, n in enumerate(g["overlaps"], 1):
                check(not n, "%s: slide %d has %s pairs of overlapping lines" % (what, slide, n))
        if fmt == "html":
            check(g["images"] >= f["images"], "%s: %d images referenced for the pages' %d" %
                  (what, g["images"], f["images"]))


def main():
    rows = []
    with tempfile.TemporaryDirectory() as temporary:
        folder = KEEP or temporary
        PROFILE.append(os.path.join(folder, "profile"))
        for name, kind, source, pages in DOCUMENTS:
            check(source is None or os.path.exists(source), "%s is installed" % source)
            own = os.path.join(folder, name)
            os.mkdir(own)
            pdf = original_pdf(own, name, kind, source, pages)
            if os.path.exists(pdf):
                rows.append((name, measure(own, name, kind, pdf)))
    print_table(rows)
    if not FIGURES_ONLY:
        for name, f in rows:
            judge(name, f)
    return summary("ztexport reading")


if __name__ == "__main__":
    sys.exit(main())
