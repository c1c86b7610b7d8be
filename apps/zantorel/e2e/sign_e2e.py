#!/usr/bin/python3
"""End-to-end check of signing with a digital ID in a real window, under a private Xvfb.

    sign_e2e.py PROGRAM [SCREENSHOT_DIR]

paper.pdf is opened with fresh XDG folders and an empty list of digital IDs. "sign.digital"
and a drag on the page open "Sign with a Digital ID" on its Configure page, without "Back";
a new self-signed ID "Accounts Team" (country "us") is saved into "Digital IDs/Accounts
Team.p12", which is private and which openssl reads with C=US for 5 years. On the Sign page
"Choose image..." brings a red stamp, which the appearance preview then draws in its left
half (read from a screenshot). Signing with it proposes "paper_signed.pdf", which the
scripted file dialog answers (each dialog's logged kind, title, filters and proposed name
are checked against its row of the dialog table); pdfsig finds the
signature's bytes intact and signed by Accounts Team, openssl cms verifies the byte range
against the file's own certificate, pdftoppm finds new ink only inside the drawn area, pdfimages finds the stamp, and the
Signatures panel is opened. After the signer is trusted, "Show certificate..." opens the
Certificate Viewer: its SHA-256 digest is openssl's, its Trust tab says the certificate is
trusted, and "Export..." writes "Accounts Team.cer", which openssl reads. Then a PKCS #12 made by openssl (-legacy) is added through
"Use a Digital ID from a file" and "Browse...": a wrong password says "The password is incorrect.", the right
one lists it, and "sign.certify_invisible" certifies a second document invisibly with it
(qpdf --json: the DocMDP level 2). Started again, the program still trusts Accounts Team: the
signed copy opens with "Signed and all signatures are valid.", a click on its signed field shows
the signature's report in the Signatures panel without opening a dialog, and a click on the
empty signature field of another file opens "Sign with a Digital ID". With SCREENSHOT_DIR the dialog's pages and the signed page
are saved there as PNGs.
"""
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time

import base64

from control_e2e import Client, Failure, check, decode_png, run_checks, standing_field, start, write_pdf
from dialogs_e2e import click_shown, labels, save_shot
from edits_e2e import run, tool


def text_inputs(c):
    """The text fields shown, from the top down."""
    fields = [w for w in c.request("ui.inspect")["widgets"]
              if w["role"] == "TextInput" and w.get("rect") and not standing_field(w)]
    return sorted(fields, key=lambda w: (w["rect"][1], w["rect"][0]))


def focus(c, field):
    """Gives FIELD the keyboard and waits until a frame shows it has it: text typed before then is lost."""
    c.request("ui.focus", {"id": field["id"]})
    c.wait_until(lambda s: any(w["id"] == field["id"] and w.get("focused") for w in text_inputs(c)), timeout=30)


def type_into(c, field, text):
    focus(c, field)
    c.type(text)


def refused_then_retyped(c, field, wrong, right, button):
    """A wrong password typed and `button` pressed gives the dialog's error; the field is then
    emptied and the right one typed."""
    type_into(c, field, wrong)
    # The button may be enabled only once a frame has drawn the typed text (which is not in the
    # tree for a password).
    c.press(button)
    c.wait_until(lambda s: "The password is incorrect." in labels(c), timeout=60)
    focus(c, field)
    for _ in wrong:
        c.key("Backspace")
    c.type(right)


def page_rect(c):
    """The first page's rect on screen, once the layout has stopped moving."""
    state = c.steady_page()
    return state["active"]["pages_on_screen"][0]["rect"]


def drag_area(c, fractions):
    """Drags over the page from one corner (fractions of the drawn page) to the other."""
    x0, y0, x1, y1 = page_rect(c)
    fx0, fy0, fx1, fy1 = fractions
    start_at = [x0 + (x1 - x0) * fx0, y0 + (y1 - y0) * fy0]
    end_at = [x0 + (x1 - x0) * fx1, y0 + (y1 - y0) * fy1]
    c.drag(start_at, end_at, steps=10)


