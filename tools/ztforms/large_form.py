#!/usr/bin/env python3
"""A large form for benchmarks: on every page 20 text fields with number formats,
10 check boxes, a radio group of 5 buttons, 5 lists and combo boxes and 4 push
buttons (40 fields a page).

Usage: large_form.py OUT [PAGES]   (50 pages, 2,000 fields by default)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from raw_pdf import raw_pdf  # noqa: E402

BUTTON_ACTIONS = ["<< /S /ResetForm >>", "<< /S /Named /N /NextPage >>",
                  "<< /S /JavaScript /JS (app.alert\\('Saved'\\);) >>", "<< /S /URI /URI (https://example.org) >>"]


def large_form(pages):
    objects = [None, None]  # the catalog and the page tree, written last
    fields, page_ids = [], []

    def add(body):
        objects.append(body)
        return len(objects)

    for p in range(pages):
        page = add(None)
        page_ids.append(page)
        annots = []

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
        objects[group - 1] = ("<< /FT /Btn /Ff 49152 /T (p%d_choice) /V /c2 /Kids [%s] >>"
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
        objects[page - 1] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [%s] >>"
                             % " ".join("%d 0 R" % a for a in annots))
    objects[0] = ("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%s] /DA (/Helv 0 Tf 0 g) >> >>"
                  % " ".join("%d 0 R" % f for f in fields))
    objects[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % p for p in page_ids), pages)
    return raw_pdf(objects)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(large_form(int(sys.argv[2]) if len(sys.argv) > 2 else 50))
