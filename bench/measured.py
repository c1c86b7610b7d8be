"""Imported by the Python benches (not a benchmark of its own): a figure is printed only from
a measurement whose both sides ran and succeeded. Where one could not be taken, the bench
says why and ends non-zero, so that the aims table marks it and `make bench` fails."""
import subprocess
import sys
import traceback


class NotMeasured(Exception):
    """A figure could not be taken: a program failed, died or never reached the state timed."""


def not_measured(why):
    """Prints "not measured: WHY" and ends the bench with a failure."""
    print(f"not measured: {why}", flush=True)
    sys.exit(1)


def running(proc, what):
    """The process's id while it still runs: an ended one (a zombie has no memory to read,
    and its processor time stands still) is a figure not measured, never a reading of 0."""
    if proc.poll() is not None:
        raise NotMeasured(f"{what} ended (exit {proc.returncode}) before it was measured")
    return proc.pid


def page_count(pdf):
    """The PDF's page count as qpdf reads it; a file qpdf cannot count is not measured."""
    out = subprocess.run(["qpdf", "--show-npages", pdf], capture_output=True, text=True)
    if out.returncode not in (0, 3) or not out.stdout.strip().isdigit():
        raise NotMeasured(f"qpdf --show-npages {pdf} failed (exit {out.returncode}): {out.stderr.strip()[-200:]}")
    return int(out.stdout.strip())


def run_bench(main):
    """Runs MAIN; a NotMeasured it raises ends the bench as not_measured does, and so does any
    other error on the way (a failed check of the window helpers, a program that never showed
    its window, a timeout), with its traceback on standard error."""
    try:
        status = main()
    except NotMeasured as why:
        not_measured(str(why))
    except Exception as error:  # noqa: BLE001 - whatever stopped the bench, its figures were not taken
        traceback.print_exc()
        not_measured(f"{type(error).__name__}: {error}".splitlines()[0])
    sys.exit(status or 0)
