#!/usr/bin/python3
"""ztxfa dump --json against qpdf and xmllint on the same forms.

The forms come from xfa_fixtures.py. qpdf names the packets and gives their bytes
(--show-object=N --filtered-stream-data); the joined text goes to xmllint --xpath, which
counts the containers of each kind, reads sample attributes and every data leaf; the
dump must agree, and the pictures it writes out must be the bytes ImageMagick made.

Usage: against_xmllint.py ZTXFA
"""
import codecs
import filecmp
import json
import os
import re
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "ztforms"))
from checks import check, run, summary  # noqa: E402
from xfa_fixtures import make_fixtures  # noqa: E402

ZTXFA = sys.argv[1]




# --- what qpdf says about the packets ---------------------------------------------------

def qpdf_packets(pdf):
    """[(name or None, number, bytes)] from the AcroForm's XFA entry."""
    objects = json.loads(run(["qpdf", "--json-output", pdf, "-"]).stdout)["qpdf"][1]
    root = objects["trailer"]["value"]["/Root"]
    acroform = objects["obj:" + root]["value"]["/AcroForm"]
    xfa = objects["obj:" + acroform]["value"]["/XFA"]
    entries = xfa if isinstance(xfa, list) else [xfa]
    packets, name = [], None
    for entry in entries:
        if entry.startswith("u:"):
            name = entry[2:]
            continue
        number = int(entry.split()[0])
        data = run(["qpdf", "--show-object=%d" % number, "--filtered-stream-data", pdf]).stdout
        packets.append((name, number, data))
        name = None
    return packets, isinstance(xfa, list)


def decoded(data):
    """The packet's text and encoding, decided the way Python's codecs see the marks."""
    if data.startswith(codecs.BOM_UTF16_BE):
        return data[2:].decode("utf-16-be"), "UTF-16BE BOM"
    if data.startswith(codecs.BOM_UTF16_LE):
        return data[2:].decode("utf-16-le"), "UTF-16LE BOM"
    if data.startswith(codecs.BOM_UTF8):
        return data[3:].decode(), "UTF-8 BOM"
    if data.startswith(b"\0<"):
        return data.decode("utf-16-be"), "UTF-16BE"
    if data.startswith(b"<\0"):
        return data.decode("utf-16-le"), "UTF-16LE"
    return data.decode(), "UTF-8"


# --- xmllint ------------------------------------------------------------------------------

class Lint:
    def __init__(self, path):
        self.path = path

    def xpath(self, expression):
        result = run(["xmllint", "--huge", "--xpath", expression, self.path])
        return result.stdout.decode().strip()

    def number(self, expression):
        return int(float(self.xpath(expression) or "0"))


def anywhere(name):
    return "//*[local-name()='%s']" % name


IN_TEMPLATE = anywhere("template")


# --- the dump ----------------------------------------------------------------------------

def walk(node, visit):
    visit(node)
    for child in node.get("children") or []:
        walk(child, visit)
    for member in node.get("fields") or [] if node.get("kind") == "exclGroup" else []:
        visit(member)
    for area in node.get("page_areas") or []:
        for n in area["nodes"]:
            walk(n, visit)


def leaves(node, path):
    """(xpath, value) of every data leaf below the data node."""
    out, seen = [], {}
    for child in node["children"]:
        k = seen.get(child["name"], 0) + 1
        seen[child["name"]] = k
        step = "%s/*[local-name()='%s'][%d]" % (path, child["name"], k)
        out += leaves(child, step) if child["children"] else [(step, child["value"])]
    return out


def measurement(text):
    m = re.fullmatch(r"\s*([-+]?[0-9.]+)\s*(in|pt|mm|cm)?\s*", text)
    factor = {"in": 72, "pt": 1, "mm": 72 / 25.4, "cm": 720 / 25.4, None: 1}[m.group(2)]
    return float(m.group(1)) * factor


