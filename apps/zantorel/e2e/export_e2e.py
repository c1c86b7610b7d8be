#!/usr/bin/python3
"""End-to-end check of exporting from the window, under a private Xvfb.

    export_e2e.py PROGRAM [SCREENSHOT_DIR]

A three-page reportlab document (a heading, body text and a picture on page 1) is
opened over the control channel. "export.docx" and "export.html" write their files
through the scripted save dialog: the Word package passes unzip -t and xmllint on every
part and holds the document's words, the words page 1 draws through a form too, the HTML page passes xmllint --html with the words
and the picture as a data URL, under the document's Info title. "export.image" opens the Export dialog (a screenshot),
Export asks for a folder and "Exported 3 images to ..." follows, with three PNG files
of pdftoppm -r 150's sizes that look like its pages; "export.all_images" writes the one
picture once (pdfimages -list counts it), and "export.text" the text with a form feed
between pages. A copy of the document that forbids copying (qpdf --extract=n) exports
nothing: each export command is disabled, no dialog opens and no file is written.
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


def make_document(root):
    picture = os.path.join(root, "trend.png")
    check(tool("convert", "-size", "120x80", "gradient:orange-navy", picture).returncode == 0, "convert")
    from reportlab.pdfgen import canvas
    path = os.path.join(root, "Report.pdf")
    c = canvas.Canvas(path, pagesize=(612, 792))
    c.setTitle("Quarterly figures")
    for page in range(1, 4):
        c.setFont("Helvetica-Bold", 24)
        c.drawString(72, 720, f"Quarterly Report {page}")
        c.setFont("Helvetica", 12)
        c.drawString(72, 690, f"Revenue grew in every region on page {page}.")
        if page == 1:
            c.drawImage(picture, 72, 500, 120, 80)
            # Text the page draws through a form of its own.
            c.beginForm("signoff")
            c.setFont("Helvetica", 12)
            c.drawString(72, 450, "Signed off by the board.")
            c.endForm()
            c.doForm("signoff")
        c.showPage()
    c.save()
    return path


def widget_id(c, label, role=None):
    for w in c.request("ui.inspect")["widgets"]:
        if w.get("label") == label and (role is None or w.get("role") == role):
            return w["id"]
    return None


def notice_starting(c, start_text, timeout=120):
    state = c.wait_until(lambda s: (s["notice"] or "").startswith(start_text), timeout=timeout)
    return state["notice"]


def check_docx(path):
    check(tool("unzip", "-t", path).returncode == 0, "unzip -t of the Word file")
    parts = tool("unzip", "-Z1", path).stdout.split()
    check("word/document.xml" in parts, f"the Word parts: {parts}")
    for part in parts:
        if part.endswith(".xml") or part.endswith(".rels"):
            data = subprocess.run(["unzip", "-p", path, part.replace("[", "\\[").replace("]", "\\]")],
                                  capture_output=True).stdout
            lint = subprocess.run(["xmllint", "--noout", "-"], input=data, capture_output=True)
            check(lint.returncode == 0, f"xmllint {part}: {lint.stderr[:200]}")
    body = subprocess.run(["unzip", "-p", path, "word/document.xml"], capture_output=True, text=True).stdout
    for words in ("Quarterly Report 1", "Revenue grew in every region on page 3.", "Signed off by the board."):
        check(words in body, f"the Word document lacks {words!r}")
    check(any(p.startswith("word/media/") for p in parts), f"the picture is not in the Word file: {parts}")


def check_html(path):
    lint = tool("xmllint", "--html", "--noout", path)
    check(lint.returncode == 0 and not lint.stderr, f"xmllint --html: {lint.stderr[:300]}")
    page = open(path, encoding="utf-8").read()
    for words in ("<title>Quarterly figures</title>", "Quarterly Report 2", "data:image/png;base64,"):
        check(words in page, f"the HTML page lacks {words!r}")


def export_from_dialog(c, command, shots=None, shot=None):
    run(c, command)
    c.wait_until(lambda s: (s["dialog"] or "").startswith("Export(") and widget_id(c, "Export", "Button") is not None, timeout=30)
    if shot:
        save_shot(c, shots, shot)
    c.click(id=widget_id(c, "Export", "Button"))
    c.wait_until(lambda s: s["dialog"] is None, timeout=30)


def check_pictures(pdf, folder, root):
    reference = os.path.join(root, "reference")
    os.makedirs(reference)
    check(tool("pdftoppm", "-r", "150", "-png", pdf, os.path.join(reference, "p")).returncode == 0, "pdftoppm")
    for page in range(1, 4):
        ours = os.path.join(folder, f"Report_page_{page}.png")
        theirs = os.path.join(reference, f"p-{page}.png")
        check(os.path.exists(ours), f"no {ours}: {os.listdir(folder)}")
        size = tool("identify", "-format", "%w %h", ours).stdout
        check(size == tool("identify", "-format", "%w %h", theirs).stdout, f"page {page} is {size}")
        # Two renderers: the pictures agree up to antialiasing.
        rmse = tool("compare", "-metric", "RMSE", ours, theirs, "null:").stderr
        share = float(rmse.split("(")[1].rstrip(")")) if "(" in rmse else 1.0
        check(share < 0.08, f"page {page} differs from pdftoppm's: {rmse}")


def check_copy_protected(c, pdf, root):
    locked = os.path.join(root, "Locked.pdf")
    made = tool("qpdf", "--encrypt", "", "owner", "256", "--extract=n", "--", pdf, locked)
    check(made.returncode == 0, f"qpdf --encrypt: {made.stderr}")
    check(c.request("ui.open", {"path": locked}) is not None, "ui.open Locked.pdf")
    c.wait_until(lambda s: any(d["active"] and d["name"] == "Locked.pdf" for d in s["documents"]), timeout=60)
    before = set(os.listdir(root))
    # The commands are off for such a document: the menus grey them and a run is refused.
    for command in ("export.image", "export.text", "export.all_images", "export.docx", "export.html"):
        reply = c.call("ui.command", {"id": command})
        check(reply.get("error", {}).get("message") == f"{command} is disabled right now", f"{command}: {reply}")
    state = c.state()
    check(state["dialog"] is None, f"a dialog opened: {state['dialog']}")
    check(set(os.listdir(root)) == before, f"files appeared: {set(os.listdir(root)) - before}")


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_export_")
    pdf = make_document(root)
    docx = os.path.join(root, "Report.docx")
    html = os.path.join(root, "Report.html")
    pictures = os.path.join(root, "pictures")
    images = os.path.join(root, "images")
    text = os.path.join(root, "text")
    for folder in (pictures, images, text):
        os.makedirs(folder)
    script = os.path.join(root, "dialogs.jsonl")
    with open(script, "w") as f:
        for paths in ([docx], [html], [pictures], [images], [text]):
            f.write(json.dumps({"paths": paths}) + "\n")
    os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
    proc, details, err = start(program, root, [pdf])
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: any(d["name"] == "Report.pdf" for d in s["documents"]), timeout=60)

        run(c, "export.docx")
        check(notice_starting(c, "Exported to ") == f"Exported to {docx}", "the Word export's notice")
        check_docx(docx)
        run(c, "export.html")
        check(notice_starting(c, "Exported to " + html) == f"Exported to {html}", "the HTML export's notice")
        check_html(html)

        export_from_dialog(c, "export.image", shots, "export-dialog.png")
        notice = notice_starting(c, "Exported 3 images")
        check(notice == f"Exported 3 images to {pictures}", f"the notice: {notice!r}")
        check_pictures(pdf, pictures, root)

        export_from_dialog(c, "export.all_images")
        notice = notice_starting(c, "Exported 1 image")
        check(notice == f"Exported 1 image to {images}", f"the notice: {notice!r}")
        listed = tool("pdfimages", "-list", pdf).stdout.splitlines()[2:]
        check(len(listed) == 1, f"pdfimages lists {listed}")
        check(sorted(os.listdir(images)) == ["Report_Page_1_Image_0001.png"], f"images: {os.listdir(images)}")

        export_from_dialog(c, "export.text")
        notice = notice_starting(c, "Exported the text of 3 pages")
        check(notice == f"Exported the text of 3 pages to {text}", f"the notice: {notice!r}")
        exported = open(os.path.join(text, "Report.txt"), encoding="utf-8").read()
        check(exported.count("\f") == 2, f"form feeds: {exported!r}")
        check("Revenue grew in every region on page 2." in exported.split("\f")[1], f"page 2: {exported!r}")

        check_copy_protected(c, pdf, root)
        check(sorted(os.listdir(pictures)) == ["Report_page_1.png", "Report_page_2.png", "Report_page_3.png"],
              f"pictures: {os.listdir(pictures)}")

        reply = c.request("ui.quit")
        check(reply.get("quitting") is True, f"quit: {reply}")
        check(proc.wait(timeout=180) == 0, "the program did not end cleanly")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        sys.stderr.write(open(err).read())
    shutil.rmtree(root, ignore_errors=True)
    print("export e2e: passed")


if __name__ == "__main__":
    run_checks(main)
