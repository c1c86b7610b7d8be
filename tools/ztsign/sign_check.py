#!/usr/bin/env python3
"""`ztsign sign` checked from outside: identities made by `openssl req` and exported with
`openssl pkcs12 -export` (RSA 2048 and P-256 and P-384 under a root, RSA 3072 under an
intermediate) and one in the certificate folder; the signed files judged by pdfsig
(with the root trusted in an NSS database), mutool, qpdf and `openssl cms -verify` on
the ranges cut at qpdf's offsets; a visible signature rendered by pdftoppm, read by
pdftotext and listed by pdfimages; certification, a second signature, a nested field,
encrypted copies, and the same bytes twice.

usage: sign_check.py ZTSIGN
"""
import base64
import json
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "ztforms"))
from checks import check, run, summary  # noqa: E402 (the form checks' tally)

TIME = "D:20240517140309+02'00'"
PASSWORD = "secret"

def text(result):
    return (result.stdout + result.stderr).decode(errors="replace")


def must(args, what):
    result = run(args)
    if result.returncode != 0:
        print("FAILED: %s: %s" % (what, text(result)[-500:]))
        sys.exit(1)
    return result


class Material:
    """Keys, certificates, digital-ID files, the NSS database and the documents."""

    def __init__(self, folder):
        self.folder = folder
        self.nss = "sql:" + self.path("nss")
        self.make_authorities()
        for name, key, issuer in (("rsa2048", "rsa:2048", "root"), ("rsa3072", "rsa:3072", "intermediate"),
                                  ("p256", "ec:P-256", "root"), ("p384", "ec:P-384", "root")):
            self.make_leaf(name, key, issuer)
        os.mkdir(self.path("nss"))
        must(["certutil", "-N", "-d", self.nss, "--empty-password"], "certutil -N")
        # pdfsig checks signers for e-mail signing, so the root is trusted for that too.
        must(["certutil", "-A", "-d", self.nss, "-n", "root", "-t", "C,C,", "-i", self.path("root.pem")], "certutil -A")
        for name in ("page", "fields"):
            must(["qpdf", "--json-input", os.path.join(HERE, "data", name + ".json"), self.path(name + ".pdf")],
                 "qpdf --json-input " + name)

    def path(self, name):
        return os.path.join(self.folder, name)

    def request(self, name, key, subject, out_key):
        kind, size = key.split(":")
        options = ["-newkey", "rsa:" + size] if kind == "rsa" else ["-newkey", "ec", "-pkeyopt",
                                                                      "ec_paramgen_curve:" + size]
        must(["openssl", "req", "-new", "-nodes", *options, "-keyout", out_key, "-subj", subject, "-out",
              self.path(name + ".csr")], "openssl req " + name)

    def issue(self, name, issuer, extensions):
        with open(self.path(name + ".ext"), "w") as f:
            f.write(extensions)
        must(["openssl", "x509", "-req", "-in", self.path(name + ".csr"), "-CA", self.path(issuer + ".pem"), "-CAkey",
              self.path(issuer + ".key"), "-days", "30", "-extfile", self.path(name + ".ext"), "-out",
              self.path(name + ".pem")], "openssl x509 " + name)

    def make_authorities(self):
        ca = "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
        must(["openssl", "req", "-x509", "-new", "-nodes", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
              "-keyout", self.path("root.key"), "-subj", "/CN=Zantorel Check Root/O=Varnell Test", "-days", "30",
              "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
              "-out", self.path("root.pem")], "openssl req root")
        self.request("intermediate", "ec:P-384", "/CN=Zantorel Check Intermediate/O=Varnell Test",
                     self.path("intermediate.key"))
        self.issue("intermediate", "root", ca)

    def make_leaf(self, name, key, issuer):
        self.request(name, key, "/CN=Signer %s/O=Varnell Test/C=DE" % name, self.path(name + ".key"))
        self.issue(name, issuer, "keyUsage=critical,digitalSignature,nonRepudiation\n")
        chain = self.path(name + "-chain.pem")
        with open(chain, "w") as out:
            for part in ([issuer, "root"] if issuer != "root" else ["root"]):
                with open(self.path(part + ".pem")) as f:
                    out.write(f.read())
        must(["openssl", "pkcs12", "-export", "-inkey", self.path(name + ".key"), "-in", self.path(name + ".pem"),
              "-certfile", chain, "-passout", "pass:" + PASSWORD, "-out", self.path(name + ".p12")],
             "openssl pkcs12 " + name)


