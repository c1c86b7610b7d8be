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
