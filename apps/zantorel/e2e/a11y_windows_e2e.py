#!/usr/bin/python3
"""End-to-end check of the accessibility checker's windows, under a private Xvfb.

    a11y_windows_e2e.py PROGRAM [SCREENSHOT_DIR]

A tagged PDF (a figure without alternate text, no title) and an untagged one open at
start. On the tagged one "a11y.check" opens the options dialog and "Start Checking" runs
the check: the summary notice comes and the Accessibility page lists the rules ("Tagged
PDF - Passed", "Figures alternate text - Failed"); the figure's finding selects its tag
on the Tags page ("Figure · 7", "7 0 R"). "Report" saves the HTML report through the
scripted folder dialog, and xmllint reads it. The untagged document shows the page's
empty state until it is checked, then "Tagged PDF - Failed". Back on the tagged one,
"Add alternate text…" opens the dialog on the figure; the typed text and "Save & Close"
make one edit; a title typed on the Tags page and "Save tag properties" rename the row
("Logo · 7"). The saved file's figure carries both as /Alt and /T (qpdf --json), and
qpdf checks the file.

Then the PDF/A dialog on the same file: the "pdfa" start option opens it with
"Declared conformance: none" and the hint to verify; "Verify" lists the findings with
their clauses; choosing PDF/A-3b drops the report; "Save as PDF/A" converts the
document as one step and leaves the font it can't embed; as the file still fails PDF/A-3b
it claims no conformance: "2 problems remain" (the font and the missing identification),
the dialog shows "Declared conformance: none" and the new output intent. Saved, the file
passes qpdf --check, its metadata (pdfinfo -meta) passes xmllint, exiftool reads no PDF/A
identification and Info's ModDate equals xmp:ModifyDate; edit.undo takes the output
intent back (and that is saved).
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile

from control_e2e import Client, Failure, check, run_checks, start, write_pdf


def tool(*args):
    return subprocess.run(args, capture_output=True, text=True)


def make_tagged(path):
    """One page: a blue square marked as a Figure and a line of text marked as a P."""
    content = ("/Figure <</MCID 0>> BDC q 0 0 1 rg 72 560 160 160 re f Q EMC\n"
               "/P <</MCID 1>> BDC BT /F1 18 Tf 72 500 Td (A tagged page) Tj ET EMC\n")
    bodies = [
        "<< /Type /Catalog /Pages 2 0 R /MarkInfo << /Marked true >> /StructTreeRoot 5 0 R /Lang (en-US) >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 9 0 R /StructParents 0 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /StructTreeRoot /K [6 0 R] /ParentTree 10 0 R >>",
        "<< /Type /StructElem /S /Document /P 5 0 R /K [7 0 R 8 0 R] >>",
        "<< /Type /StructElem /S /Figure /P 6 0 R /Pg 3 0 R /K 0 >>",
        "<< /Type /StructElem /S /P /P 6 0 R /Pg 3 0 R /K 1 >>",
        f"<< /Length {len(content)} >>\nstream\n{content}\nendstream",
        "<< /Nums [0 [7 0 R 8 0 R]] >>",
    ]
    write_pdf(path, bodies)


def make_plain(path):
    text = "BT /F1 18 Tf 72 700 Td (An untagged page) Tj ET\n"
    write_pdf(path, ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
                     "/Contents 5 0 R >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                     f"<< /Length {len(text)} >>\nstream\n{text}\nendstream"])


def run(c, command):
    reply = c.request("ui.command", {"id": command})
    check(reply == {"ran": command}, f"{command}: {reply}")


def widgets(c):
    return c.request("ui.inspect")["widgets"]


def labels(c):
    return {w.get("label") for w in widgets(c)}


def widget(c, label):
    """The last widget drawn with this label (or, for a text field, this hint)."""
    found = [w for w in widgets(c) if "rect" in w and label in (w.get("label"), w.get("description"))]
    return found[-1] if found else None


def click(c, label):
    """Clicks the widget labelled LABEL once it stands in the same place two looks in a row: a
    dialog the last input opened or changed is placed in the frame after its first."""
    check(c.placed(lambda: widget(c, label), timeout=30) is not None, f"no {label} to click")
    reply = c.click(label=label)
    check("error" not in reply, f"click {label}: {reply}")


def type_into(c, hint, text, timeout=30):
    """TEXT typed into the field with HINT once a frame has given it the keyboard, and waited
    for until the field holds it: what is clicked next must see the whole text."""
    try:
        c.wait_until(lambda s: (widget(c, hint) or {}).get("focused"), timeout)
    except Failure:
        raise Failure(f"the field {hint!r} did not take the keyboard: {widget(c, hint)}") from None
    c.type(text)
    try:
        c.wait_until(lambda s: (widget(c, hint) or {}).get("value") == text, timeout)
    except Failure:
        raise Failure(f"the field {hint!r} does not hold {text!r}: {widget(c, hint)}") from None


def shot(c, folder, name):
    if not folder:
        return
    with open(os.path.join(folder, name), "wb") as f:
        f.write(base64.b64decode(c.request("ui.screenshot")["png_base64"]))


def activate(c, name):
    for _ in range(4):
        state = c.state()
        if any(d["active"] and d["name"] == name for d in state["documents"]):
            return
        run(c, "view.next_tab")
        c.wait_until(lambda s: True, timeout=2)
    check(False, f"{name} never became the active tab")


def rail_checker_button(c):
    """Whether the side rail shows the accessibility checker's button."""
    return any(w.get("role") == "Button" and w.get("label") == "Accessibility Checker" for w in widgets(c))