def sign(ztsign, material, source, out, identity="p256", extra=(), stdin=None, env=None):
    """Runs `ztsign sign`; the result. The password goes on standard input."""
    if os.path.exists(out):
        os.remove(out)
    args = [ztsign, "sign", source, out]
    if identity.startswith("store:"):
        args += ["--store", identity[6:]]
    else:
        args += ["--id", material.path(identity + ".p12")]
    args += ["--time", TIME, *extra]
    if stdin is None:
        stdin = (PASSWORD + "\n").encode()
    return run(args, input=stdin, env=env)


def signed_ok(ztsign, material, source, out, what, **kwargs):
    result = sign(ztsign, material, source, out, **kwargs)
    check(result.returncode == 0 and os.path.exists(out), "%s: ztsign sign (%s)" % (what, text(result)[-400:]))
    return result.returncode == 0


def pdfsig(material, path, extra=()):
    result = run(["pdfsig", "-nssdir", material.nss, *extra, path])
    return text(result)


def signature_blocks(report):
    """pdfsig's report on each signed field, by field name."""
    blocks = {}
    for block in report.split("Signature #")[1:]:
        if "Signature Validation:" not in block:
            continue
        name = block.split("Signature Field Name: ", 1)[1].split("\n", 1)[0] if "Field Name: " in block else ""
        blocks[name] = block
    return blocks


def qpdf_objects(path, extra=()):
    result = run(["qpdf", "--json", "--json-key=qpdf", *extra, path])
    return json.loads(result.stdout)["qpdf"][1]


def der_length(data):
    """The length of the first DER element of the bytes."""
    first = data[1]
    if first < 0x80:
        return 2 + first
    count = first & 0x7F
    return 2 + count + int.from_bytes(data[2:2 + count], "big")


def signatures_of(path, extra=()):
    """(field name, signature dictionary) of every signed field, by qpdf's reading."""
    objects = qpdf_objects(path, extra)
    found = []
    for key, entry in objects.items():
        value = entry.get("value") if isinstance(entry, dict) else None
        if isinstance(value, dict) and value.get("/FT") == "/Sig" and "/V" in value:
            signature = objects["obj:" + value["/V"]]["value"]
            found.append((value.get("/T", ""), signature))
    return found


def cms_checks(material, path, signature, what, digest, covered=None):
    """The ranges cut at qpdf's offsets and verified by openssl; the CMS printed.
    `covered` is the length of the revision signed, the whole file by default."""
    data = open(path, "rb").read()
    first, start, end, rest = signature["/ByteRange"]
    check(first == 0 and end + rest == (covered or len(data)), what + ": the byte range covers its revision")
    check(data[start:start + 1] == b"<" and data[end - 1:end] == b">", what + ": the range leaves out <...>")
    digits = data[start + 1:end - 1]
    cms = bytes.fromhex(digits.decode())
    length = der_length(cms)
    check(digits[:2 * length] == digits[:2 * length].upper() and set(digits[2 * length:]) <= {ord("0")},
          what + ": upper-case hexadecimal, then zeros")
    folder = material.folder
    with open(os.path.join(folder, "signed.bin"), "wb") as f:
        f.write(data[:start] + data[end:end + rest])
    with open(os.path.join(folder, "signature.der"), "wb") as f:
        f.write(cms[:length])
    verified = run(["openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", os.path.join(folder, "signature.der"),
                    "-content", os.path.join(folder, "signed.bin"), "-purpose", "any", "-cades", "-CAfile",
                    material.path("root.pem"), "-out", os.devnull])
    check(verified.returncode == 0, what + ": openssl cms -verify -cades (%s)" % text(verified)[-300:])
    printed = text(run(["openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in",
                        os.path.join(folder, "signature.der")]))
    order = [printed.find(name) for name in ("object: contentType", "object: messageDigest",
                                              "object: id-smime-aa-signingCertificateV2")]
    check(all(at >= 0 for at in order) and order == sorted(order), what + ": the three attributes in DER order")
    check("signingTime" not in printed, what + ": no signingTime")
    check(("algorithm: %s" % digest) in printed, what + ": digest " + digest)


