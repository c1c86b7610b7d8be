#!/usr/bin/python3
"""End-to-end check of redaction in a real window under a private Xvfb.

    redact_e2e.py PROGRAM ZTREDACT [SHOTS_FOLDER]

One start of the program on a three-page letter LibreOffice wrote ("Project Falcon",
"falcon.team@example.org", a card number, a social security number, a lossless picture):
- "Import list…" through the scripted file dialog: a file of 1,048,577 bytes is refused with
  its notice; five lines with a repeat give "4 word(s) or phrase(s)".
- "Find text and redact": "Falcon" and Enter marks 2 matches; the "Credit Cards" pattern
  marks 1; "Apply redactions" and Ctrl+S: pdftotext no longer finds Falcon nor 4111 but
  keeps the rest, qpdf --check passes, and neither is left in a qpdf --qdf copy nor in any
  stream of the saved bytes decoded (tools/ztforms/stream_scan.py).
- "Redaction Tool Properties": overlay codes (b)(6) then (b)(1)(A) in Courier; an area
  dragged over the picture with a held pointer (screenshot of the preview), applied and
  saved: pdftotext reads "(b)(1)(A), (b)(6)" there, and the picture's pixels under the
  mark are black in pdfimages -png.
- "Mark Page Range" from page 2 to 3 (overlay text off again): the Tools page counts 2 marks, one Ctrl+Z takes
  both; applied and saved, pdftotext -f 2 -l 3 finds nothing nor the stream scan their words; Ctrl+Z and a save bring
  the text back.
- texlive's VisualPSTricks.pdf: the rows of "Remove hidden information" hold the counts of
  `ztredact scan`; "Remove" and a save leave no metadata, scripts nor outlines (pdfinfo
  -meta, pdfinfo -js, qpdf --json) and qpdf --check passes.
- a qpdf --rotate=+90 copy of the letter shown with the view turned clockwise: an area
  dragged with the redaction tool is saved as a mark whose QuadPoints (qpdf --json) cover
  that area of the page.
- "Redact pages" on the current page of a file that draws words left of and above its
  MediaBox, fills a square right of it with a pattern whose cell holds a word and then
  draws a form that paints with that pattern, and whose older revision holds the words:
  applied and saved, none of the words is left in qpdf --qdf of the file nor in any stream
  of its bytes decoded; the second page keeps its text.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from content_e2e import centre, click_label as click_within, page_rect, run, save, shot, tool, widgets, window_origin
from control_e2e import Client, Failure, RealPointer, check, quit_cleanly, run_checks, standing_field, start, write_pdf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "ztforms"))
from libreoffice_form import writer_pdf  # noqa: E402
from raw_pdf import with_update  # noqa: E402
from stream_scan import words_left  # noqa: E402

LETTER = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"
   fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/></style:page-layout>
  <style:style style:name="P2" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>
 <office:body><office:text>
  <text:p>Dear colleagues,</text:p>
  <text:p>Project Falcon starts in March. Write to falcon.team@example.org with questions.</text:p>
  <text:p>The travel card is 4111 1111 1111 1111 and the file number is 123-45-6789.</text:p>
  <text:p>Kind regards, the planning office</text:p>
  <text:p><draw:frame draw:name="Picture" text:anchor-type="as-char" svg:width="8cm" svg:height="4cm"><draw:image>
   <office:binary-data>PICTURE</office:binary-data></draw:image></draw:frame></text:p>
  <text:p text:style-name="P2">The second page holds the schedule.</text:p>
  <text:p text:style-name="P2">The third page holds the budget.</text:p>
 </office:text></office:body>
</office:document>
"""
PICTURE_RGB = (48, 128, 208)
VISUAL = "/usr/share/doc/texlive-doc/latex/visualpstricks/VisualPSTricks.pdf"


def make_letter(root):
    png = os.path.join(root, "picture.png")
    check(tool("convert", "-size", "320x160", "xc:#3080d0", png).returncode == 0, "ImageMagick made no PNG")
    with open(png, "rb") as f:
        picture = base64.b64encode(f.read()).decode()
    source = os.path.join(root, "letter.fodt")
    with open(source, "w", encoding="utf-8") as f:
        f.write(LETTER.replace("PICTURE", picture))
    return writer_pdf(source, root)


