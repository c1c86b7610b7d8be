#!/usr/bin/python3
"""End-to-end check of the tool dialog window in a real window, under a private Xvfb.

    dialogs_e2e.py PROGRAM [SCREENSHOT_DIR]

The program starts with --create-images and two pictures: the "Create PDF from images"
dialog is up, "Use 72 DPI" and "Create" make "Images.pdf", which is saved through the
scripted file dialog; pdfinfo finds pages as large in points as the pictures in pixels.
"page.insert" of a PNG and a text file adds their pages, which two undo steps take away
again; "create.multiple" with a Word file among its inputs names it as left out.
A 30 x 20 PNG put on the X clipboard with xclip becomes "Clipboard.pdf" through
"create.clipboard": saved, its one page is 30 x 20 points and pdfimages lists the picture.
Then a 10-page PDF is opened over the control channel; "page.split" opens the Split
document dialog; its pages-per-file value is dragged to 3, the line then counts four files, and "Split" asks for a folder
through the scripted file dialog. qpdf checks the four files, which hold 3, 3, 3 and 1
pages, and pdftotext finds their first pages. With pages 2-4 selected, "page.replace"
takes a 3-page file through the scripted dialog and OK replaces them (pdftotext shows the
new text after the save); with 2-5 OK stays disabled. Rotate Pages turns the odd pages
clockwise (pdfinfo), Number pages gives 3-8 the labels A-i ... (qpdf --json: /S /r, /P A-
at index 2, page 9 keeps its number), and Revert after a deletion brings back the saved
file's 10 pages. Protect Using Password then sets a permissions password with 128-bit AES and
no printing, which qpdf --show-encryption reads back after the save; the JavaScript console
echoes its input with the engine's refusal, and Preferences shows today's date. Before them, "Add Bates numbering…" numbers the ten pages (pdftotext reads
000001 and 000010 where the right footer goes). The About dialog opens and Escape dismisses it; Ctrl+, shows the Preferences,
Ctrl+Shift+N with a typed page number goes to that page, and Escape closes the Print dialog
that Ctrl+P opened. With SCREENSHOT_DIR the
two dialogs and the clipboard document are saved
there as PNGs.
"""
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from control_e2e import PAGE_FIELD, Client, Failure, check, quit_without_saving, run_checks, standing_field, start
from edits_e2e import make_pdf, page_text, run, tool
from fields_e2e import field_properties, form_filling, large_form_save_at_once


def labels(c):
    widgets = c.request("ui.inspect")["widgets"]
    return [w.get("label") for w in widgets if w.get("label")]


def widget(c, label):
    for w in c.request("ui.inspect")["widgets"]:
        if w.get("label") == label:
            return w
    return None


def drawn_rect(c, label):
    """The rectangle of the widget once a frame has drawn it."""
    state = {}

    def drawn(_):
        found = widget(c, label)
        state["rect"] = found.get("rect") if found else None
        return state["rect"] is not None

    c.wait_until(drawn)
    return state["rect"]


def save_shot(c, folder, name):
    if not folder:
        return
    shot = c.request("ui.screenshot")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(base64.b64decode(shot["png_base64"]))


def page_sizes(path):
    info = tool("pdfinfo", "-f", "1", "-l", "99", path).stdout
    return [line.split(":", 1)[1].strip() for line in info.splitlines()
            if line.startswith("Page ") and " size:" in line]


def active_document(state):
    return next((d for d in state["documents"] if d["active"]), None)


def select(c, pages):
    reply = c.request("ui.set", {"key": "select", "value": pages})
    check(reply == {"set": "select", "value": pages}, f"select {pages}: {reply}")


def open_dialog(c, command, kind):
    run(c, command)
    c.wait_until(lambda s: s["dialog"] == kind, timeout=30)


def drawn_widget(c, label):
    """The first widget of this label that a frame has drawn (with its rectangle), or None."""
    return next((w for w in c.request("ui.inspect")["widgets"] if w.get("label") == label and w.get("rect")), None)


def click_shown(c, label):
    """Clicks the widget once a frame has drawn it where the frame before did: a dialog or a
    menu is measured hidden in its first frame and placed in the next one."""
    c.wait_until(lambda s: label in labels(c))
    c.placed(lambda: drawn_widget(c, label))
    c.click(label=label)


