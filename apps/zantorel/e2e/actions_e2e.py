#!/usr/bin/python3
"""End-to-end check of the Action Wizard and its runs over files, in a real window
under a private Xvfb.

    actions_e2e.py PROGRAM [SCREENSHOT_DIR]

"actions.wizard" opens the wizard; "New Action…" opens the editor, "Draft" is typed
into its name, an "Add watermark" step gets the text DRAFT, and Save lists the action.
Start asks for the files through the scripted file dialog: a TeX Live manual, its copy
encrypted by qpdf with a user password, and the LibreOffice form; then for a folder that
already holds a file under the manual's name. While the run goes the notice counts the
files ("Running action… file 1 of 3"); its final message names the encrypted copy as
failed. The manual's result is "btxdoc (2).pdf": qpdf checks it, pdftotext finds DRAFT on
every page, and the sources and the file that was there are unchanged. "Add Page
Numbers" numbers twelve pages ("Page 3 of 12" on the third); a second user action sets
the title (pdfinfo) and detects the fields of a LibreOffice table form (qpdf --json). After
quitting, the settings hold the user's actions. With SCREENSHOT_DIR the list, the editor
and the progress notice are saved there as PNGs.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

from control_e2e import Client, check, run_checks, start
from dialogs_e2e import save_shot
from edits_e2e import run, tool

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "ztforms"))
from libreoffice_form import libreoffice_form, writer_pdf  # noqa: E402

MANUAL = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf"
# A paper form as a LibreOffice table: labels beside empty ruled cells, and a blank line.
TABLE_FORM = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="T1" style:family="table"><style:table-properties style:width="14cm" table:align="left"/></style:style>
  <style:style style:name="T1.A" style:family="table-column"><style:table-column-properties style:column-width="4cm"/></style:style>
  <style:style style:name="T1.B" style:family="table-column"><style:table-column-properties style:column-width="10cm"/></style:style>
  <style:style style:name="T1.C" style:family="table-cell"><style:table-cell-properties fo:padding="0.1cm" fo:border="0.5pt solid #000000"/></style:style>
 </office:automatic-styles>
 <office:body>
  <office:text>
   <text:p>Registration</text:p>
   <table:table table:name="Form" table:style-name="T1">
    <table:table-column table:style-name="T1.A"/>
    <table:table-column table:style-name="T1.B"/>
    <table:table-row><table:table-cell table:style-name="T1.C"><text:p>Name</text:p></table:table-cell><table:table-cell table:style-name="T1.C"><text:p/></table:table-cell></table:table-row>
    <table:table-row><table:table-cell table:style-name="T1.C"><text:p>City</text:p></table:table-cell><table:table-cell table:style-name="T1.C"><text:p/></table:table-cell></table:table-row>
    <table:table-row><table:table-cell table:style-name="T1.C"><text:p>Phone</text:p></table:table-cell><table:table-cell table:style-name="T1.C"><text:p/></table:table-cell></table:table-row>
   </table:table>
   <text:p>Signed: ____________________</text:p>
  </office:text>
 </office:body>
</office:document>
"""


def widgets(c):
    return c.request("ui.inspect")["widgets"]


def widget(c, label):
    for w in widgets(c):
        if w.get("label") == label:
            return w
    return None


def click(c, label, timeout=20):
    c.wait_until(lambda s: widget(c, label) is not None, timeout=timeout)
    c.click(id=widget(c, label)["id"])


def type_into(c, label, text):
    c.wait_until(lambda s: widget(c, label) is not None, timeout=20)
    r = widget(c, label)["rect"]
    c.click(x=(r[0] + r[2]) / 2, y=(r[1] + r[3]) / 2)
    c.type(text)
    c.wait_until(lambda s: (widget(c, label) or {}).get("value") == text, timeout=20)


def add_step(c, label):
    click(c, "action-add-step")
    click(c, label)
    click(c, "Add Step")


