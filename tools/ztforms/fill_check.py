#!/usr/bin/env python3
"""ztforms set, reset, rebuild and scripts checked with outside programs.

The LibreOffice form and texlive's l3pdffield documents are filled in with
ztforms set; every result passes qpdf --check, and qpdf's and mutool's views of
the objects show the values, states, choices and appearance streams written.
Widgets are drawn by mutool (which draws the stored appearances) and by pdftoppm
(poppler, which redraws fields from their values while NeedAppearances is true,
so it is given files where it is false): filled widgets differ from empty ones,
and the two renderers agree on where the ink is. A form of comb, turned and
check-style widgets made here is drawn the same way, beside qpdf's own
--generate-appearances. pdfinfo -js lists the scripts ztforms scripts wrote.

Usage: fill_check.py ZTFORMS
"""
import json
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import check, qpdf_checks, run, summary  # noqa: E402
from libreoffice_form import libreoffice_form  # noqa: E402
from raw_pdf import raw_pdf  # noqa: E402

ZTFORMS = sys.argv[1]
L3PDFFIELD = "/usr/share/doc/texlive-doc/latex/pdfmanagement-testphase/l3pdffield-%s.pdf"


def ztforms(*args):
    return run([ZTFORMS] + list(args))


def fields_of(path):
    dumped = ztforms("dump", path, "--json")
    return {f["name"]: f for f in json.loads(dumped.stdout)["fields"]}


def qpdf_acroform(path):
    """qpdf's view of the form: full name to the list of its widget entries."""
    data = json.loads(run(["qpdf", "--json", "--json-key=acroform", path]).stdout)
    out = {}
    for entry in data["acroform"]["fields"]:
        out.setdefault(entry["fullname"], []).append(entry)
    return out, data["acroform"].get("needappearances", False)


def object_text(path, number):
    return run(["mutool", "show", path, str(number)]).stdout.decode("latin-1")


def normal_stream(path, widget_number):
    """The decoded normal appearance of a widget that has one stream for N."""
    widget = object_text(path, widget_number)
    found = re.search(r"/N (\d+) 0 R", widget)
    if not found:
        return ""
    return run(["qpdf", "--show-object=" + found.group(1), "--filtered-stream-data", path]).stdout.decode("latin-1")


def number(object_id):
    return int(object_id.split()[0])


# --- drawing ------------------------------------------------------------------

def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    tokens = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    width, height = int(tokens.group(1)), int(tokens.group(2))
    return width, height, data[tokens.end():]


def page_height(path):
    info = run(["pdfinfo", path]).stdout.decode()
    return float(re.search(r"Page size:\s+[\d.]+ x ([\d.]+)", info).group(1))


def drawn(path, renderer, folder, tag):
    """Page 1 in gray at 72 dpi: (width, height, pixels)."""
    out = os.path.join(folder, "%s-%s.pgm" % (tag, renderer))
    if renderer == "mutool":
        run(["mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", out, path, "1"], check=True)
    else:
        run(["pdftoppm", "-r", "72", "-gray", "-f", "1", "-l", "1", "-singlefile", path, out[:-4]], check=True)
    return read_pgm(out)


def ink(image, rect, height):
    """Dark pixels inside a widget rectangle (PDF points at 72 dpi)."""
    width, rows, pixels = image
    x0, y0, x1, y1 = (int(round(v)) for v in (rect[0], height - rect[3], rect[2], height - rect[1]))
    count = 0
    for y in range(max(y0, 0), min(y1, rows)):
        row = pixels[y * width:(y + 1) * width]
        count += sum(1 for x in range(max(x0, 0), min(x1, width)) if row[x] < 128)
    return count


def renderers_agree(a, b):
    return abs(a - b) <= max(12, 0.4 * max(a, b))


