#!/usr/bin/python3
"""End-to-end check of reducing a file's size in a real window, under a private Xvfb.

    optimize_e2e.py PROGRAM [SCREENSHOT_DIR]

The program opens "photo.pdf" (a 3000 x 1500 RGB photo drawn 10 x 5 in). "Reduce file
size…" on a page of forty large images starts a run whose progress notice offers Cancel:
the run stops with "Optimization cancelled". On pages of objects alike, Cancel while the run
merges them and again while it writes the copy ends the run within half a second of the
click and writes no file. On a Form that draws itself at ever other sizes
Cancel ends the run within 200 ms of the click, twice in a row. "Optimize PDF…" opens the PDF Optimizer; the colour images'
quality becomes "Low", "Audit space usage…" shows the Space Audit, whose OK returns to
the optimizer, and its OK starts the run: the notice follows the stages while the window
keeps drawing, the scripted save dialog is asked for "photo (optimized).pdf", and the
notice gives the sizes and "1 image optimized". qpdf checks the copy and pdfimages finds
the photo as a 1500 x 750 JPEG at 150 ppi. "Reduce file size…" on the copy saves nothing:
it is already as small as it can be made; on a signed file it starts nothing and says why.
With SCREENSHOT_DIR both dialogs and the notice are saved there as PNGs.
"""
import json
import os
import re
import shutil
import sys
import tempfile
import time

from control_e2e import Client, Failure, check, run_checks, start
from dialogs_e2e import save_shot
from edits_e2e import run, tool
from fields_e2e import frames_kept_coming

HERE = os.path.dirname(os.path.abspath(__file__))
OPTIMIZE_TOOL_DIR = os.path.join(HERE, "..", "..", "..", "tools", "ztoptimize")


def fixtures():
    """The PDF builders of ztoptimize's outside check."""
    sys.dont_write_bytecode = True  # the source folders stay clean
    if OPTIMIZE_TOOL_DIR not in sys.path:
        sys.path.insert(0, OPTIMIZE_TOOL_DIR)
    import outside_check
    return outside_check


def build_photo(path):
    """One page of 10.5 x 6 in drawing the photo 10 x 5 in."""
    f = fixtures()
    pdf = f.PdfBuilder()
    catalog, pages, page = pdf.reserve(), pdf.reserve(), pdf.reserve()
    photo = pdf.add(pdf.stream(b"/Type /XObject /Subtype /Image /Width 3000 /Height 1500 /ColorSpace /DeviceRGB "
                               b"/BitsPerComponent 8", f.photo_samples(3000, 1500)))
    content = pdf.add(pdf.stream(b"", b"q 720 0 0 360 18 36 cm /Im1 Do Q\n"))
    pdf.set(catalog, b"<< /Type /Catalog /Pages %d 0 R >>" % pages)
    pdf.set(pages, b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    pdf.set(page, b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 756 432] /Contents %d 0 R "
                  b"/Resources << /XObject << /Im1 %d 0 R >> >> >>" % (pages, content, photo))
    pdf.write(path, catalog)


def build_many_images(path, count=40, side=1500):
    """One page drawing COUNT distinct gray images of SIDE x SIDE samples half an inch wide:
    each is decoded and downsampled in turn, so that even a fast build is still at work when
    the run's Cancel is clicked (a run over one photo can end before the click lands)."""
    f = fixtures()
    pdf = f.PdfBuilder()
    catalog, pages, page = pdf.reserve(), pdf.reserve(), pdf.reserve()
    images, draws = [], []
    for k in range(count):
        samples = bytes((x + k) % 256 for x in range(side)) * side
        images.append(pdf.add(pdf.stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                                          b"/BitsPerComponent 8" % (side, side), samples)))
        draws.append(b"q 36 0 0 36 %d %d cm /Im%d Do Q" % (18 + 40 * (k % 14), 18 + 40 * (k // 14), k))
    content = pdf.add(pdf.stream(b"", b"\n".join(draws) + b"\n"))
    xobjects = b" ".join(b"/Im%d %d 0 R" % (k, number) for k, number in enumerate(images))
    pdf.set(catalog, b"<< /Type /Catalog /Pages %d 0 R >>" % pages)
    pdf.set(pages, b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    pdf.set(page, b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 200] /Contents %d 0 R "
                  b"/Resources << /XObject << %s >> >> >>" % (pages, content, xobjects))
    pdf.write(path, catalog)


def build_many_objects(path, pages=20000):
    """Pages that each name a font and a graphics state of their own, all alike: merging them
    into one of each and writing the copy each take a while, so that Cancel lands inside."""
    pdf = fixtures().PdfBuilder()
    catalog, tree = pdf.reserve(), pdf.reserve()
    kids = []
    for i in range(pages):
        font = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
        state = pdf.add(b"<< /Type /ExtGState /CA 0.5 /ca 0.5 >>")
        content = pdf.add(pdf.stream(b"", b"q /G gs BT /F 12 Tf 72 700 Td (Page %d) Tj ET Q\n" % i, flate=False))
        kids.append(pdf.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R /Resources "
                            b"<< /Font << /F %d 0 R >> /ExtGState << /G %d 0 R >> >> >>" % (tree, content, font, state)))
    pdf.set(catalog, b"<< /Type /Catalog /Pages %d 0 R >>" % tree)
    pdf.set(tree, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), pages))
    pdf.write(path, catalog)


