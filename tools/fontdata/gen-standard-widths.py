#!/usr/bin/python3
"""Writes libs/fonts/src/standard_widths.cpp: the advance widths of the 14 standard
PDF fonts, 256 per font, from the metric-compatible AFM files of the Debian package
fonts-urw-base35.

Rows 0-11 are placed by WinAnsiEncoding (code page 1252 characters looked up by
their glyph names); 0xA0 takes the width of the space and 0xAD that of the hyphen;
the oblique Helvetica and Courier faces reuse their upright widths. The Symbol and
ZapfDingbats rows take the codes of the fonts' built-in encodings, whose glyph
names by code follow in a table of their own.

The Latin fonts also draw glyphs code page 1252 has no code for, which a font's
Differences can name (the ligatures fi and fl, dotlessi, Lslash, the accents of
Latin Extended-A): their widths follow by glyph name, the names sorted (their
count is kNamedGlyphCount in standard_widths.hpp, which must be set to match).

The tops of the Latin fonts' glyphs follow too, by the one character each glyph
draws (the characters sorted, those every Latin font has): how high a letter under
an accent stands, the circumflex of an "Ecircumflex" included.

Usage: gen-standard-widths.py [AFM_DIR] > libs/fonts/src/standard_widths.cpp
"""
import os
import sys

from fontTools.agl import toUnicode

AFM_DIR = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/type1/urw-base35"

# Glyphs the URW fonts add to the built-in encodings that the core fonts lack.
EXTRA_GLYPHS = {"apple"}

ROWS = [
    ("Helvetica", "NimbusSans-Regular"),
    ("Helvetica-Bold", "NimbusSans-Bold"),
    ("Helvetica-Oblique", "NimbusSans-Regular"),
    ("Helvetica-BoldOblique", "NimbusSans-Bold"),
    ("Times-Roman", "NimbusRoman-Regular"),
    ("Times-Bold", "NimbusRoman-Bold"),
    ("Times-Italic", "NimbusRoman-Italic"),
    ("Times-BoldItalic", "NimbusRoman-BoldItalic"),
    ("Courier", "NimbusMonoPS-Regular"),
    ("Courier-Bold", "NimbusMonoPS-Bold"),
    ("Courier-Oblique", "NimbusMonoPS-Regular"),
    ("Courier-BoldOblique", "NimbusMonoPS-Bold"),
    ("Symbol", "StandardSymbolsPS"),
    ("ZapfDingbats", "D050000L"),
]


def read_afm(name):
    by_name, by_code, names = {}, {}, [""] * 256
    with open(os.path.join(AFM_DIR, name + ".afm"), encoding="latin-1") as f:
        for line in f:
            if not line.startswith("C "):
                continue
            fields = {}
            for part in line.split(";"):
                words = part.split()
                if len(words) >= 2:
                    fields[words[0]] = words[1]
            code, width, glyph = int(fields["C"]), int(float(fields["WX"])), fields.get("N")
            if glyph:
                by_name[glyph] = width
            if 0 <= code < 256 and glyph not in EXTRA_GLYPHS:
                by_code[code] = width
                names[code] = glyph or ""
    return by_name, by_code, names


def win_ansi_char(code):
    if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF:
        return chr(code)
    if 0x80 <= code <= 0x9F:
        try:
            return bytes([code]).decode("cp1252")
        except UnicodeDecodeError:
            return None
    return None


def win_ansi_row(by_name):
    by_char = {}
    for glyph, width in by_name.items():
        by_char.setdefault(toUnicode(glyph), width)
    row = []
    for code in range(256):
        if code == 0xA0:
            row.append(by_name["space"])
            continue
        if code == 0xAD:
            row.append(by_name["hyphen"])
            continue
        ch = win_ansi_char(code)
        if ch is None:
            row.append(0)
            continue
        if ch not in by_char:
            raise SystemExit(f"no glyph for code {code:#x}")
        row.append(by_char[ch])
    return row


# Unicode ranges of the Latin glyphs without a code page 1252 code whose widths are
# kept by name: Latin Extended-A and B, spacing accents, general punctuation (the
# fraction slash, minute, second), the minus and the ligatures.
NAMED_RANGES = [(0x0100, 0x024F), (0x02B0, 0x02FF), (0x2000, 0x206F), (0x2212, 0x2212), (0xFB00, 0xFB06)]


def named_glyph(glyph):
    text = toUnicode(glyph)
    if not text or win_ansi_text(text):
        return False
    return all(any(lo <= ord(c) <= hi for lo, hi in NAMED_RANGES) for c in text)


def win_ansi_text(text):
    """Whether the text is one character code page 1252 has a code for."""
    if len(text) != 1:
        return False
    try:
        text.encode("cp1252")
        return True
    except UnicodeEncodeError:
        return False


