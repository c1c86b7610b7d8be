#!/usr/bin/python3
"""The aims table reads every figure each bench line gives before its aim, marks the benches
that did not measure (a failure, a zero, a negative figure, one it cannot read, nothing
printed), and fails `make bench` with them; run-all passes that on."""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

here = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
sys.path.insert(0, here)
from aims_table import rows  # noqa: E402

CASES = [
    ("render: pool throughput / synchronous = 3.43x (aim >= 4)", "3.43x", "SHORT"),
    ("xfa layout, 280 pages: ours 87 ms (81-94), xmllint 61 ms (58-68), 9 pairs at load 16.6: "
     "ours / xmllint = 1.41 (pairs 1.20-1.56) (aim <= 4) met", "1.41", "met"),
    ("document_script: loop ztjs / python3 = 0.82 (lowest 0.48, highest 1.29 of the turns) (aim <= 3)", "0.82", "met"),
    ("pageview: 100 % wheel: frame wall ms p50 17.21, p99 56.70, max 71.79; frames over 50 ms 46 (aim 0)", "46",
     "SHORT"),
    ("pageview: 400 % PageDown: frames over 50 ms 0 (aim 0)", "0", "met"),
    ("prepare frames: dragging a widget: 22 frames, interface thread CPU p50 6.63 ms, p99 10.61 ms, longest "
     "10.61 ms (aim < 16.7 ms); longest wall 31.1 ms", "10.61 ms", "met"),
    ("xfa_script: request p50 / long-lived heap = 2.7 (aim < 3) at load 17.69", "2.7", "met"),
    ("xfdf: 2,000 fields from XFDF 0.07 s, pdftk fill_form 0.58 s, ratio .1206 (aim <= 1)", ".1206", "met"),
    # An aim on a named statistic is judged on that statistic, not on the last number of the line.
    ("chrome: 50 tabs: thread CPU per frame over 2000 frames: p50 27.3 us, p99 49.8 us, longest 306.9 us "
     "(aim p99 < 2000 us)", "p99 49.8 us", "met"),
    ("comment frames: x.pdf: session (all): 1215 frames, frame CPU ms p50 1.91, p99 4.04, longest 136.66 "
     "(aim p99 < 16.7); wall p99 80.6", "p99 4.04", "met"),
    ("measure: snap on the full geometry: p50 0.0163 ms, p99 0.0466 ms, worst 0.3629 ms over 20000 snaps of "
     "19968 segments (20000 hits) (aim p99 < 1 ms)", "p99 0.0466 ms", "met"),
    ("comment frames: x.pdf: add and undo a note: 32 frames, frame CPU ms p50 1.97, p99 136.66, longest 136.66 "
     "(aim p99 < 16.7, OVER); wall p99 374.6", "p99 136.66", "SHORT"),
    ("job frames: quit during the comparison: the process ended after the quit in 0.19 s (aim < 10 s; limit 10 s), "
     "exit status 0", "0.19 s", "met"),
    # A failed program timed as no time, or a dead one's memory read as none.
    ("optimize_scan: grey time ours / gs = 0.00 (aim <= 1.5)", "0.00", "ZERO"),
    ("pageview: 100 %: RSS after the scroll ours / peer = 0.00 (0 / 164 MiB) (aim <= 1.5)", "0.00", "ZERO"),
    ("(benchmark failed: arms.sh)", "-", "FAILED"),
    ("pageview: not measured: the program ended before the scroll (exit -11)", "-", "NOT MEASURED"),
    # A zero against a bound from below is a side that did not run too, not a short figure.
    ("render: pool throughput / synchronous = 0.00x (aim >= 4)", "0.00x", "ZERO"),
    # A negative ratio or time is the bench's own fault.
    ("rotate: ours / qpdf = -0.40 (aim <= 1.5)", "-0.40", "NEGATIVE"),
    ("measure: drift -3.5 ms (aim >= -5)", "-3.5 ms", "met"),
    # What is not a number a bench prints: never met, never judged on another figure.
    ("update: ours / peer = 1e-05 (aim <= 1.5)", "1e-05", "UNREAD"),
    ("update: ours / peer = nan (aim <= 1.5)", "nan", "UNREAD"),
    ("update: ours / peer = inf (aim <= 1.5)", "inf", "UNREAD"),
    ("update: ours / peer = n/a (aim <= 1.5)", "n/a", "UNREAD"),
    ("export: ours n/a, peer 0.41 s (aim <= 1.0)", "n/a", "UNREAD"),
    ("jobs: 3 pages in 5.0 ms, ratio 0.00020 (aim <= 1)", "0.00020", "met"),
]
# Lines that give several rows: each figure of an aim "each" is judged.
MANY = [
    ("sign_document: ours/pdfsig: time 2.50, memory 0.90 (aim <= 1.5 each) ABOVE AIM",
     [("2.50", "SHORT"), ("0.90", "met")]),
    ("print: ours/cupsfilter: time 0.80, memory 0.00 (aim <= 1.5 each)", [("0.80", "met"), ("0.00", "ZERO")]),
]
failures = 0
for line, figure, verdict in CASES:
    MANY.append((line, [(figure, verdict)]))
