#!/usr/bin/python3
"""ztxfa convert and relayout against outside tools.

A form with ImageMagick pictures (an alpha PNG, a palette PNG with transparency, a GIF,
a CMYK JPEG and a logo on every one of ten pages), text, date, choice, check, radio and
button fields is converted; qpdf --check must pass, pdftk must read the fields' names,
types, flags, options and values, qpdf's JSON the radio group's kids, pdfimages one logo
object with soft masks and CMYK, pdftotext -bbox the captions where the layout put them;
laying the result out again must reuse every picture object.

Usage: convert_check.py ZTXFA
"""
import atexit
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xfa_fixtures import TEMPLATE_NS, add_form, base_page, run, wrapped_base64  # noqa: E402

failures = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        failures.append(what)


def pictures(folder):
    files = {}

    def make(name, *args, prefix=""):
        path = os.path.join(folder, name)
        run(["convert", *args, prefix + path])
        files[name] = path

    make("logo.png", "-size", "30x10", "gradient:red-blue")
    make("alpha.png", "-size", "16x16", "xc:none", "-fill", "rgba(0,128,0,0.5)", "-draw", "rectangle 2,2 13,13")
    make("palette.png", "-size", "8x8", "xc:yellow", "-fill", "red", "-draw", "point 1,1", "-transparent", "yellow",
         prefix="PNG8:")
    make("picture.gif", "-size", "12x6", "gradient:white-black")
    make("cmyk.jpg", "-size", "20x10", "gradient:cyan-magenta", "-colorspace", "CMYK")
    return files


def image_draw(name, path, content_type):
    return f"""<draw name="{name}" w="0.5in" h="0.3in"><value><image contentType="{content_type}">
{wrapped_base64(path)}
</image></value></draw>"""


def xdp(files):
    sheets = "".join(f"""
    <subform name="sheet" layout="tb" w="7in"><breakBefore targetType="pageArea" target="Page"/>
      <draw name="Title" w="4in" h="0.3in"><value><text>Sheet {i + 1}</text></value></draw>
    </subform>""" for i in range(9))
    return f"""<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/">
<template xmlns="{TEMPLATE_NS}">
  <subform name="form1" layout="tb">
    <pageSet>
      <pageArea name="Page"><contentArea x="0.5in" y="0.75in" w="7.5in" h="9.75in"/><medium stock="letter"/>
        <draw name="Logo" x="0.5in" y="0.2in" w="1in" h="0.33in"><value><image contentType="image/png">
{wrapped_base64(files["logo.png"])}
</image></value></draw>
        <occur max="-1"/>
      </pageArea>
    </pageSet>
    <subform name="main" layout="tb" w="7.5in">
      <field name="Name" w="4in" h="0.3in"><ui><textEdit/></ui>
        <caption reserve="1in"><value><text>Full name</text></value></caption>
        <value><text maxChars="40"/></value><assist><toolTip>Your name</toolTip></assist></field>
      <field name="Born" w="3in" h="0.3in"><ui><dateTimeEdit/><picture>date{{DD.MM.YYYY}}</picture></ui>
        <caption reserve="1in"><value><text>Born on</text></value></caption></field>
      <field name="Article" w="3in" h="0.3in"><ui><choiceList open="onEntry" textEntry="1"/></ui>
        <caption reserve="1in"><value><text>Article</text></value></caption>
        <items><text>Chair</text><text>Table</text></items>
        <items save="1" presence="hidden"><text>C1</text><text>T2</text></items></field>
      <field name="Gift" w="1in" h="0.3in"><ui><checkButton/></ui><items><text>yes</text><text>no</text></items></field>
      <exclGroup name="Pay" layout="lr-tb" w="4in">
        <field name="Card" w="1in" h="0.3in"><ui><checkButton shape="round"/></ui><items><text>card</text></items></field>
        <field name="Cash" w="1in" h="0.3in"><ui><checkButton shape="round"/></ui><items><text>cash</text></items></field>
      </exclGroup>
      <field name="Help" w="1.5in" h="0.3in"><ui><button/></ui><caption><value><text>Help</text></value></caption>
        <event activity="click"><script contentType="application/x-javascript">app.launchURL("https://example.com/help");</script></event></field>
      {image_draw("Alpha", files["alpha.png"], "image/png")}
      {image_draw("Palette", files["palette.png"], "image/png")}
      {image_draw("Gif", files["picture.gif"], "image/gif")}
      {image_draw("Cmyk", files["cmyk.jpg"], "image/jpeg")}
    </subform>{sheets}
  </subform>
</template>
<xfa:datasets xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/"><xfa:data>
<form1><main><Name>Ann Lee</Name><Born>2024-03-05</Born><Article>T2</Article><Gift>yes</Gift><Pay>cash</Pay></main></form1>
</xfa:data></xfa:datasets>
</xdp:xdp>"""


