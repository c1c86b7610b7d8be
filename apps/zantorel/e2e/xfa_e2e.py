#!/usr/bin/python3
"""End-to-end check of a dynamic XFA form in a real window under a private Xvfb.

    xfa_e2e.py PROGRAM [SCREENSHOT_DIR]

A dynamic form (a template with a text field Name, a date field Due, a picture and an
image field, its data in a UTF-16LE datasets packet with a byte order mark) is opened: the
notice says "Dynamic XFA form laid out from its template: 1 page, 3 fields." (ui.inspect).
Name is clicked, shows the data's Ann, and Zoe is typed; Ctrl+S saves it. qpdf --check
passes; the datasets packet (qpdf --filtered-stream-data) is still UTF-16LE with its mark,
passes xmllint --noout, holds Zoe (xmllint --xpath) and differs from the packet of the
file only in the value; so after a second fill and save, which writes the packet into
the same object (qpdf --show-object). The date field Due shows the
data's 2026-03-04 as 03/04/2026, and 12/25/2026 typed into it goes into the data as
2026-12-25. The logo, a PNG with transparency in the template, is saved as one RGB picture
with a soft mask (pdfimages). A click on the image field Photo takes a PNG from the
scripted file dialog into its data node (xmllint: its content type and Base64 text). The
form data is exported through the scripted file dialog as XDP (xmllint reads it; its
datasets are the packet's text) and as XML (Name holds Zed), and an XML data file with Kim
and 2027-01-02 is imported: saved, the packet passes xmllint and holds Kim, its bytes
outside the data element are kept, Name holds Kim and Due 01/02/2027. Opened again, the
form is not laid out again: the notice reads the stored summary and the document is not
changed.
"""
import base64
import json
import os
import struct
import subprocess
import sys
import time
import zlib

from control_e2e import Client, check, quit_cleanly, run_checks, scratch_folder, start, write_pdf
from dialogs_e2e import active_document, save_in_place
from edits_e2e import run