def without_need_appearances(path, folder, tag):
    """A copy with NeedAppearances false, made by qpdf --update-from-json."""
    objects = json.loads(run(["qpdf", "--json", "--json-key=qpdf", path]).stdout)["qpdf"][1]
    updates = {}
    for key, entry in objects.items():
        value = entry.get("value")
        if isinstance(value, dict) and "/NeedAppearances" in value:
            updates[key] = {"value": dict(value, **{"/NeedAppearances": False})}
        elif isinstance(value, dict) and isinstance(value.get("/AcroForm"), dict):
            updates[key] = {"value": dict(value, **{"/AcroForm": dict(value["/AcroForm"], **{"/NeedAppearances": False})})}
    update = os.path.join(folder, tag + "-update.json")
    with open(update, "w") as f:
        json.dump({"qpdf": [{"jsonversion": 2}, updates]}, f)
    out = os.path.join(folder, tag + "-settled.pdf")
    result = run(["qpdf", "--update-from-json=" + update, path, out])
    check(result.returncode in (0, 3), tag + ": qpdf --update-from-json (%s)" % result.stderr.decode()[-200:])
    return out


def compare_drawings(before, after, names, folder, tag, printed=True):
    """Filled widgets differ from empty ones, and mutool and pdftoppm agree (pdftoppm
    draws only widgets marked for printing)."""
    height = page_height(after)
    fields = fields_of(after)
    images = {(r, which): drawn(path, r, folder, "%s-%s" % (tag, which))
              for r in ("mutool", "pdftoppm") for which, path in (("before", before), ("after", after))}
    for name in names:
        rect = fields[name]["widgets"][0]["rect"]
        seen = {key: ink(image, rect, height) for key, image in images.items()}
        check(seen[("mutool", "after")] != seen[("mutool", "before")],
              "%s: %s drawn filled differs from empty (%r)" % (tag, name, seen))
        check(seen[("mutool", "after")] > 0, "%s: %s filled has ink" % (tag, name))
        if printed:
            check(renderers_agree(seen[("mutool", "after")], seen[("pdftoppm", "after")]),
                  "%s: %s mutool and pdftoppm agree (%r)" % (tag, name, seen))


# --- the checks ---------------------------------------------------------------

def libreoffice_checks(form, folder):
    steps = [("Qty", "1234.5", []), ("Born", "3/5/25", []), ("Agree", "true", ["--check"]),
             ("Colour", "blue", ["--radio"]), ("Size", '["Medium"]', ["--choice"]), ("Town", "Rome", []),
             ("Name", "Zo\u00eb \u0416", [])]
    current = form
    for i, (name, value, switches) in enumerate(steps):
        out = os.path.join(folder, "lo-%d.pdf" % i)
        result = ztforms("set", current, name, value, out, *switches)
        check(result.returncode == 0, "LibreOffice: set %s (%s)" % (name, result.stderr.decode()))
        qpdf_checks(out, "LibreOffice after " + name)
        current = out
    fields = fields_of(current)
    theirs, need_appearances = qpdf_acroform(current)
    check(theirs["Qty"][0].get("value") == "u:1234.5", "LibreOffice: Qty stores 1234.5 (%r)" % theirs["Qty"][0])
    check("(1,234.50) Tj" in normal_stream(current, number(fields["Qty"]["widgets"][0]["id"])),
          "LibreOffice: Qty draws 1,234.50")
    check("(03/05/25) Tj" in normal_stream(current, number(fields["Born"]["widgets"][0]["id"])),
          "LibreOffice: Born draws 03/05/25")
    check(theirs["Agree"][0].get("value") == "/yes" and theirs["Agree"][0]["annotation"]["appearancestate"] == "/yes",
          "LibreOffice: Agree is on (%r)" % theirs["Agree"][0])
    states = [e["annotation"].get("appearancestate") for e in theirs["Colour"]]
    check(states == ["/Off", "/blue"], "LibreOffice: Colour's widgets %r" % states)
    size = object_text(current, number(fields["Size"]["id"]))
    check("/V (Medium)" in size and "/I [ 1 ]" in size, "LibreOffice: Size's V and I (%s)" % size)
    name = object_text(current, number(fields["Name"]["widgets"][0]["id"]))
    check("/ZTUndrawn" in name and "/AP" in name, "LibreOffice: Name records its undrawn character")
    check(need_appearances, "LibreOffice: NeedAppearances stays true")

    refused = ztforms("set", current, "Qty", "abc", os.path.join(folder, "refused.pdf"))
    check(refused.returncode == 1 and refused.stderr.decode() ==
          "ztforms: The value entered does not match the format of the field [ Qty ]\n",
          "LibreOffice: abc into Qty is refused (%r)" % refused.stderr)
    check(not os.path.exists(os.path.join(folder, "refused.pdf")), "LibreOffice: a refusal writes nothing")

    reset = os.path.join(folder, "lo-reset.pdf")
    result = ztforms("reset", current, reset)
    check(result.returncode == 0 and result.stdout.startswith(b"reset "), "LibreOffice: reset (%r)" % result.stdout)
    qpdf_checks(reset, "LibreOffice after reset")
    check(fields_of(reset)["Qty"]["value"] == [], "LibreOffice: reset clears Qty")

    # Drawn with NeedAppearances false, so that poppler draws the stored streams.
    before = without_need_appearances(form, folder, "lo-before")
    after = without_need_appearances(current, folder, "lo-after")
    compare_drawings(before, after, ["Qty", "Born", "Agree", "Town"], folder, "LibreOffice")


