#!/usr/bin/python3
"""The table at the end of `make bench`: every printed figure that names its aim, beside it.

    aims_table.py LOG

LOG holds the output of bench/run-all: a line "== SCRIPT" before each script's own lines.
Each line with "(aim ...)" gives one row: the script, what was measured (the line up to
its figure), the figure (the number just before the aim: a ratio ours / peer, a frame
time, a share), the aim, and whether the figure meets it. A figure that can't be read as
a number against an aim of one comparison is shown with the verdict left empty; an aim
that is a bare number is a bound from above.

An aim "each" ("time 2.50, memory 0.90 (aim <= 1.5 each)") bounds every figure of the list
before it: each gives a row.

A figure of zero against a bound above zero is a side that did not run (a failed program
timed as no time, a dead one's memory read as none): it is marked ZERO, not met or short. A
negative figure against a bound of zero or more is a fault of the bench: NEGATIVE. A figure
the table cannot read as a bench's number ("nan", "inf", "n/a", a float printed as "1e-05"
rather than to the places the benches print) is UNREAD, and so is the whole aim of a line
with one of these before it ("ours n/a, peer 0.41 s": the figure is not the peer's). A bench
that ended with a failure ("(benchmark failed: SCRIPT)", printed by run-all) marks every
figure it printed FAILED and gives a row of its own; one that said "not measured: WHY" or
printed nothing at all gives a row NOT MEASURED. The table ends non-zero when any row is one
of these, so that `make bench` fails with it.
"""
import re
import sys

AIM = re.compile(r"\(aim\s+(?P<aim>[^;)]*)")
# The figure: the last number before the aim, with up to two words of unit after it ("ms CPU");
# bc writes a fraction below one without its leading zero (".12").
NUMBER = r"-?(?:[0-9]+(?:\.[0-9]+)?|\.[0-9]+)(?:[eE][-+]?[0-9]+)?"
NUMBER_BEFORE = re.compile(r"(?P<figure>%s)(?:\s*[A-Za-z%%×]+){0,2}\s*[,;]?\s*$" % NUMBER)
# What a bench prints where it has no number: a division by zero, a side with no result.
NO_NUMBER = re.compile(r"(?<![\w/])(?:-?nan|-?inf(?:inity)?|n/a)(?![\w/])", re.IGNORECASE)
# A note in brackets between a figure and its aim ("= 1.41 (pairs 1.20-1.56) (aim <= 4)").
TRAILING_NOTE = re.compile(r"\s*\((?!aim\b)[^()]*\)\s*$")
LIMIT = re.compile(r"(?P<op><=|>=|<|>|≤|≥)?\s*(?P<value>-?[0-9]+(?:\.[0-9]+)?)")
# An aim that names the statistic it bounds ("aim p99 < 16.7"): the figure is the one the line
# gives under that name ("p99 2.81"), not the last number before the aim ("longest 4.27").
AIM_STATISTIC = re.compile(r"^(?P<stat>p[0-9]+)\s+")
# The items of the list an aim "each" bounds: "time 2.50, memory 0.90".
LIST_ITEM = re.compile(r"(?P<what>[^,:;=]*?)\s*(?P<figure>%s)(?:\s*[A-Za-z%%×]+){0,2}\s*$" % NUMBER)
FAILED_BENCH = re.compile(r"^\(benchmark failed: (?P<script>[^)]*)\)\s*$")
NOT_MEASURED = re.compile(r"not measured: (?P<why>.*)$")
# Verdicts that mean the bench did not measure what it names.
NOT_MEASURED_VERDICTS = ("FAILED", "NOT MEASURED", "ZERO", "NEGATIVE", "UNREAD")


def verdict(figure, aim):
    """The verdict on the figure as printed against the aim's text."""
    limit = LIMIT.search(AIM_STATISTIC.sub("", aim.strip()))
    if figure is None or not limit:
        return ""
    if NO_NUMBER.fullmatch(figure) or re.search(r"[eE]", figure):
        return "UNREAD"
    figure = float(figure)
    value = float(limit.group("value"))
    # An aim written as a bare number is a bound from above ("aim 0" frames, "aim 50 ms").
    op = {"≤": "<=", "≥": ">=", None: "<="}.get(limit.group("op"), limit.group("op"))
    if figure < 0 <= value:
        return "NEGATIVE"
    if figure == 0 and value > 0:
        return "ZERO"
    met = {"<=": figure <= value, ">=": figure >= value, "<": figure < value, ">": figure > value}[op]
    return "met" if met else "SHORT"


def aim_rows(script, line):
    """The rows of one line: a figure and its verdict for each aim (for each item of an aim
    "each")."""
    after_last = 0  # a second aim on a line: its figure lies after the first aim's bracket
    for found in AIM.finditer(line):
        before = line[after_last:found.start()].rstrip()
        after_last = line.find(")", found.end()) + 1 or len(line)
        aim = found.group("aim")
        shown_aim = aim.split(",")[0].strip()
        while TRAILING_NOTE.search(before) and not NUMBER_BEFORE.search(before):
            before = TRAILING_NOTE.sub("", before)
        if re.search(r"\beach\s*$", aim):
            items = re.split(r"[:;=]", before)[-1].split(",")
            listed = [LIST_ITEM.search(item) for item in items]
            if listed and all(listed):
                for item in listed:
                    yield script, f"{before[:before.rfind(items[0])].strip(' =,:;')} {item.group('what').strip()}"[-90:], \
                        item.group("figure"), re.sub(r"\s*each\s*$", "", shown_aim), verdict(item.group("figure"), aim)
                continue
        unreadable = NO_NUMBER.search(before)
        if unreadable:
            yield script, before[:unreadable.start()].strip(" =,:;")[-90:], unreadable.group(0), shown_aim, "UNREAD"
            continue
        number = NUMBER_BEFORE.search(before)
        statistic = AIM_STATISTIC.match(aim.strip())
        if statistic:
            named = list(re.finditer(rf"\b{statistic.group('stat')}\s+(?P<figure>{NUMBER})"
                                     r"(?:\s*[A-Za-z%×]+)?", before))
            number = named[-1] if named else number
        figure = number.group("figure") if number else None
        what = before[:number.start()].strip(" =,:;") if number else before
        yield script, what[-90:], number.group(0).strip(" ,;") if number else "?", shown_aim, verdict(figure, aim)


def rows(lines):
    script, printed, found = "", False, []

    def script_ends():
        if script and not printed:
            found.append((script, "the bench printed nothing", "-", "-", "NOT MEASURED"))

    for line in lines:
        line = line.rstrip("\n")
        if line.startswith("== "):
            script_ends()
            script, printed = line[3:].strip(), False
            continue
        printed = printed or bool(line.strip())
        failed = FAILED_BENCH.match(line.strip())
        if failed:
            # What the bench printed before it failed is not a measure of it.
            name = failed.group("script")
            found = [(s, w, f, a, "FAILED" if s == name and v else v) for s, w, f, a, v in found]
            found.append((name, "the bench ended with a failure", "-", "-", "FAILED"))
            continue
        unmeasured = NOT_MEASURED.search(line)
        if unmeasured:
            found.append((script, unmeasured.group("why").strip()[-90:], "-", "-", "NOT MEASURED"))
            continue
        found += aim_rows(script, line)
    script_ends()
    return found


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