def find_picture(letter):
    """The picture's box on page 1 in PDF points (x0, y0, x1, y1), from its colour in a 72 dpi raster."""
    out = os.path.join(os.path.dirname(letter), "page1")
    check(tool("pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", letter, out).returncode == 0,
          "pdftoppm failed")
    size = tool("identify", "-format", "%w %h", out + ".png").stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", out + ".png", "-depth", "8", "rgb:-"], capture_output=True).stdout
    xs, ys = [], []
    for y in range(0, height, 2):
        row = raw[y * width * 3:(y + 1) * width * 3]
        for x in range(0, width, 2):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            if abs(r - PICTURE_RGB[0]) < 12 and abs(g - PICTURE_RGB[1]) < 12 and abs(b - PICTURE_RGB[2]) < 12:
                xs.append(x)
                ys.append(y)
    check(xs, "the picture is not on page 1")
    return (min(xs), height - max(ys), max(xs), height - min(ys))


def field_after(c, label):
    """The first text field after the widget labelled `label`."""
    found = False
    for w in widgets(c):
        found = found or w.get("label") == label
        if found and w.get("role") == "TextInput" and "rect" in w and not standing_field(w):
            return w
    return None


def click_label(c, label, timeout=60):
    click_within(c, label, timeout)


def steady_rect(c, test=None):
    """The first page's rect on screen once the layout has stopped moving after a fit, a turn or a tool."""
    return c.steady_page(test)["active"]["pages_on_screen"][0]["rect"]


def labelled(c, label):
    return any(label == w.get("label") for w in widgets(c))


def wait_label(c, label, timeout=60):
    c.wait_until(lambda s: labelled(c, label), timeout=timeout)


def apply_all(c, count):
    run(c, "redact.apply")
    c.wait_until(lambda s: s["dialog"] == "RedactApply", timeout=60)
    click_label(c, "Apply")
    want = "Applied 1 redaction mark." if count == 1 else f"Applied {count} redaction marks."
    c.wait_until(lambda s: (s["notice"] or "").startswith(want), timeout=120)
    # The engine keeps what the run removed with the document.
    shown = [c.tabs()[d["doc"]] for d in c.state()["documents"] if d["active"]]
    check(shown and shown[0]["redaction"], f"no redaction summary for the tab: {shown}")
    summary = shown[0]["redaction"]
    check(summary["marks_applied"] == count and summary["pages"] >= 1, f"the summary does not match: {summary}")


def text_of(path, *pages):
    args = ["pdftotext", "-layout"] + (["-f", str(pages[0]), "-l", str(pages[-1])] if pages else []) + [path, "-"]
    return tool(*args).stdout


def to_screen(rect, x, y):
    """A point of the 595 × 842 page to the screen."""
    return (rect[0] + x / 595.3 * (rect[2] - rect[0]), rect[1] + (842 - y) / 841.9 * (rect[3] - rect[1]))


