#!/usr/bin/env python3
"""ztredact rewrite and count checked with outside programs.

The files: pages written with mutool create (kerned TJ, character, word and
horizontal spacing, a turned text matrix, invisible text, the quote operators,
clips, an inline image, vertical CJK text), pages written here (a shading, 16-bit
and masked images), reportlab pages (a form on two pages and twice on one, nested
forms, Flate RGB, CMYK, grey and indexed images, a soft mask, a JPEG), a tagged
LibreOffice export with a CJK line, and texlive's sourcecode113.pdf and
pgfmanual.pdf. After each rewrite:
- pdftotext finds no text inside the areas, and every word that lies away from
  them keeps its box within 0.01 pt;
- pdftoppm and mutool draw the page as before outside the areas and the boxes of
  the words that lost glyphs (and one pixel of a redacted image), grown by 2 px,
  compared with ImageMagick's compare -metric AE;
- qpdf --check passes, the removed word is absent from the uncompressed file and from every
  stream of it decoded (stream_scan), and
  pdfinfo -struct-text of a tagged file no longer holds it;
- pdfimages lists a redacted image as Flate data of the same size, zeros inside;
- ztredact count finds nothing under the areas, and a second rewrite removes no glyph.

Usage: outside_check.py ZTREDACT
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "ztforms"))
from checks import check, libreoffice, summary, without_dates  # noqa: E402
from raw_pdf import raw_pdf  # noqa: E402
from stream_scan import words_left  # noqa: E402

from PIL import Image, ImageDraw  # noqa: E402

ZTREDACT = sys.argv[1]
PGF_MANUAL = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
SOURCECODE = "/usr/share/doc/texlive-doc/latex/mathspic/sourcecode113.pdf"
DPI = 150


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, **kwargs)


def area_arg(a):
    return ",".join("%.4f" % v for v in a)


# --- reading with the outside tools ----------------------------------------------

def page_height(pdf, page):
    info = run(["pdfinfo", "-f", str(page), "-l", str(page), "-box", pdf]).stdout.decode()
    m = re.search(r"Page\s+%d MediaBox:\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)" % page, info)
    return float(m.group(4)) - float(m.group(2))


def words(pdf, page):
    """(text, x0, y0, x1, y1) of every word pdftotext finds, in page space."""
    html = run(["pdftotext", "-f", str(page), "-l", str(page), "-bbox", pdf, "-"]).stdout.decode(errors="replace")
    height = float(re.search(r'<page width="[\d.]+" height="([\d.]+)"', html).group(1))
    out = []
    for m in re.finditer(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>',
                         html):
        x0, y0, x1, y1 = (float(m.group(i)) for i in range(1, 5))
        out.append((m.group(5), x0, height - y1, x1, height - y0))
    return out


def word_boxes(pdf, page, text):
    return [w[1:] for w in words(pdf, page) if w[0] == text]


def text_inside(pdf, page, area, height):
    x0, y0, x1, y1 = area
    result = run(["pdftotext", "-f", str(page), "-l", str(page), "-x", str(int(x0 + 0.999)), "-y",
                  str(int(height - y1 + 0.999)), "-W", str(max(1, int(x1 - x0) - 1)), "-H",
                  str(max(1, int(y1 - y0) - 1)), pdf, "-"])
    return result.stdout.decode(errors="replace").strip()


def overlaps(a, b, margin=0.0):
    return min(a[2], b[2]) > max(a[0], b[0]) - margin and min(a[3], b[3]) > max(a[1], b[1]) - margin


def render(pdf, page, tool, out):
    if tool == "pdftoppm":
        run(["pdftoppm", "-r", str(DPI), "-gray", "-f", str(page), "-l", str(page), "-singlefile", pdf, out])
        return out + ".pgm"
    run(["mutool", "draw", "-q", "-r", str(DPI), "-c", "gray", "-o", out + ".pgm", pdf, str(page)])
    return out + ".pgm"


def masked_png(pgm, boxes, height, out):
    image = Image.open(pgm).convert("L")
    draw = ImageDraw.Draw(image)
    s = DPI / 72.0
    for x0, y0, x1, y1 in boxes:
        draw.rectangle([x0 * s - 2, (height - y1) * s - 2, x1 * s + 2, (height - y0) * s + 2], fill=0)
    image.save(out)
    return out


def differing_pixels(a, b):
    result = run(["compare", "-metric", "AE", a, b, "null:"])
    text = result.stderr.decode().strip().split()
    try:
        return int(float(text[0]))
    except (IndexError, ValueError):
        return -1


# --- running ztredact ---------------------------------------------------------------

def rewrite(src, page, areas, out):
    result = run([ZTREDACT, "rewrite", src, str(page)] + [area_arg(a) for a in areas] + [out, "--json"])
    if result.returncode != 0:
        return None, result.stderr.decode().strip()
    return json.loads(result.stdout), None


def count(pdf, page, areas):
    result = run([ZTREDACT, "count", pdf, str(page)] + [area_arg(a) for a in areas] + ["--json"])
    if result.returncode != 0:
        return None
    return json.loads(result.stdout)["hits"]


def verify(work, name, src, page, areas, extra_boxes=(), removed_word=None):
    """Rewrites the page of src under the areas and checks the result; the summary
    and the output file, or none when ztredact failed."""
    out = os.path.join(work, name + "-out.pdf")
    done, error = rewrite(src, page, areas, out)
    check(done is not None, "%s: rewrite failed: %s" % (name, error))
    if done is None:
        return None, out
    qpdf = run(["qpdf", "--check", out])
    check(qpdf.returncode == 0, "%s: qpdf --check: %s" % (name, qpdf.stdout.decode(errors="replace")[-300:]))
    height = page_height(src, page)
    for a in areas:
        left = text_inside(out, page, a, height)
        check(left == "", "%s: text left inside %s: %r" % (name, area_arg(a), left[:80]))

    before, after = words(src, page), words(out, page)
    after_set = {(w[0], round(w[1], 1), round(w[2], 1)) for w in after}
    moved = []
    for w in before:
        if any(overlaps(w[1:], a) for a in areas):
            continue
        same = [v for v in after if v[0] == w[0] and all(abs(p - q) <= 0.01 for p, q in zip(v[1:], w[1:]))]
        if not same:
            moved.append(w)
    check(not moved, "%s: words away from the areas moved or vanished: %s" % (name, moved[:3]))
    changed = [w[1:] for w in before if (w[0], round(w[1], 1), round(w[2], 1)) not in after_set]

    boxes = list(areas) + changed + list(extra_boxes)
    for tool in ("pdftoppm", "mutool"):
        a = masked_png(render(src, page, tool, os.path.join(work, name + "-in-" + tool)), boxes, height,
                       os.path.join(work, name + "-in-" + tool + ".png"))
        b = masked_png(render(out, page, tool, os.path.join(work, name + "-out-" + tool)), boxes, height,
                       os.path.join(work, name + "-out-" + tool + ".png"))
        diff = differing_pixels(a, b)
        check(diff == 0, "%s: %s draws %d pixel(s) differently outside the areas" % (name, tool, diff))
        if os.environ.get("ZT_KEEP") is None:
            for image in (a, b, a[:-4] + ".pgm", b[:-4] + ".pgm"):
                os.remove(image)

    hits = count(out, page, areas)
    check(hits == 0, "%s: count after the rewrite finds %s" % (name, hits))
    again_path = os.path.join(work, name + "-again.pdf")
    again, error = rewrite(out, page, areas, again_path)
    check(again is not None and again["glyphs_removed"] == 0,
          "%s: a second rewrite removed glyphs: %s" % (name, again or error))
    if os.path.exists(again_path) and os.environ.get("ZT_KEEP") is None:
        os.remove(again_path)
    if removed_word:
        plain = without_dates(run(["qpdf", "--qdf", "--object-streams=disable", out, "-"]).stdout)
        check(removed_word.encode() not in plain, "%s: %r is still in the file" % (name, removed_word))
        left = words_left(out, [removed_word])
        check(not left, "%s: %r is still in a stream of the file: %s" % (name, removed_word, left))
    return done, out


# --- the files ------------------------------------------------------------------------

MUTOOL_TEXT = """%%MediaBox 0 0 612 792
%%Font F1 Helvetica
%%Font F2 Times-Roman
BT /F1 14 Tf 72 700 Td [(Secret) -250 (kerned) 120 (words)] TJ ET
BT /F1 12 Tf 2 Tc 72 660 Td (Spaced Secret line) Tj ET
BT /F1 12 Tf 0 Tc 6 Tw 72 630 Td (Word spaced Secret text) Tj ET
BT /F1 12 Tf 0 Tw 150 Tz 72 600 Td (Wide Secret text) Tj ET
BT /F2 12 Tf 100 Tz 0.866 0.5 -0.5 0.866 300 450 Tm (Rotated Secret) Tj ET
BT /F1 12 Tf 3 Tr 72 540 Td (Hidden Secret layer) Tj ET
BT /F1 12 Tf 0 Tr 14 TL 72 500 Td (first line) Tj (Quoted Secret) ' 1 0.5 (Double Secret) " ET
q 300 100 100 100 re W n 0 0 1 rg 280 80 200 200 re f Q
0 1 0 rg 72 300 200 40 re f
q 60 0 0 60 72 200 cm BI /W 4 /H 4 /CS /G /BPC 8 /F /AHx ID 00FF00FF FF00FF00 00FF00FF FF00FF00> EI Q
q 60 0 0 60 400 600 cm BI /W 2 /H 2 /CS /G /BPC 8 /F /AHx ID 00FF00FF> EI Q
"""

MUTOOL_VERTICAL = """%%MediaBox 0 0 300 300
%%CJKFont V1 ja V serif
BT /V1 14 Tf 150 250 Td <3042> Tj ET
"""


def mutool_page(work, name, text):
    src = os.path.join(work, name + ".txt")
    with open(src, "w") as f:
        f.write(text)
    pdf = os.path.join(work, name + ".pdf")
    made = run(["mutool", "create", "-o", pdf, src])
    check(made.returncode == 0 and os.path.exists(pdf), "mutool create %s: %s" % (name, made.stderr.decode()))
    return pdf


def stream(entries, data):
    return "<< %s /Length %d >>\nstream\n%s\nendstream" % (entries, len(data), data.decode("latin-1"))


def shading_and_images_pdf(path):
    """A shading behind text, a 16-bit grey image and an RGB image with a soft mask."""
    gray16 = bytearray()
    for row in range(20):
        for col in range(40):
            gray16 += (0xFFFF - col * 1000).to_bytes(2, "big")
    rgb = bytes([200, 30, 30] * 40 * 20)
    alpha = bytes([255] * 40 * 20)
    content = (b"q 0 0 612 792 re W n /Sh1 sh Q "
               b"BT /F1 24 Tf 72 700 Td (Shaded Secret) Tj ET "
               b"q 400 0 0 200 100 300 cm /Im16 Do Q q 400 0 0 200 100 50 cm /ImA Do Q")
    bodies = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
        "/Shading << /Sh1 6 0 R >> /XObject << /Im16 7 0 R /ImA 8 0 R >> >> >>",
        stream("/Filter /FlateDecode", zlib.compress(content)),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 792] /Function << /FunctionType 2 /Domain [0 1] "
        "/C0 [1 1 0] /C1 [0 0.6 1] /N 1 >> >>",
        stream("/Type /XObject /Subtype /Image /Width 40 /Height 20 /ColorSpace /DeviceGray /BitsPerComponent 16 "
               "/Filter /FlateDecode", zlib.compress(bytes(gray16))),
        stream("/Type /XObject /Subtype /Image /Width 40 /Height 20 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
               "/Filter /FlateDecode /SMask 9 0 R", zlib.compress(rgb)),
        stream("/Type /XObject /Subtype /Image /Width 40 /Height 20 /ColorSpace /DeviceGray /BitsPerComponent 8 "
               "/Filter /FlateDecode", zlib.compress(alpha)),
    ]
    with open(path, "wb") as f:
        f.write(raw_pdf(bodies))
    return path


REPORTLAB = r'''
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.utils import ImageReader
from PIL import Image
out, jpeg = sys.argv[1], sys.argv[2]
c = canvas.Canvas(out, pagesize=(612, 792))
c.beginForm("Inner")
c.setFont("Helvetica", 12)
c.drawString(0, 0, "Inner Secret words")
c.endForm()
c.beginForm("Card")
c.setFont("Helvetica", 14)
c.drawString(10, 10, "Form Secret text")
c.rect(5, 5, 200, 30)
c.doForm("Inner")
c.endForm()
c.saveState(); c.translate(72, 650); c.doForm("Card"); c.restoreState()
c.saveState(); c.translate(72, 550); c.doForm("Card"); c.restoreState()
c.setFont("Helvetica", 12)
c.drawString(72, 500, "Page one Secret line")
c.showPage()
c.saveState(); c.translate(72, 650); c.doForm("Card"); c.restoreState()
c.showPage()
def picture(mode, colour):
    return ImageReader(Image.new(mode, (60, 30), colour))
c.drawImage(picture("RGB", (200, 40, 40)), 72, 600, 240, 120)
c.drawImage(picture("CMYK", (10, 200, 30, 0)), 330, 600, 240, 120)
c.drawImage(picture("L", 90), 72, 430, 240, 120)
c.drawImage(ImageReader(Image.new("P", (60, 30), 3)), 330, 430, 240, 120)
rgba = Image.new("RGBA", (60, 30), (20, 120, 20, 255))
c.drawImage(ImageReader(rgba), 72, 260, 240, 120, mask="auto")
c.drawImage(jpeg, 330, 260, 240, 120)
c.showPage()
c.save()
'''


def reportlab_pdf(work):
    jpeg = os.path.join(work, "photo.jpg")
    run(["convert", "-size", "60x30", "gradient:red-blue", jpeg])
    script = os.path.join(work, "make_reportlab.py")
    with open(script, "w") as f:
        f.write(REPORTLAB)
    out = os.path.join(work, "reportlab.pdf")
    made = run(["/usr/bin/python3", script, out, jpeg])
    check(made.returncode == 0, "reportlab: %s" % made.stderr.decode()[-300:])
    return out


FODT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
  office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text>
  <text:h text:outline-level="1">Quarterly figures</text:h>
  <text:p>The public part of the report stays.</text:p>
  <text:p>Classified Secret account 4711 is listed here.</text:p>
  <text:p>日本語の行は秘密ではありません。</text:p>
 </office:text></office:body>
</office:document>
"""


