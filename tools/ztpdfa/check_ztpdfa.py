#!/usr/bin/env python3
"""ztpdfa against outside tools: the claims of LibreOffice's plain, PDF/A-2b and PDF/A-3b
exports against exiftool; converted files through qpdf --check, pdfinfo (the metadata
stream, its text through xmllint), exiftool (Info ModDate against xmp:ModifyDate, the
identification) and ztpdfa's own check, which finds nothing in a file claiming a level;
a title holding a control character and a month 13; an encrypted file with and without
its owner password; a form that can be fixed (identified) and one that can't (converted
without the identification, what remains listed); the sRGB profile read by exiftool and
applied by ImageMagick.

    check_ztpdfa.py ZTPDFA LIBREOFFICE_FOLDER

Prints "FAILED: ..." for each failed check and exits 1 when any failed."""
import json
import os
import subprocess
import sys
import tempfile

ZTPDFA, FILES = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        failures.append(what)


def run(*args, ok_codes=(0,)):
    p = subprocess.run(args, capture_output=True, text=True)
    if p.returncode not in ok_codes:
        check(False, f"{' '.join(args)} exited {p.returncode}: {p.stderr.strip()}")
    return p


def ztpdfa(*args, ok_codes=(0,)):
    return run(ZTPDFA, *args, ok_codes=ok_codes)


def claims_of(path):
    out = {"intents": []}
    for line in ztpdfa("claims", path).stdout.splitlines():
        fields = line.split("\t")
        if fields[0] == "pdfa":
            out["pdfa"] = (int(fields[1]), fields[2])
        elif fields[0] == "intent":
            out["intents"].append(fields[1] if len(fields) > 1 else "")
    return out


def exif(path, *tags):
    return json.loads(run("exiftool", "-j", *tags, path).stdout)[0]


def findings(output):
    return [line.split("\t") for line in output.splitlines() if not line.startswith("change\t")]


def changes(output):
    return [line.split("\t", 1)[1] for line in output.splitlines() if line.startswith("change\t")]


def minimal_pdf(path, info):
    """A one-page PDF with an RGB fill and the given Info dictionary text."""
    content = b"1 0 0 rg 10 10 50 50 re f"
    write_pdf(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        info,
    ])


def form_pdf(path, fixable):
    """A one-page form with a text field and a script on it, asking viewers for
    appearances: with an appearance stream of the field's own, everything in it can be
    fixed; without one, and with its font not embedded, the field can't be."""
    content = b"1 0 0 rg 10 10 50 50 re f"
    look = b"0 0 1 rg 0 0 100 20 re f"
    appearance = b"/AP << /N 7 0 R >>" if fixable else b""
    font = b"" if fixable else b"/DR << /Font << /Helv 8 0 R >> >> /DA (/Helv 12 Tf 0 g)"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] /NeedAppearances true " + font + b" >> "
        b"/OpenAction << /S /JavaScript /JS (app.alert\\(1\\)) >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [6 0 R] >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Title (Form) /ModDate (D:20240101000000Z) >>",
        b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /Rect [10 150 110 170] /F 4 /P 3 0 R "
        b"/AA << /K << /S /JavaScript /JS (1) >> >> " + appearance + b" >>",
        b"<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Length %d >>\nstream\n" % len(look) + look + b"\nendstream",
    ]
    if not fixable:
        objects.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    write_pdf(path, objects)


def write_pdf(path, objects):
    """The objects numbered from 1, the fifth being the Info dictionary."""
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 5 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def check_sound(path, what):
    """qpdf finds the file sound, and its metadata stream is well-formed XML for xmllint."""
    qpdf = run("qpdf", "--check", path, ok_codes=(0, 2, 3))
    check(qpdf.returncode == 0 and "No syntax or stream encoding errors" in qpdf.stdout, f"{what}: qpdf --check")
    meta = run("pdfinfo", "-meta", path).stdout
    xml = subprocess.run(["xmllint", "--noout", "-"], input=meta, capture_output=True, text=True)
    check(xml.returncode == 0 and meta.strip() != "", f"{what}: pdfinfo -meta | xmllint --noout - {xml.stderr.strip()}")


