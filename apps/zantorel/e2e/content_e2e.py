#!/usr/bin/python3
"""End-to-end check of added items on the canvas, in a real window under a private Xvfb.

    content_e2e.py PROGRAM [SHOTS_FOLDER]

One start of the program on a one-page PDF:
- "edit.text", a click on the page, "Hello Zantorel" typed and ✓: saved with Ctrl+S,
  pdftotext -bbox finds both words inside the item's box, qpdf --check passes and the
  item's /ZTAdded parameters hold its Rect.
- The item dragged 72 px right moves by 72 px of the view; screenshots while the drag is
  held (xdotool), after the release and after the new raster show it at the pointer.
- "Ω" in a new box (no font added text is written with draws it): ✓ leaves the box open
  with its message, Ctrl+S shows the message as the notice, and the file stays as it was.
- U+1D400 MATHEMATICAL BOLD CAPITAL A typed on the real keyboard (xdotool) and U+1F600 over
  the control channel reach a new box whole; the box draws the bold A as the face fontconfig
  offers for it does (ImageMagick's rendering of that face, not the replacement glyph's);
  the message and the notice name U+1D400 and U+1F600, and the file stays as it was.
- Thai text is added: pdffonts lists a Type 3 font and pdftotext reads the text back.
- "edit.image" with a 300 × 200 red PNG through the scripted dialog: pdfimages lists it
  and pdftoppm shows red at its centre.
- The Edit image panel: one turn swaps width and height about the centre, a blue
  replacement keeps the Rect, Send to Back puts the item's stream first in /Contents;
  10 typed into the crop field L gives Crop [0.1 0 0 0].
- The page's context menu over the selected item in the Edit mode offers "Send to Back"
  and "Bring to Front"; Bring to Front puts its stream last in /Contents.
- The image dragged up by its body is drawn at its new place after the release, 3 s
  later and after Ctrl+S, and pdftoppm draws it there.
Then, in a start of its own for each turn, a text box clicked at (0.2, 0.3) of a page
with /Rotate 0, 90, 180 and 270 is found there by pdftotext -bbox.
"""
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from control_e2e import Failure, RealPointer, check, decode_png, poll, quit_cleanly, run_checks, window_with, write_pdf


def tool(*args):
    result = subprocess.run(args, capture_output=True, text=True)
    return result


def make_paper(path):
    text = "BT /F1 18 Tf 72 720 Td (Zantorel added items) Tj ET"
    write_pdf(path, ["<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                     "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                     f"<< /Length {len(text)} >>\nstream\n{text}\nendstream"])


def widgets(c):
    return c.request("ui.inspect")["widgets"]


def widget(c, label):
    found = [w for w in widgets(c) if "rect" in w and label in (w.get("label"), w.get("description"))]
    return found[-1] if found else None


def centre(w):
    r = w["rect"]
    return {"x": (r[0] + r[2]) / 2, "y": (r[1] + r[3]) / 2}


def click_label(c, label, timeout=60):
    c.click(**centre(c.placed(lambda: widget(c, label), timeout)))


def run(c, command):
    reply = c.request("ui.command", {"id": command})
    check(reply == {"ran": command}, f"{command}: {reply}")


def page_rect(c, test=None):
    """The first page's place once the layout stands still (and TEST holds for the state): a
    fit or a tool whose panel opens moves the page over the frames after the command."""
    state = c.steady_page(test)
    pages = state["active"]["pages_on_screen"]
    check(pages, "no page on screen")
    return pages[0]["rect"]


