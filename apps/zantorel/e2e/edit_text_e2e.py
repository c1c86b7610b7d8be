#!/usr/bin/python3
"""End-to-end check of editing existing page text in place, under a private Xvfb.

    edit_text_e2e.py PROGRAM [SHOT.png]

A page made with reportlab holds a heading line in DejaVu Sans 20 (embedded) and a paragraph below it.
With the text-and-image editing tool a click into the heading opens its editing frame: the
screenshot shows the accent outline with its eight handles around the text. " again" is
typed and Ctrl+Return finishes: one "Edit text" goes in. Saved, pdftotext reads the new
heading, qpdf --check passes, and pdftoppm draws the page as before outside the heading's
line. With a second argument the window with the open frame is kept there as a PNG.

The edited heading is clicked again: the second session in the same run draws it in the
page's face as the first did (as much ink against pdftoppm's). Then the format bar's
"Installed fonts…" drop-down is
pressed by widget id (as an assistive tool would, with the pointer resting on the page):
it opens while the paragraph's field stays, and the font chosen there is loaded into the
page; the "Keep source fonts" drop-down then offers it, and choosing it makes one "Edit
text": saved, pdffonts lists the font, mutool's structured text draws the heading in it,
pdftotext still reads the heading and qpdf --check
passes. With a third argument the window with the open drop-down is kept as a PNG.

Below them sits a black JPEG picture, 100 points square at (72, 200). A click selects it;
its bottom-right corner dragged right by half its width and down by a tenth scales it 1.5
times about its top-left corner (pdftoppm draws black where it grew); the context menu's
"Rotate Clockwise" turns it, "Flip Horizontal" mirrors it, "Replace Image…" puts a red
30 x 20 JPEG in its place, its "Save Image As…" writes "Image page 1 #1.jpg" into the
folder the scripted dialog answers (ImageMagick finds the pixels pdfimages -png takes out
of the saved file), and Delete removes it: pdfimages -list finds no image.

Then the paragraph below the heading is opened, its last word selected and made bold
with the format bar: the styled rewrite draws it with a font of its own (pdffonts), the
text reads as before (pdftotext) and qpdf --check passes; two more sentences typed at its
end grow it by rows below its last line. Last, a line of invisible text
(render mode 3, as recognised text over a scan) edited: pdftotext reads the new text and
pdftoppm draws it where the line was; the format bar's "Load font…" embeds DejaVu Serif
in the page (pdffonts).

In a start of its own, a word of the first line of xyguide's abstract retyped keeps the
paragraph's TeX logos as they were: pdftotext -bbox finds the lowered Y of
XY-pic and the lowered E of TeX reaching as far below their line as before, and reads
the new word. Then a letter of that line's last word changed ("diagrums"), which makes
the line a little wider than TeX set it, writes over none of the page: the abstract, read
whole with its logos, keeps its rows and ends where it did;
no word pdftotext reads anew overlaps another, pdftoppm draws the page as before away
from the words that changed, and pdftotext reads the abstract in one paragraph.

In another, the first item of btxdoc's list on page 2 with two Greek words typed into its
first line: the item keeps its rows and its hanging indent, with the same checks.

In another, "(Dvořák, Čapek)" typed after "designers" on btxdoc's page 1, letters its CMR10
subset lacks with the accents to set over them: saved, they are drawn in one embedded
subset of a serif face of the system (pdffonts), with the same checks.

In another, invisible text over a picture of its red words that a Form XObject draws
(as ReportLab writes it) retyped as one short word: the old words are covered, at most
5 % of their red pixels beside the new word are left (pdftoppm).

In another, btxdoc's first paragraph, under the section heading "1 Overview" and holding an
address in the typewriter face: the field opens on the paragraph's box, the format bar
names CMR10 at 10 pt with "Keep source fonts", a word retyped after a click just right of
its last letter replaces it whole and keeps the field inside the box, and the saved page keeps the address and the link in CMTT10
(mutool) with no font added (pdffonts). A fourth argument keeps the window after the
typing as a PNG.

In another, btxdoc's TeX fonts, which draw "ff" and "ffi" with one glyph each: the
paragraph holding "differences" opens with the word spelt out in its field, a word typed
after it goes in as one "Edit text" in the page's own fonts (pdffonts), and pdftotext
reads "differences" and the new word; a fifth argument keeps the window with the typed
word as a PNG. A line added to the page in a code its font has no glyph name for is
refused when its edit is committed: the notice gives the rewrite's reason and the
document stays unchanged; so is btxdoc's paragraph grown over the paragraph below it.

In another, btxdoc's first paragraph left with Escape and opened again draws as it did the
first time, its format bar's size drop-down opens at the first click of the X pointer
(xdotool), and 8 pt picked there spaces the saved rows
0.8 times as far apart (pdftotext -bbox-layout). A sixth
argument keeps the window with the open drop-down as a PNG.
"""
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import time

from reportlab.lib.pagesizes import letter
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

from content_e2e import window_origin
from control_e2e import (Client, Failure, RealPointer, check, poll, quit_cleanly, run_checks, scratch_folder, standing_field,
                         start, window_with)

HEADING = "Quarterly report"
HIDDEN = "Recognised words"
TAIL = (" The same team will check the next quarter's figures in the same way, and the results"
        " will be printed in the report that follows this one at the end of the year.")
# An openly licensed family of the fonts install-deps brings, unlike the page's fonts. The
# check installs it in the user's own font folder, which the font search reads before the
# system's: the search stops after 64 MiB of files, which a machine with many fonts spends
# before it reaches every system folder. The list is in name order, so the families
# before it may push it below the list's visible part.
INSTALLED_FAMILY = "Dancing Script"
INSTALLED_FILE = "/usr/share/fonts/opentype/dancingscript/DancingScript-Regular.otf"
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
# Longer than the toolkit's double-click interval (0.3 s).
DOUBLE_CLICK_S = 0.6
BODY = ["The figures below were gathered over the last three months",
        "and checked by the finance team before they were printed."]


def make_pdf(path, root):
    picture = os.path.join(root, "black.jpg")
    subprocess.run(["convert", "-size", "40x40", "xc:black", picture], check=True)
    pdfmetrics.registerFont(TTFont("DejaVuSans", DEJAVU))
    c = canvas.Canvas(path, pagesize=letter)
    c.drawImage(picture, 72, 200, width=100, height=100)
    c.setFont("DejaVuSans", 20)
    c.drawString(72, 700, HEADING)
    c.setFont("Helvetica", 11)
    for i, line in enumerate(BODY):
        c.drawString(72, 640 - 14 * i, line)
    invisible_line(c, 72, 450, 14, HIDDEN)
    c.showPage()
    c.save()


def invisible_line(c, x, y, size, text):
    """A line of invisible text in Helvetica on the ReportLab canvas, as text recognition
    lays over a scan."""
    hidden = c.beginText(x, y)
    hidden.setFont("Helvetica", size)
    hidden.setTextRenderMode(3)
    hidden.textLine(text)
    c.drawText(hidden)


def render_gray(path, root, name):
    subprocess.run(["pdftoppm", "-r", "72", "-gray", "-singlefile", path, os.path.join(root, name)], check=True)
    with open(os.path.join(root, name + ".pgm"), "rb") as f:
        header = [f.readline() for _ in range(3)]
        width, height = (int(v) for v in header[1].split())
        return width, height, f.read()


