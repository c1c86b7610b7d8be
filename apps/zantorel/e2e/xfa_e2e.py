#!/usr/bin/python3
"""End-to-end check of a dynamic XFA form in a real window under a private Xvfb.

    xfa_e2e.py PROGRAM [SCREENSHOT_DIR]

A dynamic form (a template with one text field Name, its data in a UTF-16LE datasets
packet with a byte order mark) is opened: the notice says "Dynamic XFA form laid out from
its template: 1 page, 1 field." (ui.inspect). Name is clicked, shows the data's Ann, and
Zoe is typed; Ctrl+S saves it. qpdf --check passes; the datasets packet (qpdf
--filtered-stream-data) is still UTF-16LE with its mark, passes xmllint --noout, holds
Zoe (xmllint --xpath) and differs from the packet of the file only in the value; so after
a second fill and save. Opened again, the form is not laid out again: the notice reads
the stored summary and the document is not changed.
"""
import base64
import json
import os
import subprocess
import sys
import tempfile
import time

from control_e2e import Client, check, run_checks, start, write_pdf
from dialogs_e2e import active_document, save_in_place

TEMPLATE = ('<template xmlns="http://www.xfa.org/schema/xfa-template/3.3/">'
            '<subform name="form1" layout="tb"><pageSet><pageArea name="P">'
            '<contentArea x="0.5in" y="0.5in" w="7.5in" h="10in"/><medium stock="letter"/></pageArea></pageSet>'
            '<field name="Name" w="3in" h="0.3in"><ui><textEdit/></ui><font typeface="Helvetica" size="12pt"/></field>'
            '</subform></template>')
DATASETS = ('<xfa:datasets xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/">\n'
            '  <!-- filled elsewhere -->\n  <xfa:data><form1><Name>Ann</Name></form1></xfa:data>\n</xfa:datasets>')
NOTICE = "Dynamic XFA form laid out from its template: 1 page, 1 field."
# The field's widget as the layout places it: 36 pt from the top-left corner, 216 x 21.6.
NAME_RECT = [36, 792 - 36 - 21.6, 252, 792 - 36]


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


def fill_name(c, old, new):
    at = on_screen(c, NAME_RECT)
    c.click(x=at[0], y=at[1])
    c.wait_until(lambda s: box_value(c, old), timeout=30)
    c.key("A", ["ctrl"])
    c.type(new)
    c.wait_until(lambda s: box_value(c, new), timeout=30)
    save_in_place(c)


def check_packet(pdf, value, original):
    check(tool("qpdf", "--check", pdf).returncode == 0, "qpdf --check of the saved form failed")
    number, data = datasets_packet(pdf)
    check(data.startswith(b"\xff\xfe"), f"the datasets packet lost its UTF-16LE mark: {data[:8]!r}")
    text = data[2:].decode("utf-16-le")
    check(tool("xmllint", "--noout", "-", data=text.encode()).returncode == 0, "xmllint refuses the datasets packet")
    held = tool("xmllint", "--xpath", "string(//*[local-name()='Name'])", "-", data=text.encode()).stdout.decode().rstrip("\n")
    check(held == value, f"the datasets packet holds {held!r}, not {value!r}")
    check(text == original.replace(">Ann<", f">{value}<"), f"bytes outside the value changed: {text!r}")
    return number


def frames_between(stats, start_ns, end_ns):
    with open(stats) as f:
        frames = [json.loads(line) for line in f if line.strip()]
    return [frame for frame in frames if start_ns <= frame["swap_monotonic_ns"] <= end_ns]


def check_frames(stats, start_ns, what):
    drawn = frames_between(stats, start_ns, time.monotonic_ns())
    check(drawn, f"no frame was drawn while {what}")
    longest = max(frame["cpu_ns"] for frame in drawn) / 1e6
    print(f"xfa: {what}: {len(drawn)} frames, the longest {longest:.1f} ms of the interface thread")
    check(longest <= 50, f"a frame took {longest:.1f} ms of the interface thread while {what}")


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_xfa_")
    pdf = os.path.join(root, "Dynamic.pdf")
    dynamic_form(pdf)
    stats = os.path.join(root, "frames.jsonl")
    proc, details, err = start(program, root, extra_env={"ZANTOREL_FRAME_STATS": stats})
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0)
        opening = time.monotonic_ns()
        check(c.request("ui.open", {"path": pdf}) is not None, "ui.open Dynamic.pdf")
        c.wait_until(lambda s: (active_document(s) or {}).get("name") == "Dynamic.pdf"
                     and s["active"] and s["active"]["pages_on_screen"], timeout=60)
        found = wait_notice(c)
        check(found is not None and NOTICE in found, f"no widget shows the laid-out form's notice: {found}")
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
        print(f"xfa: the filled value is in datasets object {first}")
        fill_name(c, "Zoe", "Zed")
        check_packet(pdf, "Zed", DATASETS)

        c.request("ui.command", {"id": "file.close"})
        c.wait_until(lambda s: not s["documents"], timeout=30)
        check(c.request("ui.open", {"path": pdf}) is not None, "ui.open Dynamic.pdf again")
        c.wait_until(lambda s: (active_document(s) or {}).get("name") == "Dynamic.pdf"
                     and s["active"] and s["active"]["pages_on_screen"], timeout=60)
        found = wait_notice(c)
        check(found is not None and NOTICE in found, f"the reopened form lost its notice: {found}")
        time.sleep(1)
        check(not active_document(c.state())["dirty"], "the reopened form was laid out again")
        c.request("ui.quit")
        proc.wait(timeout=60)
    finally:
        if proc.poll() is None:
            proc.kill()
    print("xfa: all checks passed")


if __name__ == "__main__":
    run_checks(main)
