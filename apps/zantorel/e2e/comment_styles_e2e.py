#!/usr/bin/python3
"""End-to-end checks of default comment styles and attaching files, under a private Xvfb.

    comment_styles_e2e.py PROGRAM [SHOTS_FOLDER]

A file made with qpdf holds a filled Square, a Line with a ClosedArrow ending (and an
interior colour, which a line does not pass on) and a filled Circle. Two program starts:
- "card": each comment's card in the Comments panel, "More", "Make Current Properties
  Default";
- "page": each comment's context menu on the page, the same entry.
Each says "New {tool} comments will look like this one" (rectangle, arrow, oval); after
ui.quit both starts' app.json hold the same `comment_styles`. In the "page" start a new
rectangle and a new arrow are drawn and carry the looks (mutool: C, IC, CA, BS W); the
attach tool, answered by the scripted file dialog, adds a File Attachment whose embedded
stream equals the file and goes back to Select; a path that is gone says "Couldn't read
{path}: {reason}" and adds nothing.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

from control_e2e import Client, Failure, check, run_checks, start, write_pdf
from comments_e2e import annots, centre, click_label, run, save, shot
from measure_e2e import page_on_screen

LIST_ANNOTS = r"""
var doc = new PDFDocument(scriptArgs[0]);
var annots = doc.findPage(0).get("Annots");
function numbers(a) {
    var out = [];
    for (var k = 0; a && k < a.length; ++k) out.push(a.get(k).valueOf());
    return a ? out : null;
}
for (var i = 0; annots && i < annots.length; ++i) {
    var a = annots.get(i);
    var file = null;
    if (a.get("FS") && a.get("FS").get("EF")) {
        var bytes = a.get("FS").get("EF").get("F").readStream();
        file = [];
        for (var b = 0; b < bytes.length; ++b) file.push(bytes[b]);
    }
    print(JSON.stringify({subtype: a.get("Subtype").asName(), c: numbers(a.get("C")), ic: numbers(a.get("IC")),
                          ca: a.get("CA") ? a.get("CA").valueOf() : null,
                          w: a.get("BS") && a.get("BS").get("W") ? a.get("BS").get("W").valueOf() : null,
                          le: a.get("LE") ? String(a.get("LE")) : null, file: file}));
}
"""

# Name, the comment's place on the page (PDF points), the tool word of the notice.
COMMENTS = [("Square", (110, 640), "rectangle"), ("Line", (200, 350), "arrow"), ("Circle", (425, 600), "oval")]


def make_paper(root):
    raw, paper = os.path.join(root, "raw.pdf"), os.path.join(root, "paper.pdf")
    write_pdf(raw, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R] >>",
        "<< /Type /Annot /Subtype /Square /Rect [100 500 250 650] /C [0.9 0.1 0.1] /IC [0.1 0.2 0.3] /CA 0.5 "
        "/BS << /W 3 >> /T (Ann) >>",
        "<< /Type /Annot /Subtype /Line /Rect [95 295 305 405] /L [100 300 300 400] /LE [/None /ClosedArrow] "
        "/C [0 0 1] /IC [1 1 0] /CA 0.75 /BS << /W 2 >> /T (Ann) >>",
        "<< /Type /Annot /Subtype /Circle /Rect [350 500 500 700] /C [0 0.5 0] /IC [1 1 0] /CA 0.6 "
        "/BS << /W 4 >> /T (Ann) >>",
    ])
    made = subprocess.run(["qpdf", raw, paper], capture_output=True, text=True)
    check(made.returncode == 0, f"qpdf: {made.stderr}")
    return paper


def near(a, b):
    return a is not None and len(a) == len(b) and all(abs(x - y) < 2e-3 for x, y in zip(a, b))


class Start:
    def __init__(self, program, root, paper, answers):
        self.root = root
        script = os.path.join(root, "dialogs.jsonl")
        with open(script, "w") as f:
            for answer in answers:
                f.write(json.dumps({"paths": [answer]}) + "\n")
        os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
        self.proc, details, self.err = start(program, root, [paper])
        self.c = Client(details["port"], details["token"], details["pid"])
        self.c.wait_until(lambda s: len(s["documents"]) == 1, timeout=60)
        run(self.c, "view.fit_one_page")
        # The page's place once the fit has laid it out and it stands still.
        x0, y0, x1 = page_on_screen(self.c, lambda s: s["active"]["fit"] == "Page")
        self.x0, self.y0, self.s = x0, y0, (x1 - x0) / 612

    def at(self, px, py):
        return {"x": self.x0 + px * self.s, "y": self.y0 + (792 - py) * self.s}

    def notice(self, tool):
        text = f"New {tool} comments will look like this one"
        self.c.wait_until(lambda s: s["notice"] == text, timeout=15)

    def quit(self):
        self.c.request("ui.quit")
        code = self.proc.wait(timeout=180)
        check(code == 0, f"the program did not end cleanly ({code}): {open(self.err).read()[-3000:]}")
        with open(os.path.join(self.root, "config", "zantorel", "app.json"), encoding="utf-8") as f:
            record = json.load(f)
        return json.loads(record["zantorel"]) if isinstance(record.get("zantorel"), str) else record


def from_cards(program, root, paper, shots):
    w = Start(program, root, paper, [])
    c = w.c
    run(c, "comment.list")
    for index, (_, _, tool) in enumerate(COMMENTS, start=1):
        c.request("ui.set", {"key": "comment", "value": f"1:{index}"})
        c.wait_until(lambda s: s["active"]["selected_comment"] == {"index": index, "page": 1}, timeout=15)

        def cards_and_mores():
            shown = c.request("ui.inspect")["widgets"]
            return ([x for x in shown if (x.get("label") or "").startswith("card-") and "rect" in x],
                     [x for x in shown if x.get("label") == "More" and "rect" in x])

        def the_more():
            """The selected card's More button (the one whose More shows), or None."""
            cards, mores = cards_and_mores()
            if len(cards) != 3 or not mores:
                return None
            return mores[0] if len(mores) == 1 else min(mores, key=lambda m: abs(m["rect"][1] - cards[index - 1]["rect"][1]))

        # The panel scrolls to the selected card, which can move it over several frames.
        try:
            more = c.placed(the_more, timeout=90)
        except Failure:
            cards, mores = cards_and_mores()
            raise Failure(f"cards {len(cards)}, More buttons {len(mores)}") from None
        check(more is not None, "the selected card shows no More button")
        c.request("ui.move", centre(more))
        c.drawn()
        c.click(**centre(more))
        if index == 1:
            shot(c, shots, "card-menu.png")
        click_label(c, "Make Current Properties Default")
        w.notice(tool)
    return w.quit()["comment_styles"]