def libreoffice_pdf(work):
    src = os.path.join(work, "tagged.fodt")
    with open(src, "w") as f:
        f.write(FODT)
    pdf = os.path.join(work, "tagged.pdf")
    made = libreoffice(os.path.join(work, "profile"),
                       ["--convert-to", 'pdf:writer_pdf_Export:{"UseTaggedPDF":{"type":"boolean","value":"true"}}',
                        "--outdir", work, src], expect=[pdf])
    check(made.returncode == 0, "LibreOffice made no PDF:\n" + made.stdout)
    return pdf


def struct_text(pdf):
    return run(["pdfinfo", "-struct-text", pdf]).stdout.decode(errors="replace")


def pdfimages_list(pdf, page):
    lines = run(["pdfimages", "-list", "-f", str(page), "-l", str(page), pdf]).stdout.decode().splitlines()[2:]
    return [line.split() for line in lines]


# --- the checks -------------------------------------------------------------------------

def grown(box, margin):
    return (box[0] - margin, box[1] - margin, box[2] + margin, box[3] + margin)


def check_mutool_page(work):
    pdf = mutool_page(work, "text", MUTOOL_TEXT)
    secrets = word_boxes(pdf, 1, "Secret")
    check(len(secrets) == 7, "mutool page: pdftotext finds %d Secret words" % len(secrets))
    rotated = (331.5, 468.5, 361.5, 492)
    clip = (330, 130, 380, 160)        # inside the clipped square
    band = (150, 310, 190, 330)        # across the green band
    inline = (100, 220, 110, 230)      # over the first inline image
    whole_inline = (395, 595, 465, 665)  # over all of the second
    # Inline images go whole; the turned words' neighbours lose glyphs beside the area.
    removed_whole = [(72, 200, 132, 260), (400, 600, 460, 660), grown(rotated, 8)]
    done, out = verify(work, "mutool", pdf, 1, secrets + [rotated, clip, band, inline, whole_inline],
                       extra_boxes=removed_whole, removed_word="Secret")
    if done:
        check(done["glyphs_removed"] >= 42, "mutool page: %d glyphs removed" % done["glyphs_removed"])
        check(done["images_removed"] == 2, "mutool page: %d inline images removed" % done["images_removed"])
        check(done["paths_clipped"] == 2, "mutool page: %d paths clipped" % done["paths_clipped"])
    # Count before the rewrite: every glyph of the words and both inline images.
    hits = count(pdf, 1, secrets + [inline, whole_inline])
    check(hits == 7 * 6 + 2, "mutool page: count before the rewrite gives %s" % hits)
    # No areas change nothing: an area far outside the page.
    same, _ = rewrite(pdf, 1, [(-500, -500, -400, -400)], os.path.join(work, "mutool-none.pdf"))
    check(same is not None and same["pages_changed"] == 0, "mutool page: a rewrite far away changed %s" % same)


