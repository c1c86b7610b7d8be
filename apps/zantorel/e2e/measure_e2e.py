#!/usr/bin/python3
"""End-to-end check of the measuring tool in a real window, under a private Xvfb.

    measure_e2e.py PROGRAM

A one-page PDF holds a 144-pt line and a 144 x 72-pt rectangle. Over the control
channel the distance tool is chosen and the line's two ends are clicked a little off
(snapping puts the vertices on the endpoints); then the area tool takes the
rectangle's corners and is closed on the first one. The document is saved in place:
qpdf checks it and its annotations carry a LineDimension reading 2 in and a
PolygonDimension reading 2 square inches. The measurements are exported through the
scripted save dialog: the CSV has the header, CR LF line ends, and python's csv reader
reads both rows. A measurement begun after that is hidden under Document Properties
(no pixel of its blue shows), a click that closes the menu adds no point (nor, with Fill &
Sign's check mark chosen, a mark), and two clicks
on the Print dialog where it lies over the page measure nothing. Then the
comment tools work on the same page: a highlight dragged along
its line of text covers the words pdftotext finds there and pdftoppm shows it yellow; a
sticky note typed into the composer and posted with Ctrl+Enter is saved with its text and
a pop-up; the note is moved by 50 points, a rectangle is resized by its handle and deleted.

The same start then checks the page view's quick tool bar and the camera tool:
- a click on the text-markup group button chooses Highlight; a second click opens its
  menu, whose "Squiggly underline" chooses that tool; with Polygon chosen, the drawing
  group's menu checks only its Polygon row;
- a photographed page (a JPEG drawn by ImageMagick's convert, placed on a page) gets
  its corners on the drawn sheet's corners from ocr.enhance_camera, and the screenshot
  shows the handles there; a handle dragged past the page's edge stops on it, also on a
  view turned by 90 degrees; "Cancel" goes back to the selection tool.

Then a copy of the drawing turned with qpdf --rotate=+90:1 and shown with the view turned
by 90 too is cropped by a drag: the saved CropBox is the dragged area mapped by hand; and
the search panel counts "pgf" in a 20-page extract of pgfmanual.pdf as often as pdftotext.
"""
import base64
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from control_e2e import Client, Failure, check, poll, quit_cleanly, run_checks, start, write_pdf

PGF = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"


def make_pdf(path):
    content = "100 400 m 244 400 l S 100 200 144 72 re S BT /F1 24 Tf 72 600 Td (Comment layer check) Tj ET"
    bodies = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
              "/Resources << /Font << /F1 5 0 R >> >> >>",
              f"<< /Length {len(content)} >>\nstream\n{content}\nendstream",
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    write_pdf(path, bodies)


# Prints one JSON line per annotation of page 1: its type, rectangle, quads and contents,
# turned from mutool's page space (y downward) into PDF space.
LIST_ANNOTATIONS = """
var doc = new PDFDocument(scriptArgs[0]);
var annots = doc.loadPage(0).getAnnotations();
for (var i = 0; i < annots.length; ++i) {
    var a = annots[i];
    var quads = a.getType() == "Highlight" ? a.getQuadPoints() : [];
    var boxed = a.getType() == "Text" || a.getType() == "Square";
    var r = boxed ? a.getRect() : null;
    var rect = r ? [r[0], 792 - r[3], r[2], 792 - r[1]] : null;
    var flipped = quads.map(function (q) { return q.map(function (v, k) { return k % 2 ? 792 - v : v; }); });
    print(JSON.stringify({type: a.getType(), rect: rect, quads: flipped, contents: a.getContents()}));
}
"""


def annotations(path):
    script = os.path.join(os.path.dirname(path), "annotations.js")
    with open(script, "w") as f:
        f.write(LIST_ANNOTATIONS)
    r = subprocess.run(["mutool", "run", script, path], capture_output=True, text=True)
    check(r.returncode == 0, f"mutool run: {r.stderr}")
    return [json.loads(line) for line in r.stdout.splitlines() if line.startswith("{")]


def words_of_line(path):
    """The words of the page as pdftotext -bbox-layout places them (PDF space, y upward)."""
    r = subprocess.run(["pdftotext", "-bbox-layout", path, "-"], capture_output=True, text=True)
    check(r.returncode == 0, f"pdftotext: {r.stderr}")
    words = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                         r.stdout):
        x0, y0, x1, y1 = (float(v) for v in m.groups()[:4])
        words.append((m.group(5), x0, 792 - y1, x1, 792 - y0))
    return words


def yellow_share(path, box, root):
    """The share of yellow pixels (pdftoppm at 72 dpi) inside a PDF box."""
    out = os.path.join(root, "page")
    subprocess.run(["pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", path, out], check=True)
    data = open(out + ".ppm", "rb").read()
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    pixels = parts[4]
    x0, y0, x1, y1 = box
    total = yellow = 0
    for y in range(int(792 - y1) + 1, int(792 - y0)):
        for x in range(int(x0) + 1, int(x1)):
            r, g, b = pixels[3 * (y * width + x):3 * (y * width + x) + 3]
            total += 1
            yellow += r > 200 and g > 180 and b < 140
    return yellow / max(total, 1)


def save_in_place(c):
    check(c.request("ui.command", {"id": "file.save"}) == {"ran": "file.save"}, "file.save")
    c.wait_until(lambda s: not s["documents"][0]["dirty"], timeout=30)


