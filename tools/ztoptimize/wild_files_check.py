#!/usr/bin/env python3
"""Files of kinds met in the wild, read by every tool alike and judged by outside tools.

For each file of wild_files.py the table says whether the object layer opens it, how
many pages it has and what opening must say; then every reading agrees: `ztpdf pages`,
zttext (the page's words) and ztrender (the page drawn). A file that opens is saved
by `ztpdf save --full` and `ztoptimize run`, and each copy passes `qpdf --check`, holds
the pages qpdf counts, reads in pdftotext and names no page tree as null. What each
file is for is checked against qpdf, mutool or pdftotext too (the outside column). Every
run is bounded by a generous timeout, a guard against a hang, not a measure of speed.
Any failure prints FAILED and exits non-zero; a missing tool is a failure too.

usage: wild_files_check.py ZTPDF ZTTEXT ZTRENDER ZTOPTIMIZE
(the variable ZTEXPORT names ztexport, whose office export reads the files' pages too, and
ZTINSPECT ztinspect, which saves an attachment as the window does)
"""
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the source folder stays clean
import wild_files  # noqa: E402

FAILURES = []
HANG_GUARD = 120  # seconds


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        FAILURES.append(what)


def run(args, input=None):
    try:
        done = subprocess.run(args, capture_output=True, check=False, timeout=HANG_GUARD, input=input)
    except subprocess.TimeoutExpired:
        return None
    return done


def said(done):
    return "" if done is None else (done.stdout + done.stderr).decode(errors="replace")


def one_line(text, last=200):
    return " / ".join(line for line in text.strip().splitlines() if line)[-last:]


def reads_text(done):
    return done is not None and done.returncode == 0 and wild_files.PAGE_TEXT in done.stdout