def check_vertical(work):
    pdf = mutool_page(work, "vertical", MUTOOL_VERTICAL)
    _, error = rewrite(pdf, 1, [(0, 0, 10, 10)], os.path.join(work, "vertical-out.pdf"))
    check(error is not None and "page 1 has vertical-writing text while a redaction mark is pending" in error,
          "vertical text: %s" % error)


def check_shading_and_images(work):
    pdf = shading_and_images_pdf(os.path.join(work, "shaded.pdf"))
    secret = word_boxes(pdf, 1, "Secret")
    image_area = (100, 300, 200, 400)   # the left quarter of the 16-bit image
    masked_area = (300, 50, 500, 150)   # the right half of the masked image
    # Image pixels are 10 points wide: a covered pixel reaches up to one pixel past the area.
    done, out = verify(work, "shaded", pdf, 1, secret + [image_area, masked_area],
                       extra_boxes=[grown(image_area, 10), grown(masked_area, 10)], removed_word="Secret")
    if not done:
        return
    check(done["images_redacted"] == 2, "shaded: %d images redacted" % done["images_redacted"])
    listed = pdfimages_list(out, 1)
    check(len(listed) == 3, "shaded: pdfimages lists %s" % listed)
    for row in listed:
        check(row[8] == "image", "shaded: an image is stored as %s" % row[8])
    sizes = sorted((row[3], row[4]) for row in listed)
    check(sizes == [("40", "20")] * 3, "shaded: image sizes %s" % sizes)
    run(["pdfimages", "-png", out, os.path.join(work, "shaded-img")])
    deep = Image.open(os.path.join(work, "shaded-img-000.png"))
    # Columns 0-9 of rows 10-19 lie under the area.
    check(deep.getpixel((2, 15)) == 0 and deep.getpixel((2, 5)) != 0 and deep.getpixel((30, 15)) != 0,
          "shaded: the 16-bit image holds %s, %s and %s" % (deep.getpixel((2, 15)), deep.getpixel((2, 5)),
                                                            deep.getpixel((30, 15))))
    alpha = Image.open(os.path.join(work, "shaded-img-002.png"))
    check(alpha.getpixel((35, 15)) == 0 and alpha.getpixel((2, 2)) == 255,
          "shaded: the soft mask holds %s and %s" % (alpha.getpixel((35, 15)), alpha.getpixel((2, 2))))


