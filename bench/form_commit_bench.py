#!/usr/bin/env python3
"""One value set and the document saved as an incremental update: ours against mutool run.

form_commit_bench.py FILLER FORM SCRIPT [ROUNDS [BASELINE_FILLER]]

FILLER is bench_form_fill (its "one" mode commits through the engine as the editor does),
SCRIPT is mutool_set_one.js (the value only: mutool runs no calculation) or
mutool_set_one_calculated.js (the form's calculations run, as in our commit), BASELINE_FILLER
another build's bench_form_fill. They run in
turns, ROUNDS times each, in a shuffled order per round. Each run writes a file that does not exist yet: overwriting an existing file
makes the file system write it out at close, which would time the disk rather than the
program. Prints medians, bests and the ratio of the medians, whether our whole run stays under
the commit's 50 ms of wall time, and the commit and save alone as our filler reports them (what
a user waits for in the running editor, without the process start and the open). Where our
whole run goes is printed beside: each program started with no work (our filler's usage, an
empty mutool script) in the same rounds, and the open, commit and save as the filler times them;
and the processor time of each whole run (user and kernel, from the process's own accounting)
with its page faults, which a loaded machine spreads less than the wall time.
"""
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time

from measured import not_measured, run_bench

PHASES = re.compile(r"open ([0-9.]+) ms, commit ([0-9.]+) ms, save ([0-9.]+) ms")


def timed(command, out, phases, usage, exit_code=0):
    """The run's wall time in ms; its processor time (user, kernel, in ms) and minor page
    faults go to `usage`."""
    if out and os.path.exists(out):
        os.remove(out)
    with tempfile.TemporaryFile(mode="w+") as errors:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=errors, text=True)
        _, status, resources = os.wait4(process.pid, 0)
        took = (time.perf_counter() - start) * 1000
        process.returncode = os.waitstatus_to_exitcode(status)
        errors.seek(0)
        stderr = errors.read()
    if process.returncode != exit_code:
        not_measured(f"commit: {command[0]} failed (exit {process.returncode}): {stderr[-300:]}")
    usage.append((resources.ru_utime * 1000, resources.ru_stime * 1000, resources.ru_minflt))
    if phases is not None and (found := PHASES.search(stderr)):
        phases.append(tuple(float(found.group(i)) for i in (1, 2, 3)))
    return took


def written_whole(name, out):
    """The last run's file is there and qpdf accepts it (warnings, exit 3, pass): a run that
    wrote nothing or a broken file did not do the work its time stands for."""
    if not os.path.exists(out) or os.path.getsize(out) == 0:
        not_measured(f"commit: {name} wrote no file at {out}")
    check = subprocess.run(["qpdf", "--check", out], capture_output=True, text=True)
    if check.returncode not in (0, 3):
        not_measured(f"commit: qpdf --check failed on {name}'s file: {check.stdout.strip()[-200:]}")


def main():
    filler, form, script = sys.argv[1:4]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 15
    baseline = sys.argv[5] if len(sys.argv) > 5 else None
    with tempfile.TemporaryDirectory() as tmp:
        ours_out, theirs_out = os.path.join(tmp, "ours.pdf"), os.path.join(tmp, "theirs.pdf")
        empty_script = os.path.join(tmp, "empty.js")
        open(empty_script, "w").close()
        runs = {
            "ours": ([filler, "one", form, "1", ours_out], ours_out),
            "mutool": (["mutool", "run", script, form, theirs_out, "12.5"], theirs_out),
            # Started with no work: our filler prints its usage and ends with 2.
            "ours start": ([filler], None, 2),
            "mutool start": (["mutool", "run", empty_script], None),
        }
        if baseline:
            baseline_out = os.path.join(tmp, "baseline.pdf")
            runs["baseline"] = ([baseline, "one", form, "1", baseline_out], baseline_out)
        times = {name: [] for name in runs}
        usage = {name: [] for name in runs}
        in_program = []
        for _ in range(rounds):
            order = list(runs)
            random.shuffle(order)
            for name in order:
                command, out, *code = runs[name]
                times[name].append(timed(command, out, in_program if name == "ours" else None, usage[name], *code))
        for name, (command, out, *_) in runs.items():
            if out:
                written_whole(name, out)
    ours, theirs = statistics.median(times["ours"]), statistics.median(times["mutool"])
    print(f"commit: one value set and saved incrementally, median of {rounds} interleaved: "
          f"ours {ours:.1f} ms (best {min(times['ours']):.1f}), mutool run {theirs:.1f} ms "
          f"(best {min(times['mutool']):.1f}), ratio ours/mutool {ours / theirs:.2f} (aim <= 1.5; "
          f"load {os.getloadavg()[0]:.1f})")
    print(f"commit: ours as a whole process {ours:.1f} ms against the aim of 50 ms wall: "
          f"{'met' if ours < 50 else 'not met'}")
    if in_program:
        opened, committed, saved = (statistics.median(phase) for phase in zip(*in_program))
        alone = statistics.median(c + s for _, c, s in in_program)
        print(f"commit: ours in the program (commit + save, no start or open) {alone:.1f} ms, "
              f"ratio to mutool run {alone / theirs:.2f}")
        print(f"commit: where our whole run goes (medians): started with no work {statistics.median(times['ours start']):.1f} ms "
              f"(mutool {statistics.median(times['mutool start']):.1f} ms), open {opened:.1f} ms, commit {committed:.1f} ms, "
              f"save {saved:.1f} ms (the file written, synced and moved into place)")
    def processor(name):
        user, kernel, faults = (statistics.median(part) for part in zip(*usage[name]))
        return f"{user + kernel:.1f} ms ({kernel:.1f} ms in the kernel, {faults:.0f} page faults)"
    print(f"commit: processor time of a whole run (medians): ours {processor('ours')}, "
          f"mutool {processor('mutool')}" + (f", baseline {processor('baseline')}" if baseline else ""))
    if baseline:
        base = statistics.median(times["baseline"])
        print(f"commit: baseline {base:.1f} ms (best {min(times['baseline']):.1f}), "
              f"ratio baseline/mutool {base / theirs:.2f}, ours/baseline {ours / base:.2f}")


if __name__ == "__main__":
    run_bench(main)