def shot(c, name):
    """A screenshot for a person to look at, when ZT_E2E_SHOTS names a folder."""
    folder = os.environ.get("ZT_E2E_SHOTS")
    if not folder:
        return
    import base64
    data = c.request("ui.screenshot")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(base64.b64decode(data["png_base64"]))


def comment_checks(c, path, root):
    """A highlight dragged along the text line, a sticky note typed in the composer, and
    a note moved, a rectangle resized and deleted on the page, each saved and read back."""
    def at(px, py):
        return [left + px * scale, top + (792 - py) * scale]

    words = [w for w in words_of_line(path) if 590 < w[2] < 620]  # the measurements' labels are words too
    check([w[0] for w in words] == ["Comment", "layer", "check"], f"words: {words}")
    middle = (words[0][2] + words[0][4]) / 2
    check(c.request("ui.command", {"id": "comment.highlight"}) == {"ran": "comment.highlight"}, "comment.highlight")
    # The comments panel opens beside the page, which moves over to make room.
    left, top, right = page_on_screen(c, tool_chosen("highlight", "Comments"))
    scale = (right - left) / 612
    c.drag(at(words[0][1] - 1, middle), at(words[-1][3] + 1, middle), steps=12)
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=20)
    save_in_place(c)
    found = annotations(path)
    highlights = [a for a in found if a["type"] == "Highlight"]
    check(len(highlights) == 1, f"highlights: {found}")
    quads = highlights[0]["quads"]
    xs = [q[i] for q in quads for i in (0, 2, 4, 6)]
    ys = [q[i] for q in quads for i in (1, 3, 5, 7)]
    for word in words:
        check(min(xs) <= word[1] + 1 and max(xs) >= word[3] - 1 and min(ys) <= word[2] + 1 and max(ys) >= word[4] - 1,
              f"the highlight {quads} does not cover {word}")
    share = yellow_share(path, (words[0][1], words[0][2], words[-1][3], words[0][4]), root)
    check(share > 0.3, f"only {share:.0%} of the highlighted line is yellow")
    print(f"highlight over {len(words)} words, {share:.0%} yellow")

    check(c.request("ui.command", {"id": "comment.note"}) == {"ran": "comment.note"}, "comment.note")
    until(c, tool_chosen("note"), "the note tool was not chosen")
    shot(c, "note-tool.png")
    c.click(x=at(400, 700)[0], y=at(400, 700)[1])
    # The composer's field has the keyboard before anything is typed into it.
    until(c, lambda s: s["active"]["comment_composer_open"] and focused_input(c) is not None,
          "the note's composer did not open with its field focused")
    shot(c, "composer.png")
    c.type("Hello note")
    until(c, lambda s: (focused_input(c) or {}).get("value") == "Hello note",
          "the composer's field does not hold the typed text")
    shot(c, "typed.png")
    c.key("Enter", ["ctrl"])
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=20)
    shot(c, "posted.png")
    save_in_place(c)
    text = qdf_text(path)
    check("(Hello note)" in text and "/Popup" in text, "the note has no contents or no pop-up")
    note = [a for a in annotations(path) if a["type"] == "Text"]
    check(len(note) == 1 and note[0]["contents"] == "Hello note", f"notes: {note}")
    x0, y0, x1, y1 = note[0]["rect"]
    # The composer gave the pointer back to Select: a drag on the note moves it 50 points.
    c.drag(at((x0 + x1) / 2, (y0 + y1) / 2), at((x0 + x1) / 2 + 50, (y0 + y1) / 2), steps=10)
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=20)
    save_in_place(c)
    moved = [a for a in annotations(path) if a["type"] == "Text"][0]["rect"]
    check(abs(moved[0] - x0 - 50) < 1.5 and abs(moved[1] - y0) < 1.5, f"moved from {note[0]['rect']} to {moved}")

    check(c.request("ui.command", {"id": "comment.square"}) == {"ran": "comment.square"}, "comment.square")
    until(c, tool_chosen("square"), "the rectangle tool was not chosen")
    c.drag(at(300, 150), at(400, 100), steps=8)
    c.wait_until(lambda s: s["documents"][0]["dirty"] and s["active"]["selected_comment"] is not None, timeout=20)
    shot(c, "square-selected.png")
    c.key("V")
    until(c, lambda s: tool_chosen("select")(s) and s["active"]["selected_comment"] is not None,
          "V did not go back to Select with the rectangle selected")
    # The new rectangle is selected: its bottom-right handle takes it 20 points further.
    c.drag(at(400, 100), at(420, 80), steps=8)
    time.sleep(0.5)
    save_in_place(c)
    square = [a for a in annotations(path) if a["type"] == "Square"]
    check(len(square) == 1, f"rectangles: {square}")
    r = square[0]["rect"]
    check(r[2] > 415 and r[1] < 85 and abs(r[0] - 300) < 4 and abs(r[3] - 150) < 4, f"resized rectangle {r}")
    c.key("Delete")
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=20)
    save_in_place(c)
    check(not [a for a in annotations(path) if a["type"] == "Square"], "the rectangle was not deleted")
    print("note posted and moved, rectangle resized and deleted")


def qpdf_check(path):
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --check {path}: {r.stdout}{r.stderr}")


def qdf_text(path):
    r = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, "-"], capture_output=True)
    check(r.returncode in (0, 3), f"qpdf --qdf: {r.stderr}")
    return r.stdout.decode("latin-1")


