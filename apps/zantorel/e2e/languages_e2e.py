#!/usr/bin/python3
"""End-to-end tour of the window in English, German, Arabic and Japanese, under a private Xvfb.

    languages_e2e.py PROGRAM CATALOG_DIR SHOT_DIR
    languages_e2e.py --clipped LANGUAGES PROGRAM SHOT_DIR

A reportlab PDF with a note, a highlight and a text box, three form fields, six bookmarks,
a title, an author and an attached file (qpdf --add-attachment). One start of PROGRAM per
language, with --language and --control, makes the same tour: the document, Home, the main
menu and each of its menus, the command palette, every side panel, every Tools page, and
every command of the command table that opens a dialog (those whose label ends in "…", as
the table marks a command that asks first, and the few that open one without asking):
opened, photographed and closed with Escape. The screenshots are kept in SHOT_DIR/LANG.

German: no widget's text overflows its widget anywhere; texts cut with "…" are document
data only (file names, titles, authors, dates, bookmarks); the same number of widgets as
in English at each stop of the tour. German, Arabic and Japanese: Tesseract (deu, ara,
jpn) reads at least four of the five menus and of five dialog titles in 2x crops of the
screenshots, as the catalogue in CATALOG_DIR translates them. The Arabic menus' labels are
their words' joined forms in visual order; drawn by PIL as the window shows them they
read, drawn wrongly on purpose (the joined forms backwards, or the letters unjoined in
typing order from left to right, as a toolkit without shaping draws them) they read as
none of the words. Japanese: no character drawn without a
glyph after the tour, nor after the menus, palette, panels and Tools pages in Simplified
and Traditional Chinese, switched to over the control channel in the same start.

With --clipped, every dialog of the command table is opened in each of the languages given
(codes, comma-separated), one start each: no control of any dialog reaches past the edge of
the part of its window it can be seen in (the widget records' "clipped"), as a choice cut at
the dialog's edge would.
"""
import base64
import contextlib
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata

from PIL import Image, ImageDraw, ImageFont

from control_e2e import Client, Failure, check, run_checks, start

LANGUAGES = ("en", "de", "ar", "ja")
TESSERACT = {"de": "deu", "ar": "ara", "ja": "jpn"}
# The main menu's groups, in the order the menu lists them.
MENU_GROUPS = ("File", "Edit", "Pages", "View", "Help")
# Dialogs whose titles are read: command id and the English title.
TITLED_DIALOGS = (
    ("print.dialog", "Print"),
    ("page.extract", "Extract pages"),
    ("page.number", "Number pages"),
    ("help.shortcuts", "Keyboard shortcuts"),
    ("app.preferences", "Preferences"),
)
# Commands that open a dialog at once, without the "…" of a command that asks first.
DIALOGS_WITHOUT_ELLIPSIS = ("help.about", "help.shortcuts", "file.revert", "comment.summarize")
# Rows with an ellipsis that open no dialog of the window: Combine Files is a view of its
# own, the palette a stop of its own; the find bar and the page number field are parts of
# the document's view.
NOT_DIALOGS = ("page.combine", "view.palette", "edit.find", "edit.advanced_search", "view.focus_page_input")
SIDE_PANELS = ("comments", "bookmarks", "pages", "fields", "layers", "attachments", "signatures",
               "accessibility", "tags", "search", "compare")
TOOL_PAGES = ("export", "fill_sign", "edit", "create", "combine", "organize", "comment", "scan",
              "protect", "redact", "compress", "form", "stamp", "certificate", "print_production",
              "measure", "compare", "actions", "accessibility", "standards", "search_index", "javascript", "ai")

TITLE = "Quarterly report of the northern region"
AUTHOR = "Mira Okonkwo-Lindqvist"
BOOKMARKS = [f"{kind} {k}" for k in (1, 2, 3) for kind in ("Chapter", "Section")]


