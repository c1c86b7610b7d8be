#!/usr/bin/python3
"""End-to-end check of the accessibility tools in a real window, under a private Xvfb.

    a11y_e2e.py PROGRAM

An untagged PDF of text opens at start. Over the control channel "a11y.autotag" tags
it and "file.save" saves it in place; pdfinfo then says the file is tagged with one P
per text object, qpdf checks it and pdftotext reads the same text. A second
"a11y.autotag" is refused with the library's message as the window's notice.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from control_e2e import Client, check, run_checks, start, write_pdf


def tool(*args):
    return subprocess.run(args, capture_output=True, text=True)


def make_pdf(path):
    """Two pages, three lines of Helvetica text each, every line its own text object."""
    bodies = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>",
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    for page in (1, 2):
        text = "".join(f"BT /F1 18 Tf 72 {700 - 30 * line} Td (Page {page} line {line}) Tj ET\n" for line in (1, 2, 3))
        bodies.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                      f"/Resources << /Font << /F1 3 0 R >> >> /Contents {len(bodies) + 2} 0 R >>")
        bodies.append(f"<< /Length {len(text)} >>\nstream\n{text}\nendstream")
    write_pdf(path, bodies)


def run(c, command):
    reply = c.request("ui.command", {"id": command})
    check(reply == {"ran": command}, f"{command}: {reply}")


def main():
    program = sys.argv[1]
    root = tempfile.mkdtemp(prefix="zt_a11y_")
    path = os.path.join(root, "Letter.pdf")
    make_pdf(path)
    text_before = tool("pdftotext", path, "-").stdout
    proc, details, err = start(program, root, [path])
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0 and s["documents"], timeout=60)
        run(c, "a11y.autotag")
        c.wait_until(lambda s: any(d["active"] and d["dirty"] for d in s["documents"]), timeout=60)
        run(c, "file.save")
        c.wait_until(lambda s: (s["notice"] or "").startswith("Saved "), timeout=30)
        check(tool("qpdf", "--check", path).returncode == 0, "qpdf --check of the tagged file failed")
        info = tool("pdfinfo", path).stdout
        check(re.search(r"^Tagged: +yes$", info, re.M) is not None, f"pdfinfo does not say Tagged: yes:\n{info}")
        # pdfinfo adds the placement of an element in brackets: "P (block)".
        tree = [re.sub(r" \((block|inline)\)$", "", line.strip())
                for line in tool("pdfinfo", "-struct", path).stdout.splitlines() if line.strip()]
        check(tree == ["Document"] + ["P"] * 6, f"the tag tree: {tree}")
        check(tool("pdftotext", path, "-").stdout == text_before, "pdftotext reads other text after tagging")

        run(c, "a11y.autotag")
        state = c.wait_until(lambda s: "already has a structure tree" in (s["notice"] or ""), timeout=30)
        check("review its existing tags instead" in state["notice"], f"the refusal: {state['notice']}")
        c.request("ui.quit")
        check(proc.wait(timeout=180) == 0, "the program did not end cleanly")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    print("a11y: passed")


if __name__ == "__main__":
    run_checks(main)
