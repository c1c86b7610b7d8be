#!/usr/bin/python3
"""XFA forms made here for the checks of ztxfa and of the program.

A page drawn by reportlab; qpdf --update-from-json adds the AcroForm and the packets
(streams read from `datafile`s). The XDP texts are written by hand after the published
XFA grammar: a template with a page set, subforms, an area, fields of several widget
kinds, draws, an exclusion group, rich text and pictures made by ImageMagick in Base64,
a form packet and datasets. Variants: the whole XDP as one stream and as an array of
named packets, Flate-compressed (qpdf --compress-streams=y), and UTF-16LE and UTF-16BE
with and without a byte order mark (iconv).

    make_fixtures(folder) -> list of Fixture
"""
import base64
import json
import os
import subprocess
from dataclasses import dataclass, field

XDP_NS = "http://ns.adobe.com/xdp/"
TEMPLATE_NS = "http://www.xfa.org/schema/xfa-template/3.3/"
DATA_NS = "http://www.xfa.org/schema/xfa-data/1.0/"
FORM_NS = "http://www.xfa.org/schema/xfa-form/2.8/"


@dataclass
class Fixture:
    name: str
    pdf: str
    packets: list          # [(name or None, bytes as stored before compression)]
    text: str              # the XDP as one UTF-8 text (the packets joined)
    pictures: list = field(default_factory=list)  # picture files in template order
    layout_summary: dict = None


def run(args, **kw):
    result = subprocess.run(args, capture_output=True, **kw)
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (args[0], result.stderr.decode(errors="replace")))
    return result.stdout


def pictures(folder):
    """Two pictures made by ImageMagick: a PNG and a JPEG."""
    png = os.path.join(folder, "red.png")
    jpg = os.path.join(folder, "gradient.jpg")
    run(["convert", "-size", "12x8", "xc:red", png])
    run(["convert", "-size", "40x30", "gradient:blue-yellow", "-quality", "80", jpg])
    return [png, jpg]


def wrapped_base64(path):
    """The file in Base64, 60 characters a line, as form designers write it."""
    text = base64.b64encode(open(path, "rb").read()).decode()
    return "\n".join(text[i:i + 60] for i in range(0, len(text), 60))


