#!/usr/bin/env python3
"""Inputs of bench/validate.sh.

    validate_inputs.py base OUT MIB     a document of about MIB MiB: one 1 MiB grey picture
                                        of noise a page, a text field "Name" on page 1
    validate_inputs.py dss FILE CRL OCSP  an incremental update of FILE that gives its
                                        catalog a /DSS holding the CRL and the OCSP response
"""
import os
import re
import subprocess
import sys


def base(out, mib):
    side = 1024
    bodies = [None, None]  # catalog, pages
    kids = []
    for page in range(mib):
        image = len(bodies) + 1
        bodies.append((b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                       b"/BitsPerComponent 8 /Length %d >>\nstream\n" % (side, side, side * side)) +
                      os.urandom(side * side) + b"\nendstream")
        content = b"q 612 0 0 792 0 0 cm /Im0 Do Q"
        bodies.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
        annots = b" /Annots [%d 0 R]" % (len(bodies) + 2) if page == 0 else b""
        bodies.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                      b"/Resources << /XObject << /Im0 %d 0 R >> >>%s >>" % (len(bodies), image, annots))
        kids.append(len(bodies))
        if page == 0:
            bodies.append(b"<< /FT /Tx /T (Name) /V (Ann) /Type /Annot /Subtype /Widget /Rect [40 700 240 720] "
                          b"/P %d 0 R >>" % len(bodies))
            field = len(bodies)
    bodies[0] = b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%d 0 R] >> >>" % field
    bodies[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), len(kids))
    data = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(bodies, 1):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(bodies) + 1)
    data += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(bodies) + 1, xref)
    with open(out, "wb") as f:
        f.write(data)


def add_dss(path, crl, ocsp):
    with open(path, "rb") as f:
        data = f.read()
    start = int(re.findall(rb"startxref\s+(\d+)", data)[-1])
    tail = data[start:]
    root = int(re.search(rb"/Root\s+(\d+)\s+0\s+R", tail).group(1))
    size = int(re.search(rb"/Size\s+(\d+)", tail).group(1))
    catalog = subprocess.run(["qpdf", "--show-object=%d" % root, path], capture_output=True, check=True).stdout.strip()
    catalog = catalog[:catalog.rindex(b">>")] + b" /DSS %d 0 R >>" % size
    streams = []
    for name in (crl, ocsp):
        with open(name, "rb") as f:
            streams.append(f.read())
    bodies = {root: catalog,
              size: b"<< /CRLs [%d 0 R] /OCSPs [%d 0 R] >>" % (size + 1, size + 2),
              size + 1: b"<< /Length %d >>\nstream\n" % len(streams[0]) + streams[0] + b"\nendstream",
              size + 2: b"<< /Length %d >>\nstream\n" % len(streams[1]) + streams[1] + b"\nendstream"}
    update = bytearray(b"\n")
    offsets = {}
    for number, body in bodies.items():
        offsets[number] = len(data) + len(update)
        update += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(data) + len(update)
    update += b"xref\n%d 1\n%010d 00000 n \n" % (root, offsets[root])
    update += b"%d 3\n" % size + b"".join(b"%010d 00000 n \n" % offsets[n] for n in (size, size + 1, size + 2))
    update += b"trailer\n<< /Size %d /Root %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (size + 3, root, start, xref)
    with open(path, "ab") as f:
        f.write(update)


if __name__ == "__main__":
    if sys.argv[1] == "base":
        base(sys.argv[2], int(sys.argv[3]))
    else:
        add_dss(sys.argv[2], sys.argv[3], sys.argv[4])
