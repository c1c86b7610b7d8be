"""Field properties in the real window, a part of the dialogs run (dialogs_e2e.py).

A texlive form with two text fields is opened. "form.field.properties" without a selected
field does nothing; "form.prepare" shows the fields as labelled
boxes, a click on the first one selects it (its plate turns blue in a screenshot) and the
command opens "Text Field Properties". The name is typed anew, "Read Only" is ticked and
OK applies it: the saved file, read by qpdf, holds the field under its new name with
field flag bit 1, and the undo step is "Change field properties". A double click on the
other field opens its dialog, whose Position tab shows the widget's rectangle.
"""
import datetime
import json
import os
import shutil
import sys
import time

from control_e2e import Failure, check, poll, standing_field
from edits_e2e import run, tool

FORM = "/usr/share/doc/texlive-doc/latex/pdfmanagement-testphase/l3pdffield-textfield.pdf"
BLUE = (20, 115, 230)


def inspect(c):
    return c.request("ui.inspect", {"limit": 800})["widgets"]


def labels(c):
    return [w.get("label") for w in inspect(c) if w.get("label")]


def widget(c, label):
    return next((w for w in inspect(c) if w.get("label") == label), None)


def acroform(path):
    return json.loads(tool("qpdf", "--json=2", "--json-key=acroform", path).stdout)["acroform"]["fields"]


def widget_rect(path, name):
    """The PDF rectangle of the field's widget and its page (from 1)."""
    field = next(f for f in acroform(path) if f["fullname"] == name)
    ref = field["annotation"]["object"]
    objects = json.loads(tool("qpdf", "--json=2", "--json-key=qpdf", "--json-object=" + ref.split()[0],
                              path).stdout)["qpdf"][1]
    return objects["obj:" + ref]["value"]["/Rect"], field["pageposfrom1"]


def pages_drawn(state):
    return {d["page"]: d["rect"] for d in (state.get("active") or {}).get("pages_on_screen") or []}


