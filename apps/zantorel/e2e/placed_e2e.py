#!/usr/bin/python3
"""End-to-end checks that what the window shows is where it is, under a private Xvfb.

    placed_e2e.py CASE PROGRAM [SHOT_DIR]

pdfa: the PDF/A dialog's first drawn frame is its settled one (card, report box and the Close,
Verify and Save as PDF/A buttons): every frame from the one "standards.pdfa" ran in shows the
window without the card, or the card as it stands once settled. With the pointer kept still
afterwards, the window then draws nothing more.
sign: the same for "Sign with a Digital ID" opened by a drag on the page (its Configure
page). A new digital ID saved with a press of Save by the real pointer (xdotool, held 80 to
150 ms) turns the card to its Choose page: what the X server shows once the window stops
drawing, the pointer still, is the settled card, and a press on Continue where it is shown
opens the Sign page. A press outside the card closes it and the window says so.
palette: a press on a row of the command palette held 80 to 150 ms with the real pointer
runs it ("Check for accessibility…" opens its dialog), as a quick click does.
checkbox: on a form as LibreOffice writes one (NeedAppearances, a ZapfDingbats check box
whose faces draw nothing), the box ticked with the real pointer shows its tick at once; the
file saved with Ctrl+S passes qpdf --check and pdftoppm draws the tick.
edit_bar: with a paragraph of xyguide's first page open for editing (pressed with the real
pointer), the floating quick tool bar is drawn whole, as before, not under the page.
retyped_word: a word typed into xyguide's "Several other …" paragraph is saved partly in the
page's CMR9 subset and partly in an embedded subset of a serif face of the system; in a new start the paragraph opened again with
the real pointer shows the word whole while edited (tesseract reads it as one word).
"""
import os
import random
import subprocess
import sys
import time

from control_e2e import (Client, FrameStats, Failure, RealPointer, check, decode_png, poll, quit_cleanly, run_checks,
                         scratch_folder, standing_field, start)

SHOTS = None


