#!/usr/bin/python3
"""End-to-end check of selecting page objects in a real window, under a private Xvfb.

    objects_e2e.py PROGRAM [SHOT.png]

A one-page PDF holds a line of text, a grey image and two paths. With the text-and-image
editing tool a marquee is dragged with Shift over the whole page: the text and the image
are selected (their frames are painted, the window changes around them) and no notice
says the page can't be listed. The paths are no selectable objects. Shift+Right then
moves the selection 10 points to the right as one edit; saved, the file passes qpdf,
pdftotext finds the text 10 points further right and pdftoppm draws the image there
while the paths stay. With a second argument the window after the marquee is kept
there as a PNG.

Before that, with the default tool, a click picks the image and Ctrl+C (a key of the X
server, through xdotool) copies it as a file of the clipboard folder: the toast says so,
xclip pastes the file's URI as text/uri-list and ImageMagick reads a 1 x 1 PNG there.
"""
import base64
import os
import subprocess
import sys
import shutil
import urllib.parse

from control_e2e import Client, check, poll, quit_cleanly, run_checks, scratch_folder, start, write_pdf


def make_pdf(path):
    content = ("BT /F1 24 Tf 72 700 Td (Hello) Tj ET q 200 0 0 100 300 400 cm /Im0 Do Q "
               "2 w 100 300 m 244 300 l S 100 150 144 72 re S")
    pixel = "\x7f"  # one byte once the bodies are written as UTF-8
    bodies = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> "
              "/XObject << /Im0 5 0 R >> >> /Contents 6 0 R >>",
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
              "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
              f"/Length 1 >>\nstream\n{pixel}\nendstream",
              f"<< /Length {len(content)} >>\nstream\n{content}\nendstream"]
    write_pdf(path, bodies)


def check_moved_file(path, root):
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --check: {r.stdout}{r.stderr}")
    bbox = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, text=True).stdout
    words = [line for line in bbox.splitlines() if ">Hello<" in line]
    check(len(words) == 1, f"pdftotext: {bbox}")
    x_min = float(words[0].split('xMin="')[1].split('"')[0])
    check(abs(x_min - 82) < 0.5, f"the text starts at {x_min}, not 82")
    subprocess.run(["pdftoppm", "-r", "72", "-gray", "-singlefile", path, os.path.join(root, "moved")], check=True)
    with open(os.path.join(root, "moved.pgm"), "rb") as f:
        header = [f.readline() for _ in range(3)]
        width = int(header[1].split()[0])
        pixels = f.read()

    def grey(px, py):
        return pixels[(792 - py) * width + px]

    check(grey(305, 450) > 250, f"the image still starts at 300: {grey(305, 450)}")
    check(abs(grey(505, 450) - 128) < 8, f"the image does not reach 510: {grey(505, 450)}")
    check(grey(170, 300) < 100, "the line path moved")


def check_copied_image(c, at):
    """Picks the image with the default tool and copies it with Ctrl+C."""
    for tool in ("xdotool", "xclip"):
        check(shutil.which(tool), f"{tool} is missing (scripts/install-deps)")
    picture = at(400, 450)
    c.request("ui.move", picture)
    c.drawn()
    c.click(**picture)
    c.drawn()
    subprocess.run(["xdotool", "search", "--name", "objects", "windowfocus", "--sync", "key", "ctrl+c"],
                   check=True, timeout=20)
    state = c.wait_until(lambda s: (s["notice"] or "").startswith(("The image", "Couldn't")), timeout=30)
    check(state["notice"] == "The image has been copied as a png file", f"notice: {state['notice']}")
    uris = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "text/uri-list"], capture_output=True,
                          timeout=10).stdout
    check(uris.startswith(b"file://") and uris.endswith(b"/Clipboard/objects%20p1%20img1.png\r\n"), f"uris: {uris!r}")
    copied = urllib.parse.unquote(uris.decode().strip()[len("file://"):])
    shown = subprocess.run(["identify", copied], capture_output=True, text=True).stdout
    check(" PNG 1x1 " in shown, f"identify: {shown}")
    # The toast goes before the marquee's check that no notice comes.
    c.wait_until(lambda s: s["notice"] is None, timeout=30)