def search_checks(c, letter, shots):
    held = words_left(letter, ["Falcon", "4111"])
    check(len(held) == 2, f"the letter's streams show only {sorted(held)} of Falcon and 4111")
    run(c, "redact.search")
    c.wait_until(lambda s: s["dialog"] == "RedactSearch", timeout=60)
    click_label(c, "Multiple words or phrases")
    click_label(c, "Import list\u2026")
    c.wait_until(lambda s: (s["notice"] or "") == "big.txt is too large for a word list (at most 1 MB).", timeout=60)
    click_label(c, "Import list\u2026")
    wait_label(c, "4 word(s) or phrase(s)")
    click_label(c, "Single word or phrase")
    c.wait_until(lambda s: field_after(c, "Single word or phrase") is not None, timeout=60)
    c.click(**centre(field_after(c, "Single word or phrase")))
    # Text typed before the field has the keyboard is lost, and Enter before the text is in searches for less.
    c.wait_until(lambda s: (field_after(c, "Single word or phrase") or {}).get("focused"), timeout=30)
    c.type("Falcon")
    c.wait_until(lambda s: (field_after(c, "Single word or phrase") or {}).get("value") == "Falcon", timeout=30)
    c.key("Enter")
    wait_label(c, "2 match(es) marked for redaction.")
    check(c.state()["dialog"] == "RedactSearch", "the dialog closed after Enter")
    click_label(c, "Patterns")
    click_label(c, "redact-pattern")
    click_label(c, "Credit Cards")
    shot(c, shots, "find-and-redact.png")
    click_label(c, "Mark all")
    wait_label(c, "1 match(es) marked for redaction.")
    click_label(c, "Cancel")
    c.wait_until(lambda s: s["dialog"] is None, timeout=60)
    apply_all(c, 3)
    save(c)
    text = text_of(letter)
    for gone in ("Falcon", "falcon", "4111"):
        check(gone not in text, f"pdftotext still finds {gone}:\n{text}")
    for kept in ("Project", "March", "123-45-6789", "planning office", "schedule", "budget"):
        check(kept in text, f"pdftotext lost {kept}:\n{text}")
    check(tool("qpdf", "--check", letter).returncode == 0, "qpdf --check failed")
    qdf = os.path.join(os.path.dirname(letter), "qdf.pdf")
    tool("qpdf", "--qdf", "--object-streams=disable", letter, qdf)
    with open(qdf, "rb") as f:
        raw = f.read()
    for gone in (b"Falcon", b"4111"):
        check(gone not in raw, f"the qdf copy still holds {gone!r}")
    left = words_left(letter, ["Falcon", "falcon", "4111"])
    check(not left, f"the saved file still holds {left}")


def properties_checks(c, proc, letter, picture, shots):
    run(c, "redact.properties")
    c.wait_until(lambda s: s["dialog"] == "RedactProps", timeout=60)
    click_label(c, "Use overlay text")
    click_label(c, "Redaction code:")
    click_label(c, "(b)(6)")
    click_label(c, "(b)(1)(A)")
    click_label(c, "overlay-font")
    click_label(c, "Courier")
    shot(c, shots, "properties.png")
    click_label(c, "OK")
    c.wait_until(lambda s: s["dialog"] is None, timeout=60)

    run(c, "redact.mark")
    rect = steady_rect(c)
    x0, y0 = to_screen(rect, picture[0] + 20, picture[3] - 15)
    x1, y1 = to_screen(rect, picture[2] - 20, picture[1] + 15)
    ox, oy = window_origin(proc.pid)
    RealPointer(c.drawn).drag((ox + x0, oy + y0), (ox + x1, oy + y1), 10,
                              hold=lambda: shot(c, shots, "area-drag-held.png"))
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=60)
    apply_all(c, 1)
    save(c)
    w, h = picture[2] - picture[0], picture[3] - picture[1]
    inside = tool("pdftotext", "-f", "1", "-l", "1", "-x", str(int(picture[0])), "-y", str(int(842 - picture[3])),
                  "-W", str(int(w)), "-H", str(int(h)), letter, "-").stdout
    check("(b)(1)(A), (b)(6)" in " ".join(inside.split()), f"pdftotext reads {inside!r} over the picture")
    fonts = tool("pdffonts", letter).stdout
    check("Courier" in fonts, f"pdffonts lists no Courier:\n{fonts}")
    out = os.path.join(os.path.dirname(letter), "pictures")
    os.makedirs(out, exist_ok=True)
    tool("pdfimages", "-png", "-f", "1", "-l", "1", letter, os.path.join(out, "p"))
    pngs = sorted(os.listdir(out))
    check(pngs, "pdfimages found no picture")
    image = os.path.join(out, pngs[0])
    size = tool("identify", "-format", "%w %h", image).stdout.split()
    iw, ih = int(size[0]), int(size[1])
    pixel = tool("convert", image, "-format", f"%[pixel:p{{{iw // 2},{ih // 2}}}]", "info:").stdout
    check(pixel.replace(" ", "") in ("srgb(0,0,0)", "black", "gray(0)", "rgb(0,0,0)"), f"the centre is {pixel}")
    corner = tool("convert", image, "-format", "%[pixel:p{2,2}]", "info:").stdout
    check(corner.replace(" ", "") not in ("srgb(0,0,0)", "black", "gray(0)"), f"the corner went black too: {corner}")