def page_on_screen(c, test=None):
    """The first page's left, top and right edges on screen in points, once two states in a
    row show the pages where the state before did and TEST, when given, holds for the state: a
    fit, a tool or the panel it opens lays the page out anew over the frames after the
    command's reply, so a place read once can be the one before the change."""
    state = c.steady_page(test)
    x0, y0, x1, y1 = state["active"]["pages_on_screen"][0]["rect"]
    check(x1 - x0 > 200, f"no page drawn whole on screen: {state['active']['pages_on_screen']}")
    return x0, y0, x1


def tool_chosen(tool, right_panel=None):
    """A state test: TOOL is the page view's tool (and RIGHT_PANEL, when given, the panel shown)."""
    return lambda s: s["quick_tool"] == tool and (right_panel is None or s["right_panel"] == right_panel)


def widgets(c, query):
    return c.request("ui.inspect", {"query": query, "limit": 200})["widgets"]


def labelled(c, label):
    return [w for w in widgets(c, label) if w.get("label") == label]


def centre(w):
    x0, y0, x1, y1 = w["rect"]
    return [(x0 + x1) / 2, (y0 + y1) / 2]


def click_widget(c, label, button=None):
    try:
        c.wait_until(lambda s: labelled(c, label), timeout=30)
    except Failure:
        raise Failure(f"no widget {label!r}") from None
    found = labelled(c, label)
    params = {"id": found[0]["id"]}
    if button:
        params["button"] = button
    c.click(**params)
    time.sleep(0.3)


def quick_tool(c):
    return c.state()["quick_tool"]


def until(c, test, what, timeout=30):
    """The first state for which TEST holds (c.wait_until); a failure says WHAT did not come."""
    try:
        return c.wait_until(test, timeout)
    except Failure as e:
        raise Failure(f"{what}: {e}") from None


def focused_input(c):
    """The text field that has the keyboard, or None."""
    return next((w for w in c.request("ui.inspect", {"limit": 3000})["widgets"]
                 if w.get("role") == "TextInput" and w.get("focused")), None)


def click_placed(c, label):
    """Clicks the first widget labelled LABEL once two looks find it in the same place: a menu
    is measured hidden in its first frame and placed in the next one."""
    found = c.placed(lambda: (labelled(c, label) or [None])[0], timeout=30)
    check(found is not None, f"no widget {label!r}")
    c.click(id=found["id"])


def drawing_menu_rows(c):
    """The drawing group's menu rows, 180 points wide, top to bottom."""
    return sorted((w for w in widgets(c, "") if w.get("role") == "Button" and w.get("rect")
                   and abs(w["rect"][2] - w["rect"][0] - 180) < 0.5), key=lambda w: w["rect"][1])


def check_quick_bar(c):
    def tool_is(tool, what):
        return until(c, lambda s: s["quick_tool"] == tool, what)

    click_widget(c, "Select (V)")
    tool_is("select", "Select (V) did not choose Select")
    c.drawn()
    check(not labelled(c, "Squiggly underline"), "a tool menu is open")
    click_widget(c, "Highlight")
    tool_is("highlight", "the text-markup group did not choose Highlight")
    c.drawn()  # a menu the click opened would be among these frames' widgets
    check(not labelled(c, "Squiggly underline"), "the first click opened the menu")
    click_widget(c, "Highlight")
    until(c, lambda s: labelled(c, "Squiggly underline"), "the second click opened no menu")
    check(quick_tool(c) == "highlight", "the second click ran the tool again")
    click_placed(c, "Squiggly underline")
    tool_is("squiggly", "the menu row did not choose Squiggly underline")
    # The group button shows its last tool once the menu is gone.
    until(c, lambda s: [w["selected"] for w in labelled(c, "Squiggly underline")] == [True],
          "the group button does not show its last tool")
    check(not labelled(c, "Strikethrough"), "the menu stayed open")
    check(c.request("ui.command", {"id": "comment.polygon"}) == {"ran": "comment.polygon"}, "comment.polygon")
    tool_is("polygon", "comment.polygon did not choose Polygon")
    click_widget(c, "Polygon")
    # The menu's rows are 180 points wide, one under the other; read once the menu is placed.
    want = ["Draw", "Line", "Arrow", "Rectangle", "Oval", "Connected lines", "Polygon", "Cloud", "Eraser"]
    until(c, lambda s: len(drawing_menu_rows(c)) >= len(want), "the drawing group's menu did not open")
    c.placed(lambda: (drawing_menu_rows(c) or [None])[0], timeout=30)
    rows = drawing_menu_rows(c)
    order = [w["label"] for w in rows]
    check(order == want, f"the drawing menu: {order}")
    checked = [w["label"] for w in rows if w.get("selected")]
    check(checked == ["Polygon"], f"checked rows: {checked}")
    # A second click on the group button, as a screen reader gives it, closes the menu.
    button = [w for w in labelled(c, "Polygon") if abs(w["rect"][2] - w["rect"][0] - 32) < 0.5]
    check(len(button) == 1, f"the drawing group's button: {labelled(c, 'Polygon')}")
    c.click(id=button[0]["id"])
    until(c, lambda s: not labelled(c, "Cloud"), "the second click left the menu open")
    click_widget(c, "Select (V)")
    tool_is("select", "not back to Select")


MEASURE_BLUE = (0, 120, 214)