def choose(c, combo, entry):
    """Opens the drop-down `combo` and picks `entry` from its list."""
    click_shown(c, combo)
    c.wait_until(lambda s: entry in labels(c))

    def listed():
        # The open list is drawn last, over the dialog.
        found = [w for w in c.request("ui.inspect")["widgets"] if w.get("label") == entry and w["clickable"]
                 and w.get("rect")]
        return found[-1] if found else None

    # The list is placed in the frame after its first.
    c.placed(listed)
    c.click(id=listed()["id"])


def focused_input(c):
    """The text field that has the keyboard, or None."""
    return next((w for w in c.request("ui.inspect")["widgets"] if w["role"] == "TextInput" and w.get("focused")), None)


def wait_focused(c, what, timeout=30):
    """Returns once a text field has the keyboard: keys typed before go elsewhere."""
    try:
        return c.wait_until(lambda s: focused_input(c) is not None, timeout)
    except Failure:
        raise Failure(f"{what} did not take the keyboard") from None


def save_in_place(c):
    c.key("S", ["ctrl"])
    c.wait_until(lambda s: (s["notice"] or "").startswith("Saved") and not active_document(s)["dirty"], timeout=60)


def rotations(path, pages):
    info = tool("pdfinfo", "-f", "1", "-l", str(pages), path).stdout
    return [int(line.split(":", 1)[1]) for line in info.splitlines() if line.startswith("Page ") and " rot:" in line]


def page_dialogs(c, pdf, root):
    """Replace, Rotate Pages, Number pages and Revert on the 10-page document, saved in place."""
    replaced = "Only the page content changes: links, comments, form fields and bookmarks on the original pages stay."
    select(c, "2-4")
    open_dialog(c, "page.replace", "ReplacePages")
    c.wait_until(lambda s: replaced in labels(c))
    click_shown(c, "OK")
    c.wait_until(lambda s: s["dialog"] is None and active_document(s)["dirty"], timeout=60)
    select(c, "2-5")
    open_dialog(c, "page.replace", "ReplacePages")
    c.wait_until(lambda s: "The replacement file doesn't have that many pages." in labels(c))
    ok = widget(c, "OK")
    check(ok is not None and ok.get("enabled") is False, f"OK is offered for 4 pages from 3: {ok}")
    c.key("Escape")
    c.wait_until(lambda s: s["dialog"] is None)

    open_dialog(c, "page.rotate_dialog", "RotatePages")
    click_shown(c, "All")
    choose(c, "rotate-parity", "Odd Pages Only")
    click_shown(c, "OK")
    c.wait_until(lambda s: s["dialog"] is None)

    select(c, "3-8")
    open_dialog(c, "page.number", "NumberPages")
    choose(c, "label_style", "i, ii, iii")
    # The prefix field is the text field of the grid's next row, under the style drop-down.
    c.wait_until(lambda s: "label_style" in labels(c))
    sx0, sy0, sx1, sy1 = c.placed(lambda: drawn_widget(c, "label_style"))["rect"]
    fields = sorted((w for w in c.request("ui.inspect")["widgets"]
                     if w["role"] == "TextInput" and "rect" in w and abs(w["rect"][0] - sx0) < 4 and w["rect"][1] > sy1
                     and not standing_field(w)),
                    key=lambda w: w["rect"][1])
    check(fields, f"no prefix field under the style drop-down at {sx0, sy1}")
    fx0, fy0, fx1, fy1 = fields[0]["rect"]
    c.click(x=(fx0 + fx1) / 2, y=(fy0 + fy1) / 2)
    wait_focused(c, "the prefix field")
    c.type("A-")
    c.wait_until(lambda s: "Labels: A-i, A-ii \u2026 A-vi. Later pages keep their labels." in labels(c))
    click_shown(c, "OK")
    c.wait_until(lambda s: s["dialog"] is None)
    save_in_place(c)

    check(tool("qpdf", "--check", pdf).returncode == 0, "qpdf --check failed on the changed file")
    text = tool("pdftotext", "-f", "2", "-l", "4", pdf, "-").stdout
    for k in (1, 2, 3):
        check(f"New page {k}" in text, f"pages 2-4 do not show the new page {k}: {text!r}")
    check("Ten page 5" in page_text(pdf, 5), "page 5 was replaced too")
    turned = rotations(pdf, 10)
    check(turned == [90 if k % 2 else 0 for k in range(1, 11)], f"rotations: {turned}")
    labels_json = json.loads(tool("qpdf", "--json", "--json-key=pagelabels", pdf).stdout)["pagelabels"]
    at = {entry["index"]: entry["label"] for entry in labels_json}
    check(at.get(2) == {"/P": "u:A-", "/S": "/r", "/St": 1}, f"the labels at page 3: {labels_json}")
    check(at.get(8) == {"/S": "/D", "/St": 9}, f"page 9 lost its number: {labels_json}")

    # Revert: two pages deleted, then the saved version again.
    select(c, "1-2")
    run(c, "page.delete")
    c.wait_until(lambda s: active_document(s)["pages"] == 8, timeout=60)
    open_dialog(c, "file.revert", "Revert")
    click_shown(c, "Revert")
    state = c.wait_until(lambda s: s["dialog"] is None and active_document(s)["pages"] == 10, timeout=60)
    check(not active_document(state)["dirty"], "the reverted document is marked changed")
    check(tool("qpdf", "--show-npages", pdf).stdout.strip() == "10", "the saved file lost pages")