def pdftk_fields(pdf):
    text = run(["pdftk", pdf, "dump_data_fields_utf8"]).decode()
    fields = []
    for block in text.split("---")[1:]:
        field = {}
        for line in block.strip().splitlines():
            key, _, value = line.partition(": ")
            field.setdefault(key, []).append(value)
        fields.append(field)
    return {f["FieldName"][0]: f for f in fields if "FieldName" in f}


def image_list(pdf):
    rows = run(["pdfimages", "-list", pdf]).decode().splitlines()[2:]
    return [row.split() for row in rows]


def check_data_files(ztxfa, folder, converted, source):
    """Export as XDP and XML, import the XML back: the same data, every file well-formed."""
    xdp, xml, again, imported = (os.path.join(folder, n) for n in ("data.xdp", "data.xml", "again.xml", "imported.pdf"))
    check(subprocess.run([ztxfa, "export", converted, "--xdp", xdp]).returncode == 0, "export --xdp succeeds")
    check(subprocess.run(["xmllint", "--noout", xdp]).returncode == 0, "xmllint reads the exported XDP")
    exported = open(xdp, encoding="utf-8").read()
    start, end = source.index("<xfa:datasets"), source.index("</xfa:datasets>") + len("</xfa:datasets>")
    # Byte for byte, with the declaration of the xdp prefix it had from the enclosing element.
    datasets = source[start:end].replace("<xfa:datasets", '<xfa:datasets xmlns:xdp="http://ns.adobe.com/xdp/"', 1)
    check(datasets in exported, "the XDP holds the datasets element byte for byte")
    check(subprocess.run([ztxfa, "export", converted, xml]).returncode == 0, "export as XML succeeds")
    check(subprocess.run(["xmllint", "--noout", xml]).returncode == 0, "xmllint reads the exported XML")
    name = run(["xmllint", "--xpath", "string(//Name)", xml]).decode().strip()
    check(name == "Ann Lee", "the exported XML holds Name %r" % name)
    result = subprocess.run([ztxfa, "import", converted, xml, imported], capture_output=True, text=True)
    check(result.returncode == 0 and json.loads(result.stdout)["elements"] == 7,
          "import takes the seven data elements back: " + result.stdout + result.stderr)
    check(subprocess.run(["qpdf", "--check", imported], capture_output=True).returncode == 0, "qpdf --check after import")
    check(subprocess.run([ztxfa, "export", imported, again]).returncode == 0, "export after import succeeds")
    check(open(again, "rb").read() == open(xml, "rb").read(), "import and export round-trip the data")


