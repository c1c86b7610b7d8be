#!/usr/bin/python3
"""End-to-end check of a dynamic XFA form's scripts in a real window under a private Xvfb.

    xfa_scripts_e2e.py PROGRAM [SCREENSHOT_DIR]

A dynamic form made here: Name, set by its initialize script; a button Add whose click
script adds an instance of the repeating row and lays the form out again; Total, a
FormCalc sum of the rows' Amount; one row. Opened, the notice row reads the layout's
text followed by the scripts' change of two field values. 5 is typed into the row's Amount and Total shows 5; Add is clicked and
a second row appears (screenshot), one undo step "Run form script" (undone and redone).
Lock's click script finds Name and the rows by SOM (resolveNode, resolveNodes), makes
Name read-only, hides Note by its bare name, prints the row count to the console, shows
a message through util.printf with the instance manager's count and lays the form out
again: the message and the console line show. Saved, qpdf --check passes and xmllint finds two rows, Amount 5 and Total 5 in the
datasets packet; pdftotext shows the sum; Name is read-only and Note is gone from the fields. Filled
and saved again, the data is in the same object (qpdf --show-object). Then a click script that runs past its 3 s
within its loop limit: the stopped-scripts toast and banner, and Add no longer adds rows.
"""
import base64
import json
import os
import shutil
import sys
import tempfile
import time

from control_e2e import Client, Failure, check, quit_cleanly, run_checks, start
from dialogs_e2e import active_document
from xfa_e2e import datasets_packet, dynamic_form, notice_text, on_screen, tool

TEMPLATE = (
    '<template xmlns="http://www.xfa.org/schema/xfa-template/3.3/">'
    '<subform name="form1" layout="tb"><pageSet><pageArea name="P">'
    '<contentArea x="0.5in" y="0.5in" w="7.5in" h="10in"/><medium stock="letter"/></pageArea></pageSet>'
    '<field name="Name" w="3in" h="0.3in"><ui><textEdit/></ui><font typeface="Helvetica" size="12pt"/>'
    '<event activity="initialize"><script contentType="application/x-javascript">this.rawValue = "Init";</script>'
    '</event></field>'
    '<field name="Add" w="1in" h="0.3in"><ui><button/></ui><caption><value><text>Add row</text></value></caption>'
    '<event activity="click"><script contentType="application/x-javascript">'
    '_row.addInstance(); xfa.layout.relayout(); xfa.host.messageBox("Row added");</script></event></field>'
    '<field name="Total" w="1in" h="0.3in"><ui><numericEdit/></ui><font typeface="Helvetica" size="12pt"/>'
    '<calculate><script>Sum(row[*].Amount)</script></calculate></field>'
    '<subform name="row" layout="tb"><occur min="1" max="-1" initial="1"/>'
    '<field name="Amount" w="1in" h="0.3in"><ui><numericEdit/></ui><font typeface="Helvetica" size="12pt"/>'
    '<event activity="exit"><script contentType="application/x-javascript">'
    'xfa.host.messageBox("Amount " + xfa.event.newText);</script></event></field>'
    '</subform>'
    '<field name="Slow" w="1in" h="0.3in"><ui><button/></ui><caption><value><text>Slow</text></value></caption>'
    '<event activity="click"><script contentType="application/x-javascript">'
    'var s = ""; for (var i = 0; i &lt; 900000; i++) { s = [s.slice(-40000), i].join(","); }'
    '</script></event></field>'
    '<field name="Lock" w="1in" h="0.3in"><ui><button/></ui><caption><value><text>Lock</text></value></caption>'
    '<event activity="click"><script contentType="application/x-javascript">'
    'var name = xfa.resolveNode("form1.Name"); name.access = "readOnly"; Note.presence = "hidden";'
    'var rows = xfa.resolveNodes("form1.row[*]"); console.println("rows " + rows.length);'
    'xfa.host.messageBox(util.printf("%s: %d rows, %d managed", name.rawValue, rows.length, _row.count));'
    'xfa.layout.relayout();</script></event></field>'
    '<field name="Note" w="3in" h="0.3in"><ui><textEdit/></ui><font typeface="Helvetica" size="12pt"/></field>'
    '</subform></template>')
DATASETS = ('<xfa:datasets xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/">'
            '<xfa:data><form1><Name/><row><Amount/></row></form1></xfa:data></xfa:datasets>')
