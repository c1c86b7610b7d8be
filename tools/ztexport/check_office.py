#!/usr/bin/env python3
"""ztexport's Word, PowerPoint, HTML and RTF export of whole documents, checked by
the programs that read those files.

The documents: one LibreOffice Writer makes here (headings, a table, a picture and
coloured text) and texlive's xyguide. Each export must be a sound package (unzip -t,
xmllint --noout on every part), come out the same on a second run, and convert back
to PDF in LibreOffice with the pages and sizes its writer promises (DOCX: a section a
page, at most 1.5 times the pages), the words of the original (pdftotext) and, for the
Writer document, its red word still red.

Usage: check_office.py ZTEXPORT
"""
import collections
import os
import re
import shutil
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ztforms"))
from checks import check, libreoffice, run, summary  # noqa: E402

ZTEXPORT = sys.argv[1]
XYGUIDE = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf"
FORMATS = ["docx", "pptx", "html", "rtf"]

WRITER_PAGE = """<html><head><title>Quarterly</title></head><body>
<h1>Quarterly Report</h1>
<p>This report summarises the <span style="color:#c00000">results</span> of the third quarter.
Revenue grew in every region, and the costs stayed within the plan agreed in spring.</p>
<h2>Figures by region</h2>
<table border="1" width="100%"><tr><td>Region</td><td>Revenue</td><td>Costs</td></tr>
<tr><td>North</td><td>120</td><td>80</td></tr><tr><td>South</td><td>95</td><td>70</td></tr>
<tr><td>West</td><td>143</td><td>90</td></tr></table>
<p>The picture below shows the trend.</p>
<p><img src="trend.png" width="120" height="80"></p>
<p style="color:#0000c0">Blue closing remark about the outlook for the next quarter.</p>
</body></html>
"""


def soffice(folder, args, made):
    """LibreOffice's conversion in FOLDER, which is to make MADE; "" when it did, else what
    LibreOffice said. A profile of its own, so that a running LibreOffice or another test
    does not hold the conversion. Impress takes over two minutes of processor time for
    xyguide's slides, several times that on a loaded machine."""
    converted = libreoffice(os.path.join(folder, "profile"), args, expect=[os.path.join(folder, made)], cwd=folder,
                            limit=1200)
    return "" if converted.returncode == 0 else converted.stdout


def writer_document(folder):
    made = run(["convert", "-size", "120x80", "gradient:orange-navy", os.path.join(folder, "trend.png")])
    check(made.returncode == 0, "convert trend.png: %s" % made.stderr.decode(errors="replace"))
    with open(os.path.join(folder, "writer.html"), "w") as f:
        f.write(WRITER_PAGE)
    failed = soffice(folder, ["--writer", "--convert-to", "pdf:writer_pdf_Export", "writer.html"], "writer.pdf")
    pdf = os.path.join(folder, "writer.pdf")
    check(not failed, "LibreOffice makes writer.pdf\n" + failed)
    return pdf


def words(text):
    return collections.Counter(re.findall(r"[A-Za-z]{3,}", text))


def pdf_text(pdf):
    return run(["pdftotext", pdf, "-"]).stdout.decode(errors="replace")


def page_facts(pdf):
    """The page count and each page's size as pdfinfo gives them."""
    out = run(["pdfinfo", "-f", "1", "-l", "100000", pdf]).stdout.decode(errors="replace")
    pages = re.search(r"^Pages:\s+(\d+)", out, re.M)
    sizes = re.findall(r"^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts", out, re.M)
    return (int(pages.group(1)) if pages else 0), [(float(w), float(h)) for w, h in sizes]


def sections(docx):
    """The sections of a Word file's body."""
    with zipfile.ZipFile(docx) as z:
        return z.read("word/document.xml").decode().count("<w:sectPr>")


def red_pixels(pdf, folder):
    """Pixels of page 1, drawn at 100 dpi, in the red of the Writer document's word
    (C00000), its letters' edges included."""
    base = os.path.join(folder, "red")
    run(["pdftoppm", "-r", "100", "-f", "1", "-l", "1", "-singlefile", pdf, base])
    with open(base + ".ppm", "rb") as f:
        data = f.read()
    header = re.match(rb"P6\s+\d+\s+\d+\s+\d+\s", data)
    pixels = data[header.end():] if header else b""
    return sum(1 for i in range(0, len(pixels) - 2, 3)
               if pixels[i] > 120 and pixels[i + 1] < 100 and pixels[i + 2] < 100 and pixels[i] > pixels[i + 1] + 60)


# How the Writer document's red word is written in each format.
RED_WORD = {"docx": ("word/document.xml", '<w:color w:val="C00000"/>'), "pptx": ("ppt/slides/slide1.xml", 'val="C00000"'),
            "rtf": (None, "\\red192\\green0\\blue0"), "html": (None, "color:#C00000")}


