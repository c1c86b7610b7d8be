#!/usr/bin/env python3
"""ztforms dump --json against qpdf --json --json-key=acroform on the same files.

The files: one form with every kind of control made by LibreOffice from a flat
document written here, texlive's l3pdffield documents, and unusual field trees
(cycles, 70 levels, widgets only the pages list, rotated widgets, mixed options)
written here and made into PDF files by qpdf. For every widget both programs see,
the names, kinds, flags, values, choices, objects and pages must agree; a few
things only our model reads are checked against what the files say.

Usage: against_qpdf.py ZTFORMS
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import check, summary  # noqa: E402
from libreoffice_form import libreoffice_form  # noqa: E402
from raw_pdf import raw_pdf  # noqa: E402

ZTFORMS = sys.argv[1]
MAX_FIELD_DEPTH = 64


# --- the files --------------------------------------------------------------

def one_page(annots, fields, others, acroform_extra=""):
    """Catalog 1, pages 2, page 3 with the annotations, then the others from 4 on."""
    return ["<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%s] %s >> >>" % (fields, acroform_extra),
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [%s] >>" % annots] + others


def cycles():
    # Fields names 4 twice; 5's kids lead back to its parent; 7's Parent chain loops.
    return one_page("6 0 R 7 0 R", "4 0 R 4 0 R",
                    ["<< /T (p) /FT /Tx /Kids [5 0 R] >>",
                     "<< /T (c) /Parent 4 0 R /Kids [4 0 R 6 0 R] >>",
                     "<< /T (d) /Parent 5 0 R /Type /Annot /Subtype /Widget /Rect [0 0 50 20] /V (x) >>",
                     "<< /Type /Annot /Subtype /Widget /FT /Tx /Parent 8 0 R /Rect [0 30 50 50] >>",
                     "<< /T (loop) /Parent 7 0 R >>"])


def deep():
    # Node k at level k with the kids node k+1 and a leaf widget at level k+1.
    levels = 70
    others, annots = [], []
    for k in range(levels):
        node, leaf = 4 + 2 * k, 5 + 2 * k
        parent = "" if k == 0 else " /Parent %d 0 R" % (node - 2)
        others.append("<< /T (n%d) /FT /Tx /Kids [%d 0 R %d 0 R]%s >>" % (k, node + 2, leaf, parent))
        others.append("<< /T (leaf) /Type /Annot /Subtype /Widget /Rect [0 %d 20 %d] /Parent %d 0 R >>"
                      % (k * 10, k * 10 + 8, node))
        annots.append("%d 0 R" % leaf)
    others.append("<< /T (end) /Type /Annot /Subtype /Widget /Rect [30 0 50 8] /Parent %d 0 R >>"
                  % (4 + 2 * (levels - 1)))
    annots.append("%d 0 R" % (4 + 2 * levels))
    return one_page(" ".join(annots), "4 0 R", others)


def unlisted():
    # Fields lists one field; a merged field and widget and a widget kid of an unlisted
    # parent are only in the page's annotations.
    return one_page("4 0 R 5 0 R 7 0 R", "4 0 R",
                    ["<< /T (listed) /FT /Tx /Type /Annot /Subtype /Widget /Rect [0 0 50 20] >>",
                     "<< /T (solo) /FT /Btn /Type /Annot /Subtype /Widget /Rect [0 30 20 50] /V /Yes "
                     "/AP << /N << /Yes 8 0 R /Off 8 0 R >> >> /AS /Yes >>",
                     "<< /T (parent) /FT /Ch /Ff 131072 /Opt [(a) (b)] /V (b) /Kids [7 0 R] >>",
                     "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [0 60 50 80] >>",
                     "<< /Length 0 >>\nstream\n\nendstream"])


def rotations():
    boxes = []
    for i, r in enumerate(["-90", "45", "450"]):
        boxes.append("<< /T (r%d) /FT /Btn /Type /Annot /Subtype /Widget /Rect [%d 0 %d 20] /MK << /R %s >> "
                     "/AP << /N << /Off 7 0 R /On 7 0 R >> >> /AS /Off >>" % (i, 30 * i, 30 * i + 20, r))
    boxes.append("<< /Length 0 >>\nstream\n\nendstream")
    return one_page("4 0 R 5 0 R 6 0 R", "4 0 R 5 0 R 6 0 R", boxes)


def mixed_options():
    return one_page("4 0 R", "4 0 R",
                    ["<< /T (choice) /FT /Ch /Type /Annot /Subtype /Widget /Rect [0 0 90 60] "
                     "/Opt [[(1) (One)] (Two) 7 /Three [(four)] [5 0 R (Five)]] /V [(1) (Two)] /Ff 2097152 >>",
                     "(5)"])


# A widget whose Parent chain loops is left out, where qpdf names it by the chain.
TREES = {"cycles": (cycles, {"left_out": ["loop"]}), "deep": (deep, {}), "unlisted": (unlisted, {"unlisted_count": 2}),
         "rotations": (rotations, {"rotations": [270, 0, 90]}),
         "mixed-options": (mixed_options, {"options": [["1", "One"], ["Two", "Two"], ["Three", "Three"],
                                                        ["5", "Five"]]})}


def qpdf_made(folder, name, bodies):
    raw = os.path.join(folder, name + "-raw.pdf")
    made = os.path.join(folder, name + ".pdf")
    with open(raw, "wb") as f:
        f.write(raw_pdf(bodies))
    result = subprocess.run(["qpdf", raw, made], capture_output=True)
    if result.returncode not in (0, 3):
        raise RuntimeError("qpdf could not make %s: %s" % (name, result.stderr.decode()))
    return made


# --- what both programs say -------------------------------------------------

def name_text(raw):
    """A name as qpdf writes it (with #xx escapes) in our text form of names."""
    data = bytearray()
    i = 0
    while i < len(raw):
        pair = raw[i + 1:i + 3]
        if raw[i] == "#" and len(pair) == 2 and all(c in "0123456789abcdefABCDEF" for c in pair):
            data.append(int(raw[i + 1:i + 3], 16))
            i += 3
        else:
            data += raw[i].encode("utf-8")
            i += 1
    try:
        return bytes(data).decode("utf-8").replace("#", "#23")
    except UnicodeDecodeError:
        return "".join(chr(b) if 0x21 <= b <= 0x7E and b != 0x23 else "#%02X" % b for b in data)


def string_text(value):
    if value.startswith("u:"):
        return value[2:]
    if value.startswith("b:"):
        data = bytes.fromhex(value[2:])
        if data.startswith(b"\xfe\xff"):
            return data[2:].decode("utf-16-be", errors="replace")
        return data.decode("latin-1")
    if value.startswith("/"):
        return name_text(value[1:])
    return None


def qpdf_values(value):
    """qpdf's value in the form of our value lists."""
    if isinstance(value, list):
        return [t for t in (string_text(v) for v in value if isinstance(v, str)) if t is not None]
    if isinstance(value, str):
        text = string_text(value)
        return [] if text in (None, "", "Off") else [text]
    return []


def qpdf_kind(entry):
    flags = entry.get("fieldflags") or 0
    kind = {"/Tx": "text", "/Sig": "signature"}.get(entry.get("fieldtype"))
    if entry.get("fieldtype") == "/Btn":
        kind = "pushbutton" if flags & 0x10000 else "radio" if flags & 0x8000 else "checkbox"
    if entry.get("fieldtype") == "/Ch":
        kind = "combo" if flags & 0x20000 else "list"
    return kind


def compare(label, path, expected=None):
    ours = json.loads(subprocess.run([ZTFORMS, "dump", path, "--json"], check=True, capture_output=True).stdout)
    theirs = json.loads(subprocess.run(["qpdf", "--json", "--json-key=acroform", path], capture_output=True).stdout)
    acroform = theirs["acroform"]
    check(ours["need_appearances"] == bool(acroform.get("needappearances")), label + ": NeedAppearances")
    widgets = {}
    for field in ours["fields"]:
        for widget in field["widgets"]:
            widgets[widget["id"]] = (field, widget)
    listed = {}
    left_out = (expected or {}).get("left_out", [])
    for entry in acroform["fields"]:
        if entry["fullname"].count(".") > MAX_FIELD_DEPTH or entry["fullname"] in left_out:
            check(entry["annotation"]["object"] not in widgets, "%s: %r is left out" % (label, entry["fullname"]))
            continue
        listed[entry["annotation"]["object"]] = entry
    check(sorted(widgets) == sorted(listed), "%s: the same widgets (ours %s, qpdf %s)"
          % (label, sorted(widgets), sorted(listed)))
    for id_, entry in listed.items():
        if id_ not in widgets:
            continue
        field, widget = widgets[id_]
        where = "%s: widget %s of %r" % (label, id_, field["name"])
        check(field["name"] == entry["fullname"], where + ": name (qpdf %r)" % entry["fullname"])
        check(field["kind"] == qpdf_kind(entry), where + ": kind (qpdf %r)" % qpdf_kind(entry))
        check(field["flags"] == (entry.get("fieldflags") or 0), where + ": flags")
        check(field["value"] == qpdf_values(entry.get("value")), where + ": value (qpdf %r)" % entry.get("value"))
        check(field["default_value"] == qpdf_values(entry.get("defaultvalue")), where + ": default value")
        if field["kind"] in ("list", "combo"):
            # qpdf lists only the options given as plain strings; ours has them all.
            labels = iter(o["label"] for o in field["options"])
            check(all(choice in labels for choice in entry["choices"]), where + ": choices (qpdf %r)" % entry["choices"])
        check((widget["page"] + 1 if widget["page"] is not None else 0) == entry["pageposfrom1"], where + ": page")
        owner = entry["object"] if widget["id"] == field["id"] else entry.get("parent")
        check(owner == field["id"], where + ": field object (qpdf %r)" % owner)
        check(widget["appearance_state"] == (name_text(entry["annotation"]["appearancestate"][1:])
                                             if entry["annotation"].get("appearancestate") else None),
              where + ": appearance state")
    for key, want in (expected or {}).items():
        if key == "left_out":
            continue
        if key == "unlisted_count":
            check(ours["unlisted_count"] == want, "%s: fields only the pages list: %d" % (label, ours["unlisted_count"]))
        elif key == "rotations":
            got = [f["widgets"][0]["rotation"] for f in ours["fields"]]
            check(got == want, "%s: rotations %r" % (label, got))
        elif key == "options":
            got = [[o["export_value"], o["label"]] for o in ours["fields"][0]["options"]]
            check(got == want, "%s: options %r" % (label, got))
    return ours


def libreoffice_expectations(ours):
    fields = {f["name"]: f for f in ours["fields"]}
    check(sorted(fields) == sorted(["Name", "Agree", "Colour", "Size", "Town", "Reset", "Born", "Qty", "When"]),
          "LibreOffice: the fields %r" % sorted(fields))
    if len(fields) != 9:
        return
    check(fields["Name"]["max_len"] == 20, "LibreOffice: Name's MaxLen")
    check(fields["Name"]["default_appearance"] == "0 0 0 rg /He 10 Tf", "LibreOffice: Name's DA")
    check(fields["Agree"]["kind"] == "checkbox" and fields["Agree"]["widgets"][0]["on_state"] == "yes",
          "LibreOffice: Agree is a check box with its on state")
    check(fields["Colour"]["flags"] == 49152 and len(fields["Colour"]["widgets"]) == 2, "LibreOffice: two radios")
    check([w["on_state"] for w in fields["Colour"]["widgets"]] == ["red", "blue"], "LibreOffice: radio states")
    check(fields["Town"]["flags"] == 393216 and fields["Town"]["kind"] == "combo", "LibreOffice: Town's flags")
    check(fields["Size"]["kind"] == "list", "LibreOffice: Size is a list")
    check(fields["Reset"]["button_action"] == {"kind": "reset_form", "fields": [], "exclude": False},
          "LibreOffice: Reset's action under AA D: %r" % fields["Reset"]["button_action"])
    check(fields["Born"]["scripts"]["format"] == {"kind": "date", "picture": "mm/dd/yy"}, "LibreOffice: Born")
    check(fields["Qty"]["scripts"]["format"] == {"kind": "number", "currency": "", "currency_prepend": False,
                                                 "decimals": 2, "separator_style": 0, "negative_style": 0},
          "LibreOffice: Qty %r" % fields["Qty"]["scripts"]["format"])
    check(fields["When"]["scripts"]["format"] == {"kind": "time", "picture": "HH:MM"}, "LibreOffice: When")
    check(all(not f["scripts"]["custom_kinds"] for f in fields.values()), "LibreOffice: no custom scripts left")
    check(ours["need_appearances"], "LibreOffice: NeedAppearances")


def without_ids(value):
    """The dump without object ids, which qpdf renumbers when it writes a file."""
    if isinstance(value, dict):
        return {k: without_ids(v) for k, v in value.items() if k != "id"}
    if isinstance(value, list):
        return [without_ids(v) for v in value]
    return value


def encrypted_copy(folder, path, ours):
    """The same form protected with a password reads the same with it, and not without it."""
    protected = os.path.join(folder, "protected.pdf")
    subprocess.run(["qpdf", "--encrypt", "user", "owner", "256", "--", path, protected], check=True)
    opened = subprocess.run([ZTFORMS, "dump", protected, "--password", "user", "--json"], capture_output=True)
    check(opened.returncode == 0 and without_ids(json.loads(opened.stdout)["fields"]) == without_ids(ours["fields"]),
          "the protected copy reads the same with its password")
    refused = subprocess.run([ZTFORMS, "dump", protected, "--json"], capture_output=True)
    check(refused.returncode == 1 and refused.stderr.startswith(b"ztforms: "), "the protected copy needs its password")


def l3pdffield_expectations(name, ours):
    fields = {f["name"]: f for f in ours["fields"]}
    if name == "l3pdffield-radiobutton.pdf":
        check(fields["A"]["flags"] & 0x2000000 != 0, name + ": RadiosInUnison")
    if name == "l3pdffield-action.pdf":
        check(fields["all"]["button_action"]["kind"] == "reset_form" and fields["all"]["button_action"]["exclude"],
              name + ": ResetForm with Flags 1")
        check(len(fields["all"]["widgets"]) == 2, name + ": widgets from an indirect Kids array")


def main():
    folder = tempfile.mkdtemp(prefix="ztforms-qpdf-")
    try:
        made = libreoffice_form(folder)
        ours = compare("LibreOffice", made)
        libreoffice_expectations(ours)
        encrypted_copy(folder, made, ours)
        for path in sorted(glob.glob("/usr/share/doc/texlive-doc/latex/pdfmanagement-testphase/l3pdffield*.pdf")):
            l3pdffield_expectations(os.path.basename(path), compare(os.path.basename(path), path))
        for name, (bodies, expected) in TREES.items():
            compare(name, qpdf_made(folder, name, bodies()), expected)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return summary("against_qpdf")


if __name__ == "__main__":
    sys.exit(main())