def check_unclaimed(path, level, what):
    """A converted file that still fails its level: sound, but claiming no conformance."""
    check_sound(path, what)
    ident = exif(path, "-XMP-pdfaid:all")
    check("Part" not in ident and "Conformance" not in ident, f"{what}: exiftool reads no identification {ident}")
    check("pdfa" not in claims_of(path), f"{what}: ztpdfa claims reads no PDF/A claim")
    left = findings(ztpdfa("check", path, level).stdout)
    check(left and any(f[2] == "not fixable" for f in left), f"{what}: the findings that remain {left}")


def check_converted(path, level, what):
    """The outside checks of a file ztpdfa converted."""
    check_sound(path, what)
    # Poppler names a PDF subtype only from Info's GTS_ entries, which PDF/A-2 and -3 files
    # don't carry (LibreOffice's own show none): the identification is exiftool's below.
    info = run("pdfinfo", path).stdout
    check("Metadata Stream: yes" in info and "Encrypted:       no" in info, f"{what}: pdfinfo finds the metadata stream")
    dates = exif(path, "-PDF:ModifyDate", "-XMP:ModifyDate", "-G1")
    check(dates.get("PDF:ModifyDate") and dates.get("PDF:ModifyDate") == dates.get("XMP-xmp:ModifyDate"),
          f"{what}: Info ModDate equals xmp:ModifyDate {dates}")
    ident = exif(path, "-XMP-pdfaid:all")
    check((ident.get("Part"), ident.get("Conformance")) == (int(level[0]), "B"), f"{what}: exiftool reads the identification {ident}")
    check(claims_of(path)["intents"] == ["sRGB IEC61966-2.1"], f"{what}: one sRGB output intent")
    left = findings(ztpdfa("check", path, level).stdout)
    check(not left, f"{what}: a file claiming {level} passes its check {left}")