def frames_for(c, seconds):
    """Has the window draw frames for SECONDS: for a check that something stays as it is,
    which a sleep (drawing nothing) would not put to the test."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        c.state()
        time.sleep(0.05)


def fit_page(state):
    return state["active"]["fit"] == "Page"


def add_text_tool(state):
    return fit_page(state) and state["quick_tool"] == "add-text" and (state["left_panel"] or "").startswith("Tool")


def to_screen(rect, x, y):
    """A point of the 612 × 792 page to the screen."""
    return {"x": rect[0] + x / 612 * (rect[2] - rect[0]), "y": rect[1] + (792 - y) / 792 * (rect[3] - rect[1])}


def shot(c, folder, name):
    data = base64.b64decode(c.request("ui.screenshot")["png_base64"])
    if folder:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return data


def save(c):
    c.key("S", ["ctrl"])
    c.wait_until(lambda s: not s["documents"][0]["dirty"], timeout=60)


def added_params(path):
    """The /ZTAdded dictionaries of the file, as qpdf writes them uncompressed."""
    out = os.path.join(os.path.dirname(path), "qdf.pdf")
    tool("qpdf", "--qdf", "--object-streams=disable", path, out)
    with open(out, "rb") as f:
        data = f.read().decode("latin-1")
    return re.findall(r"/ZTAdded\s*<<(.*?)>>", data, re.S)


def words(path):
    html = tool("pdftotext", "-bbox", path, "-").stdout
    return [(float(m[0]), float(m[1]), float(m[2]), float(m[3]), m[4])
            for m in re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', html)]


def rect_of(params):
    m = re.search(r"/Rect\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\]", params)
    check(m, f"no Rect in {params}")
    return [float(v) for v in m.groups()]


def window_origin(pid):
    found = tool("xdotool", "search", "--sync", "--pid", str(pid)).stdout.split()
    check(found, "xdotool found no window")
    geometry = tool("xdotool", "getwindowgeometry", "--shell", found[-1]).stdout
    values = dict(line.split("=") for line in geometry.split())
    return int(values["X"]), int(values["Y"])


def text_item_checks(c, paper, shots):
    run(c, "edit.text")
    rect = page_rect(c, add_text_tool)
    c.click(**to_screen(rect, 100, 600))
    c.wait_until(lambda s: widget(c, "Done adding text") is not None, timeout=15)
    typed(c, "Hello Zantorel")
    shot(c, shots, "typing.png")
    click_label(c, "Done adding text")
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=30)
    save(c)
    check(tool("qpdf", "--check", paper).returncode == 0, "qpdf --check failed")
    params = added_params(paper)
    check(len(params) == 1, f"added items: {params}")
    box = rect_of(params[0])
    check(abs(box[0] - 100) < 1 and abs(box[3] - 600) < 1, f"the box is at {box}")
    found = {w[4]: w for w in words(paper)}
    for word in ("Hello", "Zantorel"):
        check(word in found, f"pdftotext does not find {word}")
        x0, y0, x1, y1, _ = found[word]
        # pdftotext measures from the top of the page.
        check(box[0] - 1 <= x0 and x1 <= box[2] + 1 and 792 - box[3] - 2 <= y0 and y1 <= 792 - box[1] + 2,
              f"{word} at {found[word]} is outside {box}")
    return box


def drag_checks(c, proc, paper, box, shots):
    rect = page_rect(c)
    scale = (rect[2] - rect[0]) / 612
    start_point = to_screen(rect, box[0] + 10, (box[1] + box[3]) / 2)
    # A held drag through the real pointer: the picture follows it before the release.
    ox, oy = window_origin(proc.pid)
    sx, sy = int(ox + start_point["x"]), int(oy + start_point["y"])
    RealPointer(c.drawn).drag((sx, sy), (sx + 72, sy), 8, hold=lambda: shot(c, shots, "drag-held.png"))
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=30)
    shot(c, shots, "drag-released.png")
    time.sleep(1.5)
    shot(c, shots, "drag-new-raster.png")
    save(c)
    moved = rect_of(added_params(paper)[0])
    check(abs((moved[0] - box[0]) * scale - 72) < 2, f"moved from {box} to {moved} at scale {scale}")
    check(abs((moved[3] - moved[1]) - (box[3] - box[1])) < 1e-3, f"the height changed: {box} {moved}")


def resize_checks(c, proc, paper, shots):
    """The moved text item, selected with a click, resized by its bottom-right corner through
    the real pointer: its rectangle grows by the drag, in points of the view, and its top-left
    corner stays."""
    box = rect_of(added_params(paper)[0])
    rect = page_rect(c)
    scale = (rect[2] - rect[0]) / 612
    c.click(**to_screen(rect, box[0] + 10, (box[1] + box[3]) / 2))
    c.drawn()
    corner = to_screen(rect, box[2], box[1])
    ox, oy = window_origin(proc.pid)
    sx, sy = int(ox + corner["x"]), int(oy + corner["y"])
    RealPointer(c.drawn).drag((sx, sy), (sx + 80, sy + 40), 8, hold=lambda: shot(c, shots, "resize-held.png"))
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=30)
    save(c)
    shot(c, shots, "resized.png")
    grown = rect_of(added_params(paper)[0])
    check(abs((grown[2] - grown[0]) - (box[2] - box[0]) - 80 / scale) < 2,
          f"the corner drag of 80 px made {box} into {grown} at scale {scale}")
    check(abs(grown[0] - box[0]) < 0.5 and abs(grown[3] - box[3]) < 0.5, f"the top-left corner moved: {box} {grown}")


def undrawable_checks(c, paper, shots):
    with open(paper, "rb") as f:
        before = f.read()
    rect = page_rect(c)
    c.click(**to_screen(rect, 100, 400))
    c.wait_until(lambda s: widget(c, "Done adding text") is not None, timeout=15)
    typed(c, "Ohm \u03a9")
    click_label(c, "Done adding text")
    frames_for(c, 0.5)
    check(widget(c, "Done adding text") is not None, "✓ closed a box holding Ω")
    shot(c, shots, "undrawable.png")
    c.key("S", ["ctrl"])
    state = c.wait_until(lambda s: s["notice"] and "U+03A9" in s["notice"], timeout=15)
    check("can't draw" in state["notice"], state["notice"])
    with open(paper, "rb") as f:
        check(f.read() == before, "the file changed")
    c.key("Escape")
    c.wait_until(lambda s: widget(c, "Done adding text") is None, timeout=15)


def grey_ink(path_args):
    """The ink mask (dark pixels) of a picture ImageMagick makes or reads, cropped to its ink:
    rows of booleans."""
    pgm = subprocess.run(["convert", *path_args, "-colorspace", "Gray", "-depth", "8", "pgm:-"],
                         capture_output=True).stdout
    check(pgm.startswith(b"P5"), f"ImageMagick made no picture of {path_args}")
    fields = pgm.split(maxsplit=4)
    width, height, pixels = int(fields[1]), int(fields[2]), fields[4]
    return crop_ink([[pixels[y * width + x] < 128 for x in range(width)] for y in range(height)])


def crop_ink(mask):
    rows = [y for y, row in enumerate(mask) if any(row)]
    cols = [x for x in range(len(mask[0]) if mask else 0) if any(row[x] for row in mask)]
    check(rows and cols, "no ink")
    return [row[cols[0]:cols[-1] + 1] for row in mask[rows[0]:rows[-1] + 1]]


def likeness(a, b, side=16):
    """Intersection over union of two ink masks, each scaled to SIDE × SIDE."""
    def sample(m, x, y):
        return m[min(len(m) - 1, y * len(m) // side)][min(len(m[0]) - 1, x * len(m[0]) // side)]
    both = sum(sample(a, x, y) and sample(b, x, y) for y in range(side) for x in range(side))
    either = sum(sample(a, x, y) or sample(b, x, y) for y in range(side) for x in range(side))
    return both / max(either, 1)


def box_field(c):
    return widget(c, "Type text")


def typed(c, text):
    """Types TEXT into the open box and waits until the box holds it: ✓ clicked before a
    frame took the keys would finish the box without them."""
    c.type(text)
    c.wait_until(lambda s: (box_field(c) or {}).get("value") == text, timeout=30)


def wide_char_checks(c, proc, paper, shots):
    bold_a, grin = "\U0001D400", "\U0001F600"
    with open(paper, "rb") as f:
        before = f.read()
    rect = page_rect(c)
    c.click(**to_screen(rect, 100, 200))
    c.wait_until(lambda s: box_field(c) is not None, timeout=15)
    window = tool("xdotool", "search", "--sync", "--pid", str(proc.pid)).stdout.split()[-1]
    tool("xdotool", "windowfocus", "--sync", window)
    # A space after the letter keeps the caret off it. xdotool types the letter by mapping a
    # spare key to its keysym (0x101D400) for the moment; keys typed faster than the window
    # takes that mapping in are lost.
    check(tool("xdotool", "type", "--delay", "300", bold_a + " ").returncode == 0, "xdotool could not type")
    c.wait_until(lambda s: (box_field(c) or {}).get("value") == bold_a + " ", timeout=15)
    click_label(c, "Done adding text")
    # ✓ leaves the box open with its message, which can move the field: the box once it
    # stands still. The letter's face comes into the glyph atlas a few frames after the
    # first frame that drew it, so the box is looked at until it draws the letter (below).
    # (The state's glyphs_missing is no sign of that here: the message quotes the letter,
    # which the interface's own faces do not draw.)
    field = c.placed(lambda: box_field(c), timeout=30)
    check(field is not None and widget(c, "Done adding text") is not None, "✓ closed a box holding U+1D400")
    shot(c, shots, "bold-a.png")
    # The face fontconfig offers for the letter, as ImageMagick draws it at the box's em.
    face = tool("fc-match", "-f", "%{file}", ":lang=en:charset=1d400").stdout.strip()
    check(face, "fontconfig offers no face for U+1D400")
    scale = (rect[2] - rect[0]) / 612
    em = str(round(max(scale * 12, 8) / 1.2))
    expected = grey_ink(["-background", "white", "-fill", "black", "-font", face, "-pointsize", em, "label:" + bold_a])
    replacement = grey_ink(["-background", "white", "-fill", "black", "-font", "DejaVu-Sans", "-pointsize", em,
                            "label:\ufffd"])

    def box_letter():
        """The letter the box draws: the ink left of the first clear column after it (the
        caret stands further on), cropped to its ink; None while the box shows none."""
        field = box_field(c)
        if field is None:
            return None
        png = base64.b64decode(c.request("ui.screenshot", {"region": [int(v) for v in field["rect"]]})["png_base64"])
        width, height, rows = decode_png(png)
        mask = [[rows[y][x * 4] < 128 for x in range(width)] for y in range(height)]
        cols = [x for x in range(width) if any(row[x] for row in mask)]
        if not cols:
            return None
        end = cols[0]
        while end + 1 < width and any(row[end + 1] for row in mask):
            end += 1
        return crop_ink([row[:end + 1] for row in mask])

    letter = {}

    def measured():
        letter["shown"] = shown = box_letter()
        if shown is None:
            return {"ink": "none"}
        return {"size": [len(shown[0]), len(shown)], "to_a": round(likeness(shown, expected), 3),
                "to_replacement": round(likeness(shown, replacement), 3)}

    def like_a(m):
        return ("size" in m and abs(m["size"][1] - len(expected)) <= 2 and abs(m["size"][0] - len(expected[0])) <= 2
                and m["to_a"] >= 0.6 and m["to_a"] > m["to_replacement"])

    # The checks below name what the last look saw when no look within the time passes.
    try:
        poll(measured, like_a, "the box's letter drawn in the face fontconfig offers", timeout=30, pause=0.3)
    except Failure as failure:
        print(f"content: {failure}", file=sys.stderr)
    shown = letter["shown"]
    check(shown, "the box shows no ink")
    to_a, to_replacement = likeness(shown, expected), likeness(shown, replacement)
    check(abs(len(shown) - len(expected)) <= 2 and abs(len(shown[0]) - len(expected[0])) <= 2,
          f"the letter is {len(shown[0])} × {len(shown)} px, {face} draws it {len(expected[0])} × {len(expected)}")
    check(to_a >= 0.6 and to_a > to_replacement,
          f"the box's letter is like {face}'s bold A by {to_a:.2f}, like the replacement glyph by {to_replacement:.2f}")
    c.key("S", ["ctrl"])
    state = c.wait_until(lambda s: s["notice"] and "U+1D400" in s["notice"], timeout=15)
    check(bold_a in state["notice"], state["notice"])
    # An emoji over the control channel in the letter's place.
    c.key("Home")
    c.key("Delete")
    c.type(grin)
    c.wait_until(lambda s: (box_field(c) or {}).get("value") == grin + " ", timeout=15)
    c.key("S", ["ctrl"])
    c.wait_until(lambda s: s["notice"] and "U+1F600" in s["notice"], timeout=15)
    with open(paper, "rb") as f:
        check(f.read() == before, "the file changed")
    c.key("Escape")
    c.wait_until(lambda s: widget(c, "Done adding text") is None, timeout=15)


def thai_checks(c, paper):
    rect = page_rect(c)
    c.click(**to_screen(rect, 100, 300))
    c.wait_until(lambda s: widget(c, "Done adding text") is not None, timeout=15)
    typed(c, "สวัสดี")
    click_label(c, "Done adding text")
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=30)
    save(c)
    fonts = tool("pdffonts", paper).stdout
    check("Type 3" in fonts, f"no Type 3 font:\n{fonts}")
    check("สวัสดี" in tool("pdftotext", paper, "-").stdout, "pdftotext does not read the Thai text")


def image_checks(c, paper, shots):
    run(c, "edit.image")
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=60)
    c.wait_until(lambda s: s["mode"] == "Edit", timeout=15)
    shot(c, shots, "image-added.png")
    save(c)
    listing = tool("pdfimages", "-list", paper).stdout
    check(re.search(r"\s300\s+200\s+rgb", listing), f"pdfimages:\n{listing}")
    params = [p for p in added_params(paper) if "/Kind /Image" in p]
    check(params, "no image item")
    box = rect_of(params[-1])
    out = os.path.join(os.path.dirname(paper), "page")
    tool("pdftoppm", "-r", "72", "-png", "-singlefile", paper, out)
    x, y = int((box[0] + box[2]) / 2), int(792 - (box[1] + box[3]) / 2)
    pixel = tool("convert", out + ".png", "-format", f"%[pixel:p{{{x},{y}}}]", "info:").stdout
    check("255,0,0" in pixel.replace(" ", "") or "red" in pixel, f"the centre is {pixel}")
    return box


def image_panel_checks(c, paper, box, shots):
    # One turn swaps width and height about the centre.
    click_label(c, "Rotate counterclockwise")
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=30)
    save(c)
    turned = rect_of([p for p in added_params(paper) if "/Kind /Image" in p][-1])
    cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
    check(abs((turned[2] - turned[0]) - (box[3] - box[1])) < 0.01 and
          abs((turned[3] - turned[1]) - (box[2] - box[0])) < 0.01 and
          abs((turned[0] + turned[2]) / 2 - cx) < 0.01 and abs((turned[1] + turned[3]) / 2 - cy) < 0.01,
          f"turned {box} into {turned}")
    # A blue replacement keeps the rectangle.
    click_label(c, "Replace image")
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=60)
    save(c)
    replaced = rect_of([p for p in added_params(paper) if "/Kind /Image" in p][-1])
    check(replaced == turned, f"the replacement moved the item: {turned} {replaced}")
    listing = tool("pdfimages", "-list", paper).stdout
    check(re.search(r"\s300\s+200\s+rgb", listing), f"pdfimages after the replacement:\n{listing}")
    # Send to Back puts the item's stream first in /Contents.
    click_label(c, "Send to Back")
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=30)
    save(c)
    shot(c, shots, "image-behind.png")
    out = os.path.join(os.path.dirname(paper), "qdf.pdf")
    tool("qpdf", "--qdf", "--object-streams=disable", paper, out)
    page = json.loads(tool("qpdf", "--json", "--json-key=pages", paper).stdout)["pages"][0]
    first = page["contents"][0]
    shown = tool("qpdf", "--show-object=" + first.split()[0], "--filtered-stream-data", paper).stdout
    dictionary = tool("qpdf", "--show-object=" + first.split()[0], paper).stdout
    check("ZTAdded" in dictionary and "/Image" in dictionary, f"the first stream is not the image item: {dictionary}")


def screen_pixel(c, x, y):
    png = base64.b64decode(c.request("ui.screenshot", {"region": [int(x), int(y), int(x) + 1, int(y) + 1]})["png_base64"])
    _, _, rows = decode_png(png)
    return tuple(rows[0][0:3])


def image_move_checks(c, proc, paper, shots):
    """The (blue) image item dragged by its body: after the release, 3 s later and after a
    save the window draws the image at its new place (not the page it left there), and the
    old place shows the page again; pdftoppm draws the saved file the same way."""
    box = rect_of(image_item_params(paper))
    rect = page_rect(c)
    scale = (rect[2] - rect[0]) / 612
    centre_at = to_screen(rect, (box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
    ox, oy = window_origin(proc.pid)
    sx, sy = int(ox + centre_at["x"]), int(oy + centre_at["y"])
    dx, dy = 0, int(-((box[3] - box[1]) + 20) * scale)
    RealPointer(c.drawn).drag((sx, sy), (sx + dx, sy + dy), 8)
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=30)
    new_centre = (centre_at["x"] + dx, centre_at["y"] + dy)

    def blue(pixel):
        return pixel[2] > 200 and pixel[0] < 60 and pixel[1] < 60

    def pixels():
        return {"new place": screen_pixel(c, *new_centre), "old place": screen_pixel(c, centre_at["x"], centre_at["y"])}

    for moment in ("released", "after-3s", "after-save"):
        if moment == "after-3s":
            # On purpose one look 3 s later (the screenshots draw frames meanwhile): a new
            # page raster that came in since must still show the image where it went.
            frames_for(c, 3)
            seen = pixels()
        else:
            if moment == "after-save":
                save(c)
            # The new page comes in on a job of its own; until then the move's own picture
            # (or, on a loaded machine, the page as it was) may show.
            seen = poll(pixels, lambda p: blue(p["new place"]) and not blue(p["old place"]),
                        f"{moment}: the image drawn at its new place only", timeout=30, pause=0.2)
        shot(c, shots, f"image-moved-{moment}.png")
        at_new, at_old = seen["new place"], seen["old place"]
        check(blue(at_new), f"{moment}: the image's new place shows {at_new}")
        check(not blue(at_old), f"{moment}: the image's old place still shows it: {at_old}")
    moved = rect_of(image_item_params(paper))
    check(abs((moved[1] - box[1]) * scale + dy) < 2, f"moved from {box} to {moved}")
    out = os.path.join(os.path.dirname(paper), "moved")
    tool("pdftoppm", "-r", "72", "-png", "-singlefile", paper, out)
    x, y = int((moved[0] + moved[2]) / 2), int(792 - (moved[1] + moved[3]) / 2)
    pixel = tool("convert", out + ".png", "-format", f"%[pixel:p{{{x},{y}}}]", "info:").stdout
    check("0,0,255" in pixel.replace(" ", "") or "blue" in pixel, f"pdftoppm draws {pixel} at the moved image")


def rotated_paper(path, rotation):
    text = "BT /F1 18 Tf 72 720 Td (Turned page) Tj ET"
    write_pdf(path, ["<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate {rotation} "
                     "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                     f"<< /Length {len(text)} >>\nstream\n{text}\nendstream"])


def rotated_page_checks(program, root, shots):
    """On a page turned by /Rotate 0, 90, 180 and 270, a text box clicked at (0.2, 0.3) of
    the page as shown is written there: pdftotext -bbox (which reads the page as shown)
    finds its word's top-left corner at about (0.2, 0.3) of the page."""
    for rotation in (0, 90, 180, 270):
        folder = os.path.join(root, f"turned{rotation}")
        os.makedirs(folder)
        paper = os.path.join(folder, "turned.pdf")
        rotated_paper(paper, rotation)
        with window_with(program, folder, [paper]) as (c, proc):
            run(c, "view.fit_one_page")
            run(c, "edit.text")
            rect = page_rect(c, add_text_tool)
            c.click(x=rect[0] + 0.2 * (rect[2] - rect[0]), y=rect[1] + 0.3 * (rect[3] - rect[1]))
            c.wait_until(lambda s: widget(c, "Done adding text") is not None, timeout=15)
            typed(c, "Quarter")
            click_label(c, "Done adding text")
            c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=30)
            save(c)
            shot(c, shots, f"turned-{rotation}.png")
            html = tool("pdftotext", "-bbox", paper, "-").stdout
            page = re.search(r'<page width="([\d.]+)" height="([\d.]+)"', html)
            found = [w for w in words(paper) if w[4] == "Quarter"]
            check(page and found, f"/Rotate {rotation}: pdftotext finds no typed word:\n{html[:2000]}")
            width, height = float(page.group(1)), float(page.group(2))
            # pdftotext names the page's unturned size but places the words as the page is shown.
            if rotation in (90, 270):
                width, height = height, width
            x0, y0 = found[0][0] / width, found[0][1] / height
            check(abs(x0 - 0.2) < 0.03 and abs(y0 - 0.3) < 0.04,
                  f"/Rotate {rotation}: the word was clicked at (0.2, 0.3) and is at ({x0:.2f}, {y0:.2f})")
            quit_cleanly(c, proc, timeout=120)