def main():
    ztxfa = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="ztxfa-convert-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    files = pictures(folder)
    base = os.path.join(folder, "base.pdf")
    base_page(base)
    form = os.path.join(folder, "form.pdf")
    text = xdp(files)
    add_form(base, form, folder, [(None, text.encode())], compress=True)

    converted = os.path.join(folder, "converted.pdf")
    result = subprocess.run([ztxfa, "convert", form, converted], capture_output=True, text=True)
    check(result.returncode == 0, "convert succeeds: " + result.stderr.strip())
    if result.returncode != 0:
        return
    summary = json.loads(result.stdout)
    check(summary["pages"] == 10, "ten pages written (%d)" % summary["pages"])
    qcheck = subprocess.run(["qpdf", "--check", converted], capture_output=True, text=True)
    check(qcheck.returncode == 0 and "No syntax or stream encoding errors" in qcheck.stdout, "qpdf --check passes")
    info = run(["pdfinfo", converted]).decode()
    check(re.search(r"Pages:\s+10\b", info) is not None, "pdfinfo counts ten pages")

    fields = pdftk_fields(converted)
    name = fields.get("Name", {})
    check(name.get("FieldType") == ["Text"] and name.get("FieldValue") == ["Ann Lee"], "Name is a text field holding Ann Lee")
    check(name.get("FieldNameAlt") == ["Your name"] and name.get("FieldMaxLength") == ["40"], "Name's tool tip and max length")
    article = fields.get("Article", {})
    check(article.get("FieldType") == ["Choice"] and article.get("FieldFlags") == ["393216"], "Article is an editable combo box")
    check(article.get("FieldStateOption") == ["C1", "T2"] and article.get("FieldStateOptionDisplay") == ["Chair", "Table"],
          "Article's save and display options")
    check(article.get("FieldValue") == ["T2"], "Article holds its saved value T2")
    pay = fields.get("Pay", {})
    check(pay.get("FieldType") == ["Button"] and pay.get("FieldFlags") == ["49152"] and pay.get("FieldValue") == ["cash"],
          "Pay is a radio group set to cash: %s" % pay)
    gift = fields.get("Gift", {})
    check(gift.get("FieldType") == ["Button"] and gift.get("FieldValue") == ["yes"], "Gift is a check box set to yes")
    help_button = fields.get("Help", {})
    check(help_button.get("FieldFlags") == ["65536"], "Help is a push button")

    acroform = json.loads(run(["qpdf", "--json=2", "--json-key=acroform", converted]))["acroform"]
    radios = [f for f in acroform["fields"] if f.get("fullname") == "Pay" or f.get("parent") is not None]
    groups = {}
    for f in acroform["fields"]:
        if f.get("isradiobutton"):
            groups.setdefault(f["fullname"], []).append(f)
    check(len(groups.get("Pay", [])) == 2, "qpdf sees two radio kids under Pay (%s)" % len(groups.get("Pay", [])))
    del radios

    images = image_list(converted)
    logo_rows = [r for r in images if r[2] == "image" and r[3] == "30" and r[4] == "10"]
    check(len(logo_rows) == 10 and len({r[10] for r in logo_rows}) == 1, "the logo is one object drawn on ten pages")
    check(any(r[2] == "smask" for r in images), "transparent pictures have soft masks")
    check(sum(1 for r in images if r[2] == "smask") == 2, "the alpha and palette PNGs, no other, get soft masks")
    check(any(r[5] == "cmyk" and r[8] == "jpeg" for r in images), "the CMYK JPEG is kept as a CMYK JPEG")
    check(any(r[3] == "12" and r[4] == "6" and r[5] == "gray" for r in images), "the grey GIF becomes DeviceGray")

    layout = json.loads(run([ztxfa, "layout", form, "--json"]))
    caption = next(i for i in layout["pages"][0]["items"] if i.get("text") == "Full name")
    bbox = run(["pdftotext", "-bbox", "-f", "1", "-l", "1", converted, "-"]).decode()
    word = re.search(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">Full</word>', bbox)
    check(word is not None and abs(float(word.group(1)) - caption["at"][0]) <= 0.5 and
          float(word.group(2)) < caption["at"][1] < float(word.group(3)),
          "the caption Full starts where the layout put it (%s vs %s)" % (word and word.group(1), caption["at"][0]))

    again = os.path.join(folder, "again.pdf")
    result = subprocess.run([ztxfa, "relayout", converted, again], capture_output=True, text=True)
    check(result.returncode == 0, "relayout succeeds: " + result.stderr.strip())
    if result.returncode == 0:
        before = sorted({r[10] for r in images})
        after = sorted({r[10] for r in image_list(again)})
        check(before == after, "laying out again reuses every picture object (%s, %s)" % (before, after))
        check(subprocess.run(["qpdf", "--check", again], capture_output=True).returncode == 0, "qpdf --check passes again")
        fields_again = pdftk_fields(again)
        check(sorted(fields_again) == sorted(fields), "the fields are written once again, not twice")
    check_data_files(ztxfa, folder, converted, text)

    refused = subprocess.run([ztxfa, "convert", converted, os.path.join(folder, "twice.pdf")], capture_output=True, text=True)
    check(refused.returncode != 0 and "not an XFA form" in refused.stderr, "a converted form is not converted again")


if __name__ == "__main__":
    main()
    print("%d failed" % len(failures) if failures else "all passed")
    sys.exit(1 if failures else 0)
