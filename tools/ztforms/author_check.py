#!/usr/bin/env python3
"""ztforms add, delete, props, copy, icon and detect checked with outside programs.

Fields of the nine kinds are added to a one-page PDF that qpdf wrote and to the
LibreOffice form; every result passes qpdf --check, qpdf's view of the form shows
the numbered names, flags, options and radio kids, and mutool and pdftoppm draw
ink inside every new widget. A field is deleted, copied onto further pages and
given a PNG made with ImageMagick as its icon; a drawn paper form (an underscore
blank, a line, a square and a box, each beside its label) is detected.

Usage: author_check.py ZTFORMS
"""
import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import check, qpdf_checks, run, summary  # noqa: E402
from libreoffice_form import libreoffice_form  # noqa: E402
from raw_pdf import raw_pdf  # noqa: E402

ZTFORMS = sys.argv[1]

KINDS = [
    ("text", [], "Text1", 0),
    ("date", [], "Date1", 0),
    ("check", [], "Check Box1", 0),
    ("radio", ["--export=Yes"], "Group1", 49152),
    ("dropdown", ['--options=["one","two"]'], "Dropdown1", 131072),
    ("list", ['--options=["red","green"]'], "List Box1", 0),
    ("button", ["--caption=Go"], "Button1", 65536),
    ("image", [], "Image1", 65536),
    ("signature", [], "Signature1", 0),
]


def ztforms(*args):
    return run([ZTFORMS] + list(args))


def qpdf_acroform(path):
    """qpdf's view of the form: full name to the list of its widget entries."""
    data = json.loads(run(["qpdf", "--json", "--json-key=acroform", path]).stdout)
    out = {}
    for entry in data["acroform"]["fields"]:
        out.setdefault(entry["fullname"], []).append(entry)
    return out


def qpdf_object(path, number):
    data = json.loads(run(["qpdf", "--json", "--json-key=objects", "--json-object=%d" % number, path]).stdout)
    return next(iter(data["objects"].values()))


def ink_in(ppm, rect, page_height, scale):
    """Whether any pixel inside the rectangle (PDF points) is not white."""
    with open(ppm, "rb") as f:
        data = f.read()
    parts = data.split(b"\n", 3)
    width, height = map(int, parts[1].split())
    pixels = parts[3]
    x0, y0, x1, y1 = [v * scale for v in rect]
    top = int((page_height * scale) - y1)
    bottom = int((page_height * scale) - y0) + 1
    for y in range(max(top, 0), min(bottom, height)):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        for x in range(int(x0), min(int(x1) + 1, width)):
            if row[x * 3:x * 3 + 3] != b"\xff\xff\xff":
                return True
    return False


def drawn_by_both(path, rects, page_height, folder, what):
    mutool = os.path.join(folder, "mutool.ppm")
    run(["mutool", "draw", "-r", "72", "-o", mutool, path, "1"])
    poppler = os.path.join(folder, "poppler")
    run(["pdftoppm", "-r", "72", "-f", "1", "-l", "1", path, poppler])
    poppler += "-1.ppm"
    for name, rect in rects:
        if os.path.exists(mutool):
            check(ink_in(mutool, rect, page_height, 1), "%s: mutool draws %s" % (what, name))
        if os.path.exists(poppler):
            check(ink_in(poppler, rect, page_height, 1), "%s: pdftoppm draws %s" % (what, name))


def nine_kinds(source, folder, what, page_height):
    """Adds one field of each kind, one below the other."""
    current = source
    rects = []
    for i, (kind, extra, name, flags) in enumerate(KINDS):
        rect = [60, page_height - 80 - 40 * i, 200, page_height - 56 - 40 * i]
        out = os.path.join(folder, "%s-%d.pdf" % (what, i))
        result = ztforms("add", current, out, "1", kind, *[str(v) for v in rect], *extra)
        check(result.returncode == 0, "%s: add %s (%s)" % (what, kind, result.stderr.decode(errors="replace")))
        if result.returncode != 0:
            continue
        check(result.stdout.decode().strip() == name, "%s: %s is named %s" % (what, kind, result.stdout.decode()))
        rects.append((name, rect))
        current = out
    qpdf_checks(current, what)
    form = qpdf_acroform(current)
    for kind, extra, name, flags in KINDS:
        entries = form.get(name, [])
        check(len(entries) == 1, "%s: qpdf lists %s once" % (what, name))
        if entries:
            check(entries[0]["fieldflags"] & flags == flags, "%s: %s has flags %d" % (what, name, flags))
    if form.get("Dropdown1"):
        check(form["Dropdown1"][0]["choices"] == ["one", "two"], "%s: dropdown choices" % what)
    # A second radio button joins the group.
    joined = os.path.join(folder, "%s-radio.pdf" % what)
    result = ztforms("add", current, joined, "1", "radio", "220", "100", "236", "116", "--export=No", "--group=Group1")
    check(result.returncode == 0 and result.stdout.decode().strip() == "Group1", "%s: radio joins Group1" % what)
    kids = qpdf_acroform(joined).get("Group1", [])
    check(len(kids) == 2, "%s: the group has two kids (%d)" % (what, len(kids)))
    # An image button has no face of its own until it is given a picture.
    drawn_by_both(current, [r for r in rects if r[0] != "Image1"], page_height, folder, what)
    return current, dict(rects)


