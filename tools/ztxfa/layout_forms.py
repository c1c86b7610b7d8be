#!/usr/bin/python3
"""XFA forms laid out by `ztxfa layout --json`, one form per group of layout cases, each
made a PDF by xfa_fixtures (reportlab, qpdf) and compared with its golden file in
layout-goldens/ (every number at 0.01). The goldens were first checked by eye on the SVG
pages turned into PNGs by ImageMagick (--png DIR writes them again).

Row counts come from outside too: for every form with repeated rows, xmllint counts the
rows in its datasets, and the layout holds min(count, 50) of them, with the warning
naming the count when there are more than 50.

Usage: layout_forms.py ZTXFA [--update] [--png DIR]
"""
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "ztforms"))
sys.path.insert(0, HERE)
from checks import check, run, summary  # noqa: E402
import xfa_fixtures  # noqa: E402

ZTXFA = sys.argv[1]
UPDATE = "--update" in sys.argv
PNG = sys.argv[sys.argv.index("--png") + 1] if "--png" in sys.argv else None
GOLDENS = os.path.join(HERE, "layout-goldens")
CONVERT = "/usr/bin/convert"


def area(x, y, w, h):
    return '<contentArea x="%gpt" y="%gpt" w="%gpt" h="%gpt"/>' % (x, y, w, h)


def page_area(name, areas, extra="", occur="", width=612, height=792):
    return ('<pageArea name="%s">%s%s<medium short="%gpt" long="%gpt"/>%s</pageArea>'
            % (name, occur, areas, width, height, extra))


def draw(name, h, w=200, text=None, extra=""):
    return ('<draw name="%s" w="%gpt" h="%gpt">%s<value><text>%s</text></value></draw>'
            % (name, w, h, extra, text if text is not None else name))


def field(name, w=200, h=22, ui="", caption="", extra=""):
    return '<field name="%s" w="%gpt" h="%gpt">%s%s%s</field>' % (name, w, h, ui, caption, extra)


def caption(text, placement="left", reserve=60):
    return '<caption placement="%s" reserve="%gpt"><value><text>%s</text></value></caption>' % (placement, reserve, text)


BOX = '<border><edge thickness="1pt"/><fill><color value="230,230,230"/></fill></border>'


def rows(name, count, child="v"):
    return "".join("<%s><%s>%s %d</%s></%s>" % (name, child, name, i, child, name) for i in range(count))


def form(root_attributes, page_set, body, data=""):
    template = ('<template xmlns="%s"><subform name="form1" %s><pageSet>%s</pageSet>%s</subform></template>'
                % (xfa_fixtures.TEMPLATE_NS, root_attributes, page_set, body))
    datasets = ('<xfa:datasets xmlns:xfa="%s"><xfa:data><form1>%s</form1></xfa:data></xfa:datasets>'
                % (xfa_fixtures.DATA_NS, data))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<xdp:xdp xmlns:xdp="%s">%s%s</xdp:xdp>'
            % (xfa_fixtures.XDP_NS, template, datasets))


LETTER = page_area("Page", area(36, 36, 540, 720))
SMALL = page_area("Small", area(36, 36, 300, 200), width=372, height=272)
PAGE_COUNT = ('<draw name="foot" x="36pt" y="250pt" w="300pt" h="14pt"><value><exData contentType="text/html">'
              '<body xmlns="http://www.w3.org/1999/xhtml"><p>Page <span embed="#num"/> of <span embed="#count"/></p>'
              '</body></exData></value><font typeface="Arial" size="9pt"/></draw>'
              '<field name="num" id="num" presence="hidden"><event activity="ready"><script>'
              'this.rawValue = xfa.layout.page(this)</script></event></field>'
              '<field name="count" id="count" presence="hidden"><event activity="ready"><script>'
              'this.rawValue = xfa.layout.pageCount()</script></event></field>')
REPEATED = '<subform name="row" layout="tb"><occur max="-1"/>%s</subform>' % field("v", 250, 20, caption="Row")