def main():
    program = sys.argv[1]
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    root = scratch_folder("zt_objects_")
    path = os.path.join(root, "objects.pdf")
    make_pdf(path)
    proc, details, err = start(program, root, [path], {"LOCALAPPDATA": os.path.join(root, "local")})
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 1, timeout=60)
        check(c.request("ui.command", {"id": "view.fit_one_page"}) == {"ran": "view.fit_one_page"}, "fit page")
        page = c.steady_page(lambda s: s["active"]["fit"] == "Page")["active"]["pages_on_screen"][0]["rect"]
        check_copied_image(c, lambda px, py: {"x": page[0] + px * (page[2] - page[0]) / 612,
                                              "y": page[1] + (792 - py) * (page[2] - page[0]) / 612})
        check(c.request("ui.command", {"id": "edit.edit_text"}) == {"ran": "edit.edit_text"}, "edit.edit_text")
        # The tool's panel opens and its hint goes before the page's place is read.
        state = c.steady_page(lambda s: s["active"]["fit"] == "Page" and s["quick_tool"] == "edit-text"
                              and (s["left_panel"] or "").startswith("Tool") and s["notice"] is None)
        page = state["active"]["pages_on_screen"][0]["rect"]
        x0, y0, x1, y1 = page
        s = (x1 - x0) / 612

        def at(px, py):
            return {"x": x0 + px * s, "y": y0 + (792 - py) * s}

        before, (w, h, rows_before) = c.screenshot()
        ppp = before["pixels_per_point"]
        first, last = at(5, 787), at(607, 5)
        c.request("ui.drag", {"from": [first["x"], first["y"]], "to": [last["x"], last["y"]], "steps": 12,
                              "modifiers": ["shift"]})

        def changed_near(rows_after, px, py):
            """Whether the pixels 3 points outside a PDF point changed."""
            p = at(px, py)
            for dx in range(-4, 5):
                for dy in range(-4, 5):
                    x, y = int((p["x"] + dx) * ppp), int((p["y"] + dy) * ppp)
                    if 0 <= x < w and 0 <= y < h and rows_before[y][4 * x:4 * x + 3] != rows_after[y][4 * x:4 * x + 3]:
                        return True
            return False

        # The page's objects may be listed beside the frame: their frames come in a later one.
        kept = {}

        def framed():
            kept["shot"] = c.screenshot()
            _, (w2, h2, rows_after) = kept["shot"]
            check((w, h) == (w2, h2), "the window changed size")
            return {"around the image's corner": changed_near(rows_after, 300, 400),
                    "around the text": changed_near(rows_after, 72, 700)}

        poll(framed, lambda f: f["around the image's corner"] and f["around the text"],
             "the selection's frames around the image and the text", timeout=30, pause=0.3)
        after, (_, _, rows_after) = kept["shot"]
        state = c.state()
        check(state.get("notice") is None, f"a notice came: {state.get('notice')}")
        check(changed_near(rows_after, 300, 400), "no frame around the image's corner")
        check(changed_near(rows_after, 72, 700), "no frame around the text")
        check(not changed_near(rows_after, 170, 186), "the rectangle path's middle changed")
        if keep:
            with open(keep, "wb") as f:
                f.write(base64.b64decode(after["png_base64"]))

        c.call("ui.key", {"key": "Right", "modifiers": ["shift"]})
        c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=20)
        state = c.state()
        check(state.get("notice") is None, f"the move failed: {state.get('notice')}")
        check(c.request("ui.command", {"id": "file.save"}) == {"ran": "file.save"}, "file.save")
        c.wait_until(lambda s: not s["documents"][0]["dirty"], timeout=30)
        check_moved_file(path, root)
        quit_cleanly(c, proc)
    finally:
        if proc.poll() is None:
            proc.kill()


if __name__ == "__main__":
    run_checks(main)