def check_reportlab(work):
    pdf = reportlab_pdf(work)
    if not os.path.exists(pdf):
        return
    first = [b for b in word_boxes(pdf, 1, "Secret")]
    check(len(first) == 5, "reportlab: page 1 holds %d Secret words" % len(first))
    # The upper drawing of the form only: the other drawing and page 2 keep it.
    upper = [b for b in first if b[1] > 640]
    done, out = verify(work, "forms", pdf, 1, upper)
    if done:
        check(done["forms_rewritten"] == 2, "reportlab: %d forms rewritten" % done["forms_rewritten"])
        left = word_boxes(out, 1, "Secret")
        check(len(left) == 3, "reportlab: page 1 still shows %d Secret words" % len(left))
        check(len(word_boxes(out, 2, "Secret")) == 2, "reportlab: page 2 lost its form's words")
    # The images: part of each, the JPEG whole-removed.
    boxes = [(72, 600, 150, 650), (330, 600, 400, 650), (72, 430, 150, 480), (330, 430, 400, 480),
             (72, 260, 150, 300), (330, 260, 400, 300)]
    # Image pixels are 4 points wide; the JPEG goes whole.
    done, out = verify(work, "images", pdf, 3, boxes, extra_boxes=[grown(b, 4) for b in boxes] + [(330, 260, 570, 380)])
    if done:
        check(done["images_redacted"] == 5 and done["images_removed"] == 1,
              "reportlab images: %d redacted, %d removed" % (done["images_redacted"], done["images_removed"]))
        listed = pdfimages_list(out, 3)
        kinds = sorted(row[2] for row in listed)
        check(kinds == ["image"] * 5 + ["smask"], "reportlab images: pdfimages lists %s" % kinds)
        check(all(row[8] == "image" for row in listed), "reportlab images: not all Flate: %s" % listed)