def qpdf_one_page(folder):
    bare = os.path.join(folder, "bare.pdf")
    with open(bare, "wb") as f:
        f.write(raw_pdf(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"]))
    page = os.path.join(folder, "page.pdf")
    run(["qpdf", bare, page], check=True)
    return page


def edits(path, rects, folder):
    """delete, props, copy and icon on the form made of the nine kinds."""
    deleted = os.path.join(folder, "deleted.pdf")
    check(ztforms("delete", path, deleted, "Date1").returncode == 0, "delete Date1")
    form = qpdf_acroform(deleted)
    check("Date1" not in form and "Text1" in form, "qpdf lists the rest after delete")
    qpdf_checks(deleted, "delete")

    changed = os.path.join(folder, "props.pdf")
    result = ztforms("props", deleted, changed, "Text1", '{"name": "First", "tooltip": "Given name", "max_len": 8}')
    check(result.returncode == 0 and result.stdout.decode().strip() == "First", "props renames Text1")
    form = qpdf_acroform(changed)
    check("First" in form and form["First"][0]["alternativename"] == "Given name", "qpdf sees the tooltip")
    refused = ztforms("props", changed, os.path.join(folder, "x.pdf"), "First", '{"name": "a.b"}')
    check(refused.returncode == 1, "props refuses a name with a period")

    three = os.path.join(folder, "three.pdf")
    run(["qpdf", changed, "--pages", changed, "1", changed, "1", changed, "1", "--", three], check=True)
    copied = os.path.join(folder, "copied.pdf")
    # qpdf copies the widgets with the pages; deleting its copies first gives one widget again.
    single = os.path.join(folder, "single.pdf")
    run(["qpdf", changed, "--pages", changed, "1", os.path.join(folder, "bare.pdf"), "1",
         os.path.join(folder, "bare.pdf"), "1", "--", single], check=True)
    result = ztforms("copy", single, copied, "First", "2", "3", "3")
    check(result.returncode == 0 and result.stdout.decode().strip() == "2 copies", "copy onto pages 2 and 3")
    pages = sorted(w["pageposfrom1"] for w in qpdf_acroform(copied).get("First", []))
    check(pages == [1, 2, 3], "qpdf puts First on pages 1, 2 and 3 (%s)" % pages)
    qpdf_checks(copied, "copy")

    check(shutil.which("convert") is not None, "ImageMagick's convert is installed (scripts/install-deps)")
    png = os.path.join(folder, "red.png")
    run(["convert", "-size", "8x8", "xc:#ff0000", png], check=True)
    icon = os.path.join(folder, "icon.pdf")
    result = ztforms("icon", changed, icon, "Button1", png)
    check(result.returncode == 0, "icon (%s)" % result.stderr.decode(errors="replace"))
    qpdf_checks(icon, "icon")
    rect = rects["Button1"]
    x = (rect[0] + rect[2]) / 2
    y = 792 - (rect[1] + rect[3]) / 2
    pixel = run(["pdftoppm", "-f", "1", "-l", "1", "-r", "72", "-x", str(int(x)), "-y", str(int(y)), "-W", "1", "-H", "1", icon]).stdout
    check(pixel.endswith(b"\xff\x00\x00"), "pdftoppm shows red on the button (%r)" % pixel[-3:])


def detection(folder):
    content = (b"BT /F1 12 Tf 50 700 Td (Name: ____________) Tj ET\n"
               b"BT /F1 12 Tf 50 650 Td (Date) Tj ET 90 648 m 250 648 l S\n"
               b"50 600 10 10 re S BT /F1 12 Tf 64 601 Td (I agree) Tj ET\n"
               b"BT /F1 12 Tf 50 556 Td (City) Tj ET 90 550 200 20 re S\n")
    drawn = os.path.join(folder, "drawn.pdf")
    with open(drawn, "wb") as f:
        f.write(raw_pdf(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                         "/Resources << /Font << /F1 5 0 R >> >> >>",
                         "<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content.decode()),
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]))
    ruling = json.loads(ztforms("detect", drawn, "--ruling", "1").stdout)
    check(ruling == {"boxes": [[50, 600, 60, 610], [90, 550, 290, 570]], "lines": [[90, 648, 250, 648]]},
          "ruling %s" % ruling)
    detected = os.path.join(folder, "detected.pdf")
    result = ztforms("detect", drawn, detected)
    check(result.returncode == 0, "detect (%s)" % result.stderr.decode(errors="replace"))
    names = [json.loads(line)["name"] for line in result.stdout.decode().splitlines()]
    check(names == ["Name", "Date", "I agree", "City"], "detected %s" % names)
    qpdf_checks(detected, "detect")
    form = qpdf_acroform(detected)
    check(sorted(form) == ["City", "Date", "I agree", "Name"], "qpdf lists %s" % sorted(form))
    # The drawn box becomes a text field one point inside it; the square a check box.
    if "City" in form:
        check(form["City"][0]["fieldtype"] == "/Tx", "City is a text field")
    if "I agree" in form:
        check(form["I agree"][0]["fieldtype"] == "/Btn", "I agree is a check box")


def main():
    with tempfile.TemporaryDirectory() as folder:
        made, rects = nine_kinds(qpdf_one_page(folder), folder, "qpdf page", 792)
        edits(made, rects, folder)
        office = libreoffice_form(folder)
        nine_kinds(office, folder, "LibreOffice form", 841.89)
        detection(folder)
    return summary("author_check.py")


if __name__ == "__main__":
    sys.exit(main())
