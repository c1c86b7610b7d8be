"""Small files of kinds met in the wild that readers open differently, made from bytes.

Each maker writes one file to PATH. The hostile-file check runs every tool over them
under its watchdog; wild_files_check.py holds what each tool must make of them.
"""
import base64
import hashlib
import json
import os
import re
import subprocess

PAGE_TEXT = b"Kept page"


def _objects_file(objects, trailer, xref="table"):
    """A file of `objects` (number -> body bytes) with a cross-reference table, or a
    cross-reference stream when XREF is "stream" (its bytes built by the caller through
    `trailer`, a function of the offsets)."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    start = len(out)
    if xref == "table":
        size = max(objects) + 1
        out += b"xref\n0 %d\n0000000000 65535 f \n" % size
        for number in range(1, size):
            out += b"%010d 00000 n \n" % offsets[number] if number in offsets else b"0000000000 65535 f \n"
        out += b"trailer\n" + trailer(offsets) + b"\n"
    else:
        out += trailer(offsets, start)
    out += b"startxref\n%d\n%%%%EOF\n" % start
    return bytes(out)


def _stream(dictionary, data):
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def _one_page(content=b"BT /F1 24 Tf 72 700 Td (" + PAGE_TEXT + b") Tj ET", resources=b"", catalog_extra=b""):
    """The objects of a one-page document: 1 catalog, 2 pages, 3 page, 4 content, 5 font."""
    return {
        1: b"<< /Type /Catalog /Pages 2 0 R " + catalog_extra + b">>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
           b"/Resources << /Font << /F1 5 0 R >> " + resources + b">> >>",
        4: _stream(b"", content),
        5: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    }


def cut_xref_stream(path):
    """A cross-reference stream whose ASCII85 data ends after its first two rows, of
    a /Size of 19: the objects past them are listed nowhere."""
    objects = _one_page()
    for n in range(6, 18):
        objects[n] = b"<< /Filler %d >>" % n

    def xref_stream(offsets, start):
        rows = b"\x00\x00\x00\x00\xff\xff" + b"".join(
            b"\x01" + offsets[n].to_bytes(4, "big") + b"\x00" if n in offsets else b"\x00" * 6 for n in range(1, 18))
        rows += b"\x01" + start.to_bytes(4, "big") + b"\x00"
        data = base64.a85encode(rows[:12]) + b"~>"
        body = _stream(b"/Type /XRef /Size 19 /W [1 4 1] /Root 1 0 R /Filter /ASCII85Decode", data)
        return b"18 0 obj\n" + body + b"\nendobj\n"
    with open(path, "wb") as f:
        f.write(_objects_file(objects, xref_stream, xref="stream"))


def missing_pages_object(path, with_page=True):
    """A catalog whose /Pages names an object the file does not hold; WITH_PAGE keeps
    a page object that names that missing node as its parent."""
    objects = _one_page()
    objects[1] = b"<< /Type /Catalog /Pages 9 0 R >>"
    del objects[2]
    objects[3] = objects[3].replace(b"/Parent 2 0 R", b"/Parent 9 0 R")
    if not with_page:
        del objects[3]
    with open(path, "wb") as f:
        f.write(_objects_file(objects, lambda offsets: b"<< /Size 10 /Root 1 0 R >>"))


def plain_page(path):
    with open(path, "wb") as f:
        f.write(_objects_file(_one_page(), lambda offsets: b"<< /Size 6 /Root 1 0 R >>"))


def r6_empty_user_password(path):
    """AES-256 (revision 6) with an empty user password and an owner password."""
    plain = path + ".plain.pdf"
    plain_page(plain)
    subprocess.run(["qpdf", "--encrypt", "", "owner-secret", "256", "--", plain, path], check=True)


def r6_faulty_filter_length(path):
    """The same, its crypt filter's /Length saying 128 for its 256-bit key: qpdf and the
    object layer read the key's length from the method, MuPDF refuses the file."""
    r6_empty_user_password(path)
    with open(path, "rb") as f:
        data = f.read()
    cut = data.replace(b"/CFM /AESV3 /Length 32", b"/CFM /AESV3 /Length 128")
    assert cut != data
    with open(path, "wb") as f:
        f.write(_renumbered_table(cut))


def _renumbered_table(data):
    """DATA (one classic table) with its table rebuilt from the object headers."""
    offsets = {int(m.group(1)): m.start() for m in re.finditer(rb"(?m)^(\d+) 0 obj", data)}
    start = data.rindex(b"\nxref\n") + 1
    trailer = data.index(b"trailer", start)
    size = max(offsets) + 1
    table = b"xref\n0 %d\n0000000000 65535 f \n" % size + b"".join(
        b"%010d 00000 n \n" % offsets[n] if n in offsets else b"0000000000 65535 f \n" for n in range(1, size))
    out = data[:start] + table + data[trailer:]
    return out[:out.rindex(b"startxref")] + b"startxref\n%d\n%%%%EOF\n" % start


