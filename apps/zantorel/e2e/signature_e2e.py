#!/usr/bin/python3
"""End-to-end check of the Fill & Sign signature creator in a real window, under a private Xvfb.

    signature_e2e.py PROGRAM [SCREENSHOT_DIR]

With fresh XDG folders, the Signature tool opens the creator (nothing is saved yet): a typed
name is applied and the settings hold `signature_text`; started again, the change command
opens the creator on the saved text, a drag on the Draw tab's pad is applied and the settings
hold `signature` strokes; next an ImageMagick scribble on off-white paper is chosen on the
Image tab (its file dialog asks for an "Image": png, jpg, jpeg, as the scripted dialog's log
shows; the Scan tab's asks for a "Photo") and the settings hold a `signature_image` PNG whose paper is transparent and whose
ink is not. Last, that scribble photographed turned by 90 degrees under a gradient is chosen
on the Scan tab: the proposed frame lies round the signature in the photo turned upright,
Apply is enabled once the final scan has answered, and the lifted signature placed on the
page and saved is a Stamp /ZTCustomSignature (mutool show) whose ink pdftoppm finds inside
its rectangle. With SCREENSHOT_DIR the creator's tabs are saved there as PNGs.
"""
import base64
import json
import os
import re
import shutil
import sys
import tempfile
import time

from control_e2e import Client, check, decode_png, run_checks, start, write_pdf
from dialogs_e2e import active_document, click_shown, drawn_rect, labels, save_shot, save_in_place, widget
from edits_e2e import run, tool
from sign_e2e import gray_pages, ink_box, page_rect, text_inputs

PAPER = "#fcfaf6"
INK = "#1c2352"
STROKES = "path 'M 90,210 C 160,40 240,260 330,120 S 470,50 560,210 S 720,80 810,170' line 120,240 780,235"


def make_pictures(root):
    """The scribble (900 x 300 on off-white) and its photo: turned a quarter, on a 1200 x 1600
    sheet darkening from top to bottom."""
    scribble = os.path.join(root, "scribble.png")
    photo = os.path.join(root, "photo.jpg")
    tool("convert", "-size", "900x300", f"xc:{PAPER}", "-fill", "none", "-stroke", INK, "-strokewidth", "7",
         "-draw", STROKES, "-type", "TrueColor", scribble)
    made = tool("convert", "-size", "1200x1600", "gradient:#fbfaf5-#d6d2c8", "(", scribble, "-rotate", "90", ")",
                "-gravity", "center", "-compose", "multiply", "-composite", "-quality", "92", photo)
    check(made.returncode == 0 and os.path.exists(photo), f"ImageMagick made no photo: {made.stderr}")
    return scribble, photo


def answer_dialogs(script, path):
    with open(script, "w") as f:
        f.write(json.dumps({"paths": [path]}) + "\n")


def stored(root):
    with open(os.path.join(root, "config", "zantorel", "app.json"), encoding="utf-8") as f:
        return json.loads(json.load(f)["zantorel"])


def quit_program(c, proc):
    reply = c.request("ui.quit")
    check(reply.get("quitting") is True, f"quit: {reply}")
    check(proc.wait(timeout=180) == 0, "the program did not end cleanly")


def restart(program, root, pdf):
    if os.path.exists(os.path.join(root, "control.json")):
        os.remove(os.path.join(root, "control.json"))
    proc, details, err = start(program, root, [pdf])
    c = Client(details["port"], details["token"])
    c.wait_until(lambda s: any(d["name"] == "paper.pdf" for d in s["documents"]), timeout=60)
    return proc, c, err


def enabled(c, label):
    found = widget(c, label)
    return bool(found) and found.get("enabled", True)


def creator_open(c, command):
    run(c, command)
    c.wait_until(lambda s: s["dialog"] == "Signature", timeout=30)
    c.wait_until(lambda s: "Apply" in labels(c), timeout=30)


