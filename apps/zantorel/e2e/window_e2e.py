#!/usr/bin/python3
"""End-to-end checks of the window as a user meets it, under a private Xvfb.

    window_e2e.py CASE PROGRAM [SHOT_DIR]

help: the Help menu, opened with a click on its title, offers no link this edition has
no address for; "Check for updates…" clicked in it says that the edition has no update
service, and opens no dialog.
palette: a click on a row of the command palette runs it: "Dark gray" turns the window
dark, and "About PDF Ostrel" opens the About dialog.
find: with a word found three times, F3 steps to the next hit and Shift+F3 back, with
the pointer on the page after a click there.
find_accents: on etex_man.pdf, whose TeX font sets each accent as a glyph of its own over
its letter, the find bar finds "München" once, on page 1, the current hit's fill covers the
word where pdftotext -bbox reads it, and the word dragged over and copied reads "München",
as pdftotext reads it (composed).
clipboard: "Create PDF from clipboard" with an empty clipboard and no tool on PATH that
reads pictures from it says "The clipboard has no image or text".
layers: a push button whose action hides a layer, clicked, hides the layer's drawing;
clicked again (the action toggles) shows it again; a link with the same action does the same.
hide_show: a button whose action hides a field hides it, a save keeps it hidden (pdftoppm,
qpdf --check), and a button whose action shows it brings it back.
contacts: Home and the tab strip show no contact this edition has no address for.
names: the accessibility tree names the digital-ID dialog's text fields and the measure
page's scale form (its number and text boxes and its two buttons).
redaction: the "Redact pages…" dialog's OK and Cancel stand at its right edge.
combine: "All open documents" pressed twice lists each open document once; while a
combine of two large manuals runs, the Combine button reads "Combining…" and is disabled.
redact_drag: a drag across words with the Redact text tool marks them: saved, the mark's
quadrilaterals (qpdf --json) cover each dragged word where pdftotext -bbox finds it, and no
word of the line below.
languages: the language chooser's list, drawn in English, Japanese and Arabic, has a
glyph for every letter of every language's own name: every name is listed, once the
fonts have settled no character drawn is without a glyph (the window reports each
character it had to draw as the replacement box), and, the list scrolled with the real
pointer's wheel, the pixels of each name are more like the name drawn by the font files
directly (PIL, at the same ink height) than like it with any one letter drawn as the box.
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

from control_e2e import (Client, Failure, RealPointer, check, program_output_tail, quit_cleanly, run_checks,
                         standing_field, start, write_pdf)

SHOTS = None


def widgets(c):
    return c.request("ui.inspect")["widgets"]


def labelled(c, label, role=None):
    return [w for w in widgets(c) if w.get("label") == label and (role is None or w["role"] == role)]


def wait_widget(c, label, timeout=20, role=None, drawn=True):
    """The widget once a frame has drawn it (with its rectangle, when `drawn`)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = [w for w in labelled(c, label, role) if w.get("rect") or not drawn]
        if found:
            return found[0]
        time.sleep(0.05)
    raise Failure(f"no widget {label!r}: {sorted({w.get('label') for w in widgets(c) if w.get('label')})[:80]}")


def centre(w):
    x0, y0, x1, y1 = w["rect"]
    return (x0 + x1) / 2, (y0 + y1) / 2


def click_at(c, x, y):
    c.request("ui.click", {"x": x, "y": y})


def placed_widget(c, label, role=None, pick=None, timeout=30):
    """The widget once two looks in a row find it drawn in the same place (PICK chooses among
    those drawn, the first by default): a menu or a dialog is measured hidden in its first
    frame and placed in the next one."""
    wait_widget(c, label, timeout=timeout, role=role)

    def look():
        drawn = [x for x in labelled(c, label, role) if x.get("rect")]
        return (pick(drawn) if pick else drawn[0]) if drawn else None

    found = c.placed(look, timeout)
    check(found is not None, f"no widget {label!r} drawn")
    return found


def focused_input(c):
    """The text field that has the keyboard, or None."""
    return next((x for x in widgets(c) if x["role"] == "TextInput" and x.get("focused")), None)


def type_focused(c, text, what, timeout=30):
    """TEXT typed once a text field has the keyboard, and waited for until that field holds it:
    text typed in the frame a field opens can go elsewhere."""
    try:
        c.wait_until(lambda s: focused_input(c) is not None, timeout)
    except Failure:
        raise Failure(f"{what} did not take the keyboard") from None
    c.type(text)
    try:
        c.wait_until(lambda s: (focused_input(c) or {}).get("value") == text, timeout)
    except Failure:
        raise Failure(f"{what} does not hold {text!r}: {focused_input(c)}") from None


def click_widget(c, label, role=None):
    w = placed_widget(c, label, role=role)
    click_at(c, *centre(w))
    return w


def shot(c, name):
    if not SHOTS:
        return
    data = c.request("ui.screenshot")
    with open(os.path.join(SHOTS, name), "wb") as f:
        f.write(base64.b64decode(data["png_base64"]))


def wait_notice(c, text, timeout=20):
    state = c.wait_until(lambda s: s["notice"] == text, timeout)
    return state


