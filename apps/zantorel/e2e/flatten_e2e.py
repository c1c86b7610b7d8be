#!/usr/bin/python3
"""End-to-end check of flattening in a real window, under a private Xvfb.

    flatten_e2e.py PROGRAM [SHOT.png]

Three PDFs open at start, with "Flatten Fill & Sign when saving" on (--flatten-fill-sign):
a form whose text field holds a value but asks readers to build its appearance
(NeedAppearances, no appearance stream), a page with a comment and its pop-up, and a page
with a Fill & Sign mark.

On the form, "form.flatten" is one undo step: saved in place the file passes qpdf, holds
no widget and no field any more, and pdftotext still reads the value, drawn where the
widget was (pdftoppm finds ink there); "edit.undo" brings the field back. On the comment
page, "comment.flatten" leaves no annotation and draws the comment's colour where it was.
The Fill & Sign page saves, its mark flattened on the way. With a second argument the
window after the form was flattened is kept there as a PNG.
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile

from control_e2e import Client, check, quit_cleanly, run_checks, start, write_pdf


def stream(dictionary, data):
    return f"<< {dictionary} /Length {len(data)} >>\nstream\n{data}\nendstream"


def make_form(path):
    write_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /NeedAppearances true /DA (/Helv 14 Tf 0 g) "
        "/DR << /Font << /Helv 5 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ostrel Varnell) /F 4 /P 3 0 R "
        "/Rect [72 600 372 630] /DA (/Helv 14 Tf 0 g) >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"])


def make_comment(path):
    write_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>",
        "<< /Type /Annot /Subtype /Square /Rect [100 500 300 600] /C [1 0 0] /IC [1 0 0] /AP << /N 6 0 R >> "
        "/Popup 5 0 R /T (Ostrel) /Contents (Look here) >>",
        "<< /Type /Annot /Subtype /Popup /Parent 4 0 R /Rect [300 500 400 600] >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100]", "1 0 0 rg 0 0 200 100 re f")])


def make_fill_sign(path):
    write_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Stamp /Name /ZTCheck /ZTFillSign true /Rect [100 100 140 140] "
        "/AP << /N 5 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "0 g 0 0 40 40 re f")])


def tool(*args):
    return subprocess.run(args, capture_output=True, text=True)


def shown_object(path, number):
    """An object of the file's last revision as qpdf shows it."""
    return tool("qpdf", f"--show-object={number}", path).stdout


def grey_at(path, root, points):
    """The grey levels pdftoppm draws at page points (x, y from the bottom) at 72 dpi."""
    base = os.path.join(root, "page")
    subprocess.run(["pdftoppm", "-r", "72", "-gray", "-singlefile", path, base], check=True)
    with open(base + ".pgm", "rb") as f:
        header = [f.readline() for _ in range(3)]
        width = int(header[1].split()[0])
        pixels = f.read()
    return [pixels[(792 - y) * width + x] for x, y in points]


def main():
    program = sys.argv[1]
    shot = sys.argv[2] if len(sys.argv) > 2 else None
    for name in ("qpdf", "pdftotext", "pdftoppm"):
        check(shutil.which(name), f"{name} is missing")
    root = tempfile.mkdtemp(prefix="zt_flatten_")
    paths = {name: os.path.join(root, name) for name in ("form.pdf", "comment.pdf", "fillsign.pdf")}
    make_form(paths["form.pdf"])
    make_comment(paths["comment.pdf"])
    make_fill_sign(paths["fillsign.pdf"])
    proc, details, err = start(program, root, [*paths.values(), "--flatten-fill-sign=true"])
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 3, timeout=60)

        def active_name(s):
            return next((d["name"] for d in s["documents"] if d["active"]), None)

        def activate(name):
            for _ in range(4):
                current = active_name(c.state())
                if current == name:
                    return
                c.request("ui.command", {"id": "view.next_tab"})
                c.wait_until(lambda s: active_name(s) != current, timeout=10)
            check(False, f"{name} never became the active tab")

        def document(name):
            return next(d for d in c.state()["documents"] if d["name"] == name)

        def run(command):
            reply = c.request("ui.command", {"id": command})
            check(reply == {"ran": command}, f"{command}: {reply}")

        def save(name):
            run("file.save")
            c.wait_until(lambda s: s["notice"] == f"Saved {name}", timeout=60)
            check(tool("qpdf", "--check", paths[name]).returncode == 0, f"qpdf --check {name} failed")

        # The form: flattened as one step, saved, undone.
        activate("form.pdf")
        run("form.flatten")
        c.wait_until(lambda s: document("form.pdf")["dirty"], timeout=60)
        if shot:
            reply, _ = c.screenshot()
            with open(shot, "wb") as f:
                f.write(base64.b64decode(reply["png_base64"]))
        save("form.pdf")
        page, catalog = shown_object(paths["form.pdf"], 3), shown_object(paths["form.pdf"], 1)
        check("/Annots" not in page, f"a widget is left on the saved page: {page}")
        check("/Fields [ ]" in catalog, f"the field is still in the field tree: {catalog}")
        check("/ZTFl0" in page, f"no flattened appearance was drawn: {page}")
        text = tool("pdftotext", paths["form.pdf"], "-").stdout
        check("Ostrel Varnell" in text, f"the value is gone: {text!r}")
        ink = grey_at(paths["form.pdf"], root, [(x, y) for x in range(74, 220) for y in range(602, 628, 2)])
        check(min(ink) < 128, "nothing is drawn where the widget was")
        run("edit.undo")
        c.wait_until(lambda s: document("form.pdf")["dirty"], timeout=60)

        # The comment page: nothing left in Annots, the square drawn in its place.
        activate("comment.pdf")
        run("comment.flatten")
        c.wait_until(lambda s: document("comment.pdf")["dirty"], timeout=60)
        save("comment.pdf")
        check("/Annots" not in shown_object(paths["comment.pdf"], 3), "the comment or its pop-up is left")
        inside, outside = grey_at(paths["comment.pdf"], root, [(200, 550), (200, 450)])
        check(inside < 128 and outside > 250, f"the square is not drawn where it was: {inside}, {outside}")

        # The Fill & Sign mark is flattened on the way to the file.
        activate("fillsign.pdf")
        before = os.path.getsize(paths["fillsign.pdf"])
        save("fillsign.pdf")
        check(os.path.getsize(paths["fillsign.pdf"]) != before, "the Fill & Sign file was not written")
        check("/Annots" not in shown_object(paths["fillsign.pdf"], 3), "the Fill & Sign mark is still an annotation")
        check(grey_at(paths["fillsign.pdf"], root, [(120, 120)])[0] < 128, "the mark is not drawn")
        quit_cleanly(c, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    print("flatten: passed")


if __name__ == "__main__":
    run_checks(main)
