#!/usr/bin/python3
"""End-to-end check of form and comment data going out of and into documents, in a real
window under a private Xvfb.

    data_exchange_e2e.py PROGRAM [SCREENSHOT_DIR]

A form with the fields Name and City and one note is opened over the control channel.
"form.export_data" through the scripted file dialog writes form.xfdf ("Exported to ..."),
which xmllint and xml.etree read with the two values, and form.csv, which Python's csv
reads. A fresh copy of the form with empty fields and no comments is opened;
"form.import_data" of form.xfdf fills it, Ctrl+S saves it in place, and qpdf --check
passes and pdftk lists the two values. Ctrl+Z takes the import back as one step: saved
again, the fields are empty. The FDF pdftk generates from the filled form fills the copy
the same way (and is taken back). "comment.export" of the first form and "comment.import"
into the copy bring the note over (qpdf --json: a /Text annotation with its contents and
colour), twice over without a second copy. With SCREENSHOT_DIR the filled copy is saved
there as a PNG.
"""
import csv
import json
import os
import shutil
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from control_e2e import Client, check, run_checks, start, write_pdf
from dialogs_e2e import active_document, save_in_place, save_shot
from edits_e2e import run, tool
from fields_e2e import first_page_annotations


def form(path, name, city, note):
    annots = "[4 0 R 5 0 R 6 0 R]" if note else "[4 0 R 5 0 R]"
    write_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 12 Tf 0 g) "
        "/DR << /Font << /Helv 7 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots {annots} >>",
        f"<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V ({name}) /Rect [100 700 300 720] /P 3 0 R "
        "/F 4 /MK << /BC [0 0 0] >> >>",
        f"<< /Type /Annot /Subtype /Widget /FT /Tx /T (City) /V ({city}) /Rect [100 660 300 680] /P 3 0 R "
        "/F 4 /MK << /BC [0 0 0] >> >>",
        "<< /Type /Annot /Subtype /Text /Rect [350 700 370 720] /Contents (Look here) /NM (note-1) /C [1 0 0] "
        "/P 3 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ])


def field_values(path):
    out = tool("pdftk", path, "dump_data_fields_utf8").stdout
    values, name = {}, None
    for line in out.splitlines():
        if line.startswith("FieldName: "):
            name = line[len("FieldName: "):]
            values[name] = ""
        elif line.startswith("FieldValue: ") and name:
            values[name] = line[len("FieldValue: "):]
    return values


def annotations(path):
    """(subtype, contents, colour) of every comment of page 1 (no widget, no pop-up), from qpdf --json."""
    objects, annots = first_page_annotations(path)
    found = []
    for ref in annots:
        value = objects["obj:" + ref]["value"] if isinstance(ref, str) else ref
        if value.get("/Subtype") not in ("/Widget", "/Popup"):
            found.append((value.get("/Subtype"), value.get("/Contents"), value.get("/C")))
    return found