def check_saved(path, before, root):
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --check: {r.stdout}{r.stderr}")
    text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True).stdout
    check(HEADING + " again" in text, f"pdftotext: {text!r}")
    for line in BODY:
        check(line in text, f"the paragraph below changed: {text!r}")
    width, height, old = before
    w2, h2, new = render_gray(path, root, "after")
    check((w2, h2) == (width, height), "the page size changed")
    # The heading's line (its baseline at 700, 20 points high) may change; nothing else.
    changed = [(i % width, i // width) for i in range(len(old)) if abs(old[i] - new[i]) > 40]
    outside = [(x, y) for x, y in changed if not (792 - 700 - 22 <= y <= 792 - 700 + 8)]
    check(changed, "the page looks as before")
    check(not outside, f"{len(outside)} pixels changed outside the heading, first {outside[:5]}")


def gray_at(rendered, x, y):
    width, _, pixels = rendered
    return pixels[(792 - y) * width + x]


def save_and_wait(c):
    check(c.request("ui.command", {"id": "file.save"}) == {"ran": "file.save"}, "file.save")
    c.wait_until(lambda st: not st["documents"][0]["dirty"], timeout=30)


def wait_for_edit(c, what):
    state = c.wait_until(lambda st: st["documents"][0]["dirty"], timeout=30)
    check("failed" not in (state.get("notice") or ""), f"{what} failed: {state.get('notice')}")


def commit_save_and_check(c, path, what, fields_before=None):
    """Commits the paragraph being typed, saves, and has qpdf --check the saved file.
    FIELDS_BEFORE, the number of text fields before the paragraph's opened, makes the save
    wait until its field has closed as well."""
    c.key("Enter", ["ctrl"])
    wait_for_edit(c, what)
    if fields_before is not None:
        field_closed(c, fields_before, what)
    save_and_wait(c)
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --check after {what}: {r.stdout}{r.stderr}")


def widgets(c, **wanted):
    """The widgets with the WANTED values, the window's standing text fields left out."""
    found = c.request("ui.inspect", {"limit": 3000})["widgets"]
    return [w for w in found if all(w.get(k) == v for k, v in wanted.items()) and not standing_field(w)]


def field_values(c):
    return [w.get("value") or "" for w in widgets(c, role="TextInput")]


def open_field(c, inside, holding=None):
    """Clicks page text at INSIDE with the editing tool once the pointer rests there, and
    waits until a text field more than before shows (one whose text holds HOLDING, when
    given). Returns the number of text fields before the click."""
    before = len(field_values(c))
    c.request("ui.move", inside)
    c.drawn()
    c.click(**inside)
    c.wait_until(lambda st: len(field_values(c)) > before
                 and (holding is None or any(holding in v for v in field_values(c))), timeout=30)
    return before


def wait_value(c, test, what, timeout=30):
    """Waits until a text field's text passes TEST (typed text is in once a frame took it)."""
    return poll(lambda: field_values(c), lambda values: any(test(v) for v in values), what, timeout)


def single_click(c, inside):
    """A click at INSIDE that the toolkit takes as a click of its own, not the second of a
    double click with the click before (one that opened the field, say): it comes after
    the toolkit's double-click interval."""
    time.sleep(DOUBLE_CLICK_S)
    c.click(**inside)


def field_closed(c, before, what):
    """Waits until the text fields are as many as before the paragraph's opened."""
    poll(lambda: len(field_values(c)), lambda n: n <= before, f"the field closing after {what}", timeout=30)


def scrolled_to(c, pid, entries_shown, timeout=120):
    """Turns the X pointer's wheel over an open list until its entry `entries_shown(widgets)`
    stands wholly inside the list's box; returns the widgets then. A loaded machine draws a
    long list slowly, so after the first notch, which shows how far one scrolls, as many
    notches go at once as fit in the way left to the list's edge (one at the least)."""
    ox, oy = window_origin(pid)
    ppp = c.screenshot()[0]["pixels_per_point"]
    pointer = RealPointer(c.drawn)
    end = time.monotonic() + timeout
    last, notches, step = None, 0, None
    while time.monotonic() < end:
        found = c.request("ui.inspect", {"limit": 3000})["widgets"]
        x0, y0, x1, y1 = entries_shown(found)[0]["rect"]
        lists = [w["rect"] for w in found if w.get("role") == "GenericContainer" and w.get("depth") == 1
                 and w.get("rect") and w["rect"][0] <= x0 and x1 <= w["rect"][2]]
        check(lists, "no list box holds the entry")
        lx0, ly0, lx1, ly1 = min(lists, key=lambda r: (r[2] - r[0]) * (r[3] - r[1]))
        if ly0 <= y0 and y1 <= ly1:
            return found
        if last is not None and notches and abs(last - y0) > 0:
            step = abs(last - y0) / notches
        way = y1 - ly1 if y1 > ly1 else ly0 - y0
        notches = max(1, int(way // step)) if step else 1
        last = y0
        # A move between the turns, as a hand on the wheel makes, keeps the list drawing.
        nudge = 4 if int(time.monotonic() * 10) % 2 else -4
        pointer.move(ox + (lx0 + lx1) / 2 * ppp + nudge, oy + (ly0 + ly1) / 2 * ppp)
        pointer.xdotool("click", "--repeat", notches, "--delay", 40, 5 if y1 > ly1 else 4)
        c.drawn()
        time.sleep(0.2)
        c.drawn()
    raise AssertionError(f"the list's wheel did not bring its entry into view: at {y0:.0f}-{y1:.0f} in a list "
                         f"from {ly0:.0f} to {ly1:.0f}")


def drop_down(c, name, entries_shown, timeout=30):
    """Presses the drop-down `name` by its widget id; waits until `entries_shown(widgets)`."""
    c.wait_until(lambda st: widgets(c, label=name), timeout=timeout)
    c.click(id=widgets(c, label=name)[0]["id"])
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = c.request("ui.inspect", {"limit": 3000})["widgets"]
        if entries_shown(found):
            return found
        time.sleep(0.1)
    raise AssertionError(f"the drop-down {name} did not open: {[w.get('label') for w in found]}")


def check_document_fonts(c, pid, at, scale, path, root, keep_shot, first_ink):
    """A second session on the edited heading, and a font from the installed ones."""
    inside = at(120, 706)
    fields_before = open_field(c, inside, holding=HEADING + " again")
    # The second session in the same run draws the edited heading as the first did: in
    # the page's face, where pdftoppm draws the saved page, with as much ink against
    # pdftoppm's as the first session had. The caret stands after the last letter, whose
    # advance ends 1.7 points past its ink ("n" in DejaVu Sans 20).
    _, ink = field_face_shot(c, lambda px, py: (at(px, py)["x"], at(px, py)["y"]), scale, path, root,
                             "second session", caret=1.5, like=first_ink)
    check(abs(ink / first_ink - 1) < 0.1,
          f"the second session's text is not drawn as the first's: ink {ink:.2f} of pdftoppm's against {first_ink:.2f}")

    # The installed fonts come from a search of the system's fonts.
    def installed(found):
        return [w for w in found if w.get("role") == "Button" and w.get("label") == INSTALLED_FAMILY]
    found = scrolled_to(c, pid, installed) if drop_down(c, "installed-document-font", installed, timeout=60) else None
    check(widgets(c, role="TextInput"), "the paragraph's session ended when the drop-down opened")
    if keep_shot:
        shot = c.screenshot()
        with open(keep_shot, "wb") as f:
            f.write(base64.b64decode(shot[0]["png_base64"]))
    family = INSTALLED_FAMILY
    c.click(id=installed(found)[0]["id"])
    wait_for_edit(c, f"loading {family}")

    def offered(found):
        key = family.replace(" ", "")
        return [w for w in found if w.get("role") == "Button" and (w.get("label") or "").replace(" ", "").startswith(key)]
    found = drop_down(c, "document-font-resource", offered, timeout=60)
    check(widgets(c, role="TextInput"), "the paragraph's session ended when the font list opened")
    c.click(id=offered(found)[0]["id"])
    # The choice is taken once the list has closed; the commit and the save follow it.
    poll(lambda: [w.get("label") for w in offered(c.request("ui.inspect", {"limit": 3000})["widgets"])],
         lambda shown: not shown, f"the font list closing after {family} was chosen")
    c.key("Enter", ["ctrl"])
    field_closed(c, fields_before, f"the change to {family}")
    save_and_wait(c)
    fonts = subprocess.run(["pdffonts", path], capture_output=True, text=True).stdout
    check(family.replace(" ", "") in fonts.replace(" ", ""), f"pdffonts does not list {family}: {fonts}")
    # The heading (the page's only 20-point text) is drawn in that font now.
    stext = subprocess.run(["mutool", "draw", "-F", "stext", "-o", "-", path, "1"], capture_output=True,
                           text=True).stdout
    heading_fonts = set(re.findall(r'<font name="([^"]*)" size="20"', stext))
    check(heading_fonts == {family.replace(" ", "")}, f"the heading's fonts after the change: {heading_fonts}")
    text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True).stdout
    check(HEADING + " again" in text, f"pdftotext after the font change: {text!r}")
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --check after the font change: {r.stdout}{r.stderr}")


def check_images(c, at, path, root):
    inside = at(120, 250)
    c.request("ui.move", inside)
    c.drawn()
    c.click(**inside)
    c.drawn()
    corner, s = at(172, 200), (at(1, 0)["x"] - at(0, 0)["x"])
    end = [corner["x"] + 50 * s, corner["y"] + 10 * s]
    c.request("ui.drag", {"from": [corner["x"], corner["y"]], "to": end, "steps": 10})
    wait_for_edit(c, "the scaling")
    save_and_wait(c)
    scaled = render_gray(path, root, "scaled")
    check(gray_at(scaled, 215, 160) < 60, f"the picture did not grow to 222 x 150: {gray_at(scaled, 215, 160)}")
    check(gray_at(scaled, 228, 250) > 200, "the picture grew past 1.5 times")
    check(gray_at(scaled, 100, 305) > 200, "the picture's top moved")

    def drawing():
        qdf = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, "-"], capture_output=True).stdout
        return [line for line in qdf.splitlines() if line.rstrip().endswith(b" cm")]

    placed = drawing()
    c.click(x=inside["x"], y=inside["y"], button="right")
    c.press("Rotate Clockwise")
    wait_for_edit(c, "the turn")
    save_and_wait(c)
    turned = drawing()
    check(turned != placed, f"the picture's matrix did not change: {turned}")
    listed = subprocess.run(["pdfimages", "-list", path], capture_output=True, text=True).stdout.splitlines()
    check(len(listed) == 3, f"the turned picture is missing: {listed}")

    flip_and_replace_checks(c, inside, path, root, drawing)
    save_image_checks(c, inside, path, root)

    c.request("ui.move", inside)
    c.drawn()
    c.click(**inside)
    c.drawn()
    c.key("Delete")
    wait_for_edit(c, "the deletion")
    save_and_wait(c)
    listed = subprocess.run(["pdfimages", "-list", path], capture_output=True, text=True).stdout.splitlines()
    check(len(listed) == 2, f"pdfimages -list: {listed}")
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --check after the image edits: {r.stdout}{r.stderr}")


def flip_and_replace_checks(c, inside, path, root, drawing):
    """"Flip Horizontal" mirrors the picture's matrix; "Replace Image…" puts the scripted
    dialog's 30 x 20 red JPEG in its place."""
    before = drawing()
    c.click(x=inside["x"], y=inside["y"], button="right")
    c.press("Flip Horizontal")
    wait_for_edit(c, "the flip")
    save_and_wait(c)
    flipped = drawing()
    check(flipped != before, f"the flip left the matrix as it was: {flipped}")
    c.click(x=inside["x"], y=inside["y"], button="right")
    c.press("Replace Image\u2026")
    wait_for_edit(c, "the replacement")
    save_and_wait(c)
    listed = subprocess.run(["pdfimages", "-list", path], capture_output=True, text=True).stdout.splitlines()
    check(len(listed) == 3 and listed[2].split()[3:5] == ["30", "20"], f"pdfimages -list after the replacement: {listed}")
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --check after the replacement: {r.stdout}{r.stderr}")


def save_image_checks(c, inside, path, root):
    """The image's "Save Image As…" writes the picture as the file names it."""
    c.click(x=inside["x"], y=inside["y"], button="right")
    c.press("Save Image As\u2026")
    state = c.wait_until(lambda st: (st.get("notice") or "").startswith(("Wrote", "Couldn't")), timeout=30)
    folder = os.path.join(root, "images")
    check(state["notice"] == f"Wrote 1 file to {folder}", f"the notice: {state['notice']}")
    # The replacement is a JPEG, kept as it was read: the file is named for it.
    check(os.listdir(folder) == ["Image page 1 #1.jpg"], f"the folder holds {os.listdir(folder)}")
    saved = os.path.join(folder, "Image page 1 #1.jpg")
    subprocess.run(["pdfimages", "-png", path, os.path.join(root, "taken")], check=True)
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "2%", saved, os.path.join(root, "taken-000.png"), "null:"],
                       capture_output=True, text=True)
    check(r.stderr.strip() == "0", f"the saved image differs from pdfimages': {r.stderr}")