def create_from_images(c, root, shots):
    """The dialog the start opened: 72 DPI, Create, save; then insert, undo and combine."""
    c.wait_until(lambda s: s["dialog"] == "CreateImages", timeout=60)
    c.wait_until(lambda s: "Selected image files: 2" in labels(c))
    save_shot(c, shots, "create-images-dialog.png")
    click_shown(c, "Use 72 DPI (one point per pixel)")
    c.click(label="Create")
    state = c.wait_until(lambda s: len(s["documents"]) == 1, timeout=60)
    made = state["documents"][0]
    check(made["name"] == "Images.pdf" and made["pages"] == 2, f"made: {made}")
    check(state["dialog"] is None, f"the dialog stayed: {state['dialog']}")

    run(c, "file.save")
    saved = os.path.join(root, "Images.pdf")
    c.wait_until(lambda s: s["documents"][0]["path"] == saved and not s["documents"][0]["dirty"], timeout=60)
    check(tool("qpdf", "--check", saved).returncode == 0, "qpdf --check Images.pdf failed")
    sizes = page_sizes(saved)
    check(sizes == ["300 x 200 pts", "120 x 80 pts"], f"page sizes: {sizes}")

    # A picture and a text file inserted: one undo step each.
    run(c, "page.insert")
    c.wait_until(lambda s: s["documents"][0]["pages"] == 4, timeout=60)
    for pages in (3, 2):
        run(c, "edit.undo")
        c.wait_until(lambda s: s["documents"][0]["pages"] == pages, timeout=30)

    run(c, "create.multiple")
    state = c.wait_until(lambda s: (s["notice"] or "").startswith("Created a PDF"), timeout=60)
    check(state["notice"] == "Created a PDF from 3 files; left out: a.docx", f"notice: {state['notice']}")
    combined = active_document(state)
    check(combined and combined["name"] == "Combined.pdf" and combined["pages"] == 12, f"combined: {combined}")


def create_from_clipboard(c, root, shots):
    """A picture on the X clipboard becomes a one-page PDF."""
    picture = os.path.join(root, "clip.png")
    check(tool("convert", "-size", "30x20", "xc:orange", picture).returncode == 0, "convert clip.png")
    # xclip forks a server of the selection, which ends with the X server.
    owner = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", picture],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
    check(owner.returncode == 0, "xclip could not take the picture")
    run(c, "create.clipboard")
    state = c.wait_until(lambda s: (active_document(s) or {}).get("name") == "Clipboard.pdf", timeout=60)
    check(active_document(state)["pages"] == 1, f"clipboard document: {active_document(state)}")
    run(c, "file.save")
    saved = os.path.join(root, "Clipboard.pdf")
    c.wait_until(lambda s: (active_document(s) or {}).get("path") == saved and not active_document(s)["dirty"],
                 timeout=60)
    save_shot(c, shots, "clipboard-document.png")
    check(tool("qpdf", "--check", saved).returncode == 0, "qpdf --check Clipboard.pdf failed")
    check(page_sizes(saved) == ["30 x 20 pts"], f"page sizes: {page_sizes(saved)}")
    listed = tool("pdfimages", "-list", saved).stdout.splitlines()
    check(len(listed) == 3 and listed[2].split()[3:6] == ["30", "20", "rgb"], f"pdfimages: {listed}")