def png(width, height, rows):
    """A PNG of 8-bit RGBA rows (lists of (r, g, b, a))."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


# A 4 x 2 logo, half of it transparent: the converted page draws it with a soft mask.
LOGO = png(4, 2, [[(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 128), (0, 0, 0, 0)]] * 2)
TEMPLATE = ('<template xmlns="http://www.xfa.org/schema/xfa-template/3.3/">'
            '<subform name="form1" layout="tb"><pageSet><pageArea name="P">'
            '<contentArea x="0.5in" y="0.5in" w="7.5in" h="10in"/><medium stock="letter"/></pageArea></pageSet>'
            '<field name="Name" w="3in" h="0.3in"><ui><textEdit/></ui><font typeface="Helvetica" size="12pt"/></field>'
            '<field name="Due" w="3in" h="0.3in"><ui><dateTimeEdit/><picture>date{MM/DD/YYYY}</picture></ui>'
            '<font typeface="Helvetica" size="12pt"/></field>'
            '<draw name="Logo" w="1in" h="0.5in"><value><image contentType="image/png">'
            + base64.b64encode(LOGO).decode() + '</image></value></draw>'
            '<field name="Photo" w="1in" h="1in"><ui><imageEdit/></ui></field>'
            '</subform></template>')
DATASETS = ('<xfa:datasets xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/">\n'
            '  <!-- filled elsewhere -->\n  <xfa:data><form1><Name>Ann</Name><Due>2026-03-04</Due><Photo/>'
            '</form1></xfa:data>\n</xfa:datasets>')
NOTICE = "Dynamic XFA form laid out from its template: 1 page, 3 fields."
# The fields' widgets as the layout places them: from 36 pt below the top-left corner,
# 216 x 21.6 each, top to bottom.
NAME_RECT = [36, 792 - 36 - 21.6, 252, 792 - 36]
DUE_RECT = [36, 792 - 36 - 2 * 21.6, 252, 792 - 36 - 21.6]
# The image field below the half-inch logo, one inch square.
PHOTO_RECT = [36, 792 - 36 - 2 * 21.6 - 36 - 72, 108, 792 - 36 - 2 * 21.6 - 36]
PHOTO = png(3, 3, [[(200, 100, 50, 255)] * 3] * 3)


def tool(*args, data=None):
    return subprocess.run(args, capture_output=True, input=data)


def stream(data):
    return f"<< /Length {len(data)} >>\nstream\n".encode("latin-1") + data + b"\nendstream"


def dynamic_form(path, template=TEMPLATE, datasets=None):
    """A one-page placeholder document whose AcroForm holds the XFA array and no fields
    (by default this check's template and its datasets in UTF-16)."""
    if datasets is None:
        datasets = b"\xff\xfe" + DATASETS.encode("utf-16-le")
    bodies = [b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /XFA [(preamble) 7 0 R (template) 5 0 R "
              b"(datasets) 6 0 R (postamble) 8 0 R] >> >>",
              b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
              stream(b"BT /F1 12 Tf 72 720 Td (Please wait...) Tj ET"),
              stream(template.encode()),
              stream(datasets),
              stream(b'<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/">'),
              stream(b"</xdp:xdp>")]
    write_pdf(path, bodies)


def datasets_packet(path):
    """The object number and decoded bytes of the datasets packet of the saved file."""
    acroform = json.loads(tool("qpdf", "--json=2", "--json-key=acroform", "--json-key=qpdf", path).stdout)
    objects = acroform["qpdf"][1]
    root = objects["trailer"]["value"]["/Root"]
    form = objects["obj:" + root]["value"]["/AcroForm"]
    form = objects["obj:" + form]["value"] if isinstance(form, str) else form
    xfa = form["/XFA"]
    xfa = objects["obj:" + xfa]["value"] if isinstance(xfa, str) else xfa
    ref = xfa[xfa.index("u:datasets") + 1]
    number = ref.split()[0]
    data = tool("qpdf", "--show-object=" + number, "--filtered-stream-data", path).stdout
    return int(number), data


def notice_text(c):
    for w in c.request("ui.inspect", {"limit": 500})["widgets"]:
        for text in (w.get("label"), w.get("description"), w.get("value")):
            if text and "Dynamic XFA form laid out from its template" in text:
                return text
    return None


def wait_notice(c):
    end = time.monotonic() + 30
    while time.monotonic() < end:
        found = notice_text(c)
        if found:
            return found
        time.sleep(0.2)
    return None


def on_screen(c, rect):
    drawn = {d["page"]: d["rect"] for d in c.state()["active"].get("pages_on_screen", [])}
    check(1 in drawn, f"page 1 is not on screen: {drawn}")
    x0, y0, x1, y1 = drawn[1]
    cx, cy = (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2
    return [x0 + cx / 612 * (x1 - x0), y0 + (792 - cy) / 792 * (y1 - y0)]


def box_value(c, value):
    return any(w["role"] == "TextInput" and w.get("value") == value
               for w in c.request("ui.inspect", {"limit": 800})["widgets"])


def fill(c, rect, old, new):
    at = on_screen(c, rect)
    c.click(x=at[0], y=at[1])
    c.wait_until(lambda s: box_value(c, old), timeout=30)
    c.key("A", ["ctrl"])
    c.type(new)
    c.wait_until(lambda s: box_value(c, new), timeout=30)
    save_in_place(c)


def fill_name(c, old, new):
    fill(c, NAME_RECT, old, new)


def check_logo(pdf):
    """The logo drawn once, as a 4 x 2 RGB picture with a 4 x 2 soft mask."""
    listed = tool("pdfimages", "-list", pdf).stdout.decode().splitlines()[2:]
    kinds = sorted((row.split()[2], row.split()[3], row.split()[4], row.split()[5]) for row in listed)
    check(kinds == [("image", "4", "2", "rgb"), ("smask", "4", "2", "gray")], f"pdfimages -list: {listed}")


def choose_photo(c, pdf, photo):
    """The image field clicked: the scripted dialog's PNG goes into the field's data node."""
    with open(photo, "wb") as f:
        f.write(PHOTO)
    at = on_screen(c, PHOTO_RECT)
    c.click(x=at[0], y=at[1])
    c.wait_until(lambda s: active_document(s)["dirty"], timeout=60)
    save_in_place(c)
    check(tool("qpdf", "--check", pdf).returncode == 0, "qpdf --check after the picture failed")
    _, packet = datasets_packet(pdf)
    text = packet[2:].decode("utf-16-le").encode()
    check(tool("xmllint", "--noout", "-", data=text).returncode == 0, "xmllint refuses the data with the picture")
    kind = tool("xmllint", "--xpath", "string(//*[local-name()='Photo']/@*[local-name()='contentType'])", "-", data=text)
    held = tool("xmllint", "--xpath", "string(//*[local-name()='Photo'])", "-", data=text)
    check(kind.stdout.decode().strip() == "image/png", f"the picture's content type: {kind.stdout!r}")
    check(held.stdout.decode().strip() == base64.b64encode(PHOTO).decode(), f"the picture in the data: {held.stdout!r}")


def check_packet(pdf, value, original, due="2026-03-04"):
    check(tool("qpdf", "--check", pdf).returncode == 0, "qpdf --check of the saved form failed")
    number, data = datasets_packet(pdf)
    check(data.startswith(b"\xff\xfe"), f"the datasets packet lost its UTF-16LE mark: {data[:8]!r}")
    text = data[2:].decode("utf-16-le")
    check(tool("xmllint", "--noout", "-", data=text.encode()).returncode == 0, "xmllint refuses the datasets packet")
    held = tool("xmllint", "--xpath", "string(//*[local-name()='Name'])", "-", data=text.encode()).stdout.decode().rstrip("\n")
    check(held == value, f"the datasets packet holds {held!r}, not {value!r}")
    held = tool("xmllint", "--xpath", "string(//*[local-name()='Due'])", "-", data=text.encode()).stdout.decode().strip()
    check(held == due, f"the datasets packet's date is {held!r}, not {due!r}")
    check(text == original.replace(">Ann<", f">{value}<").replace(">2026-03-04<", f">{due}<"),
          f"bytes outside the values changed: {text!r}")
    return number


def data_element_outside(text):
    """The text with the content of its xfa:data element left out."""
    start = text.index("<xfa:data>") + len("<xfa:data>")
    return text[:start] + text[text.index("</xfa:data>"):]


def field_value(pdf, name):
    fields = json.loads(tool("qpdf", "--json=2", "--json-key=acroform", pdf).stdout)["acroform"]["fields"]
    value = next((f.get("value") for f in fields if f["fullname"] == name), None)
    return value[2:] if isinstance(value, str) and value.startswith("u:") else value


def exchange_data(c, pdf, xdp, xml, imported):
    """The form's data exported as XDP and as XML, then an XML data file imported."""
    run(c, "form.export_data")
    c.wait_until(lambda s: s["notice"] == "Exported to " + xdp, timeout=60)
    check(tool("xmllint", "--noout", xdp).returncode == 0, "xmllint refuses the exported XDP")
    with open(xdp, encoding="utf-8") as f:
        exported = f.read()
    _, packet = datasets_packet(pdf)
    check(packet[2:].decode("utf-16-le") in exported, f"the XDP does not hold the datasets packet: {exported!r}")
    held = tool("xmllint", "--xpath", "string(//*[local-name()='datasets']//*[local-name()='Name'])", xdp)
    check(held.stdout.decode().strip() == "Zed", f"the XDP's Name: {held.stdout!r}")
    run(c, "form.export_data")
    c.wait_until(lambda s: s["notice"] == "Exported to " + xml, timeout=60)
    held = tool("xmllint", "--xpath", "string(/form1/Name)", xml)
    check(held.returncode == 0 and held.stdout.decode().strip() == "Zed", f"the XML export's Name: {held.stdout!r}")

    with open(imported, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<form1><Name>Kim</Name><Due>2027-01-02</Due></form1>\n')
    run(c, "form.import_data")
    c.wait_until(lambda s: active_document(s)["dirty"], timeout=60)
    save_in_place(c)
    check(tool("qpdf", "--check", pdf).returncode == 0, "qpdf --check of the imported form failed")
    _, packet = datasets_packet(pdf)
    text = packet[2:].decode("utf-16-le")
    check(packet.startswith(b"\xff\xfe"), "the imported data lost its UTF-16LE mark")
    check(tool("xmllint", "--noout", "-", data=text.encode()).returncode == 0, "xmllint refuses the imported data")
    held = tool("xmllint", "--xpath", "string(//*[local-name()='Name'])", "-", data=text.encode()).stdout.decode()
    check(held.strip() == "Kim", f"the imported packet holds {held!r}")
    check(data_element_outside(text) == data_element_outside(DATASETS),
          f"the import changed bytes outside the data element: {text!r}")
    check(field_value(pdf, "Name") == "Kim", f"the Name field after the import: {field_value(pdf, 'Name')!r}")
    check(field_value(pdf, "Due") == "01/02/2027", f"the Due field after the import: {field_value(pdf, 'Due')!r}")


def frames_between(stats, start_ns, end_ns):
    with open(stats) as f:
        frames = [json.loads(line) for line in f if line.strip()]
    return [frame for frame in frames if start_ns <= frame["swap_monotonic_ns"] <= end_ns]


def after_first_frame(stats, timeout=30):
    """The moment the window's first frame has been swapped: the frames the opening is measured by start after
    it (the first state answer comes from inside that frame, so it would be counted or not by chance)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(stats) and frames_between(stats, 0, time.monotonic_ns()):
            return time.monotonic_ns()
        time.sleep(0.02)
    check(False, "the window drew no frame")
    return time.monotonic_ns()


def check_frames(stats, start_ns, what):
    drawn = frames_between(stats, start_ns, time.monotonic_ns())
    check(drawn, f"no frame was drawn while {what}")
    longest = max(frame["cpu_ns"] for frame in drawn) / 1e6
    print(f"xfa: {what}: {len(drawn)} frames, the longest {longest:.1f} ms of the interface thread")
    check(longest <= 50, f"a frame took {longest:.1f} ms of the interface thread while {what}")


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = scratch_folder("zt_xfa_")
    pdf = os.path.join(root, "Dynamic.pdf")
    dynamic_form(pdf)
    stats = os.path.join(root, "frames.jsonl")
    photo, xdp, xml, imported = (os.path.join(root, n) for n in ("photo.png", "form.xdp", "form.xml", "import.xml"))
    dialogs = os.path.join(root, "dialogs.jsonl")
    with open(dialogs, "w") as f:
        for path in (photo, xdp, xml, imported):
            f.write(json.dumps({"paths": [path]}) + "\n")
    proc, details, err = start(program, root, extra_env={"ZANTOREL_FRAME_STATS": stats,
                                                         "ZANTOREL_FILE_DIALOG": "script:" + dialogs})
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0)
        opening = after_first_frame(stats)
        check(c.request("ui.open", {"path": pdf}) is not None, "ui.open Dynamic.pdf")
        c.wait_until(lambda s: (active_document(s) or {}).get("name") == "Dynamic.pdf"
                     and s["active"] and s["active"]["pages_on_screen"], timeout=60)
        found = wait_notice(c)
        check(found == NOTICE, f"no widget shows the laid-out form's notice: {found}")
        check_frames(stats, opening, "the form was laid out at opening")
        check(active_document(c.state())["dirty"], "the laid-out form is a change to save")
        if shots:
            shot = c.request("ui.screenshot")
            with open(os.path.join(shots, "xfa-dynamic-form.png"), "wb") as f:
                f.write(base64.b64decode(shot["png_base64"]))

        filling = time.monotonic_ns()
        fill_name(c, "Ann", "Zoe")
        check_frames(stats, filling, "the form was filled and saved")
        first = check_packet(pdf, "Zoe", DATASETS)
        check_logo(pdf)
        print(f"xfa: the filled value is in datasets object {first}")
        # Filled and saved again, the data goes into the object the first fill stored.
        fill_name(c, "Zoe", "Zed")
        second = check_packet(pdf, "Zed", DATASETS)
        check(second == first, f"the second fill wrote the datasets packet into object {second}, the first into {first}")
        # The date shows in the field's pattern and goes back into the data as the data's date.
        fill(c, DUE_RECT, "03/04/2026", "12/25/2026")
        third = check_packet(pdf, "Zed", DATASETS, due="2026-12-25")
        check(third == first, f"the third fill wrote the datasets packet into object {third}, the first into {first}")
        choose_photo(c, pdf, photo)
        exchange_data(c, pdf, xdp, xml, imported)

        c.request("ui.command", {"id": "file.close"})
        c.wait_until(lambda s: not s["documents"], timeout=30)
        check(c.request("ui.open", {"path": pdf}) is not None, "ui.open Dynamic.pdf again")
        c.wait_until(lambda s: (active_document(s) or {}).get("name") == "Dynamic.pdf"
                     and s["active"] and s["active"]["pages_on_screen"], timeout=60)
        found = wait_notice(c)
        check(found is not None and NOTICE in found, f"the reopened form lost its notice: {found}")
        time.sleep(1)
        check(not active_document(c.state())["dirty"], "the reopened form was laid out again")
        quit_cleanly(c, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
    print("xfa: all checks passed")


if __name__ == "__main__":
    run_checks(main)