def styled_checks(c, at, path, root):
    """The body's last word made bold: one styled rewrite with a font of its own."""
    fonts_before = subprocess.run(["pdffonts", path], capture_output=True, text=True).stdout
    inside = at(300, 629)
    fields_before = open_field(c, inside, holding=BODY[0])
    for _ in range(2):
        c.key("Left", ["ctrl", "shift"])
    c.press("Bold")
    # The button takes the pointer's press from the field, which takes the keyboard back in
    # a later frame (after the restyle, on a slow build): a commit key sent before that
    # reaches no field, and the field stays open.
    c.wait_until(lambda st: any(w.get("focused") for w in widgets(c, role="TextInput")), timeout=30)
    commit_save_and_check(c, path, "the bold word", fields_before)
    fonts = subprocess.run(["pdffonts", path], capture_output=True, text=True).stdout
    added = [line for line in fonts.splitlines()[2:] if line not in fonts_before.splitlines()]
    check(any("Bold" in line for line in added), f"no bold font came in:\n{fonts}")
    text = " ".join(subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True).stdout.split())
    check(" ".join(BODY) in text, f"pdftotext: {text!r}")

    # Words typed at the end of the two-style paragraph grow it by rows below its last line.
    def lowest_ink(rendered):
        for y in range(470, 660):
            if any(gray_at(rendered, x, y) < 100 for x in range(72, 540)):
                return y
        return None
    last = lowest_ink(render_gray(path, root, "before-tail"))
    check(last is not None, "the paragraph is not drawn")
    open_field(c, inside, holding=BODY[0])
    c.key("End", ["ctrl"])
    c.type(TAIL)
    wait_value(c, lambda v: v.endswith(TAIL), "the typed sentences in the paragraph's field")
    c.key("Enter", ["ctrl"])
    wait_for_edit(c, "the longer paragraph")
    save_and_wait(c)
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --check after the paragraph grew: {r.stdout}{r.stderr}")
    text = " ".join(subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True).stdout.split())
    check(TAIL.strip() in text, f"pdftotext after the paragraph grew: {text!r}")
    grown = lowest_ink(render_gray(path, root, "after-tail"))
    check(grown is not None and grown < last - 20, f"the paragraph did not grow below its last line: {last} {grown}")


def invisible_checks(c, at, path, root):
    """The invisible line rewritten becomes visible text where it was."""
    before = render_gray(path, root, "hidden")
    check(gray_at(before, 100, 455) > 200, "the invisible line is drawn")
    inside = at(100, 454)
    open_field(c, inside, holding=HIDDEN)
    c.type(" again")
    wait_value(c, lambda v: HIDDEN + " again" in v, "the typed words in the invisible line's field")
    c.key("Enter", ["ctrl"])
    wait_for_edit(c, "the invisible line")
    save_and_wait(c)
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --check after the invisible line: {r.stdout}{r.stderr}")
    text = " ".join(subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True).stdout.split())
    check(HIDDEN + " again" in text, f"pdftotext: {text!r}")
    after = render_gray(path, root, "shown")
    ink = [x for x in range(72, 260) for y in range(448, 462) if gray_at(after, x, y) < 100]
    check(len(ink) > 50, f"the rewritten line is not drawn: {len(ink)} dark pixels")


def load_font_checks(c, at, path):
    """"Load font…" of the format bar embeds the chosen font in the paragraph's page."""
    inside = at(300, 629)
    open_field(c, inside, holding=BODY[0])
    c.press("Load font\u2026")
    wait_for_edit(c, "loading the font")
    save_and_wait(c)
    fonts = subprocess.run(["pdffonts", path], capture_output=True, text=True).stdout
    check(any("DejaVuSerif" in line and " yes " in line for line in fonts.splitlines()), f"pdffonts:\n{fonts}")
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --check after loading the font: {r.stdout}{r.stderr}")


