#!/usr/bin/python3
"""End-to-end check of the JavaScript switch over every trigger, and of the memory cap of
document scripts, in a real window under a private Xvfb.

    script_switch_e2e.py PROGRAM [SHOT_FOLDER]

A generated form carries a script on every trigger a document may carry one on (its
OpenAction, a document-level script, its actions on closing, saving and printing, the first
page's open and close actions, a link, the text field Typed's keystroke, format, validate and
calculate scripts and its widget's mouse, focus and page scripts, a button with a script
under A, one with a script only under AA D, and two whose AA D scripts the program carries out
itself: a reset of the field r and an alert). Each script writes its own mark into the
field m_<mark> and prints "mark <mark>".

The window fires every trigger it has: the pointer over Typed and away, a click into it,
typing and Tab, each button clicked, the link clicked, the second page and back, a save.
With JavaScript off (Preferences) no mark is written: the saved file (qpdf --json) holds no
m_ value and r keeps "kept", each button shows the switch's refusal and the console holds no
mark. With JavaScript on the marks of the triggers the program runs are written: the
document-level script, the keystroke, validate and calculate scripts (format in the console),
both scripted buttons, the reset and the alert.

Then five documents whose document-level script leaves more for the host than the cap of 256
MiB allows (70 resets of a million empty names, values of 10 MiB in a hundred fields) or
stays within the host's bounds (1 MiB printed 1,000 times, 100,000 alerts), each run by a
button: the console shows the cap's error or the run's end, the document is unchanged, and
the process's peak resident memory (VmHWM of /proc, reset before each run) rises at most a
fifth above the cap. A run under the cap goes to its end. With a second argument the window
is kept there as a PNG after the last refusal while JavaScript is off.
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
from control_e2e import Client, Failure, check, poll, quit_cleanly, run_checks, start, write_pdf

PAGE = (612, 792)
MARKS = ["Open", "Named", "WC", "WS", "DS", "WP", "DP", "PO", "PC", "Link", "K", "F", "V", "C", "D", "U", "E", "X",
         "Fo", "Bl", "WPO", "WPC", "WPV", "WPI", "BtnA", "BtnD"]
RECTS = {"Typed": [50, 700, 250, 720], "r": [50, 670, 250, 690], "Link": [50, 640, 250, 660],
         "BtnA": [300, 700, 400, 720], "BtnD": [300, 670, 400, 690], "BtnReset": [300, 640, 400, 660],
         "BtnAlert": [300, 610, 400, 630], "Go": [300, 700, 400, 720]}
OFF = "JavaScript is turned off (Preferences \u25b8 JavaScript)"
CAP = 256 << 20
HOARDS = [
    ("40 resets of a million names", "var names = 'name,'.repeat(999999).split(','); "
     "for (var r = 0; r < 40; r++) this.resetForm(names);", True),
    ("70 resets of a million empty names", "for (var r = 0; r < 70; r++) this.resetForm(new Array(1000000));", True),
    ("values of 10 MiB in a hundred fields",
     "var s = 'v'.repeat(10 << 20); for (var i = 0; i < 100; i++) getField('f' + i).value = s + i;", True),
    ("a thousand console lines of 1 MiB",
     "var line = 'c'.repeat(1 << 20); for (var i = 0; i < 1000; i++) console.println(line);", False),
    ("100,000 alerts", "for (var i = 0; i < 100000; i++) app.alert('alert ' + i);", False),
    ("five resets of 100,000 names", "var names = 'name,'.repeat(99999).split(','); "
     "for (var r = 0; r < 5; r++) this.resetForm(names);", False),
]


def pdf_text(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def mark_action(mark):
    return ("<< /S /JavaScript /JS " +
            pdf_text(f"getField('m_{mark}').value = '{mark}'; console.println('mark {mark}');") + " >>")


def rect(values):
    return "/Rect [" + " ".join(str(v) for v in values) + "]"


def triggers_form(path):
    widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 10 Tf 0 g)"
    button = "/FT /Btn /Ff 65536 /MK << /BG [0.8 0.8 0.8] >> " + widget
    refs = " ".join(f"{n} 0 R" for n in range(5, 12 + len(MARKS)) if n != 11)
    annots = " ".join(f"{n} 0 R" for n in range(5, 12 + len(MARKS)))
    aa = {"K": "K", "F": "F", "V": "V", "C": "C", "D": "D", "U": "U", "E": "E", "X": "X", "Fo": "Fo", "Bl": "Bl",
          "PO": "WPO", "PC": "WPC", "PV": "WPV", "PI": "WPI"}
    bodies = [
        f"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [{refs}] /CO [5 0 R] /DA (/Helv 10 Tf 0 g) "
        f"/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >> "
        f"/OpenAction {mark_action('Open')} /AA << " +
        " ".join(f"/{k} {mark_action(k)}" for k in ("WC", "WS", "DS", "WP", "DP")) +
        f" >> /Names << /JavaScript << /Names [(marks) {mark_action('Named')}] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [{annots}] "
        f"/AA << /O {mark_action('PO')} /C {mark_action('PC')} >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        f"<< /FT /Tx /T (Typed) {widget} {rect(RECTS['Typed'])} /AA << " +
        " ".join(f"/{k} {mark_action(m)}" for k, m in aa.items()) + " >> >>",
        f"<< {button} /T (BtnA) {rect(RECTS['BtnA'])} /A {mark_action('BtnA')} >>",
        f"<< {button} /T (BtnD) {rect(RECTS['BtnD'])} /AA << /D {mark_action('BtnD')} >> >>",
        f"<< {button} /T (BtnReset) {rect(RECTS['BtnReset'])} "
        "/AA << /D << /S /JavaScript /JS " + pdf_text("this.resetForm(['r']);") + " >> >> >>",
        f"<< {button} /T (BtnAlert) {rect(RECTS['BtnAlert'])} "
        "/AA << /D << /S /JavaScript /JS " + pdf_text("app.alert('mark Alert');") + " >> >> >>",
        f"<< /FT /Tx /T (r) /V (kept) {widget} {rect(RECTS['r'])} >>",
        f"<< /Type /Annot /Subtype /Link {rect(RECTS['Link'])} /Border [0 0 1] /A {mark_action('Link')} >>",
    ]
    for i, mark in enumerate(MARKS):
        top = 600 - 20 * i
        bodies.append(f"<< /FT /Tx /T (m_{mark}) {widget} /Rect [50 {top - 16} 250 {top}] >>")
    write_pdf(path, bodies)


def hoard_form(path, script):
    """A hundred text fields f0 ... f99, a button Go whose script writes "end" into f0, and the
    hoard as the document-level script that runs before it."""
    widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 10 Tf 0 g)"
    fields = " ".join(f"{n} 0 R" for n in range(4, 105))
    bodies = [
        f"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [{fields}] /DA (/Helv 10 Tf 0 g) >> "
        f"/Names << /JavaScript << /Names [(hoard) << /S /JavaScript /JS {pdf_text(script)} >>] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [{fields}] >>",
        f"<< /FT /Btn /Ff 65536 /MK << /BG [0.8 0.8 0.8] >> /T (Go) {widget} {rect(RECTS['Go'])} "
        "/A << /S /JavaScript /JS " + pdf_text("getField('f0').value = 'end';") + " >> >>",
    ]
    for i in range(100):
        bodies.append(f"<< /FT /Tx /T (f{i}) {widget} /Rect [50 {700 - 6 * i} 250 {705 - 6 * i}] >>")
    write_pdf(path, bodies)


def saved_values(path):
    """The fields' values of a saved file as qpdf reads them."""
    out = subprocess.run(["qpdf", "--json=2", "--json-key=acroform", path], capture_output=True, text=True).stdout
    fields = json.loads(out)["acroform"]["fields"]

    def text(value):  # qpdf writes strings as "u:" and the text
        return value[2:] if isinstance(value, str) and value.startswith("u:") else value
    return {f["fullname"]: text(f.get("value")) for f in fields}


