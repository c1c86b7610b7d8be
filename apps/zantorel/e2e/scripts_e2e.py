#!/usr/bin/python3
"""End-to-end check of document JavaScript in a real window, under a private Xvfb.

    scripts_e2e.py PROGRAM [SHOT_FOLDER]

A generated two-page form holds a document script `function twice(x)`, a text field A, a
field B whose calculate script doubles A, a field Name, a button Go whose Mouse Up script
sets Name, shows "done", prints "hi" and moves to page 2, and a button Send whose script
asks to submit the form.

The JavaScript console runs `getField("Name").value = "Bo"; twice(21)`: the echo, then
"42"; the change is one undo step "Run JavaScript". A console run of app.launchURL with a
file address is refused with the link check's text. Clicking Go shows the toast "done",
moves to page 2 and prints "hi" in the console; Send shows the submit notice and sends
nothing. A console run formats with util.printf, printx and printd, reads color.gray and
sets B to show without printing (display.noPrint): the texts equal Python's formatting; a
runaway loop ends with "RangeError: the script looped too many times". Typing 21 into A
makes B 42. Saved, the file passes qpdf --check and holds A 21, B 42 and Name Ada, B's
widget neither hidden nor printed; pdfinfo -js lists both scripts. With JavaScript off in
Preferences the console answers with the switch's text. With a second argument the window
is kept there as PNGs after the console run and after B was calculated.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import fields_e2e
from control_e2e import Client, Failure, check, poll, quit_cleanly, run_checks, standing_field, start, write_pdf

PAGE = (612, 792)
FIELDS = {"A": [72, 650, 272, 680], "B": [72, 600, 272, 630], "Name": [72, 550, 272, 580],
          "Go": [320, 650, 420, 680], "Send": [320, 600, 420, 630]}
GO = 'getField("Name").value = "Ada"; app.alert("done"); console.println("hi"); this.pageNum = 1;'
SEND = 'var target = "https://example.org/submit"; this.submitForm(target);'
FORMATS = ('getField("B").display = display.noPrint; [util.printf("%.2f|%5d|%x", 3.14159, 42, 255), '
           'util.printx("(999) 999-9999", "555 123 4567"), util.printd("yyyy-mm-dd", new Date(2026, 0, 5)), '
           'color.gray, getField("B").display].join(";")')
# Python's own formatting of the same numbers (upper-case hexadecimal digits), and the date
# from its local components.
FORMATTED = ";".join(["%.2f|%5d|%X" % (3.14159, 42, 255), "(555) 123-4567", "2026-01-05", "G,0.5", "2"])
RUNAWAY = "var n = 0; while (true) { n++; }"
LOOPED = "Error: RangeError: the script looped too many times"


def pdf_text(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def make_form(path):
    da = "/DA (/Helv 12 Tf 0 g)"
    rect = lambda name: "/Rect [" + " ".join(str(v) for v in FIELDS[name]) + "]"
    widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R"
    button = "/FT /Btn /Ff 65536 /MK << /BG [0.8 0.8 0.8] /CA ({}) >>"
    write_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /CO [5 0 R] " + da +
        " /DR << /Font << /Helv 9 0 R >> >> >> /Names << /JavaScript << /Names [(twice) 10 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 11 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >>",
        f"<< /FT /Tx /T (A) {widget} {rect('A')} {da} >>",
        f"<< /FT /Tx /T (B) {widget} {rect('B')} {da} "
        "/AA << /C << /S /JavaScript /JS " + pdf_text('event.value = this.getField("A").value * 2;') + " >> >> >>",
        f"<< /FT /Tx /T (Name) {widget} {rect('Name')} {da} >>",
        f"<< {button.format('Go')} /T (Go) {widget} {rect('Go')} {da} /A << /S /JavaScript /JS {pdf_text(GO)} >> >>",
        f"<< {button.format('Send')} /T (Send) {widget} {rect('Send')} {da} "
        f"/A << /S /JavaScript /JS {pdf_text(SEND)} >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /S /JavaScript /JS (function twice\\(x\\) { return 2 * x; }) >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"])


def tool(*args):
    return subprocess.run(args, capture_output=True, text=True)


def saved_values(path):
    fields = {f["fullname"]: f for f in json.loads(tool("qpdf", "--json=2", "--json-key=acroform", path).stdout)
              ["acroform"]["fields"]}
    def text(value):  # qpdf writes strings as "u:" and the text
        return value[2:] if isinstance(value, str) and value.startswith("u:") else value
    return {name: text(fields[name].get("value")) for name in ("A", "B", "Name")}


def annotation_flags(path, name):
    fields = json.loads(tool("qpdf", "--json=2", "--json-key=acroform", path).stdout)["acroform"]["fields"]
    field = next((f for f in fields if f["fullname"] == name), None)
    return field["annotation"].get("annotationflags") if field else None


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    for name in ("qpdf", "pdfinfo"):
        check(shutil.which(name), f"{name} is missing")
    root = tempfile.mkdtemp(prefix="zt_scripts_")
    path = os.path.join(root, "scripts.pdf")
    make_form(path)
    proc, details, err = start(program, root, [path])
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 1 and s["active"] is not None, timeout=60)

        def wait(test, timeout, what):
            try:
                return c.wait_until(test, timeout=timeout)
            except Exception:
                state = c.state()
                raise Failure(f"{what} did not come: notice {state['notice']!r}, dialog {state['dialog']!r}, "
                              f"labels {labels()[-40:]}")

        def inspect():
            return c.request("ui.inspect", {"limit": 2000})["widgets"]

        def labels():
            return [w.get("label") for w in inspect() if w.get("label")]

        def command(name):
            reply = c.request("ui.command", {"id": name})
            check(reply == {"ran": name}, f"{name}: {reply}")

        def shot(name):
            if not shots:
                return
            reply, _ = c.screenshot()
            with open(os.path.join(shots, name), "wb") as f:
                f.write(base64.b64decode(reply["png_base64"]))

        def on_screen(name, page=1):
            """Where the field is once the view has stopped moving."""
            last = None
            for _ in range(50):
                at = fields_e2e.on_screen(c, FIELDS[name], page, PAGE)
                if at == last:
                    return at
                last = at
                time.sleep(0.1)
            return last

        def save(what):
            before = os.stat(path).st_mtime_ns
            command("file.save")
            wait(lambda s: s["notice"] == "Saved scripts.pdf" and os.stat(path).st_mtime_ns != before, 60, what)

        def console_input():
            widgets = inspect()
            run = next((w for w in widgets if w.get("label") == "Run" and "rect" in w), None)
            boxes = [w for w in widgets if run and w["role"] == "TextInput" and "rect" in w
                     and w["rect"][3] <= run["rect"][1] and not standing_field(w)]
            return max(boxes, key=lambda w: w["rect"][1]) if boxes else None

        def settled_console_input():
            """The console's input once the dialog has stopped moving in: a click at a place it
            is still moving to lands outside it, and closes it."""
            last = None
            for _ in range(100):
                box = console_input()
                if box is not None and last is not None and box["rect"] == last["rect"]:
                    return box
                last = box
                time.sleep(0.1)
            return None

        def console_run(text):
            wait(lambda s: console_input() is not None, 30, "the console's input")
            box = settled_console_input()
            check(box is not None, "the console's input did not stop moving")
            x0, y0, x1, y1 = box["rect"]
            c.click(x=(x0 + x1) / 2, y=(y0 + y1) / 2)
            c.key("A", ["ctrl"])
            c.type(text)
            # Run is enabled once a frame has drawn the typed text.
            wait(lambda s: any(w.get("label") == "Run" and w["clickable"] and w["enabled"] for w in inspect()),
                 30, "an enabled Run")
            c.click(label="Run")

        # The console: a change and the document script's value.
        command("tools.js_console")
        wait(lambda s: s["dialog"] is not None, 10, "the console")
        console_run('getField("Name").value = "Bo"; twice(21)')
        echo = '> getField("Name").value = "Bo"; twice(21)'
        wait(lambda s: echo in labels() and labels()[labels().index(echo) + 1:][:1] == ["42"], 30, "the console's value")
        wait(lambda s: next(d for d in s["documents"])["dirty"], 30, "the console's change")
        shot("console.png")
        # A file address is refused by the link check, not opened.
        console_run('app.launchURL("file:///etc/passwd")')
        wait(lambda s: (s["notice"] or "").startswith("A script in this document tried to open an address"),
             30, "the refusal of the file address")

        # The console's change is one step: one undo takes it back whole.
        command("edit.undo")
        save("the save after the undo")
        check(saved_values(path)["Name"] in ("", None), f"after one undo: {saved_values(path)}")
        command("edit.redo")
        save("the save after the redo")
        check(saved_values(path)["Name"] == "Bo", f"after the redo: {saved_values(path)}")

        # util, the colour and display constants and a field's display through the console;
        # a runaway loop ends at the loop limit with the engine's error.
        console_run(FORMATS)
        wait(lambda s: "> " + FORMATS in labels() and
             labels()[labels().index("> " + FORMATS) + 1:][:1] == [FORMATTED], 30, "the formatted texts")
        console_run(RUNAWAY)
        wait(lambda s: "> " + RUNAWAY in labels() and
             labels()[labels().index("> " + RUNAWAY) + 1:][:1] == [LOOPED], 60, "the loop limit's error")
        closes = [w for w in inspect() if w.get("label") == "Close"]
        c.click(id=closes[-1]["id"])
        wait(lambda s: s["dialog"] is None, 10, "the console closed")

        # The buttons: the alert as the toast, the page move, the console line; the submit notice.
        x, y = on_screen("Go")
        c.click(x=x, y=y)
        wait(lambda s: s["notice"] == "done" and s["active"]["page"] == 2, 30, "the Go button's toast and page")
        c.request("ui.set", {"key": "page", "value": "1"})
        wait(lambda s: s["active"]["page"] == 1, 10, "the first page again")
        x, y = on_screen("Send")
        c.click(x=x, y=y)
        wait(lambda s: (s["notice"] or "").startswith("The form asks to be submitted to "
                                                      "https://example.org/submit; Zantorel doesn't send"),
             30, "the submit notice")
        command("tools.js_console")
        wait(lambda s: "hi" in labels(), 10, "the button's console line")
        closes = [w for w in inspect() if w.get("label") == "Close"]
        c.click(id=closes[-1]["id"])
        wait(lambda s: s["dialog"] is None, 10, "the console closed again")

        # Typing into A: B is calculated by its script.
        c.request("ui.set", {"key": "page", "value": "1"})
        wait(lambda s: s["active"]["page"] == 1, 10, "the first page for typing")
        x, y = on_screen("A")

        def field_region(name):
            """The inside of a field's box on screen, in points."""
            x0, y0, x1, y1 = FIELDS[name]
            left, top = fields_e2e.on_screen(c, [x0, y1, x0, y1], 1, PAGE)
            right, bottom = fields_e2e.on_screen(c, [x1, y0, x1, y0], 1, PAGE)
            return [int(left) + 2, int(top) + 2, int(right) - 2, int(bottom) - 2]

        def pixels(region):
            return c.screenshot(region)[1][2]

        b_region = field_region("B")
        b_before = pixels(b_region)
        c.click(x=x, y=y)
        # The field's editor opens in a frame after the click; keys sent before go elsewhere.
        wait(lambda s: any(w["role"] == "TextInput" and w.get("focused") and not w.get("value") for w in inspect()),
             30, "A's editor with the keyboard")
        c.type("21")
        wait(lambda s: any(w["role"] == "TextInput" and w.get("value") == "21" for w in inspect()), 30,
             "21 typed into A")
        c.key("Tab")
        c.click(x=x + 400, y=y + 200)
        # B's calculate script runs once A is left: the save waits until B is drawn anew.
        poll(lambda: pixels(b_region) != b_before, bool, "B drawn with its calculated value", timeout=30)
        save("the last save")
        shot("calculated.png")
        check(tool("qpdf", "--check", path).returncode == 0, "qpdf --check failed on the saved form")
        values = saved_values(path)
        check(values == {"A": "21", "B": "42", "Name": "Ada"}, f"saved values: {values}")
        flags = annotation_flags(path, "B")
        check(flags is not None and not flags & 6, f"B is not shown without printing (flags {flags})")
        listed = tool("pdfinfo", "-js", path).stdout
        check("function twice" in listed and "this.pageNum = 1" in listed, f"pdfinfo -js: {listed}")

        # JavaScript off in Preferences (the window made tall enough to show the whole
        # dialog): the console answers with the switch's text.
        c.request("ui.resize", {"width": 1440, "height": 1760})
        command("app.preferences")
        wait(lambda s: s["dialog"] is not None and "Enable Acrobat JavaScript" in labels(), 10, "Preferences")
        c.click(label="Enable Acrobat JavaScript")
        c.click(label="OK")
        wait(lambda s: s["dialog"] is None, 10, "Preferences closed")
        command("tools.js_console")
        wait(lambda s: s["dialog"] is not None, 10, "the console again")
        console_run("1 + 2")
        off = "Error: JavaScript is turned off (Preferences \u25b8 JavaScript)"
        wait(lambda s: "> 1 + 2" in labels() and labels()[labels().index("> 1 + 2") + 1:][:1] == [off], 10,
             "the switch's refusal")
        quit_cleanly(c, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        if not shots:
            shutil.rmtree(root, ignore_errors=True)
    print("scripts: passed")


if __name__ == "__main__":
    run_checks(main)