def accent_pixels(shot, box):
    """The pixels of the accent blue RGB(20, 115, 230) in a box of the screenshot."""
    _, (w, h, rows) = shot
    x0, y0, x1, y1 = (int(v) for v in box)
    found = 0
    for y in range(max(y0, 0), min(y1, h)):
        row = rows[y]
        for x in range(max(x0, 0), min(x1, w)):
            r, g, b = row[4 * x], row[4 * x + 1], row[4 * x + 2]
            if abs(r - 20) < 30 and abs(g - 115) < 30 and abs(b - 230) < 30:
                found += 1
    return found


def screen_ink(shot, to_screen, box):
    """The dark pixels of a page box (PDF units) in the screenshot, as page points."""
    ppp = shot[0]["pixels_per_point"]
    _, (w, h, rows) = shot
    (x0, y0), (x1, y1) = to_screen(box[0], box[3]), to_screen(box[2], box[1])
    ink = []
    for y in range(int(y0 * ppp), int(y1 * ppp)):
        row = rows[y]
        for x in range(int(x0 * ppp), int(x1 * ppp)):
            r, g, b = row[4 * x], row[4 * x + 1], row[4 * x + 2]
            if r + g + b < 200 and abs(int(b) - int(r)) < 40:
                ink.append((x / ppp, y / ppp))
    return ink


PAGE_INK = {}


def page_ink(path, root, dpi, box):
    """The dark pixels of the same box as pdftoppm draws the page at `dpi` (drawn once for
    each state of the file)."""
    key = (path, os.stat(path).st_mtime_ns, os.path.getsize(path), dpi, tuple(box))
    if key not in PAGE_INK:
        PAGE_INK[key] = drawn_page_ink(path, root, dpi, box)
    return PAGE_INK[key]


def drawn_page_ink(path, root, dpi, box):
    subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", "-singlefile", path, os.path.join(root, "ink")], check=True)
    with open(os.path.join(root, "ink.pgm"), "rb") as f:
        header = [f.readline() for _ in range(3)]
        width, height = (int(v) for v in header[1].split())
        pixels = f.read()
    k = dpi / 72
    ink = []
    for y in range(int((792 - box[3]) * k), int((792 - box[1]) * k)):
        for x in range(int(box[0] * k), int(box[2] * k)):
            if pixels[y * width + x] < 67:
                ink.append((x / k, 792 - y / k))
    return ink


def check_field_face(shot, to_screen, scale, path, root, session="first session", caret=0.0):
    """The field draws the heading in its own font where pdftoppm draws it: the same
    inked box (within 1.5 points) and about as much ink. `caret`: how far beyond the
    last letter's ink the caret standing after it may reach."""
    box = (62, 690, 330, 724)
    seen = [(x, y) for x, y in screen_ink(shot, to_screen, box)]
    drawn = page_ink(path, root, round(72 * scale * shot[0]["pixels_per_point"]), box)
    check(seen and drawn, f"{session}: no ink: {len(seen)} on screen, {len(drawn)} by pdftoppm")
    (sx0, sy0), (sx1, sy1) = to_screen(0, 0), to_screen(1, 1)
    unit = sx1 - sx0
    as_page = [((x - sx0) / unit, (y - sy0) / (sy1 - sy0)) for x, y in seen]
    def extent(points):
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        return min(xs), min(ys), max(xs), max(ys)
    a, b = extent(as_page), extent(drawn)
    near = [abs(p - q) <= 1.5 for p, q in zip(a, b)]
    near[2] = -1.5 <= a[2] - b[2] <= 1.5 + caret
    check(all(near), f"{session}: the field's text {a} is not where the page has it {b}")
    ratio = len(seen) / max(len(drawn), 1)
    check(0.75 < ratio < 1.33,
          f"{session}: the field's text is not in the page's face: {len(seen)} inked pixels against {len(drawn)}")
    return ratio


def field_face_shot(c, to_screen, scale, path, root, session="first session", caret=0.0, frame_box=None,
                    like=None):
    """The first screenshot, within 30 s, in which the open field draws the heading in the
    page's face (check_field_face), with its accent frame (more than 40 pixels in FRAME_BOX,
    given the screenshot's pixels per point) and, with LIKE, as much ink as that against
    pdftoppm's: the field, its frame and the face's glyphs come in over frames. Returns the
    screenshot and the ink ratio; a failure names what the last look saw."""
    kept = {}

    def look():
        shot = c.screenshot()
        kept["shot"] = shot
        seen = {}
        if frame_box:
            seen["accent pixels"] = accent_pixels(shot, frame_box(shot[0]["pixels_per_point"]))
        try:
            seen["ink"] = check_field_face(shot, to_screen, scale, path, root, session, caret)
        except Failure as failure:
            seen["face"] = str(failure)
        return seen

    def good(seen):
        return ("ink" in seen and (frame_box is None or seen["accent pixels"] > 40)
                and (like is None or abs(seen["ink"] / like - 1) < 0.1))

    seen = poll(look, good, f"{session}: the field drawn in the page's face"
                + (" in its editing frame" if frame_box else ""), timeout=30, pause=0.3)
    return kept["shot"], seen["ink"]


def edit_tool_page(c):
    """The state once the fit page stands still with the text-and-image editing tool chosen,
    its panel open and the tool's hint gone."""
    return c.steady_page(lambda st: st["active"]["fit"] == "Page" and st["quick_tool"] == "edit-text"
                         and (st["left_panel"] or "").startswith("Tool") and st["notice"] is None)


XYGUIDE = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf"


def open_edit_tool(c, number=1):
    """Fits the page (the first unless NUMBER) to the window and takes the text-and-image
    editing tool: the page's rectangle on screen and the pixels a point of its US Letter
    width."""
    if number != 1:
        check(c.request("ui.set", {"key": "page", "value": str(number)}).get("set") == "page", "go to the page")
        c.wait_until(lambda s: s["active"]["page"] == number, timeout=60)
    check(c.request("ui.command", {"id": "view.fit_one_page"}) == {"ran": "view.fit_one_page"}, "fit page")
    check(c.request("ui.command", {"id": "edit.edit_text"}) == {"ran": "edit.edit_text"}, "edit.edit_text")
    shown = edit_tool_page(c)["active"]["pages_on_screen"]
    page = next(d["rect"] for d in shown if d["page"] == number)
    return page, (page[2] - page[0]) / 612


def logo_drops(path):
    """How much taller pdftotext -bbox finds each TeX logo of xyguide's abstract than the word
    after it: how far its lowered letter reaches below the line."""
    html = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", path, "-"], capture_output=True,
                          text=True).stdout
    found = re.findall(r'<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>', html)
    start = next((i for i, w in enumerate(found) if w[2] == "Abstract"), len(found))
    drops = {}
    for (top, bottom, word), (next_top, next_bottom, next_word) in zip(found[start:], found[start + 1:]):
        if (word, next_word) in (("XY-pic", "is"), ("TEX", "typesetting")) and word not in drops:
            drops[word] = (float(bottom) - float(top)) - (float(next_bottom) - float(next_top))
    return drops