def write_named_widths(out):
    tables = [read_afm(afm)[0] for _, afm in ROWS[:12]]
    names = sorted({g for g in tables[0] if named_glyph(g) and all(g in t for t in tables)})
    out.write("// The Latin glyphs code page 1252 has no code for, by name, sorted.\n")
    out.write(f"const std::array<std::string_view, {len(names)}> kNamedGlyphs = {{{{\n")
    for start in range(0, len(names), 8):
        out.write("    " + ", ".join(f'"{n}"' for n in names[start:start + 8]) + ",\n")
    out.write("}};\n\n")
    write_latin_rows(out, "Their widths", "std::uint16_t", "kNamedGlyphWidths", names, tables)


def write_latin_rows(out, what, value_type, array, keys, tables):
    """One row of `tables`' values at `keys` per Latin standard font, in StandardFont order."""
    out.write(f"// {what}, one row per Latin standard font in StandardFont order.\n")
    out.write(f"const std::array<std::array<{value_type}, {len(keys)}>, 12> {array} = {{{{\n")
    for (pdf_name, _), table in zip(ROWS[:12], tables):
        out.write(f"    // {pdf_name}\n    {{{{\n")
        for start in range(0, len(keys), 16):
            out.write("        " + ", ".join(str(table[k]) for k in keys[start:start + 16]) + ",\n")
        out.write("    }},\n")
    out.write("}};\n\n")


# The letters whose tops are kept: Latin and its accents (Latin Extended Additional too).
TOPPED_RANGES = [(0x0020, 0x024F), (0x02B0, 0x02FF), (0x1E00, 0x1EFF)]


def read_tops(name):
    """The top of each glyph's box, by the one character the glyph draws."""
    tops = {}
    with open(os.path.join(AFM_DIR, name + ".afm"), encoding="latin-1") as f:
        for line in f:
            if not line.startswith("C "):
                continue
            fields = {}
            for part in line.split(";"):
                words = part.split()
                if words:
                    fields[words[0]] = words[1:]
            glyph, box = fields.get("N", [None])[0], fields.get("B")
            text = toUnicode(glyph) if glyph else ""
            if len(text) == 1 and box and len(box) == 4 and any(lo <= ord(text) <= hi for lo, hi in TOPPED_RANGES):
                tops.setdefault(ord(text), int(float(box[3])))
    return tops


def write_tops(out):
    tables = [read_tops(afm) for _, afm in ROWS[:12]]
    chars = sorted(set.intersection(*(set(t) for t in tables)))
    out.write("// The characters the Latin fonts' glyphs draw, sorted.\n")
    out.write(f"const std::array<char32_t, {len(chars)}> kToppedChars = {{{{\n")
    for start in range(0, len(chars), 10):
        out.write("    " + ", ".join(f"0x{c:04X}" for c in chars[start:start + 10]) + ",\n")
    out.write("}};\n\n")
    write_latin_rows(out, "The tops of their glyphs' boxes", "std::int16_t", "kGlyphTops", chars, tables)


def main():
    out = sys.stdout
    out.write("// Generated by tools/fontdata/gen-standard-widths.py from the AFM files of\n")
    out.write("// fonts-urw-base35; do not edit by hand.\n")
    out.write('#include "standard_widths.hpp"\n\nnamespace zantorel::fonts::detail {\n\n')
    out.write("const std::array<std::array<std::uint16_t, 256>, 14> kStandardWidths = {{\n")
    symbolic = []
    for index, (pdf_name, afm) in enumerate(ROWS):
        by_name, by_code, names = read_afm(afm)
        if index >= 12:
            symbolic.append((pdf_name, names))
        row = win_ansi_row(by_name) if index < 12 else [by_code.get(c, 0) for c in range(256)]
        out.write(f"    // {pdf_name}\n    {{{{\n")
        for start in range(0, 256, 16):
            out.write("        " + ", ".join(str(w) for w in row[start:start + 16]) + ",\n")
        out.write("    }},\n")
    out.write("}};\n\n")
    out.write("// The glyph names of the Symbol and ZapfDingbats built-in encodings, by code; empty where\n")
    out.write("// the encoding has no glyph.\n")
    out.write("const std::array<std::array<std::string_view, 256>, 2> kSymbolicGlyphNames = {{\n")
    for pdf_name, names in symbolic:
        out.write(f"    // {pdf_name}\n    {{{{\n")
        for start in range(0, 256, 8):
            out.write("        " + ", ".join(f'"{n}"' for n in names[start:start + 8]) + ",\n")
        out.write("    }},\n")
    out.write("}};\n\n")
    write_named_widths(out)
    write_tops(out)
    out.write("}  // namespace zantorel::fonts::detail\n")


main()