def text_pdf(path, lines, gray=None):
    """A one-page PDF with one line of Helvetica per entry of `lines`, on a page filled with the level GRAY when
    given."""
    content = "BT /F1 14 Tf 72 720 Td 18 TL " + " ".join(f"({line}) '" for line in lines) + " ET"
    if gray is not None:
        content = f"{gray} g 0 0 612 792 re f 0 g " + content
    write_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        f"<< /Length {len(content)} >>\nstream\n{content}\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ])


def open_document(c, path):
    c.request("ui.open", {"path": path})
    name = os.path.basename(path)
    return c.wait_until(lambda s: s["active"] is not None and any(d["name"] == name for d in s["documents"]), 60)


class Window:
    def __init__(self, program, root, paths=(), env=None):
        self.proc, details, self.err = start(program, root, paths, env)
        self.c = Client(details["port"], details["token"], details["pid"])
        self.c.wait_until(lambda s: s["window"]["width"] > 0, 60)

    def close(self):
        self.c.request("ui.quit")
        # A document changed in the case asks first: the save-before-closing prompt is
        # answered "Don't save" with a click.
        end = time.monotonic() + 20
        while self.proc.poll() is None and time.monotonic() < end:
            try:
                if self.c.state()["close_prompt"] and labelled(self.c, "Don't save", "Button"):
                    click_widget(self.c, "Don't save", role="Button")
            except (OSError, Failure):
                break
            time.sleep(0.2)
        try:
            self.proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise Failure("the program did not end")
        check(self.proc.returncode == 0, f"the program ended with status {self.proc.returncode}: "
              f"{program_output_tail(self.proc)}")


def window_on_text(program, root, name, lines):
    """The window with a one-page document of `lines` open in it."""
    paper = os.path.join(root, name)
    text_pdf(paper, lines)
    w = Window(program, root)
    open_document(w.c, paper)
    return w, w.c


# --- the cases ------------------------------------------------------------------------------


def case_help(program, root):
    w = Window(program, root)
    c = w.c
    click_widget(c, "Menu", role="Button")
    click_widget(c, "Help", role="Button")
    wait_widget(c, "About PDF Ostrel", role="Button")
    shown = {x.get("label") for x in widgets(c)}
    for hidden in ("Zantorel source on GitHub", "Varnell website", "PDF Ostrel website"):
        check(hidden not in shown, f"the Help menu offers {hidden!r}, an address this edition does not have")
    shot(c, "help-menu.png")
    click_widget(c, "Check for updates\u2026", role="Button")
    wait_notice(c, "This edition has no update service.")
    check(c.state()["dialog"] is None, "a dialog opened")
    w.close()


def case_contacts(program, root):
    """Home and the tab strip show no contact this edition has no address for."""
    w = Window(program, root)
    c = w.c
    wait_widget(c, "Open file")
    shot(c, "home.png")
    shown = [(x.get("label"), x["role"]) for x in widgets(c)]
    for label, role in shown:
        check(not (label or "").startswith("+1 555"), f"a placeholder telephone number: {label}")
        check(label not in ("Website:", "Support hotline (Discord):"), f"a contact without an address: {label}")
        check(not (label == "Varnell" and role == "button"), "the reseller's link without the reseller's address")
    w.close()


def case_palette(program, root):
    w = Window(program, root)
    c = w.c
    for query, row, done in (("dark gray", "Dark gray", lambda s: s["theme"] == "Dark"),
                             ("about", "About PDF Ostrel", lambda s: s["dialog"] is not None)):
        c.key("KeyK", ["ctrl"])
        c.wait_until(lambda s: s["palette_open"])
        type_focused(c, query, "the palette's field")
        entry = placed_widget(c, row, role="Button")
        shot(c, f"palette-{query.replace(' ', '-')}.png")
        click_at(c, *centre(entry))
        state = c.wait_until(done)
        check(not state["palette_open"], "the palette stayed open after the click")
    w.close()


def case_find(program, root):
    w, c = window_on_text(program, root, "find.pdf", ["apple one", "pear", "apple two", "plum", "apple three"])
    c.key("KeyF", ["ctrl"])
    c.wait_until(lambda s: s["active"]["find_open"])
    type_focused(c, "apple", "the find bar's field")
    end = time.monotonic() + 30
    current = None
    while current is None:
        check(time.monotonic() < end, "the three hits were not counted")
        found = [x["label"] for x in widgets(c) if (x.get("label") or "").endswith(" of 3")]
        current = int(found[0].split()[0]) if found else None
        time.sleep(0.1)
    # A click on the page takes the keys from the find field; the page's place is read once
    # the find bar has made its room and the page stands still.
    page = c.steady_page()["active"]["pages_on_screen"][0]["rect"]
    click_at(c, (page[0] + page[2]) / 2, page[3] - 30)
    for modifiers, step in (([], 1), ([], 1), ([], 1), (["shift"], -1)):
        current = (current - 1 + step) % 3 + 1
        c.key("F3", modifiers)
        wait_widget(c, f"{current} of 3", timeout=10, drawn=False)
    shot(c, "find-f3.png")
    w.close()


ACCENT_MANUAL = "/usr/share/doc/texlive-doc/etex/base/etex_man.pdf"
ACCENT_WORD = "M\u00fcnchen"