def page_words(path, page):
    """The words pdftotext -bbox reads on the page: (text, x0, y0, x1, y1), points from the top left."""
    html = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), "-bbox", path, "-"], capture_output=True,
                          text=True).stdout
    return [(w, float(x0), float(y0), float(x1), float(y1)) for x0, y0, x1, y1, w in re.findall(
        r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', html)]


def same_word(a, b, within=0.01):
    return a[0] == b[0] and all(abs(a[i] - b[i]) <= within for i in range(1, 5))


def boxes_meet(w, o):
    return min(w[3], o[3]) - max(w[1], o[1]) > 0.1 and min(w[4], o[4]) - max(w[2], o[2]) > 0.1


def new_overlaps(before, after):
    """The words read on the edited page but not at the same place before whose boxes meet
    another word's by more than a tenth of a point both ways, as "new over other". Two words
    whose boxes already met on the original page (a logo's letters kerned over each other, a
    tall logo reaching into the row below) are no new overlap when they move with their row."""
    met_before = {(w[0], o[0]) for w in before for o in before if o is not w and boxes_meet(w, o)}
    out = []
    for w in after:
        if any(same_word(w, o) for o in before):
            continue
        for o in after:
            if o is not w and boxes_meet(w, o) and (w[0], o[0]) not in met_before:
                out.append(f"{w[0]} over {o[0]}")
    return out


def with_row_mates(words, changed):
    """CHANGED and the words of WORDS set in a row with them: on its baseline, reached from a
    changed word through gaps of less than 15 points (a sentence's wider white in a stretched
    row of TeX's reaches 11 points; the white between two columns is wider). A rewrite sets
    such a row again, so a word of it can end where it ended before and still hold its
    letters a little apart."""
    out = list(changed)
    grown = True
    while grown:
        grown = False
        for w in words:
            if w in out:
                continue
            if any(abs(w[2] - o[2]) < 0.5 and max(w[1], o[1]) - min(w[3], o[3]) < 15 for o in out):
                out.append(w)
                grown = True
    return out


def gray_page(path, page, root, name):
    subprocess.run(["pdftoppm", "-r", "72", "-gray", "-f", str(page), "-l", str(page), "-singlefile", path,
                    os.path.join(root, name)], check=True)
    with open(os.path.join(root, name + ".pgm"), "rb") as f:
        header = [f.readline() for _ in range(3)]
        width, height = (int(v) for v in header[1].split())
        return width, height, f.read()


def in_place_checks(original, edited, page, root, paragraph):
    """An edit of a paragraph wrote over nothing: no new overlap in pdftotext -bbox, the page
    drawn by pdftoppm as before away from the words that changed (2 points around them),
    and PARAGRAPH read by pdftotext inside one of its paragraphs."""
    before, after = page_words(original, page), page_words(edited, page)
    overlaps = new_overlaps(before, after)
    check(not overlaps, f"page {page}: new words written over others: {overlaps[:8]}")
    # A word moved by less than a hundredth of a point is drawn with other grey edges at 72
    # dpi, and a row written again at its very place can be too (pdftoppm places a glyph to
    # a quarter pixel, so a place that differs in its last binary digits falls into the
    # next quarter): the pixels are compared away from every word that moved at all in
    # pdftotext's millionths of a point, with its row.
    unmoved = 0.0000005
    changed = with_row_mates(before, [w for w in before if not any(same_word(w, o, unmoved) for o in after)])
    changed += with_row_mates(after, [w for w in after if not any(same_word(w, o, unmoved) for o in before)])
    check(changed, f"page {page}: no word changed")
    width, height, old = gray_page(original, page, root, "in-place-before")
    size, _, new = gray_page(edited, page, root, "in-place-after")
    check(size == width and len(new) == len(old), f"page {page}: the page's size changed")
    away = [(i % width, i // width) for i in range(min(len(old), len(new))) if old[i] != new[i]
            and not any(w[1] - 2 <= i % width + 0.5 <= w[3] + 2 and w[2] - 2 <= i // width + 0.5 <= w[4] + 2
                        for w in changed)]
    check(not away, f"page {page}: {len(away)} pixels changed away from the edited words, first {away[:5]}")
    read = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), edited, "-"], capture_output=True,
                          text=True).stdout
    wanted = " ".join(paragraph.split())
    check(any(wanted in " ".join(part.split()) for part in read.split("\n\n")),
          f"pdftotext does not read {wanted!r} in one paragraph: {read[:1500]!r}")


def retype_word_end(c, path, inside, word, end, new_end, what):
    """Opens the paragraph with a click INSIDE its WORD and puts the caret in the word with
    another, then at its end (the next word's start with Ctrl+Right, then Left); the word's
    END retyped as NEW_END is committed and saved."""
    fields_before = open_field(c, inside, holding=word)  # opens the paragraph
    single_click(c, inside)  # puts the caret in the word
    c.key("Right", ["ctrl"])
    c.key("Left")
    for _ in end:
        c.key("Backspace")
    c.type(new_end)
    retyped = word[:len(word) - len(end)] + new_end
    wait_value(c, lambda v: retyped in v, f"{retyped!r} in the paragraph's field")
    commit_save_and_check(c, path, what, fields_before)


def logo_checks(program, root):
    """A word of the first line of xyguide's abstract retyped in the window: the paragraph's
    TeX logos keep their lowered letters (pdftotext -bbox), the new word is read. Then a
    letter of the line's last word changed writes over nothing (in_place_checks)."""
    folder = os.path.join(root, "logo")
    os.makedirs(folder)
    path = os.path.join(folder, "xyguide.pdf")
    shutil.copyfile(XYGUIDE, path)
    before = logo_drops(path)
    check(abs(before.get("XY-pic", 0) - 1.55) < 0.05 and abs(before.get("TEX", 0) - 1.93) < 0.05,
          f"the original logos' drops are {before}")
    with window_with(program, folder, [path]) as (c, proc):
        page, s = open_edit_tool(c)
        # "package" on the abstract's first line (pdftotext: x 89..120.4, y 238..246 from the
        # top), retyped as a word about as wide, so that the rows keep their words. The caret
        # goes into the word with a click in its middle and to its end with Ctrl+Right (the
        # next word's start) and Left: the line's logos are kerned tighter on the page than
        # their letters' widths, which the field's word gaps make up for only along the line.
        retype_word_end(c, path, {"x": page[0] + 104.7 * s, "y": page[1] + 243 * s}, "package", "package", "toolkit",
                        "the retyped abstract")
        text = page_one_text(path)
        check("XY-pic is a toolkit for typesetting" in text, f"pdftotext does not read the typed word: {text[:600]!r}")
        after = logo_drops(path)
        for word, drop in before.items():
            check(abs(after.get(word, 0) - drop) < 0.1,
                  f"the lowered letter of {word} reached {drop:.2f} below its line and reaches {after.get(word)}")

        # "diagrams", the first line's last word (x 236.2..272.6, y 238.2..246.2 from the
        # top): "rams" becomes "rums".
        retype_word_end(c, path, {"x": page[0] + 254 * s, "y": page[1] + 242 * s}, "diagrams", "rams", "rums",
                        "the abstract's changed letter")
        in_place_checks(XYGUIDE, path, 1, folder,
                        "XY-pic is a toolkit for typesetting graphs and diagrums using Knuth’s TEX typesetting "
                        "system. XY-pic works with most of the many formats available; e.g., plain TEX, LATEX, and "
                        "AMS-TEX. Several styles of input for various diagram types are supported;")
        quit_cleanly(c, proc)


GREEK = "\u03ba\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03bf\u03c2"


def list_item_checks(program, root):
    """Two Greek words typed after "command" in the first line of btxdoc's first list item
    on page 2 (a hanging indent, item 2 close below): the item keeps its rows, writes over
    nothing and reads as one paragraph."""
    folder = os.path.join(root, "item")
    os.makedirs(folder)
    path = os.path.join(folder, "btxdoc.pdf")
    shutil.copyfile(BTXDOC, path)
    command = next(w for w in page_words(path, 2) if w[0] == "command")
    with window_with(program, folder, [path]) as (c, proc):
        page, s = open_edit_tool(c, 2)
        # Just right of the word's last letter: the caret goes after it.
        inside = {"x": page[0] + (command[3] + 1.0) * s, "y": page[1] + (command[2] + command[4]) / 2 * s}
        fields_before = open_field(c, inside, holding="single command")
        single_click(c, inside)
        c.type(" " + GREEK)
        wait_value(c, lambda v: "command " + GREEK in v, "the Greek words in the list item's field")
        commit_save_and_check(c, path, "the list item with Greek words", fields_before)
        quit_cleanly(c, proc)
    in_place_checks(BTXDOC, path, 2, folder,
                    "1. With the single command " + GREEK + " ‘\\nocite{*}’ you can now include in the "
                    "reference list every entry in the database files, without having to explicitly \\cite or "
                    "\\nocite each entry. Giving this command, in essence, \\nocites all the enties in the database, "
                    "in database order, at the very spot in your document where you give the command.")