def l3pdffield_checks(folder):
    cases = [("textfield", "name", "Zantorel", []), ("checkbox", "bear", "true", ["--check"]),
             ("radiobutton", "A", "1", ["--radio"])]
    for document, name, value, switches in cases:
        source = L3PDFFIELD % document
        if not os.path.exists(source):
            check(False, "%s is installed (scripts/install-deps)" % source)
            continue
        out = os.path.join(folder, "l3-%s.pdf" % document)
        result = ztforms("set", source, name, value, out, *switches)
        check(result.returncode == 0, "%s: set %s (%s)" % (document, name, result.stderr.decode()))
        qpdf_checks(out, document)
        theirs, _ = qpdf_acroform(out)
        if document == "textfield":
            check(theirs["name"][0].get("value") == "u:Zantorel", "textfield: V (%r)" % theirs["name"][0])
            compare_drawings(source, out, ["name"], folder, "textfield")
        elif document == "checkbox":
            check(theirs["bear"][0]["annotation"].get("appearancestate") == "/Yes", "checkbox: AS Yes")
            compare_drawings(source, out, ["bear"], folder, "checkbox", printed=False)  # its widget has F 0
        else:
            states = [e["annotation"].get("appearancestate") for e in theirs["A"]]
            check(states == ["/Off", "/1", "/Off", "/Off", "/1", "/Off"], "radiobutton: states %r" % states)


