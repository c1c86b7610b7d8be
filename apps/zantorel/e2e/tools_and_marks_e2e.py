#!/usr/bin/python3
"""End-to-end checks that the window says what this build does and keeps up with the
document, in a real window under a private Xvfb, driven over the control channel with the
real X pointer (xdotool; each press held 80 to 150 ms, as a person holds it).

    tools_and_marks_e2e.py CASE PROGRAM

catalogue: the Edit a PDF page opens without a milestone notice, and the Add search index
    page (none of whose tools this build has) with its notice. "Console" on the Use
    JavaScript page opens the JavaScript console, "Cloud" and "Stamp" on the Add comments
    page choose the cloud tool and show the stamps, "Audit space usage" on the Compress a
    PDF page opens the Space Audit: none of them says it ships later.
compare: a four-page pair, one word changed on page 3, compared; page 1 of the new version
    deleted: the row reads "Replaced · page 2" (no row says page 3), the blue mark is on
    page 2 and none on page 3, and a click on the row shows page 2.
scale: "Calibrate from two points" and two clicks on the ends of a 144-point line take the
    line's length as the page distance; 10 ft typed as the real distance and "Apply scale"
    write a measuring viewport, which qpdf reads in the saved file; a distance measured over
    the line then reads 10.00 ft (20.00 ft had the calibration not taken the 144 points), in the file (mutool) and in the Measure page's list, which
    its job fills; the measurements exported as CSV through the scripted save dialog are
    read by Python's csv after the notice.
notices: Clear form and Import data say what they did ("Form cleared", "Imported
    values.xfdf"; pdftk reads the fields of the file saved after each); the merged CSV of
    two data files is written after the save dialog and told once it is there (Python's
    csv reads it); an attachment saved through the save dialog equals pdfdetach's copy.
colour: a right click on a rectangle comment opens its menu; the pointer on "Colour"
    opens the colour chooser beside it; a click on "Red" recolours the comment (qpdf reads
    its /C in the saved file) and closes the menu.
recovered: a change kept in a recovery snapshot by an end the system asked for; the next
    start opens another file from its command line and recovers the snapshot: the recovered
    document comes as a tab of its own behind the file the user asked for, which keeps the
    focus.
"""
import csv
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from compare_changes_e2e import active_document, page_colours, page_has_colour, start_comparison
from compare_changes_e2e import write_pdf as text_pdf
from control_e2e import check, poll, quit_cleanly, quit_without_saving, run_checks, window_with
from control_e2e import write_pdf
from data_exchange_e2e import field_values
from measure_e2e import shot


def tool(*args):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True)


def widgets(c, query=""):
    return c.request("ui.inspect", {"limit": 3000, "query": query})["widgets"]


def labelled(c, label):
    return [w for w in widgets(c, label) if w.get("label") == label and w.get("rect")]


def window_origin(pid):
    found = tool("xdotool", "search", "--sync", "--pid", pid).stdout.split()
    check(found, "xdotool found no window")
    geometry = tool("xdotool", "getwindowgeometry", "--shell", found[-1]).stdout
    values = dict(line.split("=") for line in geometry.split())
    return int(values["X"]), int(values["Y"])


class Pointer:
    """The X pointer as a person moves it: to a point of the window (in points; the window's
    scale is 1 under Xvfb), pressed, held 80 to 150 ms and let go, each step drawn."""

    def __init__(self, c, proc):
        self.c = c
        self.origin = window_origin(proc.pid)

    def move(self, x, y):
        tool("xdotool", "mousemove", "--sync", int(self.origin[0] + x), int(self.origin[1] + y))
        self.c.drawn()

    def click(self, x, y, button=1, hold=0.12):
        self.move(x, y)
        tool("xdotool", "mousedown", button)
        time.sleep(hold)
        tool("xdotool", "mouseup", button)
        self.c.drawn()

    def double_click(self, x, y):
        self.move(x, y)
        for _ in range(2):
            tool("xdotool", "mousedown", 1)
            time.sleep(0.06)
            tool("xdotool", "mouseup", 1)
            time.sleep(0.06)
        self.c.drawn()

    def click_widget(self, label, button=1, pick=None):
        """Clicks the widget labelled LABEL once two looks find it in the same place."""
        def found():
            candidates = [w for w in labelled(self.c, label) if w.get("enabled", True)]
            if pick:
                candidates = [w for w in candidates if pick(w)]
            return candidates[0] if candidates else None

        w = self.c.placed(found, timeout=60)
        check(w is not None, f"no widget {label!r}")
        x0, y0, x1, y1 = w["rect"]
        self.click((x0 + x1) / 2, (y0 + y1) / 2, button)
        return w