def hit_fill(rows, width, region):
    """The box (x0, y0, x1, y1) in pixels of the pixels of REGION tinted by the current hit's orange
    fill (over paper or ink alike red stands well above blue), and their share of the box."""
    x0, y0, x1, y1 = region
    tinted = [(x, y) for y in range(max(y0, 0), y1) for x in range(max(x0, 0), min(x1, width))
              if rows[y][4 * x] - rows[y][4 * x + 2] > 60]
    if not tinted:
        return None, 0.0
    xs, ys = [t[0] for t in tinted], [t[1] for t in tinted]
    box = (min(xs), min(ys), max(xs) + 1, max(ys) + 1)
    return box, len(tinted) / ((box[2] - box[0]) * (box[3] - box[1]))


def case_find_accents(program, root):
    check(os.path.exists(ACCENT_MANUAL), f"{ACCENT_MANUAL} is not installed (scripts/install-deps)")
    import unicodedata
    # pdftotext writes the letter and a combining diaeresis; typed, the word holds the composed letter.
    found = [wd for wd in word_boxes(ACCENT_MANUAL) if unicodedata.normalize("NFC", wd[0]) == ACCENT_WORD]
    check(len(found) == 1, f"pdftotext -bbox reads {ACCENT_WORD!r} on page 1 {len(found)} times")
    _, wx0, wy0, wx1, wy1 = found[0]
    w = Window(program, root)
    c = w.c
    open_document(c, ACCENT_MANUAL)
    c.key("KeyF", ["ctrl"])
    c.wait_until(lambda s: s["active"]["find_open"])
    type_focused(c, ACCENT_WORD, "the find bar's field")
    wait_widget(c, "1 of 1", timeout=60, drawn=False)
    state = c.steady_page(lambda s: s["active"]["page"] == 1)
    rect = next(d["rect"] for d in state["active"]["pages_on_screen"] if d["page"] == 1)
    ppp = state["window"]["pixels_per_point"]
    scale = (rect[2] - rect[0]) / 612
    # The word's box in window points, from the page's top.
    word = (rect[0] + wx0 * scale, rect[1] + (792 - wy1) * scale, rect[0] + wx1 * scale, rect[1] + (792 - wy0) * scale)
    margin = 12 * scale
    _, (width, height, rows) = c.screenshot()
    region = tuple(int(round(v * ppp)) for v in (word[0] - margin, word[1] - margin, word[2] + margin,
                                                 word[3] + margin))
    fill, share = hit_fill(rows, width, region)
    shot(c, "find-accents.png")
    check(fill is not None, f"no hit is drawn about {ACCENT_WORD!r} at {word} (window points)")
    fill_points = tuple(v / ppp for v in fill)
    print(f"the hit's fill {fill_points} over the word's box {word} (window points), {share:.0%} filled")
    # The fill runs from the word's first letter to its last, over the middle of its line,
    # and no further than the spaces to the words beside it.
    slack = 2 * scale
    middle = (word[1] + word[3]) / 2
    check(fill_points[0] <= word[0] + slack and fill_points[2] >= word[2] - slack
          and fill_points[0] >= word[0] - 2 * slack and fill_points[2] <= word[2] + 2 * slack,
          f"the hit's fill {fill_points} does not run along the word {word}")
    check(fill_points[1] <= middle - 3 * scale and fill_points[3] >= middle + 3 * scale
          and fill_points[1] >= word[1] - margin / 2 and fill_points[3] <= word[3] + margin / 2,
          f"the hit's fill {fill_points} does not stand over the word's line {word}")
    check(share > 0.9, f"the hit's box {fill_points} is only {share:.0%} filled")
    # The word dragged over from inside its first letter to inside its last, then copied.
    c.drag([word[0] + 0.5 * scale, middle], [word[2] - 0.5 * scale, middle], steps=12)
    time.sleep(0.5)
    c.key("C", ["ctrl"])
    end = time.monotonic() + 20
    copied = ""
    while not copied and time.monotonic() < end:
        copied = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                                timeout=20).stdout.decode("utf-8", "replace").strip()
        time.sleep(0.2)
    check(copied == ACCENT_WORD, f"the clipboard holds {copied!r}, not {ACCENT_WORD!r}")
    print(f"copied {copied!r}")
    shot(c, "find-accents-copied.png")
    w.close()


def case_clipboard(program, root):
    # A PATH without the desktop's clipboard tools, and an empty clipboard.
    bare = os.path.join(root, "bin")
    os.makedirs(bare)
    w = Window(program, root, env={"PATH": bare})
    c = w.c
    c.request("ui.command", {"id": "create.clipboard"})
    wait_notice(c, "The clipboard has no image or text")
    check(not c.state()["documents"], "a document was made of nothing")
    w.close()


def layers_pdf(path):
    """A page with a blue square in layer A, a button whose action toggles A and a link
    whose action does the same."""
    square = "/OC /A BDC 0 0 1 rg 300 300 200 200 re f EMC"
    write_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R] /D << /ON [6 0 R] >> >> "
        "/AcroForm << /Fields [5 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R 7 0 R] "
        "/Resources << /Properties << /A 6 0 R >> >> >>",
        f"<< /Length {len(square)} >>\nstream\n{square}\nendstream",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (switch) /Rect [72 650 222 700] /P 3 0 R "
        "/MK << /BG [0.8 0.8 0.8] /CA (Switch) >> /A << /S /SetOCGState /State [/Toggle 6 0 R] >> >>",
        "<< /Type /OCG /Name (A) >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 550 222 600] /Border [0 0 1] /P 3 0 R "
        "/A << /S /SetOCGState /State [/Toggle 6 0 R] >> >>",
    ])