def status_bytes(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024
    raise Failure(f"no {key} in /proc/{pid}/status")


class Window:
    def __init__(self, program, root, path):
        # The address sanitizer keeps freed blocks resident in its quarantine; the
        # program's own memory is what is measured.
        asan = (os.environ.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=0").lstrip(":")
        self.proc, details, self.err = start(program, root, [path], {"ASAN_OPTIONS": asan})
        self.c = Client(details["port"], details["token"])
        self.c.wait_until(lambda s: len(s["documents"]) == 1 and s["active"] is not None, timeout=60)
        self.notices = []

    def labels(self):
        return [w.get("label") for w in self.c.request("ui.inspect", {"limit": 3000})["widgets"] if w.get("label")]

    def command(self, name):
        reply = self.c.request("ui.command", {"id": name})
        check(reply == {"ran": name}, f"{name}: {reply}")

    def on_screen(self, name, page=1):
        last = None
        for _ in range(50):
            at = fields_e2e.on_screen(self.c, RECTS[name], page, PAGE)
            if at == last:
                return at
            last = at
            time.sleep(0.1)
        return last

    def wait_notice(self, test, what, timeout=30):
        state = self.c.wait_until(lambda s: test(s["notice"] or ""), timeout=timeout)
        self.notices.append(state["notice"])
        return state["notice"]

    def click(self, name):
        x, y = self.on_screen(name)
        self.c.click(x=x, y=y)

    def turn_javascript_off(self):
        """Through Preferences (the window made tall enough to show the whole dialog)."""
        self.c.request("ui.resize", {"width": 1440, "height": 1760})
        self.command("app.preferences")
        self.c.wait_until(lambda s: s["dialog"] is not None and "Enable Acrobat JavaScript" in self.labels(), timeout=10)
        self.c.click(label="Enable Acrobat JavaScript")
        self.c.click(label="OK")
        self.c.wait_until(lambda s: s["dialog"] is None, timeout=10)
        self.c.request("ui.resize", {"width": 1440, "height": 920})

    def console_lines(self):
        self.command("tools.js_console")
        self.c.wait_until(lambda s: s["dialog"] is not None, timeout=10)
        time.sleep(0.5)
        lines = self.labels()
        closes = [w for w in self.c.request("ui.inspect", {"limit": 3000})["widgets"] if w.get("label") == "Close"]
        self.c.click(id=closes[-1]["id"])
        self.c.wait_until(lambda s: s["dialog"] is None, timeout=10)
        return lines

    def save(self, path):
        before = os.stat(path).st_mtime_ns
        self.command("file.save")
        name = os.path.basename(path)
        self.c.wait_until(lambda s: s["notice"] == f"Saved {name}" and os.stat(path).st_mtime_ns != before, timeout=60)


def fire_every_trigger(program, root, javascript_on, shots=None):
    """The marks written with the switch as given, the notices the clicks left and the
    console's lines."""
    folder = os.path.join(root, "on" if javascript_on else "off")
    os.makedirs(folder)
    path = os.path.join(folder, "triggers.pdf")
    triggers_form(path)
    w = Window(program, folder, path)
    try:
        if not javascript_on:
            w.turn_javascript_off()
        c = w.c
        # The pointer over Typed and away, a click into it, typing, Tab away.
        x, y = w.on_screen("Typed")
        c.click(x=x, y=y)
        c.wait_until(lambda s: any(v["role"] == "TextInput" and v.get("focused") and not v.get("value")
                                   for v in c.request("ui.inspect", {"limit": 3000})["widgets"]), timeout=30)
        c.type("typed")
        c.wait_until(lambda s: any(v["role"] == "TextInput" and v.get("value") == "typed"
                                   for v in c.request("ui.inspect", {"limit": 3000})["widgets"]), timeout=30)
        c.key("Tab")
        c.click(x=x + 600, y=y + 300)
        time.sleep(1)
        for button in ("BtnA", "BtnD", "BtnReset", "BtnAlert"):
            c.request("ui.set", {"key": "page", "value": "1"})
            c.wait_until(lambda s: s["active"]["page"] == 1, timeout=10)
            w.click(button)
            if javascript_on:
                if button == "BtnAlert":
                    w.wait_notice(lambda n: n == "mark Alert", "the alert")
            else:
                w.wait_notice(lambda n, b=button: n == f"{b}: {OFF}", f"{button}'s refusal")
        if shots and not javascript_on:
            reply, _ = c.screenshot()
            with open(os.path.join(shots, "refused.png"), "wb") as f:
                f.write(base64.b64decode(reply["png_base64"]))
        w.click("Link")
        time.sleep(0.5)
        c.request("ui.set", {"key": "page", "value": "2"})
        c.wait_until(lambda s: s["active"]["page"] == 2, timeout=10)
        c.request("ui.set", {"key": "page", "value": "1"})
        c.wait_until(lambda s: s["active"]["page"] == 1, timeout=10)
        if javascript_on:
            # The scripted buttons' runs come back beside the frames.
            lines = poll(w.console_lines, lambda l: "mark BtnA" in l and "mark BtnD" in l, "the buttons' runs",
                         timeout=60, pause=1)
        else:
            time.sleep(2)
            lines = w.console_lines()
        w.save(path)
        values = saved_values(path)
        quit_cleanly(c, w.proc)
    finally:
        if w.proc.poll() is None:
            w.proc.kill()
            w.proc.wait()
    marks = {v for n, v in values.items() if n.startswith("m_") and v}
    marks |= {line[5:] for line in lines if line.startswith("mark ")}
    if values.get("r") in ("", None):
        marks.add("Reset")
    if "mark Alert" in w.notices:
        marks.add("Alert")
    return marks, w.notices, values


def check_switch(program, root, shots):
    marks, notices, values = fire_every_trigger(program, root, False, shots)
    check(marks == set(), f"JavaScript off: marks {sorted(marks)}")
    check(values.get("r") == "kept", f"JavaScript off: r is {values.get('r')!r}")
    check(notices == [f"{b}: {OFF}" for b in ("BtnA", "BtnD", "BtnReset", "BtnAlert")], f"refusals: {notices}")
    marks, notices, values = fire_every_trigger(program, root, True)
    wanted = {"Named", "K", "F", "V", "C", "BtnA", "BtnD", "Reset", "Alert"}
    check(marks == wanted, f"JavaScript on: marks {sorted(marks)}, not {sorted(wanted)}")
    print("the switch: no mark while off; while on " + ", ".join(sorted(marks)))


def check_memory_cap(program, root):
    for i, (what, script, ends_at_cap) in enumerate(HOARDS):
        folder = os.path.join(root, f"hoard{i}")
        os.makedirs(folder)
        path = os.path.join(folder, "hoard.pdf")
        hoard_form(path, script)
        w = Window(program, folder, path)
        try:
            c, pid = w.c, w.proc.pid
            c.wait_until(lambda s: s["active"] and s["active"].get("page") == 1, timeout=30)
            time.sleep(1)
            with open(f"/proc/{pid}/clear_refs", "w") as f:
                f.write("5")  # the peak starts again at the resident memory of now
            baseline = status_bytes(pid, "VmRSS")
            started = time.monotonic()
            w.click("Go")
            if ends_at_cap:
                poll(lambda: "Error: RangeError: alloc failed" in w.console_lines(), bool, f"{what}: the cap's error",
                     timeout=120, pause=1)
            else:
                c.wait_until(lambda s: next(d for d in s["documents"])["dirty"], timeout=120)
            took = time.monotonic() - started
            rise = status_bytes(pid, "VmHWM") - baseline
            check(rise <= CAP * 6 // 5, f"{what}: the peak rose {rise >> 20} MiB over a cap of {CAP >> 20} MiB")
            state = c.state()
            if ends_at_cap:
                check(not next(d for d in state["documents"])["dirty"], f"{what}: the document changed")
            print(f"{what}: {'the cap' if ends_at_cap else 'to the end'} in {took:.1f} s, the peak {rise >> 20} MiB "
                  f"over the baseline")
            quit_cleanly(c, w.proc)
        finally:
            if w.proc.poll() is None:
                w.proc.kill()
                w.proc.wait()


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    check(shutil.which("qpdf"), "qpdf is missing")
    root = tempfile.mkdtemp(prefix="zt_script_switch_")
    try:
        check_switch(program, root, shots)
        check_memory_cap(program, root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("script switch: passed")


if __name__ == "__main__":
    run_checks(main)