with tempfile.TemporaryDirectory() as tmp:
    # Claims of LibreOffice's exports against exiftool.
    for name, expected in (("plain", None), ("pdfa2b", (2, "B")), ("pdfa3b", (3, "B"))):
        path = os.path.join(FILES, name + ".pdf")
        ours = claims_of(path)
        theirs = exif(path, "-XMP-pdfaid:all")
        exif_claim = (theirs["Part"], theirs["Conformance"].upper()) if "Part" in theirs else None
        check(ours.get("pdfa") == exif_claim == expected, f"{name}: claims {ours.get('pdfa')} and exiftool {exif_claim}")
        if expected:
            check(ours["intents"] == ["sRGB IEC61966-2.1"], f"{name}: LibreOffice's output intent {ours['intents']}")

    # LibreOffice's own PDF/A files pass their level but for its doubly escaped title.
    for name, level in (("pdfa2b", "2b"), ("pdfa3b", "3b")):
        left = [f[1] for f in findings(ztpdfa("check", os.path.join(FILES, name + ".pdf"), level).stdout)]
        check(left in ([], ["6.6.3"]), f"{name}: checked at its own level {left}")
    plain = findings(ztpdfa("check", os.path.join(FILES, "plain.pdf"), "2b").stdout)
    check([f[1] for f in plain] == ["6.6.2.1", "6.2.3"], f"plain: no metadata, device colour {plain}")

    # Conversions of the plain export to each level.
    for level in ("2b", "3b"):
        out = os.path.join(tmp, f"plain-{level}.pdf")
        done = ztpdfa("convert", os.path.join(FILES, "plain.pdf"), level, out)
        check(changes(done.stdout) == ["Added an sRGB output intent", f"Identified the file as PDF/A-{level} in its XMP metadata"],
              f"plain to {level}: changes {changes(done.stdout)}")
        check_converted(out, level, f"plain to {level}")
        check(exif(out, "-XMP-dc:Title").get("Title") == "Quarterly report & outlook", f"plain to {level}: the title in XMP")
    # A converted LibreOffice PDF/A-3b file, taken to PDF/A-2b.
    out = os.path.join(tmp, "a3-to-a2.pdf")
    ztpdfa("convert", os.path.join(FILES, "pdfa3b.pdf"), "2b", out)
    check_converted(out, "2b", "PDF/A-3b to 2b")

    # A title with U+0001 and a creation date in month 13 still make well-formed metadata.
    odd = os.path.join(tmp, "odd.pdf")
    minimal_pdf(odd, b"<< /Title (Odd\\001 title) /CreationDate (D:20241301000000Z) /ModDate (D:20240101000000Z) >>")
    out = os.path.join(tmp, "odd-2b.pdf")
    ztpdfa("convert", odd, "2b", out)
    check_converted(out, "2b", "odd title")
    meta = run("pdfinfo", "-meta", out).stdout
    check("CreateDate" not in meta and "Odd title" in meta, "odd title: no month 13, the title without its control character")

    # An encrypted file: converting removes the encryption, which needs the owner password.
    enc = os.path.join(tmp, "enc.pdf")
    run("qpdf", "--encrypt", "user", "owner", "256", "--", os.path.join(FILES, "plain.pdf"), enc)
    refused = ztpdfa("convert", enc, "2b", os.path.join(tmp, "refused.pdf"), "--password", "user", ok_codes=(3,))
    check(refused.returncode == 3 and "permissions password" in refused.stderr and not os.path.exists(os.path.join(tmp, "refused.pdf")),
          f"encrypted with the user password: refused ({refused.stderr.strip()})")
    out = os.path.join(tmp, "dec.pdf")
    done = ztpdfa("convert", enc, "2b", out, "--password", "owner")
    check(changes(done.stdout)[:1] == ["Removed encryption"], f"encrypted with the owner password: {changes(done.stdout)}")
    check("File is not encrypted" in run("qpdf", "--show-encryption", out).stdout, "encrypted: the result is not encrypted")
    check_converted(out, "2b", "encrypted")

    # Forms: the one that can be fixed is identified; the one that can't is converted
    # as far as it goes and claims nothing, and the report names what remains.
    for fixable in (True, False):
        name = "fixable" if fixable else "unfixable"
        form = os.path.join(tmp, f"{name}.pdf")
        form_pdf(form, fixable)
        check(run("qpdf", "--check", form).returncode == 0, f"{name} form: qpdf --check of the input")
        out = os.path.join(tmp, f"{name}-2b.pdf")
        done = ztpdfa("convert", form, "2b", out)
        made = changes(done.stdout)
        check("Cleared NeedAppearances" in made and "Removed the open action" in made, f"{name} form: changes {made}")
        left = findings(done.stdout)
        if fixable:
            check("Identified the file as PDF/A-2b in its XMP metadata" in made and not left,
                  f"{name} form: identified, nothing left {made} {left}")
            check_converted(out, "2b", f"{name} form")
        else:
            check("Left the PDF/A-2b identification out of the XMP metadata: the problems below remain" in made,
                  f"{name} form: the identification left out {made}")
            clauses = sorted({f[1] for f in left})
            check("6.2.11.4" in clauses and "6.3.3" in clauses, f"{name} form: the font and the appearance remain {left}")
            check_unclaimed(out, "2b", f"{name} form")

    # The profile: read by exiftool, applied by ImageMagick.
    icc = os.path.join(tmp, "srgb.icc")
    ztpdfa("icc", icc)
    check(os.path.getsize(icc) == 2524, "icc: 2524 bytes")
    profile = exif(icc, "-ICC_Profile:all")
    check(profile.get("ProfileDescription") == "sRGB (Zantorel)" and profile.get("ColorSpaceData", "").strip() == "RGB"
          and profile.get("ProfileClass") == "Display Device Profile" and profile.get("ProfileConnectionSpace", "").strip() == "XYZ"
          and profile.get("RedMatrixColumn") == "0.4361 0.2225 0.0139",
          f"icc: exiftool reads it {profile}")
    png = os.path.join(tmp, "red.png")
    tagged = os.path.join(tmp, "tagged.png")
    applied = os.path.join(tmp, "applied.png")
    run("/usr/bin/convert", "-size", "8x8", "xc:#c04020", png)
    run("/usr/bin/convert", png, "-profile", icc, tagged)
    p = run("/usr/bin/convert", tagged, "-profile", icc, "-format", "%[pixel:p{1,1}]", "info:")
    check(p.returncode == 0 and p.stderr.strip() == "" and p.stdout.startswith("srgb("), f"icc: ImageMagick applies it: {p.stdout} {p.stderr}")
    run("/usr/bin/convert", tagged, "-profile", icc, applied)
    back = exif(applied, "-ICC_Profile:ProfileDescription")
    check(back.get("ProfileDescription") == "sRGB (Zantorel)", f"icc: ImageMagick embeds it {back}")

if failures:
    print(f"{len(failures)} checks FAILED")
    sys.exit(1)