def write_png(path, picture):
    """A decoded picture (width, height, rows of RGBA bytes) written as a PNG file."""
    import struct
    import zlib
    width, height, rows = picture
    raw = b"".join(b"\0" + row for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def save_picture(name, picture):
    """A decoded picture written as a PNG to SHOT_DIR, when one is given."""
    if SHOTS:
        write_png(os.path.join(SHOTS, name), picture)


def picture_of(c):
    shot, picture = c.screenshot()
    return picture


def card_box(picture):
    """The box (x0, y0, x1, y1, pixels) of the card over the window's full backdrop: the dimmed
    window has no bright pixel, the card's fill is white."""
    width, height, rows = picture
    import re
    bright = re.compile(rb"[\xf0-\xff][\xf0-\xff][\xf0-\xff]\xff")
    x0, y0, x1, y1 = width, height, -1, -1
    for y, row in enumerate(rows):
        first = next((m.start() for m in bright.finditer(row) if m.start() % 4 == 0), None)
        if first is None:
            continue
        last = max(m.start() for m in bright.finditer(row) if m.start() % 4 == 0)
        x0, x1 = min(x0, first // 4), max(x1, last // 4)
        y0, y1 = min(y0, y), max(y1, y)
    check(x1 >= 0, "no card is drawn over the backdrop")
    return x0, y0, x1 + 1, y1 + 1


def crop(picture, box):
    _, _, rows = picture
    x0, y0, x1, y1 = box
    return [rows[y][4 * x0:4 * x1] for y in range(y0, y1)]


def differing(a, b, corner=12):
    """How many pixels two crops of a card's box differ in, leaving out the squares of the
    card's rounded corners (where the backdrop, fading in, shows)."""
    count = 0
    height = len(a)
    for y, (ra, rb) in enumerate(zip(a, b)):
        if ra == rb:
            continue
        width = len(ra) // 4
        in_corner_rows = y < corner or y >= height - corner
        count += sum(1 for x in range(width) if ra[4 * x:4 * x + 3] != rb[4 * x:4 * x + 3]
                     and not (in_corner_rows and (x < corner or x >= width - corner)))
    return count


def backdrop_alone(bare, frame, box):
    """Whether the frame shows, in BOX, the window of the picture BARE dimmed by some amount, with no card."""
    _, _, bare_rows = bare
    _, _, rows = frame
    x0, y0, x1, y1 = box
    ratios, samples = [], []
    for y in range(y0, y1, 3):
        for x in range(x0, x1, 3):
            before, now = bare_rows[y][4 * x:4 * x + 3], rows[y][4 * x:4 * x + 3]
            samples.append((before, now))
            if min(before) >= 80:
                ratios.append(sum(now) / sum(before))
    if not ratios:
        return False
    ratio = sorted(ratios)[len(ratios) // 2]
    close = sum(1 for before, now in samples if all(abs(n - b * ratio) <= 8 for b, n in zip(before, now)))
    return close >= 0.97 * len(samples)


def check_first_frames(c, name, run, bare, frames=16, previous=None):
    """The frames from the one RUN was carried out in: each shows the window without the card
    (BARE dimmed, or PREVIOUS, the card shown before), or the card exactly as the settled
    window shows it (a caret may blink in it). Returns the settled card's box."""
    series = c.frames_of(run, frames)
    c.request("ui.move", {"x": 2, "y": 2})
    time.sleep(1)
    settled = picture_of(c)
    box = card_box(settled)
    save_picture(f"{name}-settled.png", settled)
    wanted = crop(settled, box)
    area = (box[2] - box[0]) * (box[3] - box[1])
    before = crop(previous, box) if previous else None
    first_card = None
    for k, frame in enumerate(series):
        shown = crop(frame, box)
        if differing(shown, wanted) <= max(40, area // 2000):
            if first_card is None:
                first_card = k
                save_picture(f"{name}-first-frame.png", frame)
            continue
        save_picture(f"{name}-frame-{k}.png", frame)
        check(first_card is None, f"{name}: frame {k} after the first drawn one ({first_card}) shows the card "
                                  "otherwise than it settles")
        if before is not None and differing(shown, before) <= max(40, area // 2000):
            continue
        check(backdrop_alone(bare, frame, box), f"{name}: frame {k} draws the card at a size or place it does not "
                                                f"keep (the settled card is {box})")
    check(first_card is not None, f"{name}: the card did not settle within {frames} frames")
    print(f"{name}: the card is drawn first in frame {first_card} of the run, at its settled box {box}")
    return box


def widget(c, label, role=None):
    return next((w for w in c.request("ui.inspect", {"limit": 3000})["widgets"]
                 if w.get("label") == label and (role is None or w["role"] == role) and w.get("rect")), None)


def wait_widget(c, label, role=None, timeout=60):
    found = {}

    def shown(_):
        found["w"] = widget(c, label, role)
        return found["w"] is not None

    c.wait_until(shown, timeout)
    return found["w"]


def inside(rect, box):
    return box[0] <= rect[0] and box[1] <= rect[1] and rect[2] <= box[2] and rect[3] <= box[3]


def paper(root):
    """A one-page document of a few lines, its page mid-gray: only a card is bright over the backdrop."""
    from window_e2e import text_pdf
    path = os.path.join(root, "paper.pdf")
    text_pdf(path, ["Several other words", "second line"], gray=0.55)
    return path


class Session:
    """The program on paper.pdf with frame statistics, its window's place on the X screen and the real pointer."""

    def __init__(self, program, root, document=None):
        self.root = root
        self.frames = FrameStats(os.path.join(root, "frames.jsonl"))
        self.proc, details, self.err = start(program, root, [document or paper(root)],
                                             {"ZANTOREL_FRAME_STATS": self.frames.path})
        self.c = Client(details["port"], details["token"], details["pid"])
        self.c.wait_until(lambda s: s["active"] and s["active"]["pages_on_screen"], 60)
        window = subprocess.run(["xdotool", "search", "--sync", "--pid", str(self.proc.pid)], capture_output=True,
                                text=True, timeout=30).stdout.split()[-1]
        RealPointer.xdotool("windowfocus", "--sync", window)
        geometry = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True, text=True).stdout
        self.x, self.y = (int(v) for v in geometry.split("Position: ")[1].split()[0].split(","))
        self.pointer = RealPointer(self.c.drawn)

    def press(self, x, y):
        """A press of the real pointer at window point (x, y), held 80 to 150 ms as a person holds it."""
        RealPointer.xdotool("mousemove", "--sync", int(self.x + x), int(self.y + y))
        self.c.drawn()
        RealPointer.xdotool("mousedown", 1)
        time.sleep(random.uniform(0.08, 0.15))
        RealPointer.xdotool("mouseup", 1)

    def quiet(self, after, span=1.0, timeout=120):
        """Returns once the window has swapped no frame for SPAN seconds and one after AFTER (monotonic ns): reading
        the statistics asks the window for nothing, so what it shows then is what it shows to a person."""
        end = time.monotonic() + timeout
        while True:
            swaps = self.frames.swaps()
            if any(s > after for s in swaps) and time.monotonic_ns() - max(swaps) >= span * 1e9:
                return
            check(time.monotonic() < end, f"the window kept drawing (or drew nothing) for {timeout} s")
            time.sleep(0.05)

    def x_picture(self, width, height):
        """What the X server shows of the window, as (width, height, rows)."""
        png = os.path.join(self.root, "x-screen.png")
        subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{self.x}+{self.y}", "+repage",
                        "-define", "png:color-type=6", "-depth", "8", png], check=True, timeout=60)
        return decode_png(open(png, "rb").read())

    def end(self):
        quit_cleanly(self.c, self.proc)


def case_pdfa(program, root):
    s = Session(program, root)
    c = s.c
    c.request("ui.move", {"x": 2, "y": 2})
    bare = picture_of(c)
    box = check_first_frames(c, "pdfa", {"method": "ui.command", "params": {"id": "standards.pdfa"}}, bare)
    for label in ("Close", "Verify", "Save as PDF/A"):
        button = wait_widget(c, label, "Button")
        check(inside(button["rect"], box), f"{label!r} at {button['rect']} is outside the card {box}")
    # Nothing waits for input: with the pointer still, the window has drawn all there is.
    s.quiet(time.monotonic_ns(), span=1.5)
    width, height = c.state()["window"]["width"], c.state()["window"]["height"]
    shown = s.x_picture(width, height)
    check(differing(crop(shown, box), crop(picture_of(c), box)) <= 40, "the X server shows another card than the "
                                                                        "window draws once asked")
    c.key("Escape")
    c.wait_until(lambda st: st["dialog"] is None)
    s.end()


def type_into(c, field, text):
    c.request("ui.focus", {"id": field["id"]})
    c.wait_until(lambda _: any(w["id"] == field["id"] and w.get("focused")
                               for w in c.request("ui.inspect", {"limit": 3000})["widgets"]), timeout=30)
    c.type(text)


def case_sign(program, root):
    s = Session(program, root)
    c = s.c
    c.request("ui.move", {"x": 2, "y": 2})
    bare = picture_of(c)
    c.request("ui.command", {"id": "sign.digital"})
    c.wait_until(lambda st: st["notice"] == "Drag to draw the area where the signature should appear.")
    x0, y0, x1, y1 = c.steady_page()["active"]["pages_on_screen"][0]["rect"]
    drag = {"from": [x0 + (x1 - x0) * 0.15, y0 + (y1 - y0) * 0.6], "to": [x0 + (x1 - x0) * 0.55, y0 + (y1 - y0) * 0.72],
            "steps": 2}
    configure = check_first_frames(c, "sign-configure", {"method": "ui.drag", "params": drag}, bare, frames=24)
    fields = sorted((w for w in c.request("ui.inspect", {"limit": 3000})["widgets"]
                     if w["role"] == "TextInput" and w.get("rect") and not standing_field(w)),
                    key=lambda w: (w["rect"][1], w["rect"][0]))
    check(len(fields) == 7, f"the new-ID form's fields: {len(fields)}")
    for field, text in ((fields[0], "Accounts Team"), (fields[5], "team-secret"), (fields[6], "team-secret")):
        type_into(c, field, text)
    save = wait_widget(c, "Save", "Button")
    check(inside(save["rect"], configure), f"Save at {save['rect']} is outside the card {configure}")
    c.request("ui.move", {"x": 2, "y": 2})
    time.sleep(0.5)
    previous = picture_of(c)
    # The real pointer presses Save and then stays where it is; the X server's pixels, read
    # once the window stops drawing, are what a person sees.
    sx, sy = (save["rect"][0] + save["rect"][2]) / 2, (save["rect"][1] + save["rect"][3]) / 2
    pressed = time.monotonic_ns()
    s.press(sx, sy)
    s.quiet(pressed, span=2.0)
    width, height = c.state()["window"]["width"], c.state()["window"]["height"]
    shown = s.x_picture(width, height)
    save_picture("sign-choose-shown.png", shown)
    c.wait_until(lambda _: any(w.get("label") == "Choose the digital ID that you want to use for signing:"
                               for w in c.request("ui.inspect", {"limit": 3000})["widgets"]), timeout=120)
    settled = picture_of(c)
    save_picture("sign-choose-settled.png", settled)
    box = card_box(settled)
    check(box != configure, "the Choose page has the Configure page's size")
    check(differing(crop(shown, box), crop(settled, box)) <= 40,
          f"after Save, the window shows a card other than the Choose page it holds ({box}) while the pointer is still")
    check(differing(crop(shown, configure), crop(previous, configure)) > 1000, "the Configure page is still shown")
    proceed = wait_widget(c, "Continue", "Button")
    check(inside(proceed["rect"], box), f"Continue at {proceed['rect']} is outside the card {box}")
    s.press((proceed["rect"][0] + proceed["rect"][2]) / 2, (proceed["rect"][1] + proceed["rect"][3]) / 2)
    try:
        c.wait_until(lambda _: any(w.get("label") == 'Sign as "Accounts Team"'
                                   for w in c.request("ui.inspect", {"limit": 3000})["widgets"]), timeout=30)
    except Failure:
        raise Failure(f"a press on Continue where it is shown did not go on to the Sign page: {c.state()['notice']}")
    # A press outside the card closes the dialog, and the window says so.
    c.request("ui.move", {"x": 2, "y": 2})
    time.sleep(0.5)
    s.press(10, height - 10)
    c.wait_until(lambda st: st["dialog"] is None and st["notice"] == "The dialog was closed: the click was outside it.",
                 timeout=30)
    s.end()


def case_palette(program, root):
    s = Session(program, root)
    c = s.c
    for hold_query, row, dialog in (("accessib", "Check for accessibility\u2026", "AccessibilityOptions"),):
        c.key("KeyK", ["ctrl"])
        c.wait_until(lambda st: st["palette_open"])
        c.wait_until(lambda st: any(w["role"] == "TextInput" and w.get("focused")
                                    for w in c.request("ui.inspect")["widgets"]))
        c.type(hold_query)
        entry = c.placed(lambda: widget(c, row, "Button"))
        x0, y0, x1, y1 = entry["rect"]
        s.press((x0 + x1) / 2, (y0 + y1) / 2)
        state = c.wait_until(lambda st: not st["palette_open"] and st["dialog"] is not None, timeout=30)
        check(state["dialog"] == dialog, f"the row opened {state['dialog']}")
        c.key("Escape")
        c.wait_until(lambda st: st["dialog"] is None)
    s.end()


def checkbox_form(path):
    """A form as LibreOffice writes one: NeedAppearances, and a ZapfDingbats check box whose faces draw nothing."""
    from control_e2e import write_pdf
    content = "BT /F1 14 Tf 72 700 Td (Agree:) Tj ET"
    write_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] /NeedAppearances true "
        "/DR << /Font << /ZaDb 8 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [6 0 R] "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        f"<< /Length {len(content)} >>\nstream\n{content}\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /FT /Btn /T (Agree) /Type /Annot /Subtype /Widget /Rect [140 690 170 720] /F 4 /P 3 0 R /V /Off /AS /Off "
        "/DA (/ZaDb 0 Tf 0 g) /MK << /BC [0 0 0] /CA (8) >> "
        "/AP << /N << /Yes 7 0 R /Off 7 0 R >> /D << /Yes 7 0 R /Off 7 0 R >> >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 30 30] /Length 0 >>\nstream\n\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
    ])