def hide_show_pdf(path):
    """A page with a red text field "secret" and two buttons whose actions hide and show it."""
    red = "1 0 0 rg 0 0 200 40 re f"
    write_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R 7 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 6 0 R 7 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (secret) /Rect [300 300 500 340] /F 4 /P 3 0 R "
        "/AP << /N 5 0 R >> >>",
        f"<< /Type /XObject /Subtype /Form /BBox [0 0 200 40] /Length {len(red)} >>\nstream\n{red}\nendstream",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (hide) /Rect [72 650 222 700] /F 4 /P 3 0 R "
        "/MK << /BG [0.8 0.8 0.8] /CA (Hide) >> /A << /S /Hide /T (secret) >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (show) /Rect [72 550 222 600] /F 4 /P 3 0 R "
        "/MK << /BG [0.8 0.8 0.8] /CA (Show) >> /A << /S /Hide /T (secret) /H false >> >>",
    ])


def page_pixel(c, state, px, py):
    """The window's pixel at PDF point (px, py) of the first page."""
    page = state["active"]["pages_on_screen"][0]
    x0, y0, x1, y1 = page["rect"]
    x = x0 + (x1 - x0) * px / 612
    y = y0 + (y1 - y0) * (792 - py) / 792
    shot_data = c.request("ui.screenshot", {"region": [int(x), int(y), int(x) + 1, int(y) + 1]})
    png = base64.b64decode(shot_data["png_base64"])
    from control_e2e import decode_png
    _, _, rows = decode_png(png)
    return tuple(rows[0][0:3])


def button_point(state, rect):
    page = state["active"]["pages_on_screen"][0]
    x0, y0, x1, y1 = page["rect"]
    return x0 + (x1 - x0) * (rect[0] + rect[2]) / 2 / 612, y0 + (y1 - y0) * (792 - (rect[1] + rect[3]) / 2) / 792


def case_layers(program, root):
    paper = os.path.join(root, "layers.pdf")
    layers_pdf(paper)
    w = Window(program, root)
    c = w.c
    open_document(c, paper)
    state = c.wait_until(lambda s: s["active"].get("pages_on_screen"), 30)

    def square_shown():
        r, g, b = page_pixel(c, c.state(), 400, 400)
        return b > 200 and r < 60

    end = time.monotonic() + 30
    while not square_shown():
        check(time.monotonic() < end, "the layer's square was never drawn")
        time.sleep(0.2)
    shot(c, "layers-on.png")
    # The button, then the link: each click switches the layer over.
    for what, area in (("button", (72, 650, 222, 700)), ("link", (72, 550, 222, 600))):
        for shown in (False, True):
            click_at(c, *button_point(c.state(), area))
            end = time.monotonic() + 20
            while square_shown() != shown:
                check(time.monotonic() < end, f"the square is {'hidden' if not shown else 'shown'} after the {what}'s"
                      f" click ({c.state()['notice']})")
                time.sleep(0.2)
            check(not (c.state()["notice"] or "").endswith("not available yet"), c.state()["notice"])
            check("unsupported" not in (c.state()["notice"] or ""), c.state()["notice"])
            shot(c, f"layers-{what}-{'on' if shown else 'off'}-after.png")
    w.close()


def rendered_pixel(path, px, py):
    """The colour pdftoppm draws at PDF point (px, py) of the file's first page, at 72 dpi."""
    out = path + ".ppm"
    subprocess.run(["pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", path, path], check=True)
    with open(out, "rb") as f:
        data = f.read()
    parts = data.split(b"\n", 3)
    width = int(parts[1].split()[0])
    at = (int(792 - py) * width + int(px)) * 3
    return tuple(parts[3][at:at + 3])


def case_hide_show(program, root):
    """The Hide button hides the red field as one undoable step, which a save keeps (pdftoppm
    draws no red, qpdf --check passes); the Show button shows it again."""
    paper = os.path.join(root, "hide.pdf")
    hide_show_pdf(paper)
    w = Window(program, root)
    c = w.c
    open_document(c, paper)
    c.wait_until(lambda s: s["active"].get("pages_on_screen"), 30)

    def field_shown():
        r, g, b = page_pixel(c, c.state(), 400, 320)
        return r > 200 and g < 60 and b < 60

    end = time.monotonic() + 30
    while not field_shown():
        check(time.monotonic() < end, "the red field was never drawn")
        time.sleep(0.2)
    for button, shown in (((72, 650, 222, 700), False), ((72, 550, 222, 600), True)):
        click_at(c, *button_point(c.state(), button))
        end = time.monotonic() + 20
        while field_shown() != shown:
            check(time.monotonic() < end, f"the field is {'hidden' if not shown else 'shown'} after the click"
                  f" ({c.state()['notice']})")
            time.sleep(0.2)
        check(not (c.state()["notice"] or "").endswith("not available yet"), c.state()["notice"])
        shot(c, f"field-{'shown' if shown else 'hidden'}.png")
        c.key("KeyS", ["ctrl"])
        c.wait_until(lambda s: not s["documents"][0]["dirty"], 60)
        check(subprocess.run(["qpdf", "--check", paper], capture_output=True).returncode == 0, "qpdf --check failed")
        r, g, b = rendered_pixel(paper, 400, 320)
        check((r > 200 and g < 60) == shown, f"pdftoppm draws ({r}, {g}, {b}) where the field is")
    w.close()