def direct_root(path):
    """A trailer whose /Root is the catalog dictionary itself, not a reference to it."""
    objects = _one_page()
    del objects[1]
    with open(path, "wb") as f:
        f.write(_objects_file(objects, lambda offsets:
                              b"<< /Size 6 /Root << /Type /Catalog /Pages 2 0 R >> >>"))


def count_zero_tree(path):
    """A page tree whose /Count says 0 over /Kids that hold the page."""
    objects = _one_page()
    objects[2] = b"<< /Type /Pages /Kids [3 0 R] /Count 0 >>"
    with open(path, "wb") as f:
        f.write(_objects_file(objects, lambda offsets: b"<< /Size 6 /Root 1 0 R >>"))


def short_table(path):
    """A classic table whose rows stop after the page (objects 0-3) under a trailer /Size
    of 6: the page's content and font stand in the file, listed nowhere."""
    data = _objects_file(_one_page(), lambda offsets: b"<< /Size 6 /Root 1 0 R >>")
    start = data.rindex(b"\nxref\n") + 1
    rows = data[start:data.index(b"trailer", start)].split(b"\n")[2:6]
    out = data[:start] + b"xref\n0 4\n" + b"\n".join(rows) + b"\n" + data[data.index(b"trailer", start):]
    with open(path, "wb") as f:
        f.write(out)


def stray_text_array_item(item):
    """A maker of a page whose words stand in one TJ array with ITEM (an operator, a
    dictionary, an array, a name, true or null) between its strings."""
    def make(path):
        words = PAGE_TEXT.split(b" ")
        content = b"BT /F1 24 Tf 72 700 Td [(" + words[0] + b") " + item + b" ( " + words[1] + b")] TJ ET"
        with open(path, "wb") as f:
            f.write(_objects_file(_one_page(content=content), lambda offsets: b"<< /Size 6 /Root 1 0 R >>"))
    return make


def _jbig2_segment(number, kind, data, page=1):
    return number.to_bytes(4, "big") + bytes([kind, 0, page]) + len(data).to_bytes(4, "big") + data


def giant_jbig2_image(path, side=100000):
    """A page that draws a SIDE x SIDE JBIG2 image (all white, coded as one MMR region
    of a bit a row) over an inch square, beside a line of text."""
    page_info = side.to_bytes(4, "big") * 2 + bytes(8) + b"\x00" + b"\x00\x00"
    region = side.to_bytes(4, "big") * 2 + bytes(8) + b"\x00" + b"\x01"
    rows = b"\xff" * ((side + 7) // 8)
    data = (_jbig2_segment(0, 48, page_info) + _jbig2_segment(1, 38, region + rows) +
            _jbig2_segment(2, 49, b""))
    image = _stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                    b"/BitsPerComponent 1 /Filter /JBIG2Decode" % (side, side), data)
    objects = _one_page(content=b"q 72 0 0 72 72 72 cm /Im0 Do Q BT /F1 24 Tf 72 700 Td (" + PAGE_TEXT + b") Tj ET",
                        resources=b"/XObject << /Im0 6 0 R >>")
    objects[6] = image
    with open(path, "wb") as f:
        f.write(_objects_file(objects, lambda offsets: b"<< /Size 7 /Root 1 0 R >>"))


ATTACHMENT_NAME = b"note.txt"
ATTACHMENT_TEXT = b"Only the attachment is locked.\n"
ATTACHMENT_PASSWORD = "attach-secret"


def _qpdf_security(password, bits):
    """The /O /U /OE /UE /Perms /P entries, the file key and the /ID of a file that qpdf
    encrypts with PASSWORD as its user password: AES-256 for 256 BITS, else AES-128."""
    plain = "/tmp/wild-files-%d-%d.pdf" % (os.getpid(), bits)
    locked = plain + ".locked.pdf"
    plain_page(plain)
    aes = [] if bits == 256 else ["--use-aes=y"]
    try:
        subprocess.run(["qpdf", "--encrypt", password, "owner-" + password, str(bits)] + aes + ["--", plain, locked],
                       check=True)
        shown = subprocess.run(["qpdf", "--show-encryption-key", "--show-encryption", "--password=" + password, locked],
                               check=True, capture_output=True).stdout
        read = subprocess.run(["qpdf", "--password=" + password, "--json=2", "--json-key=qpdf", locked],
                              check=True, capture_output=True).stdout
    finally:
        for name in (plain, locked):
            if os.path.exists(name):
                os.remove(name)
    key = re.search(rb"Encryption key = ([0-9a-f]+)", shown).group(1).decode()
    objects = json.loads(read)["qpdf"][1]
    trailer = objects["trailer"]["value"]
    encrypt = objects["obj:" + trailer["/Encrypt"]]["value"]
    entries = b"".join(b"/%s <%s> " % (name.encode(), encrypt["/" + name][2:].encode())
                       for name in ("O", "U", "OE", "UE", "Perms") if "/" + name in encrypt)
    entries += b"/P %d " % encrypt["/P"]
    file_id = b"<" + trailer["/ID"][0][2:].encode() + b">"
    return entries, key, file_id