def apply_when_ready(c, shots, shot):
    """Apply, once it is enabled (a picture read off the frame may take a while)."""
    c.wait_until(lambda s: enabled(c, "Apply"), timeout=120)
    save_shot(c, shots, shot)
    c.click(label="Apply")
    c.wait_until(lambda s: s["dialog"] is None, timeout=30)


def typed_run(c, shots):
    creator_open(c, "sign.fill.signature")
    field = text_inputs(c)[0]
    c.request("ui.focus", {"id": field["id"]})
    c.key("A", ["ctrl"])
    c.type("  Ada Lovelace  ")
    apply_when_ready(c, shots, "creator-type.png")


def drawn_run(c, shots):
    creator_open(c, "sign.fill.signature.change")
    check(any(w.get("value") == "Ada Lovelace" for w in text_inputs(c)), f"the change did not start from the saved text: {text_inputs(c)}")
    click_shown(c, "Draw")
    x0, y0, x1, y1 = drawn_rect(c, "Draw your signature below.")
    c.drag([x0 + 40, y1 - 50], [x1 - 40, y0 + 40], steps=12)
    apply_when_ready(c, shots, "creator-draw.png")


def logged_dialog(script, n):
    """The n-th request the scripted file dialog logged: kind, title, proposed name, filters."""
    end = time.monotonic() + 30
    while time.monotonic() < end:
        if os.path.exists(script + ".log"):
            with open(script + ".log") as f:
                lines = [json.loads(line) for line in f if line.endswith("\n") and line.strip()]  # whole lines only
            if len(lines) >= n:
                return {k: lines[n - 1].get(k) for k in ("kind", "title", "file_name", "filters")}
        time.sleep(0.05)
    check(False, f"no file dialog number {n} was asked for")


def picture_row(name):
    return {"kind": "OpenFile", "title": None, "file_name": None,
            "filters": [{"name": name, "extensions": ["png", "jpg", "jpeg"]}]}


def image_run(c, shots, script):
    creator_open(c, "sign.fill.signature.change")
    click_shown(c, "Image")
    click_shown(c, "Browse…")
    asked = logged_dialog(script, 1)
    check(asked == picture_row("Image"), f"Browse… on the Image tab asked {asked}")
    apply_when_ready(c, shots, "creator-image.png")