def made_form(filled):
    """A comb field, a field turned by 90 degrees, a plain text field and one check box
    of each style, none with an appearance yet; filled or empty."""
    widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R /MK << /BC [0 0 0] %s >> /Rect [%s]"
    value = (lambda text: "/V (%s)" % text) if filled else (lambda text: "")
    bodies = [None, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", None,
              "<< /FT /Tx /T (comb) /Ff 16777216 /MaxLen 6 /DA (/Helv 0 Tf 0 g) %s %s >>"
              % (value("123456"), widget % ("", "50 700 230 730")),
              "<< /FT /Tx /T (turned) /DA (/Helv 0 Tf 0 g) %s %s >>" % (value("Upwards"), widget % ("/R 90", "50 500 80 650")),
              "<< /FT /Tx /T (plain) /DA (/Helv 12 Tf 0 g) %s %s >>" % (value("Plain text"), widget % ("", "100 500 300 530"))]
    styles = "4l8unH"
    for i, ca in enumerate(styles):
        x = 50 + 60 * i
        bodies.append("<< /FT /Btn /T (box%d) %s %s >>" % (i, "/V /Yes" if filled else "",
                                                          widget % ("/CA (%s)" % ca, "%d 400 %d 440" % (x, x + 40))))
    refs = " ".join("%d 0 R" % n for n in range(4, len(bodies) + 1))
    bodies[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%s] /NeedAppearances true >> >>" % refs
    bodies[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [%s] >>" % refs
    return raw_pdf(bodies), ["comb", "turned", "plain"] + ["box%d" % i for i in range(len(styles))]


def qpdf_made(folder, name, data):
    raw = os.path.join(folder, name + "-raw.pdf")
    with open(raw, "wb") as f:
        f.write(data)
    out = os.path.join(folder, name + ".pdf")
    run(["qpdf", raw, out])
    return out


def interior(rect):
    """The rectangle without its border and padding."""
    return [rect[0] + 3, rect[1] + 3, rect[2] - 3, rect[3] - 3]


def made_form_checks(folder):
    data, names = made_form(True)
    source = qpdf_made(folder, "made", data)
    rebuilt = os.path.join(folder, "made-rebuilt.pdf")
    result = ztforms("rebuild", source, rebuilt)
    check(result.returncode == 0 and result.stdout == b"rebuilt 9 fields\n", "made: rebuild (%r)" % result.stdout)
    empty_rebuilt = os.path.join(folder, "made-empty-rebuilt.pdf")
    ztforms("rebuild", qpdf_made(folder, "made-empty", made_form(False)[0]), empty_rebuilt)
    qpdf_checks(rebuilt, "made after rebuild")
    fields = fields_of(rebuilt)
    comb = normal_stream(rebuilt, number(fields["comb"]["widgets"][0]["id"]))
    check(comb.count(" Tj\n") == 6, "made: six comb cells")
    turned = object_text(rebuilt, int(re.search(r"/N (\d+) 0 R", object_text(rebuilt, number(fields["turned"]["id"]))).group(1)))
    check("/Matrix [ 0 1 -1 0 30 0 ]" in turned, "made: the turned face's matrix (%s)" % turned[:200])
    for i in range(6):
        box = object_text(rebuilt, number(fields["box%d" % i]["id"]))
        check("/AS" not in box or "/AS /Yes" in box, "made: box%d keeps its state" % i)

    # Drawn: ours beside qpdf's own appearances, for the text fields qpdf draws upright
    # (it draws neither borders, comb cells nor turned faces).
    empty = without_need_appearances(empty_rebuilt, folder, "made-empty")
    ours = without_need_appearances(rebuilt, folder, "made-ours")
    with_states = os.path.join(folder, "made-states.pdf")
    ztforms("set", ours, "box0", "true", with_states, "--check")
    current = with_states
    for i in range(1, 6):
        step = os.path.join(folder, "made-states-%d.pdf" % i)
        ztforms("set", current, "box%d" % i, "true", step, "--check")
        current = step
    compare_drawings(empty, current, names, folder, "made")
    peer = os.path.join(folder, "made-qpdf.pdf")
    run(["qpdf", "--generate-appearances", source, peer])
    peer = without_need_appearances(peer, folder, "made-peer")
    height = page_height(current)
    for name in ("comb", "plain"):
        rect = interior(fields[name]["widgets"][0]["rect"])
        ours_ink = ink(drawn(current, "mutool", folder, "made-ours-" + name), rect, height)
        theirs_ink = ink(drawn(peer, "mutool", folder, "made-peer-" + name), rect, height)
        check(ours_ink > 0 and theirs_ink > 0 and abs(ours_ink - theirs_ink) <= max(40, 0.6 * max(ours_ink, theirs_ink)),
              "made: %s drawn like qpdf's appearance (ours %d, qpdf %d)" % (name, ours_ink, theirs_ink))


def script_checks(form, folder):
    with_document = os.path.join(folder, "js-document.pdf")
    result = ztforms("scripts", form, with_document, "--document", "init", "var started = true;")
    check(result.returncode == 0, "scripts: document script (%s)" % result.stderr.decode())
    with_field = os.path.join(folder, "js-field.pdf")
    result = ztforms("scripts", with_document, with_field, "--field", "Name", "validate", "event.rc = true;")
    check(result.returncode == 0, "scripts: field script (%s)" % result.stderr.decode())
    qpdf_checks(with_field, "scripts")
    listed = run(["pdfinfo", "-js", with_field]).stdout.decode(errors="replace")
    check("var started = true;" in listed and "event.rc = true;" in listed, "scripts: pdfinfo -js lists both (%s)" % listed)
    check(ztforms("scripts", with_field).stdout == b"init: var started = true;\n", "scripts: ztforms lists the script")


def main():
    for tool in ("qpdf", "mutool", "pdftoppm", "pdfinfo"):
        if not shutil.which(tool):
            print("FAILED: fill_check: %s missing (scripts/install-deps installs it)" % tool)
            return 1
    folder = tempfile.mkdtemp(prefix="ztforms-fill-")
    try:
        form = libreoffice_form(folder)
        libreoffice_checks(form, folder)
        script_checks(form, folder)
        l3pdffield_checks(folder)
        made_form_checks(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return summary("fill_check")


if __name__ == "__main__":
    sys.exit(main())
