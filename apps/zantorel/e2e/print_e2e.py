#!/usr/bin/python3
"""End-to-end check of printing in a real window, under a private Xvfb and a private CUPS scheduler.

    print_e2e.py PROGRAM [SCREENSHOT_DIR]

cupsd-fixture.sh starts a scheduler of its own with the queues ZantorelPDF (the default, which
writes the job's PDF into a file) and LetterOnly. pgfmanual.pdf is opened and Ctrl+P opens the
print dialog, which names "ZantorelPDF (default)" once the printers are listed. Multiple with 4
pages per sheet and the range 1-7 shows "Sheet 1 of 2"; Print sends the job ("Sent to
ZantorelPDF: spooled 2 sheet(s)") and the file the queue wrote passes qpdf --check with two
Letter pages (pdfinfo). The preview of the first sheet, cut from a screenshot, looks like that
sheet as pdftoppm draws it at the preview's size, and much less like the second sheet. Before
printing, Properties… opens the panel on the driver settings read from the queue's PPD through
CUPS, and Staple is set to "Top left": the job's attributes (ipptool get-job-attributes) carry
StapleLocation=TopLeft. The same settings saved as PDF through the scripted file dialog give a
file that passes qpdf --check and whose pages pdftoppm draws like the spooled ones. With
SCREENSHOT_DIR the dialog and its properties panel are saved there as PNGs.
"""
import base64
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops, ImageStat

from control_e2e import Client, Failure, check, poll, quit_cleanly, standing_field, start
from dialogs_e2e import active_document, choose, click_shown, labels, save_shot, widget
from edits_e2e import run, tool

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "..", "..", "tavrin", "print", "tests", "cups", "cupsd-fixture.sh")
PGF = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"


