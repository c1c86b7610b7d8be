"""Files for the signature checks of ztsign and of the window: a one-page document whose text
and comment may hold the end-of-file marker "%%EOF", and copies of a signed file whose last
signature is damaged in one way, with the report line each damage gives."""
import re

# Each damage with the one line of its report.
DAMAGE = (
    ("range-letter", "The signature has no valid byte range."),
    ("contents-letter", "The signature contents are not hexadecimal."),
    ("range-past-end", "The signature's byte range does not match the file."),
)


def one_page(path, text, comment=None):
    """A page of Helvetica showing TEXT, with a comment (a Text annotation) whose text is
    COMMENT when one is given; one revision."""
    content = b"BT /F1 18 Tf 72 700 Td (%s) Tj ET" % text.encode()
    annots = b" /Annots [6 0 R]" if comment else b""
    bodies = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
              b"/Resources << /Font << /F1 5 0 R >> >>" + annots + b" >>",
              b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
              b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    if comment:
        bodies.append(b"<< /Type /Annot /Subtype /Text /Rect [400 700 420 720] /Contents (%s) >>" % comment.encode())
    out, offsets = b"%PDF-1.7\n", []
    for number, body in enumerate(bodies, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(bodies) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(bodies) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def marked_page(path):
    """A page whose text and whose comment hold "%%EOF"."""
    one_page(path, "Total %%EOF", "see %%EOF")


def damaged(source, out, kind):
    """A copy of the signed file with one damage (a kind of DAMAGE) to its last signature: a
    letter in a /ByteRange number, a letter inside the signature value in /Contents, or a
    /ByteRange that runs past the end of the file (written over the array's padding)."""
    data = bytearray(open(source, "rb").read())
    found = list(re.finditer(rb"/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\]", data))[-1]
    first, start, end, rest = (int(x) for x in found.groups())
    if kind == "range-letter":
        data[found.start(3) + 1] = ord("x")
    elif kind == "contents-letter":
        data[start + 41] = ord("g")
    elif kind == "range-past-end":
        longer = b"/ByteRange [%d %d %d %d" % (first, start, end, rest + 1000)
        data[found.start():found.end()] = longer + b" " * (found.end() - found.start() - len(longer) - 1) + b"]"
    else:
        raise ValueError(kind)
    with open(out, "wb") as f:
        f.write(bytes(data))
