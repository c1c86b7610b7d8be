#!/usr/bin/python3
"""Builds the small font fixtures of the fonts tests with fontTools (python3-fonttools).

mini.ttf  TrueType outlines: .notdef, space, A, B, f, i, the ligature f_i and a
          two-contour square; OFL licence text in name ID 13.
mini.otf  the same glyphs with CFF outlines.
mini.ttc  a collection holding mini.ttf twice.
mini-var.ttf  mini.ttf with a weight axis (an fvar table).

Run from this folder: ./mini_fonts_gen.py
"""
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont

UPEM = 1000
ORDER = [".notdef", "space", "A", "B", "f", "i", "f_i", "square", "dense", "dense_ok", "many", "many_ok"]
CMAP = {0x20: "space", 0x41: "A", 0x42: "B", 0x66: "f", 0x69: "i", 0x25A1: "square"}
ADVANCES = {".notdef": 500, "space": 250, "A": 600, "B": 600, "f": 300, "i": 250, "f_i": 550, "square": 700,
            "dense": 800, "dense_ok": 800, "many": 800, "many_ok": 800}
# Glyphs at the outline limits: one contour of 4,096 or 4,095 on-curve points (the
# reader closes each contour with one more point), 257 or 256 triangles.
POLYGON_POINTS = {"dense": 4096, "dense_ok": 4095}
TRIANGLES = {"many": 257, "many_ok": 256}


def draw(pen, name):
    """Closed contours in font units; the quadratic/cubic segment gives curves."""
    if name in ("space",):
        return
    if name in POLYGON_POINTS:
        import math
        n = POLYGON_POINTS[name]
        for k in range(n):
            a = 2 * math.pi * k / n
            pt = (400 + round(350 * math.cos(a) * 4) / 4, 350 + round(350 * math.sin(a) * 4) / 4)
            pen.moveTo(pt) if k == 0 else pen.lineTo(pt)
        pen.closePath()
        return
    if name in TRIANGLES:
        for k in range(TRIANGLES[name]):
            x = (k % 16) * 40
            y = (k // 16) * 40
            pen.moveTo((x, y))
            pen.lineTo((x + 30, y))
            pen.lineTo((x, y + 30))
            pen.closePath()
        return
    if name == "square":
        for (x0, y0, x1, y1) in ((50, 0, 650, 600), (150, 100, 550, 500)):
            pen.moveTo((x0, y0))
            pen.lineTo((x1, y0))
            pen.lineTo((x1, y1))
            pen.lineTo((x0, y1))
            pen.closePath()
        return
    if name == "B":
        pen.moveTo((100, 0))
        pen.lineTo((400, 0))
        pen.qCurveTo((550, 0), (550, 350)) if hasattr(pen, "qCurveTo") and isinstance(pen, TTGlyphPen) else \
            pen.curveTo((500, 0), (550, 150), (550, 350))
        pen.lineTo((100, 700))
        pen.closePath()
        return
    width = ADVANCES[name]
    pen.moveTo((50, 0))
    pen.lineTo((width - 50, 0))
    pen.lineTo((width // 2, 700))
    pen.closePath()


def names(family):
    return {
        "familyName": family,
        "styleName": "Regular",
        "uniqueFontIdentifier": family + " Regular",
        "fullName": family + " Regular",
        "psName": family.replace(" ", "") + "-Regular",
        "version": "Version 1.000",
        "licenseDescription": "Licensed under the SIL Open Font License, Version 1.1",
        "copyright": "Copyright 2026 The Zantorel test fixtures",
        "manufacturer": "Zantorel",
    }


def common(fb, family):
    fb.setupGlyphOrder(ORDER)
    fb.setupCharacterMap(CMAP)
    fb.setupHorizontalMetrics({g: (ADVANCES[g], 0) for g in ORDER})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable(names(family))
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200, fsType=0,
                sCapHeight=700, sxHeight=500, version=4)
    fb.setupPost()


def ligature_gsub(font):
    from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
    addOpenTypeFeaturesFromString(font, "languagesystem DFLT dflt; languagesystem latn dflt;\n"
                                        "feature liga { sub f i by f_i; } liga;\n")


def truetype(family="Zt Mini"):
    fb = FontBuilder(UPEM, isTTF=True)
    glyphs = {}
    for g in ORDER:
        pen = TTGlyphPen(None)
        draw(pen, g)
        glyphs[g] = pen.glyph()
    fb.setupGlyphOrder(ORDER)
    fb.setupGlyf(glyphs)
    common(fb, family)
    ligature_gsub(fb.font)
    return fb


def cff(family="Zt Mini Cff"):
    fb = FontBuilder(UPEM, isTTF=False)
    charstrings = {}
    for g in ORDER:
        pen = T2CharStringPen(ADVANCES[g], None)
        draw(pen, g)
        charstrings[g] = pen.getCharString()
    fb.setupGlyphOrder(ORDER)
    fb.setupCFF(family.replace(" ", "") + "-Regular", {"FullName": family + " Regular"}, charstrings, {})
    common(fb, family)
    ligature_gsub(fb.font)
    return fb


def fix_side_bearings(fb):
    """Left side bearings equal to each glyph's xMin, as font readers expect."""
    from fontTools.pens.boundsPen import BoundsPen
    glyphset = fb.font.getGlyphSet()
    hmtx = fb.font["hmtx"]
    glyf = fb.font["glyf"] if "glyf" in fb.font else None
    for g in ORDER:
        if glyf is not None:
            glyf[g].recalcBounds(glyf)
            lsb = getattr(glyf[g], "xMin", 0)
        else:
            pen = BoundsPen(glyphset)
            glyphset[g].draw(pen)
            lsb = pen.bounds[0] if pen.bounds else 0
        hmtx.metrics[g] = (ADVANCES[g], lsb)
    return fb


def main():
    fix_side_bearings(truetype()).save("mini.ttf")
    fix_side_bearings(cff()).save("mini.otf")
    collection = TTCollection()
    collection.fonts = [TTFont("mini.ttf"), TTFont("mini.ttf")]
    collection.save("mini.ttc")
    fb = fix_side_bearings(truetype("Zt Mini Var"))
    fb.setupFvar([("wght", 100, 400, 900, "Weight")], [])
    fb.save("mini-var.ttf")


main()
