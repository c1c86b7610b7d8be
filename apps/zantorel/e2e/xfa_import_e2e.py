#!/usr/bin/python3
"""End-to-end check of Import Data on a large dynamic XFA form in a real window under a private Xvfb.

    xfa_import_e2e.py PROGRAM [SCREENSHOT_DIR]

A dynamic form of section subforms, each a captioned title and rows of three captioned
fields (item, quantity, a multi-line note), is opened, laid out and saved. An XML data
file of the same shape, with long notes and a history under each row that no field binds
and without the last section, is imported through the scripted file dialog: its card's
progress moves, and the import ends within the check's time with the document changed
and the card gone (a form of hundreds of fields must not be read again for every field it
fills). Saved, the file passes qpdf --check; its datasets packet passes xmllint and holds
the imported values; every note of the data is in a field, none of the form's own values
is left and the fields of the section left out are emptied (qpdf --json); pdftotext finds
the imported titles and items on the pages. The data exported again through the dialog
passes xmllint and holds the imported title and note.
"""
import base64
import json
import os
import shutil
import sys
import tempfile
import time

from control_e2e import Client, check, quit_cleanly, run_checks, start
from dialogs_e2e import active_document, save_in_place
from edits_e2e import run
from xfa_e2e import datasets_packet, dynamic_form, tool, wait_notice

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "bench"))
import xfa_large_form  # noqa: E402  (the large form's template, written by the bench's own generator)

D = "http://www.xfa.org/schema/xfa-data/1.0/"
SECTIONS, ROWS = 25, 25
FIELDS = SECTIONS * (1 + 3 * ROWS)
WORDS = "delivery invoice pallet carton order supplier warehouse return credit batch shelf dock".split()


def form_data(title, item, note, history, sections=SECTIONS):
    out = []
    for s in range(sections):
        out.append("<section%d><title>%s</title>\n" % (s, title(s)))
        for r in range(ROWS):
            n = s * ROWS + r
            out.append("<row%d><item>%s</item><qty>%d</qty><note>%s</note>" % (r, item(s, r), n % 97, note(n)))
            out.extend('<history><entry date="2026-%02d-%02d"><what>%s</what></entry></history>'
                       % (k % 12 + 1, k % 28 + 1, words(n + k, 8)) for k in range(history))
            out.append("</row%d>\n" % r)
        out.append("</section%d>\n" % s)
    return "<form1>\n%s</form1>\n" % "".join(out)


def words(seed, count):
    return " ".join(WORDS[(seed * 7 + i * 3) % len(WORDS)] for i in range(count))


def stock_datasets():
    data = form_data(lambda s: "Section %d" % (s + 1), lambda s, r: "Item %d.%d" % (s + 1, r + 1),
                     lambda n: "Note %d" % n, 0)
    return '<xfa:datasets xmlns:xfa="%s"><xfa:data>%s</xfa:data></xfa:datasets>' % (D, data)


def imported_data():
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + form_data(
        lambda s: "Section %d of the stock report" % (s + 1),
        lambda s, r: "Item %d.%d, %s" % (s + 1, r + 1, words(s * ROWS + r, 3)), lambda n: words(n, 40), 6,
        SECTIONS - 1)


def field_values(pdf):
    """The value of every field of the saved form (qpdf --json)."""
    fields = json.loads(tool("qpdf", "--json=2", "--json-key=acroform", pdf).stdout)["acroform"]["fields"]
    values = [f.get("value") for f in fields]
    return [v[2:] if isinstance(v, str) and v.startswith("u:") else v for v in values]


def check_import(c, shots):
    """The import ends: the document changed and no progress card is left."""
    started = time.monotonic()
    run(c, "form.import_data")
    fractions = []
    c.wait_until(lambda s: active_document(s)["dirty"] and s["progress"] is None, timeout=60,
                 watch=lambda s: s["progress"] and s["progress"]["label"] == "Import stock.xml"
                 and fractions.append(s["progress"].get("fraction")))
    print(f"xfa import: {FIELDS} fields imported in the window after {time.monotonic() - started:.1f} s,"
          f" its card showed {sorted(set(f for f in fractions if f is not None))[:3]}...")
    # A card that stands for seconds must move; a fast build may end the import before its
    # card is seen at all (the job's own test counts every step).
    took = time.monotonic() - started
    moved = [f for f in fractions if f is not None and 0 < f]
    check(moved or took < 2, f"the import's card showed no progress in {took:.1f} s: {fractions[:10]}")
    check(fractions == sorted(fractions, key=lambda f: f or 0), f"the import's progress went back: {fractions}")
    if shots:
        c.wait_until(lambda s: s["active"]["raster_memory"]["pending_requests"] == 0, timeout=60)
        time.sleep(1)
        shot = c.request("ui.screenshot")
        with open(os.path.join(shots, "xfa-imported-form.png"), "wb") as f:
            f.write(base64.b64decode(shot["png_base64"]))


