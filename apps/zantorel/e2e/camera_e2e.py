#!/usr/bin/python3
"""End-to-end check of the camera tool in a real window, under a private Xvfb.

    camera_e2e.py PROGRAM [SHOTS]

A page of text made by reportlab is drawn by pdftoppm and set by ImageMagick's
-distort Perspective on grey at known corners; reportlab wraps that photo at 300 dpi.
ocr.enhance_camera proposes corners within 2 points of the known ones (ui.inspect);
"Enhance page" replaces the photo by one JPEG of the straightened size (pdfimages -list),
"Black and white" remakes it as one grey picture, Ctrl+Z gives the photo back, and
qpdf --check passes on each saved file. With SHOTS the screenshots are kept there.
"""
import base64
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

from control_e2e import Client, check, quit_cleanly, run_checks, start
from measure_e2e import camera_corners, click_widget, labelled

# The page's corners in the photo's pixels (1600 x 2000), clockwise from the top-left.
CORNERS = [(210, 180), (1390, 140), (1450, 1850), (160, 1800)]
PHOTO_W, PHOTO_H = 1600, 2000
POINTS = 72 / 300  # a photo pixel in points


def run(*args):
    r = subprocess.run(args, capture_output=True, text=True)
    check(r.returncode == 0, f"{args[0]} failed: {r.stderr}")
    return r.stdout


def make_photo_pdf(root, size=(PHOTO_W, PHOTO_H), corners=CORNERS, page_dpi=100, desk="xc:gray45"):
    """A Letter page of text drawn at `page_dpi`, set at `corners` on `desk` (an ImageMagick
    canvas) in a JPEG photo of `size` pixels, wrapped by reportlab at 300 dpi."""
    from reportlab.lib.pagesizes import letter
    from reportlab.pdfgen import canvas

    page = os.path.join(root, "page.pdf")
    c = canvas.Canvas(page, pagesize=letter)
    c.setFont("Helvetica-Bold", 28)
    c.drawString(72, 700, "Receipt for the camera")
    c.setFont("Helvetica", 14)
    for i in range(24):
        c.drawString(72, 650 - 22 * i, f"Line {i + 1}: a row of printed words on white paper")
    c.save()
    run("pdftoppm", "-r", str(page_dpi), "-png", "-singlefile", page, os.path.join(root, "page"))
    w, h = int(8.5 * page_dpi), int(11 * page_dpi)
    mapping = " ".join(f"{sx},{sy} {dx},{dy}" for (sx, sy), (dx, dy) in
                       zip([(0, 0), (w, 0), (w, h), (0, h)], corners))
    photo = os.path.join(root, "photo.jpg")
    run("convert", "-size", f"{size[0]}x{size[1]}", desk, "(", os.path.join(root, "page.png"), "-alpha", "set",
        "-virtual-pixel", "transparent", "-define", f"distort:viewport={size[0]}x{size[1]}+0+0", "-distort",
        "Perspective", mapping, ")", "-composite", "-type", "TrueColor", "-quality", "92", photo)
    pdf = os.path.join(root, "photo.pdf")
    c = canvas.Canvas(pdf, pagesize=(size[0] * POINTS, size[1] * POINTS))
    c.drawImage(photo, 0, 0, width=size[0] * POINTS, height=size[1] * POINTS)
    c.save()
    run("qpdf", "--check", pdf)
    return pdf


def images(path):
    """pdfimages -list rows: width, height, colour, encoding."""
    rows = run("pdfimages", "-list", path).splitlines()[2:]
    return [(int(r.split()[3]), int(r.split()[4]), r.split()[5], r.split()[8]) for r in rows]


def save(c, path, shots, name):
    check(c.request("ui.command", {"id": "file.save"}) == {"ran": "file.save"}, "file.save")
    c.wait_until(lambda s: not s["documents"][0]["dirty"], timeout=60)
    run("qpdf", "--check", path)
    if shots:
        shot, _ = c.screenshot()
        with open(os.path.join(shots, name + ".png"), "wb") as f:
            f.write(base64.b64decode(shot["png_base64"]))
    return images(path)


def remade(c, treatment):
    """Whether the camera bar shows `treatment` chosen and its controls no longer wait for
    the photo being made again."""
    found = labelled(c, treatment)
    return bool(found) and found[0].get("selected") is True and found[0]["enabled"]


def straightened_size(corners):
    """The picture size the corners (photo pixels) straighten to: the longer opposite sides."""
    d = lambda a, b: math.hypot(b[0] - a[0], b[1] - a[1])
    return (max(d(corners[0], corners[1]), d(corners[3], corners[2])),
            max(d(corners[0], corners[3]), d(corners[1], corners[2])))


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_camera_")
    path = make_photo_pdf(root)
    check(images(path) == [(PHOTO_W, PHOTO_H, "rgb", "jpeg")], f"the photo: {images(path)}")
    proc, details, err = start(program, root, [path])
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 1 and s["active"] and s["active"]["pages_on_screen"], timeout=60)
        check(c.request("ui.command", {"id": "view.fit_one_page"}) == {"ran": "view.fit_one_page"}, "fit page")
        time.sleep(0.8)
        check(c.request("ui.command", {"id": "ocr.enhance_camera"}) == {"ran": "ocr.enhance_camera"}, "enhance_camera")
        w, h = PHOTO_W * POINTS, PHOTO_H * POINTS
        want = [[x * POINTS, y * POINTS] for x, y in CORNERS]

        def proposed(s):
            camera = camera_corners(c, w, h, 0)
            return camera is not None and all(abs(p - q) <= 2.0 for a, b in zip(camera["corners"], want)
                                              for p, q in zip(a, b))

        try:
            c.wait_until(proposed, timeout=30)
        except Exception:
            check(False, f"proposed corners {camera_corners(c, w, h, 0)} are not within 2 pt of {want}")
        found = camera_corners(c, w, h, 0)["corners"]
        if shots:
            shot, _ = c.screenshot()
            with open(os.path.join(shots, "corners.png"), "wb") as f:
                f.write(base64.b64decode(shot["png_base64"]))

        click_widget(c, "Enhance page")
        try:
            c.wait_until(lambda s: labelled(c, "Done") and s["documents"][0]["dirty"], timeout=120)
        except Exception:
            check(False, f"no enhanced page: {c.state().get('notice')}")
        enhanced = save(c, path, shots, "enhanced")
        sw, sh = straightened_size([[x / POINTS, y / POINTS] for x, y in found])
        check(len(enhanced) == 1 and enhanced[0][2:] == ("rgb", "jpeg") and abs(enhanced[0][0] - sw) <= 2
              and abs(enhanced[0][1] - sh) <= 2, f"enhanced: {enhanced}, straightened {sw:.0f} x {sh:.0f}")

        click_widget(c, "Black and white")
        try:
            # Chosen, and no longer waiting for the remade page.
            c.wait_until(lambda s: remade(c, "Black and white"), timeout=120)
        except Exception:
            check(False, f"no black and white page: {c.state().get('notice')} {c.state()['documents']}")
        grey = save(c, path, shots, "black-and-white")
        check(len(grey) == 1 and grey[0][2] == "gray" and grey[0][:2] == enhanced[0][:2], f"black and white: {grey}")

        c.key("Z", ["ctrl"])
        c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=60)
        back = save(c, path, shots, "undone")
        check(back == [(PHOTO_W, PHOTO_H, "rgb", "jpeg")], f"after Ctrl+Z: {back}")
        quit_cleanly(c, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
        print(open(err).read()[-2000:], file=sys.stderr)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_checks(main)
