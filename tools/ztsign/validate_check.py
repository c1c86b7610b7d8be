#!/usr/bin/env python3
"""`ztsign validate` checked from outside: documents signed by `ztsign sign`, by
`pdfsig -add-signature` (NSS) and by `openssl cms -sign` spliced into the /Contents of a
signed file (SHA-384/512, RSA-PSS, no signed attributes, P-521, brainpool, SHA-1 over an
encapsulated digest), then damaged (a flipped byte, appended bytes, a letter that is
not hexadecimal, a letter in /ByteRange, a byte range past the end of the file, a
catalog swapped in an update), signed over a page whose text holds "%%EOF", and
document timestamps made from
`openssl ts -reply` tokens. Every verdict on a signature value, and whether the
signature covers the whole file, must agree with pdfsig's (which checks neither
brainpool keys nor timestamps).

usage: validate_check.py ZTSIGN
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "ztforms"))
from checks import check, run, summary  # noqa: E402
import sign_check  # noqa: E402 (identities, NSS database and the unsigned documents)
from damaged_files import DAMAGE, damaged, marked_page  # noqa: E402
from sign_check import PASSWORD, must, text  # noqa: E402

def now():
    return time.strftime("D:%Y%m%d%H%M%SZ", time.gmtime(time.time() + 2))


def validate(ztsign, material, path, trust=True):
    args = [ztsign, "validate", path, "--json"]
    if trust:
        args += ["--trust", material.path("root.pem")]
    result = run(args)
    check(result.returncode == 0, "ztsign validate %s (%s)" % (path, text(result)[-300:]))
    return json.loads(result.stdout) if result.returncode == 0 else []


def pdfsig_verdicts(material, path):
    """(signature valid, total document signed) of each signature, in pdfsig's order."""
    report = text(run(["pdfsig", "-nssdir", material.nss, "-nocert", "-no-ocsp", path]))
    verdicts = []
    for block in report.split("Signature #")[1:]:
        verdicts.append(("Signature is Valid." in block, "Total document signed" in block))
    return verdicts


def agree(ztsign, material, path, what, expect, pdfsig_knows=True):
    """Our reports against pdfsig's, and against `expect`: per signature (status, first
    words of a line that must be present). pdfsig's NSS knows no brainpool curves."""
    reports = [r for r in validate(ztsign, material, path) if r["signed"]]
    theirs = pdfsig_verdicts(material, path)
    check(len(reports) == len(theirs), "%s: %d signatures, pdfsig sees %d" % (what, len(reports), len(theirs)))
    for i, (report, (valid, total)) in enumerate(zip(reports, theirs)):
        value_good = not any(m.startswith(("The document has been altered or corrupted", "The signature value does not",
                                           "The signature could not")) for m in report["messages"])
        check(value_good == valid or not pdfsig_knows, "%s #%d: value verdict %s, pdfsig %s (%s)" % (what, i + 1, value_good, valid,
                                                                                report["messages"]))
        check(report["whole_file"] == total, "%s #%d: whole file %s, pdfsig %s" % (what, i + 1, report["whole_file"],
                                                                                total))
    for i, (status, needle) in enumerate(expect):
        if i >= len(reports):
            break
        check(reports[i]["status"] == status, "%s #%d: status %s, expected %s (%s)" % (
            what, i + 1, reports[i]["status"], status, reports[i]["messages"]))
        if needle:
            check(any(m.startswith(needle) for m in reports[i]["messages"]),
                  "%s #%d: a line %r in %s" % (what, i + 1, needle, reports[i]["messages"]))
    return reports


def byte_range(data):
    m = list(re.finditer(rb"/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\]", data))[-1]
    return [int(x) for x in m.groups()]