def bates_numbers(c, pdf, shots):
    """"Add Bates numbering…" opens the marks dialog with the placeholder in the right
    footer; OK numbers every page as one step, and the saved file reads 000001 on page 1
    and 000010 on page 10, at the bottom right."""
    run(c, "edit.bates")
    c.wait_until(lambda s: s["dialog"] == "Marks(HeaderFooter)")
    c.wait_until(lambda s: "Add Header and Footer" in labels(c) and "Applies to 10 pages" in labels(c))
    save_shot(c, shots, "marks-dialog.png")
    click_shown(c, "OK")
    state = c.wait_until(lambda s: s["dialog"] is None and active_document(s)["dirty"], timeout=60)
    check(not (state["notice"] or "").endswith("not available yet"), f"notice: {state['notice']}")
    run(c, "file.save")
    c.wait_until(lambda s: not active_document(s)["dirty"], timeout=60)
    check(tool("qpdf", "--check", pdf).returncode == 0, "qpdf --check after the Bates numbers failed")
    for page, number in ((1, "000001"), (10, "000010")):
        words = tool("pdftotext", "-f", str(page), "-l", str(page), "-bbox", pdf, "-").stdout
        line = next((w for w in words.splitlines() if f">{number}<" in w), None)
        check(line is not None, f"page {page} has no {number}")
        x_max = float(line.split('xMax="')[1].split('"')[0])
        y_max = float(line.split('yMax="')[1].split('"')[0])
        check(abs(x_max - (612 - 72)) < 2 and abs(y_max - (792 - 36)) < 4, f"{number} at {line}")


def text_inputs_below(c, label):
    """The text fields under the widget `label`, top to bottom."""
    top = widget(c, label)["rect"][1]
    return sorted((w for w in c.request("ui.inspect")["widgets"]
                   if w["role"] == "TextInput" and "rect" in w and w["rect"][1] > top and not standing_field(w)),
                  key=lambda w: w["rect"][1])


def protect_with_password(c, pdf, shots):
    """Protect Using Password: a permissions password, 128-bit AES and no printing, saved in place."""
    open_dialog(c, "protect.password", "Protect")
    c.wait_until(lambda s: "Requires user to enter a password for:" in labels(c))
    c.click(label="Editing")
    c.wait_until(lambda s: "The document opens without a password; this password is needed to change the "
                           "restrictions. It's applied when you save." in labels(c))
    for k in range(2):
        # A typed password adds a Strength line, which moves the boxes under it: they are read
        # again, once they stand still, before each click.
        def box():
            boxes = text_inputs_below(c, "Editing")
            return boxes[k] if len(boxes) >= 2 else None

        found = c.placed(box)
        check(found is not None, f"password boxes: {text_inputs_below(c, 'Editing')}")
        x0, y0, x1, y1 = found["rect"]
        c.click(x=(x0 + x1) / 2, y=(y0 + y1) / 2)
        c.wait_until(lambda s: (box() or {}).get("focused"), timeout=30)
        c.type("Owner-Secret-9")
    c.wait_until(lambda s: "Strength: Strong" in labels(c))
    shown = json.dumps(c.request("ui.inspect"))
    check("Owner-Secret-9" not in shown, "the typed password is shown to the control channel")
    c.click(label="Advanced Options \u2304")
    choose(c, "protect-algo", "Acrobat 7.0 and later (128-bit AES)")
    choose(c, "protect-print", "None")
    save_shot(c, shots, "protect-dialog.png")
    # The dialog closes at once and the notice follows when the edit is done: until then the
    # window may still show the notice of the step before (the revert's).
    earlier = c.state()["notice"]
    c.click(label="Apply")
    state = c.wait_until(lambda s: s["dialog"] is None and s["notice"] and s["notice"] != earlier, timeout=30)
    check(state["notice"] == "Password protection will be applied when you save", f"notice: {state['notice']}")
    save_in_place(c)
    shown = tool("qpdf", "--show-encryption", pdf).stdout
    for line in ("R = 4", "print low resolution: not allowed", "print high resolution: not allowed",
                 "stream encryption method: AESv2"):
        check(line in shown, f"{line!r} not in qpdf --show-encryption: {shown}")
    check(tool("qpdf", "--password=Owner-Secret-9", "--check", pdf).returncode == 0, "qpdf --check with the password")