def from_page(program, root, paper, notes, gone, shots):
    w = Start(program, root, paper, [notes, gone])
    c = w.c
    for _, (px, py), tool in COMMENTS:
        place = w.at(px, py)
        c.request("ui.move", place)
        c.drawn()
        c.request("ui.click", {"x": place["x"], "y": place["y"], "button": "right"})
        if tool == "arrow":
            shot(c, shots, "page-menu.png")
        click_label(c, "Make Current Properties Default")
        w.notice(tool)

    # A new rectangle and a new arrow take the stored looks.
    run(c, "comment.square")
    c.wait_until(lambda s: s["quick_tool"] == "square", timeout=15)
    c.drag([w.at(100, 150)["x"], w.at(100, 150)["y"]], [w.at(200, 230)["x"], w.at(200, 230)["y"]])
    # The new rectangle is the page's fourth comment, selected once it is made.
    c.wait_until(lambda s: s["documents"][0]["dirty"] and s["active"]["selected_comment"] == {"index": 4, "page": 1},
                 timeout=30)
    run(c, "comment.arrow")
    c.wait_until(lambda s: s["quick_tool"] == "arrow", timeout=15)
    c.drag([w.at(300, 150)["x"], w.at(300, 150)["y"]], [w.at(450, 220)["x"], w.at(450, 220)["y"]])
    c.wait_until(lambda s: s["active"]["selected_comment"] == {"index": 5, "page": 1}, timeout=30)

    # Attaching: the file lands and the tool goes back to Select; a gone path says why.
    run(c, "comment.attach")
    c.wait_until(lambda s: s["quick_tool"] == "attach", timeout=10)
    c.click(**w.at(500, 100))
    c.wait_until(lambda s: s["quick_tool"] == "select", timeout=30)
    run(c, "comment.attach")
    c.wait_until(lambda s: s["quick_tool"] == "attach", timeout=10)
    c.click(**w.at(520, 100))
    c.wait_until(lambda s: (s["notice"] or "").startswith("Couldn't read "), timeout=30)
    said = c.state()["notice"]
    check(said == f"Couldn't read {gone}: No such file or directory", f"the notice: {said}")
    shot(c, shots, "attach-gone.png")
    save(c)
    found = annots(root, paper, LIST_ANNOTS)
    styles = w.quit()["comment_styles"]
    return styles, found


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    top = tempfile.mkdtemp(prefix="zt_comment_styles_")
    try:
        card_root, page_root = os.path.join(top, "card"), os.path.join(top, "page")
        os.makedirs(card_root)
        os.makedirs(page_root)
        notes = os.path.join(top, "notes.txt")
        with open(notes, "w") as f:
            f.write("Quarterly notes\nline two\n")
        gone = os.path.join(top, "gone", "missing.txt")
        card_styles = from_cards(program, card_root, make_paper(card_root), shots)
        page_styles, found = from_page(program, page_root, make_paper(page_root), notes, gone, shots)
        check(card_styles == page_styles, f"the card stored {card_styles}, the page menu {page_styles}")
        by_tool = {e["tool"]: e for e in page_styles}
        square, arrow, oval = by_tool["comment.square"], by_tool["comment.arrow"], by_tool["comment.circle"]
        check(near(square["color"], [0.9, 0.1, 0.1]) and near(square["fill"], [0.1, 0.2, 0.3]) and
              abs(square["opacity"] - 0.5) < 1e-3 and square["width"] == 3, f"the rectangle's look: {square}")
        check(near(arrow["color"], [0, 0, 1]) and abs(arrow["opacity"] - 0.75) < 1e-3 and arrow["width"] == 2 and
              arrow["fill"] is None, f"the arrow's look: {arrow}")
        check(near(oval["fill"], [1, 1, 0]) and oval["width"] == 4, f"the oval's look: {oval}")
        line = by_tool["comment.line"]
        check(not (near(line["color"], [0, 0, 1]) and abs(line["opacity"] - 0.75) < 1e-3),
              f"the arrow's line gave its look to the Line tool: {line}")

        squares = [a for a in found if a["subtype"] == "Square"]
        lines = [a for a in found if a["subtype"] == "Line"]
        check(len(squares) == 2, f"squares: {squares}")
        new = squares[1]
        check(near(new["c"], [0.9, 0.1, 0.1]) and near(new["ic"], [0.1, 0.2, 0.3]) and abs(new["ca"] - 0.5) < 1e-3
              and new["w"] == 3, f"the new rectangle: {new}")
        check(len(lines) == 2, f"lines: {lines}")
        drawn = lines[1]
        check(near(drawn["c"], [0, 0, 1]) and abs(drawn["ca"] - 0.75) < 1e-3 and drawn["w"] == 2,
              f"the new arrow: {drawn}")
        attached = [a for a in found if a["subtype"] == "FileAttachment"]
        check(len(attached) == 1, f"attachments: {attached}")
        with open(notes, "rb") as f:
            check(bytes(attached[0]["file"] or []) == f.read(), f"the embedded file: {attached[0]['file']!r}")
        print(f"comment styles: card and page menu stored the same looks; new rectangle {new}, new arrow {drawn}; "
              f"one attachment, the gone path refused")
    finally:
        shutil.rmtree(top, ignore_errors=True)
    print("comment styles: passed")


if __name__ == "__main__":
    run_checks(main)
