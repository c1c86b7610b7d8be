#!/usr/bin/env python3
"""Writes two versions of a short document with ReportLab into the folder given:
old.pdf, new.pdf (a replaced word, a sentence inserted, one deleted across a line
break, a moved picture, a changed Japanese and a changed Hebrew word), and moved.pdf
(old.pdf's text with only the picture moved)."""
import sys
from pathlib import Path

from reportlab.lib.pagesizes import letter
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

pdfmetrics.registerFont(TTFont("Gothic", "/usr/share/fonts/truetype/bizud-gothic/BIZUDGothic-Regular.ttf"))
pdfmetrics.registerFont(TTFont("DejaVu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))

OLD = [
    "The quick brown fox jumps over the lazy dog.",
    "A second line of words stays as it is. This sentence goes",
    "away across the break. The last words stay too.",
]
NEW = [
    "The swift brown fox jumps over the lazy dog.",
    "A second line of words stays as it is. The last",
    "words stay too. A new sentence is added here.",
]
JAPANESE_OLD, JAPANESE_NEW = "日本語 の 文書 です", "日本語 の 書類 です"
HEBREW_OLD, HEBREW_NEW = "שלום עולם יפה", "שלום עולם גדול"


def write(path, lines, japanese, hebrew, picture_x):
    c = canvas.Canvas(str(path), pagesize=letter)
    c.setFont("Helvetica", 12)
    for i, line in enumerate(lines):
        c.drawString(72, 700 - 16 * i, line)
    c.setFont("Gothic", 12)
    c.drawString(72, 600, japanese)
    c.setFont("DejaVu", 12)
    c.drawString(72, 570, hebrew)
    c.setFillColorRGB(0.1, 0.3, 0.8)
    c.rect(picture_x, 300, 90, 60, stroke=0, fill=1)
    c.showPage()
    c.setFont("Helvetica", 12)
    c.drawString(72, 700, "Page two is the same in both.")
    c.showPage()
    c.save()


out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
write(out / "old.pdf", OLD, JAPANESE_OLD, HEBREW_OLD, 100)
write(out / "new.pdf", NEW, JAPANESE_NEW, HEBREW_NEW, 300)
write(out / "moved.pdf", OLD, JAPANESE_OLD, HEBREW_OLD, 300)