def pixel(png, x, y):
    done = run(["convert", png, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:"])
    return one_line(said(done))


# What the outside tools make of each original: the fault it stands for.
def mutool_reads_page(path, tmp):
    return reads_text(run(["mutool", "draw", "-F", "txt", "-o", "-", path]))


def qpdf_warns(path, tmp):
    done = run(["qpdf", "--check", path])
    return done is not None and b"WARNING" in done.stdout + done.stderr


def qpdf_opens_without_password(path, tmp):
    done = run(["qpdf", "--show-npages", path])
    return done is not None and done.returncode == 0 and done.stdout.strip() == b"1" and reads_text(
        run(["pdftotext", path, "-"]))


def mutool_refuses_qpdf_reads(path, tmp):
    refused = run(["mutool", "draw", "-F", "txt", "-o", "-", path])
    return refused is not None and refused.returncode != 0 and qpdf_opens_without_password(path, tmp)


def qpdf_and_mutool_see_one_page(path, tmp):
    done = run(["qpdf", "--show-npages", path])
    return done is not None and done.stdout.strip() == b"1" and mutool_reads_page(path, tmp)


def mutool_fails_on_the_image_pdftotext_reads(path, tmp):
    drawn = run(["mutool", "draw", "-o", os.path.join(tmp, "mutool.png"), path])
    return drawn is not None and drawn.returncode != 0 and reads_text(run(["pdftotext", path, "-"]))


def qpdf_walk_finds_the_page_others_count_none(path, tmp):
    walked = run(["qpdf", "--json", "--json-key=pages", path])
    poppler = run(["pdfinfo", path])
    return (walked is not None and b'"object": "3 0 R"' in walked.stdout and not mutool_reads_page(path, tmp)
            and poppler is not None and b"Pages:" not in poppler.stdout)


def qpdf_warns_pdftotext_reads(path, tmp):
    return qpdf_warns(path, tmp) and reads_text(run(["pdftotext", path, "-"]))


def mutool_loses_the_words_pdftotext_reads(path, tmp):
    return not mutool_reads_page(path, tmp) and reads_text(run(["pdftotext", path, "-"]))


# name, pages (None: the object layer refuses the file), what opening must say (nothing:
# it opens without a warning), the outside tools' reading of the original.
CASES = [
    ("cut-xref-stream.pdf", 1, "cross-reference data cut short", mutool_reads_page),
    ("missing-pages.pdf", 1, "a page tree of the 1 pages found in the file", qpdf_warns),
    ("missing-pages-no-page.pdf", 0, "a page tree of the 0 pages found in the file", qpdf_warns),
    ("r6-empty-user-password.pdf", 1, "", qpdf_opens_without_password),
    ("r6-faulty-filter-length.pdf", 1, "", mutool_refuses_qpdf_reads),
    ("direct-root.pdf", None, "the trailer's /Root is not a reference to a catalog", qpdf_and_mutool_see_one_page),
    ("giant-jbig2.pdf", 1, "", mutool_fails_on_the_image_pdftotext_reads),
    ("count-zero-tree.pdf", 1, "the page tree's /Count of object 2 says 0 where its kids hold 1 pages",
     qpdf_walk_finds_the_page_others_count_none),
    ("short-table.pdf", 1, "cross-reference data cut short (the table lists 4 of the 6 objects",
     qpdf_warns_pdftotext_reads),
] + [(name, 1, "", mutool_loses_the_words_pdftotext_reads) for name in wild_files.MAKERS if name.startswith("tj-stray-")]

# Files whose words must be drawn, as pdftoppm draws them: 24 pt Helvetica from x 72 on
# the baseline 700 points up a page 792 high, drawn at 72 dpi.
WORDS_DRAWN = [name for name in wild_files.MAKERS if name.startswith("tj-stray-")]
WORDS_AREA = "100x30+72+68"


def check_copy(copy, pages, what):
    """A saved copy: sound to qpdf, with the pages, the words and no null page tree."""
    checked = run(["qpdf", "--check", copy])
    check(checked is not None and checked.returncode == 0 and b"WARNING" not in checked.stdout + checked.stderr,
          "qpdf --check finds no fault in %s (%s)" % (what, one_line(said(checked))))
    counted = run(["qpdf", "--show-npages", copy])
    check(counted is not None and counted.stdout.strip() == str(pages).encode(),
          "qpdf counts %d pages in %s (%s)" % (pages, what, one_line(said(counted))))
    if pages:
        check(reads_text(run(["pdftotext", copy, "-"])), "pdftotext reads the page of %s" % what)
    plain = copy + ".qdf.pdf"
    expanded = run(["qpdf", "--qdf", "--object-streams=disable", copy, plain])
    if expanded is not None and expanded.returncode == 0:
        with open(plain, "rb") as f:
            check(b"/Pages null" not in f.read(), "%s names no page tree as null" % what)
    else:
        check(False, "qpdf --qdf expands %s" % what)


def check_case(tools, tmp, name, pages, opening_says, outside):
    ztpdf, zttext, ztrender, ztoptimize = tools
    path = os.path.join(tmp, name)
    wild_files.MAKERS[name](path)
    check(outside(path, tmp), "%s: the outside tools read the original as %s" % (name, outside.__name__))

    listed = run([ztpdf, "pages", path])
    info = run([ztpdf, "info", path])
    text = run([zttext, path, "1"])
    png = os.path.join(tmp, name + ".png")
    drawn = run([ztrender, path, "1", "1", png])
    if pages is None:
        check(info is not None and info.returncode != 0 and opening_says in said(info),
              "%s: ztpdf refuses it, saying %r (%s)" % (name, opening_says, one_line(said(info))))
        return
    check(listed is not None and listed.returncode == 0 and said(listed).count("page ") == pages,
          "%s: ztpdf lists %d pages (%s)" % (name, pages, one_line(said(listed))))
    if opening_says:
        check(opening_says in said(info), "%s: ztpdf info says %r" % (name, opening_says))
    else:
        check(info is not None and info.returncode == 0 and "warning:" not in said(info),
              "%s: ztpdf info opens it with no warning (%s)" % (name, one_line(said(info))))
    # The text reading and the renderer agree with the object layer.
    check(reads_text(text) == (pages > 0), "%s: zttext reads %d pages alike (%s)" % (name, pages, one_line(said(text))))
    check(drawn is not None and (drawn.returncode == 0) == (pages > 0),
          "%s: ztrender draws %d pages alike (%s)" % (name, pages, one_line(said(drawn))))

    saved = os.path.join(tmp, "saved-" + name)
    done = run([ztpdf, "save", path, saved, "--full"])
    check(done is not None and done.returncode == 0 and opening_says in done.stderr.decode(errors="replace"),
          "%s: ztpdf save --full succeeds and says %r on stderr (%s)" % (name, opening_says, one_line(said(done))))
    if done is not None and done.returncode == 0:
        check_copy(saved, pages, "the full save of " + name)
    optimized = os.path.join(tmp, "optimized-" + name)
    done = run([ztoptimize, "run", path, optimized])
    check(done is not None and done.returncode == 0 and opening_says in done.stderr.decode(errors="replace"),
          "%s: ztoptimize run succeeds and says %r on stderr (%s)" % (name, opening_says, one_line(said(done))))
    if done is not None and done.returncode == 0:
        check_copy(optimized, pages, "the optimised copy of " + name)


def darkest(png):
    """The darkest grey (0 black to 1 white) in the words' area of a drawn page."""
    done = run(["convert", png, "-crop", WORDS_AREA, "-colorspace", "Gray", "-format", "%[fx:minima]", "info:"])
    try:
        return float(said(done).strip())
    except ValueError:
        return None


def check_words_drawn(tools, tmp, name):
    ztrender = tools[2]
    path = os.path.join(tmp, name)
    ours = os.path.join(tmp, name + ".words.png")
    drawn = run([ztrender, path, "1", "1", ours])
    theirs = os.path.join(tmp, name + ".poppler")
    run(["pdftoppm", "-r", "72", "-png", "-singlefile", path, theirs])
    mine, poppler = darkest(ours) if drawn else None, darkest(theirs + ".png")
    check(poppler is not None and poppler < 0.3, "%s: pdftoppm draws the words (darkest %s)" % (name, poppler))
    check(mine is not None and mine < 0.3, "%s: ztrender draws the words where pdftoppm does (darkest %s)" % (name, mine))


def check_giant_image(tools, tmp):
    """The giant image is drawn as a placeholder, grey where the image lies, with the
    warning; the words beside it are drawn and read."""
    ztrender = tools[2]
    path = os.path.join(tmp, "giant-jbig2.pdf")
    png = os.path.join(tmp, "giant.png")
    drawn = run([ztrender, path, "1", "1", png])
    check(drawn is not None and drawn.returncode == 0 and b"placeholder" in drawn.stderr,
          "the giant image is drawn as a placeholder, with the warning (%s)" % one_line(said(drawn)))
    if drawn is not None and drawn.returncode == 0:
        # The image covers x 72-144, y 648-720 of the drawn page.
        check(pixel(png, 108, 684) in ("srgb(200,200,200)", "gray(200)", "rgb(200,200,200)"),
              "ImageMagick finds the placeholder's grey where the image lies (%s)" % pixel(png, 108, 684))
        check(pixel(png, 300, 400) in ("srgb(255,255,255)", "white", "rgb(255,255,255)"),
              "ImageMagick finds the page white beside it (%s)" % pixel(png, 300, 400))


def check_page_layout_reading(tmp):
    """The page-layout reading (the office export) opens every file with pages as the
    other readings do: the Word copy's text, unpacked by unzip and read by xmllint,
    holds the page's words."""
    ztexport = os.environ["ZTEXPORT"]
    for name, pages, _, _ in CASES:
        if not pages:
            continue
        path = os.path.join(tmp, name)
        docx = os.path.join(tmp, name + ".docx")
        done = run([ztexport, "docx", path, docx])
        check(done is not None and done.returncode == 0,
              "%s: ztexport docx exports it (%s)" % (name, one_line(said(done))))
        if done is None or done.returncode != 0:
            continue
        unpacked = run(["unzip", "-o", "-q", "-d", tmp + "/" + name + ".unzipped", docx, "word/document.xml"])
        check(unpacked is not None and unpacked.returncode == 0, "%s: unzip unpacks the Word copy" % name)
        body = os.path.join(tmp, name + ".unzipped", "word", "document.xml")
        words = run(["xmllint", "--xpath", "string(//*[local-name()='body'])", body])
        check(words is not None and words.returncode == 0 and wild_files.PAGE_TEXT in words.stdout,
              "%s: xmllint reads the page's words in the Word copy (%s)" % (name, one_line(said(words))))


def read_file(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def stored_attachment(path, tmp):
    """The attachment's data as the file stores it, detached by pdfdetach (which opens the
    file without the password and hands the data out as stored); none when it cannot."""
    out = os.path.join(tmp, "detached.bin")
    if os.path.exists(out):
        os.remove(out)
    done = run(["pdfdetach", "-save", "1", "-o", out, path])
    return read_file(out) if done is not None and done.returncode == 0 else None


def opened_attachment(path, stored, bits, number=7):
    """STORED decrypted with the key of object NUMBER made from the file key that qpdf
    finds with the attachment's password, by OpenSSL's AES (the first 16 bytes the IV);
    none when either fails."""
    shown = run(["qpdf", "--show-encryption-key", "--show-encryption", "--password=" + wild_files.ATTACHMENT_PASSWORD,
                 path])
    key = re.search(rb"Encryption key = ([0-9a-f]+)", shown.stdout) if shown is not None else None
    if key is None or stored is None or len(stored) < 32:
        return None
    object_key = wild_files.attachment_object_key(key.group(1).decode(), number, bits)
    done = run(["openssl", "enc", "-d", "-aes-%d-cbc" % bits, "-K", object_key, "-iv", stored[:16].hex()],
               input=stored[16:])
    return done.stdout if done is not None and done.returncode == 0 else None


def saved_attachment(ztinspect, path, tmp, password=None):
    """The attachment as ztinspect saves it, the window's way, and what it said."""
    out = os.path.join(tmp, "attachment.txt")
    if os.path.exists(out):
        os.remove(out)
    given = ["--password", password] if password else []
    done = run([ztinspect, path] + given + ["--attachment", wild_files.ATTACHMENT_NAME.decode(), out])
    return (read_file(out) if done is not None and done.returncode == 0 else None), one_line(said(done))


# name, AES key bits, whether a full rewrite without the password keeps the attachment
# (AES-256 keys every object alike; AES-128 keys each by its number, which a rewrite changes).
ATTACHMENT_CASES = [
    ("attachment-only-encryption.pdf", 256, True),
    ("attachment-only-encryption-aes128.pdf", 128, False),
]


def check_attachment_only_encryption(tools, tmp, name, bits, rewrite_keeps):
    """A file whose password guards only its embedded file opens without it; the
    attachment needs it; a save copies the attachment byte for byte, still encrypted and
    opened by the password, with the page readable by all, or refuses saying why."""
    ztpdf, zttext, ztrender, ztoptimize = tools
    ztinspect = os.environ["ZTINSPECT"]
    path = os.path.join(tmp, name)
    wild_files.MAKERS[name](path)
    encryption = said(run(["qpdf", "--show-encryption", "--password=" + wild_files.ATTACHMENT_PASSWORD, path]))
    check("stream encryption method: none" in encryption and "string encryption method: none" in encryption and
          "file encryption method: AESv%d" % (3 if bits == 256 else 2) in encryption,
          "%s: qpdf reads only the embedded files as encrypted (%s)" % (name, one_line(encryption)))
    stored = stored_attachment(path, tmp)
    check(opened_attachment(path, stored, bits) == wild_files.ATTACHMENT_TEXT,
          "%s: pdfdetach, qpdf and OpenSSL open the original's attachment with the password" % name)

    info = run([ztpdf, "info", path])
    check(info is not None and info.returncode == 0 and "they need the password" in said(info),
          "%s: ztpdf info opens it without the password, the embedded files locked (%s)" % (name, one_line(said(info))))
    check(reads_text(run([zttext, path, "1"])), "%s: zttext reads the page without the password" % name)
    drawn = run([ztrender, path, "1", "1", os.path.join(tmp, "locked.png")])
    check(drawn is not None and drawn.returncode == 0, "%s: ztrender draws the page without the password" % name)
    content, what_it_said = saved_attachment(ztinspect, path, tmp)
    check(content is None and "protected by a password" in what_it_said,
          "%s: the attachment is not given out without the password (%s)" % (name, what_it_said))
    content, what_it_said = saved_attachment(ztinspect, path, tmp, "wrong")
    check(content is None and "password is incorrect" in what_it_said,
          "%s: nor with a wrong password (%s)" % (name, what_it_said))
    content, what_it_said = saved_attachment(ztinspect, path, tmp, wild_files.ATTACHMENT_PASSWORD)
    check(content == wild_files.ATTACHMENT_TEXT,
          "%s: the attachment saved with the password is the file embedded (%s)" % (name, what_it_said))
    shown = run([ztpdf, "show", path, "7", "--decode"])
    check(shown is not None and shown.returncode != 0 and b"needs the password" in shown.stderr,
          "%s: ztpdf show --decode refuses the locked attachment (%s)" % (name, one_line(said(shown))))
    shown = run([ztpdf, "show", path, "7", "--decode", "--password", wild_files.ATTACHMENT_PASSWORD])
    check(shown is not None and shown.returncode == 0 and shown.stdout == wild_files.ATTACHMENT_TEXT,
          "%s: ztpdf show --decode --password reads the attachment (%s)" % (name, one_line(said(shown))))

    # Each copy: made without the password, and whether it keeps the object numbers.
    copies = {"ztpdf save --incremental": ([ztpdf, "save", path, None, "--incremental"], True, True),
              "ztpdf save --full": ([ztpdf, "save", path, None, "--full"], rewrite_keeps, False),
              "ztoptimize run": ([ztoptimize, "run", path, None], rewrite_keeps, False),
              "ztpdf save --full --password": ([ztpdf, "save", path, None, "--full", "--password",
                                                wild_files.ATTACHMENT_PASSWORD], True, False)}
    for what, (args, copies_it, same_numbers) in copies.items():
        copy = os.path.join(tmp, what.replace(" ", "") + "-" + name)
        args[3] = copy
        done = run(args)
        if not copies_it:
            check(done is not None and done.returncode != 0 and b"save it incrementally" in done.stderr and
                  not os.path.exists(copy), "%s: %s refuses, saying why (%s)" % (name, what, one_line(said(done))))
            continue
        check(done is not None and done.returncode == 0, "%s: %s copies it (%s)" % (name, what, one_line(said(done))))
        if done is None or done.returncode != 0:
            continue
        checked = run(["qpdf", "--check", "--password=" + wild_files.ATTACHMENT_PASSWORD, copy])
        check(checked is not None and checked.returncode == 0 and b"WARNING" not in checked.stdout + checked.stderr,
              "%s: qpdf --check finds no fault in the copy of %s (%s)" % (name, what, one_line(said(checked))))
        check(reads_text(run(["pdftotext", copy, "-"])), "%s: pdftotext reads the page of the copy of %s" % (name, what))
        check(reads_text(run(["mutool", "draw", "-p", wild_files.ATTACHMENT_PASSWORD, "-F", "txt", "-o", "-", copy])),
              "%s: mutool reads the page of the copy of %s with the password" % (name, what))
        kept = stored_attachment(copy, tmp)
        if "--password" not in args:
            check(stored is not None and kept == stored,
                  "%s: the copy of %s stores the attachment byte for byte" % (name, what))
        if same_numbers or bits == 256:
            check(opened_attachment(copy, kept, bits) == wild_files.ATTACHMENT_TEXT,
                  "%s: qpdf and OpenSSL open the attachment of the copy of %s with the password" % (name, what))
        content, what_it_said = saved_attachment(ztinspect, copy, tmp, wild_files.ATTACHMENT_PASSWORD)
        check(content == wild_files.ATTACHMENT_TEXT, "%s: ztinspect saves the attachment of the copy of %s with the "
              "password (%s)" % (name, what, what_it_said))


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    tools = sys.argv[1:]
    with tempfile.TemporaryDirectory() as tmp:
        for case in CASES:
            check_case(tools, tmp, *case)
        for name in WORDS_DRAWN:
            check_words_drawn(tools, tmp, name)
        check_giant_image(tools, tmp)
        check_page_layout_reading(tmp)
        for case in ATTACHMENT_CASES:
            check_attachment_only_encryption(tools, tmp, *case)
    if FAILURES:
        print("FAILED: %d checks" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