def run(c, command):
    check(c.request("ui.command", {"id": command}) == {"ran": command}, f"{command} did not run")


def notice(c, text, timeout=60):
    return c.wait_until(lambda s: (s["notice"] or "") == text, timeout=timeout)


def save_in_place(c):
    c.key("S", ["ctrl"])
    c.wait_until(lambda s: not active_document(s)["dirty"], timeout=90)


def page_rect(c):
    state = c.steady_page()
    return state["active"]["pages_on_screen"][0]["rect"]


def on_screen(rect, x, y, height=792, width=612):
    """A point of the page (PDF units, y upward) on the screen."""
    scale = (rect[2] - rect[0]) / width
    return rect[0] + x * scale, rect[1] + (height - y) * scale


def drawing_pdf(path, extra_objects=(), annots=""):
    """One US Letter page with a 144-point line from (100, 400) and a line of text."""
    content = "100 400 m 244 400 l S BT /F1 24 Tf 72 600 Td (Scale check) Tj ET"
    bodies = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
              f"/Resources << /Font << /F1 5 0 R >> >> {annots}>>",
              f"<< /Length {len(content)} >>\nstream\n{content}\nendstream",
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", *extra_objects]
    write_pdf(path, bodies)
    check(tool("qpdf", "--check", path).returncode == 0, f"qpdf --check {path}")


def qpdf_objects(path):
    read = json.loads(tool("qpdf", "--json", "--json-key=pages", "--json-key=qpdf", path).stdout)
    return read["pages"], read["qpdf"][1]


def first_page(path):
    pages, objects = qpdf_objects(path)
    return objects["obj:" + pages[0]["object"]]["value"], objects


def resolved(objects, value):
    if isinstance(value, str) and value.endswith(" R"):
        return objects["obj:" + value]["value"]
    return value


# --- catalogue ----------------------------------------------------------------------------

def open_tool_page(c, page, title):
    check(c.request("ui.set", {"key": "tool", "value": page}).get("set") == "tool", f"tool {page}")
    c.wait_until(lambda s: s["left_panel"] == f'Tool("{page}")' and labelled(c, title), timeout=30)
    c.drawn()


def milestone_notices(c):
    return [w["label"] for w in widgets(c, "milestone") if (w.get("label") or "").startswith("Coming in milestone")]


def no_later_notice(c, what):
    notice_text = c.state()["notice"] or ""
    check("ships in milestone" not in notice_text and "not available yet" not in notice_text,
          f"{what} said: {notice_text}")


def in_tools_panel(w):
    return w["rect"][0] < 400  # the Tools panel stands at the window's left