def gray_pages(path, root, stem):
    out = os.path.join(root, stem)
    tool("pdftoppm", "-r", "36", "-gray", "-f", "1", "-l", "1", path, out)
    name = next(n for n in sorted(os.listdir(root)) if n.startswith(stem) and n.endswith(".pgm"))
    data = open(os.path.join(root, name), "rb").read()
    magic, width, height, _, pixels = data.split(maxsplit=4)
    return int(width), int(height), pixels


def ink_box(before, after):
    """The box (x0, y0, x1, y1 in pixels) of every pixel that changed."""
    width, height, a = before
    _, _, b = after
    xs, ys = [], []
    for i in range(min(len(a), len(b))):
        if abs(a[i] - b[i]) > 24:
            xs.append(i % width)
            ys.append(i // width)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def verify_with_openssl(path, root):
    """The CMS of the first signature verified over its byte range with the signer's own certificate."""
    data = open(path, "rb").read()
    found = re.search(rb"/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\]", data)
    check(found, "no /ByteRange")
    a, b, c_, d = (int(x) for x in found.groups())
    signed = data[a:a + b] + data[c_:c_ + d]
    contents = data[a + b:c_].strip(b"<>")
    der = bytes.fromhex(contents.decode()).rstrip(b"\0")
    cms, content = os.path.join(root, "sig.der"), os.path.join(root, "signed.bin")
    open(cms, "wb").write(der)
    open(content, "wb").write(signed)
    certs = os.path.join(root, "signer.pem")
    tool("openssl", "pkcs7", "-inform", "DER", "-in", cms, "-print_certs", "-out", certs)
    verified = subprocess.run(["openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", cms, "-content", content,
                               "-CAfile", certs, "-purpose", "any", "-out", os.devnull], capture_output=True, text=True)
    check(verified.returncode == 0, f"openssl cms -verify: {verified.stderr}")


IMAGE_ROW = {"kind": "OpenFile", "title": None, "file_name": None,
             "filters": [{"name": "Image", "extensions": ["png", "jpg", "jpeg"]}]}
ID_FILE_ROW = {"kind": "OpenFile", "title": None, "file_name": None,
               "filters": [{"name": "Digital ID", "extensions": ["p12", "pfx"]}]}


def signed_copy_row(name):
    return {"kind": "SaveFile", "title": None, "file_name": name, "filters": [{"name": "PDF", "extensions": ["pdf"]}]}


def check_dialog(script, n, name, expected, timeout=30):
    """The n-th request the scripted file dialog logged shows what its row of the dialog table says."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            with open(script + ".log") as f:
                lines = [json.loads(line) for line in f if line.endswith("\n") and line.strip()]  # whole lines only
        except FileNotFoundError:
            lines = []
        if len(lines) >= n:
            got = {k: lines[n - 1].get(k) for k in ("kind", "title", "file_name", "filters")}
            check(got == expected, f"{name}: the dialog showed {got}, its row says {expected}")
            return
        time.sleep(0.05)
    raise Failure(f"{name}: no dialog was asked for")


def make_stamp(root):
    """A red bar on white, 300 x 100: the picture of the signature's appearance."""
    stamp = os.path.join(root, "stamp.png")
    tool("convert", "-size", "300x100", "xc:white", "-fill", "#c81e1e", "-draw", "rectangle 20,20 280,80",
         "-type", "TrueColor", stamp)
    check(os.path.exists(stamp), "ImageMagick made no stamp")
    return stamp


def red_in(c, rect):
    """The share of clearly red pixels of the window's screenshot inside rect (points)."""
    shot = c.request("ui.screenshot")
    width, height, rows = decode_png(base64.b64decode(shot["png_base64"]))
    scale = width / c.state()["window"]["width"]
    x0, y0, x1, y1 = (int(round(v * scale)) for v in rect)
    red = total = 0
    for y in range(max(y0, 0), min(y1, height)):
        row = rows[y]
        for x in range(max(x0, 0), min(x1, width)):
            r, g, b = row[4 * x], row[4 * x + 1], row[4 * x + 2]
            total += 1
            red += r > 150 and g < 90 and b < 90
    return red / max(total, 1)


def preview_picture(c, script, stamp_rows):
    """The Sign page's preview shows the signer's name until "Choose image..." brings a picture,
    which it then draws in the left half of its inner area."""
    preview_label = "Digitally signed by Accounts Team\nDate: (the signing time)"
    # The page of the dialog has just changed: its preview is read once it stands still.
    preview = c.placed(lambda: next((w for w in c.request("ui.inspect")["widgets"]
                                     if w.get("label") == preview_label and w.get("rect")), None))
    x0, y0, x1, y1 = preview["rect"]
    mid = (x0 + x1) / 2
    left_half, right_half = [x0 + 10, y0 + 10, mid - 6, y1 - 10], [mid + 6, y0 + 10, x1 - 10, y1 - 10]
    check(red_in(c, left_half) < 0.01, "the preview is red before a picture was chosen")
    c.press("Choose image\u2026")
    check_dialog(script, stamp_rows, "the signature's picture", IMAGE_ROW)
    try:
        c.wait_until(lambda s: any(w.get("label") == "Image" and w.get("toggled") == "true"
                                   for w in c.request("ui.inspect")["widgets"]), timeout=30)
    except Failure:
        raise Failure(f"the chosen picture was not taken: {c.state()['notice']}")
    # The picture is read and put on the screen after it is taken; a loaded machine may
    # take a few frames more for it.
    share, deadline = red_in(c, left_half), time.monotonic() + 30
    while share <= 0.2 and time.monotonic() < deadline:
        time.sleep(0.25)
        share = red_in(c, left_half)
    check(share > 0.2, f"the chosen picture is not drawn in the preview within 30 s ({share:.3f} of its place red)")
    print(f"sign: the chosen picture is drawn in the preview ({share:.3f} of its place red)")
    check(red_in(c, right_half) < 0.01, "the picture spills over the preview's text column")


def make_legacy_id(root):
    key, cert, p12 = (os.path.join(root, n) for n in ("outside.key", "outside.pem", "Outside Signer.p12"))
    tool("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-subj",
         "/CN=Outside Signer/O=Elsewhere", "-days", "30")
    tool("openssl", "pkcs12", "-export", "-legacy", "-inkey", key, "-in", cert, "-out", p12, "-passout",
         "pass:outside-pw")
    return p12


def create_id_and_sign(c, root, pdf, shots, script):
    data = os.path.join(root, "data")
    run(c, "sign.digital")
    c.wait_until(lambda s: s["notice"] == "Drag to draw the area where the signature should appear.")
    drag_area(c, (0.15, 0.60, 0.55, 0.72))
    c.wait_until(lambda s: s["dialog"] == "Sign", timeout=30)
    c.wait_until(lambda s: "Configure a Digital ID for Signing" in labels(c))
    shown = labels(c)
    check("Back" not in shown, "an empty list still offers Back")
    for label in ("Name", "Country/Region", "Key Algorithm", "Confirm Password", "Save", "Cancel"):
        check(label in shown, f"no {label!r} on the Configure page: {shown}")
    fields = text_inputs(c)
    check(len(fields) == 7, f"the new-ID form's fields: {len(fields)}")
    name, unit, organisation, email, country, password, confirm = fields
    type_into(c, name, "Accounts Team")
    type_into(c, country, "us")
    type_into(c, password, "team-secret")
    type_into(c, confirm, "team-secret")
    c.wait_until(lambda s: any(w.get("value") == "us" for w in text_inputs(c)))
    check(not any(w.get("value") == "team-secret" for w in c.request("ui.inspect")["widgets"]),
          "a typed password is shown over the control channel")
    save_shot(c, shots, "sign-configure.png")
    c.press("Save")
    c.wait_until(lambda s: "Choose the digital ID that you want to use for signing:" in labels(c), timeout=120)
    p12 = os.path.join(data, "zantorel", "Digital IDs", "Accounts Team.p12")
    ids = os.path.dirname(p12)
    check(os.path.exists(p12), f"no {p12}: {os.listdir(ids) if os.path.isdir(ids) else 'no folder'}")
    check(stat.S_IMODE(os.stat(p12).st_mode) == 0o600, "the ID file is not private")
    check(stat.S_IMODE(os.stat(ids).st_mode) == 0o700, "the ID folder is not private")
    info = subprocess.run(f"openssl pkcs12 -in '{p12}' -passin pass:team-secret -nokeys | "
                          "openssl x509 -noout -subject -startdate -enddate", shell=True, capture_output=True, text=True)
    check("C = US" in info.stdout and "CN = Accounts Team" in info.stdout, f"the ID's subject: {info.stdout}")
    years = re.findall(r"(\d{4}) GMT", info.stdout)
    check(len(years) == 2 and int(years[1]) - int(years[0]) == 5, f"the ID's validity: {info.stdout}")
    save_shot(c, shots, "sign-choose.png")
    c.press("Continue")
    c.wait_until(lambda s: 'Sign as "Accounts Team"' in labels(c))
    preview_picture(c, script, 1)
    reason, location, secret = text_inputs(c)
    type_into(c, reason, "Approved")
    refused_then_retyped(c, secret, "wrong-secret", "team-secret", "Sign")
    save_shot(c, shots, "sign-sign-page.png")
    c.key("Enter")
    check_dialog(script, 2, "the signed copy", signed_copy_row("paper_signed.pdf"))
    c.wait_until(lambda s: (s["notice"] or "").startswith("Signed and saved to"), timeout=120)
    signed = os.path.join(root, "paper_signed.pdf")
    state = c.state()
    check(state["notice"] == f"Signed and saved to {signed}", f"notice: {state['notice']}")
    check(state["dialog"] is None, "the dialog stayed open")
    check(state["right_panel"] == "Signatures", f"the side panel: {state['right_panel']}")
    check(tool("qpdf", "--check", signed).returncode == 0, "qpdf --check of the signed copy")
    sig = subprocess.run(["pdfsig", signed], capture_output=True, text=True)
    check("Signer Certificate Common Name: Accounts Team" in sig.stdout, f"pdfsig: {sig.stdout}")
    check("Signature Validation: Signature is Valid." in sig.stdout, f"pdfsig: {sig.stdout}")
    check(b"/Reason (Approved)" in open(signed, "rb").read(), "the reason is not in the signature")
    verify_with_openssl(signed, root)
    before, after = gray_pages(pdf, root, "before"), gray_pages(signed, root, "after")
    box = ink_box(before, after)
    width, height = before[0], before[1]
    check(box is not None, "the signature drew nothing")
    x0, y0, x1, y1 = box
    inside = (width * 0.15 - 3 <= x0 and x1 <= width * 0.55 + 3 and height * 0.60 - 3 <= y0 and y1 <= height * 0.72 + 3)
    check(inside, f"ink outside the drawn area: {box} of {width}x{height}")
    images = [line.split() for line in tool("pdfimages", "-list", signed).stdout.splitlines()[2:]]
    check(any(cols[2] == "image" and cols[3:5] == ["300", "100"] for cols in images if len(cols) > 4),
          f"the chosen picture is not in the signature: {images}")
    c.wait_until(lambda s: any(d["name"] == "paper_signed.pdf" and d["active"] for d in s["documents"]), timeout=30)
    row = {}

    def signature_row(_):
        row["label"] = next((l for l in labels(c) if l.startswith("Rev. ") and l.endswith(": Signed by Accounts Team")), None)
        return row["label"] is not None
    c.wait_until(signature_row, timeout=60)
    c.wait_until(lambda s: "At least one signature has problems." in labels(c), timeout=30)
    c.click(label=row["label"])
    c.wait_until(lambda s: "Signature validity is UNKNOWN:" in labels(c), timeout=30)
    shown = labels(c)
    for label in ("Signature Details", "View signed version", "Export certificate\u2026", "Reason: Approved"):
        check(label in shown, f"no {label!r} in the expanded row: {shown}")
    save_shot(c, shots, "signed-page.png")
    # Trusting the signer is asked first, with the certificate's fingerprint.
    c.press("Add to trusted certificates")
    c.wait_until(lambda s: any(l.startswith("Trust this certificate for every document?") for l in labels(c)))
    question = next(l for l in labels(c) if l.startswith("Trust this certificate"))
    pem = subprocess.run(f"openssl pkcs12 -in '{p12}' -passin pass:team-secret -nokeys | openssl x509 -noout "
                         "-fingerprint -sha256", shell=True, capture_output=True, text=True).stdout
    fingerprint = pem.strip().split("=", 1)[1].replace(":", " ")
    check(f"SHA-256: {fingerprint}" in question, f"the question: {question!r}, openssl: {pem!r}")
    save_shot(c, shots, "trust-question.png")
    c.press("Trust")
    c.wait_until(lambda s: "Signed and all signatures are valid." in labels(c), timeout=60)
    c.wait_until(lambda s: "Signature is valid:" in labels(c), timeout=30)
    show_certificate(c, root, fingerprint, shots)
    return signed


def show_certificate(c, root, fingerprint, shots):
    """The Certificate Viewer from the row: the signer's certificate, now trusted, its
    SHA-256 digest as openssl reads it, and "Export..." writing the PEM file into the
    folder the scripted dialog answers."""
    c.press("Show certificate\u2026")
    c.wait_until(lambda s: s["dialog"] == "CertificateViewer" and "Issued to" in labels(c), timeout=30)
    shown = labels(c)
    for label in ("Certificate Viewer", "Accounts Team", "Summary", "Details", "Trust"):
        check(label in shown, f"no {label!r} in the viewer: {shown}")
    save_shot(c, shots, "certificate-viewer.png")
    c.press("Details")
    c.wait_until(lambda s: "SHA-256 digest" in labels(c), timeout=10)
    check(fingerprint in labels(c), f"the viewer's digests: {labels(c)}")
    c.press("Trust")
    c.wait_until(lambda s: "This certificate is in your list of trusted certificates." in labels(c), timeout=10)
    check("Add to Trusted Certificates" not in labels(c), "a trusted certificate offers to be trusted")
    c.press("Export\u2026")
    exported = os.path.join(root, "certificates", "Accounts Team.cer")
    deadline = time.monotonic() + 30
    while not os.path.exists(exported):
        check(time.monotonic() < deadline, f"no {exported}: {os.listdir(os.path.dirname(exported))}")
        time.sleep(0.1)
    read = tool("openssl", "x509", "-in", exported, "-noout", "-fingerprint", "-sha256")
    check(read.returncode == 0 and read.stdout.strip().split("=", 1)[1].replace(":", " ") == fingerprint,
          f"openssl reads the exported certificate as {read.stdout!r} {read.stderr!r}")
    c.press("OK")
    c.wait_until(lambda s: s["dialog"] is None, timeout=10)


def add_id_file_and_certify(c, root, pdf, script):
    p12 = make_legacy_id(root)
    contract = os.path.join(root, "contract.pdf")
    shutil.copy(pdf, contract)
    c.request("ui.open", {"path": contract})
    c.wait_until(lambda s: any(d["name"] == "contract.pdf" and d["active"] for d in s["documents"]), timeout=60)
    run(c, "sign.certify_invisible")
    c.wait_until(lambda s: s["dialog"] == "Sign", timeout=30)
    click_shown(c, "Configure New Digital ID")
    click_shown(c, "Use a Digital ID from a file")
    c.wait_until(lambda s: "File (.p12, .pfx)" in labels(c))
    click_shown(c, "Browse\u2026")
    check_dialog(script, 4, "the digital ID file", ID_FILE_ROW)
    c.wait_until(lambda s: any(w.get("value") == p12 for w in text_inputs(c)), timeout=30)
    path_field, password_field = text_inputs(c)
    refused_then_retyped(c, password_field, "not-it", "outside-pw", "Continue")
    c.press("Continue")
    c.wait_until(lambda s: "Outside Signer" in labels(c), timeout=60)
    c.press("Outside Signer")
    c.press("Continue")
    c.wait_until(lambda s: 'Certify as "Outside Signer"' in labels(c))
    check("The signature will be invisible." in labels(c), "an invisible certification shows appearance controls")
    fields = text_inputs(c)
    type_into(c, fields[-1], "outside-pw")
    c.press("Sign")
    check_dialog(script, 5, "the certified copy", signed_copy_row("contract_signed.pdf"))
    c.wait_until(lambda s: (s["notice"] or "").startswith("Signed and saved to") and "contract_signed" in s["notice"],
                 timeout=120)
    certified = os.path.join(root, "contract_signed.pdf")
    sig = subprocess.run(["pdfsig", certified], capture_output=True, text=True)
    check("Signature Validation: Signature is Valid." in sig.stdout, f"pdfsig of the certified copy: {sig.stdout}")
    check("Signer Certificate Common Name: Outside Signer" in sig.stdout, f"pdfsig: {sig.stdout}")
    tree = json.dumps(json.loads(tool("qpdf", "--json", certified).stdout))
    check(re.search(r'"/TransformMethod": "/DocMDP"', tree) and re.search(r'"/P": 2\b', tree),
          "no DocMDP level 2 in the certified copy")


def click_page(c, fx, fy):
    x0, y0, x1, y1 = page_rect(c)
    c.click(x=x0 + (x1 - x0) * fx, y=y0 + (y1 - y0) * fy)


def field_clicks(c, root):
    """A click on the signed field shows its report in the Signatures panel and opens no
    dialog; a click on an empty signature field of another file opens "Sign with a
    Digital ID" for it."""
    c.wait_until(lambda s: s["active"] and s["active"].get("pages_on_screen"), timeout=60)
    check("Signature is valid:" not in labels(c), "the signature's report is open before the click")
    click_page(c, 0.35, 0.66)
    c.wait_until(lambda s: s["right_panel"] == "Signatures" and "Signature is valid:" in labels(c), timeout=30)
    c.drawn()  # frames after the click's, where a dialog it opened would show
    state = c.state()
    check(state["dialog"] is None, f"a click on the signed field opened {state['dialog']}")
    empty = os.path.join(root, "empty-field.pdf")
    write_pdf(empty, ["<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /SigFlags 0 >> >>",
                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R] >>",
                      "<< /Length 0 >>\nstream\n\nendstream",
                      "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Approval) /F 4 /P 3 0 R "
                      "/Rect [92 475 337 570] >>"])
    c.request("ui.open", {"path": empty})
    c.wait_until(lambda s: any(d["name"] == "empty-field.pdf" and d["active"] for d in s["documents"])
                 and s["active"].get("pages_on_screen"), timeout=60)
    # The field covers 15 to 55 % of the width and 28 to 40 % of the height from the top.
    click_page(c, 0.35, 0.34)
    c.wait_until(lambda s: s["dialog"] == "Sign", timeout=30)
    c.key("Escape")
    c.wait_until(lambda s: s["dialog"] is None, timeout=30)


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_sign_")
    os.makedirs(os.path.join(root, "certificates"))
    pdf = os.path.join(root, "paper.pdf")
    content = "0.8 g 72 700 468 40 re f 0 g 72 72 20 20 re f"
    write_pdf(pdf, ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                    f"<< /Length {len(content)} >>\nstream\n{content}\nendstream"])
    script = os.path.join(root, "dialogs.jsonl")
    stamp = make_stamp(root)
    with open(script, "w") as f:
        f.write(json.dumps({"paths": [stamp]}) + "\n")
        f.write(json.dumps({"paths": [os.path.join(root, "paper_signed.pdf")]}) + "\n")
        f.write(json.dumps({"paths": [os.path.join(root, "certificates")]}) + "\n")
        f.write(json.dumps({"paths": [os.path.join(root, "Outside Signer.p12")]}) + "\n")
        f.write(json.dumps({"paths": [os.path.join(root, "contract_signed.pdf")]}) + "\n")
    os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
    proc, details, err = start(program, root, [pdf])
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: any(d["name"] == "paper.pdf" for d in s["documents"]), timeout=60)
        create_id_and_sign(c, root, pdf, shots, script)
        add_id_file_and_certify(c, root, pdf, script)
        reply = c.request("ui.quit")
        check(reply.get("quitting") is True, f"quit: {reply}")
        check(proc.wait(timeout=180) == 0, "the program did not end cleanly")
        sys.stderr.write(open(err).read())
        # The trusted signer stays trusted in the next start.
        if os.path.exists(os.path.join(root, "control.json")):
            os.remove(os.path.join(root, "control.json"))
        proc, details, err = start(program, root, [os.path.join(root, "paper_signed.pdf")])
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: any(d["name"] == "paper_signed.pdf" for d in s["documents"]), timeout=60)
        c.wait_until(lambda s: "Signed and all signatures are valid." in labels(c), timeout=60)
        field_clicks(c, root)
        reply = c.request("ui.quit")
        check(reply.get("quitting") is True, f"quit: {reply}")
        check(proc.wait(timeout=180) == 0, "the program did not end cleanly after the restart")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        sys.stderr.write(open(err).read())
    shutil.rmtree(root, ignore_errors=True)
    print("sign e2e: passed")


if __name__ == "__main__":
    run_checks(main)