def image_item_params(paper):
    return [p for p in added_params(paper) if "/Kind /Image" in p][-1]


def crop_checks(c, paper):
    c.wait_until(lambda s: widget(c, "Crop L") is not None, timeout=15)
    field = widget(c, "Crop L")
    c.request("ui.focus", {"id": field["id"]})
    # Typed text goes to the field once a frame has given it the keyboard.
    c.wait_until(lambda s: (widget(c, "Crop L") or {}).get("focused"), timeout=30)
    c.type("10")
    c.wait_until(lambda s: "10" in ((widget(c, "Crop L") or {}).get("value") or ""), timeout=30)
    c.key("Enter")
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=30)
    save(c)
    params = image_item_params(paper)
    m = re.search(r"/Crop\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\]", params)
    check(m, f"no Crop in {params}")
    crop = [float(v) for v in m.groups()]
    check(abs(crop[0] - 0.1) < 1e-6 and crop[1:] == [0, 0, 0], f"Crop {crop}")


def content_streams(paper):
    page = json.loads(tool("qpdf", "--json", "--json-key=pages", paper).stdout)["pages"][0]
    return [tool("qpdf", "--show-object=" + ref.split()[0], paper).stdout for ref in page["contents"]]


def arrange_menu_checks(c, paper, box):
    """A secondary click on the selected item opens the page's menu with the arrange items."""
    streams = content_streams(paper)
    check("/Image" in streams[0] and "ZTAdded" in streams[0], "the image item is not at the back")
    rect = page_rect(c)
    at = to_screen(rect, (box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
    before = [w["id"] for w in widgets(c) if w.get("label") == "Bring to Front"]
    c.request("ui.move", at)
    c.drawn()
    c.click(x=at["x"], y=at["y"], button="right")

    def menu_item(label):
        found = [w for w in widgets(c) if w.get("label") == label and "rect" in w and w["id"] not in before]
        return found[0] if found else None

    c.wait_until(lambda s: menu_item("Bring to Front") is not None, timeout=15)
    back = [w for w in widgets(c) if w.get("label") == "Send to Back" and "rect" in w]
    check(len(back) >= 2, f"the menu has no Send to Back: {back}")
    # The menu is measured in its first frame and placed in the next.
    c.click(**centre(c.placed(lambda: menu_item("Bring to Front"), timeout=30)))
    c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=30)
    save(c)
    streams = content_streams(paper)
    check("/Image" in streams[-1] and "ZTAdded" in streams[-1],
          f"Bring to Front did not put the image item last: {streams[-1][:200]}")
    check(not ("/Image" in streams[0] and "ZTAdded" in streams[0]), "the image item is still first")


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_content_")
    paper = os.path.join(root, "xyguide.pdf")
    make_paper(paper)
    red = os.path.join(root, "red.png")
    blue = os.path.join(root, "blue.png")
    check(tool("convert", "-size", "300x200", "xc:red", red).returncode == 0, "ImageMagick made no PNG")
    check(tool("convert", "-size", "300x200", "xc:blue", blue).returncode == 0, "ImageMagick made no PNG")
    script = os.path.join(root, "dialogs.jsonl")
    with open(script, "w") as f:
        f.write(json.dumps({"paths": [red]}) + "\n")
        f.write(json.dumps({"paths": [blue]}) + "\n")
    os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
    with window_with(program, root, [paper]) as (c, proc):
        run(c, "view.fit_one_page")
        box = text_item_checks(c, paper, shots)
        drag_checks(c, proc, paper, box, shots)
        resize_checks(c, proc, paper, shots)
        undrawable_checks(c, paper, shots)
        wide_char_checks(c, proc, paper, shots)
        thai_checks(c, paper)
        image = image_checks(c, paper, shots)
        image_panel_checks(c, paper, image, shots)
        arrange_menu_checks(c, paper, rect_of(image_item_params(paper)))
        crop_checks(c, paper)
        image_move_checks(c, proc, paper, shots)
        quit_cleanly(c, proc)
    rotated_page_checks(program, root, shots)
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_checks(main)