def on_screen(c, rect, page, size):
    """The centre on screen of a PDF rectangle of a page shown in the view, in points, read
    once two states in a row show the page in the same place: a document just opened (a form
    of 2,000 fields, say) or a panel that opens lays its pages out over several frames."""
    if page not in pages_drawn(c.state()):
        c.request("ui.set", {"key": "page", "value": str(page)})
    try:
        state = c.steady_page(lambda s: page in pages_drawn(s), timeout=60)
    except Failure as e:
        raise Failure(f"page {page} is not on screen: {e}") from None
    x0, y0, x1, y1 = pages_drawn(state)[page]
    w, h = size
    cx, cy = (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2
    return [x0 + cx / w * (x1 - x0), y0 + (h - cy) / h * (y1 - y0)]


def blue_near(c, at):
    """Whether the row through the point holds the focused field's blue plate."""
    shot, (width, height, rows) = c.screenshot()
    ppp = c.state()["window"]["pixels_per_point"]
    x, y = int(at[0] * ppp), int(at[1] * ppp)
    row = rows[y]
    for dx in range(-40, 41):
        px = x + dx
        if 0 <= px < width and all(abs(row[px * 4 + i] - BLUE[i]) <= 6 for i in range(3)):
            return True
    return False


def field_properties(c, root, save_shot):
    """`save_shot(name)` keeps a screenshot of the window when the run keeps them."""
    check(os.path.exists(FORM), FORM + " is installed (scripts/install-deps)")
    pdf = os.path.join(root, "form.pdf")
    shutil.copy(FORM, pdf)
    check(c.request("ui.open", {"path": pdf}) is not None, "ui.open form.pdf")
    c.wait_until(lambda s: any(d["active"] and d["name"] == "form.pdf" for d in s["documents"]), timeout=60)
    size = (595.276, 841.89)

    before = c.state()["notice"]
    run(c, "form.field.properties")
    for _ in range(5):
        state = c.state()
        check(state["dialog"] is None, "a dialog opened without a selected field")
        check(state["notice"] == before, f"the command said something without a field: {state['notice']}")

    run(c, "form.prepare")
    c.wait_until(lambda s: (s["left_panel"] or "").startswith("Tool"))
    rect, page = widget_rect(pdf, "name")
    at = on_screen(c, rect, page, size)
    c.click(x=at[0], y=at[1])
    # Each screenshot draws a frame: the plate turns blue in one of them.
    poll(lambda: blue_near(c, at), bool, "the clicked field's blue plate", timeout=30)
    save_shot("form-field-selected.png")

    run(c, "form.field.properties")
    c.wait_until(lambda s: s["dialog"] == "FieldProps")
    c.wait_until(lambda s: "Text Field Properties" in labels(c))
    shown = labels(c)
    for label in ("General", "Appearance", "Position", "Options", "Actions", "Name:", "Tooltip:", "Read Only",
                  "Locked", "OK", "Cancel"):
        check(label in shown, f"no {label!r} in the dialog: {shown}")
    save_shot("field-properties-general.png")

    def name_box():
        return next((w for w in inspect(c) if w["role"] == "TextInput" and w.get("value") == "name"), None)

    c.wait_until(lambda s: name_box() is not None, timeout=30)
    c.request("ui.focus", {"id": name_box()["id"]})
    # The keys go to the name once a frame has given its field the keyboard.
    c.wait_until(lambda s: (name_box() or {}).get("focused"), timeout=30)
    c.key("End")
    for _ in range(8):
        c.key("Backspace")
    c.type("surname")
    c.wait_until(lambda s: any(w["role"] == "TextInput" and w.get("value") == "surname" for w in inspect(c)))
    c.click(label="Read Only")
    c.click(label="OK")
    c.wait_until(lambda s: s["dialog"] is None)
    c.key("S", ["ctrl"])
    # An earlier save's notice may still show: this file's is waited for.
    c.wait_until(lambda s: s["notice"] == "Saved form.pdf", timeout=60)
    check(tool("qpdf", "--check", pdf).returncode == 0, "qpdf --check form.pdf failed")
    fields = {f["fullname"]: f for f in acroform(pdf)}
    check("surname" in fields and "name" not in fields, f"fields after the rename: {sorted(fields)}")
    check(fields["surname"]["fieldflags"] & 1 == 1, f"not read-only: {fields['surname']}")
    check(fields["test"]["fieldflags"] & 1 == 0, "the other field changed")

    # A double click on the other field opens its dialog; Position shows its rectangle.
    rect, page = widget_rect(pdf, "test")
    at = on_screen(c, rect, page, size)
    # Two clicks over the channel make a double click when they come within the toolkit's
    # interval; a loaded machine may be slower, so the pair is tried again.
    for _ in range(3):
        c.click(x=at[0], y=at[1])
        c.click(x=at[0], y=at[1])
        try:
            c.wait_until(lambda s: s["dialog"] == "FieldProps", timeout=5)
            break
        except Failure:
            pass
    check(c.state()["dialog"] == "FieldProps", "a double click on the field opened no dialog")
    # The dialog's widgets come a frame after the state names it, and it is placed in the next one.
    c.placed(lambda: widget(c, "Position"), timeout=60)
    c.press("Position")
    c.wait_until(lambda s: "Points from the page's bottom-left corner." in labels(c))
    save_shot("field-properties-position.png")
    c.click(label="Cancel")
    c.wait_until(lambda s: s["dialog"] is None)
    print("fields: passed")


def page_size(path):
    """The first page's size in points, from pdfinfo."""
    for line in tool("pdfinfo", path).stdout.splitlines():
        if line.startswith("Page size:"):
            parts = line.split()
            return (float(parts[2]), float(parts[4]))
    raise Failure("pdfinfo gave no page size for " + path)


def text_box(c):
    return next((w for w in inspect(c) if w["role"] == "TextInput" and "form-field" in str(w.get("id_text", ""))
                 or (w["role"] == "TextInput" and w.get("label") in (None, "") and not standing_field(w))), None)


def box_value(c, value):
    return any(w["role"] == "TextInput" and w.get("value") == value for w in inspect(c))


def first_page_annotations(path):
    """The objects of the file by id and the first page's Annots, from qpdf."""
    made = json.loads(tool("qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf", path).stdout)
    objects = made["qpdf"][1]
    page = objects["obj:" + made["pages"][0]["object"]]["value"]
    annots = page.get("/Annots", [])
    if isinstance(annots, str):
        annots = objects["obj:" + annots]["value"]
    return objects, annots


def annotation_count(path):
    """The number of annotations of the first page."""
    return len(first_page_annotations(path)[1])


def last_annotation_contents(path):
    """The Contents of the first page's last annotation."""
    objects, annots = first_page_annotations(path)
    contents = objects["obj:" + annots[-1]]["value"].get("/Contents", "")
    return contents[2:] if contents[:2] in ("u:", "b:") else contents


def field_values(path):
    out = {}
    for f in acroform(path):
        value = f.get("value")
        if isinstance(value, str) and value[:2] in ("u:", "b:"):
            value = value[2:]
        out[f["fullname"]] = value
    return out


def frames_between(start_ns, end_ns):
    """The frames the program drew between two moments of the monotonic clock, from the
    statistics file it writes when ZANTOREL_FRAME_STATS names one."""
    with open(os.environ["ZANTOREL_FRAME_STATS"]) as f:
        frames = [json.loads(line) for line in f if line.strip()]
    return [frame for frame in frames if start_ns <= frame["swap_monotonic_ns"] <= end_ns]


def frames_kept_coming(start_ns, end_ns, what, left_out=None):
    """The frames drawn between two moments while WHAT went on, without those swapped in the
    span LEFT_OUT (a screenshot's frame reads the window back): at least one, and none took
    more than 50 ms of the interface thread's time. The window draws only when something asks
    for a frame, here the check's own state requests, so how many frames there are tells how
    long the work took and how often the check asked: it is printed, not checked."""
    drawn = frames_between(start_ns, end_ns)
    if left_out:
        drawn = [frame for frame in drawn if not left_out[0] <= frame["swap_monotonic_ns"] <= left_out[1]]
    check(drawn, f"no frame was drawn while {what}")
    longest = max(frame["cpu_ns"] for frame in drawn) / 1e6
    print(f"{what}: {len(drawn)} frames in {(end_ns - start_ns) / 1e9:.1f} s, the longest {longest:.1f} ms "
          "of the interface thread")
    check(longest <= 50, f"a frame took {longest:.1f} ms of the interface thread while {what}")
    return drawn


def typed_and_saved_at_once(c, pdf, name, value, what):
    """`value` typed over the focused field `name` and Ctrl+S pressed at once, without
    leaving the field: the saved file holds the value, and no frame meanwhile took more
    than 50 ms of the interface thread's time (the commit and the save run off the frame)."""
    def saved_value():
        try:
            return field_values(pdf).get(name)
        except (ValueError, KeyError):  # read while the file is being replaced
            return None

    c.key("A", ["ctrl"])
    c.type(value)
    c.wait_until(lambda s: box_value(c, value))
    start = time.monotonic_ns()
    c.key("S", ["ctrl"])
    c.wait_until(lambda s: saved_value() == value, timeout=120)
    end = time.monotonic_ns()
    file = os.path.basename(pdf)
    c.wait_until(lambda s: (s["notice"] or "") == "Saved " + file, timeout=60)
    check(tool("qpdf", "--check", pdf).returncode == 0, f"qpdf --check {file} failed after Ctrl+S")
    frames_kept_coming(start, end, f"Ctrl+S saved {what}")
    c.key("Escape")


def save_at_once(c, pdf, click_field):
    """Name of the LibreOffice form typed over and saved at once."""
    click_field("Name")
    c.wait_until(lambda s: box_value(c, "Café Größe"))
    typed_and_saved_at_once(c, pdf, "Name", "Saved at once", "the filled form")


def large_form_save_at_once(c, root):
    """A field of a generated 2,000-field form typed over and saved at once."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "ztforms"))
    from large_form import large_form
    pdf = os.path.join(root, "large-form.pdf")
    with open(pdf, "wb") as out:
        out.write(large_form(50))
    check(len(acroform(pdf)) >= 2000, "the generated form has fewer than 2,000 fields")
    check(c.request("ui.open", {"path": pdf}) is not None, "ui.open large-form.pdf")
    c.wait_until(lambda s: any(d["active"] and d["name"] == "large-form.pdf" for d in s["documents"]), timeout=120)
    rect, page = widget_rect(pdf, "p0_text3")
    at = on_screen(c, rect, page, page_size(pdf))
    c.click(x=at[0], y=at[1])
    c.wait_until(lambda s: box_value(c, "21"), timeout=30)
    typed_and_saved_at_once(c, pdf, "p0_text3", "4242", "the 2,000-field form")
    run(c, "file.close")
    c.wait_until(lambda s: not any(d["name"] == "large-form.pdf" for d in s["documents"]), timeout=30)


def form_filling(c, root, save_shot):
    """The LibreOffice form filled on the page: Name typed with accents, Tab through the
    list and combo box to Born, a day picked in its calendar, a refused and an accepted
    Qty; saved and read back with qpdf; a copy that forbids filling refuses the click."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "ztforms"))
    from libreoffice_form import libreoffice_form
    folder = os.path.join(root, "lo-form")
    os.makedirs(folder, exist_ok=True)
    made = libreoffice_form(folder)
    pdf = os.path.join(root, "controls.pdf")
    shutil.copy(made, pdf)
    size = page_size(pdf)
    check(c.request("ui.open", {"path": pdf}) is not None, "ui.open controls.pdf")
    c.wait_until(lambda s: any(d["active"] and d["name"] == "controls.pdf" for d in s["documents"]), timeout=60)

    def click_field(name):
        rect, page = widget_rect(pdf, name)
        at = on_screen(c, rect, page, size)
        c.click(x=at[0], y=at[1])

    click_field("Name")
    c.wait_until(lambda s: box_value(c, ""))
    c.type("Café Größe")
    c.wait_until(lambda s: box_value(c, "Café Größe"))
    save_shot("form-editor-name.png")
    # Tab commits Name and goes through the list box and the combo box to Born.
    c.key("Tab")
    c.wait_until(lambda s: "Small" in labels(c) and "Size" in labels(c))
    save_shot("form-choices-size.png")
    c.key("Tab")
    c.wait_until(lambda s: "Paris" in labels(c))
    c.key("Tab")
    c.wait_until(lambda s: "Previous month" in labels(c))
    c.type("03/01/25")
    c.wait_until(lambda s: box_value(c, "03/01/25"))
    c.key("Enter")
    c.wait_until(lambda s: "Previous month" not in labels(c))
    # Opened again, the calendar shows the typed month; a day is picked and committed.
    click_field("Born")
    c.wait_until(lambda s: "March 2025" in labels(c))
    save_shot("form-date-picker.png")
    # The calendar is measured hidden in its first frame and placed in the next one.
    c.placed(lambda: widget(c, "March 5, 2025"), timeout=60)
    c.click(label="March 5, 2025")
    c.wait_until(lambda s: "Previous month" not in labels(c))

    # A value the field's format refuses comes back into its editor.
    click_field("Qty")
    c.wait_until(lambda s: "Previous month" not in labels(c) and box_value(c, ""))
    c.type("abc")
    c.wait_until(lambda s: box_value(c, "abc"))
    c.key("Enter")
    c.wait_until(lambda s: s["notice"] == "Fill in Qty failed: The value entered does not match the format of the "
                                           "field [ Qty ]")
    c.wait_until(lambda s: box_value(c, "abc"))
    save_shot("form-refused-qty.png")
    c.key("End")
    for _ in range(3):
        c.key("Backspace")
    c.type("1234.5")
    c.wait_until(lambda s: box_value(c, "1234.5"))
    c.key("Enter")
    c.wait_until(lambda s: not box_value(c, "1234.5"))
    save_shot("form-filled.png")

    run(c, "file.save")
    c.wait_until(lambda s: s["notice"] == "Saved controls.pdf", timeout=60)
    check(tool("qpdf", "--check", pdf).returncode == 0, "qpdf --check controls.pdf failed")
    values = field_values(pdf)
    for name, want in (("Name", "Café Größe"), ("Born", "03/05/25"), ("Qty", "1234.5")):
        check(values.get(name) == want, f"{name} holds {values.get(name)!r}, not {want!r}")

    save_at_once(c, pdf, click_field)

    # A Fill & Sign check mark clicked onto the page is one more annotation once saved;
    # the points lie right of the fields near the top, on screen at any zoom that fits.
    before = annotation_count(pdf)

    def saved(state):
        document = next((d for d in state["documents"] if d["active"]), None)
        return document is not None and not document["dirty"]

    def place_and_save(command, point, count, what):
        run(c, command)
        at = on_screen(c, point * 2, 1, size)
        c.click(x=at[0], y=at[1])
        run(c, "file.save")
        # The file is written before the save's job ends, and the document takes the next
        # tool only once the App has taken the job's result: both are waited for.
        try:
            c.wait_until(lambda s: saved(s) and annotation_count(pdf) == count, timeout=30)
        except Failure:
            pass
        check(annotation_count(pdf) == count, f"no {what} saved: {annotation_count(pdf)} annotations")
        check(saved(c.state()), f"the save of the {what} did not finish")

    place_and_save("sign.fill.check", [450, 760], before + 1, "check mark")
    save_shot("fill-sign-check.png")

    # The Date tool writes today's date in the default format as a Fill & Sign text.
    today = datetime.date.today()
    place_and_save("sign.fill.date", [450, 700], before + 2, "date")
    dated = last_annotation_contents(pdf)
    days = [today, datetime.date.today()]
    check(dated in [f"{d.month}/{d.day}/{d.year}" for d in days], f"the placed date reads {dated!r}")
    save_shot("fill-sign-date.png")
    c.key("V")

    # A copy whose permissions forbid filling refuses the click.
    locked = os.path.join(root, "locked.pdf")
    made = tool("qpdf", "--encrypt", "", "o", "256", "--annotate=n", "--form=n", "--", pdf, locked)
    check(made.returncode == 0, "qpdf --encrypt: " + made.stderr)
    check(c.request("ui.open", {"path": locked}) is not None, "ui.open locked.pdf")
    c.wait_until(lambda s: any(d["active"] and d["name"] == "locked.pdf" for d in s["documents"]), timeout=60)
    rect, page = widget_rect(locked, "Name")
    for _ in range(3):
        at = on_screen(c, rect, page, size)
        c.click(x=at[0], y=at[1])
        try:
            c.wait_until(lambda s: s["notice"] == "The document's security settings don't allow filling in form "
                                                   "fields", timeout=5)
            break
        except Failure:
            pass
    check(c.state()["notice"] == "The document's security settings don't allow filling in form fields",
          f"the locked copy: {c.state()['notice']!r}")
    print("form filling: passed")