def check_transparent_paper(png):
    width, height, rows = decode_png(png)
    alphas = [row[i + 3] for row in rows for i in range(0, len(row), 4)]
    check(alphas[0] == 0 and rows[0][-1] == 0, "the paper's corners are not transparent")
    clear = sum(1 for a in alphas if a == 0)
    solid = sum(1 for a in alphas if a == 255)
    check(clear > len(alphas) // 2, f"most of the paper is not transparent ({clear} of {len(alphas)})")
    check(solid > 1000, f"the ink is not opaque ({solid} pixels)")


def scan_run(c, root, shots, script):
    creator_open(c, "sign.fill.signature.change")
    click_shown(c, "Scan")
    save_shot(c, shots, "creator-scan-empty.png")
    click_shown(c, "Choose photo")
    asked = logged_dialog(script, 2)
    check(asked == picture_row("Photo"), f"Choose photo on the Scan tab asked {asked}")
    c.wait_until(lambda s: widget(c, "Signature frame") is not None, timeout=120)
    # Apply waits for the final scan of the proposed frame.
    c.wait_until(lambda s: enabled(c, "Apply"), timeout=120)
    photo = widget(c, "Signature photo")["rect"]
    frame = widget(c, "Signature frame")["rect"]
    # The photo was turned upright: 1600 x 1200, the signature across its middle (900 x 300
    # at 350..1250, 450..750 of the photo).
    scale = (photo[2] - photo[0]) / 1600
    check(abs((photo[3] - photo[1]) / scale - 1200) < 4, f"the photo was not turned upright: {photo}")
    fx0, fy0 = (frame[0] - photo[0]) / scale, (frame[1] - photo[1]) / scale
    fx1, fy1 = (frame[2] - photo[0]) / scale, (frame[3] - photo[1]) / scale
    check(fx0 <= 400 and fy0 <= 520 and fx1 >= 1200 and fy1 >= 680, f"the frame misses the signature: {fx0, fy0, fx1, fy1}")
    check(fx0 >= 200 and fy0 >= 300 and fx1 <= 1400 and fy1 <= 900, f"the frame is far too large: {fx0, fy0, fx1, fy1}")
    apply_when_ready(c, shots, "creator-scan.png")


def place_and_check(c, root, pdf):
    before = gray_pages(pdf, root, "before")
    x0, y0, x1, y1 = page_rect(c)
    c.click(x=x0 + (x1 - x0) * 0.4, y=y0 + (y1 - y0) * 0.5)
    c.wait_until(lambda s: active_document(s)["dirty"], timeout=60)
    save_in_place(c)
    # mutool's paths count array entries from 1.
    shown = tool("mutool", "show", pdf, "trailer/Root/Pages/Kids/1/Annots/1").stdout
    check("/Subtype /Stamp" in shown and "/Name /ZTCustomSignature" in shown, f"no signature stamp: {shown}")
    rect = [float(v) for v in re.search(r"/Rect\s*\[\s*([^\]]+)\]", shown).group(1).split()]
    box = ink_box(before, gray_pages(pdf, root, "after"))
    check(box is not None, "the placed signature drew nothing")
    # pdftoppm at 36 dpi: half a point per pixel; y runs down from the page's top (792).
    px = [rect[0] / 2, (792 - rect[3]) / 2, rect[2] / 2, (792 - rect[1]) / 2]
    check(box[0] >= px[0] - 1 and box[1] >= px[1] - 1 and box[2] <= px[2] + 1 and box[3] <= px[3] + 1,
          f"ink {box} outside the stamp {px}")
    check(tool("qpdf", "--check", pdf).returncode == 0, "qpdf --check fails on the signed page")


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_signature_")
    pdf = os.path.join(root, "paper.pdf")
    content = "0.85 g 72 700 468 40 re f"
    write_pdf(pdf, ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                    f"<< /Length {len(content)} >>\nstream\n{content}\nendstream"])
    scribble, photo = make_pictures(root)
    script = os.path.join(root, "dialogs.jsonl")
    answer_dialogs(script, scribble)
    os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
    proc, details, err = start(program, root, [pdf])
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: any(d["name"] == "paper.pdf" for d in s["documents"]), timeout=60)
        typed_run(c, shots)
        quit_program(c, proc)
        record = stored(root)
        check(record.get("signature_text") == "Ada Lovelace", f"signature_text: {record.get('signature_text')}")

        proc, c, err = restart(program, root, pdf)
        drawn_run(c, shots)
        quit_program(c, proc)
        record = stored(root)
        strokes = record.get("signature")
        check(isinstance(strokes, list) and strokes and len(strokes[0]) >= 2, f"signature: {strokes}")
        check(record.get("signature_text") is None, "the typed signature was kept beside the drawn one")

        proc, c, err = restart(program, root, pdf)
        image_run(c, shots, script)
        quit_program(c, proc)
        picture = stored(root).get("signature_image")
        check(isinstance(picture, dict) and "Image" in picture, f"signature_image: {str(picture)[:80]}")
        check_transparent_paper(base64.b64decode(picture["Image"]))

        answer_dialogs(script, photo)  # each start reads the script from its first line
        proc, c, err = restart(program, root, pdf)
        scan_run(c, root, shots, script)
        place_and_check(c, root, pdf)
        quit_program(c, proc)
        lifted = stored(root).get("signature_image")
        check(isinstance(lifted, dict) and "Image" in lifted, "the scanned signature was not saved")
        check_transparent_paper(base64.b64decode(lifted["Image"]))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        sys.stderr.write(open(err).read())
    shutil.rmtree(root, ignore_errors=True)
    print("signature e2e: passed")


if __name__ == "__main__":
    run_checks(main)