def check_package(path, what):
    tested = run(["unzip", "-t", path])
    check(tested.returncode == 0, "%s: unzip -t: %s" % (what, tested.stdout.decode(errors="replace")[-300:]))
    listing = run(["unzip", "-Z1", path]).stdout.decode().split()
    for part in listing:
        if not (part.endswith(".xml") or part.endswith(".rels")):
            continue
        # unzip reads brackets in a name as a pattern.
        data = run(["unzip", "-p", path, re.sub(r"([\[\]*?])", r"\\\1", part)]).stdout
        lint = run(["xmllint", "--noout", "-"], input=data)
        check(lint.returncode == 0, "%s: xmllint %s: %s" % (what, part, lint.stderr.decode(errors="replace")[:300]))


def export(pdf, fmt, out, what):
    result = run([ZTEXPORT, fmt, pdf, out])
    check(result.returncode == 0 and os.path.exists(out),
          "%s: ztexport %s: %s" % (what, fmt, result.stderr.decode(errors="replace")))


def check_document(pdf, folder, name, kept, slides_keep):
    original = words(pdf_text(pdf))
    source_pages, source_sizes = page_facts(pdf)
    for fmt in FORMATS:
        what = "%s.%s" % (name, fmt)
        out = os.path.join(folder, "%s_%s.%s" % (name, fmt, fmt))
        export(pdf, fmt, out, what)
        if not os.path.exists(out):
            continue
        again = out + ".again"
        export(pdf, fmt, again, what + " again")
        check(open(out, "rb").read() == open(again, "rb").read(), "%s: two runs give the same bytes" % what)
        os.remove(again)
        if fmt in ("docx", "pptx"):
            check_package(out, what)
        if fmt == "html":
            lint = run(["xmllint", "--html", "--noout", out])
            check(lint.returncode == 0 and not lint.stderr, "%s: xmllint --html: %s" % (what, lint.stderr[:300]))
        args = ["--writer"] if fmt == "html" else []
        back = out.rsplit(".", 1)[0] + ".pdf"
        failed = soffice(folder, args + ["--convert-to", "pdf", os.path.basename(out)], os.path.basename(back))
        check(not failed, "%s: LibreOffice converts it\n%s" % (what, failed))
        if not os.path.exists(back):
            continue
        pages, sizes = page_facts(back)
        if fmt == "pptx":
            # A slide a page, every slide at the first page's size.
            check(pages == source_pages, "%s: %d slides for %d pages" % (what, pages, source_pages))
            check(all(abs(w - source_sizes[0][0]) < 0.6 and abs(h - source_sizes[0][1]) < 0.6 for w, h in sizes),
                  "%s: slides at the first page's size: %s" % (what, sizes[:3]))
        elif fmt in ("docx", "rtf"):
            # Pages flow on, never fewer than the document had nor half as many again;
            # Word sections carry the page size, one a page.
            check(source_pages <= pages <= 1.5 * source_pages, "%s: %d pages for %d" % (what, pages, source_pages))
            if fmt == "docx":
                check(sections(out) == source_pages, "%s: %d sections for %d pages" % (what, sections(out), source_pages))
                check(abs(sizes[0][0] - source_sizes[0][0]) < 0.6 and abs(sizes[0][1] - source_sizes[0][1]) < 0.6,
                      "%s: first page %s, the document's %s" % (what, sizes[0], source_sizes[0]))
        text = pdf_text(back)
        exported = words(text)
        if name == "writer":
            # Narrow last columns break a word over two lines: look for every word in
            # the text with its white space taken out.
            joined = re.sub(r"\s+", "", text)
            exported = collections.Counter({w: n for w, n in original.items() if joined.count(w) >= n})
        share = sum((original & exported).values()) / max(1, sum(original.values()))
        need = slides_keep if fmt == "pptx" else kept[fmt]
        check(share >= need, "%s: %.3f of the words kept, at least %.2f expected" % (what, share, need))
        if name == "writer":
            where, mark = RED_WORD[fmt]
            written = zipfile.ZipFile(out).read(where).decode() if where else open(out, encoding="utf-8").read()
            check(mark in written, "%s: the red word is written red (%s)" % (what, mark))
            if fmt in ("docx", "rtf"):
                check(red_pixels(back, folder) > 40, "%s: LibreOffice draws the red word red" % what)
        if fmt != "rtf" and name == "writer":
            listed = run(["pdfimages", "-list", back]).stdout.decode().splitlines()[2:]
            check(len(listed) >= 1, "%s: the picture is in LibreOffice's PDF" % what)


def main():
    for tool in ["soffice", "unzip", "xmllint", "pdftotext", "pdfinfo", "pdfimages", "convert"]:
        check(shutil.which(tool) is not None, "%s is installed" % tool)
    check(os.path.exists(XYGUIDE), "xyguide.pdf is installed")
    with tempfile.TemporaryDirectory() as folder:
        pdf = writer_document(folder)
        if os.path.exists(pdf):
            check_document(pdf, folder, "writer", {"docx": 1.0, "html": 1.0, "rtf": 1.0}, 1.0)
        # Every format keeps nearly every word: slides shrink a page's text to fit.
        check_document(XYGUIDE, folder, "xyguide", {"docx": 0.95, "html": 0.95, "rtf": 0.95}, 0.95)
    return summary("ztexport office")


if __name__ == "__main__":
    sys.exit(main())
