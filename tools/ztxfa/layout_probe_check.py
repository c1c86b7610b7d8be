#!/usr/bin/python3
"""The layout's probes and text metrics against outside tools.

- Pictures made by ImageMagick (baseline, progressive and CMYK JPEGs, one JPEG with a
  60,000-byte segment before its frame, PNG, GIF, in several sizes): `ztxfa picture` gives
  the kind and the size that `identify -format '%w %h'` reads.
- Widths and line breaks: `ztxfa text` against the glyph widths of NimbusSans-Regular.afm
  (fonts-urw-base35, metric-compatible with Helvetica) over a table of texts; widths
  within 0.01 pt, and the same lines as a greedy fill of those widths.

Usage: layout_probe_check.py ZTXFA
"""
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ztforms"))
from checks import check, run, summary  # noqa: E402

ZTXFA = sys.argv[1]
AFM = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm"
CONVERT = "/usr/bin/convert"

# WinAnsi characters outside plain ASCII letters, by glyph name.
NAMED = {"'": "quotesingle", "`": "grave", "\u00e9": "eacute", "\u00fc": "udieresis", "\u00df": "germandbls",
         "\u20ac": "Euro", "\u00e7": "ccedilla", "\u2014": "emdash", "\u00a9": "copyright", "\u00e8": "egrave"}


def afm_widths():
    by_code, by_name = {}, {}
    with open(AFM, encoding="latin-1") as afm:
        for line in afm:
            if not line.startswith("C "):
                continue
            fields = dict(part.strip().split(" ", 1) for part in line.split(";") if part.strip())
            width, name = float(fields["WX"]), fields["N"]
            by_name[name] = width
            code = int(fields["C"])
            if 32 <= code <= 126:
                by_code[code] = width
    widths = {chr(code): width for code, width in by_code.items()}
    for char, name in NAMED.items():
        widths[char] = by_name[name]
    return widths


def afm_width(widths, text, size):
    return sum(widths[c] for c in text) * size / 1000


def greedy_lines(widths, text, size, width):
    """Words end after each space; a word wider than an empty line breaks between characters."""
    words, word = [], ""
    for c in text:
        word += c
        if c == " ":
            words.append(word)
            word = ""
    if word:
        words.append(word)
    lines, line, line_width = [], "", 0.0
    for word in words:
        w = afm_width(widths, word, size)
        if line and line_width + w > width:
            lines.append(line)
            line, line_width = "", 0.0
        if w > width:
            for c in word:
                cw = afm_width(widths, c, size)
                if line and line_width + cw > width:
                    lines.append(line)
                    line, line_width = "", 0.0
                line += c
                line_width += cw
            continue
        line += word
        line_width += w
    if line:
        lines.append(line)
    return lines


TEXTS = [
    "The quick brown fox jumps over the lazy dog",
    "Name of the applicant as it appears on the passport",
    "Stra\u00dfe und Hausnummer, Postleitzahl, Ort",
    "caf\u00e9 cr\u00e8me \u00e9l\u00e8ve \u00fcber \u00e7a \u2014 \u20ac 12,50 \u00a9 2024",
    "Supercalifragilisticexpialidocious-and-then-some-more-without-any-space",
    "a  b   c    double spaces and 'quotes' and `backticks`",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW iiiiiiiiiiiiiiiiiiii",
    "1234567890 !\"#$%&()*+,-./:;<=>?@[\\]^_{|}~",
    "x",
]


def ztxfa(args, folder, requests):
    path = os.path.join(folder, "requests.txt")
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(requests) + "\n")
    result = run([ZTXFA, args, path])
    check(result.returncode == 0, "ztxfa %s ran (%s)" % (args, result.stderr.decode(errors="replace")))
    return result.stdout.decode().splitlines()


