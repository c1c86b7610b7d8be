#!/usr/bin/python3
"""End-to-end check of the tool dialog window in a real window, under a private Xvfb.

    dialogs_e2e.py PROGRAM [SCREENSHOT_DIR]

A 10-page PDF opens at start. Over the control channel "page.split" opens the Split
document dialog; its pages-per-file value is dragged to 3, the line then counts four files, and "Split" asks for a folder
through the scripted file dialog. qpdf checks the four files, which hold 3, 3, 3 and 1
pages, and pdftotext finds their first pages. The About dialog opens and Escape
dismisses it. With SCREENSHOT_DIR the two dialogs are saved there as PNGs.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile

from control_e2e import Client, check, run_checks, start
from edits_e2e import make_pdf, page_text, run, tool


def labels(c):
    widgets = c.request("ui.inspect")["widgets"]
    return [w.get("label") for w in widgets if w.get("label")]


def widget(c, label):
    for w in c.request("ui.inspect")["widgets"]:
        if w.get("label") == label:
            return w
    return None


def save_shot(c, folder, name):
    if not folder:
        return
    shot = c.request("ui.screenshot")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(base64.b64decode(shot["png_base64"]))


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_dialogs_")
    pdf = os.path.join(root, "Ten.pdf")
    make_pdf(pdf, "Ten", 10)
    out = os.path.join(root, "parts")
    os.makedirs(out)
    script = os.path.join(root, "dialogs.jsonl")
    with open(script, "w") as f:
        f.write(json.dumps({"paths": [out]}) + "\n")
    os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
    proc, details, err = start(program, root, [pdf])
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0)
        c.wait_until(lambda s: len(s["documents"]) == 1, timeout=60)

        run(c, "page.split")
        c.wait_until(lambda s: s["dialog"] == "Split")
        c.wait_until(lambda s: "Creates 10 files from 10 pages." in labels(c))
        # The pages-per-file value is dragged, a quarter page per point, until the dialog
        # counts four files (3 pages per file).
        for _ in range(12):
            shown = labels(c)
            if "Creates 4 files from 10 pages." in shown:
                break
            fewer = any(f"Creates {n} files from 10 pages." in shown for n in (1, 2, 3))
            x0, y0, x1, y1 = widget(c, "split-pages")["rect"]
            x, y = (x0 + x1) / 2, (y0 + y1) / 2
            c.drag([x, y], [x + (-10 if fewer else 10), y])
        check("Creates 4 files from 10 pages." in labels(c), f"the dialog shows: {labels(c)}")
        save_shot(c, shots, "split-dialog.png")
        split = widget(c, "Split")
        check(split is not None and split.get("enabled", True), f"Split is not offered: {split}")
        c.click(label="Split")
        state = c.wait_until(lambda s: (s["notice"] or "").startswith("Wrote "), timeout=60)
        check(state["notice"] == "Wrote 4 files to " + out, f"notice: {state['notice']}")
        check(state["dialog"] is None, f"the dialog stayed: {state['dialog']}")
        files = sorted(os.listdir(out))
        check(len(files) == 4, f"files: {files}")
        parts = (("Ten (pages 1-3).pdf", 3, 1), ("Ten (pages 4-6).pdf", 3, 4), ("Ten (pages 7-9).pdf", 3, 7),
                 ("Ten (page 10).pdf", 1, 10))
        for name, pages, first in parts:
            path = os.path.join(out, name)
            check(tool("qpdf", "--check", path).returncode == 0, f"qpdf --check {name} failed")
            count = tool("qpdf", "--show-npages", path).stdout.strip()
            check(count == str(pages), f"{name} has {count} pages, not {pages}")
            check(f"Ten page {first}" in page_text(path, 1), f"{name} does not begin with page {first}")

        run(c, "help.about")
        c.wait_until(lambda s: s["dialog"] == "About")
        c.wait_until(lambda s: "PDF Ostrel \u2013 from Varnell" in labels(c))
        save_shot(c, shots, "about-dialog.png")
        c.key("Escape")
        c.wait_until(lambda s: s["dialog"] is None)

        check(c.request("ui.quit") == {"needs_confirmation": False, "quitting": True}, "quit")
        check(proc.wait(timeout=60) == 0, "the program did not end cleanly")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    print("dialogs: passed")


if __name__ == "__main__":
    run_checks(main)
