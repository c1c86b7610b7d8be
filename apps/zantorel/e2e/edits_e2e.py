#!/usr/bin/python3
"""End-to-end check of page editing in a real window, under a private Xvfb.

    edits_e2e.py PROGRAM

Two PDFs open at start. Over the control channel the commands copy a page of the
active document, switch to the other tab, paste it there and save in place; qpdf then
checks the saved file and pdftotext shows the pasted page where it went. A second paste
leaves the document unsaved: "ui.quit" answers that it needs confirmation, and the save
prompt's "Don't save" ends the program, leaving the file as it was saved.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from control_e2e import Client, Failure, check, run_checks, start, write_pdf


def make_pdf(path, label, pages):
    """A PDF whose page k (from 1) shows "<label> page k"."""
    bodies = ["<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    for k in range(1, pages + 1):
        number = len(bodies) + 1
        text = f"BT /F1 24 Tf 72 700 Td ({label} page {k}) Tj ET"
        bodies.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                      f"/Resources << /Font << /F1 3 0 R >> >> /Contents {number + 1} 0 R >>")
        bodies.append(f"<< /Length {len(text)} >>\nstream\n{text}\nendstream")
        kids.append(f"{number} 0 R")
    bodies[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {pages} >>"
    write_pdf(path, bodies)


def tool(*args):
    return subprocess.run(args, capture_output=True, text=True)


def page_text(path, k):
    return tool("pdftotext", "-f", str(k), "-l", str(k), path, "-").stdout


def run(c, command):
    reply = c.request("ui.command", {"id": command})
    check(reply == {"ran": command}, f"{command}: {reply}")


def main():
    program = sys.argv[1]
    root = tempfile.mkdtemp(prefix="zt_edits_")
    files = {"Alpha.pdf": 3, "Beta.pdf": 2}
    paths = []
    for name, pages in files.items():
        paths.append(os.path.join(root, name))
        make_pdf(paths[-1], name[:-4], pages)
    proc, details, err = start(program, root, paths)
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0)

        def enabled(command):
            listed = c.request("ui.commands")
            entries = listed["commands"] if isinstance(listed, dict) else listed
            return any(e.get("id") == command and e.get("enabled") for e in entries)

        def active_dirty(s):
            return any(d["active"] and d["dirty"] for d in s["documents"])

        c.wait_until(lambda s: enabled("page.copy"), timeout=60)
        run(c, "page.copy")
        state = c.wait_until(lambda s: s["notice"] == "Copied 1 page")
        run(c, "view.next_tab")
        run(c, "page.paste")
        # The paste reads the document again on a job; the save waits for it.
        c.wait_until(active_dirty, timeout=60)
        run(c, "file.save")
        state = c.wait_until(lambda s: (s["notice"] or "").startswith("Saved "), timeout=30)
        saved = state["notice"][len("Saved "):]
        check(saved in files, f"saved an unknown file: {state['notice']}")
        source = next(name for name in files if name != saved)
        path = os.path.join(root, saved)

        check(tool("qpdf", "--check", path).returncode == 0, f"qpdf --check {saved} failed")
        pages = files[saved] + 1
        check(tool("qpdf", "--show-npages", path).stdout.strip() == str(pages), f"{saved} has not {pages} pages")
        # The current page was the first: the copied page went in after it.
        check(f"{saved[:-4]} page 1" in page_text(path, 1), "the first page moved")
        copied = page_text(path, 2)
        check(f"{source[:-4]} page" in copied, f"page 2 of {saved} is not the pasted page: {copied!r}")
        check(f"{saved[:-4]} page 2" in page_text(path, 3), "the second page did not follow the pasted one")
        size = os.path.getsize(path)

        # Unsaved again: quitting asks first, and "Don't save" (Ctrl+D) finishes the quit.
        run(c, "page.paste")
        c.wait_until(active_dirty, timeout=60)
        reply = c.request("ui.quit")
        check(reply == {"needs_confirmation": True, "quitting": False}, f"quit: {reply}")
        check(proc.poll() is None, "the program ended without asking")
        # The program may end before it answers the key.
        try:
            c.call("ui.key", {"key": "D", "modifiers": ["ctrl"]})
        except (Failure, OSError):
            pass
        check(proc.wait(timeout=180) == 0, "the program did not end cleanly after Don't save")
        check(os.path.getsize(path) == size, "Don't save changed the file")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    print("edits: passed")


if __name__ == "__main__":
    run_checks(main)