def check_fixture(fixture, folder):
    name = fixture.name
    picture_dir = os.path.join(folder, name + "-pictures")
    os.makedirs(picture_dir, exist_ok=True)
    result = run([ZTXFA, "dump", fixture.pdf, "--json", "--pictures", picture_dir])
    check(result.returncode == 0, "%s: ztxfa dump (%s)" % (name, result.stderr.decode()[-300:]))
    if result.returncode != 0:
        return
    dump = json.loads(result.stdout)

    # Packets: names, decoded sizes and encodings as qpdf and Python's codecs see them.
    packets, is_array = qpdf_packets(fixture.pdf)
    check(len(packets) == len(dump["packets"]), "%s: %d packets, qpdf lists %d" % (name, len(dump["packets"]), len(packets)))
    joined = ""
    for (pname, number, data), ours in zip(packets, dump["packets"]):
        text, encoding = decoded(data)
        joined += text + ("\n" if is_array else "")
        check(ours["name"] == pname, "%s: packet name %r, qpdf %r" % (name, ours["name"], pname))
        check(ours["bytes"] == len(data), "%s: packet %s has %d bytes, qpdf %d" % (name, pname, ours["bytes"], len(data)))
        check(ours["encoding"] == encoding, "%s: packet %s read as %s, codecs %s" % (name, pname, ours["encoding"], encoding))
        check(ours["object"] == "%d 0" % number, "%s: packet %s is object %s, qpdf %d" % (name, pname, ours["object"], number))
    check(joined == fixture.text, "%s: the packets qpdf gives are not the text written" % name)
    check(dump["text_bytes"] == len(joined.encode()), "%s: joined text %d bytes, expected %d" % (
        name, dump["text_bytes"], len(joined.encode())))
    laid_out = fixture.layout_summary is not None
    check(dump["needs_conversion"] == (not laid_out), "%s: needs_conversion %s" % (name, dump["needs_conversion"]))
    if laid_out:
        check(dump["layout_summary"] == fixture.layout_summary, "%s: summary %s" % (name, dump["layout_summary"]))
    text_path = os.path.join(folder, name + ".xdp")
    with open(text_path, "w") as f:
        f.write(joined)
    lint = Lint(text_path)
    template = dump["template"]
    check("error" not in template, "%s: template %s" % (name, template.get("error")))
    if "error" in template:
        return

    # Containers of each kind, and the names of the fields.
    found = {}
    names = []
    widgets = {}
    walk(template["root"], lambda n: (found.__setitem__(n["kind"], found.get(n["kind"], 0) + 1),
                                      n["kind"] == "field" and n["name"] and names.append(n["name"]),
                                      n["kind"] == "field" and widgets.__setitem__(n["name"], n["widget"])))
    for kind in ("subform", "field", "draw", "exclGroup", "area"):
        theirs = lint.number("count(%s//*[local-name()='%s'])" % (IN_TEMPLATE, kind))
        check(found.get(kind, 0) == theirs, "%s: %d %s nodes, xmllint counts %d" % (name, found.get(kind, 0), kind, theirs))
    listed = re.findall(r'name="([^"]*)"', lint.xpath("%s//*[local-name()='field']/@name" % IN_TEMPLATE))
    check(sorted(names) == sorted(listed), "%s: field names %s, xmllint %s" % (name, sorted(names), sorted(listed)))
    for field, widget in widgets.items():
        theirs = lint.xpath("local-name(%s//*[local-name()='field'][@name='%s']/*[local-name()='ui']/"
                            "*[local-name()!='picture' and local-name()!='extras'][1])" % (IN_TEMPLATE, field)) or "textEdit"
        check(widget == theirs, "%s: field %s is %s, xmllint %s" % (name, field, widget, theirs))

    # Members of exclusion groups: fields named by their group's path, their name and
    # their place among the group's fields of that name, as xmllint counts them.
    groups = []
    walk(template["root"], lambda n: n["kind"] == "exclGroup" and groups.append(n))
    check(groups, "%s: no exclusion group in the dump" % name)
    for group in groups:
        at = "%s//*[local-name()='exclGroup'][@name='%s']" % (IN_TEMPLATE, group["name"])
        for position, member in enumerate(group["fields"], start=1):
            mine = "%s/*[local-name()='field'][%d]" % (at, position)
            theirs_name = lint.xpath("string(%s/@name)" % mine)
            index = lint.number("count(%s/preceding-sibling::*[local-name()='field'][@name='%s'])" % (mine, theirs_name))
            expected = "%s.%s[%d]" % (group["som"], theirs_name or "field", index if theirs_name else 0)
            check(member.get("kind") == "field" and member.get("som") == expected,
                  "%s: member %d of %s is %s %s, expected field %s" % (name, position, group["som"], member.get("kind"),
                                                                       member.get("som"), expected))

    # Page areas: their count, sizes and repeat limits.
    areas = template["root"]["page_areas"]
    theirs = lint.number("count(%s//*[local-name()='pageArea'])" % IN_TEMPLATE)
    check(len(areas) == theirs, "%s: %d page areas, xmllint %d" % (name, len(areas), theirs))
    for area in areas:
        at = "%s//*[local-name()='pageArea'][@name='%s']" % (IN_TEMPLATE, area["name"])
        short = measurement(lint.xpath("string(%s/*[local-name()='medium']/@short)" % at))
        long_side = measurement(lint.xpath("string(%s/*[local-name()='medium']/@long)" % at))
        if lint.xpath("string(%s/*[local-name()='medium']/@orientation)" % at) == "landscape":
            short, long_side = long_side, short
        check(abs(area["width"] - short) < 1e-6 and abs(area["height"] - long_side) < 1e-6,
              "%s: page area %s is %s x %s, xmllint %s x %s" % (name, area["name"], area["width"], area["height"],
                                                                 short, long_side))
        theirs_max = lint.xpath("string(%s/*[local-name()='occur']/@max)" % at)
        expected = None if theirs_max.startswith("-") else int(theirs_max or 1)
        check(area["occur_max"] == expected, "%s: page area %s occurs %s, xmllint %r" % (name, area["name"], area["occur_max"], theirs_max))
    row = template["root"]["children"][1]["children"][0]
    check(row["occur"] == {"min": int(lint.xpath("string(%s//*[@name='row']/*[local-name()='occur']/@min)" % IN_TEMPLATE)),
                           "max": int(lint.xpath("string(%s//*[@name='row']/*[local-name()='occur']/@max)" % IN_TEMPLATE)),
                           "initial": int(lint.xpath("string(%s//*[@name='row']/*[local-name()='occur']/@initial)" % IN_TEMPLATE))},
          "%s: the row occurs %s" % (name, row["occur"]))
    caption = lint.xpath("string(%s//*[local-name()='field'][@name='Name']/*[local-name()='caption']/@reserve)" % IN_TEMPLATE)
    customer = template["root"]["children"][0]
    check(abs(customer["children"][0]["caption"]["reserve"] - measurement(caption)) < 1e-6,
          "%s: caption reserve %s, xmllint %s" % (name, customer["children"][0]["caption"]["reserve"], caption))

    # Data leaves, each read by xmllint at the same place.
    data = dump["data"]
    check(data is not None and data["name"] == "data", "%s: data root %s" % (name, data and data["name"]))
    if data:
        base = "%s/*[local-name()='data']" % anywhere("datasets")
        pairs = leaves(data, base)
        theirs = lint.number("count(%s//*[not(*)])" % base)
        check(len(pairs) == theirs, "%s: %d data leaves, xmllint %d" % (name, len(pairs), theirs))
        for xpath, value in pairs:
            check(lint.xpath("string(%s)" % xpath) == value.strip() or lint.xpath("string(%s)" % xpath) == value,
                  "%s: data %s is %r, xmllint %r" % (name, xpath, value, lint.xpath("string(%s)" % xpath)))

    # Pictures: the bytes ImageMagick made.
    written = sorted(os.listdir(picture_dir), key=lambda p: int(p.split("-")[1]))
    check(len(written) == len(fixture.pictures), "%s: %d pictures written" % (name, len(written)))
    for ours, theirs in zip(written, fixture.pictures):
        check(filecmp.cmp(os.path.join(picture_dir, ours), theirs, shallow=False),
              "%s: picture %s differs from %s" % (name, ours, theirs))


def main():
    with tempfile.TemporaryDirectory() as folder:
        fixtures = make_fixtures(folder)
        for fixture in fixtures:
            check(run(["qpdf", "--check", fixture.pdf]).returncode == 0, "%s: qpdf --check" % fixture.name)
            check_fixture(fixture, folder)
    return summary("ztxfa against xmllint")


if __name__ == "__main__":
    sys.exit(main())