def splice(material, source, out, sign_args, what, encapsulate_sha1=False):
    """The last signature of `source` replaced by openssl's over the same byte range."""
    data = open(source, "rb").read()
    first, start, end, rest = byte_range(data)
    content = data[:start] + data[end:end + rest]
    folder = material.folder
    with open(os.path.join(folder, "range.bin"), "wb") as f:
        if encapsulate_sha1:
            import hashlib
            f.write(hashlib.sha1(content).digest())
        else:
            f.write(content)
    must(["openssl", "cms", "-sign", "-binary", "-outform", "DER", "-in", os.path.join(folder, "range.bin"),
          "-out", os.path.join(folder, "cms.der"), *sign_args], "openssl cms -sign " + what)
    cms = open(os.path.join(folder, "cms.der"), "rb").read().hex().upper().encode()
    room = end - start - 2
    check(len(cms) <= room, what + ": the CMS fits the placeholder")
    spliced = data[:start + 1] + cms + b"0" * (room - len(cms)) + data[end - 1:]
    with open(out, "wb") as f:
        f.write(spliced)


def leaf_args(material, name, *extra):
    return ["-signer", material.path(name + ".pem"), "-inkey", material.path(name + ".key"), "-certfile",
            material.path("root.pem"), *extra]


def append(source, out, data):
    shutil.copyfile(source, out)
    with open(out, "ab") as f:
        f.write(data)


def catalog_swap(source, out):
    """An update whose new catalog holds an /OpenAction and which the trailer names."""
    data = open(source, "rb").read()
    size = int(list(re.finditer(rb"/Size\s+(\d+)", data))[-1].group(1))
    root = int(list(re.finditer(rb"/Root\s+(\d+)\s+0\s+R", data))[-1].group(1))
    catalog = list(re.finditer(rb"\n%d 0 obj\s*<<(.*?)>>\s*endobj" % root, data, re.S))[-1].group(1)
    prev = int(list(re.finditer(rb"startxref\s+(\d+)", data))[-1].group(1))
    body = b"\n%d 0 obj\n<<%s /OpenAction << /S /JavaScript /JS (app.alert(1)) >> >>\nendobj\n" % (size, catalog)
    offset = len(data) + 1
    xref_at = len(data) + len(body)
    tail = b"xref\n%d 1\n%010d 00000 n \ntrailer\n<< /Size %d /Root %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
        size, offset, size + 1, size, prev, xref_at)
    with open(out, "wb") as f:
        f.write(data + body + tail)


def damaged_signatures(ztsign, material, one):
    """However damaged, a signature is a signed field whose report is Invalid with the line
    for what is wrong, its checks ended before its revision was known; pdfsig finds none of
    them valid."""
    for kind, expected in DAMAGE:
        path = material.path("damaged-%s.pdf" % kind)
        damaged(one, path, kind)
        reports = validate(ztsign, material, path)
        check(len(reports) == 1 and reports[0]["signed"] and reports[0]["status"] == "invalid" and
              reports[0]["messages"] == [expected] and reports[0]["revision"] == 0,
              "%s: an invalid signed field saying %r (%s)" % (kind, expected, reports))
        theirs = pdfsig_verdicts(material, path)
        check(len(theirs) == 1 and not theirs[0][0], "%s: pdfsig finds the signature not valid (%s)" % (kind, theirs))


def end_markers_in_text(ztsign, material, zsign):
    """Signed once and twice, the page whose text and comment hold "%%EOF" (pdftotext reads
    it on the page) gives revisions 2 and 3: only the file's update sections count."""
    page = material.path("marked-page.pdf")
    marked_page(page)
    shown = run(["pdftotext", page, "-"])
    check(b"Total %%EOF" in shown.stdout, "pdftotext reads the marker on the page (%s)" % shown.stdout)
    once, twice = material.path("marked-once.pdf"), material.path("marked-twice.pdf")
    zsign(page, once, "p256", ["--page", "1", "--rect", "50,50,250,120"])
    zsign(once, twice, "rsa2048", ["--page", "1", "--rect", "50,150,250,220"])
    reports = agree(ztsign, material, once, "markers in the text, signed once",
                    [("valid", "This document has not been modified")])
    check([r["revision"] for r in reports] == [2], "signed once: revision %s" % [r["revision"] for r in reports])
    reports = agree(ztsign, material, twice, "markers in the text, signed twice", [
        ("valid", "The document has been modified since this signature was applied, but the changes are permitted"),
        ("valid", "This document has not been modified")])
    check([r["revision"] for r in reports] == [2, 3], "signed twice: revisions %s" % [r["revision"] for r in reports])


