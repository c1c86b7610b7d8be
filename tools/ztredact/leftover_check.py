#!/usr/bin/env python3
"""Nothing of a marked word left anywhere in the saved file, checked with outside programs.

Each case is a hand-made file with words under a mark (in the page's text, in the cell
of a tiling pattern that a path paints partly or wholly under the mark, in a Form XObject,
in an annotation's appearance stream, in a form field's appearance, in the alternate
text of marked content, in a resource that nothing draws, and drawn outside the
MediaBox of a page marked whole) and words away from it. The layered cases draw the words
through a soft-mask group, forms three deep, a tiling cell that draws a form, a Type 3
glyph whose procedure shows text, a pattern beside a damaged form (a stray ")", a cut Flate
stream), a damaged form and a damaged tiling cell under the mark, a damaged form on another
page sharing the resources, a form that paints with a pattern colour on a page marked
whole, an older revision of the page's content, a form and a soft-mask group (set by the
page or by a form) whose boxes miss the mark while their text lies under it, forms 12, 13
and 20 deep sharing the page's resources beside a pattern wholly under the mark, a Type 3
font shared with a second page or a form on it (that page drawn pixel for pixel as
before, read by pdftoppm), a Type 3 code that only the base encoding names, and a Type 3
glyph away from the mark whose procedure shows text outside its box, under the mark. A soft
mask whose group is damaged, forms 64 deep and an annotation whose appearance shows a
word outside its box under the mark are refused by name, no file written. The mark is
added with
ztredact mark and applied with ztredact apply, which saves the whole file. Then, for
every case:
- no marked word is in the raw bytes of the file, in any stream found in them decoded
  (stream_scan: objects nothing references and older revisions too), in qpdf --qdf
  --object-streams=disable of it, in mutool show -b of any of its objects, or in what
  pdftotext reads;
- qpdf --check passes;
- every word pdftotext read outside the marks before is read again, its box within
  0.01 pt of where it was.

Usage: leftover_check.py ZTREDACT
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "ztforms"))
from checks import check, summary  # noqa: E402
from raw_pdf import raw_pdf, with_update  # noqa: E402
from stream_scan import words_left  # noqa: E402

ZTREDACT = sys.argv[1]
FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, **kwargs)


def stream(entries, data):
    return "<< %s /Length %d >>\nstream\n%s\nendstream" % (entries, len(data), data)


def text(x, y, words, size=12):
    return "BT /F1 %d Tf %d %d Td (%s) Tj ET\n" % (size, x, y, words)


def one_page(content, resources="", annots="", extra=(), catalog_extra=""):
    """Objects: 1 catalog, 2 pages, 3 page, 4 font, 5 content, then the extra bodies (6, 7, ...)."""
    return [
        "<< /Type /Catalog /Pages 2 0 R %s >>" % catalog_extra,
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
        "/Resources << /Font << /F1 4 0 R >> %s >> %s >>" % (resources, annots),
        FONT,
        stream("", content),
    ] + list(extra)


KEEP = text(100, 300, "Keepme words") + text(300, 100, "Another keeper")
MARK = (90, 600, 320, 720)


def tiling(cell_words, step=(200, 40)):
    return stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 %d %d] /XStep %d /YStep %d "
                  "/Resources << /Font << /F1 4 0 R >> >>" % (step[0], step[1], step[0], step[1]),
                  "BT /F1 10 Tf 5 15 Td (%s) Tj ET" % cell_words)


def form(words, x=0, y=0):
    return stream("/Type /XObject /Subtype /Form /BBox [0 0 300 100] /Resources << /Font << /F1 4 0 R >> >>",
                  text(x, y, words))


CASES = [
    # name, objects, page of the mark, mark, words under it
    ("page text", one_page(text(100, 650, "PLAINSECRET") + KEEP), 1, MARK, ["PLAINSECRET"]),
    # The path covers more than the mark: it is painted around it, and its pattern's cell
    # puts the word under the mark in some tile.
    ("tiling pattern partly under", one_page("q /Pattern cs /P1 scn 50 600 400 80 re f Q\n" + KEEP,
                                             "/Pattern << /P1 6 0 R >>", extra=[tiling("PATSECRET")]),
     1, (40, 590, 260, 690), ["PATSECRET"]),
    ("tiling pattern wholly under", one_page("q /Pattern cs /P1 scn 100 620 200 80 re f Q\n" + KEEP,
                                             "/Pattern << /P1 6 0 R >>", extra=[tiling("PATWHOLE")]),
     1, MARK, ["PATWHOLE"]),
    ("tiling pattern stroked", one_page("q /Pattern CS /P1 SCN 20 w 100 630 300 40 re S Q\n" + KEEP,
                                        "/Pattern << /P1 6 0 R >>", extra=[tiling("PATSTROKE")]),
     1, MARK, ["PATSTROKE"]),
    ("form partly under", one_page("q 1 0 0 1 100 640 cm /Fm1 Do Q\n" + KEEP, "/XObject << /Fm1 6 0 R >>",
                                   extra=[form("FORMSECRET")]), 1, MARK, ["FORMSECRET"]),
    ("form nothing draws", one_page(text(100, 650, "SEENSECRET") + KEEP, "/XObject << /Unused 6 0 R >>",
                                    extra=[form("UNUSEDSECRET")]), 1, MARK, ["SEENSECRET", "UNUSEDSECRET"]),
    ("alternate text", one_page("/Span << /ActualText (ALTSECRET) >> BDC " + text(100, 650, "ALTWORD") + "EMC\n"
                                "/Span /MC1 BDC " + text(100, 620, "PROPWORD") + "EMC\n" + KEEP,
                                "/Properties << /MC1 << /ActualText (PROPSECRET) >> >>"),
     1, MARK, ["ALTSECRET", "ALTWORD", "PROPSECRET", "PROPWORD"]),
    ("annotation appearance", one_page(KEEP, annots="/Annots [6 0 R]", extra=[
        "<< /Type /Annot /Subtype /FreeText /Rect [100 640 300 680] /DA (/Helv 12 Tf 0 g) "
        "/Contents (NOTESECRET) /AP << /N 7 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 40] /Resources << /Font << /F1 4 0 R >> >>",
               text(5, 10, "APSECRET"))]), 1, MARK, ["NOTESECRET", "APSECRET"]),
    ("field appearance", one_page(KEEP, annots="/Annots [6 0 R]", catalog_extra="/AcroForm << /Fields [6 0 R] >>",
                                  extra=[
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (FIELDSECRET) /Rect [100 640 300 680] /P 3 0 R "
        "/DA (/Helv 12 Tf 0 g) /AP << /N 7 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 40] /Resources << /Font << /F1 4 0 R >> >>",
               "/Tx BMC " + text(5, 10, "WIDGETSECRET") + "EMC")]), 1, MARK, ["FIELDSECRET", "WIDGETSECRET"]),
]


# --- content drawn in layers: every stream that can draw under the mark -----------

def flate_stream(entries, data, cut=0):
    """A Flate stream of the content; `cut` bytes taken off its end damage it."""
    packed = zlib.compress(data.encode("latin-1"))
    packed = packed[:len(packed) - cut] if cut else packed
    return stream(entries + " /Filter /FlateDecode", packed.decode("latin-1"))


def deep_forms():
    """Three forms, each drawing the next; the third holds a word under the mark and one away from it."""
    def nested(number, body):
        return stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                      "/Resources << /Font << /F1 4 0 R >> /XObject << /Fm %d 0 R >> >>" % number, body)
    return one_page("/Fm1 Do\n" + KEEP, "/XObject << /Fm1 6 0 R >>", extra=[
        nested(7, "q /Fm Do Q"),
        nested(8, "q /Fm Do Q"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >>",
               text(100, 650, "DEEPSECRET") + text(100, 200, "Deep keeper"))])


def soft_mask_group():
    """A full-page fill through a soft mask whose group shows a word under the mark."""
    group = stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceGray >> "
                   "/Resources << /Font << /F1 4 0 R >> >>", "1 g 0 0 612 792 re f 0 g " + text(100, 650, "MASKSECRET"))
    return one_page("q /GS1 gs 0 0 1 rg 0 0 612 792 re f Q\n" + KEEP,
                    "/ExtGState << /GS1 << /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >> >>",
                    extra=[group])


def tiling_through_form():
    """A tiling pattern whose cell draws a form that holds the word, painted partly under the mark."""
    cell = stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 200 40] /XStep 200 /YStep 40 "
                  "/Resources << /XObject << /Fc 7 0 R >> >>", "/Fc Do")
    inner = stream("/Type /XObject /Subtype /Form /BBox [0 0 200 40] /Resources << /Font << /F1 4 0 R >> >>",
                   "BT /F1 10 Tf 5 15 Td (TILESECRET) Tj ET")
    return one_page("q /Pattern cs /P1 scn 50 600 400 80 re f Q\n" + KEEP, "/Pattern << /P1 6 0 R >>",
                    extra=[cell, inner])


def type3_text():
    """A Type 3 font whose glyph a draws the word T3SECRET with another font; a shown under the mark, b away from it."""
    proc_a = stream("", "1000 0 d0 BT /F1 100 Tf 0 0 Td (T3SECRET) Tj ET")
    proc_b = stream("", "1000 0 d0 BT /F1 100 Tf 0 0 Td (T3KEEP) Tj ET")
    font = ("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
            "/CharProcs << /a 7 0 R /b 8 0 R >> /Encoding << /Type /Encoding /Differences [97 /a /b] >> "
            "/FirstChar 97 /LastChar 98 /Widths [1000 1000] /Resources << /Font << /F1 4 0 R >> >> >>")
    bodies = one_page("BT /T3 12 Tf 100 650 Td (a) Tj ET BT /T3 12 Tf 100 200 Td (b) Tj ET\n" + KEEP,
                      extra=[font, proc_a, proc_b])
    bodies[2] = bodies[2].replace("/Font << /F1 4 0 R >>", "/Font << /F1 4 0 R /T3 6 0 R >>")
    return bodies


def type3_outside_box():
    """A Type 3 glyph shown away from the mark whose procedure shows T3OUTSECRET outside
    the glyph's box, 350 pt above it, under the mark. The glyph goes with its procedure; its
    code is the space, so no word away from the mark goes with it."""
    return type3_page("BT /T3 12 Tf 100 300 Td ( ) Tj ET BT /T3 12 Tf 100 200 Td (b) Tj ET\n",
                      "/reach 7 0 R /b 8 0 R", "/Differences [32 /reach 98 /b]",
                      ["1000 0 d0 BT /F1 1000 Tf 0 29167 Td (T3OUTSECRET) Tj ET", "1000 0 d0 0 0 800 800 re f"])


def damaged_form_beside(damage):
    """A pattern wholly under the mark beside a form away from it that shares the page's resources
    and is damaged: a stray ")" in its content, or its Flate stream cut short."""
    words = text(300, 200, "Beside words")
    entries = "/Type /XObject /Subtype /Form /BBox [250 150 612 300]"
    damaged = stream(entries, words + ") Tj") if damage == "paren" else flate_stream(entries, words + " " * 200, cut=6)
    return one_page("q /Pattern cs /P1 scn 100 620 200 80 re f Q\n/Fm1 Do\n" + KEEP,
                    "/Pattern << /P1 6 0 R >> /XObject << /Fm1 7 0 R >>", extra=[tiling("PATWHOLE"), damaged])


def damaged_form_under():
    """A form under the mark whose content has a stray ")": its draw goes with the mark's area."""
    return one_page("/Fm1 Do\n" + KEEP, "/XObject << /Fm1 6 0 R >>", extra=[
        stream("/Type /XObject /Subtype /Form /BBox [100 600 300 700] /Resources << /Font << /F1 4 0 R >> >>",
               text(100, 650, "BROKENSECRET") + ") Tj")])