def make_document(path):
    """Three pages: bookmarks, a note, a highlight, a text box, a text field, a checkbox and a list on the first page,
    a title and an author; the attachment is added by qpdf."""
    from reportlab.pdfgen import canvas
    raw = path + ".raw.pdf"
    c = canvas.Canvas(raw, pagesize=(612, 792))
    c.setTitle(TITLE)
    c.setAuthor(AUTHOR)
    c.setSubject("Sales figures")
    c.setKeywords("sales, regions")
    for k in (1, 2, 3):
        c.bookmarkPage(f"p{k}")
        c.bookmarkHorizontal(f"s{k}", 0, 650)
        c.addOutlineEntry(f"Chapter {k}", f"p{k}", level=0)
        c.addOutlineEntry(f"Section {k}.1", f"s{k}", level=1)
        c.setFont("Helvetica-Bold", 24)
        c.drawString(72, 700, f"Chapter {k}")
        c.setFont("Helvetica", 12)
        c.drawString(72, 660, "The northern region sold more than planned this quarter.")
        if k == 1:
            c.textAnnotation("Check these figures", Rect=(400, 690, 420, 710), relative=0)
            c.highlightAnnotation("Highlighted", Rect=(72, 655, 400, 672), relative=0, Color=[1, 1, 0])
            c.freeTextAnnotation("A text box", DA="(/Helv 12 Tf 0 g)", Rect=(72, 400, 272, 440), relative=0)
            c.drawString(72, 600, "Name:")
            c.acroForm.textfield(name="Name", value="Ann", x=130, y=592, width=200, height=22)
            c.drawString(72, 560, "Agree:")
            c.acroForm.checkbox(name="Agree", x=130, y=555, size=18, checked=True)
            c.acroForm.choice(name="Region", value="North", options=["North", "South"], x=130, y=515, width=120,
                              height=22)
        c.showPage()
    c.showOutline()
    c.save()
    note = os.path.join(os.path.dirname(path), "notes.txt")
    with open(note, "w") as f:
        f.write("Figures of the northern region\n")
    subprocess.run(["qpdf", raw, "--add-attachment", note, "--key=notes.txt", "--description=Figures", "--", path],
                   check=True)
    os.remove(raw)
    checked = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(checked.returncode == 0, f"qpdf --check of the tour's document: {checked.stdout}")
    listed = subprocess.run(["pdfdetach", "-list", path], capture_output=True, text=True).stdout
    check("notes.txt" in listed, f"the tour's document has no attachment: {listed}")