TS_CONFIG = """[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = %s
crypto_device = builtin
signer_digest = sha256
default_policy = 1.2.3.4.1
other_policies = 1.2.3.4.2
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def make_tsa(material):
    with open(material.path("ts.cnf"), "w") as f:
        f.write(TS_CONFIG % material.path("tsaserial"))
    with open(material.path("tsaserial"), "w") as f:
        f.write("01\n")
    must(["openssl", "req", "-new", "-nodes", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-keyout",
          material.path("tsa.key"), "-subj", "/CN=Zantorel Check TSA/O=Varnell Test", "-out", material.path("tsa.csr")],
         "openssl req tsa")
    material.issue("tsa", "root", "extendedKeyUsage=critical,timeStamping\nkeyUsage=critical,digitalSignature\n")


def timestamped(material, source, out):
    """The last signature of `source` turned into a document timestamp: its sub-filter
    becomes ETSI.RFC3161 (padded to the same length) and its contents an
    `openssl ts -reply` token over the range."""
    data = bytearray(open(source, "rb").read())
    old = b"/SubFilter /ETSI.CAdES.detached"
    at = data.rfind(old)
    new = b"/SubFilter /ETSI.RFC3161"
    data[at:at + len(old)] = new + b" " * (len(old) - len(new))
    first, start, end, rest = byte_range(bytes(data))
    with open(material.path("tsrange.bin"), "wb") as f:
        f.write(bytes(data[:start] + data[end:end + rest]))
    must(["openssl", "ts", "-query", "-data", material.path("tsrange.bin"), "-sha256", "-cert", "-no_nonce", "-out",
          material.path("q.tsq")], "openssl ts -query")
    must(["openssl", "ts", "-reply", "-config", material.path("ts.cnf"), "-queryfile", material.path("q.tsq"),
          "-signer", material.path("tsa.pem"), "-inkey", material.path("tsa.key"), "-chain", material.path("root.pem"),
          "-token_out", "-out", material.path("token.der")], "openssl ts -reply")
    token = open(material.path("token.der"), "rb").read().hex().upper().encode()
    room = end - start - 2
    data[start + 1:end - 1] = token + b"0" * (room - len(token))
    with open(out, "wb") as f:
        f.write(bytes(data))


def timestamp_checks(ztsign, material, one):
    """Document timestamps (pdfsig can't check these, so they are judged alone)."""
    make_tsa(material)
    stamped = material.path("timestamped.pdf")
    timestamped(material, one, stamped)
    reports = validate(ztsign, material, stamped)
    check(reports and reports[0]["document_timestamp"] and reports[0]["status"] == "valid" and reports[0]["messages"] == [
        "This document has not been modified since this timestamp was applied.",
        "The timestamp token is valid and its authority is trusted."], "timestamp, trusted (%s)" % reports)
    check(reports and reports[0]["algorithm"] == "RFC 3161 timestamp (SHA-256)" and
          reports[0]["signer"] == "Zantorel Check TSA", "timestamp algorithm and authority (%s)" % reports)
    reports = validate(ztsign, material, stamped, trust=False)
    check(reports and reports[0]["status"] == "unknown" and reports[0]["messages"][-1].startswith(
        "The timestamp token is valid, but the timestamp authority is not in your list"), "timestamp, untrusted")
    data = bytearray(open(stamped, "rb").read())
    data[100] ^= 0x01
    flipped = material.path("timestamped-flipped.pdf")
    open(flipped, "wb").write(bytes(data))
    reports = validate(ztsign, material, flipped)
    check(reports and reports[0]["status"] == "invalid" and reports[0]["messages"] == [
        "The document has been altered or corrupted since the timestamp was applied."], "timestamp, flipped byte")
    later = material.path("timestamped-signed.pdf")
    result = sign_check.sign(ztsign, material, stamped, later, identity="rsa2048",
                             extra=["--time", now(), "--page", "1", "--rect", "50,150,250,220"])
    check(result.returncode == 0, "signing after a timestamp (%s)" % text(result)[-300:])
    reports = validate(ztsign, material, later)
    check(len(reports) == 2 and reports[0]["status"] == "valid" and reports[0]["messages"][0].startswith(
        "The document has been modified since this timestamp was applied, but the changes are permitted (") and
          "signature" in reports[0]["changes"]["categories"], "a signature after the timestamp (%s)" % reports[:1])


def main():
    ztsign = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="ztsign-validate-")
    try:
        material = sign_check.Material(folder)
        for name, key in (("p521", "ec:P-521"), ("brainpool", "ec:brainpoolP256r1")):
            material.make_leaf(name, key, "root")
        for name in ("p256", "rsa2048"):
            must(["pk12util", "-i", material.path(name + ".p12"), "-d", material.nss, "-W", PASSWORD, "-K", ""],
                 "pk12util " + name)
        page = material.path("page.pdf")
        one, two = material.path("one.pdf"), material.path("two.pdf")

        def zsign(source, out, identity, extra=()):
            result = sign_check.sign(ztsign, material, source, out, identity=identity,
                                     extra=["--time", now(), *extra])
            check(result.returncode == 0, "ztsign sign %s (%s)" % (out, text(result)[-300:]))

        zsign(page, one, "p256", ["--page", "1", "--rect", "50,50,250,120"])
        zsign(one, two, "rsa2048", ["--page", "1", "--rect", "50,150,250,220"])
        agree(ztsign, material, one, "one signature", [("valid", "This document has not been modified")])
        agree(ztsign, material, two, "two signatures", [
            ("valid", "The document has been modified since this signature was applied, but the changes are permitted"),
            ("valid", "This document has not been modified")])
        untrusted = validate(ztsign, material, one, trust=False)
        check(untrusted and untrusted[0]["status"] == "unknown", "untrusted: status unknown")

        # A second signature in a new field under each certification level: a signature is
        # permitted at every level, the new field is no form fill; pdfsig finds both values
        # good and the first signature not covering the whole file.
        for level in (1, 2, 3):
            certified = material.path("certified-%d.pdf" % level)
            zsign(page, certified, "p256", ["--page", "1", "--rect", "50,50,250,120", "--certify", str(level)])
            after = material.path("certified-%d-second.pdf" % level)
            zsign(certified, after, "rsa2048", ["--page", "1", "--rect", "50,150,250,220"])
            reports = agree(ztsign, material, after, "second signature under level %d" % level, [
                ("valid", "The document has been modified since this signature was applied, but the changes are "
                          "permitted (signature"),
                ("valid", "This document has not been modified")])
            check(reports and reports[0]["certified"] and reports[0]["permission_level"] == level,
                  "level %d is reported" % level)

        # pdfsig's own signatures (adbe.pkcs7.detached, BER), once and twice.
        ps1, ps2 = material.path("ps1.pdf"), material.path("ps2.pdf")
        run(["pdfsig", "-nssdir", material.nss, "-add-signature", "-nick", "Signer p256 - Varnell Test", page, ps1])
        run(["pdfsig", "-nssdir", material.nss, "-add-signature", "-nick", "Signer rsa2048 - Varnell Test", ps1, ps2])
        check(os.path.exists(ps2), "pdfsig -add-signature made its files")
        if os.path.exists(ps2):
            # pdfsig's writer sometimes leaves its own digest wrong ("Digest Mismatch"):
            # only the agreement counts here.
            agree(ztsign, material, ps1, "pdfsig once", [])
            agree(ztsign, material, ps2, "pdfsig twice", [])

        # openssl's CMS in our placeholder.
        for what, args, status, line in (
                ("sha256 p256", leaf_args(material, "p256", "-md", "sha256"), "valid", None),
                ("sha512 rsa", leaf_args(material, "rsa2048", "-md", "sha512"), "valid", None),
                ("pss", leaf_args(material, "rsa2048", "-keyopt", "rsa_padding_mode:pss"), "valid", None),
                ("noattr", leaf_args(material, "rsa2048", "-noattr"), "valid", None),
                ("p521", leaf_args(material, "p521", "-md", "sha512"), "valid", None),
                ("brainpool", leaf_args(material, "brainpool"), "valid", None),
                # -stream encapsulates the whole range, which a PDF signature may not do.
                ("stream", leaf_args(material, "p256", "-stream", "-outform", "DER"), "invalid",
                 "The document has been altered or corrupted since the signature was applied.")):
            out = material.path("cms-%s.pdf" % what.replace(" ", "-"))
            splice(material, one, out, args, what)
            agree(ztsign, material, out, "openssl " + what,
                  [(status, line or "This document has not been modified")], pdfsig_knows=what != "brainpool")
        sha1 = material.path("cms-sha1.pdf")
        splice(material, one, sha1, leaf_args(material, "rsa2048", "-md", "sha1", "-nodetach"), "sha1",
               encapsulate_sha1=True)
        reports = validate(ztsign, material, sha1)
        check(reports and reports[0]["status"] == "valid", "sha1 over an encapsulated digest: valid (%s)" % reports)

        # Damage.
        data = bytearray(open(one, "rb").read())
        first, start, end, rest = byte_range(bytes(data))
        flipped = material.path("flipped.pdf")
        data[start // 2] ^= 0x01
        open(flipped, "wb").write(bytes(data))
        agree(ztsign, material, flipped, "flipped byte",
              [("invalid", "The document has been altered or corrupted since the signature was applied.")])
        garbage = material.path("garbage.pdf")
        append(one, garbage, b"\n% not whitespace\n")
        agree(ztsign, material, garbage, "appended bytes",
              [("valid", "The document has been modified since this signature was applied, but the changes are "
                         "permitted ().")])
        spaces = material.path("spaces.pdf")
        append(one, spaces, b"\r\n  \n\0")
        reports = validate(ztsign, material, spaces)
        check(reports and "This document has not been modified since this signature was applied." in
              reports[0]["messages"], "trailing white space is no change")
        hexg = bytearray(open(one, "rb").read())
        hexg[end - 3] = ord("g")
        bad_hex = material.path("hex-g.pdf")
        open(bad_hex, "wb").write(bytes(hexg))
        reports = validate(ztsign, material, bad_hex)
        # The object layer refuses the string; the field still names the object, whose
        # bytes are judged as written.
        check(reports and reports[0]["signed"] and reports[0]["status"] == "invalid" and
              "The signature contents are not hexadecimal." in reports[0]["messages"],
              "a g in the contents is an invalid signature (%s)" % reports)
        damaged_signatures(ztsign, material, one)
        end_markers_in_text(ztsign, material, zsign)
        # A broken cross-reference table in the first revision: each signature keeps the
        # number of the revision it was written in (pdfsig counts them as we do).
        damaged = bytearray(open(two, "rb").read())
        at = damaged.find(b"\nxref\n")
        damaged[at + 1:at + 5] = b"xreq"
        broken = material.path("xref-broken.pdf")
        open(broken, "wb").write(bytes(damaged))
        good = [r["revision"] for r in validate(ztsign, material, two) if r["signed"]]
        check(good == [2, 3], "the two signatures' revisions: %s" % good)
        revisions = [r["revision"] for r in validate(ztsign, material, broken) if r["signed"]]
        check(revisions == good, "a broken table renumbers the signatures: %s, was %s" % (revisions, good))
        timestamp_checks(ztsign, material, one)
        swapped = material.path("swapped.pdf")
        catalog_swap(one, swapped)
        check(run(["qpdf", "--check", swapped]).returncode in (0, 3), "the swapped file reads")
        agree(ztsign, material, swapped, "catalog swap",
              [("invalid", "The document has been altered since this signature was applied in ways it does not "
                           "permit (document structure")])
    finally:
        if not os.environ.get("ZT_KEEP"):
            shutil.rmtree(folder, ignore_errors=True)
    return summary("validate_check")


if __name__ == "__main__":
    sys.exit(main())