def accented_letter_checks(program, root):
    """Names with letters btxdoc's CMR10 subset lacks, and the accents to set over them,
    typed after "designers" on page 1: saved, they are drawn in one face of the system, a
    serif one embedded as a subset (no fallback glyphs of other scripts), and the paragraph
    writes over nothing and reads as one."""
    folder = os.path.join(root, "accented")
    os.makedirs(folder)
    path = os.path.join(folder, "btxdoc.pdf")
    shutil.copyfile(BTXDOC, path)
    names = " (Dvo\u0159\u00E1k, \u010Capek)"
    designers = next(w for w in page_words(path, 1) if w[0] == "designers")
    with window_with(program, folder, [path]) as (c, proc):
        page, s = open_edit_tool(c)
        # Just right of the word's last letter: the caret goes after it.
        inside = {"x": page[0] + (designers[3] + 1.0) * s, "y": page[1] + (designers[2] + designers[4]) / 2 * s}
        fields_before = open_field(c, inside, holding="designers should")
        single_click(c, inside)
        c.type(names)
        wait_value(c, lambda v: "designers" + names + " should" in v, "the names in the paragraph's field")
        commit_save_and_check(c, path, "the paragraph with the names", fields_before)
        quit_cleanly(c, proc)
    fonts = lambda pdf: subprocess.run(["pdffonts", "-f", "1", "-l", "1", pdf], capture_output=True,  # noqa: E731
                                       text=True).stdout.splitlines()[2:]
    added = [line for line in fonts(path) if line.split()[0] not in {l.split()[0] for l in fonts(BTXDOC)}]
    check(len(added) == 1 and "Serif" in added[0] and re.match(r"[A-Z]{6}\+", added[0]) and "Type 3" not in added[0]
          and added[0].split()[-5:-3] == ["yes", "yes"],
          f"the names are not drawn in one embedded subset of a serif face: {added}")
    print(f"accented letters: the save adds {added}")
    in_place_checks(BTXDOC, path, 1, folder,
                    "This documentation, for BibTEX version 0.99b, is meant for general BibTEX users; "
                    "bibliography-style designers" + names + " should read this document and then read "
                    "\u201cDesigning BibTEX Styles\u201d [3], which is meant for just them.")


SCAN_WORDS = "Recognised words here"


def scan_cover_checks(program, root):
    """Invisible text over a picture of its red words that a Form XObject draws, retyped as
    "New" in the window: the old words are covered (at most 5 % of their red pixels beside
    the new word are left) and pdftotext reads the new word."""
    folder = os.path.join(root, "scan")
    os.makedirs(folder)
    picture, path = os.path.join(folder, "words.png"), os.path.join(folder, "scan.pdf")
    subprocess.run(["convert", "-size", "1296x144", "xc:white", "-fill", "red", "-font", "DejaVu-Sans", "-pointsize",
                    "80", "-annotate", "+20+105", SCAN_WORDS, picture], check=True)
    page_canvas = canvas.Canvas(path, pagesize=letter)
    page_canvas.beginForm("Scan")
    page_canvas.drawImage(picture, 0, 0, width=1, height=1)
    page_canvas.endForm()
    page_canvas.saveState()
    page_canvas.transform(324, 0, 0, 36, 72, 600)  # q 324 0 0 36 72 600 cm /FormXob.Scan Do Q
    page_canvas.doForm("Scan")
    page_canvas.restoreState()
    invisible_line(page_canvas, 80, 610, 22, SCAN_WORDS)
    page_canvas.showPage()
    page_canvas.save()
    original = os.path.join(folder, "original.pdf")
    shutil.copyfile(path, original)
    with window_with(program, folder, [path]) as (c, proc):
        page, s = open_edit_tool(c)
        inside = {"x": page[0] + 150 * s, "y": page[1] + (792 - 616) * s}
        fields_before = open_field(c, inside, holding=SCAN_WORDS)
        c.key("a", ["ctrl"])
        c.type("New")
        wait_value(c, lambda v: v.strip() == "New", "the new word in the scan's field")
        commit_save_and_check(c, path, "the retyped scan", fields_before)
        quit_cleanly(c, proc)
    new = [w for w in page_words(path, 1) if w[0] == "New"]
    check(new, f"pdftotext does not read the new word: {page_words(path, 1)}")
    beside = (int(new[0][3] + 2) if new else 80, 792 - 630, 400, 792 - 600)

    def red(pdf):
        subprocess.run(["pdftoppm", "-r", "72", "-singlefile", pdf, os.path.join(folder, "red")], check=True)
        with open(os.path.join(folder, "red.ppm"), "rb") as f:
            header = [f.readline() for _ in range(3)]
            width = int(header[1].split()[0])
            pixels = f.read()
        found = 0
        for y in range(beside[1], beside[3]):
            for x in range(beside[0], beside[2]):
                r, g, b = pixels[3 * (y * width + x):3 * (y * width + x) + 3]
                found += r > 160 and g < 110 and b < 110
        return found
    before, after = red(original), red(path)
    check(before > 500, f"the scan shows {before} red pixels of its words")
    check(after <= 0.05 * before, f"{after} of the scan's {before} red pixels beside the new word are left")


BTXDOC = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf"


def page_one_text(path):
    """pdftotext's words of page 1, one space between them."""
    return " ".join(subprocess.run(["pdftotext", "-f", "1", "-l", "1", path, "-"], capture_output=True,
                                   text=True).stdout.split())


def keep_window(c, shot):
    """The window as a PNG at SHOT, when a path is given."""
    if shot:
        with open(shot, "wb") as f:
            f.write(base64.b64decode(c.screenshot()[0]["png_base64"]))