def whole_page_later_do():
    """A page marked whole that fills a square with a tiling pattern and then draws a form, which
    paints with the pattern colour still in force; a second page keeps its words."""
    bodies = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Resources << /Font << /F1 4 0 R >> "
        "/Pattern << /P1 8 0 R >> /XObject << /Fm1 9 0 R >> >> >>",
        FONT,
        stream("", "/Pattern cs /P1 scn 100 600 200 80 re f\n/Fm1 Do\n" + text(100, 300, "PAGEWORD")),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R /Resources << /Font << /F1 4 0 R >> >> >>",
        stream("", KEEP),
        tiling("CELLWORD"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >>",
               "0 0 50 50 re f " + text(100, 500, "FORMWORD")),
    ]
    return bodies


def damaged_form_on_another_page():
    """Two pages inheriting their resources: the first draws a form with a word under the mark,
    the second a damaged form (a stray ")") that resolves its names in the same dictionary."""
    return [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 /Resources << /Font << /F1 4 0 R >> "
        "/XObject << /Fm1 8 0 R /Fm2 9 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>",
        FONT,
        stream("", "/Fm1 Do\n" + KEEP),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R >>",
        stream("", "/Fm2 Do"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792]", text(100, 650, "INHERITSECRET")),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792]", text(100, 400, "Second page words") + ") Tj"),
    ]


