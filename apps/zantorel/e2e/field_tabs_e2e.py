#!/usr/bin/python3
"""The Format, Validate, Calculate and Actions tabs of a field's properties in the real window.

    field_tabs_e2e.py PROGRAM [SCREENSHOT_FOLDER]

The LibreOffice form of the form checks, its text fields named Text1 and Text2, is opened
beside a plain document. In form preparation Qty gets a number format with two decimals and
"€" before, the range 0 to 100 and a web link; OK while the plain document's tab is active
shows the dialog's message and changes nothing, OK back on the form makes one undo step. A
notation that would end its script comment is refused in the dialog; Text2 becomes the sum of
Qty and Text1. Saved, pdfinfo -js and mutool show read the scripts and the link; in the
preview Qty 2 and Text1 3 typed in the window give Text2 5 in pdftk's field dump.
"""
import os
import re
import shutil
import sys
import tempfile
import time

from control_e2e import Client, Failure, check, run_checks, start, write_pdf
from edits_e2e import run, tool

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "ztforms"))
from libreoffice_form import CONTROL_SIZES, FODT, writer_pdf  # noqa: E402
from fields_e2e import inspect, labels, on_screen, page_size, widget_rect  # noqa: E402


def named_form(folder):
    """The LibreOffice form with its text field Name as Text1 and its time field as the text field Text2."""
    fodt = FODT.replace('form:name="Name"', 'form:name="Text1"')
    fodt = re.sub(r'<form:time form:name="When" [^>]*form:id="c10"/>',
                  '<form:text form:name="Text2" form:control-implementation='
                  '"ooo:com.sun.star.form.component.TextField" form:id="c10"/>', fodt)
    check('form:name="Text2"' in fodt, "the form's time field was not replaced")
    paragraphs = "\n".join(
        '   <text:p><draw:control text:anchor-type="as-char" draw:style-name="gr1" svg:width="%s" '
        'svg:height="%s" draw:control="c%d"/></text:p>' % (w, h, i + 1) for i, (w, h) in enumerate(CONTROL_SIZES))
    source = os.path.join(folder, "controls.fodt")
    with open(source, "w", encoding="utf-8") as f:
        f.write(fodt % paragraphs)
    return writer_pdf(source, folder)


def save_shot(c, folder, name):
    if not folder:
        return
    import base64
    shot = c.request("ui.screenshot")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(base64.b64decode(shot["png_base64"]))


def active(state):
    return next((d for d in state["documents"] if d["active"]), None)


def node(c, test):
    return next((w for w in inspect(c) if test(w)), None)


def click_label(c, label, role=None):
    """Clicks the enabled widget with the label; of several, the one drawn last (the dialog's)."""
    found = [w for w in inspect(c) if w.get("label") == label and w.get("clickable") and w.get("enabled", True)
             and (role is None or w.get("role") == role)]
    check(found, f"no clickable {label!r}: {labels(c)}")
    c.click(id=found[-1]["id"])


def pick(c, combo, entry):
    """Opens the drop-down and clicks its entry once the list has taken its place."""
    for _ in range(3):
        click_label(c, combo)
        try:
            c.wait_until(lambda s: entry in labels(c), timeout=5)
        except Failure:
            continue
        time.sleep(0.3)
        click_label(c, entry)
        try:
            c.wait_until(lambda s: combo in labels(c) and entry not in labels(c), timeout=5)
            time.sleep(0.2)
            return
        except Failure:
            pass
    check(False, f"{entry!r} could not be picked from {combo}")


def click_node(c, test, what):
    found = node(c, test)
    check(found is not None, f"no {what} in the window")
    c.click(id=found["id"])


def type_into(c, test, text):
    box = node(c, test)
    check(box is not None, "no such text box")
    c.request("ui.focus", {"id": box["id"]})
    c.type(text)
    c.wait_until(lambda s: node(c, lambda w: w.get("id") == box["id"] and w.get("value") == text) is not None)