def pdfsig_checks(material, path, what, digest, extra=(), field=None):
    """pdfsig's verdict on the field's signature (the only signed field by default)."""
    report = pdfsig(material, path, extra)
    blocks = signature_blocks(report)
    block = blocks.get(field, "") if field else (list(blocks.values())[0] if len(blocks) == 1 else report)
    for expected in ("Signature Validation: Signature is Valid.", "Signature Type: ETSI.CAdES.detached",
                     "Total document signed", "Certificate Validation: Certificate is Trusted.",
                     "Signing Hash Algorithm: " + digest):
        check(expected in block, "%s: pdfsig says %r (%s)" % (what, expected, block[-600:]))


def mutool_checks(path, what):
    report = text(run(["mutool", "sign", "-v", path]))
    check("The document is unchanged since signing." in report and "Digest error" not in report,
          "%s: mutool sign -v (%s)" % (what, report[-300:]))


def qpdf_check(path, what, extra=()):
    result = run(["qpdf", "--check", *extra, path])
    check(result.returncode == 0, "%s: qpdf --check (%s)" % (what, text(result)[-300:]))


def prefix_check(source, out, what):
    size = os.path.getsize(source)
    check(run(["cmp", "-n", str(size), source, out]).returncode == 0, what + ": the input is the prefix")


def identities(ztsign, material):
    for name, digest in (("rsa2048", "SHA-256"), ("rsa3072", "SHA-256"), ("p256", "SHA-256"), ("p384", "SHA-384")):
        out = material.path("signed-%s.pdf" % name)
        if not signed_ok(ztsign, material, material.path("page.pdf"), out, name, identity=name):
            continue
        prefix_check(material.path("page.pdf"), out, name)
        pdfsig_checks(material, out, name, digest)
        mutool_checks(out, name)
        qpdf_check(out, name)
        [(_, signature)] = signatures_of(out)
        cms_checks(material, out, signature, name, digest.replace("-", "").lower())


def folder_store(ztsign, material):
    """An identity of the certificate folder, signing through the store."""
    data = material.path("xdg")
    folder = os.path.join(data, "zantorel", "certificates")
    os.makedirs(folder)
    shutil.copy(material.path("p256.pem"), os.path.join(folder, "stored.pem"))
    must(["openssl", "pkcs8", "-topk8", "-nocrypt", "-in", material.path("p256.key"), "-out",
          os.path.join(folder, "stored.key")], "openssl pkcs8")
    env = dict(os.environ, XDG_DATA_HOME=data, SSL_CERT_FILE=material.path("root.pem"))
    listing = json.loads(run([ztsign, "store"], env=env).stdout or b"{}")
    keys = [entry["key_text"] for entry in listing.get("identities", [])]
    check(len(keys) == 1, "store: one identity in the folder (%s)" % listing)
    if not keys:
        return
    out = material.path("signed-store.pdf")
    if signed_ok(ztsign, material, material.path("page.pdf"), out, "store", identity="store:" + keys[0], stdin=b"",
                 env=env):
        pdfsig_checks(material, out, "store", "SHA-256")