def script_windows(c, shots):
    """The JavaScript console echoes its input and shows the value of the run; Preferences opens and closes."""
    open_dialog(c, "tools.js_console", "JsConsole")
    c.wait_until(lambda s: "Output appears here." in labels(c))
    run_top = widget(c, "Run")["rect"][1]
    box = max((w for w in c.request("ui.inspect")["widgets"] if w["role"] == "TextInput" and "rect" in w
               and w["rect"][3] <= run_top and not standing_field(w)), key=lambda w: w["rect"][1])
    x0, y0, x1, y1 = box["rect"]
    c.click(x=(x0 + x1) / 2, y=(y0 + y1) / 2)
    wait_focused(c, "the console's input")
    c.type("  1 + 1")
    # The typed text reaches the field in the frames after it; under load the window may
    # be between frames that show the button.
    c.wait_until(lambda s: "  1 + 1" in [w.get("value") for w in c.request("ui.inspect")["widgets"]]
                 and (widget(c, "Run") or {}).get("enabled", True) and widget(c, "Run") is not None, timeout=30)
    c.click(label="Run")
    c.wait_until(lambda s: "> 1 + 1" in labels(c))
    c.wait_until(lambda s: labels(c)[labels(c).index("> 1 + 1") + 1:][:1] == ["2"], timeout=30)
    save_shot(c, shots, "javascript-console.png")
    # The side panel's header has a Close of its own; the console's is drawn last, on top.
    closes = [w for w in c.request("ui.inspect")["widgets"] if w.get("label") == "Close"]
    c.click(id=closes[-1]["id"])
    c.wait_until(lambda s: s["dialog"] is None)

    open_dialog(c, "app.preferences", "Preferences")
    c.wait_until(lambda s: any(l.startswith("Today: ") for l in labels(c)))
    save_shot(c, shots, "preferences.png")
    c.key("Escape")
    c.wait_until(lambda s: s["dialog"] is None)


