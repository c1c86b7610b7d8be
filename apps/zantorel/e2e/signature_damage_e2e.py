#!/usr/bin/python3
"""End-to-end check of damaged signatures and of the revision a signature was written in,
in a real window under a private Xvfb.

    signature_damage_e2e.py PROGRAM ZTSIGN [SCREENSHOT_DIR]

A self-signed ID made by openssl signs, with ztsign, a page whose text and whose comment hold
"%%EOF" (pdftotext reads it on the page) twice, and a plain page once; copies of the signed
plain page get a letter in a /ByteRange number, a letter inside the signature value in
/Contents, and a /ByteRange that runs past the end of the file. Each file is opened in the
window: the signature bar shows, a click on the signed field opens no dialog but the
Signatures panel with the field's report, whose row, verdict and line are those of
`ztsign validate` (the marked page: revisions 2 and 3; each damaged signature: a signed field
judged invalid, revision 0, the line for its damage), and pdfsig finds every damaged
signature not valid and the marked page's both valid. With SCREENSHOT_DIR the window is saved
there after each click as a PNG.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "ztsign"))
from control_e2e import Client, check, quit_cleanly, run_checks, start  # noqa: E402
from damaged_files import DAMAGE, damaged, marked_page, one_page  # noqa: E402
from dialogs_e2e import labels, save_shot  # noqa: E402
from edits_e2e import tool  # noqa: E402
from sign_e2e import click_page  # noqa: E402

PASSWORD = "damage-pw"
SIGNER = "Damage Check Signer"
# The new signature field of every signing, in points, on a 612 x 792 page.
RECTS = ("50,50,250,120", "300,50,500,120")


def make_id(root):
    key, cert, p12 = (os.path.join(root, n) for n in ("signer.key", "signer.pem", "signer.p12"))
    tool("openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", key,
         "-out", cert, "-subj", f"/CN={SIGNER}/O=Varnell Test", "-days", "30", "-addext",
         "keyUsage=critical,digitalSignature,nonRepudiation")
    tool("openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-out", p12, "-passout", f"pass:{PASSWORD}")
    check(os.path.exists(p12), "openssl made no digital ID")
    return p12


def ztsign_sign(ztsign, p12, source, out, name, rect):
    done = subprocess.run([ztsign, "sign", source, out, "--id", p12, "--page", "1", "--rect", rect, "--name", name],
                          input=(PASSWORD + "\n").encode(), capture_output=True)
    check(done.returncode == 0 and os.path.exists(out), f"ztsign sign {out}: {done.stderr.decode(errors='replace')}")


def validated(ztsign, path):
    done = subprocess.run([ztsign, "validate", path, "--json"], capture_output=True)
    check(done.returncode == 0, f"ztsign validate {path}: {done.stderr.decode(errors='replace')}")
    return [r for r in json.loads(done.stdout) if r["signed"]]


def pdfsig_valid(path):
    """Per signature, whether pdfsig finds its value valid."""
    report = subprocess.run(["pdfsig", path], capture_output=True, text=True).stdout
    return ["Signature Validation: Signature is Valid." in block for block in report.split("Signature #")[1:]]


HEADINGS = {"valid": "Signature is valid:", "unknown": "Signature validity is UNKNOWN:",
            "invalid": "Signature is INVALID:"}
BANNERS = {"unknown": "At least one signature has problems.", "invalid": "At least one signature is invalid."}


def row_text(report):
    who = report["signer"] or "an unknown signer"
    return f"Rev. {report['revision']}: Signed by {who}"


def shown_in_window(c, path, reports, shots):
    """Opens PATH; the bar shows, and a click on its first signed field opens the field's report
    in the Signatures panel without a dialog; every row reads as `ztsign validate` says."""
    name = os.path.basename(path)
    c.request("ui.open", {"path": path})
    c.wait_until(lambda s: any(d["name"] == name and d["active"] for d in s["documents"])
                 and s["active"].get("pages_on_screen"), timeout=60)
    first = reports[0]
    banner = BANNERS[first["status"]]
    c.wait_until(lambda s: banner in labels(c), timeout=60)
    heading = HEADINGS[first["status"]]
    check(heading not in labels(c), f"{name}: the report is open before the click")
    # The first field covers 50 to 250 points across and 50 to 120 up the 612 x 792 page.
    click_page(c, 150 / 612, 1 - 85 / 792)
    c.wait_until(lambda s: s["right_panel"] == "Signatures" and heading in labels(c), timeout=30)
    c.drawn()  # frames after the click's, where a dialog it opened would show
    state = c.state()
    check(state["dialog"] is None, f"{name}: a click on the signed field opened {state['dialog']}")
    shown = labels(c)
    for report in reports:
        check(row_text(report) in shown, f"{name}: no row {row_text(report)!r} in {shown}")
    for line in first["messages"]:
        check("\u2022 " + line in shown, f"{name}: no line {line!r} in the report {shown}")
    save_shot(c, shots, name.replace(".pdf", ".png"))
    print(f"signature damage: {name}: {row_text(first)}, {heading} {first['messages'][:1]}")


def main():
    program, ztsign = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else None
    root = tempfile.mkdtemp(prefix="zt_sigdamage_")
    p12 = make_id(root)
    marked, plain = os.path.join(root, "marked.pdf"), os.path.join(root, "plain.pdf")
    marked_page(marked)
    one_page(plain, "Plain")
    page_text = subprocess.run(["pdftotext", marked, "-"], capture_output=True, text=True).stdout
    check("Total %%EOF" in page_text, f"pdftotext reads {page_text!r} on the marked page")
    once, twice = os.path.join(root, "marked-once.pdf"), os.path.join(root, "marked-twice.pdf")
    ztsign_sign(ztsign, p12, marked, once, "First", RECTS[0])
    ztsign_sign(ztsign, p12, once, twice, "Second", RECTS[1])
    cases = [(twice, "unknown", [2, 3], None)]
    for kind, line in DAMAGE:
        # A field of its own each, so that no row is open from the file before.
        signed = os.path.join(root, f"plain-{kind}.pdf")
        ztsign_sign(ztsign, p12, plain, signed, f"Approval {kind}", RECTS[0])
        path = os.path.join(root, f"{kind}.pdf")
        damaged(signed, path, kind)
        cases.append((path, "invalid", [0], line))

    files = []
    for path, status, revisions, line in cases:
        name = os.path.basename(path)
        reports = validated(ztsign, path)
        check([r["revision"] for r in reports] == revisions and reports[0]["status"] == status,
              f"{name}: ztsign validate gives {[(r['status'], r['revision']) for r in reports]}, "
              f"expected {status} and revisions {revisions}")
        if line:
            check(reports[0]["messages"] == [line], f"{name}: ztsign's lines {reports[0]['messages']}")
            check(pdfsig_valid(path) == [False], f"{name}: pdfsig finds {pdfsig_valid(path)}, not one invalid signature")
        else:
            check(pdfsig_valid(path) == [True, True], f"{name}: pdfsig finds {pdfsig_valid(path)}")
        files.append((path, reports))

    proc, details, err = start(program, root, [])
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0, timeout=60)
        for path, reports in files:
            shown_in_window(c, path, reports, shots)
        quit_cleanly(c, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        sys.stderr.write(open(err).read())
    shutil.rmtree(root, ignore_errors=True)
    print("signature damage e2e: passed")


if __name__ == "__main__":
    run_checks(main)