def read_ppm(path):
    """Width, height and the pixel bytes of a binary PPM."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    return int(fields[1]), int(fields[2]), data[at + 1:]


def render(path, name, folder):
    stem = os.path.join(folder, name)
    must(["pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", path, stem], "pdftoppm " + name)
    return read_ppm(stem + ".ppm")


def visible(ztsign, material):
    folder = material.folder
    picture = material.path("signature.png")
    must(["convert", "-size", "120x60", "xc:none", "-fill", "rgba(0,0,160,0.8)", "-draw", "ellipse 60,30 55,25 0,360",
          "png32:" + picture], "convert")
    out = material.path("visible.pdf")
    rect = (72, 100, 572, 180)
    if not signed_ok(ztsign, material, material.path("page.pdf"), out, "visible",
                     extra=["--page", "1", "--rect", ",".join(map(str, rect)), "--reason", "Approved", "--graphic",
                            picture]):
        return
    pdfsig_checks(material, out, "visible", "SHA-256")
    width, height, before = render(material.path("page.pdf"), "before", folder)
    _, _, after = render(out, "after", folder)
    # Pixel rows count from the top: the box spans rows 792-180 to 792-100.
    outside = inside = 0
    for y in range(height):
        for x in range(width):
            at = 3 * (y * width + x)
            if before[at:at + 3] == after[at:at + 3]:
                continue
            if rect[0] - 1 <= x <= rect[2] and 792 - rect[3] - 1 <= y <= 792 - rect[1]:
                inside += 1
            else:
                outside += 1
    check(inside > 0 and outside == 0, "visible: pixels differ only inside the box (%d inside, %d outside)" %
          (inside, outside))
    words = text(run(["pdftotext", "-x", str(rect[0]), "-y", str(792 - rect[3]), "-W", str(rect[2] - rect[0]), "-H",
                      str(rect[3] - rect[1]), out, "-"]))
    check("Signer p256" in words and "Date: 2024.05.17 14:03:09 +02'00'" in words,
          "visible: pdftotext reads the name and the date (%r)" % words)
    listing = text(run(["pdfimages", "-list", out]))
    kinds = [line.split()[2] for line in listing.splitlines()[2:] if len(line.split()) > 2]
    check("image" in kinds and "smask" in kinds, "visible: pdfimages lists the picture and its mask (%s)" % listing)

    strokes = material.path("strokes.json")
    with open(strokes, "w") as f:
        json.dump({"strokes": [[[0, 0], [30, 40], [60, 10], [90, 45]], [[10, 20], [80, 22]]]}, f)
    drawn = material.path("strokes.pdf")
    if signed_ok(ztsign, material, material.path("page.pdf"), drawn, "strokes",
                 extra=["--page", "1", "--rect", ",".join(map(str, rect)), "--graphic", strokes]):
        pdfsig_checks(material, drawn, "strokes", "SHA-256")
        _, _, inked = render(drawn, "strokes", folder)
        left = sum(1 for y in range(792 - rect[3], 792 - rect[1]) for x in range(rect[0], (rect[0] + rect[2]) // 2)
                   if inked[3 * (y * width + x)] < 128)
        check(left > 50, "strokes: the drawing is inked in the left half of the box (%d dark pixels)" % left)


def certification(ztsign, material):
    fields = material.path("fields.pdf")
    certified = material.path("certified.pdf")
    if not signed_ok(ztsign, material, fields, certified, "certify", extra=["--certify", "2"]):
        return
    objects = qpdf_objects(certified)
    catalog = next(v["value"] for v in objects.values() if isinstance(v, dict) and
                   isinstance(v.get("value"), dict) and v["value"].get("/Type") == "/Catalog")
    check("/DocMDP" in catalog.get("/Perms", {}), "certify: the catalog has /Perms with /DocMDP (%s)" % catalog)
    names = sorted(t for t, _ in signatures_of(certified)) + []
    all_names = sorted(v["value"]["/T"] for v in objects.values() if isinstance(v, dict) and
                       isinstance(v.get("value"), dict) and v["value"].get("/FT") == "/Sig")
    check(names == ["u:Signature2"] and all_names == ["u:B", "u:Signature1", "u:Signature2", "u:Signature3"],
          "certify: Signature2 beside Signature1 and Signature3 (%s, %s)" % (names, all_names))
    [(_, signature)] = signatures_of(certified)
    check(signature["/Reference"][0]["/TransformParams"]["/P"] == 2, "certify: DocMDP P 2")
    pdfsig_checks(material, certified, "certify", "SHA-256")
    mutool_checks(certified, "certify")

    # A second signature over the first, in an existing field.
    twice = material.path("twice.pdf")
    if not signed_ok(ztsign, material, certified, twice, "second", identity="rsa2048", extra=["--field", "Signature1"]):
        return
    prefix_check(certified, twice, "second")
    blocks = signature_blocks(pdfsig(material, twice))
    check(sorted(blocks) == ["Signature1", "Signature2"] and all("Signature is Valid." in b for b in blocks.values()),
          "second: both signatures valid (%s)" % blocks)
    check("Not total document signed" in blocks.get("Signature2", "") and
          "- Total document signed" in blocks.get("Signature1", ""), "second: only the second covers the whole file")
    qpdf_check(twice, "second")
    signatures = dict(signatures_of(twice))
    cms_checks(material, twice, signatures["u:Signature2"], "second: the certification", "sha256",
               covered=os.path.getsize(certified))
    cms_checks(material, twice, signatures["u:Signature1"], "second: the approval", "sha256")
    # Certifying a signed document is refused, and nothing is written.
    refused = material.path("refused.pdf")
    result = sign(ztsign, material, twice, refused, extra=["--certify", "1"])
    check(result.returncode == 1 and "only its first signature can certify it" in text(result) and
          not os.path.exists(refused), "certify again: refused (%s)" % text(result))


def nested_field(ztsign, material):
    out = material.path("nested.pdf")
    if signed_ok(ztsign, material, material.path("fields.pdf"), out, "A.B", identity="rsa2048",
                 extra=["--field", "A.B"]):
        report = pdfsig(material, out)
        check("Signature is Valid." in signature_blocks(report).get("A.B", ""),
              "A.B: pdfsig names the field and finds it valid (%s)" % report[-500:])
    result = sign(ztsign, material, material.path("fields.pdf"), out, extra=["--field", "B"])
    check(result.returncode == 1 and "there is no signature field B" in text(result), "B alone is not a field")


def encrypted(ztsign, material):
    fields = material.path("fields.pdf")
    locked = material.path("locked.pdf")
    must(["qpdf", "--encrypt", "", "owner", "256", "--modify=form", "--annotate=n", "--", fields, locked], "qpdf encrypt")
    opened = (PASSWORD + "\n\n").encode()
    out = material.path("locked-signed.pdf")
    template = "the document's security settings don't allow %s; open it with the permissions password, or sign " \
               "an existing signature field"
    for what, extra in (("adding new signature fields", []), ("certifying it", ["--field", "A.B", "--certify", "2"])):
        result = sign(ztsign, material, locked, out, extra=["--doc-password", *extra], stdin=opened)
        check(result.returncode == 1 and (template % what) in text(result) and not os.path.exists(out),
              "encrypted: refuses %s (%s)" % (what, text(result)))
    if signed_ok(ztsign, material, locked, out, "encrypted field", extra=["--doc-password", "--field", "A.B"],
                 stdin=opened):
        prefix_check(locked, out, "encrypted field")
        pdfsig_checks(material, out, "encrypted field", "SHA-256", field="A.B")
        qpdf_check(out, "encrypted field")
        [(_, signature)] = signatures_of(out)
        cms_checks(material, out, signature, "encrypted field", "sha256")
    # A copy with every right, opened with its user password, takes a new field.
    open_copy = material.path("user.pdf")
    must(["qpdf", "--encrypt", "user", "owner", "256", "--", material.path("page.pdf"), open_copy], "qpdf encrypt")
    out = material.path("user-signed.pdf")
    if signed_ok(ztsign, material, open_copy, out, "encrypted new field",
                 extra=["--doc-password", "--page", "1", "--rect", "72,100,300,160"],
                 stdin=(PASSWORD + "\nuser\n").encode()):
        pdfsig_checks(material, out, "encrypted new field", "SHA-256", extra=["-upw", "user"])
        qpdf_check(out, "encrypted new field", extra=["--password=user"])
        [(_, signature)] = signatures_of(out, extra=["--password=user"])
        cms_checks(material, out, signature, "encrypted new field", "sha256")


def repeatable(ztsign, material):
    for name in ("rsa2048", "p256"):
        first, second = material.path("first.pdf"), material.path("second.pdf")
        ok = signed_ok(ztsign, material, material.path("page.pdf"), first, "repeat " + name, identity=name)
        shutil.move(first, first + ".kept")
        ok = signed_ok(ztsign, material, material.path("page.pdf"), first, "repeat " + name, identity=name) and ok
        check(ok and open(first, "rb").read() == open(first + ".kept", "rb").read(),
              "repeat %s: the same bytes twice" % name)


def placeholder(ztsign, material):
    """A file that already holds the byte-range placeholder's text is refused."""
    source = material.path("placeholder.pdf")
    with open(os.path.join(HERE, "data", "page.json")) as f:
        document = json.load(f)
    stream = document["qpdf"][1]["obj:4 0 R"]["stream"]
    stream["data"] = base64.b64encode(b"% [0 1111111111 2222222222 3333333333]\n" +
                                      base64.b64decode(stream["data"])).decode()
    with open(material.path("placeholder.json"), "w") as f:
        json.dump(document, f)
    must(["qpdf", "--json-input", "--compress-streams=n", material.path("placeholder.json"), source],
         "qpdf placeholder")
    out = material.path("placeholder-signed.pdf")
    result = sign(ztsign, material, source, out)
    check(result.returncode == 1 and "ByteRange placeholder not found" in text(result) and not os.path.exists(out),
          "placeholder elsewhere: refused (%s)" % text(result))


def main():
    ztsign = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="zt-sign-check-")
    try:
        material = Material(folder)
        for step in (identities, folder_store, visible, certification, nested_field, encrypted, repeatable,
                     placeholder):
            step(ztsign, material)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return summary("ztsign sign")


if __name__ == "__main__":
    sys.exit(main())