def build_signed(path):
    """One page with a signature field whose value is a signature dictionary."""
    pdf = fixtures().PdfBuilder()
    catalog, pages, page, field, value = (pdf.reserve() for _ in range(5))
    pdf.set(catalog, b"<< /Type /Catalog /Pages %d 0 R /AcroForm << /Fields [%d 0 R] /SigFlags 3 >> >>" % (pages, field))
    pdf.set(pages, b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    pdf.set(page, b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Annots [%d 0 R] >>" % (pages, field))
    pdf.set(field, b"<< /FT /Sig /T (Signature1) /V %d 0 R /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P %d 0 R >>"
            % (value, page))
    pdf.set(value, b"<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 10 20 30] "
                   b"/Contents <0000> >>")
    pdf.write(path, catalog)


def labels(c):
    return {w.get("label") for w in c.request("ui.inspect", {"limit": 800})["widgets"]}


def progress_label(state):
    return (state.get("progress") or {}).get("label") or ""


def entry(c, label):
    return next((w for w in c.request("ui.inspect", {"limit": 800})["widgets"] if w.get("label") == label), None)


def choose_low_quality(c):
    """"Low" from the colour images' quality list, then the list opened again to see it chosen."""
    for _ in range(5):
        c.click(label="color-quality")
        c.wait_until(lambda s: entry(c, "Low") is not None)
        low = entry(c, "Low")
        if low.get("selected"):
            c.click(label="Low")
            c.wait_until(lambda s: entry(c, "Low") is None)
            return
        c.click(label="Low")
        c.wait_until(lambda s: entry(c, "Low") is None)
    check(False, "the quality \"Low\" was not taken")


def hostile_fixtures():
    """The self-drawing Form files of ztoptimize's hostile check."""
    fixtures()
    import hostile_check
    return hostile_check


def cancel_and_wait(c):
    """Clicks the notice's Cancel. The click is answered once the frame that takes it has run:
    from there the run has its cancel, and its end is the notice "Optimization cancelled" (the
    notice of a run before may still show: the run's own end also takes its progress notice
    away). The seconds from the click taken to the run's end, the seconds the click took to
    reach a frame, and the state at the end."""
    sent = time.monotonic()
    c.click(label="Cancel")
    clicked = time.monotonic()
    while True:
        state = c.state()
        ended = time.monotonic() - clicked
        if (state["notice"] == "Optimization cancelled" and not progress_label(state)) or ended > 30:
            return ended, clicked - sent, state


def cancel_a_self_drawing_run(c, hostile):
    """A Form drawing itself, each time at another size: Cancel ends the run within 200 ms
    of the click, and a new run starts at once."""
    c.request("ui.open", {"path": hostile})
    c.wait_until(lambda s: active_name(s) == "self-drawing.pdf", timeout=60)
    for attempt in range(2):
        run(c, "optimize.reduce")
        c.wait_until(lambda s: progress_label(s).startswith("Optimizing\u2026"), timeout=30)
        time.sleep(0.3)  # well inside the measurement
        check(progress_label(c.state()).startswith("Optimizing\u2026"), "the run is still measuring when Cancel is clicked")
        ended, reaching, state = cancel_and_wait(c)
        print(f"optimize: Cancel of the self-drawing run {attempt + 1} ended it {ended * 1000:.0f} ms after the click "
              f"was taken ({reaching * 1000:.0f} ms for the click to reach a frame)")
        check(ended <= 0.2, f"the self-drawing run ended {ended * 1000:.0f} ms after Cancel")
        check(not progress_label(state), f"the notice stayed: {progress_label(state)}")


def pdf_files(root):
    """Every PDF file under ROOT, with its size."""
    return sorted((os.path.join(d, n), os.path.getsize(os.path.join(d, n)))
                  for d, _, names in os.walk(root) for n in names if n.lower().endswith(".pdf"))


def cancel_while_merging_and_writing(c, path, root, log):
    """Cancel while the run merges identical objects, and again while it writes the copy: each
    time the run ends with "Optimization cancelled" within half a second of the click (each
    stage lasts seconds here; what the half second holds is mostly letting go of the document's
    80,000 objects), no save dialog is asked and no file is written."""
    c.request("ui.open", {"path": path})
    name = os.path.basename(path)
    c.wait_until(lambda s: active_name(s) == name, timeout=120)
    files_before = pdf_files(root)
    for stage in ("Optimizing\u2026 merging identical objects", "Optimizing\u2026 writing the copy"):
        run(c, "optimize.reduce")
        c.wait_until(lambda s: progress_label(s) == stage, timeout=300)
        ended, _, state = cancel_and_wait(c)
        print(f"optimize: Cancel while {stage[len('Optimizing… '):]} ended the run {ended * 1000:.0f} ms after the click")
        check(ended <= 0.5, f"the run {stage!r} ended {ended * 1000:.0f} ms after Cancel")
        check(not progress_label(state), f"the notice stayed: {progress_label(state)}")
    check(not os.path.exists(log), "no save dialog was asked for a cancelled run")
    files_after = pdf_files(root)
    check(files_after == files_before, f"a cancelled run wrote no file: {files_before} then {files_after}")
    run(c, "file.close")
    c.wait_until(lambda s: active_name(s) == "photo.pdf", timeout=60)


# The notices of a run's stages over the forty images.
RUN_STAGE = re.compile("Optimizing\u2026 (removing user data|image [0-9]+ of 40|cleaning up|merging identical objects"
                       "|writing the copy)")
# Runs of the forty images that may end before their Cancel lands.
CANCEL_ATTEMPTS = 3


def cancel_shown(c):
    widgets = c.request("ui.inspect", {"limit": 2000, "query": "Cancel"})["widgets"]
    return any(w.get("label") == "Cancel" and w["clickable"] and w["enabled"] for w in widgets)


def click_cancel_while_running(c):
    """Clicks the run's Cancel once a frame has drawn it; false when the run ended first."""
    state = c.wait_until(lambda s: not progress_label(s) or cancel_shown(c), timeout=60)
    if not progress_label(state):
        return False
    try:
        c.click(label="Cancel")
    except Failure as failure:
        if "no enabled clickable widget" not in str(failure):
            raise
        return False
    return True


def cancel_a_run(c, many):
    """Cancel on the run's notice ends the run with "Optimization cancelled". A fast build at
    load can finish the forty images between the notice seen and the click taken: that run
    ends as any run does (its save dialog, which the script cancels), and the run is made
    again."""
    c.request("ui.open", {"path": many})
    c.wait_until(lambda s: active_name(s) == "many.pdf", timeout=60)
    for attempt in range(1, CANCEL_ATTEMPTS + 1):
        run(c, "optimize.reduce")
        # The labels the run showed: a fast build can be past the first stages before the first
        # state is read, so each one seen must be one of the run's stages, wherever they begin.
        shown = []

        def note(s):
            label = progress_label(s)
            if label and (not shown or shown[-1] != label):
                shown.append(label)

        c.wait_until(lambda s: progress_label(s).startswith("Optimizing\u2026"), timeout=30, watch=note)
        clicked = click_cancel_while_running(c)
        state = c.wait_until(lambda s: s["notice"] == "Optimization cancelled" or not progress_label(s), timeout=120,
                             watch=note)
        # Once Cancel is taken the notice reads "Cancelling…" until the run has stopped: the
        # last label then, after the stages.
        stages = shown[:-1] if clicked and shown and shown[-1] == "Cancelling\u2026" else shown
        check(all(RUN_STAGE.fullmatch(label) for label in stages),
              f"the notice showed other than the run's stages: {shown}")
        if state["notice"] == "Optimization cancelled":
            break
        print(f"optimize: run {attempt} ended before its Cancel landed (clicked: {clicked}, "
              f"notice {state['notice']!r}); made again")
    check(state["notice"] == "Optimization cancelled",
          f"{CANCEL_ATTEMPTS} runs ended before their Cancel landed; the last state: notice {state['notice']!r}")
    check(not progress_label(state), f"the notice stayed: {progress_label(state)}")
    run(c, "file.close")
    c.wait_until(lambda s: active_name(s) == "photo.pdf", timeout=60)


def dialogs_asked(log):
    if not os.path.exists(log):
        return 0
    with open(log) as f:
        return sum(1 for line in f if line.strip())


def script_dialogs(script, answers, answered=0):
    """The scripted save dialog's answers: the n-th request takes the n-th line, read at each
    request; the first ANSWERED lines stand for requests already made."""
    with open(script, "w") as f:
        for answer in [{"cancel": True}] * answered + answers:
            f.write(json.dumps(answer) + "\n")


def choose_in_dialog(c, shots):
    run(c, "optimize.advanced")
    c.wait_until(lambda s: s["dialog"] == "Optimize" and "Audit space usage\u2026" in labels(c), timeout=30)
    save_shot(c, shots, "optimizer-dialog.png")
    choose_low_quality(c)
    c.click(label="Audit space usage\u2026")
    c.wait_until(lambda s: s["dialog"] == "AuditSpace", timeout=30)
    shown = c.wait_until(lambda s: "Total" in labels(c))
    found = labels(c)
    for label in ("Space Audit", "Description", "Bytes", "Percentage", "Images", "Document Overhead", "100.00%"):
        check(label in found, f"the Space Audit shows {label}")
    save_shot(c, shots, "space-audit.png")
    c.press("OK")
    c.wait_until(lambda s: s["dialog"] == "Optimize")
    # The state names the dialog a frame before its widgets are drawn again.
    c.press("Discard Objects")
    c.wait_until(lambda s: "Discard embedded page thumbnails" in labels(c))
    save_shot(c, shots, "optimizer-discard.png")
    c.press("Images")
    c.wait_until(lambda s: "Color Images" in labels(c))


def run_from_dialog(c, shots, source, copy, log):
    start_ns = time.monotonic_ns()
    c.click(label="OK")
    seen = set()
    shot_span = None
    while True:
        state = c.state()
        label = progress_label(state)
        if label:
            seen.add(label)
            if shots and shot_span is None:
                begin = time.monotonic_ns()
                save_shot(c, shots, "optimize-progress.png")
                shot_span = (begin, time.monotonic_ns())
        if (state["notice"] or "").startswith("Saved "):
            break
        check(time.monotonic_ns() - start_ns < 120e9, f"no saved copy: {state['notice']}")
        time.sleep(0.03)
    end_ns = time.monotonic_ns()
    # One photo is done in a moment on a fast build, maybe before the first state is read: the
    # stages the notice showed are checked, not that it showed one (the run over forty images
    # above shows them for certain).
    print(f"optimize: the notice showed {sorted(seen)}")
    saving = "Saving \u201c" + os.path.basename(copy) + "\u201d\u2026"
    check(all(s.startswith("Optimizing\u2026 ") or s == saving for s in seen),
          f"the notice showed other than the run's stages and the save: {sorted(seen)}")
    notice = state["notice"]
    check(notice.startswith(f"Saved {copy}: ") and notice.endswith("% smaller); 1 image optimized"),
          f"the saved copy's notice: {notice!r}")
    check(" \u2192 " in notice, f"the sizes: {notice!r}")
    with open(log) as f:
        asked = [json.loads(line) for line in f]
    check(asked and asked[-1]["kind"] == "SaveFile" and asked[-1]["file_name"] == "photo (optimized).pdf",
          f"the save dialog was asked {asked}")
    # The screenshot's frame swaps just after its reply: the frames up to 100 ms after it are left out.
    frames_kept_coming(start_ns, end_ns, "the copy was made",
                       left_out=(shot_span[0], shot_span[1] + 100e6) if shot_span else None)

    check(tool("qpdf", "--check", copy).returncode == 0, "qpdf --check of the copy")
    rows = [line.split() for line in tool("pdfimages", "-list", copy).stdout.splitlines()[2:]]
    check(len(rows) == 1, f"pdfimages -list: {rows}")
    if rows:
        width, height, enc, x_ppi = rows[0][3], rows[0][4], rows[0][8], int(rows[0][12])
        check((width, height, enc) == ("1500", "750", "jpeg") and abs(x_ppi - 150) <= 1,
              f"pdfimages: the photo is a 1500 x 750 JPEG at 150 ppi: {rows[0]}")
    check(os.path.getsize(copy) < os.path.getsize(source), "the copy is smaller")


def reduce_the_copy(c, copy, log):
    c.request("ui.open", {"path": copy})
    c.wait_until(lambda s: active_name(s) == "photo (optimized).pdf", timeout=60)
    run(c, "optimize.reduce")

    def asked():
        with open(log) as f:
            return [json.loads(line) for line in f]

    state = c.wait_until(lambda s: (s["notice"] or "").startswith("This file is already as small") or len(asked()) > 1,
                         timeout=60)
    # The rewritten copy carries the time of the run in a compressed stream, so it may come
    # out a byte or two shorter than the copy: then the reduced copy is offered (the script
    # closes that dialog) instead of the notice.
    if len(asked()) > 1:
        check(asked()[1]["file_name"] == "photo (optimized) (reduced).pdf", f"the reduced copy's name: {asked()[1:]}")
        print("optimize: the rewritten copy came out a little shorter; its save dialog was offered")
        return
    check(state["notice"].endswith("). No copy was saved."), f"the notice: {state['notice']}")


def active_name(state):
    return next((d["name"] for d in state["documents"] if d["active"]), None)


def refuse_a_signed_file(c, signed):
    c.request("ui.open", {"path": signed})
    c.wait_until(lambda s: active_name(s) == "signed.pdf", timeout=60)
    run(c, "optimize.reduce")
    expected = ("Couldn't optimize the file: this document is signed: rewriting it would invalidate its signatures "
                "(save it incrementally instead)")
    state = c.wait_until(lambda s: s["notice"] == expected, timeout=30)
    check(not progress_label(state), "no run started for the signed file")


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_optimize_")
    source = os.path.join(root, "photo.pdf")
    build_photo(source)
    signed = os.path.join(root, "signed.pdf")
    build_signed(signed)
    many = os.path.join(root, "many.pdf")
    build_many_images(many)
    copy = os.path.join(root, "out", "photo (optimized).pdf")
    os.makedirs(os.path.dirname(copy))
    script = os.path.join(root, "dialogs.jsonl")
    # A run of the forty images that ends before its Cancel asks for a save: cancelled.
    script_dialogs(script, [{"cancel": True}] * CANCEL_ATTEMPTS)
    os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
    os.environ["ZANTOREL_FRAME_STATS"] = os.path.join(root, "frames.jsonl")
    proc, details, err = start(program, root, [source])
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: any(d["name"] == "photo.pdf" for d in s["documents"]), timeout=60)
        cancel_a_run(c, many)
        # From here each check reads only the dialogs asked after this point.
        script_dialogs(script, [{"paths": [copy]}, {"cancel": True}], answered=dialogs_asked(script + ".log"))
        if os.path.exists(script + ".log"):
            os.remove(script + ".log")
        objects = os.path.join(root, "objects.pdf")
        build_many_objects(objects)
        cancel_while_merging_and_writing(c, objects, root, script + ".log")
        hostile = os.path.join(root, "self-drawing.pdf")
        # A hundred pages of it: the measurement's budget, and so the run, is longer.
        hostile_fixtures().self_drawing_pdf(hostile, hostile_fixtures().scaled, pages=100)
        cancel_a_self_drawing_run(c, hostile)
        run(c, "file.close")
        c.wait_until(lambda s: active_name(s) == "photo.pdf" and len(s["documents"]) == 1, timeout=60)
        choose_in_dialog(c, shots)
        run_from_dialog(c, shots, source, copy, script + ".log")
        reduce_the_copy(c, copy, script + ".log")
        refuse_a_signed_file(c, signed)
        reply = c.request("ui.quit")
        check(reply.get("quitting") is True, f"quit: {reply}")
        check(proc.wait(timeout=180) == 0, "the program did not end cleanly")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        sys.stderr.write(open(err).read())
    shutil.rmtree(root, ignore_errors=True)
    print("optimize e2e: passed")


if __name__ == "__main__":
    run_checks(main)