def shortcut_keys(c):
    """Shortcuts of the catalog pressed as keys: Ctrl+, shows the Preferences; Ctrl+Shift+N
    puts the keyboard into the page field, where a typed number and Return go to that page;
    Ctrl+P shows the Print dialog and Escape closes it."""
    c.key("Comma", ["ctrl"])
    c.wait_until(lambda s: s["dialog"] == "Preferences")
    c.key("Escape")
    c.wait_until(lambda s: s["dialog"] is None)
    c.key("Home")
    c.wait_until(lambda s: (s["active"] or {}).get("page") == 1)
    c.key("N", ["ctrl", "shift"])
    # The number is typed once the page field, as assistive tools see it, has the keyboard.
    c.wait_until(lambda s: any(w.get("focused") and w.get("value") == "1"
                               for w in c.request("ui.inspect", {"limit": 800})["widgets"]
                               if w["role"] == "TextInput" and w.get("description") == PAGE_FIELD), timeout=30)
    c.type("4")
    c.key("Enter")
    c.wait_until(lambda s: (s["active"] or {}).get("page") == 4)
    c.key("P", ["ctrl"])
    c.wait_until(lambda s: s["dialog"] == "Print")
    c.key("Escape")
    c.wait_until(lambda s: s["dialog"] is None)


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_dialogs_")
    pdf = os.path.join(root, "Ten.pdf")
    make_pdf(pdf, "Ten", 10)
    pictures = [os.path.join(root, "a.png"), os.path.join(root, "b.jpg")]
    check(tool("convert", "-size", "300x200", "gradient:red-blue", pictures[0]).returncode == 0, "convert a.png")
    check(tool("convert", "-size", "120x80", "plasma:", "-density", "300", pictures[1]).returncode == 0,
          "convert b.jpg")
    insert = os.path.join(root, "c.png")
    check(tool("convert", "-size", "40x20", "xc:green", insert).returncode == 0, "convert c.png")
    notes = os.path.join(root, "notes.txt")
    with open(notes, "w") as f:
        f.write("Some notes\n")
    docx = os.path.join(root, "a.docx")
    with open(docx, "wb") as f:
        f.write(b"PK\x03\x04 not a PDF")
    out = os.path.join(root, "parts")
    os.makedirs(out)
    three = os.path.join(root, "three.pdf")
    make_pdf(three, "New", 3)
    script = os.path.join(root, "dialogs.jsonl")
    with open(script, "w") as f:
        for paths in ([os.path.join(root, "Images.pdf")], [insert, notes], [pdf, docx, pictures[0], notes],
                      [os.path.join(root, "Clipboard.pdf")], [out], [three], [three]):
            f.write(json.dumps({"paths": paths}) + "\n")
    os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
    # The frames' figures, which the form filling's Ctrl+S reads (fields_e2e.py).
    os.environ["ZANTOREL_FRAME_STATS"] = os.path.join(root, "frames.jsonl")
    proc, details, err = start(program, root, ["--create-images", *pictures])
    try:
        c = Client(details["port"], details["token"], details["pid"])
        c.wait_until(lambda s: s["window"]["width"] > 0)
        create_from_images(c, root, shots)
        create_from_clipboard(c, root, shots)

        check(c.request("ui.open", {"path": pdf}) is not None, "ui.open")
        c.wait_until(lambda s: (active_document(s) or {}).get("name") == "Ten.pdf", timeout=60)

        run(c, "page.split")
        c.wait_until(lambda s: s["dialog"] == "Split")
        c.wait_until(lambda s: "Creates 10 files from 10 pages." in labels(c))
        # The pages-per-file value is dragged, a quarter page per point, until the dialog
        # counts four files (3 pages per file).
        def files_line():
            return next((l for l in labels(c) if re.fullmatch(r"Creates \d+ files? from 10 pages\.", l)), None)

        for step in range(12):
            shown = files_line()
            if shown == "Creates 4 files from 10 pages.":
                break
            fewer = shown is not None and int(shown.split()[1]) < 4
            x0, y0, x1, y1 = c.placed(lambda: drawn_widget(c, "split-pages"))["rect"]
            # A press near the last one soon after it is a double click, which turns the drag
            # field into a text box: the drags start by turns 30 points apart, beyond the
            # distance a double click allows, so that no wait on the clock is needed.
            x, y = (x0 + x1) / 2 + (15 if step % 2 else -15), (y0 + y1) / 2
            c.drag([x, y], [x + (-10 if fewer else 10), y])
            # The count line follows the value in a later frame; the next drag starts from it.
            try:
                c.wait_until(lambda s: files_line() != shown, timeout=30)
            except Failure:
                pass  # the drag changed nothing; the next one tries again, the check below tells
        check("Creates 4 files from 10 pages." in labels(c), f"the dialog shows: {labels(c)}")
        save_shot(c, shots, "split-dialog.png")
        split = widget(c, "Split")
        check(split is not None and split.get("enabled", True), f"Split is not offered: {split}")
        c.click(label="Split")
        state = c.wait_until(lambda s: (s["notice"] or "").startswith("Wrote "), timeout=60)
        check(state["notice"] == "Wrote 4 files to " + out, f"notice: {state['notice']}")
        check(state["dialog"] is None, f"the dialog stayed: {state['dialog']}")
        files = sorted(os.listdir(out))
        check(len(files) == 4, f"files: {files}")
        parts = (("Ten (pages 1-3).pdf", 3, 1), ("Ten (pages 4-6).pdf", 3, 4), ("Ten (pages 7-9).pdf", 3, 7),
                 ("Ten (page 10).pdf", 1, 10))
        for name, pages, first in parts:
            path = os.path.join(out, name)
            check(tool("qpdf", "--check", path).returncode == 0, f"qpdf --check {name} failed")
            count = tool("qpdf", "--show-npages", path).stdout.strip()
            check(count == str(pages), f"{name} has {count} pages, not {pages}")
            check(f"Ten page {first}" in page_text(path, 1), f"{name} does not begin with page {first}")

        bates_numbers(c, pdf, shots)
        page_dialogs(c, pdf, root)
        protect_with_password(c, pdf, shots)
        script_windows(c, shots)

        run(c, "help.about")
        c.wait_until(lambda s: s["dialog"] == "About")
        c.wait_until(lambda s: "PDF Ostrel \u2013 from Varnell" in labels(c))
        save_shot(c, shots, "about-dialog.png")
        c.key("Escape")
        c.wait_until(lambda s: s["dialog"] is None)
        shortcut_keys(c)

        # Form fields filled on the page (fields_e2e.py).
        form_filling(c, root, lambda name: save_shot(c, shots, name))
        large_form_save_at_once(c, root)

        # Field properties opened from a form's fields and applied (fields_e2e.py).
        field_properties(c, root, lambda name: save_shot(c, shots, name))

        # "Combined.pdf" was never saved: quitting asks, and "Don't save" (Ctrl+D) ends it.
        quit_without_saving(c, proc, err, 5)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    print("dialogs: passed")


if __name__ == "__main__":
    run_checks(main)