def check_saved(pdf, root):
    check(tool("qpdf", "--check", pdf).returncode == 0, "qpdf --check of the imported form failed")
    _, packet = datasets_packet(pdf)
    check(tool("xmllint", "--noout", "--huge", "-", data=packet).returncode == 0, "xmllint refuses the imported data")
    held = tool("xmllint", "--xpath", "string(//*[local-name()='section11']/*[local-name()='title'])", "-",
                data=packet).stdout.decode().strip()
    check(held == "Section 12 of the stock report", f"the imported packet's twelfth title: {held!r}")
    values = field_values(pdf)
    check(len(values) == FIELDS, f"the saved form has {len(values)} fields, not {FIELDS}")
    notes = [words(n, 40) for n in range((SECTIONS - 1) * ROWS)]
    missing = [note for note in notes if note not in values]
    check(not missing, f"{len(missing)} notes of the data are in no field, such as {missing[:1]}")
    for value in ("Section 1 of the stock report", "Item 6.4, " + words(5 * ROWS + 3, 3)):
        check(value in values, f"no field holds {value!r} after the import")
    check("Note 5" not in values and "Section 2" not in values, "a field still holds the form's own data")
    # The data says nothing of the last section: the import replaces the whole data, so its fields are emptied.
    last = [v for v in values if v == "Section %d" % SECTIONS or v == "Note %d" % (SECTIONS * ROWS - 1)]
    check(not last, f"the fields of the section the data leaves out still hold {last}")
    empty = sum(1 for v in values if v in ("", None))
    check(empty == 1 + 3 * ROWS, f"{empty} fields are empty after the import, not the left-out section's {1 + 3 * ROWS}")
    text = os.path.join(root, "imported.txt")
    check(tool("pdftotext", pdf, text).returncode == 0, "pdftotext can't read the imported form")
    with open(text, encoding="utf-8") as f:
        shown = f.read()
    for expected in ("Section 1 of the stock report", "Section 12 of the stock report", "Item 12.25"):
        check(expected in shown, f"pdftotext finds no {expected!r} on the imported form's pages")


def check_exported(c, xml):
    run(c, "form.export_data")
    c.wait_until(lambda s: s["notice"] == "Exported to " + xml, timeout=120)
    check(tool("xmllint", "--noout", "--huge", xml).returncode == 0, "xmllint refuses the exported data")
    held = tool("xmllint", "--xpath", "string(/form1/section7/title)", xml).stdout.decode().strip()
    check(held == "Section 8 of the stock report", f"the exported title: {held!r}")
    held = tool("xmllint", "--xpath", "string(/form1/section7/row9/note)", xml).stdout.decode().strip()
    check(held == words(7 * ROWS + 9, 40), f"the exported note: {held!r}")


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_xfa_import_")
    pdf = os.path.join(root, "Stock.pdf")
    dynamic_form(pdf, xfa_large_form.template(SECTIONS, ROWS), stock_datasets().encode())
    data, xml = os.path.join(root, "stock.xml"), os.path.join(root, "exported.xml")
    with open(data, "w", encoding="utf-8") as f:
        f.write(imported_data())
    dialogs = os.path.join(root, "dialogs.jsonl")
    with open(dialogs, "w") as f:
        for path in (data, xml):
            f.write(json.dumps({"paths": [path]}) + "\n")
    proc, details, err = start(program, root, extra_env={"ZANTOREL_FILE_DIALOG": "script:" + dialogs})
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0)
        check(c.request("ui.open", {"path": pdf}) is not None, "ui.open Stock.pdf")
        c.wait_until(lambda s: (active_document(s) or {}).get("name") == "Stock.pdf"
                     and s["active"] and s["active"]["pages_on_screen"], timeout=120)
        found = wait_notice(c)
        check(found is not None and f"{FIELDS} fields" in found, f"the form was not laid out: {found}")
        # The laid-out form is a change of its own: saved first, the import is the next change.
        save_in_place(c)
        check_import(c, shots)
        save_in_place(c)
        check_saved(pdf, root)
        check_exported(c, xml)
        quit_cleanly(c, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        with open(err) as f:
            errors = f.read()
        shutil.rmtree(root, ignore_errors=True)
    check("ERROR: AddressSanitizer" not in errors and "runtime error" not in errors,
          "the program reported a memory or undefined-behaviour fault:\n" + errors[-4000:])
    print("xfa import: all checks passed")


if __name__ == "__main__":
    run_checks(main)
