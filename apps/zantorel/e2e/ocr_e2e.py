#!/usr/bin/python3
"""End-to-end check of text recognition in a real window, under a private Xvfb.

    ocr_e2e.py PROGRAM [SCREENSHOT_DIR]

Scanned pages are made for the run (libs/ocr/tests/data/make_scans.py: known words drawn
by reportlab, pdftoppm's 300 dpi picture of them as the only content of a page); six of
them make "scans.pdf", which the program opens. "ocr.recognize" opens the Recognize Text
dialog and its "Recognize text" starts the run: the progress notice counts the pages
("Recognizing text… page {d} of 6") while the window keeps drawing, no frame taking more
than 50 ms of the interface thread; then the notice counts the words on six pages, the
undo step is "Recognize text", and once saved pdftotext reads the words from every page
and qpdf checks the file. A second document joins a recognised page to a fresh scan: its
run reads only the scan and the notice says one page already had text; once saved, each
page holds its words once. "ocr.recognize_batch" then takes a scan and a truncated copy
through the scripted file dialog, asks for the folder of the searchable copies, and the
notice names the copy that failed; pdftotext reads the words of the copy in the folder.
With SCREENSHOT_DIR the dialog, the progress notice and the notice of the second document's
run are saved there as PNGs.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from control_e2e import Client, check, run_checks, start
from dialogs_e2e import save_shot
from edits_e2e import run, tool
from fields_e2e import frames_kept_coming

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_SCANS = os.path.join(HERE, "..", "..", "..", "libs", "ocr", "tests", "data", "make_scans.py")
WORDS = ["Invoice", "2024-0117:", "paid", "Amount", "1,234.56", "total", "Letters", "g(j)q", "here"]
PAGES = 6


def widget_id(c, label):
    for w in c.request("ui.inspect")["widgets"]:
        if w.get("label") == label:
            return w["id"]
    return None


def placed_button(c, label):
    """The id of the clickable widget LABEL once two looks find it in the same place (a dialog is
    placed in the frame after its first)."""
    def find():
        return next((w for w in c.request("ui.inspect")["widgets"]
                     if w.get("label") == label and w["clickable"] and w["enabled"]), None)
    return c.placed(find)["id"]


def words_of(path, page=None):
    args = ["pdftotext"] + (["-f", str(page), "-l", str(page)] if page else []) + [path, "-"]
    return tool(*args).stdout.split()


def progress_label(state):
    return (state.get("progress") or {}).get("label") or ""


def recognize_document(c, root, pdf, shots):
    run(c, "ocr.recognize")
    c.wait_until(lambda s: s["dialog"] == "RecognizeText" and widget_id(c, "Recognize text") is not None, timeout=30)
    save_shot(c, shots, "ocr-dialog.png")
    button = placed_button(c, "Recognize text")
    start_ns = time.monotonic_ns()
    c.click(id=button)
    # The labels the run went through: a faster build can be past the first pages, or done, before the
    # first state is read, so whatever was seen must count the pages in order, wherever it begins.
    seen, shot_span = [], []

    def note(s):
        label = progress_label(s)
        if label and (not seen or seen[-1] != label):
            seen.append(label)
            check(s["dialog"] is None, f"the dialog stayed open while {label!r} showed: {s['dialog']}")
            if not shot_span:
                # The screenshot's frame reads the window back (it swaps just after the reply): it is
                # left out of the figures.
                shot_span.append(time.monotonic_ns())
                save_shot(c, shots, "ocr-progress.png")
                shot_span.append(time.monotonic_ns())

    state = c.wait_until(lambda s: not progress_label(s) and (s["notice"] or "").startswith("Recognized "),
                         timeout=120, watch=note)
    running_end = time.monotonic_ns()
    check(state["dialog"] is None, f"the dialog stayed open: {state['dialog']}")
    expected = f"Recognized {len(WORDS) * PAGES} words on {PAGES} pages"
    check(state["notice"] == expected, f"the notice: {state['notice']!r}, not {expected!r}")
    print(f"text recognition: the notice showed {seen}")
    pages = [label.removeprefix("Recognizing text\u2026 page ") for label in seen]
    check(all(re.fullmatch(rf"[1-{PAGES}] of {PAGES}", p) for p in pages) and pages == sorted(pages),
          f"the notice did not count the {PAGES} pages in order: {seen}")

    # The screenshot's frame swaps just after its reply: the frames up to 100 ms after it are left out.
    frames_kept_coming(start_ns, running_end, "text was recognised", left_out=(shot_span[0], shot_span[1] + 100e6) if shot_span else None)

    run(c, "file.save")
    c.wait_until(lambda s: (s["notice"] or "") == "Saved scans.pdf", timeout=60)
    check(tool("qpdf", "--check", pdf).returncode == 0, "qpdf --check scans.pdf failed")
    for page in range(1, PAGES + 1):
        found = words_of(pdf, page)
        check(found == WORDS, f"pdftotext page {page}: {found}")


def recognize_partly_recognised(c, root, pdf, scan, shots):
    mixed = os.path.join(root, "mixed.pdf")
    check(tool("qpdf", "--empty", "--pages", pdf, "1", scan, "--", mixed).returncode == 0, "qpdf --pages mixed.pdf")
    check(c.request("ui.open", {"path": mixed}) is not None, "ui.open mixed.pdf")
    c.wait_until(lambda s: any(d["name"] == "mixed.pdf" for d in s["documents"]), timeout=60)
    run(c, "ocr.recognize")
    c.wait_until(lambda s: s["dialog"] == "RecognizeText" and widget_id(c, "Recognize text") is not None, timeout=30)
    c.click(id=placed_button(c, "Recognize text"))
    state = c.wait_until(lambda s: (s["notice"] or "").startswith("Recognized "), timeout=60)
    expected = f"Recognized {len(WORDS)} words on 1 page; 1 page already had text"
    check(state["notice"] == expected, f"the notice: {state['notice']!r}, not {expected!r}")
    save_shot(c, shots, "ocr-rerun.png")
    run(c, "file.save")
    c.wait_until(lambda s: (s["notice"] or "") == "Saved mixed.pdf", timeout=60)
    check(tool("qpdf", "--check", mixed).returncode == 0, "qpdf --check mixed.pdf failed")
    for page in (1, 2):
        found = words_of(mixed, page)
        check(found == WORDS, f"pdftotext mixed.pdf page {page}: {found}")


def recognize_files(c, root, out):
    run(c, "ocr.recognize_batch")
    state = c.wait_until(lambda s: (s["notice"] or "").startswith("Recognized ") and "file" in (s["notice"] or ""),
                         timeout=90)
    check(state["notice"].startswith("Recognized 9 words in 1 file; failed: bad.pdf: "), f"the notice: {state['notice']}")
    copy = os.path.join(out, "page.pdf")
    check(os.path.exists(copy), f"no searchable copy in {out}: {os.listdir(out)}")
    check(words_of(copy) == WORDS, f"pdftotext of the copy: {words_of(copy)}")
    check(tool("qpdf", "--check", copy).returncode == 0, "qpdf --check of the copy failed")


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_ocr_")
    scans = os.path.join(root, "scans")
    made = subprocess.run(["/usr/bin/python3", MAKE_SCANS, scans], capture_output=True, text=True)
    check(made.returncode == 0, f"make_scans.py: {made.stderr}")
    pdf = os.path.join(root, "scans.pdf")
    scan = os.path.join(scans, "scan.pdf")
    check(tool("qpdf", "--empty", "--pages", *([scan] * PAGES), "--", pdf).returncode == 0, "qpdf --pages")
    inputs = os.path.join(root, "inputs")
    os.makedirs(inputs)
    shutil.copy(scan, os.path.join(inputs, "page.pdf"))
    shutil.copy(os.path.join(scans, "bad.pdf"), os.path.join(inputs, "bad.pdf"))
    out = os.path.join(root, "out")
    os.makedirs(out)
    script = os.path.join(root, "dialogs.jsonl")
    with open(script, "w") as f:
        f.write(json.dumps({"paths": [os.path.join(inputs, "page.pdf"), os.path.join(inputs, "bad.pdf")]}) + "\n")
        f.write(json.dumps({"paths": [out]}) + "\n")
    os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
    os.environ["ZANTOREL_FRAME_STATS"] = os.path.join(root, "frames.jsonl")
    proc, details, err = start(program, root, [pdf])
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: any(d["name"] == "scans.pdf" for d in s["documents"]), timeout=60)
        recognize_document(c, root, pdf, shots)
        recognize_partly_recognised(c, root, pdf, scan, shots)
        recognize_files(c, root, out)
        reply = c.request("ui.quit")
        check(reply.get("quitting") is True, f"quit: {reply}")
        check(proc.wait(timeout=180) == 0, "the program did not end cleanly")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        sys.stderr.write(open(err).read())
    shutil.rmtree(root, ignore_errors=True)
    print("ocr e2e: passed")


if __name__ == "__main__":
    run_checks(main)