def catalogue_case(program, root):
    paper = os.path.join(root, "paper.pdf")
    drawing_pdf(paper)
    with window_with(program, root, [paper]) as (c, proc):
        pointer = Pointer(c, proc)
        open_tool_page(c, "edit", "Edit a PDF")
        check(labelled(c, "Attach file"), "the Edit page has no Attach file row")
        check(not milestone_notices(c), f"the Edit page says: {milestone_notices(c)}")
        shot(c, "edit-page.png")
        open_tool_page(c, "search_index", "Add search index")
        check(milestone_notices(c) == ["Coming in milestone M12. Items marked Ready work today."],
              f"the Add search index page's notice: {milestone_notices(c)}")
        print("catalogue: only the page of planned tools has the milestone notice")

        open_tool_page(c, "javascript", "Use JavaScript")
        check(not milestone_notices(c), "the JavaScript page says its tools come later")
        pointer.click_widget("Console", pick=in_tools_panel)
        c.wait_until(lambda s: s["dialog"] == "JsConsole", timeout=30)
        no_later_notice(c, "Console")
        c.key("Escape")
        c.wait_until(lambda s: s["dialog"] is None, timeout=30)

        open_tool_page(c, "comment", "Add comments")
        pointer.click_widget("Cloud", pick=in_tools_panel)
        c.wait_until(lambda s: s["quick_tool"] == "cloud", timeout=30)
        no_later_notice(c, "Cloud")
        pointer.click_widget("Stamp", pick=in_tools_panel)
        c.wait_until(lambda s: s["left_panel"] == 'Tool("stamp")', timeout=30)
        no_later_notice(c, "Stamp")
        c.key("Escape")

        open_tool_page(c, "compress", "Compress a PDF")
        pointer.click_widget("Audit space usage", pick=in_tools_panel)
        c.wait_until(lambda s: s["dialog"] == "AuditSpace", timeout=120)
        no_later_notice(c, "Audit space usage")
        shot(c, "space-audit.png")
        print("catalogue: Console, Cloud, Stamp and Audit space usage run their tools")
        quit_cleanly(c, proc)


# --- compare ------------------------------------------------------------------------------

def rows_with(c, text):
    return [w.get("label") for w in widgets(c, "page") if text in (w.get("label") or "")]


def page_shows_text(c, page):
    """Whether the page is drawn (its dark text pixels on screen), so a missing mark is seen missing."""
    return page_colours(c, page, {"ink": (0, 0, 0)})["ink"]


def compare_case(program, root):
    old_pages = [[f"Page{p} alpha beta gamma delta"] for p in range(1, 5)]
    new_pages = [line[:] for line in old_pages]
    new_pages[2] = ["Page3 alpha beta omega delta"]
    old, new = os.path.join(root, "old.pdf"), os.path.join(root, "new.pdf")
    text_pdf(old, old_pages)
    text_pdf(new, new_pages)
    with window_with(program, root, [old, new]) as (c, proc):
        start_comparison(c, "new.pdf")
        c.wait_until(lambda s: s["right_panel"] == "Compare" and s["notice"] == "1 difference found", timeout=120)
        c.wait_until(lambda s: rows_with(c, "Replaced \u00b7 page") == ["Replaced \u00b7 page 3"], timeout=30)
        check(page_has_colour(c, 3, "blue"), "no mark on page 3")

        check(c.request("ui.set", {"key": "page", "value": "1"}).get("set") == "page", "page 1")
        run(c, "page.delete")
        c.wait_until(lambda s: active_document(s)["pages"] == 3, timeout=60)
        c.wait_until(lambda s: rows_with(c, "Replaced \u00b7 page") == ["Replaced \u00b7 page 2"], timeout=30)
        check(page_has_colour(c, 2, "blue"), "the mark did not move with its word to page 2")
        poll(lambda: page_shows_text(c, 3), bool, "page 3 drawn", timeout=60, pause=0.3)
        left = page_colours(c, 3, {"blue": (51, 114, 242)})
        check(not left["blue"], "a mark stayed on page 3, where the word no longer is")
        shot(c, "compare-after-delete.png")
        check(c.request("ui.set", {"key": "page", "value": "3"}).get("set") == "page", "page 3")
        c.wait_until(lambda s: s["active"]["page"] == 3)
        rows = [w for w in labelled(c, '"gamma" \u2192 "omega"')]
        check(rows, f"no row of the replaced word: {rows_with(c, '')[:20]}")
        Pointer(c, proc).click_widget('"gamma" \u2192 "omega"')
        c.wait_until(lambda s: s["active"]["page"] == 2, timeout=30)
        print("compare: the mark and row moved with their page when page 1 was deleted")
        quit_without_saving(c, proc, None, 1)


# --- scale --------------------------------------------------------------------------------