def older_revision():
    """The word under the mark in the page's content of the first revision and of the update
    that wrote that content again with one more line."""
    first = raw_pdf(one_page(text(100, 650, "REVSECRET") + KEEP))
    return with_update(first, {5: stream("", text(100, 650, "REVSECRET") + KEEP + text(100, 400, "Added later"))})


def outside_box_form():
    """A form whose box lies away from the mark (a cropped page placed as a form) and whose
    content shows a word outside that box, under the mark, and one inside it."""
    return one_page("q /Fm1 Do Q\n" + KEEP, "/XObject << /Fm1 6 0 R >>", extra=[
        stream("/Type /XObject /Subtype /Form /BBox [400 100 520 150] /Resources << /Font << /F1 4 0 R >> >>",
               text(100, 650, "OUTBOXSECRET") + text(410, 120, "Inbox words"))])


def outside_box_mask(inside_form=False):
    """A soft mask whose group's box misses the mark and whose content shows a word outside
    it, under the mark; set by the page, or inside a form whose box misses the mark too."""
    group = stream("/Type /XObject /Subtype /Form /BBox [400 100 520 150] /Group << /S /Transparency /CS /DeviceGray >> "
                   "/Resources << /Font << /F1 4 0 R >> >>",
                   "1 g 400 100 120 50 re f 0 g " + text(100, 650, "MASKOUTSECRET"))
    state = "/ExtGState << /GS1 << /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >> >>"
    if not inside_form:
        return one_page("q /GS1 gs 0 0 1 rg 380 80 200 100 re f Q\n" + KEEP, state, extra=[group])
    form_body = stream("/Type /XObject /Subtype /Form /BBox [380 80 580 180] /Resources << %s >>" % state,
                       "q /GS1 gs 0 0 1 rg 380 80 200 100 re f Q")
    return one_page("/Fm1 Do\n" + KEEP, "/XObject << /Fm1 7 0 R >>", extra=[group, form_body])


