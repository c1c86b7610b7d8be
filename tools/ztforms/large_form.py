#!/usr/bin/env python3
"""Large forms for benchmarks.

The mixed form: on every page 20 text fields with number formats, 10 check boxes,
a radio group of 5 buttons, 5 lists and combo boxes and 4 push buttons (40 fields
a page). The sums form (--sums): on every page 40 text fields with number formats
(p0_in0 ... p0_in39) and 4 fields that add up 10 of them each (p0_sum0 ...), listed
in the calculation order; with --filled every field has a value and the form asks
viewers to draw its fields anew (NeedAppearances); with --script-sums (instead of --sums)
the sums are scripts of the form's own rather than the standard sum function.

Usage: large_form.py OUT [PAGES] [--sums | --script-sums [--filled]]   (50 pages, 2,000 fields to fill by default)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from raw_pdf import raw_pdf  # noqa: E402

BUTTON_ACTIONS = ["<< /S /ResetForm >>", "<< /S /Named /N /NextPage >>",
                  "<< /S /JavaScript /JS (app.alert\\('Saved'\\);) >>", "<< /S /URI /URI (https://example.org) >>"]


class FormObjects:
    """Object bodies numbered from 1: the catalog (1) and the page tree (2) are
    written last, by finish()."""

    def __init__(self):
        self.objects = [None, None]
        self.page_ids = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def new_page(self):
        page = self.add(None)
        self.page_ids.append(page)
        return page

    def finish(self, annots_by_page, acroform):
        for page, annots in zip(self.page_ids, annots_by_page):
            self.objects[page - 1] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [%s] >>"
                                      % " ".join("%d 0 R" % a for a in annots))
        self.objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << %s >> >>" % acroform
        self.objects[1] = ("<< /Type /Pages /Kids [%s] /Count %d >>"
                           % (" ".join("%d 0 R" % p for p in self.page_ids), len(self.page_ids)))
        return raw_pdf(self.objects)


def refs(numbers):
    return " ".join("%d 0 R" % n for n in numbers)


def large_form(pages):
    form = FormObjects()
    add = form.add
    fields, annots_by_page = [], []

    for p in range(pages):
        page = form.new_page()
        annots = []
        annots_by_page.append(annots)

        def widget(y, x=40):
            return "/Type /Annot /Subtype /Widget /P %d 0 R /Rect [%d %d %d %d]" % (page, x, y, x + 150, y + 14)

        for i in range(20):
            f = add("<< /FT /Tx /T (p%d_text%d) /DA (/Helv 10 Tf 0 g) /MaxLen 12 /V (%d) %s "
                    "/AA << /F << /S /JavaScript /JS (AFNumber_Format\\(2, 0, 0, 0, \"$\", true\\);) >> "
                    "/K << /S /JavaScript /JS (AFNumber_Keystroke\\(2, 0, 0, 0, \"$\", true\\);) >> >> >>"
                    % (p, i, i * 7, widget(760 - 18 * i)))
            fields.append(f)
            annots.append(f)
        on = add("<< /Length 0 >>\nstream\n\nendstream")
        for i in range(10):
            state = "Yes" if i % 2 else "Off"
            f = add("<< /FT /Btn /T (p%d_box%d) /V /%s /AS /%s /AP << /N << /Yes %d 0 R /Off %d 0 R >> >> "
                    "/MK << /CA (4) /R 0 >> %s >>" % (p, i, state, state, on, on, widget(760 - 18 * i, 300)))
            fields.append(f)
            annots.append(f)
        group = add(None)
        kids = []
        for i in range(5):
            k = add("<< /Parent %d 0 R /AS /Off /AP << /N << /c%d %d 0 R /Off %d 0 R >> >> %s >>"
                    % (group, i, on, on, widget(560 - 18 * i, 300)))
            kids.append(k)
            annots.append(k)
        form.objects[group - 1] = ("<< /FT /Btn /Ff 49152 /T (p%d_choice) /V /c2 /Kids [%s] >>"
                              % (p, " ".join("%d 0 R" % k for k in kids)))
        fields.append(group)
        for i in range(5):
            f = add("<< /FT /Ch /Ff %d /T (p%d_list%d) /Opt [[(a) (Apple)] [(b) (Banana)] (Cherry) (Date) (Elder)] "
                    "/V (b) /DA (/Helv 0 Tf 0 g) %s >>" % (131072 if i % 2 else 0, p, i, widget(440 - 18 * i, 300)))
            fields.append(f)
            annots.append(f)
        for i, action in enumerate(BUTTON_ACTIONS):
            f = add("<< /FT /Btn /Ff 65536 /T (p%d_button%d) /A %s %s >>" % (p, i, action, widget(340 - 18 * i, 300)))
            fields.append(f)
            annots.append(f)
    return form.finish(annots_by_page, "/Fields [%s] /DA (/Helv 0 Tf 0 g)" % refs(fields))


NUMBER_SCRIPTS = ("/AA << /F << /S /JavaScript /JS (AFNumber_Format\\(2, 0, 0, 0, \"\", true\\);) >> "
                  "/K << /S /JavaScript /JS (AFNumber_Keystroke\\(2, 0, 0, 0, \"\", true\\);) >> %s>>")


def custom_sum(p, k):
    """A sum of the page's ten inputs of group k by a script of the form's own (no AFSimple_Calculate)."""
    terms = " + ".join('Number\\(this.getField\\("p%d_in%d"\\).value\\)' % (p, 10 * k + i) for i in range(10))
    return "/C << /S /JavaScript /JS (event.value = %s;) >> " % terms


def sums_form(pages, filled=False, scripted=False):
    form = FormObjects()
    add = form.add
    fields, sums, annots_by_page = [], [], []

    for p in range(pages):
        page = form.new_page()
        annots = []
        annots_by_page.append(annots)

        def widget(x, y):
            return "/Type /Annot /Subtype /Widget /F 4 /P %d 0 R /Rect [%d %d %d %d]" % (page, x, y, x + 120, y + 14)

        for i in range(40):
            value = "/V (%d.5)" % (i % 97) if filled else ""
            f = add("<< /FT /Tx /T (p%d_in%d) /DA (/Helv 10 Tf 0 g) %s %s %s >>"
                    % (p, i, value, NUMBER_SCRIPTS % "", widget(40 + 140 * (i // 20), 760 - 18 * (i % 20))))
            fields.append(f)
            annots.append(f)
        for k in range(4):
            names = ", ".join('\\"p%d_in%d\\"' % (p, 10 * k + i) for i in range(10))
            calculate = "/C << /S /JavaScript /JS (AFSimple_Calculate\\(\"SUM\", [%s]\\);) >> " % names
            if scripted:
                calculate = custom_sum(p, k)
            value = "/V (%d)" % (100 + k) if filled else ""
            f = add("<< /FT /Tx /T (p%d_sum%d) /DA (/Helv 10 Tf 0 g) %s %s %s >>"
                    % (p, k, value, NUMBER_SCRIPTS % calculate, widget(340, 760 - 18 * k)))
            fields.append(f)
            sums.append(f)
            annots.append(f)
    return form.finish(annots_by_page, "/Fields [%s] /CO [%s] /DA (/Helv 0 Tf 0 g)%s"
                       % (refs(fields), refs(sums), " /NeedAppearances true" if filled else ""))


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    pages = int(args[1]) if len(args) > 1 else 50
    with open(args[0], "wb") as out:
        if "--script-sums" in sys.argv:
            out.write(sums_form(pages, "--filled" in sys.argv, scripted=True))
        else:
            out.write(sums_form(pages, "--filled" in sys.argv) if "--sums" in sys.argv else large_form(pages))