def retype(c, pointer, label, role, text):
    """The field labelled LABEL taken with the pointer (a number box by a double click, a
    text box by a click), its text replaced and Enter pressed."""
    w = c.placed(lambda: next((x for x in labelled(c, label) if x.get("role") == role), None), timeout=30)
    x0, y0, x1, y1 = w["rect"]
    (pointer.double_click if role == "Slider" else pointer.click)((x0 + x1) / 2, (y0 + y1) / 2)
    c.key("A", ["ctrl"])
    c.type(text)
    c.key("Enter")
    c.drawn()


def measurement_annotations(path):
    page, objects = first_page(path)
    found = []
    for ref in resolved(objects, page.get("/Annots", [])) or []:
        value = resolved(objects, ref)
        if value.get("/Subtype") == "/Line":
            found.append(value)
    return found


def scale_case(program, root):
    paper = os.path.join(root, "drawing.pdf")
    drawing_pdf(paper)
    csv_out = os.path.join(root, "measured.csv")
    script = os.path.join(root, "dialogs.jsonl")
    with open(script, "w") as f:
        f.write(json.dumps({"paths": [csv_out]}) + "\n")
    with window_with(program, root, [paper], {"ZANTOREL_FILE_DIALOG": "script:" + script}) as (c, proc):
        pointer = Pointer(c, proc)
        run(c, "measure.scale")
        c.wait_until(lambda s: s["left_panel"] == 'Tool("measure")', timeout=30)
        pointer.click_widget("Calibrate from two points")
        c.wait_until(lambda s: s["quick_tool"] == "measure-calibrate", timeout=30)
        rect = page_rect(c)
        # A little off the line's ends: snapping takes the clicks onto them.
        for x, y in ((101, 401), (243, 399)):
            pointer.click(*on_screen(rect, x, y))
        # The second click ends the calibration: the tool stays, with no point begun.
        c.drawn()
        retype(c, pointer, "Real distance", "Slider", "10")
        retype(c, pointer, "Unit", "TextInput", "ft")
        c.wait_until(lambda s: [w.get("value") for w in labelled(c, "Unit") if w.get("role") == "TextInput"] == ["ft"],
                     timeout=20)
        shot(c, "scale-form.png")
        pointer.click_widget("Apply scale")
        c.wait_until(lambda s: active_document(s)["dirty"], timeout=30)
        save_in_place(c)
        check(tool("qpdf", "--check", paper).returncode == 0, "qpdf --check after the scale")
        page, objects = first_page(paper)
        viewports = resolved(objects, page.get("/VP"))
        check(isinstance(viewports, list) and len(viewports) == 1, f"the page's viewports: {page.get('/VP')}")
        viewport = resolved(objects, viewports[0])
        measure = resolved(objects, viewport.get("/Measure"))
        check(measure and "ft" in json.dumps(measure), f"the viewport's scale: {measure}")
        print(f"scale: calibrated on the line, applied as {measure.get('/R')}")

        # A distance over the same line reads 10 ft under the new scale.
        pointer.click_widget("Distance")
        c.wait_until(lambda s: s["quick_tool"] == "measure-distance", timeout=30)
        rect = page_rect(c)
        for x, y in ((101, 401), (243, 399)):
            pointer.click(*on_screen(rect, x, y))
        c.wait_until(lambda s: active_document(s)["dirty"], timeout=30)
        c.wait_until(lambda s: [w for w in widgets(c, "10.00 ft") if (w.get("label") or "").startswith("Page 1: 10.00 ft")],
                     timeout=60)
        shot(c, "scale-measured.png")
        save_in_place(c)
        lines = measurement_annotations(paper)
        check(len(lines) == 1 and "10.00 ft" in json.dumps(lines[0]), f"the measurement: {lines}")
        shown = tool("mutool", "show", paper, "pages")
        check(shown.returncode == 0, f"mutool reads the saved file: {shown.stderr}")

        run(c, "measure.export")
        notice(c, "Saved measurements.")
        with open(csv_out, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        check(rows[0][:4] == ["Page", "Index", "Type", "Value"] and len(rows) == 2 and "ft" in rows[1],
              f"the exported measurements: {rows}")
        print("scale: a distance measured under it reads 10.00 ft; the list and the CSV agree")
        quit_cleanly(c, proc)


# --- notices ------------------------------------------------------------------------------

def form_pdf(path, name, city):
    write_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 12 Tf 0 g) "
        "/DR << /Font << /Helv 6 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>",
        f"<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V ({name}) /Rect [100 700 300 720] /P 3 0 R "
        "/F 4 /MK << /BC [0 0 0] >> >>",
        f"<< /Type /Annot /Subtype /Widget /FT /Tx /T (City) /V ({city}) /Rect [100 660 300 680] /P 3 0 R "
        "/F 4 /MK << /BC [0 0 0] >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ])