def shared_resource_chain(depth):
    """A pattern wholly under the mark beside `depth` forms, each drawing the next, that
    resolve their names in the page's resources; the last shows a word away from the mark."""
    names = " ".join("/Fm%d %d 0 R" % (i + 1, 7 + i) for i in range(depth))
    forms = [stream("/Type /XObject /Subtype /Form /BBox [0 0 612 400]",
                    "/Fm%d Do" % (i + 2) if i + 1 < depth else text(100, 200, "Deepest keeper"))
             for i in range(depth)]
    return one_page("q /Pattern cs /P1 scn 100 620 200 80 re f Q\n/Fm1 Do\n" + KEEP,
                    "/Pattern << /P1 6 0 R >> /XObject << %s >>" % names, extra=[tiling("CHAINSECRET")] + forms)


def type3_font(procs, encoding):
    return ("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
            "/CharProcs << %s >> /Encoding << /Type /Encoding %s >> /FirstChar 97 /LastChar 99 "
            "/Widths [1000 1000 1000] /Resources << /Font << /F1 4 0 R >> >> >>" % (procs, encoding))


def type3_page(content, procs, encoding, procedures):
    """One page showing the content with a Type 3 font /T3 (object 6, its procedures 7 on) beside F1."""
    bodies = one_page(content + KEEP, extra=[type3_font(procs, encoding)] + [stream("", p) for p in procedures])
    bodies[2] = bodies[2].replace("/Font << /F1 4 0 R >>", "/Font << /F1 4 0 R /T3 6 0 R >>")
    return bodies