def measure_blue_pixels(c):
    """How many pixels of the screenshot have the measuring tool's blue."""
    _, (w, h, rows) = c.screenshot()
    return sum(1 for y in range(h) for x in range(w)
               if all(abs(rows[y][4 * x + i] - MEASURE_BLUE[i]) <= 10 for i in range(3)))


def settled_blue(c, timeout=30):
    """The count of the measuring tool's blue pixels once two screenshots in a row agree."""
    looks = []

    def look():
        looks.append(measure_blue_pixels(c))
        return looks[-2:]

    return poll(look, lambda last: len(last) == 2 and last[0] == last[1], "a settled picture of the page",
                timeout)[-1]


def open_main_menu(c):
    """The main menu, opened and placed (its Help entry stands still two looks in a row)."""
    click_widget(c, "Menu")
    found = c.placed(lambda: next((w for w in labelled(c, "Help") if w.get("role") == "Button" and w.get("rect")),
                                  None), timeout=30)
    check(found is not None, "the main menu did not open")


def check_tools_under_dialogs(c, x0, y0, sx):
    """A measurement begun near the page's middle is hidden by Document Properties drawn
    over it, and a click on the page that closes an open menu adds no point."""
    middle = [x0 + 306 * sx, y0 + 396 * sx]

    def move_click(x, y):
        c.request("ui.move", {"x": x, "y": y})
        c.drawn()  # a frame has taken the pointer there before the press
        c.click(x=x, y=y)
    check(c.request("ui.command", {"id": "measure.distance"}) == {"ran": "measure.distance"}, "measure.distance")
    until(c, tool_chosen("measure-distance"), "the distance tool was not chosen")
    move_click(middle[0] - 60, middle[1] - 60)
    c.request("ui.move", {"x": middle[0] + 60, "y": middle[1] + 40})
    drawn = poll(lambda: measure_blue_pixels(c), lambda n: n > 50, "the half-made measurement's blue pixels")
    c.key("D", ["ctrl"])
    c.wait_until(lambda s: s["dialog"] is not None)
    c.request("ui.move", {"x": middle[0] + 60, "y": middle[1] + 40})
    # The dialog is measured hidden in its first frame and drawn over the page after it.
    covered = poll(lambda: measure_blue_pixels(c), lambda n: n == 0,
                   "the dialog drawn over the measurement (the count of its blue pixels)")
    shot(c, "measure-under-dialog.png")
    check(covered == 0, f"the measurement shows over the dialog ({covered} blue pixels)")
    c.key("Escape")
    c.wait_until(lambda s: s["dialog"] is None)
    resting = {"x": middle[0] - 100, "y": middle[1] + 200}
    c.request("ui.move", resting)
    before = settled_blue(c)
    # The click below lands beside the main menu's entries: without the menu it would add
    # a point, which the count after it would show.
    open_main_menu(c)
    shot(c, "measure-under-menu.png")
    move_click(middle[0] + 80, middle[1] + 150)
    c.request("ui.move", resting)
    after = settled_blue(c)
    check(after == before, f"a click that closed the menu measured: {before} then {after} blue pixels")
    c.key("Escape")
    c.drawn()
    check(not c.state()["documents"][0]["dirty"], "the cancelled measurement changed the document")
    # A Fill & Sign mark goes down on the release of a click: the release of the click that
    # closes the menu places none either.
    check(c.request("ui.command", {"id": "sign.fill.check"}) == {"ran": "sign.fill.check"}, "sign.fill.check")
    until(c, tool_chosen("fill-check"), "the check mark tool was not chosen")
    open_main_menu(c)
    move_click(middle[0] + 80, middle[1] + 150)
    time.sleep(1.0)  # a mark placed would make the document changed within this
    c.drawn()
    check(not c.state()["documents"][0]["dirty"], "a click that closed the menu placed a check mark")
    check_clicks_on_print_dialog(c, move_click, (x0, y0, x0 + 612 * sx, y0 + 792 * sx))
    print(f"a half-made measurement ({drawn} blue pixels) is hidden under Document Properties; "
          "a click that closed the menu added no point and placed no check mark; "
          "two clicks on the Print dialog measured nothing")


def check_clicks_on_print_dialog(c, move_click, page):
    """With the distance tool chosen, two clicks on the Print dialog's preview where it
    lies over the page, then Cancel, leave the document as it was: without the dialog
    the clicks would make a whole measurement."""
    check(c.request("ui.command", {"id": "measure.distance"}) == {"ran": "measure.distance"}, "measure.distance")
    until(c, tool_chosen("measure-distance"), "the distance tool was not chosen")
    c.key("P", ["ctrl"])
    c.wait_until(lambda s: s["dialog"] == "Print", timeout=30)
    # The dialog is placed in the frame after its first: the preview's rect once it stands still.
    found = c.placed(lambda: (labelled(c, "print-preview") or [None])[0], timeout=60)
    check(found is not None, "no print preview")
    preview = found["rect"]
    # Where the preview covers the page.
    x0, y0 = max(preview[0], page[0]), max(preview[1], page[1])
    x1, y1 = min(preview[2], page[2]), min(preview[3], page[3])
    check(x1 - x0 > 40 and y1 - y0 > 40, f"the print preview {preview} does not lie over the page {page}")
    move_click(x0 + (x1 - x0) * 0.3, y0 + (y1 - y0) * 0.3)
    move_click(x0 + (x1 - x0) * 0.7, y0 + (y1 - y0) * 0.7)
    c.drawn()
    shot(c, "measure-under-print.png")
    covered = measure_blue_pixels(c)
    check(covered == 0, f"a measurement shows over the Print dialog ({covered} blue pixels)")
    c.key("Escape")
    c.wait_until(lambda s: s["dialog"] is None)
    c.drawn()
    check(not c.state()["documents"][0]["dirty"], "two clicks on the Print dialog measured the page")
    c.key("Escape")
    c.drawn()