def wait_notice(c, text, timeout=60):
    state = c.wait_until(lambda s: (s["notice"] or "") == text, timeout=timeout)
    return state


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_data_")
    filled = os.path.join(root, "Filled.pdf")
    fresh = os.path.join(root, "Fresh.pdf")
    form(filled, "Zo\\351 Martin", "Lyon", True)  # Zoé in PDFDocEncoding
    form(fresh, "", "", False)
    xfdf, table, notes, pdftk_fdf = (os.path.join(root, n) for n in ("form.xfdf", "form.csv", "notes.xfdf", "pdftk.fdf"))
    script = os.path.join(root, "dialogs.jsonl")
    with open(script, "w") as f:
        for paths in ([xfdf], [table], [xfdf], [pdftk_fdf], [notes], [notes], [notes]):
            f.write(json.dumps({"paths": paths}) + "\n")
    proc, details, err = start(program, root, extra_env={"ZANTOREL_FILE_DIALOG": "script:" + script})
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0)
        check(c.request("ui.open", {"path": filled}) is not None, "ui.open Filled.pdf")
        c.wait_until(lambda s: (active_document(s) or {}).get("name") == "Filled.pdf", timeout=60)

        run(c, "form.export_data")
        wait_notice(c, "Exported to " + xfdf)
        check(tool("xmllint", "--noout", xfdf).returncode == 0, "xmllint refuses form.xfdf")
        ns = "{http://ns.adobe.com/xfdf/}"
        tree = ElementTree.parse(xfdf)
        values = {f.get("name"): f.findtext(ns + "value") for f in tree.iter(ns + "field")}
        check(values == {"Name": "Zoé Martin", "City": "Lyon"}, f"form.xfdf holds {values}")
        run(c, "form.export_data")
        wait_notice(c, "Exported to " + table)
        with open(table, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        check(rows == [["Name", "City"], ["Zoé Martin", "Lyon"]], f"form.csv holds {rows}")

        check(c.request("ui.open", {"path": fresh}) is not None, "ui.open Fresh.pdf")
        c.wait_until(lambda s: (active_document(s) or {}).get("name") == "Fresh.pdf", timeout=60)
        run(c, "form.import_data")
        c.wait_until(lambda s: active_document(s)["dirty"], timeout=60)
        save_shot(c, shots, "imported-form.png")
        save_in_place(c)
        check(tool("qpdf", "--check", fresh).returncode == 0, "qpdf --check of the filled copy failed")
        got = field_values(fresh)
        check(got == {"Name": "Zoé Martin", "City": "Lyon"}, f"the filled copy holds {got}")

        c.key("Z", ["ctrl"])
        c.wait_until(lambda s: active_document(s)["dirty"], timeout=60)
        save_in_place(c)
        got = field_values(fresh)
        check(got == {"Name": "", "City": ""}, f"after undo the copy holds {got}")

        # pdftk's own FDF of the filled form fills the copy as well.
        check(tool("pdftk", filled, "generate_fdf", "output", pdftk_fdf).returncode == 0, "pdftk generate_fdf")
        run(c, "form.import_data")
        c.wait_until(lambda s: active_document(s)["dirty"], timeout=60)
        save_in_place(c)
        got = field_values(fresh)
        check(got == {"Name": "Zoé Martin", "City": "Lyon"}, f"after pdftk's FDF the copy holds {got}")
        c.key("Z", ["ctrl"])
        c.wait_until(lambda s: active_document(s)["dirty"], timeout=60)
        save_in_place(c)

        # The note of the first form goes over to the copy, and a second import replaces it.
        check(c.request("ui.open", {"path": filled}) is not None, "ui.open Filled.pdf again")
        c.wait_until(lambda s: (active_document(s) or {}).get("name") == "Filled.pdf", timeout=60)
        run(c, "comment.export")
        wait_notice(c, "Exported to " + notes)
        check(tool("xmllint", "--noout", notes).returncode == 0, "xmllint refuses notes.xfdf")
        check(c.request("ui.open", {"path": fresh}) is not None, "ui.open Fresh.pdf again")
        c.wait_until(lambda s: (active_document(s) or {}).get("name") == "Fresh.pdf", timeout=60)
        for _ in range(2):
            run(c, "comment.import")
            c.wait_until(lambda s: active_document(s)["dirty"], timeout=60)
            save_in_place(c)
        check(tool("qpdf", "--check", fresh).returncode == 0, "qpdf --check after the comment import failed")
        found = annotations(fresh)
        check(len(found) == 1 and found[0][0] == "/Text" and found[0][1] == "u:Look here" and found[0][2] == [1, 0, 0],
              f"the copy's comments: {found}")

        reply = c.request("ui.quit")
        check(reply.get("quitting"), f"quit: {reply}")
        code = proc.wait(timeout=180)
        check(code == 0, f"the program did not end cleanly ({code}): {open(err).read()[-3000:]}")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    print("data exchange: passed")


if __name__ == "__main__":
    run_checks(main)