def case_names(program, root):
    w, c = window_on_text(program, root, "names.pdf", ["A drawing"])
    c.request("ui.command", {"id": "measure.scale"})
    for name in ("Page distance", "Real distance", "Unit", "Viewport", "Calibrate from two points", "Apply scale"):
        wait_widget(c, name, drawn=False)
    roles = {(x.get("label"), x["role"]) for x in widgets(c)}
    for name, role in (("Unit", "TextInput"), ("Viewport", "TextInput"), ("Page distance", "Slider"),
                       ("Real distance", "Slider"), ("Calibrate from two points", "Button"), ("Apply scale", "Button")):
        check((name, role) in roles, f"the scale form's {name} is no {role} of the tree")
    shot(c, "scale-form.png")
    # An invisible certification asks for no area: the dialog opens on the digital-ID
    # form, as no ID is known yet.
    c.request("ui.command", {"id": "sign.certify_invisible"})
    c.wait_until(lambda s: s["dialog"] == "Sign", 30)
    wait_widget(c, "Configure a Digital ID for Signing", drawn=False)

    def fields():
        return {x.get("label") for x in widgets(c) if x["role"] == "TextInput" and not standing_field(x)}

    def named(wanted, what):
        end = time.monotonic() + 10
        while not wanted <= fields():
            check(time.monotonic() < end, f"the {what}'s fields are not all named: {fields()}")
            time.sleep(0.1)

    named({"Name", "Organizational Unit", "Organization Name", "Email Address", "Country/Region", "Password",
           "Confirm Password"}, "new ID form")
    shot(c, "sign-dialog.png")
    click_widget(c, "Use a Digital ID from a file")
    named({"File (.p12, .pfx)", "Password"}, "ID file form")
    w.close()


def case_redaction(program, root):
    w, c = window_on_text(program, root, "redact.pdf", ["Secret words"])
    c.request("ui.command", {"id": "redact.pages"})
    # The dialog is placed in the frame after its first: its buttons are read once they stand still.
    rightmost = lambda drawn: max(drawn, key=lambda x: x["rect"][0])  # noqa: E731
    cancel = placed_widget(c, "Cancel", role="Button", pick=rightmost)
    ok = placed_widget(c, "OK", role="Button", pick=rightmost)
    cancel = placed_widget(c, "Cancel", role="Button", pick=rightmost)
    first = placed_widget(c, "redact-from", pick=rightmost)
    check(abs(ok["rect"][1] - cancel["rect"][1]) < 2, f"no OK beside Cancel: {labelled(c, 'OK')} {cancel}")
    shot(c, "redact-pages.png")
    # The dialog's widest row is its text; the buttons end where it ends, not at its start.
    rows = [x["rect"] for x in widgets(c) if x.get("rect") and first["rect"][1] - 80 < x["rect"][1] < cancel["rect"][1]
            and x["rect"][0] >= first["rect"][0] - 200]
    right = max(r[2] for r in rows)
    check(ok["rect"][2] < cancel["rect"][0], "OK comes before Cancel")
    check(cancel["rect"][2] >= right - 2, f"the buttons end at {cancel['rect'][2]}, before the dialog's rows at {right}")
    w.close()


def word_boxes(path):
    """The words pdftotext -bbox reads on the first page: (word, x0, y0, x1, y1) in PDF points, y upwards."""
    import html
    import re
    out = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", path, "-"], capture_output=True, text=True).stdout
    height = float(re.search(r'<page width="[\d.]+" height="([\d.]+)"', out).group(1))
    words = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', out):
        x0, y0, x1, y1 = (float(v) for v in m.groups()[:4])
        words.append((html.unescape(m.group(5)), x0, height - y1, x1, height - y0))
    return words


def mark_quads(path):
    """The boxes (x0, y0, x1, y1) of the QuadPoints of every redaction mark of the file (qpdf --json)."""
    import json
    objects = json.loads(subprocess.run(["qpdf", "--json", path], capture_output=True, text=True).stdout)["qpdf"][1]
    boxes = []
    for o in objects.values():
        value = o.get("value") if isinstance(o, dict) else None
        if not isinstance(value, dict) or value.get("/Subtype") != "/Redact":
            continue
        quads = value.get("/QuadPoints") or []
        for k in range(0, len(quads) - 7, 8):
            xs, ys = quads[k:k + 8:2], quads[k + 1:k + 8:2]
            boxes.append((min(xs), min(ys), max(xs), max(ys)))
    return boxes