def make_photo_pdf(root):
    """A photographed sheet of paper on a brown desk: a 600 x 800 pixel JPEG drawn by
    ImageMagick, placed whole on a 450 x 600 point page (Debian's ImageMagick policy
    refuses to write PDF itself)."""
    jpeg, pdf = os.path.join(root, "photo.jpg"), os.path.join(root, "photo.pdf")
    subprocess.run(["convert", "-size", "600x800", "gradient:#6b5b4b-#3b2b1b", "-fill", "#f4f1ea", "-draw",
                    "polygon 90,120 520,80 560,720 60,690", "-quality", "90", jpeg], check=True)
    image = open(jpeg, "rb").read()
    content = b"q 450 0 0 600 0 0 cm /Photo Do Q"
    bodies = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 450 600] /Resources << /XObject << /Photo 5 0 R >> >>"
              b" /Contents 4 0 R >>",
              b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
              b"<< /Type /XObject /Subtype /Image /Width 600 /Height 800 /ColorSpace /DeviceRGB /BitsPerComponent 8"
              b" /Filter /DCTDecode /Length %d >>\nstream\n%s\nendstream" % (len(image), image)]
    out, offsets = b"%PDF-1.7\n", []
    for i, body in enumerate(bodies, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (i, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(bodies) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(bodies) + 1, xref)
    with open(pdf, "wb") as f:
        f.write(out)
    qpdf_check(pdf)
    r = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True)
    check(r.returncode == 0 and " jpeg " in r.stdout and " 600   800 " in r.stdout, f"pdfimages: {r.stdout}{r.stderr}")
    return pdf


def camera_corners(c, w, h, rotation):
    """The camera tool's corner handles as the control channel lists them: each one's place
    in points of the unrotated page from its top-left corner, and whether it is dragged;
    none while the tool shows no corners."""
    handles = [labelled(c, f"Paper corner {n}") for n in range(1, 5)]
    if not all(handles):
        return None
    x0, y0, x1, y1 = c.state()["active"]["pages_on_screen"][0]["rect"]
    corners = []
    for found in handles:
        cx, cy = centre(found[0])
        u, v = (cx - x0) / (x1 - x0), (cy - y0) / (y1 - y0)
        if rotation == 90:
            u, v = v, 1 - u
        corners.append([u * w, v * h])
    return {"corners": corners, "dragging": any(found[0].get("selected") for found in handles)}