def dark_share(picture, box):
    """The share of dark pixels (each channel below 100) of a picture inside BOX (pixels)."""
    _, _, rows = picture
    x0, y0, x1, y1 = (int(round(v)) for v in box)
    dark = total = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, b = rows[y][4 * x:4 * x + 3]
            total += 1
            dark += r < 100 and g < 100 and b < 100
    return dark / max(total, 1)


def case_checkbox(program, root):
    """A check box ticked with the real pointer is drawn ticked at once, and the saved file too (pdftoppm)."""
    form = os.path.join(root, "form.pdf")
    checkbox_form(form)
    s = Session(program, root, form)
    c = s.c
    x0, y0, x1, y1 = c.steady_page()["active"]["pages_on_screen"][0]["rect"]
    scale = (x1 - x0) / 612
    # The box's inside, clear of its border: [140 690 170 720] in PDF points, y upwards.
    inner = [x0 + 146 * scale, y0 + (792 - 714) * scale, x0 + 164 * scale, y0 + (792 - 696) * scale]
    before = dark_share(picture_of(c), inner)
    check(before < 0.02, f"the unticked box is drawn with {before:.3f} of it dark")
    s.press((inner[0] + inner[2]) / 2, (inner[1] + inner[3]) / 2)
    c.request("ui.move", {"x": 2, "y": 2})
    shown = poll(lambda: dark_share(picture_of(c), inner), lambda share: share > 0.05,
                 "the tick in the box just ticked", timeout=20)
    print(f"checkbox: the ticked box is drawn with {shown:.3f} of its inside dark")
    save_picture("checkbox-ticked.png", picture_of(c))
    c.key("S", ["ctrl"])
    c.wait_until(lambda st: (st["notice"] or "").startswith("Saved") and not st["documents"][0]["dirty"], timeout=60)
    check(subprocess.run(["qpdf", "--check", form], capture_output=True).returncode == 0, "qpdf --check of the saved form")
    subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", form, os.path.join(root, "saved")], check=True)
    saved = decode_png_file(os.path.join(root, "saved.png"))
    share = dark_share(saved, [146, 792 - 714, 164, 792 - 696])
    check(share > 0.05, f"pdftoppm draws the saved box with {share:.3f} of it dark")
    s.end()