def read_catalog(folder, code):
    """The plain entries of a catalogue: English source -> translation, escapes resolved."""
    entries = {}
    unescape = {"n": "\n", "t": "\t", "\\": "\\"}
    with open(os.path.join(folder, f"{code}.tsv"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n").rstrip("\r")
            if not line or line.startswith("#"):
                continue
            columns = line.split("\t")
            if len(columns) != 3 or columns[0]:
                continue
            source, translation = (re.sub(r"\\(.)", lambda m: unescape.get(m.group(1), m.group(1)), col)
                                   for col in columns[1:])
            entries[source] = translation
    return entries


class Tour:
    """One start of the program in one language, and what each stop of its tour showed."""

    def __init__(self, program, language, document, root, shots):
        self.language = language
        self.root = os.path.join(root, language)
        self.shots = os.path.join(shots, language)
        os.makedirs(self.root)
        os.makedirs(self.shots, exist_ok=True)
        self.document = os.path.join(self.root, os.path.basename(document))
        shutil.copy(document, self.document)
        # Every file dialog a command asks for is cancelled.
        self.picks = os.path.join(self.root, "dialogs.jsonl")
        with open(self.picks, "w") as f:
            f.write('{"cancel": true}\n' * 200)
        os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + self.picks
        self.proc, details, self.err = start(program, self.root, ["--language", language, self.document])
        self.c = Client(details["port"], details["token"], details["pid"])
        self.stops = {}  # stop name -> widget records
        self.menu_entries = []  # the main menu's group entries, in menu order
        self.titles = {}  # dialog command -> its title widget
        self.dialogs = {}  # dialog command -> the dialog's state word
        self.dialog_widgets = {}  # dialog command -> the widgets of its window

    # --- waiting and looking -----------------------------------------------------------

    def state(self):
        return self.c.state()

    def wait(self, test, what, timeout=30):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            state = self.state()
            if test(state):
                return state
            time.sleep(0.05)
        raise Failure(f"{self.language}: {what} did not come ({self.state()['notice']})")

    def widgets(self):
        reply = self.c.request("ui.inspect", {"limit": 100000})
        check(not reply["truncated"], "the widget list was cut")
        return reply["widgets"]

    def settled_ids(self, timeout=30):
        """The ids of the widgets once two looks 0.2 s apart find the same set."""
        end = time.monotonic() + timeout
        ids = {w["id"] for w in self.widgets()}
        while time.monotonic() < end:
            time.sleep(0.2)
            again = {w["id"] for w in self.widgets()}
            if again == ids:
                return ids
            ids = again
        raise Failure(f"{self.language}: the window's widgets did not settle: {len(ids)} at the end")

    def widgets_until(self, test, what, timeout=30):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            widgets = self.widgets()
            if test(widgets):
                return widgets
            time.sleep(0.05)
        raise Failure(f"{self.language}: {what} was not drawn")

    def screenshot(self, name):
        shot = self.c.request("ui.screenshot")
        data = base64.b64decode(shot["png_base64"])
        with open(os.path.join(self.shots, f"{name}.png"), "wb") as f:
            f.write(data)
        image = Image.open(io.BytesIO(data))
        image.load()
        return image, shot["pixels_per_point"]

    def stop(self, name):
        """A stop of the tour: the screenshot, then the widgets of a frame drawn after it, both once the
        window's widgets have settled (panels such as Pages, Signatures and Attachments fill in on jobs
        after the state shows them, and their counts are compared between languages)."""
        self.settled_ids()
        image, scale = self.screenshot(name)
        self.stops[name] = self.widgets()
        return image, scale

    def fonts_settled(self):
        """The fonts of the language are in place: three frames in a row without a character missing a glyph.
        Until the first frames have been drawn with the language's faces the record may still be empty."""
        end = time.monotonic() + 60
        quiet = 0
        while quiet < 3:
            check(time.monotonic() < end, f"{self.language}: characters without a glyph: {self.state()['glyphs_missing']}")
            self.c.request("ui.screenshot", {"region": [0, 0, 8, 8]})
            quiet = quiet + 1 if not self.state()["glyphs_missing"] else 0

    # --- the stops -----------------------------------------------------------------------

    def begin(self):
        self.wait(lambda s: s["documents"] and s["documents"][0]["pages"] == 3 and s["language"] == self.language,
                  "the document", timeout=90)
        self.fonts_settled()
        # The notice of the start (drawing without a graphics processor) goes away by itself.
        self.wait(lambda s: s["notice"] is None, "the end of the start's notice")
        self.stop("document")

    def home(self):
        self.c.request("ui.set", {"key": "home", "value": "1"})
        self.wait(lambda s: s["home"], "Home")
        self.stop("home")
        tab = min((w for w in self.widgets() if w.get("label") == os.path.basename(self.document) and w.get("rect")),
                  key=lambda w: w["rect"][1])
        self.c.click(id=tab["id"])
        self.wait(lambda s: not s["home"], "the document's tab")

    def menus(self):
        """The main menu from its button at the left of the mode bar, then each of its menus by the pointer."""
        # The widgets present before the click are taken once the window stands still: on a
        # loaded machine the document's panels may still be filling in after the return from
        # Home, and their buttons would pass for the menu's.
        before = self.settled_ids()
        # The menu's button is the first of the mode bar, below the tab strip.
        strip = max(w["rect"][3] for w in self.widgets() if w.get("label") == os.path.basename(self.document)
                    and w.get("rect"))
        button = min((w for w in self.widgets() if w["role"] == "Button" and w.get("rect")
                      and strip <= w["rect"][1] < strip + 48), key=lambda w: w["rect"][0])
        self.c.click(id=button["id"])
        def entries(ws):
            return sorted((w for w in ws if w["id"] not in before and w["role"] == "Button"), key=lambda w: w["rect"][1])
        self.menu_entries = entries(self.widgets_until(lambda ws: len(entries(ws)) >= len(MENU_GROUPS), "the main menu"))
        check(len(self.menu_entries) == len(MENU_GROUPS),
              f"{self.language}: the main menu lists {[w.get('label') for w in self.menu_entries]}")
        # The menu's picture is read where its entries are: taken once they stand still, a
        # frame before and after the screenshot placing them alike (the menu may still be
        # moving in on a loaded machine).
        ids = [w["id"] for w in self.menu_entries]

        def placed(ws):
            rects = {w["id"]: w.get("rect") for w in ws}
            return [rects.get(i) for i in ids]

        for _ in range(100):
            seen = placed(self.widgets())
            self.menu_image = self.stop("menu")
            if placed(self.stops["menu"]) == seen and None not in seen:
                break
            time.sleep(0.1)
        for entry, rect in zip(self.menu_entries, placed(self.stops["menu"])):
            if rect:
                entry["rect"] = rect
        top = before | {w["id"] for w in self.menu_entries}
        previous = set()
        for group, entry in zip(MENU_GROUPS, self.menu_entries):
            x0, y0, x1, y1 = entry["rect"]
            self.c.request("ui.move", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2})
            opened = self.widgets_until(
                lambda ws: {w["id"] for w in ws} - top and {w["id"] for w in ws} - top != previous, f"the {group} menu")
            previous = {w["id"] for w in opened} - top
            self.stop(f"menu-{group}")
        # Escape closes the open menu, then the main menu.
        entries = {w["id"] for w in self.menu_entries}
        for _ in range(2):
            self.c.key("Escape")
            try:
                self.widgets_until(lambda ws: not {w["id"] for w in ws} & entries, "the closed menu", timeout=1)
                break
            except Failure:
                pass
        self.widgets_until(lambda ws: not {w["id"] for w in ws} & entries, "the closed menu", timeout=1)

    def palette(self):
        self.c.request("ui.command", {"id": "view.palette"})
        self.wait(lambda s: s["palette_open"], "the command palette")
        self.stop("palette")
        self.c.key("Escape")
        self.wait(lambda s: not s["palette_open"], "the closed palette")

    def panels(self, shots=True):
        for panel in SIDE_PANELS:
            self.c.request("ui.set", {"key": "panel", "value": panel})
            self.wait(lambda s: (s["right_panel"] or "").lower() == panel, f"the {panel} panel")
            if shots:
                self.stop(f"panel-{panel}")
            else:
                self.c.request("ui.screenshot", {"region": [0, 0, 8, 8]})

    def tool_pages(self, shots=True):
        for page in TOOL_PAGES:
            self.c.request("ui.set", {"key": "tool", "value": page})
            self.wait(lambda s: s["left_panel"] == f'Tool("{page}")', f"the {page} tools")
            if shots:
                self.stop(f"tool-{page}")
            else:
                self.c.request("ui.screenshot", {"region": [0, 0, 8, 8]})
        # Back on the document's tab, out of the Combine Files view the combine page may show.
        self.c.request("ui.set", {"key": "mode", "value": "all"})
        self.c.request("ui.set", {"key": "home", "value": "1"})
        self.wait(lambda s: s["home"], "Home")
        tab = min((w for w in self.widgets() if w.get("label") == os.path.basename(self.document) and w.get("rect")),
                  key=lambda w: w["rect"][1])
        self.c.click(id=tab["id"])
        self.wait(lambda s: not s["home"] and not s["combine"]["showing"], "the document's tab")

    def asked_files(self):
        try:
            with open(self.picks + ".log") as f:
                return len([line for line in f if line.strip()])
        except FileNotFoundError:
            return 0

    def dialog_commands(self):
        """The rows of the command table that may open a dialog, enabled with the tour's document open."""
        rows = self.c.request("ui.commands")["commands"]
        return [row["id"] for row in rows
                if (row["label"].endswith("\u2026") or row["id"] in DIALOGS_WITHOUT_ELLIPSIS)
                and row["id"] not in NOT_DIALOGS and row["enabled"]]

    def try_command(self, command):
        """Runs a command and tells what it opened: a dialog's state word, or None."""
        asked = self.asked_files()
        reply = self.c.call("ui.command", {"id": command})
        if "error" in reply:
            return None
        end = time.monotonic() + 2
        while time.monotonic() < end:
            s = self.state()
            if s["dialog"]:
                return s["dialog"]
            if self.asked_files() > asked:
                break  # a file dialog of the desktop, cancelled
            time.sleep(0.05)
        check(not s["palette_open"] and not (s["active"] or {}).get("find_open"), f"{command} opened a bar")
        return None

    def what_was_drawn(self, before):
        """What the window showed when a dialog did not come: the dialog the state names, the new top-level
        containers with their first labels, and a screenshot beside the tour's."""
        s = self.state()
        ws = self.widgets()
        tops = [w for w in ws if w["depth"] == 1]
        new = [f"{w['role']} {w.get('label')!r} rect {w.get('rect')}" for w in tops if w["id"] not in before]
        labels = [w.get("label") for w in ws if w["role"] == "Label" and w.get("label")][-8:]
        self.screenshot("dialog-not-drawn")
        return (f"state dialog {s['dialog']!r}, notice {s['notice']!r}; {len(tops)} top-level containers, new: "
                f"{new or 'none'}; last labels {labels}; screenshot dialog-not-drawn.png")

    def open_dialog(self, command, expected=None):
        before = {w["id"] for w in self.widgets() if w["depth"] == 1}
        word = self.try_command(command)
        if expected is not None:
            check(word == expected, f"{self.language}: {command} opened {word}, in English {expected}")
        if word is None:
            return None
        titled = command in dict(TITLED_DIALOGS)

        def contents(ws):
            """The widgets of the dialog's window: the first top-level container that was not there before and
            holds widgets (its own window's first frame only measures it)."""
            groups, inside = [], None
            for w in ws:
                if w["depth"] <= 1:
                    inside = [] if w["depth"] == 1 and w["id"] not in before else None
                    if inside is not None:
                        groups.append(inside)
                elif inside is not None:
                    inside.append(w)
            for inside in groups:
                labels = [w for w in inside if w["role"] == "Label" and w.get("rect") and w.get("label")]
                if inside and (labels or not titled):
                    return inside
            return None

        try:
            self.widgets_until(contents, f"the dialog of {command}", timeout=180)
        except Failure as failure:
            raise Failure(f"{failure}; {self.what_was_drawn(before)}") from None
        image, scale = self.stop(f"dialog-{command}")
        self.dialog_widgets[command] = contents(self.stops[f"dialog-{command}"]) or []
        labels = [w for w in contents(self.stops[f"dialog-{command}"]) or []
                  if w["role"] == "Label" and w.get("rect") and w.get("label")]
        if labels:
            self.titles[command] = (min(labels, key=lambda w: (w["rect"][1], w["rect"][0])), image, scale)
        self.c.key("Escape")
        self.wait(lambda s: s["dialog"] is None, f"{command}'s dialog closed by Escape")
        self.dialogs[command] = word
        return word

    def dialogs_tour(self, commands=None):
        """Every dialog command (or those given with the dialog they opened in English). The window first
        settles after the last Tools page, so that the document's containers coming back are not taken for a
        dialog's."""
        self.settled_ids()
        if commands is None:
            for command in self.dialog_commands():
                self.open_dialog(command)
        else:
            for command, word in commands.items():
                self.open_dialog(command, word)

    def finish(self):
        s = self.state()
        check(not any(d["dirty"] for d in s["documents"]), f"{self.language}: the tour changed the document")
        check(self.c.request("ui.quit")["quitting"], "quit")
        code = self.proc.wait(timeout=180)
        check(code == 0, f"{self.language}: exit code {code}: {open(self.err).read()[-3000:]}")

    def keep_log(self):
        """The program's own output kept beside the screenshots, its end printed, when the tour fails."""
        self.kill()
        kept = os.path.join(self.shots, f"{self.language}-program.log")
        shutil.copyfile(self.err, kept)
        with open(kept, errors="replace") as f:
            lines = f.read().splitlines()
        print(f"{self.language}: the program's last lines ({len(lines)} in {kept}):")
        for line in lines[-30:]:
            print(f"  {line[:300]}")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


# --- reading the pictures ------------------------------------------------------------------

def crop(image, scale, rect, pad=3):
    x0, y0, x1, y1 = rect
    box = [round((x0 - pad) * scale), round((y0 - pad) * scale), round((x1 + pad) * scale), round((y1 + pad) * scale)]
    part = image.crop(box).convert("L")
    return part.resize((part.width * 2, part.height * 2), Image.LANCZOS)


def tesseract(image, language, folder, name):
    path = os.path.join(folder, f"ocr-{name}.png")
    image.save(path)
    run = subprocess.run(["tesseract", path, "stdout", "-l", TESSERACT[language], "--psm", "7"],
                         capture_output=True, text=True)
    check(run.returncode == 0, f"tesseract: {run.stderr}")
    return run.stdout.strip()


def normal(text, language):
    text = unicodedata.normalize("NFKC", text)
    # Tesseract's Japanese model puts spaces between characters; the Arabic one may add a tatweel.
    text = text.replace("\u0640", "")
    return re.sub(r"\s+", "" if language == "ja" else " ", text).strip()


def reads(text, word, language):
    return normal(word, language) in normal(text, language)


def ocr_checks(tour, catalog, figures):
    """The menus and the dialog titles read back from 2x crops of the screenshots."""
    language = tour.language
    menus = []
    for group, entry in zip(MENU_GROUPS, tour.menu_entries):
        x0, y0, x1, y1 = entry["rect"]
        # The entry without the arrow of its menu at the right.
        picture = crop(*tour.menu_image, (x0, y0, x0 + (x1 - x0) * 0.75, y1), pad=1)
        text = tesseract(picture, language, tour.shots, f"menu-{group}")
        menus.append((catalog[group], text, reads(text, catalog[group], language)))
    titles = []
    for command, english in TITLED_DIALOGS:
        check(command in tour.titles, f"{language}: no title was found in the dialog of {command}")
        title, image, scale = tour.titles[command]
        text = tesseract(crop(image, scale, title["rect"]), language, tour.shots, f"title-{command}")
        titles.append((catalog[english], text, reads(text, catalog[english], language)))
    figures[language] = {"menus": menus, "titles": titles}
    for what, results in (("menus", menus), ("dialog titles", titles)):
        read = sum(ok for _, _, ok in results)
        print(f"{language}: tesseract -l {TESSERACT[language]} reads {read} of {len(results)} {what}: "
              + "; ".join(f"{want!r} as {got!r}" for want, got, _ in results))
        check(read >= 4, f"{language}: tesseract reads {read} of 5 {what}: {results}")


def arabic_font():
    """The face fontconfig gives for Arabic, the one the interface's fallback takes."""
    path = subprocess.run(["fc-match", "-f", "%{file}", ":lang=ar"], capture_output=True, text=True).stdout.strip()
    check(os.path.exists(path), f"no Arabic face: {path!r}")
    return path


ARABIC_FORMS = range(0xFB50, 0xFF00)


def logical_text(shown):
    """The typing order of a shown right-to-left word: its presentation forms read from the right, as base letters."""
    return "".join(unicodedata.normalize("NFKC", ch) for ch in reversed(shown))


def arabic_drawn_wrongly(shown, words, height, folder):
    """The menus' words drawn by PIL, each glyph where its code point is, at the menu's text size: as the window
    shows them (its labels: joined forms in visual order), the control; the joined forms backwards; the letters
    unjoined left to right in typing order, as a toolkit without shaping draws them; and the letters unjoined in
    visual order."""
    font = ImageFont.truetype(arabic_font(), max(12, round(height * 0.7)), layout_engine=ImageFont.Layout.BASIC)
    ways = {
        "as shown": lambda label, word: label,
        "joined, backwards": lambda label, word: label[::-1],
        "unjoined, backwards": lambda label, word: word,
        "unjoined, in visual order": lambda label, word: word[::-1],
    }
    results = {}
    for n, (way, order) in enumerate(ways.items()):
        read = []
        for k, (label, word) in enumerate(zip(shown, words)):
            text = order(label, word)
            left, top, right, bottom = font.getbbox(text)
            image = Image.new("L", (right - left + 12, bottom - top + 12), 255)
            ImageDraw.Draw(image).text((6 - left, 6 - top), text, font=font, fill=0)
            image = image.resize((image.width * 2, image.height * 2), Image.LANCZOS)
            got = tesseract(image, "ar", folder, f"drawn-{n}-{k}")
            read.append((word, got, reads(got, word, "ar")))
        results[way] = read
    return results


def arabic_checks(tour, catalog, figures):
    """The menus' labels are joined forms in visual order; drawn backwards or unjoined and backwards, they read as
    none of the words. Tesseract reads most Arabic words whose letters stand unjoined in visual order, so the
    joining is shown by the labels, which are what the window draws."""
    words = [catalog[group] for group in MENU_GROUPS]
    shown = [entry["label"] for entry in tour.menu_entries]
    for word, label in zip(words, shown):
        check(all(ord(ch) in ARABIC_FORMS for ch in label if not ch.isspace()) and logical_text(label) == word,
              f"ar: the menu {word!r} is shown as {label!r}, not as its joined forms in visual order")
    height = tour.menu_entries[0]["rect"][3] - tour.menu_entries[0]["rect"][1]
    results = arabic_drawn_wrongly(shown, words, height, tour.shots)
    figures["ar-drawn"] = results
    for way, read in results.items():
        print(f"ar: PIL draws the menus {way}: tesseract reads {sum(ok for _, _, ok in read)} of 5: "
              + "; ".join(f"{want!r} as {got!r}" for want, got, _ in read))
    check(sum(ok for _, _, ok in results["as shown"]) >= 4, f"ar: the menus drawn by PIL do not read: {results}")
    for way in ("joined, backwards", "unjoined, backwards"):
        check(not any(ok for _, _, ok in results[way]), f"ar: the menus drawn {way} still read: {results[way]}")


# --- the German checks ---------------------------------------------------------------------

DATE = re.compile(r"\d{1,4}[./-]\d{1,2}[./-]\d{1,4}|\d{1,2}:\d{2}")


def document_data(tour):
    return [os.path.basename(tour.document), tour.document, os.path.dirname(tour.document), TITLE, AUTHOR,
            "Sales figures", "sales, regions", "notes.txt", "Figures", "Check these figures", "A text box",
            "Highlighted", "ReportLab PDF Library - www.reportlab.com", *BOOKMARKS, "Ann", "North", "Name", "Agree",
            "Region"]


def is_document_data(widget, data):
    for text in (widget.get("label"), widget.get("value")):
        if not text:
            continue
        shown = text.rstrip("\u2026").strip()
        if DATE.search(text) or any(item in text or (shown and item.startswith(shown)) for item in data):
            return True
    return False


def german_checks(de, en):
    data = document_data(de)
    faults = []
    for name, widgets in de.stops.items():
        overflowing = [w.get("label") for w in widgets if w.get("overflow")]
        if overflowing:
            faults.append(f"{name}: texts past their widget's edge: {overflowing}")
        cut = [w.get("label") or w.get("value") for w in widgets if w.get("elided") and not is_document_data(w, data)]
        if cut:
            faults.append(f"{name}: interface texts cut with an ellipsis: {cut}")
        if name in en.stops and len(widgets) != len(en.stops[name]):
            faults.append(f"{name}: {len(widgets)} widgets, in English {len(en.stops[name])}")
        elif name not in en.stops:
            faults.append(f"{name}: no such stop in English")
    missing = [name for name in en.stops if name not in de.stops]
    if missing:
        faults.append(f"stops of the English tour not made in German: {missing}")
    check(all(isinstance(w.get("overflow"), bool) and isinstance(w.get("elided"), bool)
              for widgets in de.stops.values() for w in widgets), "widget records without the text-fit probe")
    check(not faults, "de: " + " | ".join(faults))


def report_fit(tour):
    """The overflowing and cut texts of a language, for the log."""
    for name, widgets in tour.stops.items():
        overflowing = [w.get("label") for w in widgets if w.get("overflow")]
        cut = [w.get("label") for w in widgets if w.get("elided")]
        if overflowing or cut:
            print(f"{tour.language} {name}: overflow {overflowing} elided {cut}")


def chinese_checks(tour):
    """In the Japanese start: the interface switched to Simplified and then Traditional Chinese, its menus, palette,
    panels and Tools pages drawn, and no character without a glyph."""
    kept = (tour.language, tour.shots, tour.stops, tour.menu_entries, tour.menu_image)
    for code in ("zh-hans", "zh-hant"):
        tour.c.request("ui.set", {"key": "language", "value": code})
        tour.wait(lambda s: s["language_drawn"] == code, code)
        tour.fonts_settled()
        tour.language, tour.stops = code, {}
        tour.shots = os.path.join(os.path.dirname(kept[1]), code)
        os.makedirs(tour.shots, exist_ok=True)
        tour.menus()
        tour.palette()
        tour.panels(shots=False)
        tour.tool_pages(shots=False)
        tour.fonts_settled()  # the atlas takes the glyphs of new text some frames after it is drawn
        missing = tour.state()["glyphs_missing"]
        check(missing == [], f"{code}: characters drawn without a glyph: {missing}")
        print(f"{code}: menus, palette, panels and Tools pages drawn with every glyph")
    tour.language, tour.shots, tour.stops, tour.menu_entries, tour.menu_image = kept


@contextlib.contextmanager
def touring(tour):
    """A tour's start: the program's log is kept when its body fails, and the program ends with it."""
    try:
        yield tour
    except BaseException:
        tour.keep_log()
        raise
    finally:
        tour.kill()


def clipped_controls(tour):
    """Each dialog's controls that reach past the left or right edge of the part of its window they can be seen in
    (a choice cut at the dialog's edge), by dialog command."""
    faults = {}
    for command, widgets in tour.dialog_widgets.items():
        cut = [f"{w['role']} {w.get('label')!r} {w.get('rect')}" for w in widgets if w.get("clipped")]
        if cut:
            faults[command] = cut
    return faults


def clipped_main(languages, program, shots):
    """--clipped: every dialog of the command table in each of LANGUAGES (codes, comma-separated), one start of the
    program each: no control of any dialog is cut at its edge."""
    began = time.monotonic()
    root = tempfile.mkdtemp(prefix="zt_clipped_")
    os.makedirs(shots, exist_ok=True)
    faults = {}
    try:
        document = os.path.join(root, "Quarterly report.pdf")
        make_document(document)
        for language in languages.split(","):
            tour = Tour(program, language, document, root, shots)
            with touring(tour):
                tour.begin()
                tour.dialogs_tour()
                tour.finish()
            check(len(tour.dialog_widgets) >= 20, f"{language}: only {len(tour.dialog_widgets)} dialogs opened")
            cut = clipped_controls(tour)
            if cut:
                faults[language] = cut
            print(f"clipped: {language}: {len(tour.dialog_widgets)} dialogs, {len(cut)} with controls cut, "
                  f"after {time.monotonic() - began:.0f} s")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    check(not faults, f"controls cut at their dialog's edge: {json.dumps(faults, ensure_ascii=False)}")
    print(f"clipped: passed in {time.monotonic() - began:.0f} s")


def main():
    if sys.argv[1] == "--clipped":
        return clipped_main(*sys.argv[2:5])
    program, catalogs, shots = sys.argv[1:4]
    began = time.monotonic()
    root = tempfile.mkdtemp(prefix="zt_languages_")
    os.makedirs(shots, exist_ok=True)
    try:
        document = os.path.join(root, "Quarterly report.pdf")
        make_document(document)
        tours, figures, english_dialogs = {}, {}, None
        for language in LANGUAGES:
            print(f"languages: {language}")
            tour = Tour(program, language, document, root, shots)
            with touring(tour):
                tour.begin()
                tour.home()
                tour.menus()
                tour.palette()
                tour.panels()
                tour.tool_pages()
                tour.dialogs_tour(english_dialogs)
                if english_dialogs is None:
                    english_dialogs = dict(tour.dialogs)
                    print(f"en: {len(english_dialogs)} dialogs: {english_dialogs}")
                    titled = [command for command, _ in TITLED_DIALOGS]
                    check(all(command in english_dialogs for command in titled),
                          f"the dialogs whose titles are read did not all open: {titled}")
                if language == "ja":
                    tour.fonts_settled()
                    missing = tour.state()["glyphs_missing"]
                    check(missing == [], f"ja: characters drawn without a glyph after the tour: {missing}")
                    chinese_checks(tour)
                tour.finish()
            tours[language] = tour
            report_fit(tour)
            if language == "de":
                german_checks(tour, tours["en"])
            if language in TESSERACT:
                catalog = read_catalog(catalogs, language)
                ocr_checks(tour, catalog, figures)
                if language == "ar":
                    arabic_checks(tour, catalog, figures)
            print(f"languages: {language} done after {time.monotonic() - began:.0f} s")
        with open(os.path.join(shots, "tesseract.json"), "w") as f:
            json.dump(figures, f, ensure_ascii=False, indent=1)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(f"languages: passed in {time.monotonic() - began:.0f} s")


if __name__ == "__main__":
    run_checks(main)
