#!/usr/bin/python3
"""End-to-end checks of the comments beside the page, links and custom stamps, in one run.

    comments_e2e.py PROGRAM [SHOTS_FOLDER]

One program start under a private Xvfb (at least 1500 points tall), driven over the
control channel:
- the Comments panel shows "No comments yet."; a note typed into "Add a comment" gets its
  card, whose click selects the comment for the page too (the state's selected_comment),
  as does the "comment" option after a click on the page cleared it, and Read mode's right
  panel shows the same cards; its Properties dialog changes the colour and ticks Locked, which is one undo
  step; the saved note has the new C and F 132 (mutool run);
- the link tool's drag opens "Create Link"; an address and OK make a link whose URI the
  saved file carries (mutool run); "Create links from URLs" links the two written
  addresses ("Created 2 links"), "Remove all links" removes the three;
- "Create custom stamp…" through the scripted file dialog takes a one-page PDF, the
  dialog's OK makes the tool custom-stamp-0, a click places it: a Stamp whose ZTPicture
  is the page as a form, and pdftoppm shows that page's red inside it.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from a11y_windows_e2e import type_into, widget
from control_e2e import Client, Failure, check, quit_cleanly, run_checks, start, write_pdf
from measure_e2e import page_on_screen

LIST_ANNOTS = r"""
var doc = new PDFDocument(scriptArgs[0]);
var annots = doc.findPage(0).get("Annots");
for (var i = 0; annots && i < annots.length; ++i) {
    var a = annots.get(i);
    var uri = a.get("A") ? a.get("A").get("URI") : null;
    var picture = a.get("ZTPicture");
    var c = a.get("C");
    var rgb = [];
    for (var k = 0; c && k < c.length; ++k) rgb.push(c.get(k).valueOf());
    print(JSON.stringify({subtype: a.get("Subtype").asName(), uri: uri ? uri.asString() : null,
                          c: c ? rgb : null, f: a.get("F") ? a.get("F").valueOf() : null,
                          picture: picture ? picture.isStream() : false,
                          rect: String(a.get("Rect"))}));
}
"""


def make_paper(path):
    text = ("BT /F1 14 Tf 72 700 Td (See https://example.org/one for more.) Tj "
            "0 -40 Td (And www.example.com/two too.) Tj ET")
    write_pdf(path, ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                     "/Contents 5 0 R >>",
                     f"<< /Length {len(text)} >>\nstream\n{text}\nendstream"])


def make_stamp(path):
    art = "1 0 0 rg 0 0 200 100 re f"
    write_pdf(path, ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
                     f"<< /Length {len(art)} >>\nstream\n{art}\nendstream"])


def annots(root, path, listing=LIST_ANNOTS):
    """The JSON lines a mutool script (`listing`) prints for the file's first page."""
    script = os.path.join(root, "list.js")
    with open(script, "w") as f:
        f.write(listing)
    out = subprocess.run(["mutool", "run", script, path], capture_output=True, text=True)
    check(out.returncode == 0, f"mutool run: {out.stderr}")
    return [json.loads(line) for line in out.stdout.splitlines() if line.startswith("{")]


def near(a, b):
    return a is not None and len(a) == len(b) and all(abs(x - y) < 1e-3 for x, y in zip(a, b))


def labels(c):
    return [w.get("label") for w in c.request("ui.inspect")["widgets"] if w.get("label")]


def centre(w):
    r = w["rect"]
    return {"x": (r[0] + r[2]) / 2, "y": (r[1] + r[3]) / 2}


def click_label(c, label, timeout=60):
    print("click", label, file=sys.stderr, flush=True)
    w = c.placed(lambda: widget(c, label), timeout)
    c.request("ui.move", centre(w))
    time.sleep(0.2)
    c.click(**centre(w))
    time.sleep(0.3)


def run(c, command):
    print("run", command, file=sys.stderr, flush=True)
    reply = c.request("ui.command", {"id": command})
    check(reply == {"ran": command}, f"{command}: {reply}")


def shot(c, folder, name):
    if folder:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(base64.b64decode(c.request("ui.screenshot")["png_base64"]))


