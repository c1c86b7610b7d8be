#!/usr/bin/env python3
"""Writes two 60-page versions of a document with ReportLab into the folder given:
long-old.pdf and long-new.pdf, where the new one says "changed" in place of "word" on
pages 2, 17, 33 and 60 only."""
import sys
from pathlib import Path

from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

PAGES = 60
CHANGED = {2, 17, 33, 60}


def write(path, changed):
    pdf = canvas.Canvas(str(path), pagesize=letter)
    for page in range(1, PAGES + 1):
        pdf.setFont("Helvetica", 11)
        word = "changed" if page in changed else "word"
        pdf.drawString(72, 700, f"Page {page} has a {word} of its own.")
        pdf.drawString(72, 680, f"Line two of page {page} stays the same.")
        pdf.showPage()
    pdf.save()


folder = Path(sys.argv[1])
write(folder / "long-old.pdf", set())
write(folder / "long-new.pdf", CHANGED)