def check_from_window(c):
    run(c, "a11y.check")
    click(c, "Start Checking")
    c.wait_until(lambda s: (s["notice"] or "").startswith("The checker found"), timeout=120)


def figure_dict(path):
    data = json.loads(tool("qpdf", "--json", path).stdout)
    for key, value in data.get("qpdf", [{}, {}])[1].items():
        obj = value.get("value", value) if isinstance(value, dict) else value
        if isinstance(obj, dict) and obj.get("/S") == "/Figure":
            return obj
    return {}


def close_dialog(c):
    """The dialog's Close: the side panel's header has one of its own; the dialog is drawn last, on top.
    It is clicked once it stands in the same place two looks in a row: a report the last input
    changed may move it."""
    def last_close():
        closes = [w for w in widgets(c) if w.get("label") == "Close" and "id" in w]
        return closes[-1] if closes else None

    close = c.placed(last_close, timeout=30)
    check(close, "no Close to click")
    c.click(id=close["id"])
    c.wait_until(lambda s: s["dialog"] is None, timeout=15)


def check_pdfa_dialog(c, path, shots):
    reply = c.request("ui.set", {"key": "dialog", "value": "pdfa"})
    check(reply.get("set") == "dialog", f"the pdfa start option: {reply}")
    c.wait_until(lambda s: s["dialog"] == "PdfA", timeout=15)
    c.wait_until(lambda s: "Verify to see what the document needs." in labels(c), timeout=15)
    check("Declared conformance: none" in labels(c), f"declared conformance: {sorted(l for l in labels(c) if l)}")
    shot(c, shots, "pdfa-opened.png")

    click(c, "Verify")
    c.wait_until(lambda s: "ISO 19005 6.6.2.1" in labels(c), timeout=60)
    found = labels(c)
    for expected in ("The document has no XMP metadata", "Device colour is used, but there is no PDF/A output intent",
                     "The font Helvetica isn't embedded", "ISO 19005 6.2.11.4  \u00b7 not fixable here"):
        check(expected in found, f"the PDF/A report lacks {expected!r}")
    shot(c, shots, "pdfa-report.png")

    click(c, "pdfa-level")
    click(c, "PDF/A-3b")
    c.wait_until(lambda s: "Verify to see what the document needs." in labels(c), timeout=15)

    click(c, "Save as PDF/A")
    # The font can't be embedded here, so the file may not claim PDF/A-3b: the dialog
    # lists the font and the identification left out.
    c.wait_until(lambda s: s["notice"] == "Fixed what could be fixed; 2 problems remain", timeout=60)
    # The report and the claims are the next frame's widgets.
    c.wait_until(lambda s: {"Output intent: sRGB IEC61966-2.1", "The font Helvetica isn't embedded"} <= labels(c),
                 timeout=30)
    found = labels(c)
    check("Declared conformance: none" in found, f"a claim after the conversion: {sorted(l for l in found if l)}")
    check("The font Helvetica isn't embedded" in found and "The metadata doesn't identify the file as PDF/A-3b" in found
          and "The document has no XMP metadata" not in found,
          f"the report after the conversion: {sorted(l for l in found if l)}")
    shot(c, shots, "pdfa-converted.png")

    close_dialog(c)
    run(c, "file.save")
    c.wait_until(lambda s: (s["notice"] or "").startswith("Saved ") and not any(d["dirty"] for d in s["documents"]),
                 timeout=60)
    qpdf = tool("qpdf", "--check", path)
    check(qpdf.returncode == 0, f"qpdf --check of the PDF/A file: {qpdf.stdout} {qpdf.stderr}")
    meta = tool("pdfinfo", "-meta", path).stdout
    lint = subprocess.run(["xmllint", "--noout", "-"], input=meta, capture_output=True, text=True)
    check(meta.strip() != "" and lint.returncode == 0, f"xmllint on the metadata: {lint.stderr}")
    ident = json.loads(tool("exiftool", "-j", "-XMP-pdfaid:all", path).stdout)[0]
    check("Part" not in ident and "Conformance" not in ident, f"exiftool reads an identification: {ident}")
    dates = json.loads(tool("exiftool", "-j", "-G1", "-PDF:ModifyDate", "-XMP:ModifyDate", path).stdout)[0]
    check(dates.get("PDF:ModifyDate") is not None and dates.get("PDF:ModifyDate") == dates.get("XMP-xmp:ModifyDate"),
          f"Info ModDate against xmp:ModifyDate: {dates}")

    run(c, "edit.undo")
    c.request("ui.set", {"key": "dialog", "value": "pdfa"})
    c.wait_until(lambda s: "Declared conformance: none" in labels(c)
                 and not any((l or "").startswith("Output intent:") for l in labels(c)), timeout=30)
    shot(c, shots, "pdfa-undone.png")
    close_dialog(c)
    run(c, "file.save")
    c.wait_until(lambda s: not any(d["dirty"] for d in s["documents"]), timeout=60)


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_a11y_windows_")
    tagged, plain = os.path.join(root, "Tagged.pdf"), os.path.join(root, "Plain.pdf")
    reports = os.path.join(root, "reports")
    os.mkdir(reports)
    make_tagged(tagged)
    make_plain(plain)
    check(tool("qpdf", "--check", tagged).returncode == 0, "the tagged fixture is not a clean PDF")
    script = os.path.join(root, "dialogs.jsonl")
    with open(script, "w") as f:
        f.write(json.dumps({"paths": [reports]}) + "\n")
    os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
    proc, details, err = start(program, root, [plain, tagged])
    try:
        c = Client(details["port"], details["token"], details["pid"])
        c.wait_until(lambda s: s["window"]["width"] > 0 and len(s["documents"]) == 2, timeout=60)
        activate(c, "Tagged.pdf")
        c.wait_until(lambda s: widget(c, "Comments") is not None, timeout=20)
        check(not rail_checker_button(c), "the rail shows the checker's button before any check")
        check_from_window(c)
        c.wait_until(lambda s: "Figures alternate text - Failed" in labels(c), timeout=20)
        check(rail_checker_button(c), "the rail lacks the checker's button once the document has results")
        found = labels(c)
        for expected in ("Tagged PDF - Passed", "Title - Failed", "Accessibility Checker"):
            check(expected in found, f"the results page lacks {expected!r}")
        shot(c, shots, "a11y-results-tagged.png")

        # The figure's finding selects its tag on the Tags page.
        before = labels(c)
        click(c, "Figures alternate text - Failed")
        c.wait_until(lambda s: any(w.get("clickable") and w.get("label") not in before for w in widgets(c)), timeout=10)
        finding = next(w["label"] for w in widgets(c) if w.get("clickable") and w.get("label") not in before)
        click(c, finding)
        c.wait_until(lambda s: "Figure \u00b7 7" in labels(c) and "7 0 R" in labels(c), timeout=20)
        shot(c, shots, "a11y-tags-selected.png")
        run(c, "a11y.check")

        click(c, "Start Checking")
        c.wait_until(lambda s: "Figures alternate text - Failed" in labels(c), timeout=60)
        click(c, "Report")
        report = os.path.join(reports, "Tagged Accessibility Report.html")
        state = c.wait_until(lambda s: (s["notice"] or "").startswith("Wrote "), timeout=30)
        check(os.path.exists(report), f"{state['notice']}: {os.listdir(reports)}")
        lint = tool("xmllint", "--html", "--noout", report)
        check(lint.returncode == 0 and not lint.stderr.strip(), f"xmllint on the report: {lint.stderr}")

        activate(c, "Plain.pdf")
        c.wait_until(lambda s: "This document hasn't been checked yet." in labels(c), timeout=20)
        check(not rail_checker_button(c), "the rail shows the checker's button for another document's results")
        check_from_window(c)
        c.wait_until(lambda s: "Tagged PDF - Failed" in labels(c), timeout=20)
        shot(c, shots, "a11y-results-plain.png")

        activate(c, "Tagged.pdf")
        run(c, "a11y.alt_text")
        c.wait_until(lambda s: "Figure 1 of 1 on page 1" in labels(c), timeout=20)
        # The field is clicked where it stands once the dialog is placed.
        field = c.placed(lambda: widget(c, "Describe the figure"), timeout=30)
        check(field is not None, "no field to describe the figure")
        r = field["rect"]
        c.click(x=(r[0] + r[2]) / 2, y=(r[1] + r[3]) / 2)
        type_into(c, "Describe the figure", "A blue square")
        shot(c, shots, "a11y-alt-text.png")
        click(c, "Save & Close")
        c.wait_until(lambda s: any(d["active"] and d["dirty"] for d in s["documents"]), timeout=60)

        # A title typed on the Tags page and saved.
        run(c, "a11y.tags")
        c.wait_until(lambda s: widget(c, "Title") is not None and "Figure \u00b7 7" in labels(c), timeout=20)
        click(c, "Figure \u00b7 7")
        title = c.placed(lambda: widget(c, "Title"), timeout=30)
        check(title is not None, "no Title field")
        r = title["rect"]
        c.click(x=(r[0] + r[2]) / 2, y=(r[1] + r[3]) / 2)
        type_into(c, "Title", "Logo")
        click(c, "Save tag properties")
        c.wait_until(lambda s: "Logo \u00b7 7" in labels(c), timeout=30)
        shot(c, shots, "a11y-tags-saved.png")

        run(c, "file.save")
        c.wait_until(lambda s: (s["notice"] or "").startswith("Saved "), timeout=60)
        check(tool("qpdf", "--check", tagged).returncode == 0, "qpdf --check of the saved file failed")
        figure = figure_dict(tagged)
        check(figure.get("/Alt") == "u:A blue square", f"the figure's /Alt in qpdf --json: {figure}")
        check(figure.get("/T") == "u:Logo", f"the figure's /T in qpdf --json: {figure}")

        check_pdfa_dialog(c, tagged, shots)

        c.request("ui.quit")
        check(proc.wait(timeout=180) == 0, "the program did not end cleanly")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    print("a11y windows: passed")


if __name__ == "__main__":
    run_checks(main)