def template_packet(picture_files):
    png, jpg = (wrapped_base64(p) for p in picture_files)
    return f"""<template xmlns="{TEMPLATE_NS}">
  <subform name="form1" layout="tb" locale="en_US">
    <pageSet>
      <pageArea name="Page1" id="Page1">
        <contentArea x="0.25in" y="0.25in" w="8in" h="10.5in"/>
        <medium stock="letter" short="8.5in" long="11in"/>
        <draw name="Header" x="0.25in" y="0.1in" w="4in" h="0.2in">
          <value><text>Order form &amp; receipt</text></value>
          <font typeface="Helvetica" size="9pt" weight="bold"/>
        </draw>
        <field name="PageNo" id="pageNo" x="7in" y="10.6in" w="1in" h="0.2in">
          <ui><textEdit/></ui>
          <event activity="ready" ref="$layout"><script contentType="application/x-javascript">this.rawValue = xfa.layout.page(this);</script></event>
        </field>
      </pageArea>
      <pageArea name="Landscape">
        <contentArea x="36pt" y="36pt" w="720pt" h="540pt"/>
        <medium short="612pt" long="792pt" orientation="landscape"/>
        <occur max="-1"/>
      </pageArea>
    </pageSet>
    <subform name="customer" layout="tb" w="7.5in">
      <border><edge thickness="1pt"><color value="0,0,128"/></edge><fill><color value="240,240,255"/></fill></border>
      <field name="Name" w="3in" h="0.3in">
        <ui><textEdit multiLine="0"><border><edge stroke="lowered"/></border><margin topInset="1mm"/></textEdit></ui>
        <caption reserve="1in" placement="left"><value><text>Name</text></value></caption>
        <value><text maxChars="40"></text></value>
        <assist><toolTip>Your full name</toolTip></assist>
      </field>
      <field name="Born" w="2in" h="0.3in">
        <ui><dateTimeEdit/><picture>date{{MM/DD/YYYY}}</picture></ui>
        <value><date/></value>
      </field>
      <field name="Email" w="3in" h="0.3in" access="readOnly">
        <ui><textEdit/></ui>
        <validate><script>Len($) &gt; 3</script><message><text name="scriptTest">Too short</text></message></validate>
      </field>
    </subform>
    <subform name="items" layout="table" columnWidths="3in 1in 1.5in">
      <subform name="row" layout="row">
        <occur min="1" max="20" initial="2"/>
        <field name="Article" w="3in" h="0.3in">
          <ui><choiceList open="onEntry" textEntry="1"/></ui>
          <items><text>Chair</text><text>Table</text><text>Lamp</text></items>
          <items save="1" presence="hidden"><text>C1</text><text>T2</text><text>L3</text></items>
        </field>
        <field name="Qty" w="1in" h="0.3in">
          <ui><numericEdit/></ui>
          <value><integer>1</integer></value>
        </field>
        <field name="Price" w="1.5in" h="0.3in">
          <ui><numericEdit/></ui>
          <value><decimal>9.50</decimal></value>
          <calculate><script>Qty * 9.5</script></calculate>
        </field>
      </subform>
    </subform>
    <area name="choices" x="0" y="0">
      <exclGroup name="Payment" layout="lr-tb">
        <field name="Card" w="1in" h="0.3in">
          <ui><checkButton shape="round" size="10pt"/></ui>
          <items><integer>1</integer></items>
          <caption placement="right"><value><text>Card</text></value></caption>
        </field>
        <field name="Cash" w="1in" h="0.3in">
          <ui><checkButton shape="round" size="10pt"/></ui>
          <items><integer>2</integer></items>
          <caption placement="right"><value><text>Cash</text></value></caption>
        </field>
      </exclGroup>
      <field name="Gift" w="1in" h="0.3in">
        <ui><checkButton/></ui>
        <items><integer>1</integer><integer>0</integer></items>
      </field>
    </area>
    <subform name="notes" layout="tb">
      <breakBefore targetType="pageArea" target="Landscape"/>
      <draw name="Terms" w="7in" h="1in">
        <value><exData contentType="text/html"><body xmlns="http://www.w3.org/1999/xhtml"><p style="text-align:center">Read <b>these</b> terms</p><p>Second<br/>line</p></body></exData></value>
      </draw>
      <draw name="Logo" w="1in" h="0.7in">
        <value><image contentType="image/png">
{png}
</image></value>
      </draw>
      <draw name="Photo" w="1in" h="0.7in">
        <value><image contentType="image/jpeg">{jpg}</image></value>
      </draw>
      <draw name="Rule" w="7in" h="0">
        <value><line slope="\\"><edge thickness="0.5pt"/></line></value>
      </draw>
      <field name="Comments" w="7in" h="1in">
        <ui><textEdit multiLine="1"/></ui>
        <font typeface="Times" size="11pt" posture="italic"/>
        <para hAlign="justify" spaceAbove="2pt"/>
      </field>
      <field name="Total" id="total" w="2in" h="0.3in">
        <ui><numericEdit/></ui>
        <event activity="layoutReady"><script>xfa.layout.pageCount()</script></event>
      </field>
    </subform>
  </subform>
</template>"""


def form_packet():
    return f"""<form xmlns="{FORM_NS}" checksum="x"><subform><subform name="customer"><field name="Email" access="open"/></subform></subform></form>"""


def datasets_packet():
    return f"""<xfa:datasets xmlns:xfa="{DATA_NS}">
  <xfa:data>
    <form1>
      <customer><Name>Ann &amp; Bo</Name><Born>2024-03-05</Born><Email>ann@example.com</Email></customer>
      <items>
        <row><Article>T2</Article><Qty>2</Qty><Price>19.00</Price></row>
        <row><Article>C1</Article><Qty>4</Qty><Price>38.00</Price></row>
        <row><Article>L3</Article><Qty>1</Qty><Price>9.50</Price></row>
      </items>
      <Payment>2</Payment>
      <notes><Comments><![CDATA[Leave it <at> the door]]></Comments><Total>66.50</Total></notes>
    </form1>
  </xfa:data>
</xfa:datasets>"""


def xdp_pieces(picture_files):
    """The packets of the form in order, each (name, text)."""
    return [("preamble", f'<?xml version="1.0" encoding="UTF-8"?>\n<xdp:xdp xmlns:xdp="{XDP_NS}" timeStamp="2024-03-05T10:00:00Z">'),
            ("template", template_packet(picture_files)),
            ("form", form_packet()),
            ("datasets", datasets_packet()),
            ("postamble", "</xdp:xdp>")]