def near(a, b, tolerance=1.0):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def check_camera(c, photo):
    check(c.request("ui.open", {"path": photo}) in ({"accepted": photo, "pending": True},
                                                      {"opened": photo, "password_prompt": False}), "ui.open photo")
    c.wait_until(lambda s: len(s["documents"]) == 2 and s["active"] and s["active"]["pages_on_screen"], timeout=60)
    check(c.request("ui.command", {"id": "view.fit_one_page"}) == {"ran": "view.fit_one_page"}, "fit page")
    # The photo is 450 x 600 points.
    w, h = 450, 600
    for rotation in (0, 90):
        check(c.request("ui.set", {"key": "rotate", "value": str(rotation)}) == {"set": "rotate", "value": str(rotation)},
              f"rotate {rotation}")

        def turned(s):
            x0, y0, x1, y1 = s["active"]["pages_on_screen"][0]["rect"]
            return ((x1 - x0) > (y1 - y0)) == (rotation == 90)

        c.steady_page(turned)
        check(c.request("ui.command", {"id": "ocr.enhance_camera"}) == {"ran": "ocr.enhance_camera"}, "enhance_camera")
        # The sheet's corners in the photo (0.75 points a pixel), found beside the frame.
        want = [[67.5, 90], [390, 60], [420, 540], [45, 517.5]]

        def proposed(s):
            camera = camera_corners(c, w, h, rotation)
            return camera is not None and all(near(p, q, 2.0) for p, q in zip(camera["corners"], want))

        state = c.wait_until(proposed, timeout=20)
        check(state["quick_tool"] == "enhance-camera", f"tool {state['quick_tool']}")
        camera = camera_corners(c, w, h, rotation)
        check(not camera["dragging"], f"camera: {camera}")
        x0, y0, x1, y1 = state["active"]["pages_on_screen"][0]["rect"]

        def on_screen(corner):
            u, v = corner[0] / w, corner[1] / h
            if rotation == 90:
                u, v = 1 - v, u
            return [x0 + u * (x1 - x0), y0 + v * (y1 - y0)]

        shot, (pw, ph, rows) = c.screenshot()
        ppp = shot["pixels_per_point"]

        if os.environ.get("ZT_CAMERA_SHOT"):  # where to keep the screenshots to look at
            with open(os.environ["ZT_CAMERA_SHOT"] + f"-{rotation}.png", "wb") as f:
                f.write(base64.b64decode(shot["png_base64"]))
        def pixel(at):
            x, y = int(at[0] * ppp), int(at[1] * ppp)
            return tuple(rows[y][4 * x:4 * x + 3])

        # The quick bar floats over the pages' top-left: a handle under it is hidden.
        first, last = labelled(c, "Select (V)")[0]["rect"], labelled(c, "Fill & Sign")[0]["rect"]
        bar = [first[0] - 10, first[1] - 10, last[2] + 10, last[3] + 10]
        # So does the camera bar over their top-right.
        ends = [w["rect"] for w in labelled(c, "Enhance page") + labelled(c, "Cancel")]
        camera_bar = [min(r[0] for r in ends) - 20, min(r[1] for r in ends) - 16,
                      max(r[2] for r in ends) + 20, max(r[3] for r in ends) + 16]
        for corner in want:
            hub = on_screen(corner)
            if any(b[0] <= hub[0] <= b[2] and b[1] <= hub[1] <= b[3] for b in (bar, camera_bar)):
                continue
            check(min(pixel(hub)) > 240, f"no white handle at {hub} (rotation {rotation}): {pixel(hub)}")
            ring = pixel([hub[0] + 6, hub[1]])
            check(ring[2] > 150 and ring[0] < 120, f"no blue ring at {hub} (rotation {rotation}): {ring}")
        # The handle drawn at the page's top-left corner, or on the turned view the one drawn
        # at its bottom-left (the page's bottom-right), dragged well past the page's edge.
        grabbed = 0 if rotation == 0 else 2
        start = on_screen(want[grabbed])
        c.request("ui.move", {"x": start[0], "y": start[1]})
        c.drawn()
        c.request("ui.drag", {"from": start, "to": [x0 - 80, y0 - 80 if rotation == 0 else y1 + 80], "steps": 12})
        c.wait_until(lambda s: not camera_corners(c, w, h, rotation)["dragging"], timeout=10)
        camera = camera_corners(c, w, h, rotation)
        edge = [0, 0] if rotation == 0 else [w, h]
        check(near(camera["corners"][grabbed], edge), f"the dragged corner left the page: {camera['corners']}")
        check(near(camera["corners"][1], want[1], 2.0), f"another corner moved: {camera['corners']}")
        click_widget(c, "Cancel")
        c.wait_until(lambda s: s["quick_tool"] == "select", timeout=10)
        check(camera_corners(c, w, h, rotation) is None, "the corners stayed")
    c.request("ui.set", {"key": "rotate", "value": "0"})