def case_redact_drag(program, root):
    """A drag across words with the redaction tool marks them, as a selection drag does: saved, the mark's
    quadrilaterals (qpdf --json) cover each dragged word where pdftotext -bbox finds it, and no word of the
    line below."""
    w, c = window_on_text(program, root, "words.pdf", ["Secret words here", "and more words"])
    paper = os.path.join(root, "words.pdf")
    c.request("ui.command", {"id": "redact.mark"})
    # The tool's panel opens beside the page: its place once it stands still.
    page = c.steady_page(lambda s: s["quick_tool"] == "redact")["active"]["pages_on_screen"][0]["rect"]
    x0, y0, x1, y1 = page
    # Along the first line, from inside its first letter to past its last word.
    y = y0 + (y1 - y0) * (792 - 706) / 792
    c.drag([x0 + (x1 - x0) * 74 / 612, y], [x0 + (x1 - x0) * 190 / 612, y])
    wait_widget(c, "1 mark", drawn=False)
    shot(c, "redact-drag.png")
    words = word_boxes(paper)
    c.key("S", ["ctrl"])
    c.wait_until(lambda s: (s["notice"] or "").startswith("Saved") and not s["documents"][0]["dirty"], 60)
    check(subprocess.run(["qpdf", "--check", paper], capture_output=True).returncode == 0, "qpdf --check of the marked file")
    quads = mark_quads(paper)
    check(quads, "the saved file holds no redaction mark with QuadPoints")

    def covered(word):
        _, wx0, wy0, wx1, wy1 = word
        cx, cy = (wx0 + wx1) / 2, (wy0 + wy1) / 2
        return any(qx0 - 1 <= wx0 and wx1 <= qx1 + 1 and qy0 <= cy <= qy1 for qx0, qy0, qx1, qy1 in quads) and \
            any(qx0 <= cx <= qx1 and qy0 <= cy <= qy1 for qx0, qy0, qx1, qy1 in quads)
    dragged = [wd for wd in words if wd[0] in ("Secret", "words", "here") and wd[2] > 697]
    check(len(dragged) == 3, f"pdftotext -bbox reads the first line as {words}")
    for word in dragged:
        check(covered(word), f"the mark {quads} does not cover {word[0]!r} at {word[1:]}")
    for word in words:
        if word[2] < 697:
            check(not any(qx0 <= (word[1] + word[3]) / 2 <= qx1 and qy0 <= (word[2] + word[4]) / 2 <= qy1
                          for qx0, qy0, qx1, qy1 in quads), f"the mark {quads} covers {word[0]!r} of the line below")
    w.close()


def case_combine(program, root):
    """"All open documents" pressed twice before the first add is checked lists each once;
    while a run combines two large manuals the Combine button reads "Combining…"."""
    manual = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
    copies = [os.path.join(root, name) for name in ("first.pdf", "second.pdf")]
    for path in copies:
        shutil.copyfile(manual, path)
    w = Window(program, root)
    c = w.c
    for path in copies:
        open_document(c, path)
    c.request("ui.command", {"id": "page.combine"})
    for _ in range(2):
        click_widget(c, "Add open documents", role="Button")
        click_widget(c, "All open documents", role="Button")
    c.wait_until(lambda s: len(s["combine"]["files"]) == 2 and not s["progress"], 120)
    time.sleep(2)
    check(c.state()["combine"]["files"] == ["first.pdf", "second.pdf"], f"rows {c.state()['combine']['files']}")
    wait_widget(c, "Combine", role="Button", timeout=60)
    c.wait_until(lambda s: any(x["enabled"] for x in labelled(c, "Combine", "Button")), 60)
    click_widget(c, "Combine", role="Button")
    running = wait_widget(c, "Combining\u2026", role="Button", timeout=30)
    check(not running["enabled"], "the Combine button stays live during the run")
    shot(c, "combining.png")
    # Quitting now ends the run with the window.
    w.close()


# The faces the interface draws with besides those it reports taking from the system: the
# compiled-in Inter, the built-in set's script faces (cmake/ZtEmbedFonts.cmake) and the
# Japanese, Simplified and Traditional Chinese faces of Noto Sans CJK.
INTERFACE_FACES = [("/usr/share/fonts/opentype/inter/Inter-Regular.otf", 0),
                   ("/usr/share/fonts/truetype/bizud-gothic/BIZUDPGothic-Regular.ttf", 0),
                   ("/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", 0),
                   ("/usr/share/fonts/truetype/noto/NotoSansTelugu-Regular.ttf", 0)] + \
                  [("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", face) for face in (0, 2, 3)]
DEJAVU = ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0)


def logged_faces(folder):
    """The system faces the program's log says it took for characters its own faces lack."""
    import re
    faces = []
    logs = os.path.join(folder, "state", "zantorel", "logs")
    for name in sorted(os.listdir(logs)) if os.path.isdir(logs) else []:
        for m in re.finditer(r"interface font fallback: (\S+) \(face (\d+)\)", open(os.path.join(logs, name)).read()):
            if (m.group(1), int(m.group(2))) not in faces:
                faces.append((m.group(1), int(m.group(2))))
    return faces


