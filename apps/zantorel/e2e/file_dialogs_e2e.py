#!/usr/bin/python3
"""End-to-end audit of the window's file dialogs, under a private Xvfb.

    file_dialogs_e2e.py PROGRAM

One start of PROGRAM with the scripted file dialog. The settings it starts with keep the
right panel as {"Pages": null} and a recent file as an array of four: Pages is open and
the recent file is listed on Home. Then every asker the control channel reaches is
driven in turn and each request the scripted dialog logs (kind, title, proposed file
name, filters) is compared with what that dialog must show. At Home without a document:
a page tool of the tools panel, pinning a folder, images for a new PDF, the data merge
and its spreadsheet, one PDF per file and its folder, Combine Files' folder and files,
opening documents. With "Quarterly.PDF.pdf" open (its stem is "Quarterly"): exporting
comments and form data, importing data, the four office exports, Save As, adding an
image, inserting pages, exporting page images, splitting, extracting pages into separate
files, files to make searchable and their folder, a watermark's file, a batch
action's files and results folder, printing to a PDF file, and saving an attachment of
a second document and exporting a distance measured on it, which is not saved. Most are
cancelled; the chained ones are answered so that their second dialogs come.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from control_e2e import Client, Failure, check, run_checks, start, write_pdf
from edits_e2e import make_pdf, run
from export_e2e import widget_id
from home_e2e import labels, seed
from dialogs_e2e import choose, click_shown
from panels_e2e import find, open_document, show_panel

IMAGES = ["png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp", "jp2", "j2k", "jpx"]
PDF = ("PDF", ["pdf"])
OPEN_DOCUMENTS = [PDF, ("Images and text (converted to PDF)", IMAGES + ["txt", "text"])]
MIXED = [("PDF, images and text", ["pdf"] + IMAGES + ["txt", "text"]), PDF]


def row(kind, title=None, file_name=None, filters=()):
    return {"kind": kind, "title": title, "file_name": file_name,
            "filters": [{"name": n, "extensions": e} for n, e in filters]}


class Audit:
    """The scripted dialog's answers, written as the run goes, and its log, read back."""

    def __init__(self, c, root, pid):
        self.c = c
        self.pid = pid
        self.script = os.path.join(root, "dialogs.jsonl")
        open(self.script, "w").close()
        self.asked = 0
        self.checked = []

    def ask(self, name, trigger, expected, answer=None, then_cancel=False):
        """Answers with `answer` (or cancels); `then_cancel` cancels the dialog that answer
        opens as well, and that dialog is checked by the next call, whose trigger is None."""
        if trigger is not None:
            with open(self.script, "a") as f:
                f.write(json.dumps({"paths": answer} if answer else {"cancel": True}) + "\n")
                if then_cancel:
                    f.write(json.dumps({"cancel": True}) + "\n")
        self.asked += 1
        logged = None
        for _ in range(10):
            if trigger is not None:
                # A refusal's notice still shown from before would read as this trigger's.
                self.c.wait_until(lambda s: s["notice"] != STILL_OPEN, timeout=30)
                trigger()
            logged = self.line(self.asked, name, refused_ok=getattr(trigger, "again", False))
            if logged is not None:
                break
            # Refused while the last dialog's answer was still on its way: asked again.
            self.c.drawn()
        check(logged is not None, f"{name}: the dialog was refused ten times")
        got = {k: logged.get(k) for k in ("kind", "title", "file_name", "filters")}
        check(got == expected, f"{name}: the dialog showed {got}, its row says {expected}")
        self.answered(name)
        self.checked.append(name)

    def pickers_running(self):
        """The program's file dialog threads: one runs while a dialog is open, and a new
        dialog is refused ("Another file dialog is still open") until it has handed its
        answer over and ended."""
        running = []
        for tid in os.listdir(f"/proc/{self.pid}/task"):
            try:
                with open(f"/proc/{self.pid}/task/{tid}/comm") as f:
                    if f.read().strip() == "file-picker":
                        running.append(tid)
            except OSError:
                pass  # the thread ended meanwhile
        return running

    def answered(self, name, timeout=30):
        """Returns once the dialog's answer has been handed to the window and a frame has taken
        it: the next dialog may open then (a dialog that answer opens may run already)."""
        end = time.monotonic() + timeout
        while True:
            running = self.pickers_running()
            if not running:
                break
            if self.lines() > self.asked:
                break  # the answer opened the next dialog, which the next step checks
            check(time.monotonic() < end, f"{name}: the file dialog's thread still runs after {timeout} s")
            time.sleep(0.05)
        # A frame takes the answer it left, and only then may another dialog open: a request
        # can be answered in a frame before that frame takes the answer, so a whole frame
        # begun after the thread ended is waited for.
        self.c.drawn()
        self.c.state()

    def lines(self):
        try:
            with open(self.script + ".log") as f:
                return sum(1 for line in f if line.strip())
        except FileNotFoundError:
            return 0

    def line(self, n, name, timeout=30, refused_ok=False):
        """The scripted dialog's Nth request. The window is asked for a state while it is
        waited for: the window draws only when asked, and an asker that opens its dialog in a
        later frame (after a pending edit is committed, say) needs those frames. With
        REFUSED_OK, None when the window refuses the dialog because another one is still open."""
        end = time.monotonic() + timeout
        notices = []
        while time.monotonic() < end:
            try:
                with open(self.script + ".log") as f:
                    # Only whole lines: the window may be writing the last one as it is read.
                    lines = [json.loads(line) for line in f if line.endswith("\n") and line.strip()]
            except FileNotFoundError:
                lines = []
            # A dialog that the answer to this one opens may be logged already.
            if len(lines) >= n:
                return lines[n - 1]
            notice = self.c.state()["notice"]
            if notice and notice not in notices:
                notices.append(notice)
            if refused_ok and notice == STILL_OPEN:
                return None
            time.sleep(0.05)
        raise Failure(f"{name}: no dialog was asked for (the notices meanwhile: {notices})")


