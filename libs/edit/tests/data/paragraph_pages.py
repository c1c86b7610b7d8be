#!/usr/bin/python3
"""Pages for the paragraph-editing tests, made with ReportLab (python3-reportlab):
  invisible.pdf  a picture of two printed lines with the same words laid over it as
                 invisible text (render mode 3), as text recognition leaves a scan
  form.pdf       a line on the page and two lines drawn only inside a Form XObject
  doubled.pdf    a line printed twice, the copy 0.3 pt to the right (faux bold), and
                 a line below it
  turned.pdf     an upright line and a line turned by 30 degrees
Run as: paragraph_pages.py OUTDIR"""
import io
import sys

from PIL import Image, ImageDraw, ImageFont
from reportlab.lib.pagesizes import letter
from reportlab.lib.utils import ImageReader
from reportlab.pdfgen import canvas

out = sys.argv[1]
SCAN_LINES = ["Scanned words on paper", "make a second line here"]
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def invisible():
    # The picture: 4 pixels a point, warm paper, dark ink.
    width, height = 300 * 4, 50 * 4
    picture = Image.new("RGB", (width, height), (240, 232, 208))
    draw = ImageDraw.Draw(picture)
    font = ImageFont.truetype(DEJAVU, 14 * 4)
    for i, line in enumerate(SCAN_LINES):
        draw.text((4 * 4, (4 + 20 * i) * 4), line, font=font, fill=(20, 20, 20))
    data = io.BytesIO()
    picture.save(data, format="PNG")
    data.seek(0)
    c = canvas.Canvas(out + "/invisible.pdf", pagesize=letter)
    c.drawImage(ImageReader(data), 100, 600, width=300, height=50)
    text = c.beginText()
    text.setTextRenderMode(3)
    text.setFont("Helvetica", 14)
    for i, line in enumerate(SCAN_LINES):
        text.setTextOrigin(104, 600 + 50 - 18 - 20 * i)
        text.textOut(line)
    c.drawText(text)
    c.showPage()
    c.save()


def form():
    c = canvas.Canvas(out + "/form.pdf", pagesize=letter)
    c.setFont("Helvetica", 12)
    c.drawString(72, 720, "Text on the page itself")
    c.beginForm("Letterhead")
    c.setFont("Helvetica", 12)
    c.drawString(72, 650, "Text inside a form object")
    c.drawString(72, 636, "and its second line")
    c.endForm()
    c.doForm("Letterhead")
    c.showPage()
    c.save()


def doubled():
    c = canvas.Canvas(out + "/doubled.pdf", pagesize=letter)
    c.setFont("Helvetica", 14)
    c.drawString(72, 700, "Printed twice for a bold look")
    c.drawString(72.3, 700, "Printed twice for a bold look")
    c.setFont("Helvetica", 12)
    c.drawString(72, 640, "A plain line further down")
    c.showPage()
    c.save()


def turned():
    c = canvas.Canvas(out + "/turned.pdf", pagesize=letter)
    c.setFont("Helvetica", 12)
    c.drawString(72, 700, "An upright line of text")
    c.saveState()
    c.translate(200, 400)
    c.rotate(30)
    c.drawString(0, 0, "A line turned by thirty degrees")
    c.restoreState()
    c.showPage()
    c.save()


invisible()
form()
doubled()
turned()