for line, wanted in MANY:
    got = [(row[2], row[4]) for row in rows(["== x.sh", line])]
    if got != wanted:
        failures += 1
        print(f"FAILED: {line!r}: read {got}, wanted {wanted}")

# Whole logs: the table's exit status is what ends `make bench`.
LOGS = {
    "all met": (["== a.sh", "a: ratio 0.80 (aim <= 1.5)", "== b.sh", "b: frames over 50 ms 0 (aim 0)"], 0, []),
    "a short figure alone": (["== a.sh", "a: ratio 1.80 (aim <= 1.5)"], 0, ["SHORT"]),
    "made up of every failure": ([
        "== a.sh", "a: ratio 0.80 (aim <= 1.5)", "(benchmark failed: a.sh)",
        "== b.sh", "b: ratio 0.00 (aim <= 1.5)",
        "== c.sh", "c: not measured: the program ended before its first frame",
        "== d.sh", "d: ratio 2.10 (aim <= 1.5)"], 1, ["FAILED", "ZERO", "NOT MEASURED", "SHORT"]),
    # A short figure is shown as such and, as before, does not fail the run by itself.
    "two figures, one short": (["== a.sh", "sign: ours/pdfsig: time 2.50, memory 0.90 (aim <= 1.5 each)"], 0,
                               ["SHORT", "met"]),
    "a bench that printed nothing": (["== a.sh", "a: ratio 0.80 (aim <= 1.5)", "== b.sh", "== c.sh", "c: 0.5 (aim <= 1)"],
                                     1, ["NOT MEASURED"]),
    "a figure printed before its bench failed": (["== a.sh", "a: ratio 0.80 (aim <= 1.5)", "(benchmark failed: a.sh)"],
                                                 1, ["FAILED"]),
}
# Each log a bench could print that must fail `make bench`, alone; with run-all below too.
BAD_LOGS = {
    "a negative ratio": "a: -0.40 (aim <= 1.5)",
    "a float in exponent form": "a: ratio 1e-05 (aim <= 1.5)",
    "nan": "a: ratio nan (aim <= 1.5)",
    "inf": "a: ratio inf (aim <= 1.5)",
    "n/a": "a: ratio n/a (aim <= 1.5)",
    "our side n/a": "a: ours n/a, peer 0.41 s (aim <= 1.0)",
    "a zero from below": "a: throughput 0.00 (aim >= 4)",
}
for name, line in BAD_LOGS.items():
    LOGS[name] = (["== a.sh", line], 1, [])
for name, (lines, _, _) in list(LOGS.items()):
    if "a figure printed before" in name:
        # The figure stays in the table, marked: not met.
        LOGS[name + ", its row"] = (lines, 1, ["FAILED"])
with tempfile.TemporaryDirectory() as tmp:
    for name, (lines, status, marks) in LOGS.items():
        log = os.path.join(tmp, "log")
        with open(log, "w") as f:
            f.write("\n".join(lines) + "\n")
        run = subprocess.run([sys.executable, os.path.join(here, "aims_table.py"), log],
                             capture_output=True, text=True)
        missing = [mark for mark in marks if f"| {mark} |" not in run.stdout]
        if run.returncode != status or missing:
            failures += 1
            print(f"FAILED: log {name!r}: exit {run.returncode} (wanted {status}), marks missing {missing}\n{run.stdout}")

    # run-all over a folder of made-up benches: one fails, one measures nothing.
    bench = os.path.join(tmp, "bench")
    os.mkdir(bench)
    for tool in ("run-all", "aims_table.py"):
        shutil.copy(os.path.join(here, tool), bench)
    scripts = {
        "good.sh": "echo 'good: ratio 0.90 (aim <= 1.5)'",
        "broken.sh": "echo 'broken: ratio 0.00 (aim <= 1.5)'; exit 3",
        "silent.sh": "exit 0",
        "met_then_failed.sh": "echo 'late: ratio 0.90 (aim <= 1.5)'; exit 1",
    }
    for i, line in enumerate(BAD_LOGS.values()):
        scripts[f"bad{i}.sh"] = "echo " + shlex.quote(line)
    for script, body in scripts.items():
        with open(os.path.join(bench, script), "w") as f:
            f.write("#!/usr/bin/env bash\n" + body + "\n")
    runs = [(["good.sh"], 0), ([], 1), (["broken.sh"], 1), (["good.sh", "silent.sh"], 1), (["met_then_failed.sh"], 1)]
    runs += [(["good.sh", f"bad{i}.sh"], 1) for i in range(len(BAD_LOGS))]
    for names, status in runs:
        run = subprocess.run(["bash", os.path.join(bench, "run-all"), tmp, *names], capture_output=True, text=True)
        if run.returncode != status:
            failures += 1
            print(f"FAILED: run-all {names or 'every bench'}: exit {run.returncode}, wanted {status}\n{run.stdout}")

print("aims table: every line read as wanted" if not failures else "aims table: lines misread")
sys.exit(1 if failures else 0)