def new_action(c, name, steps, shots=None):
    """steps: (label, text or None) in order."""
    click(c, "New Action\u2026")
    type_into(c, "action-name", name)
    for i, (label, text) in enumerate(steps, start=1):
        add_step(c, label)
        if text is not None:
            type_into(c, f"step-text-{i}", text)
    save_shot(c, shots, "actions-editor.png")
    click(c, "Save")
    c.wait_until(lambda s: widget(c, "Edit\u2026") is not None, timeout=20)


def no_spaces(text):
    return "".join(text.split())


def pages_of(path):
    return int(tool("qpdf", "--show-npages", path).stdout.strip())


def page_text(path, page, raw=False):
    args = ["pdftotext"] + (["-raw"] if raw else []) + ["-f", str(page), "-l", str(page), path, "-"]
    return tool(*args).stdout


def notice(state):
    return state.get("notice") or ""


def start_run(c, action):
    run(c, "actions.wizard")
    c.wait_until(lambda s: s["dialog"] == "ActionWizard", timeout=20)
    click(c, action)
    click(c, "Start")


def draft_run(c, root, shots):
    run(c, "actions.wizard")
    c.wait_until(lambda s: s["dialog"] == "ActionWizard" and widget(c, "Prepare for Distribution") is not None,
                 timeout=30)
    save_shot(c, shots, "actions-list.png")
    new_action(c, "Draft", [("Add watermark", "DRAFT")], shots)
    check(widget(c, "1. Add watermark: DRAFT") is not None, "the details list the step")
    click(c, "Start")
    # The notices the run went through: a faster build is past the first file before the
    # first state is read, so the files counted are checked in order, wherever they begin.
    shown = []

    def note(s):
        if notice(s) and (not shown or shown[-1] != notice(s)):
            if notice(s).startswith("Running action\u2026") and not any(n.startswith("Running") for n in shown):
                save_shot(c, shots, "actions-progress.png")
            shown.append(notice(s))

    state = c.wait_until(lambda s: notice(s).startswith("Draft: "), timeout=600, watch=note)
    print(f"actions: the notices of the run: {shown}")
    check(state["dialog"] is None, "Start closed the wizard")
    # Whatever of the run was seen counts the three files in order; a fast build may be done
    # before the first state is read (the notice's text is checked by the wizard's own tests).
    files = [n.removeprefix("Running action\u2026 file ") for n in shown if n.startswith("Running action\u2026")]
    check(set(files) <= {"1 of 3", "2 of 3", "3 of 3"} and files == sorted(files),
          f"the notices did not count the three files in order: {shown}")
    expected = "Draft: 2 files done; failed: secret.pdf: the document is protected by a password"
    check(notice(state) == expected, f"the final message: {notice(state)!r}")

    out = os.path.join(root, "out")
    result = os.path.join(out, "btxdoc (2).pdf")
    check(os.path.exists(result), f"no numbered result: {sorted(os.listdir(out))}")
    check(sorted(os.listdir(out)) == ["btxdoc (2).pdf", "btxdoc.pdf", "controls.pdf"], f"out: {os.listdir(out)}")
    check(open(os.path.join(out, "btxdoc.pdf")).read() == "already here\n", "the file that was there changed")
    check(tool("qpdf", "--check", result).returncode == 0, "qpdf --check of the result")
    check(tool("qpdf", "--check", os.path.join(out, "controls.pdf")).returncode == 0, "qpdf --check of the form")
    pages = pages_of(result)
    check(pages == pages_of(MANUAL), f"the result has {pages} pages")
    for page in range(1, pages + 1):
        check("DRAFT" in no_spaces(page_text(result, page, raw=True)), f"no DRAFT on page {page}")
    for name, source in (("btxdoc.pdf", MANUAL), ("secret.pdf", None), ("controls.pdf", None)):
        copy = os.path.join(root, "inputs", name)
        original = source or os.path.join(root, "originals", name)
        check(subprocess.run(["cmp", copy, original]).returncode == 0, f"{name} changed")


def page_numbers_run(c, root):
    start_run(c, "Add Page Numbers")
    state = c.wait_until(lambda s: notice(s).startswith("Add Page Numbers: "), timeout=300)
    check(notice(state) == "Add Page Numbers: 1 file done", f"the message: {notice(state)!r}")
    result = os.path.join(root, "numbered", "twelve.pdf")
    check(tool("qpdf", "--check", result).returncode == 0, "qpdf --check of the numbered file")
    text = page_text(result, 3)
    check("Page 3 of 12" in text, f"pdftotext page 3: {text!r}")