def notices_case(program, root):
    form = os.path.join(root, "form.pdf")
    form_pdf(form, "Ann", "Lyon")
    values = os.path.join(root, "values.xfdf")
    with open(values, "w") as f:
        f.write('<?xml version="1.0"?><xfdf xmlns="http://ns.adobe.com/xfdf/"><fields>'
                '<field name="Name"><value>Bob</value></field><field name="City"><value>Paris</value></field>'
                '</fields></xfdf>')
    other = os.path.join(root, "other.pdf")
    form_pdf(other, "Cy", "Oslo")
    merged = os.path.join(root, "merged.csv")
    notes = os.path.join(root, "notes.txt")
    with open(notes, "w") as f:
        f.write("attached notes\n" * 1000)
    attached = os.path.join(root, "attached.pdf")
    drawing_pdf(os.path.join(root, "plain.pdf"))
    check(tool("qpdf", os.path.join(root, "plain.pdf"), "--add-attachment", notes, "--", attached).returncode == 0,
          "qpdf --add-attachment")
    saved_notes = os.path.join(root, "saved-notes.txt")
    script = os.path.join(root, "dialogs.jsonl")
    with open(script, "w") as f:
        for paths in ([values], [form, other], [merged], [saved_notes]):
            f.write(json.dumps({"paths": paths}) + "\n")
    with window_with(program, root, [form], {"ZANTOREL_FILE_DIALOG": "script:" + script}) as (c, proc):
        run(c, "form.clear")
        notice(c, "Form cleared")
        save_in_place(c)
        check(field_values(form) == {"Name": "", "City": ""}, f"after Clear form: {field_values(form)}")

        run(c, "form.import_data")
        notice(c, "Imported values.xfdf")
        save_in_place(c)
        check(tool("qpdf", "--check", form).returncode == 0, "qpdf --check after the import")
        check(field_values(form) == {"Name": "Bob", "City": "Paris"}, f"after Import data: {field_values(form)}")
        print("notices: Clear form and Import data say what they did")

        run(c, "form.merge_data")
        notice(c, f"Merged 2 files into {merged}", timeout=120)
        with open(merged, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        check(rows == [["Name", "City"], ["Bob", "Paris"], ["Cy", "Oslo"]], f"the merged CSV: {rows}")
        print("notices: the merged CSV is told once it is written")

        c.request("ui.open", {"path": attached})
        c.wait_until(lambda s: active_document(s)["name"] == "attached.pdf", timeout=60)
        if c.state()["right_panel"] != "Attachments":
            c.press("Attachments")
        c.wait_until(lambda s: s["right_panel"] == "Attachments", timeout=30)
        Pointer(c, proc).click_widget("Save attachment\u2026")
        notice(c, f"Saved {saved_notes}", timeout=60)
        expected = os.path.join(root, "detached.txt")
        tool("pdfdetach", "-save", "1", "-o", expected, attached)
        check(open(saved_notes, "rb").read() == open(expected, "rb").read(), "the saved attachment differs from pdfdetach's")
        print("notices: the attachment is saved whole before its notice")
        quit_cleanly(c, proc)


# --- colour -------------------------------------------------------------------------------

def colour_case(program, root):
    paper = os.path.join(root, "square.pdf")
    drawing_pdf(paper, ["<< /Type /Annot /Subtype /Square /Rect [300 100 500 300] /C [0 0 1] /BS << /W 3 >> "
                        "/NM (square-1) /T (Ann) /P 3 0 R >>"], annots="/Annots [6 0 R] ")
    with window_with(program, root, [paper]) as (c, proc):
        pointer = Pointer(c, proc)
        rect = page_rect(c)
        # The rectangle's border, where a click picks it.
        x, y = on_screen(rect, 300.5, 200)
        pointer.click(x, y)
        c.wait_until(lambda s: s["active"]["selected_comment"] is not None, timeout=30)
        # The Comments panel that the selection opened moves the page over.
        x, y = on_screen(page_rect(c), 300.5, 200)
        pointer.click(x, y, button=3)
        menu = c.placed(lambda: next(iter(labelled(c, "Colour")), None), timeout=30)
        check(menu is not None, "the comment's menu has no Colour entry")
        x0, y0, x1, y1 = menu["rect"]
        pointer.move((x0 + x1) / 2, (y0 + y1) / 2)
        red = c.placed(lambda: next(iter(labelled(c, "Red")), None), timeout=30)
        check(red is not None, "the pointer on Colour opened no colour chooser")
        shot(c, "colour-submenu.png")
        pointer.click_widget("Red")
        c.wait_until(lambda s: active_document(s)["dirty"], timeout=30)
        c.drawn()
        check(not labelled(c, "Set status"), "the menu stayed open after the pick")
        save_in_place(c)
        page, objects = first_page(paper)
        square = [resolved(objects, a) for a in resolved(objects, page["/Annots"])]
        square = [a for a in square if a.get("/Subtype") == "/Square"]
        check(len(square) == 1, f"rectangles: {square}")
        colour = square[0].get("/C")
        check(colour and abs(colour[0] - 0.89) < 0.01 and abs(colour[1] - 0.13) < 0.01 and abs(colour[2] - 0.13) < 0.01,
              f"the rectangle's colour: {colour}")
        print(f"colour: the Colour submenu's Red recoloured the rectangle to {colour}")
        quit_cleanly(c, proc)


# --- recovered ----------------------------------------------------------------------------

def recovered_case(program, root):
    kept = os.path.join(root, "kept.pdf")
    drawing_pdf(kept)
    mine = os.path.join(root, "mine.pdf")
    text_pdf(mine, [["Mine page one"], ["Mine page two"]])
    data = {"XDG_DATA_HOME": os.path.join(root, "data"), "ZANTOREL_AUTOSAVE_SECONDS": "3600"}
    with window_with(program, root, [kept], data) as (c, proc):
        run(c, "page.rotate")
        c.wait_until(lambda s: active_document(s)["dirty"], timeout=30)
        proc.send_signal(signal.SIGTERM)
        check(proc.wait(timeout=180) == 0, "the first run did not end cleanly on SIGTERM")
    os.remove(os.path.join(root, "control.json"))

    with window_with(program, root, [mine], data) as (c, proc):
        c.wait_until(lambda s: s["dialog"] == "Recovery", timeout=60)
        check(active_document(c.state())["name"] == "mine.pdf", "the file of the command line is not in front")
        Pointer(c, proc).click_widget("Recover")
        c.wait_until(lambda s: len(s["documents"]) == 2 and s["dialog"] is None, timeout=60)
        c.drawn()
        state = c.state()
        names = [d["name"] for d in state["documents"]]
        check("kept.pdf" in names, f"the recovered document is not open: {names}")
        check(active_document(state)["name"] == "mine.pdf",
              f"the recovered document took the focus from the one asked for: {active_document(state)['name']}")
        shot(c, "recovered.png")
        print("recovered: the snapshot came back beside mine.pdf, which kept the focus")
        quit_without_saving(c, proc, None, 1)


CASES = {"catalogue": catalogue_case, "compare": compare_case, "scale": scale_case, "notices": notices_case,
         "colour": colour_case, "recovered": recovered_case}


def main():
    case, program = sys.argv[1], sys.argv[2]
    root = tempfile.mkdtemp(prefix=f"zt_{case}_")
    try:
        CASES[case](program, root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(f"{case}: passed")


if __name__ == "__main__":
    run_checks(main)