def check_text(folder):
    widths = afm_widths()
    requests, expected = [], []
    for text in TEXTS:
        for size in (7, 10, 13.5):
            base = afm_width(widths, text, size)
            for family, bold, factor in (("helvetica", "", 1.0), ("helvetica", "bold", 1.04),
                                         ("times", "", 0.92), ("times", "bold", 0.96)):
                requests.append("width\t%s\t%s\t%s\t%s" % (family, bold, size, text))
                expected.append((text, size, family, bold, base * factor))
    got = ztxfa("text", folder, requests)
    check(len(got) == len(expected), "one width per request")
    for (text, size, family, bold, want), line in zip(expected, got):
        check(abs(float(line) - want) < 0.01, "width of %r at %s in %s %s: %s, AFM %s" %
              (text, size, family, bold, line, want))

    requests, expected = [], []
    for text in TEXTS:
        for size, width in ((10, 60), (10, 150), (12, 97.3), (8, 400), (24, 30)):
            requests.append("lines\t%s\thelvetica\t%s\t%s" % (width, size, text))
            expected.append((text, size, width, greedy_lines(widths, text, size, width)))
    got = ztxfa("text", folder, requests)
    check(len(got) == len(expected), "one layout per request")
    for (text, size, width, want), line in zip(expected, got):
        laid = json.loads(line)
        lines = [run["text"] for run in laid["runs"]]
        check(lines == want, "lines of %r at %s in %s pt: %r, oracle %r" % (text, size, width, lines, want))
        check(abs(laid["height"] - 1.15 * size * len(want)) < 0.01, "height of %r at %s in %s" % (text, size, width))
        check(all(abs(run["x"]) < 1e-9 for run in laid["runs"]), "left-aligned lines start at 0")


def insert_segment(jpeg, length):
    """An APP2 segment of `length` data bytes right after SOI."""
    size = length + 2
    return jpeg[:2] + bytes([0xFF, 0xE2, size >> 8, size & 0xFF]) + b"\x41" * length + jpeg[2:]


def check_pictures(folder):
    cases = []
    for w, h in ((1, 1), (37, 23), (640, 7), (300, 1200)):
        for kind, options in (("jpeg", []), ("progressive", ["-interlace", "Plane"]),
                              ("cmyk", ["-colorspace", "CMYK"]), ("png", []), ("gif", [])):
            suffix = {"progressive": "jpg", "cmyk": "jpg", "jpeg": "jpg"}.get(kind, kind)
            path = os.path.join(folder, "%s-%dx%d.%s" % (kind, w, h, suffix))
            made = run([CONVERT, "-size", "%dx%d" % (w, h), "gradient:red-blue"] + options + [path])
            check(made.returncode == 0, "convert made %s (%s)" % (path, made.stderr.decode(errors="replace")))
            cases.append((kind, path))
        behind = os.path.join(folder, "behind-%dx%d.jpg" % (w, h))
        with open(os.path.join(folder, "jpeg-%dx%d.jpg" % (w, h)), "rb") as src, open(behind, "wb") as out:
            out.write(insert_segment(src.read(), 60000))
        cases.append(("behind", behind))
    for kind, path in cases:
        identified = run(["identify", "-format", "%w %h", path + "[0]"])
        check(identified.returncode == 0, "identify read %s" % path)
        want = [int(v) for v in identified.stdout.split()]
        probe = run([ZTXFA, "picture", path])
        check(probe.returncode == 0, "ztxfa picture %s" % path)
        got = json.loads(probe.stdout)
        check([got["width"], got["height"]] == want, "%s: size %s, identify %s" % (path, got, want))
        want_kind = {"png": "png", "gif": "gif"}.get(kind, "jpeg")
        check(got["kind"] == want_kind, "%s: kind %s" % (path, got["kind"]))
        if kind == "cmyk":
            check(got.get("components") == 4 and got.get("adobe") is True, "%s: Adobe CMYK %s" % (path, got))
        elif want_kind == "jpeg":
            check(got.get("adobe") is False, "%s: no Adobe segment %s" % (path, got))


def main():
    with tempfile.TemporaryDirectory() as folder:
        check_pictures(folder)
        check_text(folder)
    return summary("ztxfa probes and text metrics")


if __name__ == "__main__":
    sys.exit(main())
