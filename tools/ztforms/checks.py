"""The tally of the form checks: every check counted, each failure printed at once."""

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
