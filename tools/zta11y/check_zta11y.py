#!/usr/bin/env python3
"""zta11y against the outside programs on the same files.

The files: a tagged and an untagged export of LibreOffice Writer (made once a run by
fixtures/export.sh into LO_FOLDER), text-only pages, unusual tag trees and fonts
written here and made into PDF files by qpdf, and texlive's documentation.
pdfinfo -struct-text is the reference for the tag list and the headings; edits are
checked with qpdf --check, qpdf --json and --show-object, pdfinfo, pdftoppm and
pdftotext; the report with xmllint; the permission rule on files mutool encrypts.

Usage: check_zta11y.py ZTA11Y LO_FOLDER
"""
import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ztforms"))
from checks import check, qpdf_checks, run, summary  # noqa: E402
from raw_pdf import raw_pdf  # noqa: E402

ZTA11Y = sys.argv[1]
LO_FOLDER = sys.argv[2]


def zta11y(*args):
    return run([ZTA11Y] + [str(a) for a in args])


def zta11y_json(*args):
    result = zta11y(*args, "--json")
    check(result.returncode == 0, "zta11y %s: %s" % (" ".join(map(str, args)), result.stderr.decode()[-300:]))
    return json.loads(result.stdout.decode()) if result.returncode == 0 else {}


def results_by_rule(path, *extra):
    return {r["rule"]: r for r in zta11y_json("check", path, *extra).get("results", [])}


def stream(content, entries=""):
    return "<< /Length %d %s >>\nstream\n%s\nendstream" % (len(content), entries, content)


def qpdf_made(folder, name, bodies):
    raw = os.path.join(folder, name + "-raw.pdf")
    made = os.path.join(folder, name + ".pdf")
    with open(raw, "wb") as f:
        f.write(raw_pdf(bodies))
    result = run(["qpdf", raw, made])
    if result.returncode not in (0, 3):
        raise RuntimeError("qpdf could not make %s: %s" % (name, result.stderr.decode()))
    return made


def qpdf_objects(path):
    """Every object of the file by "N G" as qpdf --json (version 2) shows it."""
    out = run(["qpdf", "--json", "--json-key=qpdf", path])
    document = json.loads(out.stdout.decode())
    objects = {}
    for key, value in document["qpdf"][1].items():
        if key.startswith("obj:"):
            objects[key[4:-2]] = value.get("value", value.get("stream", {}).get("dict"))
    return objects


def pixels(path):
    out = run(["pdftoppm", "-r", "50", "-gray", path])
    return hashlib.sha256(out.stdout).hexdigest()


def text_of(path):
    return run(["pdftotext", "-layout", path, "-"]).stdout.decode()


# --- pdfinfo as the reference ------------------------------------------------

ELEMENT = re.compile(r"^( *)([A-Za-z][A-Za-z0-9_:.-]*)( \((block|inline)\))?:?$")