def check_tagged(work):
    pdf = libreoffice_pdf(work)
    if not os.path.exists(pdf):
        return
    check("Secret" in struct_text(pdf), "tagged: pdfinfo -struct-text shows no Secret before")
    boxes = word_boxes(pdf, 1, "Secret") + word_boxes(pdf, 1, "4711")
    check(len(boxes) == 2, "tagged: boxes %s" % boxes)
    done, out = verify(work, "tagged", pdf, 1, boxes, removed_word="4711")
    if done:
        text = struct_text(out)
        check("Secret" not in text and "4711" not in text, "tagged: -struct-text still holds the words")
        check("public part" in text and "Quarterly" in text, "tagged: -struct-text lost other text")
    # The CJK line is measured too.
    cjk = [w for w in words(pdf, 1) if any(ord(ch) > 0x3000 for ch in w[0])]
    check(bool(cjk), "tagged: no CJK word found")
    if cjk:
        verify(work, "cjk", pdf, 1, [cjk[0][1:]])


def first_line(pdf, page):
    """The box of the words on the topmost line of the page."""
    found = words(pdf, page)
    top = max(w[4] for w in found)
    line = [w for w in found if abs(w[4] - top) < 2]
    return (min(w[1] for w in line), min(w[2] for w in line), max(w[3] for w in line), max(w[4] for w in line))