def shared_type3(through_form):
    """A Type 3 font shown by the marked page, glyph a under the mark (its procedure shows
    SHAREDT3SECRET) and b away from it, and by the second page (or a form the second page
    draws), glyphs b and c."""
    second = "BT /T3 24 Tf 100 500 Td (bc) Tj ET\n" + KEEP
    bodies = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
        "/Resources << /Font << /F1 4 0 R /T3 8 0 R >> >> >>",
        FONT,
        stream("", "BT /T3 12 Tf 100 650 Td (a) Tj ET BT /T3 12 Tf 100 200 Td (b) Tj ET\n" + KEEP),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R "
        "/Resources << /Font << /F1 4 0 R >> /XObject << /Fm 12 0 R >> >> >>",
        stream("", "/Fm Do" if through_form else second),
        type3_font("/a 9 0 R /b 10 0 R /c 11 0 R", "/Differences [97 /a /b /c]"),
        stream("", "1000 0 d0 BT /F1 100 Tf 0 0 Td (SHAREDT3SECRET) Tj ET"),
        stream("", "1000 0 d0 0 0 800 800 re f"),
        stream("", "1000 0 d0 100 100 400 900 re f"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 4 0 R /T3 8 0 R >> >>",
               second),
    ]
    if not through_form:
        bodies[5] = bodies[5].replace("/Font << /F1 4 0 R >>", "/Font << /F1 4 0 R /T3 8 0 R >>")
    return bodies


def base_encoding_type3():
    """A Type 3 font whose Differences name only code 97 (a, its procedure showing BASET3SECRET,
    under the mark); code 98, shown away from the mark, draws b through the standard encoding."""
    return type3_page("BT /T3 12 Tf 100 650 Td (a) Tj ET BT /T3 12 Tf 100 200 Td (b) Tj ET\n",
                      "/a 7 0 R /b 8 0 R", "/Differences [97 /a]",
                      ["1000 0 d0 BT /F1 100 Tf 0 0 Td (BASET3SECRET) Tj ET", "1000 0 d0 0 0 800 800 re f"])


def appearance_outside_box():
    """An annotation beside the mark whose appearance shows a word outside its box, which its
    placement puts under the mark: no rewrite touches it, so the apply's check refuses."""
    return one_page(KEEP, annots="/Annots [6 0 R]", extra=[
        "<< /Type /Annot /Subtype /Square /Rect [400 100 500 150] /AP << /N 7 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 100 50] /Resources << /Font << /F1 4 0 R >> >>",
               "0 0 100 50 re S " + text(-300, 550, "APOUTSECRET"))])


LAYERED = [
    ("soft-mask group", soft_mask_group(), 1, MARK, ["MASKSECRET"]),
    ("form at depth 3", deep_forms(), 1, MARK, ["DEEPSECRET"]),
    ("tiling cell through a form", tiling_through_form(), 1, (40, 590, 260, 690), ["TILESECRET"]),
    ("type 3 glyph that shows text", type3_text(), 1, MARK, ["T3SECRET"]),
    ("damaged form beside a pattern", damaged_form_beside("paren"), 1, MARK, ["PATWHOLE"]),
    ("cut flate form beside a pattern", damaged_form_beside("cut"), 1, MARK, ["PATWHOLE"]),
    ("damaged form under the mark", damaged_form_under(), 1, MARK, ["BROKENSECRET"]),
    # A cell that can't be read can't be rewritten: the painting partly under the mark goes.
    ("damaged tiling cell partly under", one_page("q /Pattern cs /P1 scn 50 600 400 80 re f Q\n" + KEEP,
                                                  "/Pattern << /P1 6 0 R >>",
                                                  extra=[tiling("CELLSECRET) Tj ET ] (")]),
     1, (40, 590, 260, 690), ["CELLSECRET"]),
    ("whole page with a later Do", whole_page_later_do(), 1, (0, 0, 612, 792), ["CELLWORD", "FORMWORD", "PAGEWORD"]),
    ("damaged form on another page", damaged_form_on_another_page(), 1, MARK, ["INHERITSECRET"]),
    ("older revision", older_revision(), 1, MARK, ["REVSECRET"]),
    ("form with text outside its box", outside_box_form(), 1, MARK, ["OUTBOXSECRET"]),
    ("soft-mask group with text outside its box", outside_box_mask(), 1, MARK, ["MASKOUTSECRET"]),
    ("soft mask set in a form away from the mark", outside_box_mask(inside_form=True), 1, MARK, ["MASKOUTSECRET"]),
    ("forms 12 deep sharing the page's resources", shared_resource_chain(12), 1, MARK, ["CHAINSECRET"]),
    ("forms 13 deep sharing the page's resources", shared_resource_chain(13), 1, MARK, ["CHAINSECRET"]),
    ("forms 20 deep sharing the page's resources", shared_resource_chain(20), 1, MARK, ["CHAINSECRET"]),
    # The other page draws the shared font as before, pixel for pixel.
    ("type 3 font shared by two pages", shared_type3(False), 1, MARK, ["SHAREDT3SECRET"], [2]),
    ("type 3 font shared with a form of another page", shared_type3(True), 1, MARK, ["SHAREDT3SECRET"], [2]),
    ("type 3 code named by the base encoding", base_encoding_type3(), 1, MARK, ["BASET3SECRET"]),
    ("type 3 glyph that shows text outside its box", type3_outside_box(), 1, MARK, ["T3OUTSECRET"]),
]