def base_page(path):
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(path, pagesize=(612, 792))
    c.setFont("Helvetica", 14)
    c.drawString(72, 720, "Please wait... this document is an XFA form.")
    c.showPage()
    c.save()


def encode(text, encoding):
    """Packet bytes: UTF-8, or UTF-16 through iconv, with or without a byte order mark."""
    if encoding == "utf-8":
        return text.encode()
    kind, bom = encoding.split("+") if "+" in encoding else (encoding, "")
    data = run(["iconv", "-f", "UTF-8", "-t", kind.upper()], input=text.encode())
    if bom:
        data = ("\ufeff".encode("utf-16-le" if kind == "utf-16le" else "utf-16-be")) + data
    return data


def add_form(base, out, folder, packets, compress, acroform_extra=None):
    """qpdf --update-from-json: the catalog gets an AcroForm whose XFA holds the packets."""
    info = json.loads(run(["qpdf", "--json-output", base, "-"]))
    objects = info["qpdf"][1]
    root = objects["trailer"]["value"]["/Root"]
    top = info["qpdf"][0]["maxobjectid"]
    catalog = objects["obj:" + root]["value"]
    form_id = top + 1
    catalog["/AcroForm"] = "%d 0 R" % form_id
    update = {"obj:" + root: {"value": catalog}}
    streams = []
    for i, (name, data) in enumerate(packets):
        number = top + 2 + i
        path = os.path.join(folder, "%s-packet-%d" % (os.path.basename(out), i))
        with open(path, "wb") as f:
            f.write(data)
        update["obj:%d 0 R" % number] = {"stream": {"dict": {}, "datafile": path}}
        streams.append((name, "%d 0 R" % number))
    if len(streams) == 1 and streams[0][0] is None:
        xfa = streams[0][1]
    else:
        xfa = []
        for name, ref in streams:
            if name is not None:
                xfa.append("u:" + name)
            xfa.append(ref)
    acroform = {"/Fields": [], "/XFA": xfa}
    acroform.update(acroform_extra or {})
    update["obj:%d 0 R" % form_id] = {"value": acroform}
    header = dict(info["qpdf"][0])
    header["maxobjectid"] = top + 1 + len(packets)
    path = os.path.join(folder, os.path.basename(out) + ".json")
    with open(path, "w") as f:
        json.dump({"qpdf": [header, update]}, f)
    run(["qpdf", base, "--update-from-json=" + path, "--compress-streams=" + ("y" if compress else "n"), out])


def make_fixtures(folder):
    os.makedirs(folder, exist_ok=True)
    base = os.path.join(folder, "base.pdf")
    base_page(base)
    picture_files = pictures(folder)
    pieces = xdp_pieces(picture_files)
    whole = "\n".join(text for _, text in pieces)
    array_text = "".join(text + "\n" for _, text in pieces)
    fixtures = []

    def fixture(name, packets, text, compress=False, extra=None, summary=None):
        pdf = os.path.join(folder, name + ".pdf")
        add_form(base, pdf, folder, packets, compress, extra)
        fixtures.append(Fixture(name, pdf, packets, text, picture_files, summary))

    fixture("stream", [(None, whole.encode())], whole)
    fixture("array", [(n, t.encode()) for n, t in pieces], array_text)
    fixture("flate", [(n, t.encode()) for n, t in pieces], array_text, compress=True)
    for encoding in ("utf-16le", "utf-16le+bom", "utf-16be", "utf-16be+bom"):
        fixture(encoding.replace("+", "-"), [(None, encode(whole, encoding))], whole)
    fixture("mixed", [(n, encode(t, e)) for (n, t), e in
                      zip(pieces, ("utf-8", "utf-16le+bom", "utf-16be", "utf-8", "utf-16le"))], array_text, compress=True)
    # A copy the layout wrote before: two pages, five fields and two warnings.
    summary = {"/Pages": 2, "/Fields": 5,
               "/Warnings": ["u:the choice list Article has more than 1000 items; the rest are left out",
                             "u:an image is larger than 32 MB; it is left out"]}
    fixture("laid-out", [(n, t.encode()) for n, t in pieces], array_text, extra={"/ZTXfaLayout": summary},
            summary={"pages": 2, "fields": 5, "warnings": [w[2:] for w in summary["/Warnings"]]})
    return fixtures


if __name__ == "__main__":
    import sys
    for f in make_fixtures(sys.argv[1] if len(sys.argv) > 1 else "xfa-fixtures"):
        print(f.pdf)