def open_properties(c, pdf, size, name, title):
    rect, page = widget_rect(pdf, name)
    at = on_screen(c, rect, page, size)
    c.click(x=at[0], y=at[1])
    run(c, "form.field.properties")
    c.wait_until(lambda s: s["dialog"] == "FieldProps")
    c.wait_until(lambda s: title in labels(c))


def field_values(path):
    out = tool("pdftk", path, "dump_data_fields_utf8").stdout
    values, name = {}, None
    for line in out.splitlines():
        if line.startswith("FieldName: "):
            name = line[len("FieldName: "):]
        elif line.startswith("FieldValue: ") and name:
            values[name] = line[len("FieldValue: "):]
    return values


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    if shots:
        os.makedirs(shots, exist_ok=True)
    root = tempfile.mkdtemp(prefix="zt_field_tabs_")
    folder = os.path.join(root, "lo")
    os.makedirs(folder)
    pdf = os.path.join(root, "form.pdf")
    shutil.copy(named_form(folder), pdf)
    plain = os.path.join(root, "plain.pdf")
    write_pdf(plain, ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"])
    size = page_size(pdf)
    proc, details, err = start(program, root)
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0)
        for path, name in ((plain, "plain.pdf"), (pdf, "form.pdf")):
            check(c.request("ui.open", {"path": path}) is not None, "ui.open " + name)
            c.wait_until(lambda s: (active(s) or {}).get("name") == name, timeout=60)
        run(c, "form.prepare")
        c.wait_until(lambda s: (s["left_panel"] or "").startswith("Tool"))

        open_properties(c, pdf, size, "Qty", "Text Field Properties")
        click_label(c, "Format")
        c.wait_until(lambda s: "Select format category:" in labels(c))
        # Number afresh: None first, so that Number starts from its defaults.
        pick(c, "format-cat", "None")
        c.wait_until(lambda s: "The value is shown as typed." in labels(c))
        pick(c, "format-cat", "Number")
        c.wait_until(lambda s: "Example: -1,234.50" in labels(c))
        pick(c, "fmt-cur", "\u20ac")
        c.wait_until(lambda s: "Example: -\u20ac1,234.50" in labels(c))
        save_shot(c, shots, "field-tab-format.png")

        click_label(c, "Validate")
        c.wait_until(lambda s: "Field value is in range:" in labels(c))
        click_label(c, "Field value is in range:")
        c.wait_until(lambda s: "From:" in labels(c) and "To:" in labels(c))
        save_shot(c, shots, "field-tab-validate.png")

        click_label(c, "Actions")
        c.wait_until(lambda s: "Add an Action" in labels(c) and "No actions" in labels(c))
        pick(c, "action-kind", "Open a web link")
        c.wait_until(lambda s: "Value:" in labels(c))
        type_into(c, lambda w: w.get("role") == "TextInput" and w.get("description") == "https://\u2026",
                  "https://example.org/order")
        click_label(c, "Add")
        c.wait_until(lambda s: "Open a web link: https://example.org/order" in labels(c))
        save_shot(c, shots, "field-tab-actions.png")

        # OK while another document's tab is active: the message, and nothing changes.
        run(c, "view.previous_tab")
        c.wait_until(lambda s: (active(s) or {}).get("name") == "plain.pdf")
        click_label(c, "OK")
        message = "The document changed while you were editing field properties."
        c.wait_until(lambda s: message in labels(c))
        state = c.state()
        check(state["dialog"] == "FieldProps", f"the dialog closed: {state['dialog']}")
        check(not any(d["dirty"] for d in state["documents"]), "a document changed")
        save_shot(c, shots, "field-tab-refused.png")
        run(c, "view.next_tab")
        c.wait_until(lambda s: (active(s) or {}).get("name") == "form.pdf")
        click_label(c, "OK")
        c.wait_until(lambda s: s["dialog"] is None)
        c.wait_until(lambda s: active(s)["dirty"])
        # One step: a single undo takes the whole change back, a redo brings it again
        # (an undo leaves the document changed since it was opened, so the notices tell).
        run(c, "edit.undo")
        c.wait_until(lambda s: s["notice"] == "Undid Change field properties")
        run(c, "edit.redo")
        c.wait_until(lambda s: s["notice"] == "Redid Change field properties")

        open_properties(c, pdf, size, "Text2", "Text Field Properties")
        click_label(c, "Calculate")
        c.wait_until(lambda s: "Value is not calculated" in labels(c))
        click_label(c, "Simplified field notation:")
        c.wait_until(lambda s: node(c, lambda w: w.get("description") == "Price * Quantity") is not None)
        type_into(c, lambda w: w.get("description") == "Price * Quantity", "Qty */ app.alert(1)")
        click_label(c, "OK")
        c.wait_until(lambda s: "The simplified field notation can't contain */ or EVCALC." in labels(c))
        check(c.state()["dialog"] == "FieldProps", "the refused notation closed the dialog")
        click_label(c, "Value is the")
        c.wait_until(lambda s: "of the following fields:" in labels(c))
        for name in ("Qty", "Text1"):
            # The list shows a few fields at a time: the keyboard focus scrolls the box into
            # view before the click.
            box = node(c, lambda w: w.get("role") == "CheckBox" and w.get("label") == name)
            check(box is not None, f"no {name}'s box in the window")
            c.request("ui.focus", {"id": box["id"]})
            time.sleep(0.3)
            click_node(c, lambda w: w.get("role") == "CheckBox" and w.get("label") == name, name + "'s box")
            c.wait_until(lambda s: node(c, lambda w: w.get("role") == "CheckBox" and w.get("label") == name and
                                        w.get("toggled") == "true") is not None)
        save_shot(c, shots, "field-tab-calculate.png")
        click_label(c, "OK")
        c.wait_until(lambda s: s["dialog"] is None)

        run(c, "file.save")
        c.wait_until(lambda s: (s["notice"] or "").startswith("Saved"), timeout=60)
        check(tool("qpdf", "--check", pdf).returncode == 0, "qpdf --check form.pdf failed")
        js = tool("pdfinfo", "-js", pdf).stdout
        for script in ('AFNumber_Format(2, 0, 0, 0, "\\u20AC", true);', 'AFNumber_Keystroke(2, 0, 0, 0, "\\u20AC", true);',
                       "AFRange_Validate(true, 0, true, 100);", 'AFSimple_Calculate("SUM", new Array("Qty", "Text1"));'):
            check(script in js, f"pdfinfo -js lacks {script}: {js}")
        check("BVCALC" not in js, "the refused notation was written")
        shown = tool("mutool", "show", pdf, "grep").stdout
        check("/S/URI" in shown.replace(" ", "") and "https://example.org/order" in shown, f"no web link: {shown}")
        # mutool writes the script strings with their parentheses escaped.
        unescaped = shown.replace("\\(", "(").replace("\\)", ")")
        check("AFRange_Validate(true, 0, true, 100);" in unescaped, "mutool show lacks the range")
        check("/CO" in shown, "the form lists no calculation order")

        # Filled in the preview, the sum follows the typed values.
        click_label(c, "Preview")
        c.wait_until(lambda s: "Edit fields" in labels(c))
        for name, text in (("Qty", "2"), ("Text1", "3")):
            rect, page = widget_rect(pdf, name)
            at = on_screen(c, rect, page, size)
            c.click(x=at[0], y=at[1])
            c.wait_until(lambda s: node(c, lambda w: w.get("role") == "TextInput" and w.get("value") == "") is not None)
            c.type(text)
            c.key("Enter")
        run(c, "file.save")
        c.wait_until(lambda s: not active(s)["dirty"], timeout=60)
        values = field_values(pdf)
        check(values.get("Text2") in ("5", "5.00"), f"Text2 holds {values.get('Text2')!r}: {values}")
        check(values.get("Qty") == "2" and values.get("Text1") == "3", f"the typed values: {values}")
        save_shot(c, shots, "field-tab-filled.png")

        reply = c.request("ui.quit")
        check(reply.get("quitting"), f"quit: {reply}")
        code = proc.wait(timeout=180)
        check(code == 0, f"the program did not end cleanly ({code}): {open(err).read()[-3000:]}")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    print("field tabs: passed")


if __name__ == "__main__":
    run_checks(main)