def crop_box(path):
    """The first page's CropBox as pdfinfo reports it (x0, y0, x1, y1)."""
    out = subprocess.run(["pdfinfo", "-box", "-f", "1", "-l", "1", path], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        if line.startswith("Page    1 CropBox:"):
            return [float(v) for v in line.split(":", 1)[1].split()]
    raise AssertionError(f"no CropBox in pdfinfo's report:\n{out}")


def save_and_read_crop(c, path):
    check(c.request("ui.command", {"id": "file.save"}) == {"ran": "file.save"}, "file.save")
    c.wait_until(lambda s: not s["documents"][0]["dirty"], timeout=30)
    qpdf_check(path)
    return crop_box(path)


def check_crop_and_boxes(c, path):
    """The crop tool: a 3-point drag changes nothing, a drag over the page crops it to the
    dragged area; then Set Page Boxes with all margins set to zero removes the CropBox."""
    check(c.request("ui.command", {"id": "view.fit_one_page"}) == {"ran": "view.fit_one_page"}, "fit page")
    check(c.request("ui.command", {"id": "page.crop"}) == {"ran": "page.crop"}, "page.crop")
    x0, y0, x1 = page_on_screen(c, lambda s: tool_chosen("crop")(s) and s["active"]["fit"] == "Page")
    s = (x1 - x0) / 612

    def at(px, py):
        return [x0 + px * s, y0 + (792 - py) * s]

    c.request("ui.drag", {"from": at(300, 400), "to": [at(300, 400)[0] + 3, at(300, 400)[1] + 30], "steps": 6})
    time.sleep(1)
    check(not c.state()["documents"][0]["dirty"], "a 3-point-wide drag changed the document")
    c.request("ui.drag", {"from": at(72, 720), "to": at(540, 72), "steps": 12})
    state = c.wait_until(lambda st: st["documents"][0]["dirty"], timeout=20)
    check(state["quick_tool"] == "select", f"the tool after cropping: {state['quick_tool']}")
    box = save_and_read_crop(c, path)
    want = [72, 72, 540, 720]
    # The page's place on screen is read from the screenshot's pixels, good to a pixel or so.
    check(all(abs(a - b) <= 2.5 for a, b in zip(box, want)), f"CropBox {box}, dragged {want}")

    check(c.request("ui.command", {"id": "page.boxes"}) == {"ran": "page.boxes"}, "page.boxes")
    # The dialog's widgets come in a frame after the command's reply.
    c.wait_until(lambda st: labelled(c, "Set Page Boxes") and labelled(c, "boxes-top"), timeout=30)
    click_widget(c, "Set to zero")
    click_widget(c, "OK")
    c.wait_until(lambda st: st["documents"][0]["dirty"], timeout=20)
    box = save_and_read_crop(c, path)
    check(all(abs(a - b) <= 0.01 for a, b in zip(box, [0, 0, 612, 792])), f"CropBox left after Remove: {box}")


def open_another(c, path, count):
    """Opens `path` in a tab of its own and waits for its first page on screen."""
    reply = c.request("ui.open", {"path": path})
    check(reply in ({"accepted": path, "pending": True}, {"opened": path, "password_prompt": False}),
          f"ui.open {path}: {reply}")
    name = os.path.basename(path)
    return c.wait_until(lambda s: len(s["documents"]) == count and s["active"] and s["active"]["pages_on_screen"]
                        and [d for d in s["documents"] if d["active"] and d["name"] == name], timeout=90)


def active_document(state):
    return [d for d in state["documents"] if d["active"]][0]


def close_active(c, count):
    check(c.request("ui.command", {"id": "file.close"}) == {"ran": "file.close"}, "file.close")
    c.wait_until(lambda s: len(s["documents"]) == count, timeout=20)


def check_rotated_crop(c, source, root, count):
    """A crop dragged on a page turned by its own /Rotate 90 (qpdf --rotate) and by the
    view's rotation of 90: the saved CropBox is the dragged area mapped by hand. With the
    two turns the screen shows the page upside down: a point at (fx, fy) of the page's
    screen rectangle is the PDF point ((1 - fx) * 612, fy * 792). A 3-point drag first
    changes nothing."""
    path = os.path.join(root, "rotated.pdf")
    r = subprocess.run(["qpdf", "--rotate=+90:1", source, path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --rotate: {r.stderr}")
    open_another(c, path, count)
    check(c.request("ui.set", {"key": "rotate", "value": "90"}) == {"set": "rotate", "value": "90"}, "rotate 90")
    check(c.request("ui.command", {"id": "view.fit_one_page"}) == {"ran": "view.fit_one_page"}, "fit page")
    check(c.request("ui.command", {"id": "page.crop"}) == {"ran": "page.crop"}, "page.crop")

    def upright(st):
        """The two turns make the page stand upright again: taller than wide."""
        x0, y0, x1, y1 = st["active"]["pages_on_screen"][0]["rect"]
        return tool_chosen("crop")(st) and st["active"]["fit"] == "Page" and x1 - x0 < y1 - y0

    state = c.steady_page(upright)
    x0, y0, x1, y1 = state["active"]["pages_on_screen"][0]["rect"]
    check(abs((x1 - x0) / (y1 - y0) - 612 / 792) < 0.01, f"the turned page's screen rectangle {x0, y0, x1, y1}")

    def at(fx, fy):
        return [x0 + fx * (x1 - x0), y0 + fy * (y1 - y0)]

    start = at(0.5, 0.3)
    c.request("ui.drag", {"from": start, "to": [start[0] + 3, start[1] + 40], "steps": 6})
    time.sleep(1)
    check(not active_document(c.state())["dirty"], "a 3-point-wide drag on the turned page changed it")
    (fx0, fy0), (fx1, fy1) = (0.2, 0.1), (0.7, 0.8)
    c.request("ui.drag", {"from": at(fx0, fy0), "to": at(fx1, fy1), "steps": 12})
    c.wait_until(lambda st: active_document(st)["dirty"], timeout=20)
    check(c.request("ui.command", {"id": "file.save"}) == {"ran": "file.save"}, "file.save")
    c.wait_until(lambda st: not active_document(st)["dirty"], timeout=30)
    qpdf_check(path)
    box = crop_box(path)
    want = [(1 - fx1) * 612, fy0 * 792, (1 - fx0) * 612, fy1 * 792]
    check(all(abs(a - b) <= 0.5 for a, b in zip(box, want)), f"CropBox {box} of the turned page, mapped {want}")
    print(f"turned page cropped to {box} (mapped by hand {want})")
    c.request("ui.set", {"key": "rotate", "value": "0"})
    close_active(c, count - 1)


def status_count(c):
    """The search panel's status line: the count once every page was searched."""
    for w in widgets(c, "instance"):
        m = re.fullmatch(r"(\d+) instances?", w.get("label") or "")
        if m:
            return int(m.group(1))
    return None


def check_search_count(c, root, count):
    """The search panel on a 20-page extract of pgfmanual.pdf: "pgf" is counted as often
    as pdftotext's text holds it, in any case."""
    path = os.path.join(root, "pgf-extract.pdf")
    r = subprocess.run(["qpdf", "--empty", "--pages", PGF, "1000-1019", "--", path], capture_output=True, text=True)
    check(r.returncode in (0, 3), f"qpdf --pages: {r.stderr}")
    text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True, check=True).stdout
    want = len(re.findall("pgf", text, re.IGNORECASE))
    check(want > 100, f"pdftotext finds {want} times pgf")
    open_another(c, path, count)
    check(c.request("ui.command", {"id": "edit.advanced_search"}) == {"ran": "edit.advanced_search"}, "search")
    # Text typed in the frame the panel opens can be lost: the panel's field has the keyboard first.
    until(c, lambda s: (focused_input(c) or {}).get("description") == "Search",
          "the search panel's field did not take the keyboard")
    c.type("pgf")
    until(c, lambda s: (focused_input(c) or {}).get("value") == "pgf", "the search field does not hold pgf")
    end = time.monotonic() + 120
    found = None
    while time.monotonic() < end:
        found = status_count(c)
        if found is not None:
            break
        time.sleep(0.3)
    check(found == want, f"the search panel counts {found} instances of pgf, pdftotext {want}")
    # One search field holds the text: the panel's; the page view's find bar hides meanwhile.
    fields = [w for w in widgets(c, "pgf") if w["role"] == "TextInput" and w.get("value") == "pgf"]
    check(len(fields) == 1 and fields[0].get("description") == "Search", f"search fields: {fields}")
    try:
        c.wait_until(lambda s: [w for w in widgets(c, "pgf") if (w.get("label") or "").startswith("\u2026")], timeout=30)
    except Failure:
        raise Failure("no result lines") from None
    print(f"search panel: {found} instances of pgf, as pdftotext")
    close_active(c, count - 1)


def main():
    program = sys.argv[1]
    root = tempfile.mkdtemp(prefix="zt_measure_")
    path = os.path.join(root, "drawing.pdf")
    make_pdf(path)
    qpdf_check(path)
    make_pdf(os.path.join(root, "unturned.pdf"))
    script = os.path.join(root, "dialogs.jsonl")
    exported = os.path.join(root, "measurements.csv")
    with open(script, "w") as f:
        f.write(json.dumps({"paths": [exported]}) + "\n")
    os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
    proc, details, err = start(program, root, [path])
    try:
        c = Client(details["port"], details["token"], details["pid"])
        c.wait_until(lambda s: len(s["documents"]) == 1, timeout=60)
        check(c.request("ui.command", {"id": "view.fit_one_page"}) == {"ran": "view.fit_one_page"}, "fit page")
        reply = c.request("ui.command", {"id": "measure.distance"})
        check(reply == {"ran": "measure.distance"}, f"measure.distance: {reply}")
        x0, y0, x1 = page_on_screen(c, lambda s: tool_chosen("measure-distance")(s) and s["active"]["fit"] == "Page")
        # The page is 612 points wide, drawn whole; a PDF point on screen from its top-left corner.
        sx = sy = (x1 - x0) / 612
        check(y0 + 792 * sy < 1000, f"the page is not drawn whole: {x0, y0, x1}")

        def at(px, py):
            return {"x": x0 + px * sx, "y": y0 + (792 - py) * sy}

        def click(px, py):
            c.request("ui.move", at(px, py))
            c.drawn()  # a frame has taken the pointer there before the press
            c.click(**at(px, py))
            time.sleep(0.3)

        click(101.5, 401.5)
        click(242.5, 398.5)
        c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=20)
        check(c.request("ui.command", {"id": "measure.area"}) == {"ran": "measure.area"}, "measure.area")
        until(c, tool_chosen("measure-area"), "the area tool was not chosen")
        for px, py in ((101, 201), (243, 201), (243, 271), (101, 271), (101.5, 200.5)):
            click(px, py)
        time.sleep(1)
        check(c.request("ui.command", {"id": "file.save"}) == {"ran": "file.save"}, "file.save")
        c.wait_until(lambda s: not s["documents"][0]["dirty"], timeout=30)
        qpdf_check(path)
        text = qdf_text(path)
        check("/LineDimension" in text, "no LineDimension annotation")
        check("/PolygonDimension" in text, "no PolygonDimension annotation")
        check("/Measure" in text and "/RL" in text, "no rectilinear Measure dictionary")
        values = [line.strip() for line in text.splitlines() if "ZTMeasureValue" in line]
        check("(2.00 in)" in text, f"the distance does not read 2.00 in: {values}")
        check("(2.00 in^2)" in text, f"the area does not read 2 square inches: {values}")

        check(c.request("ui.command", {"id": "measure.export"}) == {"ran": "measure.export"}, "measure.export")
        # The file is whole once the window says it is saved.
        c.wait_until(lambda s: s["notice"] == "Saved measurements.", timeout=30)
        check(os.path.exists(exported), "no measurements.csv")
        data = open(exported, "rb").read()
        check(data.startswith(b"Page,Index,Type,Value,Unit,Label,Author,Scale\r\n"), f"header: {data[:60]!r}")
        check(data.count(b"\r\n") == 3 and data.count(b"\n") == 3, f"line ends: {data!r}")
        rows = list(csv.reader(io.StringIO(data.decode("utf-8"), newline="")))
        check(len(rows) == 3 and rows[1][2] == "distance" and rows[2][2] == "area", f"rows: {rows}")
        log = open(script + ".log").read().splitlines()
        check(json.loads(log[0])["file_name"] == "measurements.csv", f"dialog: {log}")
        # The Measure panel lists the saved measurements as rows assistive tools reach.
        def saved_rows(_):
            return [w.get("label") for w in c.request("ui.inspect", {"limit": 800})["widgets"]
                    if (w.get("label") or "").startswith("Page 1: 2.00 in")]
        try:
            c.wait_until(lambda s: len(saved_rows(s)) == 2, timeout=30)
        except Failure:
            raise Failure(f"the Measure panel's saved rows: {saved_rows(None)}") from None
        check_tools_under_dialogs(c, x0, y0, sx)
        check_crop_and_boxes(c, path)
        comment_checks(c, path, root)
        check_quick_bar(c)
        check_camera(c, make_photo_pdf(root))
        check_rotated_crop(c, os.path.join(root, "unturned.pdf"), root, 3)
        check(os.path.exists(PGF), f"{PGF} is installed (scripts/install-deps)")
        check_search_count(c, root, 3)
        quit_cleanly(c, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
        print(open(err).read()[-2000:], file=sys.stderr)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_checks(main)