def word_box(path, word):
    """The first box pdftotext -bbox gives `word` on page 1 (points from the page's top)."""
    html = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", path, "-"], capture_output=True,
                          text=True).stdout
    for x0, y0, x1, y1, w in re.findall(
            r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', html):
        if w == word:
            return float(x0), float(y0), float(x1), float(y1)
    raise AssertionError(f"pdftotext does not read {word!r} on page 1")


def shown_text(shot_png, rect, root, name):
    """What tesseract reads in the widget rectangle `rect` of a screenshot."""
    whole, crop = os.path.join(root, name + ".png"), os.path.join(root, name + "-crop.png")
    with open(whole, "wb") as f:
        f.write(shot_png)
    x0, y0, x1, y1 = (round(v) for v in rect)
    subprocess.run(["convert", whole, "-crop", f"{x1 - x0 - 22}x{y1 - y0}+{x0}+{y0}", "+repage", "-resize", "400%",
                    crop], check=True)
    run = subprocess.run(["tesseract", crop, "stdout", "--psm", "7"], capture_output=True, text=True)
    check(run.returncode == 0, f"tesseract: {run.stderr}")
    return run.stdout.strip()


def address_checks(program, root, keep_shot):
    """btxdoc's first paragraph stands under the heading "1 Overview" (CMBX12, its own line,
    as pdftotext reads it), begins at "[This document" and reads its lowered "BibTeX" E with
    its line, and holds an address in the typewriter face. A click opens its field on the
    paragraph's box, and the format bar names the face the save keeps: CMR10 at 10 pt
    (tesseract reads the family and size boxes), with "Keep source fonts". A word retyped
    before the address keeps every row of the field inside the box; saved, pdftotext reads
    the new word, mutool finds the address and the link still in CMTT10, pdffonts lists the
    page's own fonts and no other, and qpdf --check passes. The retyping follows a click just
    right of the word's last letter: pdftotext reads the new word where the old one was,
    with none of its letters left."""
    folder = os.path.join(root, "address")
    os.makedirs(folder)
    path = os.path.join(folder, "btxdoc.pdf")
    shutil.copyfile(BTXDOC, path)
    fonts_before = subprocess.run(["pdffonts", "-f", "1", "-l", "1", path], capture_output=True, text=True).stdout
    x0, y0, x1, y1 = word_box(path, "explanations")
    left, right = 134.765, 478.48  # the paragraph's box, as pdftotext -bbox has its rows
    with window_with(program, folder, [path]) as (c, proc):
        page, s = open_edit_tool(c)
        # Just right of the word's last letter, nearer its end than the next word's start.
        inside = {"x": page[0] + (x1 + 1.0) * s, "y": page[1] + (y0 + y1) / 2 * s}
        fields_before = open_field(c, inside, holding="explanations")  # opens the paragraph

        def check_field_inside(when):
            # The field is measured in its first frame and placed in the next.
            field = c.placed(lambda: next(iter(widgets(c, role="TextInput")), None))
            check(field, f"{when}: no text field")
            fx0, _, fx1, _ = field["rect"]
            as_page = ((fx0 - page[0]) / s, (fx1 - page[0]) / s)
            check(abs(as_page[0] - left) < 3 and as_page[1] < right + 3,
                  f"{when}: the field spans {as_page[0]:.1f}..{as_page[1]:.1f}, the paragraph {left}..{right}")
        check_field_inside("opened")
        # The format bar comes with the field, and the names in its boxes over the frames
        # after: each box once it stands still, then what tesseract reads there until it
        # reads the face the save keeps.
        wanted = {"font-family": "CMR10", "font-size": "10 pt", "document-font-resource": "Keep source fonts"}
        boxes = {}
        for name in wanted:
            boxes[name] = c.placed(lambda: next(iter(widgets(c, role="ComboBox", label=name)), None), timeout=30)
            check(boxes[name], f"no {name} box in the format bar")

        def read_boxes():
            shot = c.screenshot()[0]
            png, ppp = base64.b64decode(shot["png_base64"]), shot["pixels_per_point"]
            return {name: shown_text(png, [v * ppp for v in boxes[name]["rect"]], folder, name) for name in wanted}

        poll(read_boxes, lambda read: all(read[name].replace(" ", "") == wanted[name].replace(" ", "")
                                          for name in ("font-family", "font-size"))
             and read["document-font-resource"] == wanted["document-font-resource"],
             f"the format bar's boxes reading {wanted}", timeout=30, pause=0.5)

        single_click(c, inside)  # the caret after "explanations"
        for _ in "explanations":
            c.key("Backspace")
        c.type("remarks")
        wait_value(c, lambda v: "remarks" in v, "the typed word in the address paragraph's field")
        # The caret stood after the word's last letter: the word, and only it, is replaced.
        typed = widgets(c, role="TextInput")
        value = typed[0].get("value", "") if typed else ""
        retyped = "especially unclear remarks to biblio@tug.org (http://lists.tug.org/biblio)"
        check(retyped in value and "explanations" not in value, f"the field holds {value!r}")
        check_field_inside("typed")
        keep_window(c, keep_shot)
        commit_save_and_check(c, path, "the retyped address paragraph", fields_before)
        quit_cleanly(c, proc)
    text = page_one_text(path)
    check(retyped in text, f"pdftotext does not read {retyped!r}: {text[:700]!r}")
    stext = subprocess.run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", path, "1"], capture_output=True,
                           text=True).stdout
    typewriter = "".join(re.findall(r'<char [^>]*c="([^"]*)"', "".join(
        part for part in re.split(r'(?=<font )', stext) if part.startswith('<font name="CMTT10"'))))
    for word in ("biblio@tug.org", "http://lists.tug.org/biblio"):
        check(word in typewriter, f"mutool does not find {word} in CMTT10: {typewriter!r}")
    fonts_after = subprocess.run(["pdffonts", "-f", "1", "-l", "1", path], capture_output=True, text=True).stdout
    names = lambda listing: sorted(line.split()[0] for line in listing.splitlines()[2:] if line.strip())
    check(names(fonts_after) == names(fonts_before), f"pdffonts after the edit: {fonts_after}")


def with_unnamed_code(source, path):
    """btxdoc with a line "Unread xy" added under page 1's number, its space and its x and y
    apart in codes 32 and 200, which CMR10 gives no glyph name for."""
    qdf, edited = path + ".qdf", path + ".edited"
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", source, qdf], check=True)
    with open(qdf, "rb") as f:
        lines = f.read().split(b"\n")
    ends = [i for i, line in enumerate(lines) if line.endswith(b"[(1)]TJ")]
    check(ends, "page 1's text ends as expected")
    lines[ends[0]] += b" -200 -20 Td (Unread x\\310y) Tj"
    with open(edited, "wb") as f:
        f.write(b"\n".join(lines))
    with open(path, "wb") as f:
        subprocess.run(["fix-qdf", edited], stdout=f, check=True)


def commit_refused(c, reason, what):
    """Commits the paragraph being typed with Ctrl+Return: the notice says it failed for
    REASON and the document is not changed."""
    c.key("Enter", ["ctrl"])
    state = c.wait_until(lambda st: "failed" in (st.get("notice") or ""), timeout=30)
    check(reason in state["notice"] and not state["documents"][0]["dirty"],
          f"the notice after {what}: {state.get('notice')!r}, dirty {state['documents'][0]['dirty']}")


GROWTH = " and effects of the changes, which touch the styles and the databases alike,"


def ligature_checks(program, root, keep_shot):
    """btxdoc's paragraph with "differences" edited in the window through its ligatures, the
    same paragraph grown over the paragraph below it refused, and a paragraph with a code its font
    has no name for refused."""
    folder, unread_folder = os.path.join(root, "ligatures"), os.path.join(root, "unread")
    os.makedirs(folder)
    os.makedirs(unread_folder)
    path, unread = os.path.join(folder, "btxdoc.pdf"), os.path.join(unread_folder, "unread.pdf")
    shutil.copyfile(BTXDOC, path)
    with_unnamed_code(BTXDOC, unread)
    fonts_before = subprocess.run(["pdffonts", "-f", "1", "-l", "1", path], capture_output=True, text=True).stdout
    x0, y0, x1, y1 = word_box(path, "differences")
    with window_with(program, folder, [path]) as (c, proc):
        page, s = open_edit_tool(c)
        inside = {"x": page[0] + (x1 + 1.0) * s, "y": page[1] + (y0 + y1) / 2 * s}
        fields_before = open_field(c, inside, holding="describes the differences between")
        # " between" goes and " in" comes, which the row holds.
        single_click(c, inside)  # the caret after "differences"
        for _ in " between":
            c.key("Delete")
        c.type(" in")
        wait_value(c, lambda v: "the differences in versions 0.98i" in v, "the typed words after the ligatures")
        keep_window(c, keep_shot)
        commit_save_and_check(c, path, "the paragraph with ligatures", fields_before)
        quit_cleanly(c, proc)
    text = page_one_text(path)
    check("describes the differences in" in text, f"pdftotext of the edit: {text[:700]!r}")
    fonts_after = subprocess.run(["pdffonts", "-f", "1", "-l", "1", path], capture_output=True, text=True).stdout
    check(fonts_after == fonts_before, f"pdffonts after the edit: {fonts_after}")

    grown_folder = os.path.join(root, "grown")
    os.makedirs(grown_folder)
    grown = os.path.join(grown_folder, "btxdoc.pdf")
    shutil.copyfile(BTXDOC, grown)
    with window_with(program, grown_folder, [grown]) as (c, proc):
        page, s = open_edit_tool(c)
        inside = {"x": page[0] + (x1 + 1.0) * s, "y": page[1] + (y0 + y1) / 2 * s}
        open_field(c, inside, holding="describes the differences between")
        single_click(c, inside)
        # Enough words to need a row more than the paragraph's last one has room for: the
        # paragraph "This documentation also serves..." stands right under it.
        c.type(GROWTH)
        wait_value(c, lambda v: "the differences" + GROWTH + " between" in v, "the words that grow the paragraph")
        commit_refused(c, "the paragraph would run over the text below it", "the grown paragraph")
        quit_cleanly(c, proc)
    with open(grown, "rb") as f, open(BTXDOC, "rb") as g:
        check(f.read() == g.read(), "the refused growth changed the file")

    x0, y0, x1, y1 = word_box(unread, "Unread")
    with open(unread, "rb") as f:
        original = f.read()
    with window_with(program, unread_folder, [unread]) as (c, proc):
        page, s = open_edit_tool(c)
        inside = {"x": page[0] + (x1 - 1.0) * s, "y": page[1] + (y0 + y1) / 2 * s}
        open_field(c, inside, holding="Unread")
        single_click(c, inside)
        c.type("s")
        wait_value(c, lambda v: "Unreasd" in v or "Unreads" in v, "the letter typed into the unread line")
        commit_refused(c, "the paragraph has letters its font gives no text for; rewriting it would lose them",
                       "the refused edit")
        quit_cleanly(c, proc)
    with open(unread, "rb") as f:
        check(f.read() == original, "the refused edit changed the file")


