#!/usr/bin/python3
"""Writes the small TrueType fixtures of the page-font editing tests.

edit_font_macroman.ttf: glyphs .notdef and A to Z (simple boxes); its only cmap
subtable is Macintosh Roman (platform 1, encoding 0, format 0) for 0x41..0x5A.
edit_font_unicode.ttf: the same glyphs with a Windows Unicode (3, 1) subtable.
edit_font_symbol.ttf: the same glyphs with only a Windows Symbol (3, 0) subtable that
maps 0xF041..0xF05A, as symbolic TrueType fonts do.

Run: /usr/bin/python3 libs/fonts/tests/data/edit_font_make_fixtures.py
"""
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable


def box():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 700))
    pen.lineTo((450, 700))
    pen.lineTo((450, 0))
    pen.closePath()
    return pen.glyph()


def build(path, platform, encoding, fmt, offset=0):
    letters = [chr(c) for c in range(ord("A"), ord("Z") + 1)]
    order = [".notdef"] + letters
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord(c): c for c in letters})
    fb.setupGlyf({name: box() for name in order})
    fb.setupHorizontalMetrics({name: (500, 50) for name in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "ZtFixture", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    sub = CmapSubtable.newSubtable(fmt)
    sub.platformID = platform
    sub.platEncID = encoding
    sub.language = 0
    sub.cmap = {ord(c) + offset: c for c in letters}
    fb.font["cmap"].tables = [sub]
    fb.save(path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    build(os.path.join(here, "edit_font_macroman.ttf"), 1, 0, 0)
    build(os.path.join(here, "edit_font_unicode.ttf"), 3, 1, 4)
    build(os.path.join(here, "edit_font_symbol.ttf"), 3, 0, 4, 0xF000)


if __name__ == "__main__":
    main()
