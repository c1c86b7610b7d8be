#!/usr/bin/python3
"""The text recognition bench's input: PAGES US Letter pages of typed text drawn at
300 dpi by pdftoppm and wrapped as pictures, one a page, like a scanner's PDF.

    ocr_pages.py OUT.pdf [PAGES]
"""
import pathlib
import random
import subprocess
import sys
import tempfile

from reportlab.lib.utils import ImageReader
from reportlab.pdfgen import canvas

WORDS = ("invoice account balance payment total amount due date customer order number item quantity price "
         "delivery address street city region postal code reference tax rate discount net gross period "
         "statement notice service contract agreement section clause term renewal schedule").split()


def main(out, pages):
    rng = random.Random(7)
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        text = canvas.Canvas(str(tmp / "text.pdf"), pagesize=(612, 792))
        for _ in range(pages):
            text.setFont("Helvetica", 11)
            for line in range(48):
                words = [rng.choice(WORDS) for _ in range(rng.randint(6, 11))]
                words.insert(rng.randint(0, len(words)), "%d.%02d" % (rng.randint(1, 9999), rng.randint(0, 99)))
                text.drawString(54, 740 - 14 * line, " ".join(words).capitalize())
            text.showPage()
        text.save()
        subprocess.run(["pdftoppm", "-r", "300", "-png", str(tmp / "text.pdf"), str(tmp / "p")], check=True)
        scan = canvas.Canvas(out, pagesize=(612, 792))
        for png in sorted(tmp.glob("p-*.png")):
            scan.drawImage(ImageReader(str(png)), 0, 0, width=612, height=792)
            scan.showPage()
        scan.save()


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 10)
