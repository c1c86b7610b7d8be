#!/usr/bin/env python3
"""ztoptimize's copies read by outside tools.

Builds a two-page document (a 3000 x 1500 RGB photo drawn 10 x 5 in, a 600-ppi grey
image, a CMYK image, an image with a soft mask, a page thumbnail, an unencoded
content stream, a broken link and a broken bookmark), runs `ztoptimize run` on it
and checks the copy with qpdf, pdfimages, pdftoppm and pdfinfo. Any failure prints
FAILED and exits non-zero; a missing tool is a failure too.
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import zlib

FAILURES = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        FAILURES.append(what)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, check=False, **kw)


class PdfBuilder:
    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def reserve(self):
        return self.add(b"null")

    def set(self, number, body):
        self.objects[number - 1] = body

    def stream(self, dictionary, data, flate=True):
        if flate:
            data = zlib.compress(data, 6)
            dictionary += b" /Filter /FlateDecode"
        return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"

    def write(self, path, root):
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for number, body in enumerate(self.objects, 1):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for offset in offsets:
            out += b"%010d 00000 n \n" % offset
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
            len(self.objects) + 1, root, xref)
        with open(path, "wb") as f:
            f.write(out)


def triangle(v, period):
    v %= period
    return v * 510 // period if v < period // 2 else 510 - v * 510 // period


def photo_samples(width, height):
    rows = []
    red = bytes(min(255, triangle(x, 1200)) for x in range(width))
    for y in range(height):
        g = min(255, triangle(y, 900))
        blue = bytes(min(255, triangle(x + 2 * y, 1700)) for x in range(0, width, 1))
        row = bytearray(width * 3)
        row[0::3] = red
        row[1::3] = bytes([g]) * width
        row[2::3] = blue
        rows.append(bytes(row))
    return b"".join(rows)


def gray_samples(size, period):
    return b"".join(bytes(min(255, triangle(x + y, period)) for x in range(size)) for y in range(size))


def build_fixture(path):
    pdf = PdfBuilder()
    catalog = pdf.reserve()
    pages = pdf.reserve()
    page1 = pdf.reserve()
    page2 = pdf.reserve()
    photo = pdf.add(pdf.stream(b"/Type /XObject /Subtype /Image /Width 3000 /Height 1500 /ColorSpace /DeviceRGB "
                               b"/BitsPerComponent 8", photo_samples(3000, 1500)))
    gray = pdf.add(pdf.stream(b"/Type /XObject /Subtype /Image /Width 1200 /Height 1200 /ColorSpace /DeviceGray "
                              b"/BitsPerComponent 8", gray_samples(1200, 700)))
    cmyk = pdf.add(pdf.stream(b"/Type /XObject /Subtype /Image /Width 400 /Height 400 /ColorSpace /DeviceCMYK "
                              b"/BitsPerComponent 8", gray_samples(400, 300) * 4))
    mask = pdf.add(pdf.stream(b"/Type /XObject /Subtype /Image /Width 1000 /Height 1000 /ColorSpace /DeviceGray "
                              b"/BitsPerComponent 8", gray_samples(1000, 500)))
    masked = pdf.add(pdf.stream(b"/Type /XObject /Subtype /Image /Width 1000 /Height 1000 /ColorSpace /DeviceRGB "
                                b"/BitsPerComponent 8 /SMask %d 0 R" % mask, gray_samples(1000, 400) * 3))
    thumb = pdf.add(pdf.stream(b"/Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8", bytes(192)))
    content1 = pdf.add(pdf.stream(b"", b"q 720 0 0 360 36 126 cm /Im1 Do Q\n"))
    content2 = pdf.add(pdf.stream(
        b"", b"q 144 0 0 144 36 400 cm /Gr Do Q\nq 144 0 0 144 236 400 cm /Cm Do Q\n"
             b"q 144 0 0 144 436 400 cm /Ms Do Q\n% a comment to make the unencoded stream longer\n"
             b"% a comment to make the unencoded stream longer\n", flate=False))
    missing_page = 900
    broken_link = pdf.add(b"<< /Type /Annot /Subtype /Link /Rect [0 0 100 100] /Dest [%d 0 R /Fit] >>" % missing_page)
    good_link = pdf.add(b"<< /Type /Annot /Subtype /Link /Rect [100 0 200 100] /Dest [%d 0 R /Fit] >>" % page2)
    outlines = pdf.reserve()
    good_mark = pdf.reserve()
    broken_mark = pdf.reserve()
    pdf.set(outlines, b"<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count 2 >>" % (good_mark, broken_mark))
    pdf.set(good_mark, b"<< /Title (Second page) /Parent %d 0 R /Next %d 0 R /Dest [%d 0 R /Fit] >>"
            % (outlines, broken_mark, page2))
    pdf.set(broken_mark, b"<< /Title (Gone) /Parent %d 0 R /Prev %d 0 R /Dest [%d 0 R /Fit] >>"
            % (outlines, good_mark, missing_page))
    pdf.set(catalog, b"<< /Type /Catalog /Pages %d 0 R /Outlines %d 0 R >>" % (pages, outlines))
    pdf.set(pages, b"<< /Type /Pages /Kids [%d 0 R %d 0 R] /Count 2 >>" % (page1, page2))
    pdf.set(page1, b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 792 612] /Contents %d 0 R /Thumb %d 0 R "
                   b"/Resources << /XObject << /Im1 %d 0 R >> >> /Annots [%d 0 R %d 0 R] >>"
            % (pages, content1, thumb, photo, broken_link, good_link))
    pdf.set(page2, b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 792 612] /Contents %d 0 R "
                   b"/Resources << /XObject << /Gr %d 0 R /Cm %d 0 R /Ms %d 0 R >> >> >>"
            % (pages, content2, gray, cmyk, masked))
    pdf.write(path, catalog)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    return width, height, parts[4][: width * height * 3]


def psnr(a, b):
    if len(a) != len(b) or not a:
        return 0.0
    total = sum((x - y) * (x - y) for x, y in zip(a, b))
    if total == 0:
        return 99.0
    return 10 * math.log10(255 * 255 / (total / len(a)))


def image_rows(path):
    listed = run(["pdfimages", "-list", path]).stdout.decode().splitlines()[2:]
    return [line.split() for line in listed]


def audit_rows(tool, path):
    done = run([tool, "audit", path, "--json"])
    check(done.returncode == 0, "ztoptimize audit %s succeeds" % os.path.basename(path))
    return json.loads(done.stdout) if done.returncode == 0 else []


def check_audit(tool, source, copy, tmp):
    for path in (source, copy):
        rows = audit_rows(tool, path)
        total = sum(r["percent"] for r in rows)
        check(len(rows) == 16 and abs(total - 100.0) < 1e-6, "audit rows of %s sum to 100 %%" % os.path.basename(path))
        images = [r for r in rows if r["category"] == "Images"]
        size = os.path.getsize(path)
        check(bool(images) and images[0]["bytes"] <= size and images[0]["bytes"] > size // 2,
              "the images take most of %s" % os.path.basename(path))


TEX_DOCS = ["/usr/share/doc/texlive-doc/latex/hyperref/hyperref.pdf",
            "/usr/share/doc/texlive-doc/latex/mathspic/sourcecode113.pdf"]


def pages_of(path):
    found = re.search(r"^Pages:\s+(\d+)$", run(["pdfinfo", path]).stdout.decode(), re.M)
    return int(found.group(1)) if found else -1


def check_tex_documents(tool, tmp):
    for source in TEX_DOCS:
        name = os.path.basename(source)
        check(os.path.exists(source), name + " is installed")
        if not os.path.exists(source):
            continue
        copy = os.path.join(tmp, "small-" + name)
        done = run([tool, "run", source, copy, "--json"])
        check(done.returncode == 0, "ztoptimize run " + name + ": " + done.stderr.decode().strip())
        if done.returncode != 0:
            continue
        check(run(["qpdf", "--check", copy]).returncode == 0, name + ": the copy passes qpdf --check")
        check(pages_of(copy) == pages_of(source) > 0, name + ": the copy keeps every page")
        rows = audit_rows(tool, source)
        check(abs(sum(r["percent"] for r in rows) - 100.0) < 1e-6, name + ": audit rows sum to 100 %")


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "photo.pdf")
        copy = os.path.join(tmp, "photo-optimized.pdf")
        build_fixture(source)
        check(run(["qpdf", "--check", source]).returncode == 0, "the fixture passes qpdf --check")
        done = run([tool, "run", source, copy, "--json"])
        check(done.returncode == 0, "ztoptimize run succeeds: " + done.stderr.decode().strip())
        if done.returncode != 0:
            return
        report = json.loads(done.stdout)
        check(run(["qpdf", "--check", copy]).returncode == 0, "the copy passes qpdf --check")
        check(report["size_after"] < report["size_before"] // 4, "the copy is much smaller: %d -> %d"
              % (report["size_before"], report["size_after"]))
        check(report["images_examined"] == 4, "four drawn images examined (the mask is not a candidate)")
        check(report["images_downsampled"] == 3, "photo, grey image and masked image downsampled")
        check(report["thumbnails_removed"] == 1 and report["links_removed"] == 1
              and report["bookmarks_removed"] == 1 and report["streams_recompressed"] >= 1,
              "thumbnail, broken link, broken bookmark and the unencoded stream counted: %s" % report)

        rows = image_rows(copy)
        by_size = {(r[3], r[4], r[2], r[5]) for r in rows}
        check(("1500", "750", "image", "rgb") in by_size, "pdfimages: the photo is 1500 x 750")
        photo = [r for r in rows if r[3] == "1500"]
        check(bool(photo) and photo[0][8] == "jpeg" and abs(int(photo[0][12]) - 150) <= 1,
              "pdfimages: the photo is JPEG at 150 ppi: %s" % photo)
        check(("300", "300", "image", "gray") in by_size, "pdfimages: the 600-ppi grey image is 300 x 300")
        check(("400", "400", "image", "cmyk") in by_size, "pdfimages: the CMYK image is unchanged")
        check(("300", "300", "smask", "gray") in by_size, "pdfimages: the soft mask is resized along")

        for name, path in (("before", source), ("after", copy)):
            run(["pdftoppm", "-r", "72", "-f", "1", "-l", "1", path, os.path.join(tmp, name)])
        before = read_ppm(os.path.join(tmp, "before-1.ppm"))
        after = read_ppm(os.path.join(tmp, "after-1.ppm"))
        value = psnr(before[2], after[2])
        check(before[:2] == after[:2] and value >= 30.0, "pdftoppm -r 72: PSNR %.1f dB >= 30" % value)

        listed = json.loads(run(["qpdf", "--json=2", "--json-key=qpdf", copy]).stdout)["qpdf"][1]
        objects = {k[4:]: v.get("value", v.get("stream", {}).get("dict")) for k, v in listed.items()
                   if k.startswith("obj:")}
        pages = [v for v in objects.values() if isinstance(v, dict) and v.get("/Type") == "/Page"]
        check(len(pages) == 2 and not any("/Thumb" in p for p in pages), "qpdf --json: no page keeps /Thumb")
        check(sum(len(p.get("/Annots", [])) for p in pages) == 1, "qpdf --json: one link is left")
        contents = [objects.get(p["/Contents"], {}) for p in pages]
        check(all(c.get("/Filter") == "/FlateDecode" for c in contents), "qpdf --json: the content streams are Flate")
        marks = [v for v in objects.values() if isinstance(v, dict) and v.get("/Title") in ("u:Gone", "u:Second page")]
        check(len(marks) == 2 and sum("/Dest" in m for m in marks) == 1,
              "qpdf --json: the broken bookmark stays without /Dest")
        info = run(["pdfinfo", copy]).stdout.decode()
        check_audit(tool, source, copy, tmp)
        check_tex_documents(tool, tmp)
        check(re.search(r"^Pages:\s+2$", info, re.M) is not None, "pdfinfo reads two pages")


if __name__ == "__main__":
    main()
    if FAILURES:
        print("FAILED: %d check(s)" % len(FAILURES))
        sys.exit(1)
    print("all checks passed")