def wait_for_file(path, timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if os.path.exists(path) and subprocess.run(["qpdf", "--check", path], capture_output=True).returncode == 0:
            return
        time.sleep(0.2)
    check(False, f"{path} was not written")


def pixels(path, root, stem):
    """The pages drawn by pdftoppm at 30 dpi in gray: (width, height, pixel bytes) each."""
    out = os.path.join(root, stem)
    tool("pdftoppm", "-r", "30", "-gray", path, out)
    pages = []
    for name in sorted(n for n in os.listdir(root) if n.startswith(stem) and n.endswith(".pgm")):
        data = open(os.path.join(root, name), "rb").read()
        fields = data.split(maxsplit=4)  # P5, width, height, maximum, pixels
        pages.append((int(fields[1]), int(fields[2]), fields[4]))
    return pages


def alike(a, b):
    """Pages of equal sizes whose pixels differ by less than 4 levels on average (the queue's
    pdftopdf writes the same drawing anew)."""
    if len(a) != len(b):
        return False
    for (wa, ha, pa), (wb, hb, pb) in zip(a, b):
        if (wa, ha) != (wb, hb) or sum(abs(x - y) for x, y in zip(pa, pb)) / max(len(pa), 1) >= 4:
            return False
    return True


def preview_sheet(c):
    """The sheet drawn in the dialog's preview, cut from a screenshot and turned gray: inside
    the border drawn round it in the "print-preview" area, whose surface may be white too."""
    areas = [w for w in c.request("ui.inspect")["widgets"] if w.get("label") == "print-preview" and "rect" in w]
    check(len(areas) == 1, f"print-preview areas: {areas}")
    shot = Image.open(io.BytesIO(base64.b64decode(c.request("ui.screenshot")["png_base64"]))).convert("L")
    x0, y0, x1, y1 = (int(round(v)) for v in areas[0]["rect"])
    area = shot.crop((x0, y0, x1, y1))
    w, h = area.size
    dark = [v < 250 for v in area.getdata()]
    # The border's columns and rows are the ones drawn along most of the area's height or width.
    columns = [x for x in range(w) if sum(dark[y * w + x] for y in range(h)) >= 0.8 * h]
    rows = [y for y in range(h) if sum(dark[y * w:(y + 1) * w]) >= 0.6 * w]
    check(columns and rows, "no sheet border in the preview")
    box = (min(columns) + 2, min(rows) + 2, max(columns) - 1, max(rows) - 1)
    check(box[2] - box[0] > 100 and box[3] - box[1] > 100, f"no sheet in the preview: {box}")
    return area.crop(box)


def settled_preview(c, timeout=60):
    """The preview's sheet once three crops half a second apart are the same and show ink: the
    sheet's pages are drawn on a job of their own and come in one by one, so one crop taken a
    while after the sheet count is shown can be the blank or half-drawn sheet."""
    looks = []

    def look():
        try:
            sheet = preview_sheet(c)
        except Failure as failure:
            looks.append(None)
            return str(failure)
        looks.append(sheet)
        w, h = sheet.size
        # Four pages a sheet, two by two: each quarter holds one page's text.
        quarters = [sheet.crop((x, y, x + w // 2, y + h // 2)) for y in (0, h // 2) for x in (0, w // 2)]
        inked = [round(sum(1 for v in q.getdata() if v < 240) / max(q.width * q.height, 1), 4) for q in quarters]
        same = [b is not None and b.size == sheet.size and ImageChops.difference(b, sheet).getbbox() is None
                for b in looks[-3:-1]]
        return {"size": [w, h], "inked quarters": inked, "same as the looks before": same}

    def good(seen):
        return (isinstance(seen, dict) and min(seen["inked quarters"]) > 0.01
                and seen["same as the looks before"] == [True, True])

    seen = poll(look, good, "a preview sheet with ink in each page's quarter that stays the same", timeout=timeout,
                pause=0.5)
    print(f"preview sheet: {seen}")
    return looks[-1]


def sheet_difference(preview, path, page, root):
    """The mean gray difference between the preview and `page` of `path` drawn by pdftoppm
    at the preview's size."""
    stem = os.path.join(root, f"sheet{page}")
    tool("pdftoppm", "-f", str(page), "-l", str(page), "-gray", "-singlefile", "-scale-to-x",
         str(preview.width + 4), "-scale-to-y", str(preview.height + 4), path, stem)
    drawn = Image.open(stem + ".pgm").convert("L")
    drawn = drawn.crop((2, 2, 2 + preview.width, 2 + preview.height))
    return ImageStat.Stat(ImageChops.difference(preview, drawn)).mean[0]


def range_field(c):
    """The page range field: the text field in the row of the "Pages" choice."""
    widgets = c.request("ui.inspect")["widgets"]
    pages = [w for w in widgets if w.get("label") == "Pages" and "rect" in w]
    if not pages:
        return None
    y = (pages[0]["rect"][1] + pages[0]["rect"][3]) / 2
    fields = [w for w in widgets if w["role"] == "TextInput" and "rect" in w and w["rect"][1] <= y <= w["rect"][3]
              and not standing_field(w)]
    return fields[0] if fields else None


def private_cups(prefix):
    """A folder of its own with a private scheduler started in its "cups" folder: the
    folder, the scheduler's folder and the environment that sends the program's printing
    there."""
    root = tempfile.mkdtemp(prefix=prefix)
    os.chmod(root, 0o755)  # the scheduler runs its filters as the user lp
    cups = os.path.join(root, "cups")
    os.makedirs(os.path.join(cups, "tmp"))
    subprocess.run(["bash", FIXTURE, "start", cups], check=True, stdout=subprocess.DEVNULL)
    env = {"CUPS_SERVER": os.path.join(cups, "cups.sock"), "HOME": cups, "TMPDIR": os.path.join(cups, "tmp")}
    return root, cups, env


def print_dialog_per_sheet(c, per_sheet):
    """Ctrl+P once the printers are listed ("ZantorelPDF (default)"), then Multiple with
    `per_sheet` pages per sheet."""
    c.key("P", ["ctrl"])
    c.wait_until(lambda s: s["dialog"] == "Print", timeout=30)
    click_shown(c, "printer")
    c.wait_until(lambda s: "ZantorelPDF (default)" in labels(c), timeout=30)
    c.key("Escape")
    click_shown(c, "Multiple")
    choose(c, "per-sheet", str(per_sheet))


def printer_properties(c, shots):
    """Properties… opens the panel on the queue's driver settings read from CUPS (its PPD's
    Toner Saving and Staple, without the paper, two-sided and colour the dialog has rows
    for); Staple is set to "Top left", which enables "Reset to printer defaults"."""
    click_shown(c, "Properties\u2026")
    # The rows come from the queue's driver file through the scheduler, after the panel's title.
    wanted = ("Printer properties", "General", "Toner Saving", "Finishing", "Staple", "driver-option-StapleLocation",
              "Reset to printer defaults")
    c.wait_until(lambda s: all(label in labels(c) for label in wanted), timeout=60)
    shown = labels(c)
    for label in ("General", "Toner Saving", "Finishing", "Staple", "driver-option-StapleLocation"):
        check(label in shown, f"{label} in the panel: {shown}")
    for label in ("Media Size", "2-Sided Printing", "Color Mode"):
        check(label not in shown, f"{label} is a row of the dialog, not of the panel")
    check(not widget(c, "Reset to printer defaults").get("enabled", True), "nothing to reset yet")
    choose(c, "driver-option-StapleLocation", "Top left")
    c.wait_until(lambda s: widget(c, "Reset to printer defaults").get("enabled", True))
    time.sleep(1)
    save_shot(c, shots, "print-printer-properties.png")


def last_job_attributes(cups, env, queue):
    """The attributes of the queue's last completed job, as ipptool reads them from the
    scheduler."""
    run_env = dict(os.environ, **env)
    lines = subprocess.run(["lpstat", "-W", "completed", "-o", queue], env=run_env, capture_output=True,
                           text=True).stdout.splitlines()
    ids = sorted(int(line.split()[0].rsplit("-", 1)[1]) for line in lines if line.startswith(queue + "-"))
    check(ids, f"{queue} has a completed job")
    uri = "ipp://" + os.path.join(cups, "cups.sock").replace("/", "%2F") + "/printers/" + queue
    test = os.path.join(os.path.dirname(FIXTURE), "get-job-attributes.test")
    shown = subprocess.run(["ipptool", "-tv", "-d", f"job_id={ids[-1]}", uri, test], env=run_env,
                           capture_output=True, text=True)
    check(shown.returncode == 0, f"ipptool: {shown.stdout}{shown.stderr}")
    return shown.stdout


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    if not (os.path.exists("/usr/sbin/cupsd") and os.path.exists(PGF)):
        print("FAILED: cupsd or pgfmanual.pdf missing (scripts/install-deps)")
        return 1
    root, cups, env = private_cups("zt_print_")
    saved = os.path.join(root, "saved.pdf")
    script = os.path.join(root, "print.jsonl")
    with open(script, "w") as f:
        f.write(json.dumps({"paths": [saved]}) + "\n")
    env["ZANTOREL_FILE_DIALOG"] = "script:" + script
    proc, details, err = start(program, root, [PGF], extra_env=env)
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: (active_document(s) or {}).get("name") == "pgfmanual.pdf", timeout=90)
        print_dialog_per_sheet(c, 4)
        c.wait_until(lambda s: range_field(c) is not None)
        x0, y0, x1, y1 = range_field(c)["rect"]
        c.click(x=(x0 + x1) / 2, y=(y0 + y1) / 2)
        c.wait_until(lambda s: (range_field(c) or {}).get("focused"), timeout=30)
        c.type("1-7")
        c.wait_until(lambda s: "Sheet 1 of 2" in labels(c), timeout=30)
        preview = settled_preview(c)
        save_shot(c, shots, "print-dialog.png")
        printer_properties(c, shots)
        click_shown(c, "Print")
        c.wait_until(lambda s: s["notice"] == "Sent to ZantorelPDF: spooled 2 sheet(s)", timeout=120)
        check(c.state()["dialog"] is None, "the dialog closed")
        spooled = os.path.join(cups, "out.pdf")
        wait_for_file(spooled)
        info = tool("pdfinfo", spooled).stdout
        check("Pages:           2" in info and "612 x 792 pts" in info, f"the spooled file: {info}")
        own, other = sheet_difference(preview, spooled, 1, root), sheet_difference(preview, spooled, 2, root)
        print(f"preview against the first sheet: {own:.1f} gray levels, against the second: {other:.1f}")
        check(own < 8 and own < 0.5 * other, f"the preview is not the first sheet ({own:.1f} against {other:.1f})")
        attributes = last_job_attributes(cups, env, "ZantorelPDF")
        check("StapleLocation (nameWithoutLanguage) = TopLeft" in attributes, f"the job's attributes: {attributes}")
        check("TonerSave" not in attributes, "a setting left at its default is not sent")

        run(c, "print.dialog")
        c.wait_until(lambda s: s["dialog"] == "Print", timeout=30)
        choose(c, "printer", "Save as PDF")
        click_shown(c, "Save as PDF")
        c.wait_until(lambda s: (s["notice"] or "").startswith("Saved the print-ready PDF to"), timeout=120)
        check(subprocess.run(["qpdf", "--check", saved], capture_output=True).returncode == 0, "qpdf --check")
        check(alike(pixels(saved, root, "saved"), pixels(spooled, root, "spooled")), "the saved pages differ from the spooled")
        # Quit as a user does: a crash on the way out or a sanitizer's report fails the check.
        quit_cleanly(c, proc)
        print("print e2e: all checks passed")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait(timeout=60)
        subprocess.run(["bash", FIXTURE, "stop", cups])
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