def pdfinfo_elements(path):
    """(depth, type) of every element line of pdfinfo -struct-text, and the first text under each."""
    lines = run(["pdfinfo", "-struct-text", path]).stdout.decode(errors="replace").splitlines()
    elements = []
    for line in lines:
        m = ELEMENT.match(line)
        if m and not line.strip().startswith("Object "):
            elements.append([len(m.group(1)) // 2, m.group(2).rstrip(":"), None])
        elif line.strip().startswith('"') and elements and elements[-1][2] is None:
            elements[-1][2] = line.strip()[1:-1]
    return elements


def our_elements(path):
    """(depth, type through the role map) of our tag list, as pdfinfo names types."""
    return [[t["depth"], t["role"]] for t in zta11y_json("tags", path)]


# --- LibreOffice's tagged export ------------------------------------------

def libreoffice_tagged(folder):
    path = os.path.join(LO_FOLDER, "tagged.pdf")
    check(os.path.exists(path), "the LibreOffice export %s exists" % path)
    if not os.path.exists(path):
        return
    reference = pdfinfo_elements(path)
    ours = our_elements(path)
    check(ours == [[d, t] for d, t, _ in reference], "tags as pdfinfo -struct-text lists them: %s / %s" %
          (ours, [[d, t] for d, t, _ in reference]))

    headings = zta11y_json("headings", path)
    expected = [(int(t[1]), text) for _, t, text in reference if re.fullmatch(r"H[1-6]", t)]
    check([(h["level"], h["title"]) for h in headings] == expected,
          "headings as pdfinfo shows them: %s / %s" % (headings, expected))
    check(expected == [(1, "Annual results"), (2, "Sales by region"), (4, "Notes")], "the export's headings: %s" % expected)

    results = results_by_rule(path)
    nesting = results[31]["findings"]
    check([f["message"] for f in nesting] == ["H4 element on page 1: H4 follows an H2; headings should not skip levels"],
          "rule 31 at the H4: %s" % nesting)
    check(results[2]["status"] == "Passed" and results[26]["status"] == "Passed" and results[25]["status"] == "Passed",
          "tagged, with header cells in rows")
    # The link: tagged (a StructParent) on a page that qpdf shows without /Tabs /S.
    objects = qpdf_objects(path)
    links = [v for v in objects.values() if isinstance(v, dict) and v.get("/Subtype") == "/Link"]
    check(len(links) == 1 and "/StructParent" in links[0], "qpdf: one Link annotation with StructParent: %s" % links)
    check(results[9]["status"] == "Passed", "the tagged link passes rule 9: %s" % results[9])
    pages = [v for v in objects.values() if isinstance(v, dict) and v.get("/Type") == "/Page"]
    check(len(pages) == 1 and "/Annots" in pages[0] and pages[0].get("/Tabs") != "/S",
          "qpdf: the page has annotations and no /Tabs /S: %s" % pages)
    check([f["message"] for f in results[10]["findings"]] == ["Page 1 doesn't tab in structure order"],
          "rule 10 on the page with the link: %s" % results[10])
    # Cells per row as pdfinfo lists them (Writer fills a short row with an empty cell).
    widths = []
    for i, (depth, kind, _) in enumerate(reference):
        if kind == "TR":
            cells = 0
            for d, t, _ in reference[i + 1:]:
                if d <= depth:
                    break
                cells += d == depth + 1 and t in ("TH", "TD")
            widths.append(cells)
    check(len(widths) == 3, "pdfinfo shows three rows: %s" % widths)
    check(results[27]["status"] == ("Passed" if len(set(widths)) == 1 else "Failed"),
          "rule 27 as pdfinfo's cells per row %s: %s" % (widths, results[27]))
    check([f["message"] for f in results[28]["findings"]] == ["Table element on page 1: no summary"],
          "the table has no summary: %s" % results[28])
    figures = zta11y_json("figures", path)
    check(len(figures) == 2, "two figures: %s" % figures)
    without = [f for f in figures if f["alt"] is None]
    with_alt = [f for f in figures if f["alt"] is not None]
    check(len(without) == 1 and len(with_alt) == 1, "one figure with alternate text: %s" % figures)
    missing = results[19]["findings"]
    check(len(missing) == 1 and without and missing[0]["object"] == without[0]["id"],
          "rule 19 names the figure without alternate text: %s" % missing)
    if without and missing:
        check(missing[0]["bounds"] == without[0]["bounds"] and missing[0]["bounds"] is not None,
              "the finding has the figure's bounds: %s" % missing[0])
    report = os.path.join(folder, "report.html")
    made = zta11y("report", path, report, "--date", "2026-03-07")
    check(made.returncode == 0, "report written: %s" % made.stderr.decode())
    lint = run(["xmllint", "--html", "--noout", report])
    check(lint.returncode == 0 and not lint.stderr, "the report passes xmllint --html: %s" % lint.stderr.decode())
    if without and with_alt:
        edits_on_libreoffice(folder, path, without[0], with_alt[0])


def number_of(object_id):
    return object_id.split(" ")[0]


def edits_on_libreoffice(folder, path, plain_figure, figure_with_alt):
    before_pixels = pixels(path)
    before_types = [t for _, t, _ in pdfinfo_elements(path)]

    # The figure without alternate text becomes decoration.
    out = os.path.join(folder, "decorative.pdf")
    made = zta11y("decorative", path, number_of(plain_figure["id"]), out)
    check(made.returncode == 0, "decorative: %s" % made.stderr.decode())
    if made.returncode != 0:
        return
    qpdf_checks(out, "decorative")
    after_types = [t for _, t, _ in pdfinfo_elements(out)]
    check(after_types.count("Figure") == before_types.count("Figure") - 1, "one Figure less in pdfinfo -struct-text")
    check(pixels(out) == before_pixels, "decorative: the page draws the same pixels")
    objects = qpdf_objects(out)
    page_id = None
    page_number = plain_figure["page"]
    pages = run(["qpdf", "--show-pages", out]).stdout.decode()
    page_ids = re.findall(r"page (\d+): (\d+) (\d+) R", pages)
    for n, number, generation in page_ids:
        if int(n) == page_number:
            page_id = "%s %s" % (number, generation)
    page = objects.get(page_id, {})
    contents = page.get("/Contents", "")
    shown = run(["qpdf", "--show-object=" + contents.split(" ")[0], "--filtered-stream-data", out]).stdout.decode(errors="replace")
    check("/Artifact BMC" in shown, "qpdf --show-object shows the Artifact in the page's content")
    root = objects[objects[[k for k, v in objects.items() if isinstance(v, dict) and v.get("/Type") == "/Catalog"][0]]
                           ["/StructTreeRoot"].rsplit(" ", 1)[0]]
    tree = objects[root["/ParentTree"].rsplit(" ", 1)[0]]
    key = page["/StructParents"]
    nums = tree["/Nums"]
    slots = None
    for i in range(0, len(nums) - 1, 2):
        if nums[i] == key:
            slots = nums[i + 1] if isinstance(nums[i + 1], list) else objects[nums[i + 1].rsplit(" ", 1)[0]]
    check(slots is not None and plain_figure["id"] not in slots and None in slots,
          "the figure's parent tree slot is null: %s" % slots)

    # Alternate text, tag properties and a move, read back with qpdf --json.
    alt_out = os.path.join(folder, "alt.pdf")
    check(zta11y("alt", path, number_of(figure_with_alt["id"]), "  A red square, larger ", alt_out).returncode == 0, "alt")
    figure = qpdf_objects(alt_out)[figure_with_alt["id"].rsplit(" ", 1)[0]]
    check(figure.get("/Alt") == "u:A red square, larger", "qpdf --json shows the new Alt: %s" % figure.get("/Alt"))
    qpdf_checks(alt_out, "alt")

    tags = zta11y_json("tags", path)
    document = [t for t in tags if t["type"] == "Document"][0]
    kids = [t for t in tags if t["parent"] == document["id"]]
    h1, h2 = kids[0], kids[2]
    set_out = os.path.join(folder, "set.pdf")
    check(zta11y("set", path, number_of(h1["id"]), "title", "Opening", set_out).returncode == 0, "set title")
    set_twice = os.path.join(folder, "set-type.pdf")
    check(zta11y("set", set_out, number_of(h2["id"]), "type", "H3", set_twice).returncode == 0, "set type")
    objects = qpdf_objects(set_twice)
    check(objects[h1["id"].rsplit(" ", 1)[0]].get("/T") == "u:Opening", "qpdf --json shows /T")
    check(objects[h2["id"].rsplit(" ", 1)[0]].get("/S") == "/H3", "qpdf --json shows the new /S")
    move_out = os.path.join(folder, "move.pdf")
    check(zta11y("move", path, number_of(h2["id"]), number_of(h1["id"]), "before", move_out).returncode == 0, "move")
    moved = qpdf_objects(move_out)[document["id"].rsplit(" ", 1)[0]]["/K"]
    check(moved[0] == h2["id"] and moved[1] == h1["id"], "qpdf --json shows the new order of /K: %s" % moved)
    check([t for _, t, _ in pdfinfo_elements(move_out)][:6].index("H2") < [t for _, t, _ in pdfinfo_elements(move_out)][:6].index("H1"),
          "pdfinfo reads the H2 before the H1")

    # A refusal writes nothing.
    refused_out = os.path.join(folder, "refused.pdf")
    refused = zta11y("alt", path, number_of(h1["id"]), "x", refused_out)
    check(refused.returncode == 3 and "is not a figure" in refused.stderr.decode() and not os.path.exists(refused_out),
          "a refusal leaves no file: %s" % refused.stderr.decode())


# --- auto-tagging -------------------------------------------------------------

def text_pages(n, lines):
    """Catalog, pages, n pages of Helvetica text objects (one empty), fonts shared."""
    bodies = ["<< /Type /Catalog /Pages 2 0 R >>",
              "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % (4 + 2 * i) for i in range(n)), n),
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    for i in range(n):
        content = "q 1 0 0 1 0 0 cm BT /F1 9 Tf 72 760 Td ET\n"
        for j in range(lines):
            content += "BT /F1 12 Tf 0 0 0.4 rg 72 %d Td (Page %d, line %d of the text) Tj ET\n" % (720 - 16 * j, i + 1, j + 1)
        content += "Q\n"
        bodies.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                      "/Resources << /Font << /F1 3 0 R >> >> >>" % (5 + 2 * i))
        bodies.append(stream(content))
    return bodies


def autotagging(folder):
    path = qpdf_made(folder, "text", text_pages(3, 4))
    out = os.path.join(folder, "text-tagged.pdf")
    made = zta11y("autotag", path, out)
    check(made.returncode == 0 and made.stdout.decode().strip() == "tagged 3 pages with 12 paragraphs",
          "autotag: %s %s" % (made.stdout.decode(), made.stderr.decode()))
    if made.returncode != 0:
        return
    qpdf_checks(out, "autotag")
    info = run(["pdfinfo", out]).stdout.decode()
    check(re.search(r"^Tagged: +yes$", info, re.M) is not None, "pdfinfo says Tagged: yes")
    elements = pdfinfo_elements(out)
    check([t for _, t, _ in elements] == ["Document"] + ["P"] * 12, "a P per text object that shows text: %s" % elements)
    check(elements[1][2] == "Page 1, line 1 of the text", "the first P reads the first line: %s" % elements[1])
    check(pixels(out) == pixels(path), "autotag: the pages draw the same pixels")
    check(text_of(out) == text_of(path), "autotag: pdftotext gives the same text")
    again = zta11y("autotag", out, os.path.join(folder, "again.pdf"))
    check(again.returncode == 3 and "the document already has a structure tree; review its existing tags instead"
          in again.stderr.decode() and not os.path.exists(os.path.join(folder, "again.pdf")),
          "a second auto-tagging is refused: %s" % again.stderr.decode())
    check(results_by_rule(out)[8]["status"] == "Passed", "after auto-tagging all content is tagged")

    plain = os.path.join(LO_FOLDER, "plain.pdf")
    check(os.path.exists(plain), "the untagged LibreOffice export exists")
    refused = zta11y("autotag", plain, os.path.join(folder, "plain-tagged.pdf"))
    check(refused.returncode == 3 and "page 1: unsupported or painted operator re" in refused.stderr.decode(),
          "LibreOffice's clipping rectangle is refused: %s" % refused.stderr.decode())
    untagged = results_by_rule(plain)
    check([f["message"] for f in untagged[8]["findings"]] == ["The document isn't tagged, so none of its content is"],
          "the untagged export: rule 8's one sentence")


# --- unusual trees ------------------------------------------------------------

def tree(root_k, elements, page_content="", extra_root=""):
    """Catalog 1, pages 2, page 3 with its content 4, root 5; elements from 6 on."""
    return (["<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R /MarkInfo << /Marked true >> >>",
             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
             stream(page_content),
             "<< /Type /StructTreeRoot /K %s %s >>" % (root_k, extra_root)] + elements)


def unusual_trees(folder):
    # Cycles: 6 lists 7 and itself, 7 lists 6; each is reported once.
    cycles = qpdf_made(folder, "cycles", tree("[6 0 R]", ["<< /S /Figure /P 5 0 R /K [7 0 R 6 0 R] >>",
                                                          "<< /S /Figure /P 6 0 R /K [6 0 R] >>"]))
    check(len(zta11y_json("tags", cycles)) == 2, "a looping tree lists each element once")
    check(len(results_by_rule(cycles)[19]["findings"]) == 2, "a looping tree: two figures without alternate text")

    # A chain 300 elements deep: the walk reaches the 128th, the list every one.
    chain = ["<< /S /Figure /K [%s] >>" % ("%d 0 R" % (7 + i) if i < 299 else "") for i in range(300)]
    deep = qpdf_made(folder, "deep", tree("[6 0 R]", chain))
    check(len(zta11y_json("tags", deep)) == 300, "a 300-deep chain lists 300 tags")
    check(len(results_by_rule(deep, "--rules", "19")[19]["findings"]) == 128, "the checker walks 128 levels of it")

    # Role maps that loop, and one that maps to Figure.
    roles = qpdf_made(folder, "roles", tree("[6 0 R 7 0 R 8 0 R]", ["<< /S /A /K 0 >>", "<< /S /Picture /K 1 >>",
                                                                  "<< /S /Self >>"],
                                            extra_root="/RoleMap << /A /B /B /A /Picture /Figure /Self /Self >>"))
    role_tags = zta11y_json("tags", roles)
    check([(t["type"], t["role"]) for t in role_tags] == [("A", "A"), ("Picture", "Figure"), ("Self", "Self")],
          "types as stored and through the role map: %s" % role_tags)
    check([f["object"] for f in results_by_rule(roles)[19]["findings"]] == [role_tags[1]["id"]],
          "the mapped figure is a figure")

    # Odd spans: a huge column span, a span of 2.5 and a row span.
    spans = qpdf_made(folder, "spans", tree("[6 0 R]", [
        "<< /S /Table /A << /Summary (s) >> /K [7 0 R 8 0 R 9 0 R] >>",
        "<< /S /TR /P 6 0 R /K [10 0 R 11 0 R] >>",
        "<< /S /TR /P 6 0 R /K [12 0 R] >>",
        "<< /S /TR /P 6 0 R /K [13 0 R] >>",
        "<< /S /TH /P 7 0 R /A << /RowSpan 2 >> /K 0 >>",
        "<< /S /TD /P 7 0 R /A << /ColSpan 2.5 >> /K 1 >>",
        "<< /S /TD /P 8 0 R /K 2 >>",
        "<< /S /TD /P 9 0 R /A << /ColSpan 50000 >> /K 3 >>"]))
    regularity = results_by_rule(spans)[27]["findings"]
    check([f["message"] for f in regularity] == ["Table element: rows have between 2 and 10000 columns"],
          "odd spans: %s" % regularity)

    # 250 figures without alternate text: the first 200 and a count of the rest.
    figures = ["<< /S /Figure /P 5 0 R /Pg 3 0 R /K %d >>" % i for i in range(250)]
    many = qpdf_made(folder, "figures", tree("[%s]" % " ".join("%d 0 R" % (6 + i) for i in range(250)), figures))
    found = results_by_rule(many)[19]["findings"]
    in_order = [t["id"] for t in zta11y_json("tags", many)]
    check(len(found) == 201 and found[-1]["message"] == "\u2026 and 50 more" and
          [f["object"] for f in found[:200]] == in_order[:200], "250 figures: 200 listed in order and the rest counted")


# --- the accessibility permission -----------------------------------------------

def permission_flag(folder):
    """mutool encrypts (qpdf keeps the accessibility bit in every format it writes)."""
    plain = qpdf_made(folder, "unencrypted", ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"])
    check(results_by_rule(plain, "--rules", "0")[0]["status"] == "Passed", "an unencrypted file passes rule 0")
    for name, permissions, status in (("denied", -4 - 512, "Failed"), ("allowed", -4, "Passed")):
        path = os.path.join(folder, name + ".pdf")
        made = run(["mutool", "clean", "-E", "aes-256", "-O", "owner", "-U", "", "-P", str(permissions), plain, path])
        check(made.returncode == 0, "mutool encrypts: %s" % made.stderr.decode())
        shown = run(["qpdf", "--show-encryption", "--password=owner", path]).stdout.decode()
        check(("P = %d" % permissions) in shown, "qpdf reads P %d: %s" % (permissions, shown))
        for password in ([], ["--password", "owner"]):
            found = results_by_rule(path, "--rules", "0", *password)[0]
            check(found["status"] == status and
                  [f["message"] for f in found["findings"]] ==
                  (["The security settings don't allow screen readers to read the text"] if status == "Failed" else []),
                  "P %d opened with %s: rule 0 %s" % (permissions, password or "the user password", found))


# --- character encoding -----------------------------------------------------

def character_encoding(folder):
    # An Identity-H font without ToUnicode fails even with an Adobe ordering.
    bodies = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
              stream("BT /F1 12 Tf <0001> Tj ET"),
              "<< /Type /Font /Subtype /Type0 /BaseFont /NoMap /Encoding /Identity-H /DescendantFonts [6 0 R] >>",
              "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /NoMap /CIDSystemInfo << /Registry (Adobe) "
              "/Ordering (Japan1) /Supplement 0 >> /FontDescriptor 7 0 R >>",
              "<< /Type /FontDescriptor /FontName /NoMap /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
              "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"]
    identity = qpdf_made(folder, "identity", bodies)
    found = results_by_rule(identity)[11]["findings"]
    check([f["message"] for f in found] == ["Font NoMap on page 1 doesn't map its characters to Unicode"],
          "an Identity-H font without ToUnicode: %s" % found)

    # texlive's documents: a font we find unmapped has no ToUnicode for pdffonts either.
    judged = 0
    for path in sorted(glob.glob("/usr/share/doc/texlive-doc/latex/*/*.pdf"))[:40]:
        fonts = run(["pdffonts", path]).stdout.decode(errors="replace").splitlines()[2:]
        mapped = {}
        for line in fonts:
            parts = line.split()
            if len(parts) >= 7:
                mapped.setdefault(parts[0], parts[-3] == "yes")
        findings = results_by_rule(path, "--rules", "11").get(11, {}).get("findings", [])
        for f in findings:
            name = re.match(r"Font (.*) on page", f["message"])
            if name and name.group(1) != "(unnamed)" and not f["message"].startswith("\u2026"):
                check(mapped.get(name.group(1)) is False,
                      "%s: %s has a ToUnicode map for pdffonts" % (os.path.basename(path), name.group(1)))
        judged += 1
    check(judged > 0, "texlive documents were judged")


def main():
    folder = tempfile.mkdtemp(prefix="zta11y-")
    try:
        libreoffice_tagged(folder)
        autotagging(folder)
        unusual_trees(folder)
        permission_flag(folder)
        character_encoding(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return summary("check_zta11y")


if __name__ == "__main__":
    sys.exit(main())