def ink(image, threshold=140):
    """The dark pixels of a grey PIL image as a set of (x, y), and their box."""
    width, height = image.size
    data = image.load()
    dots = {(x, y) for y in range(height) for x in range(width) if data[x, y] < threshold}
    if not dots:
        return dots, None
    xs, ys = [d[0] for d in dots], [d[1] for d in dots]
    return dots, (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


def drawn_by_font(text, faces, size, cells=None):
    """TEXT drawn by the font files directly, each character with the first face that has it, at the toolkit's size
    (its pixel height is the face's ascender less its descender), black on white: a grey PIL image, or None when no
    face has one of its letters. CELLS, a list, gets each character's span (x0, x1) along the image."""
    from fontTools.ttLib import TTFont
    from PIL import Image, ImageDraw, ImageFont
    chosen = []
    for ch in text:
        for path, index in faces:
            cmap = drawn_by_font.cmaps.get((path, index))
            if cmap is None:
                font = TTFont(path, fontNumber=index, lazy=True)
                hhea = font["hhea"]
                cmap = drawn_by_font.cmaps[(path, index)] = (set(font.getBestCmap()),
                                                              font["head"].unitsPerEm / (hhea.ascent - hhea.descent))
            if ord(ch) in cmap[0]:
                chosen.append(((path, index), cmap[1]))
                break
        else:
            return None
    image = Image.new("L", (int(size * 3 * len(text)) + 20, int(size * 3)), 255)
    draw = ImageDraw.Draw(image)
    x = 4.0
    # Runs of one face, so that each is laid out as the toolkit lays out a line.
    k = 0
    while k < len(text):
        face, em = chosen[k]
        end = k
        while end < len(text) and chosen[end][0] == face:
            end += 1
        font = ImageFont.truetype(face[0], max(1, round(size * em)), index=face[1], layout_engine=ImageFont.Layout.BASIC)
        draw.text((x, size), text[k:end], font=font, fill=0)
        for j in range(k, end):
            if cells is not None:
                cells.append((x + draw.textlength(text[k:j], font=font), x + draw.textlength(text[k:j + 1], font=font)))
        x += draw.textlength(text[k:end], font=font)
        k = end
    return image


drawn_by_font.cmaps = {}


def size_for_height(text, faces, want):
    """The size, in tenths of a point from 6 to 40, at which the font files draw TEXT with ink WANT pixels tall;
    None when no face has one of its letters."""
    best = None
    for tenth in range(60, 400, 5):
        image = drawn_by_font(text, faces, tenth / 10)
        if image is None:
            return None
        _, got = ink(image)
        if got and (best is None or abs(got[3] - got[1] - want) < best[0]):
            best = (abs(got[3] - got[1] - want), tenth / 10)
        if got and got[3] - got[1] > want + 2:
            break
    return best[1] if best else None


def correlation(a, b, size):
    """How alike two grey PIL images are, both scaled to SIZE and compared as shades (normalised cross-correlation:
    1 for the same picture, 0 for none alike), which two rasterisers of one font keep near each other."""
    from PIL import Image, ImageOps
    shades = []
    for image in (a, b):
        values = list(ImageOps.invert(image.convert("L")).resize(size, Image.BILINEAR).getdata())
        mean = sum(values) / len(values)
        centred = [v - mean for v in values]
        norm = sum(v * v for v in centred) ** 0.5
        if not norm:
            return 0.0
        shades.append([v / norm for v in centred])
    return sum(p * q for p, q in zip(*shades))


def replacement_box(size):
    """The box a toolkit draws for a character its fonts lack, filling a cell of SIZE (a grey PIL image)."""
    from PIL import Image, ImageDraw
    image = Image.new("L", size, 255)
    ImageDraw.Draw(image).rectangle([1, 0, size[0] - 2, size[1] - 1], outline=0)
    return image


def same_letters(drawn, name, faces):
    """Whether DRAWN (a grey PIL image) shows every letter of NAME: NAME is drawn by the font files at the same ink
    height and laid over it, and each letter's cell of DRAWN is more like that of the font files than like the
    replacement box. Each face is tried first in turn (a script's letters may come from one face or another), and
    the order whose worst letter is best is taken."""
    _, box = ink(drawn)
    if not box:
        return False, "no ink"
    best = None
    for first in faces:
        order = [first] + [f for f in faces if f != first]
        size = size_for_height(name, order, box[3] - box[1])
        if size is None:
            continue
        cells = []
        font = drawn_by_font(name, order, size, cells)
        _, fbox = ink(font)
        scale = (box[2] - box[0]) / max(fbox[2] - fbox[0], 1)
        worst = None
        for letter, (x0, x1) in zip(name, cells):
            if letter in " ()" or x1 - x0 < 2:
                continue
            fx0, fx1 = max(x0, fbox[0]), min(x1, fbox[2])
            dx0, dx1 = box[0] + (fx0 - fbox[0]) * scale, box[0] + (fx1 - fbox[0]) * scale
            if fx1 - fx0 < 1 or dx1 - dx0 < 1:
                continue
            cell = (max(4, round(2 * (fx1 - fx0))), 2 * (box[3] - box[1]))
            wanted = font.crop((round(fx0), fbox[1], round(fx1), fbox[3]))
            # The two rasterisers may place a letter a pixel or two apart: the best of a few places is taken.
            alike, boxed = -1.0, 1.0
            for shift in (-2, -1, 0, 1, 2):
                shown = drawn.crop((round(dx0) + shift, box[1], round(dx1) + shift, box[3]))
                here = correlation(shown, wanted, cell)
                if here > alike:
                    alike, boxed = here, correlation(shown, replacement_box(cell), cell)
            margin = alike - boxed
            if worst is None or margin < worst[0]:
                worst = (margin, letter, alike, boxed)
        if worst and (best is None or worst[0] > best[0]):
            best = worst
    if best is None:
        return False, "no font file has every letter"
    margin, letter, alike, boxed = best
    return margin > 0.05 and alike >= 0.3, f"its least alike letter {letter!r}: {alike:.2f} alike, {boxed:.2f} to the box"


def chooser_letters(c, folder, language, pid, combo):
    """Every language's own name in the opened chooser, as the window drew it, has the letters the font files
    draw for it: the list is scrolled with the real pointer's wheel until each name has been on screen."""
    from PIL import Image
    import io
    faces = INTERFACE_FACES + [f for f in logged_faces(folder) if f not in INTERFACE_FACES]
    seen, faults, automatic = {}, [], None
    window = subprocess.run(["xdotool", "search", "--pid", str(pid)], capture_output=True, text=True).stdout.split()[-1]
    geometry = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True, text=True).stdout
    wx, wy = (int(v) for v in geometry.split("Position: ")[1].split()[0].split(","))
    for _ in range(40):
        shown = base64.b64decode(c.request("ui.screenshot")["png_base64"])
        picture = Image.open(io.BytesIO(shown)).convert("L")
        rows = sorted((x for x in widgets(c) if x["role"] == "Button" and x.get("rect") and x.get("label") and
                       x["rect"][1] >= combo["rect"][3] and x["rect"][0] >= combo["rect"][0] - 2 and
                       x["rect"][2] <= combo["rect"][2] + 2), key=lambda x: x["rect"][1])
        height = rows[0]["rect"][3] - rows[0]["rect"][1] if rows else 0
        # The list begins with "Auto" in the window's language, which is no language's own name.
        automatic = automatic or (rows[0]["label"] if rows else None)
        visible = [x for x in rows if x["rect"][3] <= combo["rect"][3] + 8.6 * height]
        for row in visible:
            name = row["label"]
            if name in seen or name == automatic:
                continue
            x0, y0, x1, y1 = (int(round(v)) for v in row["rect"])
            drawn = picture.crop((x0, y0, x1, y1))
            good, why = same_letters(drawn, name, faces)
            seen[name] = why
            if not good:
                faults.append(f"{name!r}: {why}")
                if SHOTS:
                    drawn.save(os.path.join(SHOTS, f"{language}-name-{len(seen)}-drawn.png"))
        if len(seen) >= 22:
            break
        last = visible[-1]["rect"] if visible else combo["rect"]
        RealPointer.xdotool("mousemove", "--sync", int(wx + (last[0] + last[2]) / 2), int(wy + (last[1] + last[3]) / 2))
        RealPointer.xdotool("click", 5)
        c.drawn()
        time.sleep(0.2)
    check(len(seen) >= 22, f"{language}: the chooser showed {len(seen)} of the 22 names: {sorted(seen)}")
    check(not faults, f"{language}: names drawn otherwise than their font files draw them: {faults}")
    print(f"{language}: the 22 names are drawn as their font files draw them")