def decode_png_file(path):
    """A PNG of any colour type read through ImageMagick as 8-bit RGBA."""
    out = path + ".rgba.png"
    subprocess.run(["convert", path, "-define", "png:color-type=6", "-depth", "8", out], check=True)
    return decode_png(open(out, "rb").read())


XYGUIDE = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf"


def case_edit_bar(program, root):
    """With a paragraph of xyguide's first page open for editing (pressed with the real pointer), the floating quick
    tool bar is drawn whole over the page, as before: the page under the field is painted with the pages."""
    import shutil
    path = os.path.join(root, "xyguide.pdf")
    shutil.copyfile(XYGUIDE, path)
    s = Session(program, root, path)
    c = s.c
    c.request("ui.command", {"id": "view.fit_one_page"})
    c.request("ui.command", {"id": "edit.edit_text"})
    page = c.steady_page(lambda st: st["active"]["fit"] == "Page" and st["quick_tool"] == "edit-text"
                         and st["notice"] is None)["active"]["pages_on_screen"][0]["rect"]
    scale = (page[2] - page[0]) / 612
    first = c.placed(lambda: widget(c, "Select (V)", "Button"))
    last = c.placed(lambda: widget(c, "Fill & Sign", "Button"))
    bar = [int(first["rect"][0]) - 2, int(first["rect"][1]) - 2, int(last["rect"][2]) + 2, int(last["rect"][3]) + 2]
    check(bar[2] > page[0] + 20, f"the quick bar {bar} does not reach over the page {page}")
    c.request("ui.move", {"x": 2, "y": 2})
    time.sleep(0.5)
    before = crop(picture_of(c), bar)
    # "Several other styles …", the last paragraph of the abstract (pdftotext -bbox: y 674..682 from the top).
    s.press(page[0] + 55 * scale, page[1] + 678.7 * scale)
    c.wait_until(lambda _: any(w["role"] == "TextInput" and "Several other" in (w.get("value") or "")
                               for w in c.request("ui.inspect", {"limit": 3000})["widgets"]), timeout=60)
    c.request("ui.move", {"x": 2, "y": 2})
    # The page's picture under the field comes from a job: the bar is looked at until well after it came.
    end, looks = time.monotonic() + 4, 0
    while time.monotonic() < end:
        shown = picture_of(c)
        changed = differing(crop(shown, bar), before, corner=0)
        if changed > 20:
            save_picture("edit-bar.png", shown)
        check(changed <= 20, f"with the paragraph in edit, {changed} pixels of the quick tool bar {bar} are drawn over")
        looks += 1
        time.sleep(0.2)
    print(f"edit_bar: the quick tool bar is drawn whole in {looks} looks with the paragraph in edit")
    save_picture("edit-bar.png", picture_of(c))
    c.key("Escape")
    s.end()