def page_range_checks(c, letter, shots):
    # Without overlay text the marked pages are left blank.
    run(c, "redact.properties")
    c.wait_until(lambda s: s["dialog"] == "RedactProps", timeout=60)
    click_label(c, "Use overlay text")
    click_label(c, "OK")
    c.wait_until(lambda s: s["dialog"] is None, timeout=60)
    c.key("N", ["ctrl", "shift"])
    # The page field is not among the widgets the channel lists, so its focus cannot be waited for: a frame
    # that took the key has given it the keyboard before the page number is typed.
    c.drawn()
    c.type("2")
    c.key("Enter")
    c.wait_until(lambda s: s["active"]["page"] == 2, timeout=60)
    run(c, "redact.pages")
    c.wait_until(lambda s: s["dialog"] == "RedactPages", timeout=60)
    click_label(c, "Pages from")
    shot(c, shots, "mark-page-range.png")
    click_label(c, "OK")
    wait_label(c, "2 marks")
    c.key("Z", ["ctrl"])
    c.wait_until(lambda s: not labelled(c, "2 marks") and not labelled(c, "1 mark"), timeout=60)
    c.key("Z", ["ctrl", "shift"])
    wait_label(c, "2 marks")
    apply_all(c, 2)
    save(c)
    check(text_of(letter, 2, 3).strip() == "", f"pages 2 and 3 still read {text_of(letter, 2, 3)!r}")
    left = words_left(letter, ["schedule", "budget"])
    check(not left, f"the saved file still holds {left}")
    check("Dear colleagues" in text_of(letter, 1), "page 1 lost its text")
    check(tool("qpdf", "--check", letter).returncode == 0, "qpdf --check failed")
    c.key("Z", ["ctrl"])
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=60)
    save(c)
    check("schedule" in text_of(letter, 2) and "budget" in text_of(letter, 3), "Ctrl+Z did not bring the pages back")


def hidden_checks(c, ztredact, root, shots):
    visual = os.path.join(root, "VisualPSTricks.pdf")
    shutil.copy(VISUAL, visual)
    scanned = json.loads(tool(ztredact, "scan", "--json", visual).stdout)
    c.request("ui.open", {"path": visual})
    c.wait_until(lambda s: len(s["documents"]) == 2 and s["active"] and s["documents"][1]["active"], timeout=120)
    run(c, "protect.remove_hidden")
    c.wait_until(lambda s: s["dialog"] == "RemoveHidden", timeout=300)
    # The dialog opens at once and lists its rows when the scan beside the frame has finished.
    c.wait_until(lambda s: all(labelled(c, row["label"]) for row in scanned), timeout=300)
    listed = widgets(c)
    for row in scanned:
        rows = [i for i, w in enumerate(listed) if w.get("label") == row["label"] and w.get("role") == "CheckBox"]
        check(rows, f"no row {row['label']}")
        after = [w.get("label") for w in listed[rows[-1] + 1:] if w.get("role") == "Label"]
        want = str(row["count"]) if row["count"] else "None found"
        check(after and after[0] == want, f"{row['label']}: the dialog shows {after[:1]}, ztredact {want}")
    shot(c, shots, "remove-hidden.png")
    total = sum(row["count"] for row in scanned)
    click_label(c, "Remove")
    c.wait_until(lambda s: (s["notice"] or "") == f"Removed {total} hidden items. Save to remove them from the file.",
                 timeout=300)
    c.key("S", ["ctrl"])
    c.wait_until(lambda s: not s["documents"][1]["dirty"], timeout=300)
    check(tool("qpdf", "--check", visual).returncode == 0, "qpdf --check failed after the removal")
    check(tool("pdfinfo", "-meta", visual).stdout.find("<x:xmpmeta") < 0, "pdfinfo -meta still shows metadata")
    scripts = tool("pdfinfo", "-js", visual).stdout
    check("function" not in scripts and "app." not in scripts, f"pdfinfo -js still lists scripts: {scripts[:300]}")
    outlines = json.loads(tool("qpdf", "--json", "--json-key=outlines", visual).stdout)["outlines"]
    check(outlines == [], f"outlines left: {len(outlines)}")


