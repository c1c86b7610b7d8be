#!/usr/bin/python3
"""Searching a long document again for a word it lacks, in the real window under Xvfb.

    find_again_bench.py PROGRAM PDF

PDF opens over the control channel; the find bar is opened and a word the document lacks
is typed: the first search reads every page's text. A second absent word is then typed in
its place: it should go over the pages without reading them again. Printed: the seconds
from the typed word until the bar says "No matches", for both searches, against the aim
of under a second for the second, and, for scale, `pdftotext` of the file piped into
`grep` for the same word, run in the same run.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "apps", "zantorel", "e2e"))
import control_e2e  # noqa: E402
from measured import run_bench  # noqa: E402
from window_bench import end_program  # noqa: E402

WORDS = ("zqxjvk", "vkqzxw")
AIM_S = 1.0


def focused_field(c):
    """The text field that has the keyboard, or None: text typed before the find bar's field has
    it (in the frame the bar opens) can be lost."""
    return next((w for w in c.request("ui.inspect", {"limit": 2000})["widgets"]
                 if w.get("role") == "TextInput" and w.get("focused")), None)


def labels(c):
    return {w.get("label") for w in c.request("ui.inspect", {"limit": 800})["widgets"]}


def search(c, word, first):
    if not first:
        c.key("A", ["ctrl"])
    start = time.monotonic()
    c.type(word)
    while "No matches" not in labels(c):
        control_e2e.check(time.monotonic() - start < 300, f"no answer for {word!r} within 300 s")
        time.sleep(0.02)
    return time.monotonic() - start


def pdftotext_grep(pdf, word):
    start = time.monotonic()
    text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, check=True).stdout
    found = subprocess.run(["grep", "-c", "-i", word], input=text, capture_output=True)
    control_e2e.check(found.stdout.strip() == b"0", f"{word!r} is in the document")
    return time.monotonic() - start


def main():
    program, pdf = os.path.abspath(sys.argv[1]), sys.argv[2]
    root = tempfile.mkdtemp(prefix="zt_find_again_")
    proc = c = None
    try:
        proc, details, _ = control_e2e.start(program, root, [pdf])
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: s["active"] is not None and s["active"]["pages_on_screen"], timeout=60)
        c.request("ui.command", {"id": "edit.find"})
        # The field takes the keyboard in the frame after the bar opens.
        c.wait_until(lambda s: s["active"]["find_open"] and focused_field(c) is not None, timeout=20)
        first = search(c, WORDS[0], True)
        second = search(c, WORDS[1], False)
        peer = pdftotext_grep(pdf, WORDS[1])
        name = os.path.basename(pdf)
        print(f"find again: {name}: first search of an absent word {first:.2f} s, the second {second:.2f} s "
              f"(aim < {AIM_S:.0f} s); pdftotext | grep of the file {peer:.2f} s")
    finally:
        if proc is not None:
            end_program(proc, c)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