def check_texlive(work):
    check(os.path.exists(SOURCECODE), "%s missing (texlive-doc)" % SOURCECODE)
    check(os.path.exists(PGF_MANUAL), "%s missing (texlive-doc)" % PGF_MANUAL)
    if os.path.exists(SOURCECODE):
        word = "Syropoulos"
        boxes = word_boxes(SOURCECODE, 1, word)
        check(bool(boxes), "sourcecode: no word %s on page 1" % word)
        before = struct_text(SOURCECODE).count(word)
        done, out = verify(work, "sourcecode", SOURCECODE, 1, boxes[:1], removed_word=None)
        if done:
            check(struct_text(out).count(word) == before - 1, "sourcecode: -struct-text still counts %s" % word)
    if os.path.exists(PGF_MANUAL):
        for page in (40, 120):
            verify(work, "pgfmanual-%d" % page, PGF_MANUAL, page, [first_line(PGF_MANUAL, page)])


def main():
    for tool in ("qpdf", "pdftotext", "pdftoppm", "pdfimages", "pdfinfo", "mutool", "compare", "convert", "soffice"):
        check(shutil.which(tool) is not None, "%s is not installed" % tool)
    work = tempfile.mkdtemp(prefix="ztredact-")
    try:
        check_mutool_page(work)
        check_vertical(work)
        check_shading_and_images(work)
        check_reportlab(work)
        check_tagged(work)
        check_texlive(work)
    finally:
        if os.environ.get("ZT_KEEP") is None:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept " + work)
    return summary("ztredact outside checks")


if __name__ == "__main__":
    sys.exit(main())