def whole_page_case():
    """A page marked whole that draws left of its MediaBox; a second page keeps its words."""
    bodies = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Resources << /Font << /F1 4 0 R >> "
        "/Pattern << /P1 8 0 R >> >> >>",
        FONT,
        stream("", text(100, 650, "PAGESECRET") + text(-500, 400, "OUTSIDESECRET") +
               "/Pattern cs /P1 scn 700 100 200 200 re f\n" + text(100, 900, "ABOVESECRET")),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R /Resources << /Font << /F1 4 0 R >> >> >>",
        stream("", KEEP),
        tiling("OFFPAGESECRET"),
    ]
    return ("whole page", bodies, 1, (0, 0, 612, 792), ["PAGESECRET", "OUTSIDESECRET", "ABOVESECRET", "OFFPAGESECRET"])


# --- reading with the outside tools ----------------------------------------------

def pdftotext_words(pdf):
    """(page, text, x0, y0, x1, y1) of every word pdftotext finds."""
    html = run(["pdftotext", "-bbox", pdf, "-"]).stdout.decode(errors="replace")
    out = []
    for page, body in enumerate(re.split(r"<page ", html)[1:], start=1):
        for m in re.finditer(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>',
                             body):
            out.append((page, m.group(5)) + tuple(float(m.group(i)) for i in range(1, 5)))
    return out


def mutool_objects(pdf):
    """Every object of the file as mutool show -b prints it, streams decoded."""
    trailer = run(["mutool", "show", pdf, "trailer"]).stdout.decode(errors="replace")
    size = int(re.search(r"/Size\s+(\d+)", trailer).group(1))
    return b"".join(run(["mutool", "show", "-b", pdf, str(n)]).stdout for n in range(1, size))


def outside_marks(word, mark, height=792):
    """Whether a pdftotext word box (top-left origin) lies clear of the mark (page space)."""
    _, _, x0, y0, x1, y1 = word
    mx0, my0, mx1, my1 = mark
    return x1 <= mx0 or x0 >= mx1 or height - y0 <= my0 or height - y1 >= my1


def rendered(pdf, page, root):
    """The page drawn by pdftoppm, as the bytes of its PPM file."""
    run(["pdftoppm", "-r", "72", "-f", str(page), "-l", str(page), "-singlefile", pdf, root])
    with open(root + ".ppm", "rb") as f:
        return f.read()


