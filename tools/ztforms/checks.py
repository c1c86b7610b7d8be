"""The tally of the form checks: every check counted, each failure printed at once;
and the outside programs the checks run."""
import os
import re
import subprocess

failures = []
checked = 0


def check(condition, what):
    global checked
    checked += 1
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def summary(name):
    """Prints the tally; the exit code of the check."""
    print("%s: %d passed, %d failed" % (name, checked - len(failures), len(failures)))
    return 1 if failures else 0


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, **kwargs)


SOFFICE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "soffice-run")


def libreoffice(profile, args, expect=(), cwd=None, limit=240):
    """LibreOffice run headless once with the private profile folder PROFILE and ARGS,
    through scripts/soffice-run: a new profile's first start waited for, one LibreOffice
    at a time on the machine, each start stopped after LIMIT seconds. The result's
    returncode is 0 when LibreOffice ended well and made every file of EXPECT; otherwise
    its stdout (text) holds the command, LibreOffice's output and its exit code."""
    expected = [word for path in expect for word in ("--expect", path)]
    return subprocess.run([SOFFICE_RUN, profile, *expected, "--", *args], cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, env=dict(os.environ, ZT_SOFFICE_TIMEOUT=str(limit)))


def qpdf_checks(path, what):
    result = run(["qpdf", "--check", path])
    check(result.returncode == 0, "%s: qpdf --check (%s)" % (what, result.stdout.decode(errors="replace")[-300:]))


def without_dates(pdf_text):
    """The file's text with its date strings emptied: a file made at 17:47:11 is dated
    D:...174711, which holds the digits of a redacted number without any of the page's text."""
    return re.sub(rb"\(D:[0-9]{4,14}[^)]*\)", b"()", pdf_text)


def scan_turned_270(folder, name, source, page, ztocr):
    """A scan of the page (pdftoppm at 200 dpi) turned a quarter clockwise on a page that
    /Rotate 270 shows upright again, its text read by ztocr; the path of ztocr's PDF."""
    from PIL import Image
    picture = os.path.join(folder, name + "-page")
    drawn = run(["pdftoppm", "-gray", "-r", "200", "-f", page, "-l", page, "-singlefile", "-png", source, picture])
    check(drawn.returncode == 0, "%s: pdftoppm draws page %s" % (name, page))
    turned = os.path.join(folder, name + "-turned.pdf")
    with Image.open(picture + ".png") as image:
        image.rotate(-90, expand=True).save(turned, resolution=200)
    scan = os.path.join(folder, name + "-scan.pdf")
    rotated = run(["qpdf", turned, "--rotate=+270:1", scan])
    check(rotated.returncode == 0, "%s: qpdf sets /Rotate 270" % name)
    out = os.path.join(folder, name + "-original.pdf")
    if ztocr:
        read = run([ztocr, "recognize", scan, out, "--dpi", "200"])
        check(read.returncode == 0 and os.path.exists(out),
              "%s: ztocr reads the scan: %s" % (name, read.stderr.decode(errors="replace")[-800:]))
    shown = run(["pdfinfo", out]).stdout.decode(errors="replace")
    check(re.search(r"^Page rot:\s+270", shown, re.M), "%s: the scan's page is turned by /Rotate 270" % name)
    return out


# Lines of two labels a figure sets at a slant, a word drawn at a time: at 30 degrees
# and, below it, at -30 degrees (angle, where the first line starts, the lines).
SLANTED = ((30, 150, 430, ("Slanted words set along one line", "and a second line of the same",
                           "paragraph closing its label here.")),
           (-30, 150, 300, ("A second label turned", "the other way round")))


def slanted_page(folder):
    """A page with the SLANTED labels between an upright heading and footer, each word
    drawn by a call of its own, as a figure's producer writes them, top to bottom; its
    path."""
    from reportlab.pdfgen import canvas
    path = os.path.join(folder, "slanted.pdf")
    page = canvas.Canvas(path, pagesize=(612, 792))
    page.setFont("Helvetica", 10)
    page.drawString(72, 720, "An upright heading line stays where it is.")
    for degrees, x, y, lines in SLANTED:
        page.saveState()
        page.translate(x, y)
        page.rotate(degrees)
        page.setFont("Helvetica", 12)
        for row, line in enumerate(lines):
            along = 0.0
            for word in line.split():
                page.drawString(along, -14.4 * row, word)
                along += page.stringWidth(word + " ", "Helvetica", 12)
        page.restoreState()
    page.setFont("Helvetica", 10)
    page.drawString(72, 100, "And a footer line of upright words below.")
    page.showPage()
    page.save()
    return path