def _aes_cbc(key_hex, data, iv=bytes(range(16))):
    """DATA encrypted with AES-CBC (256 or 128 bits by the key's length) by OpenSSL, its
    IV in front, as PDF streams hold it."""
    cipher = "-aes-256-cbc" if len(key_hex) == 64 else "-aes-128-cbc"
    done = subprocess.run(["openssl", "enc", cipher, "-K", key_hex, "-iv", iv.hex()], input=data,
                          check=True, capture_output=True)
    return iv + done.stdout


def attachment_object_key(file_key_hex, number, bits):
    """The key an object's data is encrypted with: the file key for AES-256, else MD5
    of the file key, the object number and generation and "sAlT", cut to 16 bytes."""
    if bits == 256:
        return file_key_hex
    salted = bytes.fromhex(file_key_hex) + number.to_bytes(3, "little") + bytes(2) + b"sAlT"
    return hashlib.md5(salted).hexdigest()


def attachment_only_encryption(path, bits=256):
    """AES (256 bits, or 128) that locks only the embedded file, object 7: the strings and
    streams are in the clear (/StmF and /StrF /Identity) and the embedded file's crypt
    filter, named by /EFF, asks for the password when the attachment is opened
    (/AuthEvent /EFOpen)."""
    entries, key, file_id = _qpdf_security(ATTACHMENT_PASSWORD, bits)
    objects = _one_page(catalog_extra=b"/Names << /EmbeddedFiles << /Names [(" + ATTACHMENT_NAME + b") 6 0 R] >> >> ")
    objects[6] = (b"<< /Type /Filespec /F (" + ATTACHMENT_NAME + b") /UF (" + ATTACHMENT_NAME +
                  b") /EF << /F 7 0 R >> >>")
    objects[7] = _stream(b"/Type /EmbeddedFile /Params << /Size %d >>" % len(ATTACHMENT_TEXT),
                         _aes_cbc(attachment_object_key(key, 7, bits), ATTACHMENT_TEXT))
    method = b"/V 5 /R 6 /Length 256 /CF << /AttachCF << /Type /CryptFilter /CFM /AESV3 /Length 32 " if bits == 256 else \
        b"/V 4 /R 4 /Length 128 /CF << /AttachCF << /Type /CryptFilter /CFM /AESV2 /Length 16 "
    objects[8] = (b"<< /Filter /Standard " + entries + method +
                  b"/AuthEvent /EFOpen >> >> /StmF /Identity /StrF /Identity /EFF /AttachCF >>")
    with open(path, "wb") as f:
        f.write(_objects_file(objects, lambda offsets:
                              b"<< /Size 9 /Root 1 0 R /Encrypt 8 0 R /ID [" + file_id + file_id + b"] >>"))


# name -> maker, in the order the checks run them.
MAKERS = {
    "cut-xref-stream.pdf": cut_xref_stream,
    "missing-pages.pdf": missing_pages_object,
    "missing-pages-no-page.pdf": lambda path: missing_pages_object(path, with_page=False),
    "r6-empty-user-password.pdf": r6_empty_user_password,
    "r6-faulty-filter-length.pdf": r6_faulty_filter_length,
    "direct-root.pdf": direct_root,
    "count-zero-tree.pdf": count_zero_tree,
    "short-table.pdf": short_table,
    "giant-jbig2.pdf": giant_jbig2_image,
    "attachment-only-encryption.pdf": attachment_only_encryption,
    "attachment-only-encryption-aes128.pdf": lambda path: attachment_only_encryption(path, bits=128),
    "tj-stray-operator.pdf": stray_text_array_item(b"Tc"),
    "tj-stray-dictionary.pdf": stray_text_array_item(b"<< /A [1 (x)] >>"),
    "tj-stray-array.pdf": stray_text_array_item(b"[1 2]"),
    "tj-stray-name.pdf": stray_text_array_item(b"/Foo"),
    "tj-stray-true-null.pdf": stray_text_array_item(b"true null"),
}