def case_languages(program, root):
    """The language chooser in English, Japanese and Arabic: every letter of every language's
    own name has a glyph, and is drawn as the font files draw it."""
    for language in ("en", "ja", "ar"):
        folder = os.path.join(root, language)
        os.makedirs(folder)
        proc, details, _ = start(program, folder, ["--language", language])
        c = Client(details["port"], details["token"], details["pid"])
        c.wait_until(lambda s: s["window"]["width"] > 0 and s["language"] == language, 60)
        c.request("ui.command", {"id": "app.preferences"})
        # The dialog is placed in the frame after its first: the chooser is clicked where it stands.
        combo = click_widget(c, "interface-language")
        wait_widget(c, "Deutsch", role="Button", drawn=False)
        # The names noted in the list's first frames are baked from the faces that have
        # them; once baked, no character is reported without a glyph for three frames.
        end = time.monotonic() + 60
        settled = 0
        while settled < 3:
            check(time.monotonic() < end, f"{language}: characters without a glyph: {c.state()['glyphs_missing']}")
            settled = settled + 1 if not c.state()["glyphs_missing"] else 0
            time.sleep(0.3)
        names = [x.get("label") for x in widgets(c) if x.get("label")]
        for name in ("English", "\u65e5\u672c\u8a9e", "\u7b80\u4f53\u4e2d\u6587", "\u7e41\u9ad4\u4e2d\u6587", "\u0420\u0443\u0441\u0441\u043a\u0438\u0439", "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"):
            check(name in names, f"{language}: {name} is not listed")
        shot(c, f"languages-{language}.png")
        chooser_letters(c, folder, language, proc.pid, combo)
        quit_cleanly(c, proc, timeout=60)


CASES = {
    "help": case_help,
    "contacts": case_contacts,
    "palette": case_palette,
    "find": case_find,
    "find_accents": case_find_accents,
    "clipboard": case_clipboard,
    "layers": case_layers,
    "hide_show": case_hide_show,
    "names": case_names,
    "redaction": case_redaction,
    "redact_drag": case_redact_drag,
    "combine": case_combine,
    "languages": case_languages,
}


def main():
    global SHOTS
    case, program = sys.argv[1], sys.argv[2]
    SHOTS = sys.argv[3] if len(sys.argv) > 3 else None
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
    root = tempfile.mkdtemp(prefix=f"zt_window_{case}_")
    try:
        CASES[case](program, root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(f"{case}: passed")


if __name__ == "__main__":
    run_checks(main)
