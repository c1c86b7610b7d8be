#!/usr/bin/python3
"""The table at the end of `make bench`: every printed figure that names its aim, beside it.

    aims_table.py LOG

LOG holds the output of bench/run-all: a line "== SCRIPT" before each script's own lines.
Each line with "(aim ...)" gives one row: the script, what was measured (the line up to
its figure), the figure (the number just before the aim: a ratio ours / peer, a frame
time, a share), the aim, and whether the figure meets it. A figure that can't be read as
a number against an aim of one comparison is shown with the verdict left empty; an aim
that is a bare number is a bound from above.

A figure of zero against a bound above zero is a side that did not run (a failed program
timed as no time, a dead one's memory read as none): it is marked ZERO, not met. A bench
that ended with a failure ("(benchmark failed: SCRIPT)", printed by run-all) or said
"not measured: WHY" gives a row of its own. The table ends non-zero when any row is one of
these, so that `make bench` fails with it.
"""
import re
import sys

AIM = re.compile(r"\(aim\s+(?P<aim>[^;)]*)")
# The figure: the last number before the aim, with up to two words of unit after it ("ms CPU");
# bc writes a fraction below one without its leading zero (".12").
NUMBER_BEFORE = re.compile(r"(?P<figure>-?(?:[0-9]+(?:\.[0-9]+)?|\.[0-9]+))(?:\s*[A-Za-z%×]+){0,2}\s*[,;]?\s*$")
# A note in brackets between a figure and its aim ("= 1.41 (pairs 1.20-1.56) (aim <= 4)").
TRAILING_NOTE = re.compile(r"\s*\((?!aim\b)[^()]*\)\s*$")
LIMIT = re.compile(r"(?P<op><=|>=|<|>|≤|≥)?\s*(?P<value>-?[0-9]+(?:\.[0-9]+)?)")
# An aim that names the statistic it bounds ("aim p99 < 16.7"): the figure is the one the line
# gives under that name ("p99 2.81"), not the last number before the aim ("longest 4.27").
AIM_STATISTIC = re.compile(r"^(?P<stat>p[0-9]+)\s+")
FAILED_BENCH = re.compile(r"^\(benchmark failed: (?P<script>[^)]*)\)\s*$")
NOT_MEASURED = re.compile(r"not measured: (?P<why>.*)$")
# Verdicts that mean the bench did not measure what it names.
NOT_MEASURED_VERDICTS = ("FAILED", "NOT MEASURED", "ZERO")


def verdict(figure, aim):
    limit = LIMIT.search(AIM_STATISTIC.sub("", aim.strip()))
    if figure is None or not limit:
        return ""
    value = float(limit.group("value"))
    # An aim written as a bare number is a bound from above ("aim 0" frames, "aim 50 ms").
    op = {"≤": "<=", "≥": ">=", None: "<="}.get(limit.group("op"), limit.group("op"))
    if figure == 0 and op in ("<=", "<") and value > 0:
        return "ZERO"
    met = {"<=": figure <= value, ">=": figure >= value, "<": figure < value, ">": figure > value}[op]
    return "met" if met else "SHORT"


def rows(lines):
    script = ""
    for line in lines:
        line = line.rstrip("\n")
        if line.startswith("== "):
            script = line[3:].strip()
            continue
        failed = FAILED_BENCH.match(line.strip())
        if failed:
            yield failed.group("script"), "the bench ended with a failure", "-", "-", "FAILED"
            continue
        unmeasured = NOT_MEASURED.search(line)
        if unmeasured:
            yield script, unmeasured.group("why").strip()[-90:], "-", "-", "NOT MEASURED"
            continue
        after_last = 0  # a second aim on a line: its figure lies after the first aim's bracket
        for found in AIM.finditer(line):
            before = line[after_last:found.start()].rstrip()
            after_last = line.find(")", found.end()) + 1 or len(line)
            number = NUMBER_BEFORE.search(before)
            while not number and TRAILING_NOTE.search(before):
                before = TRAILING_NOTE.sub("", before)
                number = NUMBER_BEFORE.search(before)
            statistic = AIM_STATISTIC.match(found.group("aim").strip())
            if statistic:
                named = list(re.finditer(rf"\b{statistic.group('stat')}\s+(?P<figure>-?[0-9]+(?:\.[0-9]+)?)"
                                         r"(?:\s*[A-Za-z%×]+)?", before))
                number = named[-1] if named else number
            figure = float(number.group("figure")) if number else None
            what = before[:number.start()].strip(" =,:;") if number else before
            yield script, what[-90:], number.group(0).strip(" ,;") if number else "?", found.group("aim").split(",")[0].strip(), \
                verdict(figure, found.group("aim"))


def main():
    with open(sys.argv[1], errors="replace") as f:
        table = list(rows(f))
    print()
    print("| bench | figure | ours / peer or value | aim | |")
    print("|---|---|---|---|---|")
    for script, what, figure, aim, met in table:
        print(f"| {script} | {what.replace('|', '/')} | {figure} | {aim} | {met} |")
    short = sum(1 for row in table if row[4] == "SHORT")
    unmeasured = sum(1 for row in table if row[4] in NOT_MEASURED_VERDICTS)
    figures = len(table) - sum(1 for row in table if row[4] in ("FAILED", "NOT MEASURED"))
    print(f"\n{figures} figures with an aim, {short} short of it")
    if unmeasured:
        print(f"{unmeasured} rows not measured (FAILED, NOT MEASURED or ZERO): make bench fails")
    return 1 if unmeasured else 0


if __name__ == "__main__":
    sys.exit(main())
