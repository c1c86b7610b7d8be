"""The tally of the form checks: every check counted, each failure printed at once;
and the outside programs the checks run."""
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


def qpdf_checks(path, what):
    result = run(["qpdf", "--check", path])
    check(result.returncode == 0, "%s: qpdf --check (%s)" % (what, result.stdout.decode(errors="replace")[-300:]))