NOTICE = "This form's scripts changed it on opening (2 field values); saving keeps those changes"
LAID_OUT = "Dynamic XFA form laid out from its template: 1 page, 7 fields."
ROW = 21.6  # each field is 0.3 in high, laid out top to bottom from 36 pt below the top
ADD_RECT = [36, 792 - 36 - 2 * ROW, 108, 792 - 36 - ROW]
AMOUNT_RECT = [36, 792 - 36 - 4 * ROW, 108, 792 - 36 - 3 * ROW]
SLOW_RECT = [36, 792 - 36 - 6 * ROW, 108, 792 - 36 - 5 * ROW]  # below the two rows
LOCK_RECT = [36, 792 - 36 - 7 * ROW, 108, 792 - 36 - 6 * ROW]
LOCKED = "Init: 2 rows, 2 managed"
STOPPED = ("This form's scripts are turned off because one ran too long. Reopen the document to run them "
           "again.")


def xpath(text, expression):
    done = tool("xmllint", "--xpath", expression, "-", data=text)
    check(done.returncode == 0, f"xmllint --xpath {expression}: {done.stderr.decode()}")
    return done.stdout.decode().strip()


def inspect(c):
    return c.request("ui.inspect", {"limit": 2000})["widgets"]


def shown(c, text):
    return any(text in (w.get(k) or "") for w in inspect(c) for k in ("label", "description", "value"))


def editing(c, value):
    """Whether a field editor with the keyboard holds VALUE: a click on a field opens its
    editor in a frame after, and keys sent before that go elsewhere."""
    return any(w["role"] == "TextInput" and w.get("focused") and (w.get("value") or "") == value
               for w in inspect(c))


