#!/usr/bin/env python3
"""ztexport's image export against pdfimages on the same files.

The files: a reportlab document of many image kinds (grey, RGB, palette, with and
without transparency, JPEG with and without a soft mask, one image drawn on two
pages) and pages of texlive's pgf manual. JPEG files must equal pdfimages -j's
byte for byte; PNG files must have the pixels of pdfimages -png (compare -metric AE
0), their alpha those of the matching mask file.

Usage: check_ztexport.py ZTEXPORT
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ztforms"))
from checks import check, run, summary  # noqa: E402

ZTEXPORT = sys.argv[1]
PGF = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"


def reportlab_document(folder):
    from reportlab import rl_config
    from reportlab.lib.utils import ImageReader
    from reportlab.pdfgen import canvas
    # JPEG data as DCTDecode alone (behind ASCII85 it is refused as filtered JPEG).
    rl_config.useA85 = 0
    images = {}
    cases = {
        "grey.png": ["-size", "40x30", "gradient:", "-depth", "8"],
        "rgb.png": ["-size", "50x20", "gradient:red-blue"],
        "alpha.png": ["-size", "32x32", "gradient:yellow-green", "-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel"],
        "palette.gif": ["-size", "20x20", "plasma:", "-colors", "7"],
        "photo.jpg": ["-size", "64x48", "gradient:orange-navy", "-quality", "80"],
    }
    for name, args in cases.items():
        path = os.path.join(folder, name)
        made = run(["convert"] + args + [path])
        check(made.returncode == 0, "convert %s: %s" % (name, made.stderr.decode(errors="replace")))
        images[name] = path
    pdf = os.path.join(folder, "kinds.pdf")
    c = canvas.Canvas(pdf, pagesize=(300, 300))
    y = 10
    for name in ["grey.png", "rgb.png", "alpha.png", "palette.gif", "photo.jpg"]:
        c.drawImage(ImageReader(images[name]), 10, y, 40, 30, mask="auto")
        y += 50
    c.showPage()
    c.drawImage(ImageReader(images["rgb.png"]), 10, 10, 50, 20)
    c.showPage()
    c.save()
    return pdf


def pdfimages_list(pdf, first=None, last=None):
    """(page, num, type, object id) of every row of pdfimages -list."""
    args = ["pdfimages", "-list"] + (["-f", str(first), "-l", str(last)] if first else []) + [pdf]
    rows = []
    for line in run(args).stdout.decode().splitlines()[2:]:
        f = line.split()
        rows.append((int(f[0]), int(f[1]), f[2], int(f[10])))
    return rows


def compare(a, b, what):
    result = run(["compare", "-metric", "AE", a, b, "null:"])
    check(result.stderr.decode().strip() == "0", "%s: %s differs from %s (%s)" % (what, a, b, result.stderr.decode()[:200]))


def check_against_pdfimages(pdf, folder, what, first=None, last=None):
    ours = os.path.join(folder, "ours")
    args = [ZTEXPORT, "images", pdf] + (["--pages", "%d-%d" % (first, last)] if first else []) + [ours]
    result = run(args)
    check(result.returncode == 0, "%s: ztexport images (%s)" % (what, result.stderr.decode(errors="replace")[:300]))
    out = result.stdout.decode()
    files = [line.split()[0] for line in out.splitlines() if line.startswith("page")]
    count = re.search(r"Exported (\d+) images? to ", out)
    check(count is not None and int(count.group(1)) == len(files), "%s: summary line (%s)" % (what, out[-200:]))
    rows = pdfimages_list(pdf, first, last)
    prefix = os.path.join(folder, "ref")
    range_args = ["-f", str(first), "-l", str(last)] if first else []
    check(run(["pdfimages", "-png"] + range_args + [pdf, prefix + "-png"]).returncode == 0, what + ": pdfimages -png")
    check(run(["pdfimages", "-j"] + range_args + [pdf, prefix + "-j"]).returncode == 0, what + ": pdfimages -j")
    # Each image object once, under the first page it is drawn on.
    wanted = []
    for index, (page, num, kind, obj) in enumerate(rows):
        if kind == "image" and obj not in [w[1] for w in wanted]:
            mask = rows[index + 1] if index + 1 < len(rows) and rows[index + 1][2] in ("smask", "stencil") else None
            wanted.append((page, obj, num, mask))
    check(len(files) == len(wanted), "%s: %d files for %d image objects" % (what, len(files), len(wanted)))
    for page, obj, num, mask in wanted:
        stem = "page%d-obj%d" % (page, obj)
        found = [f for f in files if f.startswith(stem + ".")]
        check(len(found) == 1, "%s: %s exported" % (what, stem))
        if not found:
            continue
        mine = os.path.join(ours, found[0])
        if found[0].endswith(".jpg"):
            check(run(["cmp", mine, "%s-j-%03d.jpg" % (prefix, num)]).returncode == 0, "%s: %s equals pdfimages -j" % (what, stem))
            continue
        colour = os.path.join(folder, stem + "-rgb.png")
        run(["convert", mine, "-alpha", "off", colour])
        compare(colour, "%s-png-%03d.png" % (prefix, num), what + " " + stem)
        if mask:
            alpha = os.path.join(folder, stem + "-alpha.png")
            run(["convert", mine, "-alpha", "extract", alpha])
            compare(alpha, "%s-png-%03d.png" % (prefix, mask[1]), what + " " + stem + " alpha")


def main():
    with tempfile.TemporaryDirectory() as folder:
        pdf = reportlab_document(folder)
        check_against_pdfimages(pdf, folder, "reportlab kinds")
        one = os.path.join(folder, "one.png")
        result = run([ZTEXPORT, "image", pdf, "99999", one])
        check(result.returncode == 1 and b"not an image" in result.stderr, "image: a missing object is not an image")
    check(os.path.exists(PGF), "texlive's pgf manual is installed")
    if os.path.exists(PGF):
        with tempfile.TemporaryDirectory() as folder:
            check_against_pdfimages(PGF, folder, "pgfmanual", 1, 40)
    return summary("ztexport")


sys.exit(main())