FORMS = {
    "two-areas": form('layout="tb"', page_area("Columns", area(36, 36, 250, 300) + area(326, 36, 250, 300)),
                      "".join(draw("block %d" % i, 120, 240, extra=BOX) for i in range(6))),
    "page-area-occur": form('layout="tb"', page_area("Cover", area(36, 36, 540, 720), occur='<occur max="1"/>') +
                            page_area("Rest", area(36, 100, 540, 600), occur='<occur max="2"/>', width=595, height=842),
                            "".join(draw("part %d" % i, 500, 300) for i in range(5))),
    "break-before": form('layout="tb"', LETTER,
                         '<subform name="first" layout="tb"><breakBefore targetType="pageArea"/>%s</subform>'
                         '<subform name="second" layout="tb"><breakBefore targetType="pageArea"/>%s</subform>'
                         % (draw("on the first page", 20), draw("on the second page", 20))),
    "split-block": form('layout="tb"', SMALL,
                        draw("head", 150) + '<subform name="box" layout="tb" w="280pt" h="204pt">%s%s</subform>'
                        % (BOX, "".join(draw("line %d" % i, 18, 260) for i in range(10)) +
                           field("inside", 260, 24, caption=caption("Name", reserve=50)))),
    "leader-rows": form('layout="tb"', SMALL,
                        '<subform name="table" layout="table" columnWidths="150pt 150pt"><overflow leader="head"/>'
                        '<subform name="head" layout="row">%s%s</subform>'
                        '<subform name="item" layout="row"><occur max="-1"/>%s%s</subform></subform>'
                        % (draw("Article", 18, extra=BOX), draw("Price", 18, extra=BOX),
                           field("name", h=18), field("price", h=18)),
                        "<table>%s</table>" % "".join("<item><name>Article %d</name><price>%d.50</price></item>" % (i, i)
                                                      for i in range(14))),
    "rl-tb": form('layout="tb"', LETTER,
                  '<subform name="mirrored" layout="rl-tb" w="540pt">%s</subform>'
                  % "".join(draw("cell %d" % i, 20, 160, extra=BOX) for i in range(5))),
    "rows-120": form('layout="tb"', LETTER, REPEATED, rows("row", 120)),
    "rows-30": form('layout="tb"', LETTER, REPEATED, rows("row", 30)),
    "hidden-root": form('layout="tb" presence="hidden"', page_area("Page", area(36, 36, 540, 720),
                                                                   extra=draw("fixed", 20)), draw("flowing", 20)),
    "page-count": form('layout="tb"', page_area("Small", area(36, 36, 300, 200), extra=PAGE_COUNT,
                                                width=372, height=272),
                       "".join(draw("part %d" % i, 180, 250) for i in range(3))),
    "captions": form('layout="tb"', LETTER, "".join(
        field("f_" + placement, 300, 40 if placement in ("top", "bottom") else 22,
              caption=caption(placement.capitalize(), placement, 14 if placement in ("top", "bottom") else 60),
              extra='<border><edge/></border>')
        for placement in ("left", "right", "top", "bottom", "inline"))),
    "widgets": form('layout="tb"', LETTER, "".join([
        field("text", caption=caption("Text")),
        field("numeric", ui="<ui><numericEdit/></ui>", caption=caption("Number")),
        field("password", ui="<ui><passwordEdit/></ui>", caption=caption("Secret")),
        field("date", ui="<ui><dateTimeEdit/><picture>date{MM/DD/YYYY}</picture></ui>", caption=caption("Date")),
        field("check", 80, ui="<ui><checkButton/></ui>", caption=caption("Agree", "right", 40),
              extra="<items><text>Yes</text><text>No</text></items>"),
        field("choice", ui='<ui><choiceList open="always"/></ui>',
              extra="<items><text>Red</text><text>Green</text></items><items save=\"1\"><text>r</text><text>g</text></items>"),
        field("notes", h=60, ui='<ui><textEdit multiLine="1"/></ui>'),
        field("sign", h=40, ui="<ui><signature/></ui>"),
        field("photo", 100, 60, ui="<ui><imageEdit/></ui>"),
        field("code", ui="<ui><barcode/></ui>", extra="<value><text>4711</text></value>"),
        field("send", 100, 24, ui="<ui><button/></ui>", caption="<caption><value><text>Print</text></value></caption>",
              extra='<event activity="click"><script>xfa.host.print();</script></event>'),
        '<exclGroup name="size" layout="tb">%s%s</exclGroup>' % (
            field("small", 100, 16, ui="<ui><checkButton/></ui>", caption=caption("Small", "right", 50)),
            field("large", 100, 16, ui="<ui><checkButton/></ui>", caption=caption("Large", "right", 50))),
    ]), "<text>Ada</text><date>2024-03-05</date><check>Yes</check><choice>g</choice><size>2</size>"),
}


