#!/usr/bin/env python3
"""Outside checks of ztmeasure: measurement comments and viewports it writes, read by
qpdf, mutool and pdftoppm, and its CSV export read by Python's csv module.

usage: check_ztmeasure.py ZTMEASURE
"""
import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

ZTMEASURE = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(*args, ok=True):
    r = subprocess.run(args, capture_output=True)
    if ok and r.returncode != 0:
        raise SystemExit(f"{' '.join(args)} failed ({r.returncode}): {r.stderr.decode(errors='replace')}")
    return r


def page_pdf(path, content=b""):
    """One US Letter page with the content stream."""
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << >> >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    ]
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def ppm(path):
    """Width, height and RGB rows of a binary PPM."""
    data = open(path, "rb").read()
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    w, h = int(m.group(1)), int(m.group(2))
    pixels = data[m.end():]
    return w, h, pixels


def inked(image, x0, y0, x1, y1):
    """Pixels in the box (top-left origin) that are not near white."""
    w, h, pixels = image
    count = 0
    for y in range(max(0, y0), min(h, y1)):
        for x in range(max(0, x0), min(w, x1)):
            r, g, b = pixels[3 * (y * w + x):3 * (y * w + x) + 3]
            if r + g + b < 600:
                count += 1
    return count


def add(tmp, source, out, *args):
    r = run(ZTMEASURE, "add", source, *args, out)
    return r.stdout.decode().strip()


def main():
    tmp = tempfile.mkdtemp(prefix="ztmeasure-")
    try:
        blank = os.path.join(tmp, "blank.pdf")
        page_pdf(blank)
        mm = ["--factor", str(25.4 / 72), "--unit", "mm"]

        # A distance over a 72-pt line at 25.4/72 mm per point.
        dist = os.path.join(tmp, "distance.pdf")
        text = add(tmp, blank, dist, "1", "distance", "100", "400", "172", "400", *mm, "--label", "=SUM(A1)",
                   "--author", "  -5")
        check(text == "25.40 mm", f"distance text {text!r}")
        run("qpdf", "--check", dist)
        annots = run("mutool", "show", dist, "pages/1/Annots").stdout.decode()
        number = re.search(r"(\d+) 0 R", annots)
        check(number is not None, f"Annots lists a reference: {annots!r}")
        entry = run("mutool", "show", dist, number.group(1)).stdout.decode()
        for needle in ["/IT /LineDimension", "/LE [", "/Cap true", "/CP /Top", "/Subtype /RL", "/X [", "/D [", "/A ["]:
            check(needle in entry, f"the distance entry shows {needle}: {entry}")
        measure = re.search(r"/Measure (\d+) 0 R", entry)
        if measure:  # a measure dictionary by reference
            entry += run("mutool", "show", dist, measure.group(1)).stdout.decode()

        # The line and its label are drawn by poppler and by MuPDF.
        for name, command in [("pdftoppm", ["pdftoppm", "-r", "72", dist, os.path.join(tmp, "p")]),
                              ("mutool", ["mutool", "draw", "-q", "-r", "72", "-o",
                                          os.path.join(tmp, "m-%d.ppm"), dist, "1"])]:
            run(*command)
            image = ppm(os.path.join(tmp, "p-1.ppm" if name == "pdftoppm" else "m-1.ppm"))
            line_row = 792 - 400
            check(inked(image, 100, line_row - 2, 172, line_row + 3) > 40, f"{name} draws the line")
            check(inked(image, 90, line_row - 20, 182, line_row - 3) > 20, f"{name} draws the label above it")

        # Areas and perimeters: a 72 x 72 square.
        area = os.path.join(tmp, "area.pdf")
        text = add(tmp, dist, area, "1", "area", "100", "100", "172", "100", "172", "172", "100", "172", *mm,
                   "--label", "\tTab")
        check(text == "645.16 mm^2", f"area text {text!r}")
        both = os.path.join(tmp, "both.pdf")
        text = add(tmp, area, both, "1", "perimeter", "300", "100", "372", "100", "372", "172", *mm)
        check(text == "50.80 mm", f"perimeter text {text!r}")
        run("qpdf", "--check", both)
        shown = run("mutool", "show", both, "pages/1/Annots").stdout.decode()
        numbers = re.findall(r"(\d+) 0 R", shown)
        kinds = " ".join(run("mutool", "show", both, n).stdout.decode() for n in numbers)
        for needle in ["/IT /PolygonDimension", "/IT /PolyLineDimension", "/Vertices ["]:
            check(needle in kinds, f"the entries show {needle}")

        # The CSV, read back by Python's csv module.
        data = run(ZTMEASURE, "csv", both).stdout
        lines = data.split(b"\r\n")
        check(lines[-1] == b"" and all(b"\n" not in l and b"\r" not in l for l in lines), "every line ends in CR LF")
        check(not data.startswith(b"\xef\xbb\xbf"), "no byte order mark")
        rows = list(csv.reader(io.StringIO(data.decode("utf-8"), newline="")))
        check(rows[0] == ["Page", "Index", "Type", "Value", "Unit", "Label", "Author", "Scale"], f"header {rows[0]}")
        by_type = {r[2]: r for r in rows[1:]}
        check(set(by_type) == {"distance", "area", "perimeter"}, f"types {sorted(by_type)}")
        d = by_type.get("distance", [""] * 8)
        check(float(d[3]) == 25.4 and d[4] == "mm", f"distance row {d}")
        check(d[5] == "'=SUM(A1)" and d[6] == "'  -5", f"formula guards {d[5]!r} {d[6]!r}")
        a = by_type.get("area", [""] * 8)
        check(a[5] == "'\tTab" and abs(float(a[3]) - 645.16) < 1e-9, f"area row {a}")

        # A viewport, shown by mutool, used by a later measurement inside it.
        vp = os.path.join(tmp, "viewport.pdf")
        run(ZTMEASURE, "viewport", blank, "1", "0", "0", "306", "396", "Plan", "--factor", "2", "--unit", "m", vp)
        run("qpdf", "--check", vp)
        shown = run("mutool", "show", vp, "pages/1/VP").stdout.decode()
        for needle in ["/Type /Viewport", "/BBox [", "/Name (Plan)", "/Measure"]:
            check(needle in shown, f"the VP shows {needle}: {shown}")
        inside = os.path.join(tmp, "inside.pdf")
        check(add(tmp, vp, inside, "1", "distance", "10", "10", "82", "10", *mm) == "25.40 mm",
              "a measurement states its own scale")

        # Snapping a point near the line's end.
        snapped = run(ZTMEASURE, "snap", page_pdf_path(tmp), "1", "10.5", "10.2", "1").stdout.decode().split()
        check(snapped[:3] == ["Endpoint", "10", "10"], f"snap {snapped}")
        refused = run(ZTMEASURE, "snap", page_pdf_path(tmp), "1", "0", "0", "20000", ok=False)
        check(b"snap tolerance must be between 0 and 10000 user units" in refused.stderr, "a bad tolerance is refused")
    finally:
        shutil.rmtree(tmp)
    print(f"{0 if failures else 1} passed, {len(failures)} failed")
    return 1 if failures else 0


def page_pdf_path(tmp):
    path = os.path.join(tmp, "drawing.pdf")
    if not os.path.exists(path):
        page_pdf(path, b"0 0 1 RG 10 10 m 100 10 l 100 80 l S")
    return path


if __name__ == "__main__":
    sys.exit(main())
