#!/usr/bin/env python3
"""ztinspect opens a page tree that loops the way the program does: through the repair.

The file's /Pages root lists a page and a node whose only kid is the root again. qpdf
must find the loop (so the file is what it claims to be); ztinspect must then show the
one page the repair finds, at the size pdfinfo gives it, with the repair's warning.

Usage: check_repaired_tree.py ZTINSPECT
"""
import json
import os
import re
import subprocess
import sys
import tempfile


def looped_tree():
    objects = {
        1: "<< /Type /Catalog /Pages 2 0 R >>",
        2: "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        3: "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
        4: "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>",
    }
    data = bytearray(b"%PDF-1.7\n")
    offsets = {}
    for number, body in sorted(objects.items()):
        offsets[number] = len(data)
        data += b"%d 0 obj\n%s\nendobj\n" % (number, body.encode())
    xref = len(data)
    data += b"xref\n0 5\n0000000000 65535 f \n"
    data += b"".join(b"%010d 00000 n \n" % offsets[n] for n in range(1, 5))
    data += b"trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    return bytes(data)


def main():
    ztinspect = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "loop.pdf")
        with open(path, "wb") as f:
            f.write(looped_tree())
        qpdf = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        if "Loop detected" not in qpdf.stdout + qpdf.stderr:
            failures.append("qpdf finds no loop in the fixture: " + (qpdf.stdout + qpdf.stderr)[-300:])
        size = re.search(r"Page\s+1 size:\s+([\d.]+) x ([\d.]+) pts",
                         subprocess.run(["pdfinfo", "-f", "1", "-l", "1", path], capture_output=True,
                                        text=True).stdout)
        run = subprocess.run([ztinspect, path], capture_output=True, text=True)
        if run.returncode != 0:
            failures.append("ztinspect refuses the file: exit %d, %s" % (run.returncode, run.stderr.strip()))
        else:
            summary = json.loads(run.stdout)
            pages = summary["pages"]
            if len(pages) != 1:
                failures.append("ztinspect lists %d pages, not the one the repair finds" % len(pages))
            elif not size or [float(size.group(1)), float(size.group(2))] != [float(v) for v in pages[0]["size"]]:
                failures.append("page 1 is %s in ztinspect, %s in pdfinfo" %
                                (pages[0]["size"], size.groups() if size else "unknown"))
            if not any("page tree" in w for w in summary["warnings"]):
                failures.append("no warning of the repaired page tree: %s" % summary["warnings"])
    for failure in failures:
        print("FAILED", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