def save(c):
    c.key("S", ["ctrl"])
    c.wait_until(lambda s: not s["documents"][0]["dirty"], timeout=60)


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_comments_")
    paper, stamp = os.path.join(root, "paper.pdf"), os.path.join(root, "stamp.pdf")
    make_paper(paper)
    make_stamp(stamp)
    script = os.path.join(root, "dialogs.jsonl")
    with open(script, "w") as f:
        f.write(json.dumps({"paths": [stamp]}) + "\n")
    os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
    proc, details, err = start(program, root, [paper])
    try:
        c = Client(details["port"], details["token"], details["pid"])
        c.wait_until(lambda s: len(s["documents"]) == 1, timeout=60)
        run(c, "view.fit_one_page")
        run(c, "comment.list")
        c.wait_until(lambda s: "No comments yet." in labels(c), timeout=30)
        shot(c, shots, "panel-empty.png")

        # A note from the "Add a comment" box, then its properties.
        box = c.placed(lambda: widget(c, "Add a comment"), timeout=30)
        c.click(**centre(box))
        type_into(c, "Add a comment", "Looks good")
        c.key("Enter")
        c.wait_until(lambda s: "Looks good" in labels(c), timeout=30)
        card = [w for w in c.request("ui.inspect")["widgets"] if (w.get("label") or "").startswith("card-")]
        check(card, "no card for the note")
        c.click(**centre(card[0]))
        # The card's click selects the comment for the page view too: one selection.
        first = {"index": 1, "page": 1}
        c.wait_until(lambda s: s["active"]["selected_comment"] == first, timeout=15)
        # A click on an empty spot of the page clears it; the "comment" option selects it again.
        x0, y0, x1 = page_on_screen(c)
        c.click(x=x0 + (x1 - x0) * 0.2, y=y0 + (x1 - x0) * 0.6)
        c.wait_until(lambda s: s["active"]["selected_comment"] is None, timeout=15)
        check(c.request("ui.set", {"key": "comment", "value": "1:1"}) == {"set": "comment", "value": "1:1"},
              "the comment option was refused")
        c.wait_until(lambda s: s["active"]["selected_comment"] == first, timeout=15)
        # Read mode's right panel shows the same panel with the card selected.
        c.request("ui.set", {"key": "mode", "value": "read"})
        c.wait_until(lambda s: "Looks good" in labels(c) and widget(c, "More") is not None, timeout=15)
        shot(c, shots, "read-mode-panel.png")
        c.request("ui.set", {"key": "mode", "value": "all"})
        c.wait_until(lambda s: widget(c, "Add a comment") is not None, timeout=15)
        click_label(c, "More")
        click_label(c, "Properties\u2026")
        c.wait_until(lambda s: s["dialog"] == "CommentProps", timeout=15)
        # The colour swatch opens the shared picker; a swatch of it picks Blue.
        c.wait_until(lambda s: widget(c, "comment-colour") is not None, timeout=10)
        c.click(**centre(widget(c, "comment-colour")))
        time.sleep(0.5)
        click_label(c, "Blue")
        time.sleep(0.3)
        shot(c, shots, "properties.png")
        click_label(c, "Locked")
        click_label(c, "OK")
        c.wait_until(lambda s: s["dialog"] is None and s["documents"][0]["dirty"], timeout=30)
        save(c)
        notes = [a for a in annots(root, paper) if a["subtype"] == "Text"]
        # A note is printed, NoZoom and NoRotate (28); Locked adds 128.
        check(len(notes) == 1 and notes[0]["f"] == 28 + 128, f"the note is not locked: {notes}")
        check(notes[0]["c"] and near(notes[0]["c"], [0, 0.47, 0.84]), f"the colour is not Blue: {notes}")
        # One undo step takes back both the colour and the lock.
        c.key("Z", ["ctrl"])
        c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=30)
        save(c)
        notes = [a for a in annots(root, paper) if a["subtype"] == "Text"]
        check(len(notes) == 1 and notes[0]["f"] == 28 and near(notes[0]["c"], [1, 0.82, 0]),
              f"one undo did not take back both changes: {notes}")

        # The link tool: a drag, the address, OK.
        run(c, "edit.link")
        x0, y0, x1 = page_on_screen(c, lambda s: s["quick_tool"] == "link")
        s = (x1 - x0) / 612

        def at(px, py):
            return [x0 + px * s, y0 + (792 - py) * s]

        c.drag(at(300, 500), at(420, 460))
        c.wait_until(lambda s: s["dialog"] == "LinkProps", timeout=15)
        try:
            c.wait_until(lambda s: "Create Link" in labels(c), timeout=30)
        except Failure:
            raise Failure(f"not the Create Link dialog: {labels(c)}") from None
        # The dialog is placed in the frame after its first: the field is clicked where it stands.
        address = c.placed(lambda: widget(c, "https://example.com"), timeout=30)
        c.click(**centre(address))
        c.wait_until(lambda s: (widget(c, "https://example.com") or {}).get("focused"), timeout=30)
        c.key("A", ["ctrl"])
        type_into(c, "https://example.com", "https://example.org/e2e")
        shot(c, shots, "link-dialog.png")
        click_label(c, "OK")
        c.wait_until(lambda s: s["dialog"] is None and s["documents"][0]["dirty"], timeout=30)
        save(c)
        links = [a for a in annots(root, paper) if a["subtype"] == "Link"]
        check([a["uri"] for a in links] == ["https://example.org/e2e"], f"saved links: {links}")

        run(c, "edit.links_from_urls")
        c.wait_until(lambda s: s["notice"] == "Created 2 links", timeout=30)
        run(c, "edit.remove_links")
        c.wait_until(lambda s: s["notice"] == "Removed 3 links", timeout=30)

        # A custom stamp from a one-page PDF.
        # The palette's 22 stamps and its Custom section stand in a tall window.
        reply = c.request("ui.resize", {"width": 1440, "height": 1500})
        c.wait_until(lambda s: s["window"]["height"] >= 1400, timeout=15)
        run(c, "comment.stamp")
        click_label(c, "Create custom stamp\u2026", timeout=30)
        c.wait_until(lambda s: s["dialog"] == "CreateStamp", timeout=30)
        shot(c, shots, "stamp-dialog.png")
        click_label(c, "OK")
        c.wait_until(lambda s: s["quick_tool"] == "custom-stamp-0", timeout=15)
        shot(c, shots, "stamp-palette.png")
        x0, y0, x1 = page_on_screen(c)  # the taller window placed the page anew
        s = (x1 - x0) / 612
        place = {"x": at(150, 300)[0], "y": at(150, 300)[1]}
        c.request("ui.move", place)
        c.drawn()
        c.click(**place)
        c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=30)
        save(c)
        stamps = [a for a in annots(root, paper) if a["subtype"] == "Stamp"]
        check(len(stamps) == 1 and stamps[0]["picture"], f"no picture stamp: {stamps}")
        ppm = os.path.join(root, "page")
        subprocess.run(["pdftoppm", "-r", "72", "-singlefile", paper, ppm], check=True)
        data = open(ppm + ".ppm", "rb").read()
        magic, width, height, depth, pixels = data.split(maxsplit=4)
        check(magic == b"P6" and depth == b"255", "not a PPM of bytes")
        # The middle of the stamp's rectangle, in pixels from the top at 72 dpi.
        x_lo, y_lo, x_hi, y_hi = (float(v) for v in stamps[0]["rect"].strip("[]").split())
        check(abs((x_lo + x_hi) / 2 - 150) < 3 and abs((y_lo + y_hi) / 2 - 300) < 3, f"placed elsewhere: {stamps}")
        px, py = int((x_lo + x_hi) / 2), int(792 - (y_lo + y_hi) / 2)
        at_px = (py * int(width) + px) * 3
        red = tuple(pixels[at_px:at_px + 3])
        check(red[0] > 200 and red[1] < 80 and red[2] < 80, f"the stamp's page is not drawn there: {red}")
        shot(c, shots, "stamp-placed.png")
        quit_cleanly(c, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
        print(open(err).read()[-2000:], file=sys.stderr)
        shutil.rmtree(root, ignore_errors=True)
    print("comments: passed")


if __name__ == "__main__":
    run_checks(main)