def form_with_a_note(path):
    """Two pages, a text field Name on the first and a note beside it: every export has something."""
    def text(k):
        content = f"BT /F1 24 Tf 72 700 Td (Quarterly page {k}) Tj ET"
        return f"<< /Length {len(content)} >>\nstream\n{content}\nendstream"
    page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents {} 0 R{} >>"
    write_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] /DA (/Helv 12 Tf 0 g) "
        "/DR << /Font << /Helv 3 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [4 0 R 8 0 R] /Count 2 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        page.format(5, " /Annots [6 0 R 7 0 R]"),
        text(1),
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Ann) /Rect [100 600 300 620] /P 4 0 R >>",
        "<< /Type /Annot /Subtype /Text /Rect [50 50 70 70] /Contents (Look here) /NM (c1) /P 4 0 R >>",
        page.format(9, ""),
        text(2),
    ])


# The window's refusal of a file dialog while the last one's answer has not been taken.
STILL_OPEN = "Another file dialog is still open. Finish with it first."


def command(c, name):
    """A trigger that runs the command; asked again when the window refused its dialog."""
    trigger = lambda: run(c, name)  # noqa: E731
    trigger.again = True
    return trigger


def click(c, label, timeout=30):
    """Clicks the first widget of that label that is on screen."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        shown = [w for w in find(c, label) if w.get("rect")]
        if shown:
            c.click(id=shown[0]["id"])
            return
        time.sleep(0.1)
    raise Failure(f"no widget {label!r} on screen")


def main():
    program = sys.argv[1]
    root = tempfile.mkdtemp(prefix="zt_file_dialogs_")
    docs = os.path.join(root, "docs")
    os.makedirs(docs)
    document = os.path.join(docs, "Quarterly.PDF.pdf")
    form_with_a_note(document)
    recent = os.path.join(docs, "recent.pdf")
    make_pdf(recent, "Recent", 1)
    data = os.path.join(docs, "values.fdf")
    with open(data, "w") as f:
        f.write("%FDF-1.2\n1 0 obj << /FDF << /Fields [<< /T (Name) /V (Ann) >>] >> >>\nendobj\n"
                "trailer << /Root 1 0 R >>\n%%EOF\n")
    notes = os.path.join(docs, "notes.txt")
    with open(notes, "w") as f:
        f.write("A line of text.\n")
    seed(root, {"docking": {}, "docking_right": {"Pages": None}, "recent": [["recent.pdf", recent, 1, 900]]})
    os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + os.path.join(root, "dialogs.jsonl")
    proc, details, err = start(program, root)
    try:
        c = Client(details["port"], details["token"], details["pid"])
        state = c.wait_until(lambda s: s["window"]["width"] > 0)
        check(state["right_panel"] == "Pages", f"the right panel read from {{\"Pages\": null}}: {state['right_panel']}")
        c.wait_until(lambda s: "recent.pdf" in labels(c), timeout=20)
        print("file dialogs: the right panel and the recent file read their other stored forms")

        audit = Audit(c, root, proc.pid)
        # At Home, without a document. A page tool asks for the document to run on, under
        # the command's label with "…".
        organize = [w for w in c.request("ui.inspect", {"limit": 400})["widgets"] if w.get("label") == "Organize pages"]
        c.click(id=organize[0]["id"])
        audit.ask("a page tool from Home", lambda: click(c, "Rotate"),
                  row("OpenFile", "Rotate pages clockwise\u2026", filters=OPEN_DOCUMENTS))
        click(c, "Back to all tools")
        audit.ask("pin a folder", command(c, "file.pin_folder"), row("PickFolder", "Pin a folder to Home"))
        audit.ask("images for a new PDF", command(c, "create.images"),
                  row("OpenFiles", "Choose images", filters=[("Images", IMAGES)]))
        audit.ask("data files to merge", command(c, "form.merge_data"),
                  row("OpenFiles", "Select data files to merge", filters=[("Form data and PDF forms", ["fdf", "xfdf", "pdf"])]),
                  answer=[data], then_cancel=True)
        audit.ask("the merged spreadsheet", None,
                  row("SaveFile", "Save the spreadsheet", "report.csv", [("CSV", ["csv"])]))
        audit.ask("files for one PDF each", command(c, "create.multiple_separate"), row("OpenFiles", filters=MIXED),
                  answer=[notes], then_cancel=True)
        audit.ask("the folder for one PDF each", None, row("PickFolder", "Choose a folder for the exported files"))
        run(c, "page.combine")
        c.wait_until(lambda s: s["combine"]["showing"], timeout=20)
        audit.ask("combine: add folder", lambda: click(c, "Add folder\u2026"), row("PickFolder", "Add folder"))
        audit.ask("combine: add files", lambda: click(c, "Add files\u2026"), row("OpenFiles", filters=MIXED))
        audit.ask("open documents", command(c, "file.open"), row("OpenFiles", filters=OPEN_DOCUMENTS), answer=[document])
        c.wait_until(lambda s: any(d["active"] and d["name"] == "Quarterly.PDF.pdf" for d in s["documents"]), timeout=60)

        # With a document: the stem of "Quarterly.PDF.pdf" is "Quarterly".
        audit.ask("export comments", command(c, "comment.export"),
                  row("SaveFile", "Export comments", "Quarterly.xfdf", [("XFDF", ["xfdf"]), ("FDF", ["fdf"])]))
        audit.ask("export form data", command(c, "form.export_data"),
                  row("SaveFile", "Export form data", "Quarterly.xfdf",
                      [("XFDF", ["xfdf"]), ("FDF", ["fdf"]), ("XML", ["xml"]), ("CSV", ["csv"]), ("Text", ["txt"])]))
        audit.ask("import data", command(c, "form.import_data"),
                  row("OpenFile", "Import data", filters=[("Comment and form data", ["xfdf", "fdf", "xml", "xdp", "csv", "txt"])]))
        for extension in ("docx", "pptx", "html", "rtf"):
            audit.ask(f"export to {extension}", command(c, "export." + extension),
                      row("SaveFile", "Export", "Quarterly." + extension, [(extension.upper(), [extension])]))
        audit.ask("save as", command(c, "file.save_as"), row("SaveFile", None, "Quarterly.PDF.pdf", [PDF]))
        audit.ask("add an image", command(c, "edit.image"), row("OpenFile", "Choose an image", filters=[("Images", IMAGES)]))
        audit.ask("insert pages", command(c, "page.insert"), row("OpenFiles", filters=MIXED))

        def export_images():
            run(c, "export.image")
            c.wait_until(lambda s: (s["dialog"] or "").startswith("Export(") and
                         widget_id(c, "Export", "Button") is not None, timeout=30)
            c.click(id=widget_id(c, "Export", "Button"))
        audit.ask("export page images", export_images, row("PickFolder", "Choose a folder for the exported files"))

        def split():
            run(c, "page.split")
            c.wait_until(lambda s: s["dialog"] == "Split" and "Creates 2 files from 2 pages." in labels(c), timeout=30)
            c.click(label="Split")
        audit.ask("split", split, row("PickFolder", "Choose a folder for the split files"))
        c.wait_until(lambda s: s["dialog"] is None, timeout=30)

        def extract_separately():
            run(c, "page.extract")
            c.wait_until(lambda s: s["dialog"] == "Extract", timeout=30)
            click(c, "Extract pages as separate files")
            click(c, "Extract")
        audit.ask("extracted pages", extract_separately, row("PickFolder", "Choose a folder for the extracted pages"))
        c.wait_until(lambda s: s["dialog"] is None, timeout=30)
        audit.ask("files to make searchable", command(c, "ocr.recognize_batch"), row("OpenFiles", filters=[PDF]),
                  answer=[document], then_cancel=True)
        audit.ask("the folder for searchable files", None, row("PickFolder", "Choose a folder for the searchable files"))

        def watermark_file():
            run(c, "edit.watermark")
            c.wait_until(lambda s: s["dialog"] == "Marks(Watermark)", timeout=30)
            click(c, "File")
            click(c, "Browse\u2026")
        audit.ask("a watermark's file", watermark_file,
                  row("OpenFile", filters=[("PDF or image", ["pdf"] + IMAGES)]))
        click(c, "Cancel")
        c.wait_until(lambda s: s["dialog"] is None, timeout=30)

        def batch_files():
            run(c, "actions.distribution")
            c.wait_until(lambda s: s["dialog"] == "ActionWizard" and "Start" in labels(c), timeout=30)
            click(c, "Start")
        audit.ask("files for an action", batch_files, row("OpenFiles", "Files for Prepare for Distribution", filters=[PDF]),
                  answer=[document], then_cancel=True)
        audit.ask("the action's results folder", None, row("PickFolder", "Choose a folder for the results"))

        def print_to_file():
            run(c, "print.dialog")
            c.wait_until(lambda s: s["dialog"] == "Print", timeout=30)
            if "Save as PDF" not in [w.get("label") for w in c.request("ui.inspect")["widgets"] if w.get("clickable")]:
                choose(c, "printer", "Save as PDF")
            click_shown(c, "Save as PDF")
        audit.ask("print to a PDF file", print_to_file, row("SaveFile", None, "Quarterly (print).pdf", [PDF]))
        c.wait_until(lambda s: s["dialog"] is None, timeout=30)

        # A document with an attached file: its save proposes the attachment's name.
        attached = os.path.join(docs, "attached.pdf")
        made = subprocess.run(["qpdf", "--add-attachment", notes, "--", document, attached], capture_output=True, text=True)
        check(made.returncode == 0, f"qpdf --add-attachment: {made.stderr}")
        open_document(c, attached, 2)
        show_panel(c, "Attachments", "Attachments", "notes.txt")
        audit.ask("save an attachment", lambda: c.click(label="Save attachment\u2026"), row("SaveFile", None, "notes.txt"))

        # A distance measured on its first page, exported, and undone again.
        run(c, "view.fit_one_page")
        run(c, "measure.distance")
        # The page's place once the fit and the tool's panel have laid it out and it stands still.
        state = c.steady_page(lambda s: s["quick_tool"] == "measure-distance" and s["active"]["fit"] == "Page"
                              and any(d["page"] == 1 for d in s["active"]["pages_on_screen"]))
        left, top, right, _ = {d["page"]: d["rect"] for d in state["active"]["pages_on_screen"]}[1]
        scale = (right - left) / 612
        for x, y in ((100, 400), (244, 400)):
            at = {"x": left + x * scale, "y": top + (792 - y) * scale}
            c.request("ui.move", at)
            c.drawn()  # a frame has taken the pointer there before the press
            c.click(**at)
            time.sleep(0.3)  # the second click is no double click
        c.wait_until(lambda s: any(d["active"] and d["dirty"] for d in s["documents"]), timeout=20)
        audit.ask("measurements", command(c, "measure.export"), row("SaveFile", None, "measurements.csv", [("CSV", ["csv"])]))

        audit.answered("measurements")
        time.sleep(0.5)  # a dialog asked for twice would be logged within this
        with open(audit.script + ".log") as f:
            logged = sum(1 for line in f if line.strip())
        check(logged == audit.asked, f"{logged} dialogs were shown for {audit.asked} asked for")
        check("the file dialog failed" not in open(err).read(), "a scripted dialog had no answer")
        print(f"file dialogs: {len(audit.checked)} requests match their rows: {', '.join(audit.checked)}")
        # The measured document is not saved: quitting asks, and "Don't save" (Ctrl+D) ends it.
        reply = c.request("ui.quit")
        check(reply == {"needs_confirmation": True, "quitting": False}, f"quit: {reply}")
        c.wait_until(lambda s: s["close_prompt"], timeout=10)
        c.call("ui.key", {"key": "D", "modifiers": ["ctrl"]})
        code = proc.wait(timeout=180)
        check(code == 0, f"the program did not end cleanly ({code}): {open(err).read()[-3000:]}")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    print("file dialogs: passed")


if __name__ == "__main__":
    run_checks(main)