def rotated_checks(c, rotated, shots):
    """A mark dragged on a page with /Rotate 90 shown with the view turned by another 90°
    covers, in page space, the area the pointer went over."""
    c.request("ui.open", {"path": rotated})
    c.wait_until(lambda s: len(s["documents"]) == 3 and s["documents"][2]["active"] and s["active"]["pages_on_screen"],
                 timeout=120)
    run(c, "view.fit_one_page")
    click_label(c, "rotate-cw")

    def upright(s):
        r = s["active"]["pages_on_screen"][0]["rect"]
        return abs((r[2] - r[0]) / (r[3] - r[1]) - 595.3 / 841.9) < 0.02

    # The view turns over the frames after the click.
    try:
        rect = steady_rect(c, upright)
    except Failure:
        rect = page_rect(c)
        check(False, f"the page turned twice should stand upright: {rect}")
    area = (150.0, 420.0, 400.0, 560.0)

    def upside_down(x, y):
        # Page space to the screen with the page and the view each turned a quarter: half a turn in all.
        return [rect[0] + (595.3 - x) / 595.3 * (rect[2] - rect[0]), rect[1] + y / 841.9 * (rect[3] - rect[1])]

    run(c, "redact.mark")
    time.sleep(0.5)
    c.drag(upside_down(area[0], area[3]), upside_down(area[2], area[1]), steps=10)
    c.wait_until(lambda s: s["documents"][2]["dirty"], timeout=60)
    shot(c, shots, "rotated-mark.png")
    c.key("S", ["ctrl"])
    c.wait_until(lambda s: not s["documents"][2]["dirty"], timeout=60)
    check(tool("qpdf", "--check", rotated).returncode == 0, "qpdf --check failed on the rotated copy")
    objects = json.loads(tool("qpdf", "--json", rotated).stdout)["qpdf"][1]
    marks = [o["value"] for o in objects.values()
             if isinstance(o, dict) and isinstance(o.get("value"), dict) and o["value"].get("/Subtype") == "/Redact"]
    check(len(marks) == 1, f"the rotated copy holds {len(marks)} marks")
    quads = marks[0].get("/QuadPoints") or []
    check(len(quads) >= 8, f"the mark has no QuadPoints: {marks[0]}")
    xs, ys = quads[0::2], quads[1::2]
    got = (min(xs), min(ys), max(xs), max(ys))
    check(all(abs(g - a) <= 3 for g, a in zip(got, area)), f"the mark covers {got}, the drag went over {area}")


# Words inside the MediaBox, left of it and above it, a square right of it filled with a
# tiling pattern whose cell holds a word, and a form that paints with that pattern colour.
OUTSIDE_CONTENT = ("BT /F1 12 Tf 100 650 Td (INSIDESECRET) Tj ET\nBT /F1 12 Tf -500 400 Td (OUTSIDESECRET) Tj ET\n"
                   "BT /F1 12 Tf 100 900 Td (ABOVESECRET) Tj ET\n/Pattern cs /P1 scn 700 100 200 200 re f\n/Fm1 Do")


def make_outside(root):
    """One page of OUTSIDE_CONTENT, written again with one more line by an update; a second
    page to keep."""
    def stream(entries, data):
        return "<< %s /Length %d >>\nstream\n%s\nendstream" % (entries, len(data), data)
    bodies = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
        "/Resources << /Font << /F1 4 0 R >> /Pattern << /P1 8 0 R >> /XObject << /Fm1 9 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream("", OUTSIDE_CONTENT),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R /Resources << /Font << /F1 4 0 R >> >> >>",
        stream("", "BT /F1 12 Tf 100 650 Td (The second page stays) Tj ET"),
        stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 100 40] /XStep 100 /YStep 40 "
               "/Resources << /Font << /F1 4 0 R >> >>", "BT /F1 10 Tf 5 15 Td (CELLSECRET) Tj ET"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >>",
               "0 0 50 50 re f BT /F1 12 Tf 100 500 Td (FORMSECRET) Tj ET"),
    ]
    path = os.path.join(root, "outside.pdf")
    write_pdf(path, bodies)
    # An update writes the page's content again with one more line: the first revision
    # keeps the words too.
    with open(path, "rb") as f:
        first = f.read()
    with open(path, "wb") as f:
        f.write(with_update(first, {5: stream("", OUTSIDE_CONTENT + "\nBT /F1 12 Tf 100 300 Td (LATERSECRET) Tj ET")}))
    return path


