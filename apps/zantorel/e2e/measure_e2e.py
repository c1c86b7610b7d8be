#!/usr/bin/python3
"""End-to-end check of the measuring tool in a real window, under a private Xvfb.

    measure_e2e.py PROGRAM

A one-page PDF holds a 144-pt line and a 144 x 72-pt rectangle. Over the control
channel the distance tool is chosen and the line's two ends are clicked a little off
(snapping puts the vertices on the endpoints); then the area tool takes the
rectangle's corners and is closed on the first one. The document is saved in place:
qpdf checks it and its annotations carry a LineDimension reading 2 in and a
PolygonDimension reading 2 square inches. The measurements are exported through the
scripted save dialog: the CSV has the header, CR LF line ends, and python's csv reader
reads both rows.
"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from control_e2e import Client, check, run_checks, start, write_pdf


def make_pdf(path):
    content = "100 400 m 244 400 l S 100 200 144 72 re S"
    bodies = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
              f"<< /Length {len(content)} >>\nstream\n{content}\nendstream"]
    write_pdf(path, bodies)


def qpdf_check(path):
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --check {path}: {r.stdout}{r.stderr}")


def qdf_text(path):
    r = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, "-"], capture_output=True)
    check(r.returncode in (0, 3), f"qpdf --qdf: {r.stderr}")
    return r.stdout.decode("latin-1")


def page_on_screen(c):
    """The drawn page's left, top and right edges in points: the widest run of white pixels
    across the middle of the window, and from its middle up."""
    shot, (w, h, rows) = c.screenshot()
    scale = shot["pixels_per_point"]

    def white(x, y):
        r, g, b = rows[y][4 * x], rows[y][4 * x + 1], rows[y][4 * x + 2]
        return r > 250 and g > 250 and b > 250

    middle = h // 2
    best = (0, 0)
    x = 0
    while x < w:
        if white(x, middle):
            start = x
            while x < w and white(x, middle):
                x += 1
            if x - start > best[1] - best[0]:
                best = (start, x)
        x += 1
    x0, x1 = best
    check(x1 - x0 > 200, f"no page found in the screenshot (widest white run {x1 - x0} px)")
    column = (x0 + x1) // 2
    top = middle
    while top > 0 and white(column, top - 1):
        top -= 1
    return x0 / scale, top / scale, x1 / scale


def main():
    program = sys.argv[1]
    root = tempfile.mkdtemp(prefix="zt_measure_")
    path = os.path.join(root, "drawing.pdf")
    make_pdf(path)
    qpdf_check(path)
    script = os.path.join(root, "dialogs.jsonl")
    exported = os.path.join(root, "measurements.csv")
    with open(script, "w") as f:
        f.write(json.dumps({"paths": [exported]}) + "\n")
    os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
    proc, details, err = start(program, root, [path])
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 1, timeout=60)
        check(c.request("ui.command", {"id": "view.fit_one_page"}) == {"ran": "view.fit_one_page"}, "fit page")
        reply = c.request("ui.command", {"id": "measure.distance"})
        check(reply == {"ran": "measure.distance"}, f"measure.distance: {reply}")
        time.sleep(1.5)
        x0, y0, x1 = page_on_screen(c)
        # The page is 612 points wide, drawn whole; a PDF point on screen from its top-left corner.
        sx = sy = (x1 - x0) / 612
        check(y0 + 792 * sy < 1000, f"the page is not drawn whole: {x0, y0, x1}")

        def at(px, py):
            return {"x": x0 + px * sx, "y": y0 + (792 - py) * sy}

        def click(px, py):
            c.request("ui.move", at(px, py))
            time.sleep(0.2)
            c.click(**at(px, py))
            time.sleep(0.3)

        click(101.5, 401.5)
        click(242.5, 398.5)
        c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=20)
        check(c.request("ui.command", {"id": "measure.area"}) == {"ran": "measure.area"}, "measure.area")
        time.sleep(0.5)
        for px, py in ((101, 201), (243, 201), (243, 271), (101, 271), (101.5, 200.5)):
            click(px, py)
        time.sleep(1)
        check(c.request("ui.command", {"id": "file.save"}) == {"ran": "file.save"}, "file.save")
        c.wait_until(lambda s: not s["documents"][0]["dirty"], timeout=30)
        qpdf_check(path)
        text = qdf_text(path)
        check("/LineDimension" in text, "no LineDimension annotation")
        check("/PolygonDimension" in text, "no PolygonDimension annotation")
        check("/Measure" in text and "/RL" in text, "no rectilinear Measure dictionary")
        values = [line.strip() for line in text.splitlines() if "ZTMeasureValue" in line]
        check("(2.00 in)" in text, f"the distance does not read 2.00 in: {values}")
        check("(2.00 in^2)" in text, f"the area does not read 2 square inches: {values}")

        check(c.request("ui.command", {"id": "measure.export"}) == {"ran": "measure.export"}, "measure.export")
        end = time.monotonic() + 20
        while not os.path.exists(exported) and time.monotonic() < end:
            time.sleep(0.1)
        check(os.path.exists(exported), "no measurements.csv")
        data = open(exported, "rb").read()
        check(data.startswith(b"Page,Index,Type,Value,Unit,Label,Author,Scale\r\n"), f"header: {data[:60]!r}")
        check(data.count(b"\r\n") == 3 and data.count(b"\n") == 3, f"line ends: {data!r}")
        rows = list(csv.reader(io.StringIO(data.decode("utf-8"), newline="")))
        check(len(rows) == 3 and rows[1][2] == "distance" and rows[2][2] == "area", f"rows: {rows}")
        log = open(script + ".log").read().splitlines()
        check(json.loads(log[0])["file_name"] == "measurements.csv", f"dialog: {log}")
        c.request("ui.quit")
        proc.wait(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
        print(open(err).read()[-2000:], file=sys.stderr)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_checks(main)