def placed_on_screen(c, rect):
    """Where a PDF rectangle of the form's page is once the page stands still: the notice
    and banner rows above the page come and go and move it."""
    c.steady_page()
    return on_screen(c, rect)


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    for name in ("qpdf", "xmllint", "pdftotext"):
        check(shutil.which(name), f"{name} is missing")
    root = tempfile.mkdtemp(prefix="zt_xfa_scripts_")
    pdf = os.path.join(root, "Scripted.pdf")
    dynamic_form(pdf, TEMPLATE, DATASETS.encode())
    proc, details, err = start(program, root)
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0)

        def wait(test, timeout, what):
            try:
                return c.wait_until(test, timeout=timeout)
            except Exception:
                state = c.state()
                raise Failure(f"{what} did not come: notice {state['notice']!r}, dialog {state['dialog']!r}")

        def command(name):
            reply = c.request("ui.command", {"id": name})
            check(reply == {"ran": name}, f"{name}: {reply}")

        def shot(name):
            if not shots:
                return
            reply, _ = c.screenshot()
            with open(os.path.join(shots, name), "wb") as f:
                f.write(base64.b64decode(reply["png_base64"]))

        def fields():
            return {f["fullname"]: f for f in json.loads(
                tool("qpdf", "--json=2", "--json-key=acroform", pdf).stdout)["acroform"]["fields"]}

        def save():
            before = os.stat(pdf).st_mtime_ns
            command("file.save")
            wait(lambda s: s["notice"] == "Saved Scripted.pdf" and os.stat(pdf).st_mtime_ns != before, 60, "the save")

        check(c.request("ui.open", {"path": pdf}) is not None, "ui.open Scripted.pdf")
        wait(lambda s: (active_document(s) or {}).get("name") == "Scripted.pdf" and s["active"]
             and s["active"]["pages_on_screen"], 60, "the form")
        wait(lambda s: shown(c, NOTICE), 30, "the scripts' notice")
        row = notice_text(c)
        check(row == LAID_OUT + " " + NOTICE + ".", f"the notice row reads {row!r}")

        # A value typed into the row: the FormCalc sum follows it.
        x, y = placed_on_screen(c, AMOUNT_RECT)
        c.click(x=x, y=y)
        wait(lambda s: editing(c, ""), 30, "the row's Amount editor")
        c.type("5")
        c.key("Tab")
        c.click(x=x + 300, y=y + 300)
        wait(lambda s: s["notice"] == "Amount 5", 30, "the row's exit script after the typed value")

        # The click adds a row: one step.
        x, y = placed_on_screen(c, ADD_RECT)
        c.click(x=x, y=y)
        wait(lambda s: s["notice"] == "Row added", 30, "the click's message")
        time.sleep(1)
        shot("xfa-scripts-added-row.png")
        command("edit.undo")
        wait(lambda s: s["notice"] == "Undid Run form script", 30, "the click undone")
        command("edit.redo")
        wait(lambda s: s["notice"] == "Redid Run form script", 30, "the click redone")

        # Lock: SOM lookups, access and presence set by script, the console and a re-layout.
        x, y = placed_on_screen(c, LOCK_RECT)
        c.click(x=x, y=y)
        wait(lambda s: s["notice"] == LOCKED, 30, "the Lock button's message")
        command("tools.js_console")
        wait(lambda s: shown(c, "rows 2"), 10, "the Lock script's console line")
        closes = [w for w in inspect(c) if w.get("label") == "Close"]
        c.click(id=closes[-1]["id"])
        wait(lambda s: s["dialog"] is None, 10, "the console closed")

        save()
        check(tool("qpdf", "--check", pdf).returncode == 0, "qpdf --check of the saved form failed")
        saved = fields()
        check(saved["Name"].get("fieldflags", 0) & 1, f"Name is not read-only after Lock: {saved['Name']}")
        check("Note" not in saved and "Lock" in saved, f"after Lock the form has these fields: {sorted(saved)}")
        _, data = datasets_packet(pdf)
        check(tool("xmllint", "--noout", "-", data=data).returncode == 0, "xmllint refuses the datasets packet")
        rows = xpath(data, "count(//*[local-name()='row'])")
        check(rows == "2", f"the data holds {rows} rows: {data!r}")
        amount = xpath(data, "string(//*[local-name()='row'][1]/*[local-name()='Amount'])")
        check(amount == "5", f"the first row's Amount is {amount!r}")
        total = xpath(data, "string(//*[local-name()='Total'])")
        check(total == "5", f"the data's Total is {total!r}: {data!r}")
        name = xpath(data, "string(//*[local-name()='Name'])")
        check(name == "Init", f"the data's Name is {name!r}")
        check(fields()["Name"].get("value") == "u:Init", f"the saved Name field: {fields()['Name']}")
        amounts = [n for n in fields() if n.startswith("Amount")]
        check(len(amounts) == 2, f"the saved form has these Amount fields: {sorted(fields())}")
        text = tool("pdftotext", pdf, "-").stdout.decode()
        # The button's caption, and the sum and the row's value drawn in their fields.
        check("Add row" in text and text.split().count("5") >= 2, f"pdftotext: {text!r}")
        print(f"xfa scripts: {rows} rows, Total {total}, fields {sorted(fields())}")

        # Filled and saved again: the data goes into the object the first save wrote.
        first, _ = datasets_packet(pdf)
        x, y = placed_on_screen(c, AMOUNT_RECT)
        c.click(x=x, y=y)
        wait(lambda s: editing(c, "5"), 30, "the row's Amount editor holding 5")
        c.key("A", ["ctrl"])
        c.type("7")
        c.key("Tab")
        c.click(x=x + 300, y=y + 300)
        wait(lambda s: s["notice"] == "Amount 7", 30, "the row's exit script after the second value")
        save()
        check(tool("qpdf", "--check", pdf).returncode == 0, "qpdf --check of the form saved again failed")
        second, data = datasets_packet(pdf)
        check(second == first, f"the second save wrote the datasets packet into object {second}, the first into {first}")
        amount = xpath(data, "string(//*[local-name()='row'][1]/*[local-name()='Amount'])")
        check(amount == "7", f"after the second fill the first row's Amount is {amount!r}")
        print(f"xfa scripts: both saves wrote the data into object {first}")

        # A click script within its loop limit that joins long texts past its 3 s: it is
        # abandoned, the form's scripts stop (toast, then the banner) and Add does nothing.
        x, y = placed_on_screen(c, SLOW_RECT)
        c.click(x=x, y=y)
        wait(lambda s: s["notice"] == STOPPED, 60, "the stopped-scripts toast")
        x, y = placed_on_screen(c, ADD_RECT)
        c.click(x=x, y=y)
        # Every notice from the click on is kept: none may be the click script's message.
        notices = set()
        c.wait_until(lambda s: s["notice"] is None, timeout=30, watch=lambda s: notices.add(s["notice"]))
        # The banner follows the toast.
        c.wait_until(lambda s: shown(c, STOPPED), timeout=30, watch=lambda s: notices.add(s["notice"]))
        shot("xfa-scripts-stopped.png")
        state = c.state()
        notices.add(state["notice"])
        check("Row added" not in notices, "a click ran the form's scripts after they were stopped")
        command("file.save")
        wait(lambda s: s["notice"] == "Saved Scripted.pdf", 60, "the save after the stop")
        amounts = [n for n in fields() if n.startswith("Amount")]
        check(len(amounts) == 2, f"after the stop the form has these Amount fields: {sorted(fields())}")
        quit_cleanly(c, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
        if not shots:
            shutil.rmtree(root, ignore_errors=True)
    print("xfa scripts: all checks passed")


if __name__ == "__main__":
    run_checks(main)