def lay_out(name, xdp, folder):
    base = os.path.join(folder, "base.pdf")
    if not os.path.exists(base):
        xfa_fixtures.base_page(base)
    pdf = os.path.join(folder, name + ".pdf")
    xfa_fixtures.add_form(base, pdf, folder, [(None, xdp.encode())], False)
    svg = os.path.join(folder, name + "-svg")
    result = run([ZTXFA, "layout", pdf, "--json", "--svg", svg])
    check(result.returncode == 0, "%s: ztxfa layout ran (%s)" % (name, result.stderr.decode(errors="replace")))
    return json.loads(result.stdout) if result.returncode == 0 else {}, svg


def write_pngs(name, svg, count):
    os.makedirs(PNG, exist_ok=True)
    for i in range(1, count + 1):
        made = run([CONVERT, "-density", "96", os.path.join(svg, "page-%d.svg" % i),
                    os.path.join(PNG, "%s-%d.png" % (name, i))])
        check(made.returncode == 0, "%s: convert page %d (%s)" % (name, i, made.stderr.decode(errors="replace")[-200:]))


def check_rows(name, xdp, laid, folder):
    """Instances of a repeated subform against xmllint's count of its data rows."""
    path = os.path.join(folder, name + ".xml")
    with open(path, "w") as out:
        out.write(xdp)
    counted = run(["xmllint", "--xpath", "count(//*[local-name()='data']/form1/row)", path])
    check(counted.returncode == 0, "%s: xmllint counted" % name)
    count = int(float(counted.stdout))
    fields = [item["field"] for page in laid.get("pages", []) for item in page["items"] if "field" in item]
    rows_laid = [f for f in fields if f["som_path"].startswith("form1[0].row[")]
    check(len(rows_laid) == min(count, 50), "%s: %d rows laid out, xmllint counts %d" % (name, len(rows_laid), count))
    warning = "row: the data holds %d rows; only the first 50 are laid out (calculations see those)" % count
    check((warning in laid.get("warnings", [])) == (count > 50), "%s: the truncation warning %s" % (name, laid.get("warnings")))
    values = [f["value"] for f in rows_laid]
    check(values == ["row %d" % i for i in range(len(values))], "%s: row values in data order" % name)


def main():
    os.makedirs(GOLDENS, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        for name, xdp in FORMS.items():
            laid, svg = lay_out(name, xdp, folder)
            if PNG and laid:
                write_pngs(name, svg, len(laid.get("pages", [])))
            if name.startswith("rows-"):
                check_rows(name, xdp, laid, folder)
            golden = os.path.join(GOLDENS, name + ".json")
            if UPDATE:
                with open(golden, "w") as out:
                    json.dump(laid, out, indent=1, sort_keys=True)
                    out.write("\n")
                continue
            check(os.path.exists(golden), "%s: golden file present" % name)
            if os.path.exists(golden):
                with open(golden) as f:
                    want = json.load(f)
                check(laid == want, "%s: the layout matches its golden file (ztxfa layout %s --json)" % (name, name))
    return summary("ztxfa layout forms")


if __name__ == "__main__":
    sys.exit(main())