def outside_checks(c, outside, shots):
    """"Redact pages" on a page that draws outside its MediaBox: after applying and saving,
    none of its words is left in qpdf --qdf of the file, and the other page keeps its text."""
    c.request("ui.open", {"path": outside})

    def opened(s):
        return next((d for d in s["documents"] if d["name"] == "outside.pdf" and d["active"]), None)
    state = c.wait_until(lambda s: opened(s) and s["active"]["pages_on_screen"], timeout=120)
    doc = opened(state)["doc"]

    def shown(s):
        return next(d for d in s["documents"] if d["doc"] == doc)
    secrets = [b"INSIDESECRET", b"OUTSIDESECRET", b"ABOVESECRET", b"CELLSECRET", b"FORMSECRET", b"LATERSECRET"]

    def qdf_of(path):
        return subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, "-"], capture_output=True).stdout
    check(all(word in qdf_of(outside) for word in secrets), "the file to redact does not hold its words")
    run(c, "redact.pages")
    c.wait_until(lambda s: s["dialog"] == "RedactPages", timeout=60)
    click_label(c, "OK")
    c.wait_until(lambda s: shown(s)["dirty"], timeout=60)
    apply_all(c, 1)
    c.key("S", ["ctrl"])
    c.wait_until(lambda s: not shown(s)["dirty"], timeout=120)
    shot(c, shots, "outside-redacted.png")
    check(tool("qpdf", "--check", outside).returncode == 0, "qpdf --check failed on the page redacted whole")
    qdf = qdf_of(outside)
    left = [word.decode() for word in secrets if word in qdf]
    check(not left, f"qpdf --qdf of the saved file still holds {left}")
    # Every stream found in the saved bytes decoded: objects nothing references and older revisions too.
    left = words_left(outside, [word.decode() for word in secrets])
    check(not left, f"the saved file still holds {left}")
    check(text_of(outside, 1).strip() == "", f"page 1 still reads {text_of(outside, 1)!r}")
    check("The second page stays" in text_of(outside, 2), "the second page lost its text")


def main():
    program, ztredact = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else None
    check(os.path.exists(VISUAL), "VisualPSTricks.pdf missing (texlive-pictures-doc)")
    root = tempfile.mkdtemp(prefix="zt_redact_")
    os.makedirs(os.path.join(root, "lo"))
    letter = make_letter(root)
    picture = find_picture(letter)
    rotated = os.path.join(root, "rotated.pdf")
    tool("qpdf", "--rotate=+90", letter, rotated)
    outside = make_outside(root)
    big, five = os.path.join(root, "big.txt"), os.path.join(root, "five.txt")
    with open(big, "w") as f:
        f.write("w" * 1_048_577)
    with open(five, "w") as f:
        f.write("alpha\nbeta\nalpha\ngamma\ndelta\n")
    script = os.path.join(root, "dialogs.jsonl")
    with open(script, "w") as f:
        f.write(json.dumps({"paths": [big]}) + "\n")
        f.write(json.dumps({"paths": [five]}) + "\n")
    os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
    proc, details, err = start(program, root, [letter])
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 1 and s["active"] and s["active"]["pages_on_screen"], timeout=60)
        run(c, "view.fit_one_page")
        steady_rect(c)
        search_checks(c, letter, shots)
        print("redact: search, apply and save checked")
        properties_checks(c, proc, letter, picture, shots)
        print("redact: overlay codes over a dragged area checked")
        page_range_checks(c, letter, shots)
        print("redact: page range, undo and apply checked")
        hidden_checks(c, ztredact, root, shots)
        print("redact: hidden information removed and checked")
        rotated_checks(c, rotated, shots)
        print("redact: a mark dragged on a turned page in a turned view checked")
        outside_checks(c, outside, shots)
        print("redact: a page redacted whole, also what it draws outside its MediaBox, checked")
        quit_cleanly(c, proc)
    except Exception:
        print(open(err).read()[-4000:], file=sys.stderr)
        try:
            shot(c, shots, "failure.png")
            print(json.dumps([w.get("label") for w in widgets(c)])[:3000], file=sys.stderr)
        except Exception:
            pass
        raise
    finally:
        if proc.poll() is None:
            proc.kill()
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_checks(main)