def check_case(work, name, bodies, page, mark, secrets, same_pages=()):
    slug = re.sub(r"\W+", "-", name)
    src = os.path.join(work, slug + ".pdf")
    with open(src, "wb") as f:
        f.write(bodies if isinstance(bodies, bytes) else raw_pdf(bodies))
    marked = os.path.join(work, slug + "-marked.pdf")
    out = os.path.join(work, slug + "-applied.pdf")
    held = words_left(src, secrets)
    check(len(held) == len(secrets), "%s: the file to redact holds only %s of %s" % (name, sorted(held), secrets))
    made = run([ZTREDACT, "mark", src, str(page), ",".join(str(v) for v in mark), marked])
    check(made.returncode == 0, "%s: mark: %s" % (name, made.stderr.decode()))
    applied = run([ZTREDACT, "apply", marked, out])
    check(applied.returncode == 0, "%s: apply: %s" % (name, applied.stderr.decode()))
    if applied.returncode != 0:
        return
    qcheck = run(["qpdf", "--check", out])
    # A file damaged before keeps its damage away from the mark.
    check(qcheck.returncode == 0 or run(["qpdf", "--check", src]).returncode != 0,
          "%s: qpdf --check: %s" % (name, qcheck.stdout.decode()[-300:]))
    with open(out, "rb") as f:
        raw = f.read()
    qdf = run(["qpdf", "--qdf", "--object-streams=disable", out, "-"]).stdout
    check(len(qdf) > 0, "%s: qpdf --qdf wrote nothing" % name)
    shown = mutool_objects(out)
    check(len(shown) > 0, "%s: mutool show printed nothing" % name)
    read = " ".join(w[1] for w in pdftotext_words(out))
    left = words_left(out, secrets)
    check(not left, "%s: left in the saved file: %s" % (name, left))
    for secret in secrets:
        word = secret.encode()
        check(word not in raw, "%s: %s is in the raw bytes" % (name, secret))
        check(word not in qdf, "%s: %s is in qpdf --qdf of the file" % (name, secret))
        check(word not in shown, "%s: %s is in an object mutool shows" % (name, secret))
        check(secret not in read, "%s: pdftotext reads %s" % (name, secret))

    for other in same_pages:
        drawn = rendered(src, other, os.path.join(work, slug + "-before-%d" % other))
        check(len(drawn) > 100 and drawn == rendered(out, other, os.path.join(work, slug + "-after-%d" % other)),
              "%s: page %d is not drawn as it was" % (name, other))

    before = [w for w in pdftotext_words(src) if w[1] not in secrets and (w[0] != page or outside_marks(w, mark))]
    after = pdftotext_words(out)
    check(before, "%s: the case has words away from the mark" % name)
    for word in before:
        same = [w for w in after if w[0] == word[0] and w[1] == word[1] and
                all(abs(a - b) <= 0.01 for a, b in zip(w[2:], word[2:]))]
        check(same, "%s: %r on page %d moved or went: %s" % (name, word[1], word[0],
                                                              [w for w in after if w[1] == word[1]]))


def damaged_soft_mask():
    """A soft mask whose group, holding a word under the mark, has a stray ")"."""
    group = stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >>",
                   text(100, 650, "MASKSECRET") + ") Tj")
    return one_page("q /GS1 gs 0 0 612 792 re f Q\n" + KEEP,
                    "/ExtGState << /GS1 << /SMask << /S /Luminosity /G 6 0 R >> >> >>", extra=[group])


def check_refused(work, name, bodies, page, mark, message):
    """The apply refuses with the message and writes no file."""
    slug = re.sub(r"\W+", "-", name)
    src, marked, out = (os.path.join(work, slug + suffix) for suffix in (".pdf", "-marked.pdf", "-applied.pdf"))
    with open(src, "wb") as f:
        f.write(raw_pdf(bodies))
    run([ZTREDACT, "mark", src, str(page), ",".join(str(v) for v in mark), marked])
    applied = run([ZTREDACT, "apply", marked, out])
    check(applied.returncode != 0 and message in applied.stderr.decode(),
          "%s: apply: exit %d, %s" % (name, applied.returncode, applied.stderr.decode()))
    check(not os.path.exists(out), "%s: a refused apply wrote a file" % name)


def main():
    for tool in ("qpdf", "pdftotext", "pdftoppm", "mutool"):
        check(shutil.which(tool) is not None, "%s is not installed" % tool)
    work = tempfile.mkdtemp(prefix="ztredact-leftover-")
    try:
        for case in CASES + [whole_page_case()] + LAYERED:
            check_case(work, *case)
        check_refused(work, "damaged soft-mask group", damaged_soft_mask(), 1, MARK,
                      "the soft mask group of graphics state /GS1 (object 6) can't be read (its content is damaged)")
        # Forms 33 deep and more are not read: the one too deep is named.
        check_refused(work, "forms 64 deep sharing the page's resources", shared_resource_chain(64), 1, MARK,
                      "page 1: form /Fm33 (object 39) is nested 33 forms deep, too deep to be read")
        check_refused(work, "appearance with text outside its box", appearance_outside_box(), 1, MARK,
                      "were still found under the marks (page 1, object ")
    finally:
        if os.environ.get("ZT_KEEP") is None:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept " + work)
    return summary("ztredact leftover checks")


if __name__ == "__main__":
    sys.exit(main())
