#!/usr/bin/python3
"""End-to-end check of a page drawn with an image too large to decode, in a real window
under a private Xvfb.

    page_notice_e2e.py PROGRAM [SCREENSHOT_DIR]

The page of tools/ztoptimize/wild_files.py's giant JBIG2 image (100,000 pixels a side) is
opened in the window: the page is drawn, with a grey box where the image lies, and the
window lists it among the pages drawn with an image placeholder; the screenshot shows the
notice's band over the top of the page, the grey box and the page's words beside it
(pdftotext reads them in the file), and no error tile. With SCREENSHOT_DIR the window is
saved there as page-notice.png.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "ztoptimize"))
from control_e2e import Client, check, quit_cleanly, run_checks, start  # noqa: E402
from dialogs_e2e import save_shot  # noqa: E402
import wild_files  # noqa: E402

BAND = (251, 244, 244)  # the notice's band, the colour of the error tile
GREY = (200, 200, 200)  # the placeholder the renderer draws for the image


def near(pixel, colour, slack=6):
    return all(abs(a - b) <= slack for a, b in zip(pixel, colour))


def colour_at(rows, ppp, x, y):
    px, py = round(x * ppp), round(y * ppp)
    return tuple(rows[py][px * 4:px * 4 + 3])


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_pagenotice_")
    path = os.path.join(root, "giant-image.pdf")
    wild_files.giant_jbig2_image(path)
    words = subprocess.run(["pdftotext", path, "-"], capture_output=True).stdout
    check(wild_files.PAGE_TEXT in words, f"pdftotext reads {words!r} in the file")

    proc, details, err = start(program, root, [])
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0, timeout=60)
        c.request("ui.open", {"path": path})
        state = c.wait_until(lambda s: s["active"] and s["active"].get("image_placeholder_pages") == [1]
                             and s["active"]["pages_on_screen"], timeout=120)
        check(state["active"]["page_errors"] == [], f"the page shows an error: {state['active']['page_errors']}")
        reply = c.request("ui.command", {"id": "view.fit_one_page"})
        check(reply == {"ran": "view.fit_one_page"}, f"view.fit_one_page: {reply}")
        state = c.steady_page(lambda s: s["active"]["fit"] == "Page")
        left, top, right, bottom = state["active"]["pages_on_screen"][0]["rect"]
        shot, (width, height, rows) = c.screenshot()
        ppp = shot["pixels_per_point"]
        scale = (right - left) / 612
        # The band runs across the top of the page, right of its icon.
        band = colour_at(rows, ppp, left + (right - left) * 0.6, top + 3)
        check(near(band, BAND), f"the notice's band is not over the top of the page: {band}")
        # The image covers 72-144 points across and 72-144 up the 612 x 792 page.
        box = colour_at(rows, ppp, left + 108 * scale, top + (792 - 108) * scale)
        check(near(box, GREY), f"no grey box where the image lies: {box}")
        # Below the band, beside the image, the page is white: no error tile over it.
        paper = colour_at(rows, ppp, left + 400 * scale, top + 400 * scale)
        check(near(paper, (255, 255, 255)), f"the page is not drawn beside the image: {paper}")
        # The words, 24 points high at 700 up, are drawn in dark ink.
        ink = [colour_at(rows, ppp, left + x * scale, top + (792 - y) * scale)
               for x in range(72, 180, 2) for y in range(700, 718, 2)]
        check(any(max(p) < 100 for p in ink), "the page's words are not drawn")
        save_shot(c, shots, "page-notice.png")
        print(f"page notice: band {band}, grey box {box}, page {paper}")
        quit_cleanly(c, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        sys.stderr.write(open(err).read())
    shutil.rmtree(root, ignore_errors=True)
    print("page notice e2e: passed")


if __name__ == "__main__":
    run_checks(main)