def row_bottoms(path, height):
    """The distinct baselines (yMax, to 0.1 pt) of page 1's words whose boxes are HEIGHT
    points high (within 0.2): the words of one size in one face."""
    html = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", path, "-"], capture_output=True,
                          text=True).stdout
    boxes = re.findall(r'<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">', html)
    return sorted({round(float(y1), 1) for y0, y1 in boxes if abs(float(y1) - float(y0) - height) < 0.2})


def reopen_and_size_checks(program, root, keep_shot):
    """btxdoc's first paragraph opened, left with Escape and opened again: the second field
    draws it as the first did, in the page's faces (the two screenshots of the field differ
    in under 2 % of its pixels). The format bar's size drop-down opens at one press and
    release of the X pointer, the field staying open; 8 pt picked there goes in as one
    edit, and the saved page's rows of the paragraph stand 0.8 times as far apart as the
    10-point rows did (pdftotext -bbox-layout).
    (A larger size would run the paragraph over the one below it, which the commit refuses.)"""
    folder = os.path.join(root, "reopen")
    os.makedirs(folder)
    path = os.path.join(folder, "btxdoc.pdf")
    shutil.copyfile(BTXDOC, path)
    # "report" and "ments" begin the paragraph's second and fourth rows.
    old = (word_box(path, "ments")[3] - word_box(path, "report")[3]) / 2
    ten_point = word_box(path, "report")[3] - word_box(path, "report")[1]
    x0, y0, x1, y1 = word_box(path, "explanations")
    with window_with(program, folder, [path]) as (c, proc):
        page, s = open_edit_tool(c)
        inside = {"x": page[0] + (x1 + 1.0) * s, "y": page[1] + (y0 + y1) / 2 * s}

        def field_picture():
            field = c.placed(lambda: next(iter(widgets(c, role="TextInput")), None))
            time.sleep(3)  # the page's faces bake beside the frames
            shot, (w, _, rows) = c.screenshot()
            ppp = shot["pixels_per_point"]
            fx0, fy0, fx1, fy1 = (int(v * ppp) for v in field["rect"])
            return [bytes(rows[y][4 * fx0:4 * fx1]) for y in range(fy0, fy1)]

        fields_before = open_field(c, inside, holding="explanations")
        first = field_picture()
        c.key("Escape")
        field_closed(c, fields_before, "Escape")
        time.sleep(DOUBLE_CLICK_S)
        open_field(c, inside, holding="explanations")
        second = field_picture()
        check(len(first) == len(second) and len(first[0]) == len(second[0]),
              "the second field is not the size of the first")
        differing = sum(1 for a, b in zip(first, second) for i in range(0, len(a), 4)
                        if max(abs(a[i + k] - b[i + k]) for k in range(3)) > 64)
        total = len(first) * len(first[0]) // 4
        check(differing < 0.02 * total, f"the second field differs from the first in {differing} of {total} pixels")

        box = c.placed(lambda: next(iter(widgets(c, role="ComboBox", label="font-size")), None), timeout=30)
        time.sleep(DOUBLE_CLICK_S)
        # One press and release of the X pointer on the size box opens its list.
        ox, oy = window_origin(proc.pid)
        ppp = c.screenshot()[0]["pixels_per_point"]
        bx0, by0, bx1, by1 = box["rect"]
        pointer = RealPointer(c.drawn)
        pointer.move(ox + (bx0 + bx1) / 2 * ppp, oy + (by0 + by1) / 2 * ppp)
        pointer.down()
        pointer.up()
        entry = poll(lambda: [w for w in c.request("ui.inspect", {"limit": 3000})["widgets"] if w.get("label") == "8 pt"],
                     lambda found: found, "the size list opening at the first click", timeout=10, pause=0.1)
        check(len(field_values(c)) > fields_before, "the click on the size box closed the paragraph's field")
        keep_window(c, keep_shot)
        c.click(id=entry[0]["id"])
        wait_for_edit(c, "the paragraph set at 8 pt")
        c.key("Escape")
        field_closed(c, fields_before, "Escape after the size")
        save_and_wait(c)
        quit_cleanly(c, proc)
    # The paragraph's words are the page's only ones set at 8 pt in the roman face.
    bottoms = row_bottoms(path, ten_point * 0.8)
    steps = [round(b - a, 1) for a, b in zip(bottoms, bottoms[1:])]
    check(len(steps) >= 3, f"the rows at 8 pt: {bottoms}")
    new = max(set(steps), key=steps.count)
    check(abs(new / old - 0.8) < 0.03, f"rows {old:.2f} pt apart at 10 pt, {new:.2f} at 8 pt: {bottoms}")
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --check after the size: {r.stdout}{r.stderr}")


def main():
    program = sys.argv[1]
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    keep_drop_down = sys.argv[3] if len(sys.argv) > 3 else None
    keep_address = sys.argv[4] if len(sys.argv) > 4 else None
    keep_ligatures = sys.argv[5] if len(sys.argv) > 5 else None
    keep_size = sys.argv[6] if len(sys.argv) > 6 else None
    root = scratch_folder("zt_edit_text_")
    path = os.path.join(root, "report.pdf")
    make_pdf(path, root)
    before = render_gray(path, root, "before")
    os.makedirs(os.path.join(root, "images"))
    script = os.path.join(root, "dialogs.jsonl")
    red = os.path.join(root, "red.jpg")
    subprocess.run(["convert", "-size", "30x20", "xc:red", red], check=True)
    with open(script, "w") as f:
        f.write(json.dumps({"paths": [red]}) + "\n")
        f.write(json.dumps({"paths": [os.path.join(root, "images")]}) + "\n")
        f.write(json.dumps({"paths": ["/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"]}) + "\n")
    own_fonts = os.path.join(root, "data", "fonts")
    os.makedirs(own_fonts)
    shutil.copy(INSTALLED_FILE, own_fonts)
    proc, details, err = start(program, root, [path], {"LOCALAPPDATA": os.path.join(root, "local"),
                                                       "ZANTOREL_FILE_DIALOG": "script:" + script})
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 1, timeout=60)
        page, s = open_edit_tool(c)
        x0, y0 = page[0], page[1]

        def at(px, py):
            return {"x": x0 + px * s, "y": y0 + (792 - py) * s}

        inside = at(120, 706)
        open_field(c, inside, holding=HEADING)
        top_left, bottom_right = at(60, 730), at(560, 690)
        frame_box = lambda ppp: [top_left["x"] * ppp, top_left["y"] * ppp,  # noqa: E731
                                 bottom_right["x"] * ppp, bottom_right["y"] * ppp]
        # The field, its frame with the handles and the face's glyphs come in over frames.
        shot, first_ink = field_face_shot(c, lambda px, py: (at(px, py)["x"], at(px, py)["y"]), s, path, root,
                                          frame_box=frame_box)
        check(accent_pixels(shot, frame_box(shot[0]["pixels_per_point"])) > 40, "no editing frame around the heading")
        if keep:
            with open(keep, "wb") as f:
                f.write(base64.b64decode(shot[0]["png_base64"]))
        state = c.state()
        check(not state["documents"][0]["dirty"], "the click changed the document")

        c.type(" again")
        wait_value(c, lambda v: HEADING + " again" in v, "the typed words in the heading's field")
        c.key("Enter", ["ctrl"])
        state = c.wait_until(lambda st: st["documents"][0]["dirty"], timeout=30)
        check(state.get("notice") is None or "failed" not in (state.get("notice") or ""),
              f"the edit failed: {state.get('notice')}")
        save_and_wait(c)
        check_saved(path, before, root)
        check_document_fonts(c, proc.pid, at, s, path, root, keep_drop_down, first_ink)
        check_images(c, at, path, root)
        styled_checks(c, at, path, root)
        invisible_checks(c, at, path, root)
        load_font_checks(c, at, path)
        quit_cleanly(c, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
    logo_checks(program, root)
    address_checks(program, root, keep_address)
    ligature_checks(program, root, keep_ligatures)
    list_item_checks(program, root)
    accented_letter_checks(program, root)
    scan_cover_checks(program, root)
    reopen_and_size_checks(program, root, keep_size)


if __name__ == "__main__":
    run_checks(main)