def form_run(c, root):
    run(c, "actions.wizard")
    c.wait_until(lambda s: s["dialog"] == "ActionWizard", timeout=20)
    new_action(c, "Intake", [("Set document title", "Intake form"), ("Detect form fields", None)])
    click(c, "Start")
    state = c.wait_until(lambda s: notice(s).startswith("Intake: "), timeout=300)
    check(notice(state) == "Intake: 1 file done", f"the message: {notice(state)!r}")
    result = os.path.join(root, "forms", "table_form.pdf")
    info = tool("pdfinfo", result).stdout
    check("Title:           Intake form" in info, f"pdfinfo: {info}")
    form = json.loads(tool("qpdf", "--json", "--json-key=acroform", result).stdout)["acroform"]
    names = sorted(f["fullname"] for f in form["fields"])
    print(f"actions: detected fields {names}")
    check("Signed" in names, f"qpdf lists the fields {names}")


def table_form(folder):
    source = os.path.join(folder, "table_form.fodt")
    with open(source, "w", encoding="utf-8") as f:
        f.write(TABLE_FORM)
    return writer_pdf(source, folder)


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_actions_")
    inputs, originals = os.path.join(root, "inputs"), os.path.join(root, "originals")
    for folder in ("inputs", "originals", "out", "numbered", "forms", "lo"):
        os.makedirs(os.path.join(root, folder))
    manual = os.path.join(inputs, "btxdoc.pdf")
    shutil.copy(MANUAL, manual)
    secret = os.path.join(inputs, "secret.pdf")
    check(tool("qpdf", "--encrypt", "u", "o", "256", "--", MANUAL, secret).returncode == 0, "qpdf --encrypt")
    shutil.copy(secret, os.path.join(originals, "secret.pdf"))
    form = os.path.join(inputs, "controls.pdf")
    shutil.copy(libreoffice_form(os.path.join(root, "lo")), form)
    shutil.copy(form, os.path.join(originals, "controls.pdf"))
    with open(os.path.join(root, "out", "btxdoc.pdf"), "w") as f:
        f.write("already here\n")
    twelve = os.path.join(inputs, "twelve.pdf")
    check(tool("qpdf", "--empty", "--pages", MANUAL, "1-12", "--", twelve).returncode == 0, "qpdf --pages 1-12")
    form_copy = os.path.join(inputs, "table_form.pdf")
    shutil.copy(table_form(os.path.join(root, "lo")), form_copy)

    script = os.path.join(root, "dialogs.jsonl")
    with open(script, "w") as f:
        for paths in ([manual, secret, form], [os.path.join(root, "out")], [twelve], [os.path.join(root, "numbered")],
                      [form_copy], [os.path.join(root, "forms")]):
            f.write(json.dumps({"paths": paths}) + "\n")
    os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
    proc, details, err = start(program, root)
    try:
        c = Client(details["port"], details["token"])
        draft_run(c, root, shots)
        page_numbers_run(c, root)
        form_run(c, root)
        reply = c.request("ui.quit")
        check(reply.get("quitting") is True, f"quit: {reply}")
        check(proc.wait(timeout=180) == 0, "the program did not end cleanly")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        sys.stderr.write(open(err).read())
    with open(os.path.join(root, "config", "zantorel", "app.json"), encoding="utf-8") as f:
        stored = json.loads(json.load(f)["zantorel"])
    steps = [a["steps"] for a in stored["actions"]]
    check(steps == [[["add_watermark", "DRAFT"]], [["set_title", "Intake form"], ["detect_form_fields", ""]]],
          f"the stored actions: {stored['actions']}")
    check(stored["actions"][0] == {"description": "", "name": "Draft", "steps": [["add_watermark", "DRAFT"]]},
          f"the stored action: {stored['actions'][0]}")
    shutil.rmtree(root, ignore_errors=True)
    print("actions e2e: passed")


if __name__ == "__main__":
    run_checks(main)