def read_line(picture, box, root):
    """What tesseract reads in BOX (pixels) of a picture, scaled 4 times, as one line of text."""
    x0, y0, x1, y1 = (int(round(v)) for v in box)
    save, scaled = os.path.join(root, "line.png"), os.path.join(root, "line-4x.png")
    write_png(save, (x1 - x0, y1 - y0, crop(picture, (x0, y0, x1, y1))))
    subprocess.run(["convert", save, "-background", "white", "-flatten", "-resize", "400%", scaled], check=True)
    run = subprocess.run(["tesseract", scaled, "stdout", "--psm", "7"], capture_output=True, text=True)
    check(run.returncode == 0, f"tesseract: {run.stderr}")
    return run.stdout.strip()


def reads_as_one_word(read, word):
    """Whether tesseract's READ is WORD (followed by punctuation, maybe) with at most one
    letter read as another."""
    letters = read[:len(word)]
    return len(letters) == len(word) and not read[len(word):].isalnum() and \
        sum(a != b for a, b in zip(letters, word)) <= 1


def case_retyped_word(program, root):
    """A word typed into xyguide's "Several other …" paragraph is written partly in the page's CMR9 subset and partly
    in an embedded serif face of the system (letters the subset lacks); started again, the paragraph opened with the real pointer shows the word
    whole while it is edited: tesseract reads it as one word in the field."""
    import shutil
    from edit_text_e2e import commit_save_and_check, open_edit_tool, open_field, single_click, wait_value, word_box
    path = os.path.join(root, "xyguide.pdf")
    shutil.copyfile(XYGUIDE, path)
    first = os.path.join(root, "first")
    os.makedirs(first)
    s = Session(program, first, path)
    page, scale = open_edit_tool(s.c)
    y = page[1] + 678.7 * scale
    fields = open_field(s.c, {"x": page[0] + 55 * scale, "y": y}, holding="Several")
    single_click(s.c, {"x": page[0] + 74.4 * scale, "y": y})
    s.c.type("ZEBRAWORD ")
    wait_value(s.c, lambda v: "ZEBRAWORD" in v, "the typed word")
    commit_save_and_check(s.c, path, "the typed word", fields)
    s.end()
    wx0, wy0, wx1, wy1 = word_box(path, "ZEBRAWORD")
    def font_rows(pdf):
        listed = subprocess.run(["pdffonts", "-f", "1", "-l", "1", pdf], capture_output=True, text=True).stdout
        return listed, [line.split() for line in listed.splitlines()[2:]]
    fonts, rows = font_rows(path)
    source_names = {row[0] for row in font_rows(XYGUIDE)[1]}
    # The letters the page's serif subset lacks come from a serif face of the system, embedded as a subset of them.
    added = [row for row in rows if row[0] not in source_names]
    check(added and all("Serif" in row[0] and row[-5] == "yes" and row[-4] == "yes" for row in added),
          f"the typed word's letters the subset lacks are not in an embedded subset of a serif face: {fonts}")
    check(os.path.getsize(path) < os.path.getsize(XYGUIDE) + 64 * 1024,
          f"the saved file grew by {os.path.getsize(path) - os.path.getsize(XYGUIDE)} bytes for a few letters")
    print(f"retyped_word: the save grew by {os.path.getsize(path) - os.path.getsize(XYGUIDE)} bytes, "
          f"adding {[row[0] for row in added]}")
    second = os.path.join(root, "second")
    os.makedirs(second)
    s = Session(program, second, path)
    page, scale = open_edit_tool(s.c)
    s.press(page[0] + 55 * scale, page[1] + 678.7 * scale)
    s.c.wait_until(lambda _: any("ZEBRAWORD" in (w.get("value") or "")
                                 for w in s.c.request("ui.inspect", {"limit": 3000})["widgets"]), timeout=60)
    s.c.request("ui.move", {"x": 2, "y": 2})
    # From inside "Several" to the start of "other": the field's text is read once its faces are in.
    line = [page[0] + 50 * scale, page[1] + wy0 * scale - 2, page[0] + wx1 * scale + 6, page[1] + wy1 * scale + 2]
    # The word whole is one word of tesseract's line, read letter for letter but perhaps one
    # (its capitals in a borrowed face at 9 pt: a B can read as a K); spaced out it is two.
    read = poll(lambda: read_line(picture_of(s.c), line, root),
                lambda text: any(reads_as_one_word(w, "ZEBRAWORD") for w in text.split()),
                "the typed word in the field, whole", timeout=30, pause=0.5)
    save_picture("retyped-word.png", picture_of(s.c))
    print(f"retyped_word: tesseract reads the field's line as {read!r}")
    s.c.key("Escape")
    s.end()


CASES = {"pdfa": case_pdfa, "sign": case_sign, "palette": case_palette, "checkbox": case_checkbox,
         "edit_bar": case_edit_bar, "retyped_word": case_retyped_word}


def main():
    global SHOTS
    case, program = sys.argv[1], sys.argv[2]
    SHOTS = sys.argv[3] if len(sys.argv) > 3 else os.environ.get("ZT_E2E_SHOTS")
    root = scratch_folder(f"zt_placed_{case}_")
    CASES[case](program, root)
    print(f"placed {case}: passed")


if __name__ == "__main__":
    run_checks(main)
