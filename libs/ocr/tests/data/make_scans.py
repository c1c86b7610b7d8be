#!/usr/bin/python3
"""Scanned-page fixtures of the text recognition tests, made in OUT:

lines.pdf   three lines of known words in Helvetica, drawn as text
page.png    lines.pdf drawn by pdftoppm at 300 dpi, as a scanner would give it
scan.pdf    page.png as the only picture of a page of the same size (a scan, no text)
turned.pdf  scan.pdf turned a quarter by qpdf (/Rotate 90)
mixed.pdf   a line of text above a picture of other words
bad.pdf     the start of scan.pdf only (a truncated copy)

Usage: make_scans.py OUT
"""
import pathlib
import subprocess
import sys

from reportlab.lib.utils import ImageReader
from reportlab.pdfgen import canvas

WIDTH, HEIGHT = 330, 130
LINES = ["Invoice 2024-0117: paid", "Amount 1,234.56 total", "Letters g(j)q here"]


def text_page(path, lines, size=(WIDTH, HEIGHT)):
    c = canvas.Canvas(str(path), pagesize=size)
    c.setFont("Helvetica", 18)
    for i, line in enumerate(lines):
        c.drawString(20, size[1] - 36 - 30 * i, line)
    c.showPage()
    c.save()


def picture_page(path, png, size):
    c = canvas.Canvas(str(path), pagesize=size)
    c.drawImage(ImageReader(str(png)), 0, 0, width=size[0], height=size[1])
    c.showPage()
    c.save()


def main(out):
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    text_page(out / "lines.pdf", LINES)
    subprocess.run(["pdftoppm", "-r", "300", "-png", "-singlefile", str(out / "lines.pdf"), str(out / "page")],
                   check=True)
    picture_page(out / "scan.pdf", out / "page.png", (WIDTH, HEIGHT))
    subprocess.run(["qpdf", "--rotate=+90", str(out / "scan.pdf"), str(out / "turned.pdf")], check=True)

    # The picture holds other words than the text line above it.
    text_page(out / "pictured.pdf", ["Pictured words below"], (WIDTH, 60))
    subprocess.run(["pdftoppm", "-r", "300", "-png", "-singlefile", str(out / "pictured.pdf"),
                    str(out / "pictured")], check=True)
    c = canvas.Canvas(str(out / "mixed.pdf"), pagesize=(WIDTH, HEIGHT))
    c.drawImage(ImageReader(str(out / "pictured.png")), 0, 0, width=WIDTH, height=60)
    c.setFont("Helvetica", 18)
    c.drawString(20, HEIGHT - 36, "Existing words above")
    c.showPage()
    c.save()

    data = (out / "scan.pdf").read_bytes()
    (out / "bad.pdf").write_bytes(data[: len(data) // 3])


if __name__ == "__main__":
    main(sys.argv[1])
